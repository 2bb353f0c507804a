# A thin front for CMake. Each command installs what it needs first, and only that:
#   make run      the viewer alone, started from the build folder (Escape quits)
#   make test     the viewer and the whole test suite, run through CTest (scripts/ctest.sh: and
#                 why each skipped test was skipped)
#   make bench    the benchmarks
#   make install  the viewer, its car files, a launcher and a menu entry under PREFIX (DESTDIR too)
#   make uninstall  all that make install put there, and the folders it made
#   make deb      Debian packages of the same, in $(BUILD)-deb: objet3d and objet3d-convertir
#   make outils   the converter of point clouds and meshes into car files
#   make windows  the Windows zip, cross-built (make windows-test: and its tests under Wine)
#   make web      the viewer for web browsers, in build-web/ (make web-serve: shown on 127.0.0.1)
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

DEPS = bash scripts/install-deps.sh
# A new build folder starts with the viewer alone; `make test` and `make bench` switch their
# parts on, and later commands keep the folder as it is.
CONFIGURE = cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DOBJET3D_TESTS=OFF -DOBJET3D_BENCH=OFF) $(CMAKE_FLAGS)

.PHONY: all deps configure build viewer run test bench install uninstall deb clean outils \
	bench-outils windows windows-test
.PHONY: web web-serve web-test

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
	bash scripts/ctest.sh $(BUILD) --output-on-failure -j $(JOBS)

# The cost of showing the frames on a real X display, per presentation path, then the frame
# and its parts on the dummy driver.
bench:
	$(DEPS) visionneuse bench outils
	$(CONFIGURE) -DOBJET3D_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target objet3d objet3d_bench convertir_formats convertir_objet
	bash bench/presentation.sh $(BUILD)
	bash bench/web.sh
	bash bench/conversion_web.sh $(BUILD)
	bash bench/web_objet.sh build-web $(BUILD)
	SDL_VIDEODRIVER=dummy $(BUILD)/bench/objet3d_bench
	$(BUILD)/bench/convertir_formats

# Run as root (sudo make install), install builds nothing, so that the clone stays its owner's:
# it installs what `make` built, and says so when nothing is. Run as anyone else, it builds
# the viewer first.
EN_ROOT := $(filter 0,$(shell id -u))
install: $(if $(EN_ROOT),,viewer)
	DESTDIR="$(DESTDIR)" bash scripts/installation.sh install "$(BUILD)" "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" bash scripts/installation.sh uninstall "$(PREFIX)"

# Two packages: objet3d, and objet3d-convertir with the converter.
deb:
	$(DEPS) visionneuse paquet outils
	cmake -S . -B $(BUILD)-deb -DOBJET3D_TESTS=OFF -DOBJET3D_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-deb -j $(JOBS) --target objet3d convertir_objet
	@# CPack's archiver cannot name a non-ASCII path (an accented clone) in the C locale.
	cd $(BUILD)-deb && LC_ALL=C.UTF-8 cpack -G DEB
	@ls $(BUILD)-deb/objet3d_*.deb $(BUILD)-deb/objet3d-convertir_*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-deb

# The point-cloud converter alone (it needs liblzf, nlohmann-json, Draco and meshoptimizer), and
# its benchmarks: every cloud format against a bare parse of its file (100000 points unless
# OBJET3D_BENCH_TAILLES="100000,1000000,10000000,30000000" asks for more; `make bench` runs it
# too), then the command, its reading and its thinning. bench/pairs.sh sets the other programs
# beside it.
outils:
	$(DEPS) visionneuse outils
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target convertir_objet

bench-outils:
	$(DEPS) visionneuse bench outils
	$(CONFIGURE) -DOBJET3D_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target convertir_bench convertir_formats
	$(BUILD)/bench/convertir_formats
	$(BUILD)/bench/convertir_bench

# The Windows zip (build-windows/objet3d-windows-x86_64.zip), and its tests under Wine.
windows:
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/windows.sh

windows-test:
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/windows.sh --tests

# The viewer for web browsers, built by Debian's Emscripten: build-web/ holds the page, objet3d.js,
# objet3d.wasm and objet3d.data. Emscripten's tools run on node and need Debian's acorn, which a
# node from elsewhere does not look for. `make web-serve` shows it at http://127.0.0.1:8000/;
# `make web-test` installs Chromium and runs its tests there, which `make test` also runs where
# Emscripten and Chromium are installed; `make web` needs no browser.
WEB ?= build-web
WEB_PORT ?= 8000
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

web:
	$(DEPS) web
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB) $(CMAKE_FLAGS)
	$(EMSCRIPTEN_ENV) cmake --build $(WEB) -j $(JOBS)

web-serve: web
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB) $(WEB_PORT)

web-test:
	$(DEPS) visionneuse tests outils web navigateur
	$(CONFIGURE) -DOBJET3D_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target modele_web test_conversion_web
	bash scripts/ctest.sh $(BUILD) --output-on-failure -L web
