# Thin entry points; CMake does the work.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup setup-tests configure build build-program run test bench clean

# What building and running need; setup-tests adds what only the tests and benchmarks use.
setup:
	bash scripts/setup.sh

setup-tests:
	bash scripts/setup.sh --tests

# `configure` always configures anew; `build` configures only a build folder that has never been
# configured, since CMake's build re-runs the configuration itself whenever its files change.
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure:
	$(CONFIGURE)

$(BUILD)/build.ninja:
	$(CONFIGURE)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program and the communication plug-ins it loads, without the tests and benchmarks.
build-program: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target tandemix

run: setup build-program
	bash scripts/run.sh $(BUILD)/bin/tandemix

# Every test carries its own time limit (TM_TEST_TIMEOUT in cmake/TandemixHelpers.cmake, a guard
# against a hang); ctest's --timeout would set one only for a test without it, so none is given here.
test: setup-tests build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: setup-tests
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDEMIX_BUILD_TESTS=OFF -DTANDEMIX_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash scripts/bench.sh build-bench/bench

clean:
	rm -rf $(BUILD) build-bench
