# A thin front for CMake. Each command installs what it needs first, and only that:
#   make run      the viewer alone, started from the build folder (Escape quits)
#   make test     the viewer and the whole test suite, run through CTest
#   make bench    the benchmarks
#   make install  the viewer, its car files, a launcher and a menu entry under PREFIX (DESTDIR too)
#   make deb      a Debian package of the same, in $(BUILD)-deb
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

DEPS = bash scripts/install-deps.sh
# A new build folder starts with the viewer alone; `make test` and `make bench` switch their
# parts on, and later commands keep the folder as it is.
CONFIGURE = cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DOBJET3D_TESTS=OFF -DOBJET3D_BENCH=OFF) $(CMAKE_FLAGS)

.PHONY: all deps configure build viewer run test bench install deb clean

all: build

deps:
	$(DEPS)

configure: deps
	$(CONFIGURE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

viewer: deps
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target objet3d

run: viewer
	cd $(BUILD) && ./objet3d

test:
	$(DEPS) visionneuse tests outils
	$(CONFIGURE) -DOBJET3D_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	$(DEPS) visionneuse bench
	$(CONFIGURE) -DOBJET3D_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target objet3d_bench
	SDL_VIDEODRIVER=dummy $(BUILD)/bench/objet3d_bench

install: viewer
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

deb:
	$(DEPS) visionneuse paquet
	cmake -S . -B $(BUILD)-deb -DOBJET3D_TESTS=OFF -DOBJET3D_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-deb -j $(JOBS) --target objet3d
	cd $(BUILD)-deb && cpack -G DEB
	@ls $(BUILD)-deb/objet3d_*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-deb
