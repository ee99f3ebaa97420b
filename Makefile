# Entry points: `make test` and `make run` on a fresh machine.
MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build test bench bench-smoke sanitize run gui stylus install package clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The tests wait on sockets, processes and timers much of their time: twice
# as many run as there are build jobs.
TEST_JOBS ?= $(shell echo $$((2 * $(JOBS))))

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS)

BENCH_DIR ?= build-bench

bench:
	bash scripts/install-deps bench
	cmake -S . -B $(BENCH_DIR) $(CMAKE_FLAGS) -DTRACKER_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bash scripts/run-benchmarks $(BENCH_DIR)

# The suite under sanitizers, in a build folder of its own (scripts/sanitize):
# SANITIZE=address,undefined (default) or thread, every entry.
SANITIZE ?= address,undefined

sanitize:
	JOBS=$(JOBS) bash scripts/sanitize $(SANITIZE)

# Installs into PREFIX (default /usr/local), below DESTDIR when given.
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" bash scripts/install-tree $(BUILD_DIR) $(PREFIX)

# The Debian package of the installed tree: $(BUILD_DIR)/ombrel_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD_DIR) --target package

# Every benchmark once, briefly: the smoke run of CI, in a build folder
# configured with -DTRACKER_BENCHMARKS=ON.
bench-smoke:
	@TRACKER_BENCH_SMOKE=1 bash scripts/run-benchmarks $(BUILD_DIR)

run: build
	@BUILD_DIR=$(BUILD_DIR) bash scripts/run-demo

gui: build
	@BUILD_DIR=$(BUILD_DIR) bash scripts/run-gui

stylus: build
	@BUILD_DIR=$(BUILD_DIR) bash scripts/run-stylus

clean:
	rm -rf $(BUILD_DIR)
