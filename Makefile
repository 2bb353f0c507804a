# A thin front for CMake. `make run` and `make test` install what is missing first.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build run test bench clean windows windows-test

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./objet3d

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The point-cloud converter alone (it needs Open3D: Debian's libopen3d-dev).
.PHONY: outils bench-outils
outils: configure
	cmake --build $(BUILD) -j $(JOBS) --target convertir_objet

bench-outils: configure
	cmake --build $(BUILD) -j $(JOBS) --target convertir_bench
	$(BUILD)/bench/convertir_bench

bench: build
	bash bench/presentation.sh $(BUILD)
	SDL_VIDEODRIVER=dummy $(BUILD)/bench/objet3d_bench

clean:
	rm -rf $(BUILD)

# The Windows zip (build-windows/objet3d-windows-x86_64.zip), and its tests under Wine.
windows:
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/windows.sh

windows-test:
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/windows.sh --tests
