# The two commands of the README:
#   make run   installs what is missing, builds, and starts build/memobar
#   make test  installs what is missing, builds, and runs every test
# and the longer runs it names:
#   make bench installs what is missing, builds the benchmarks and prints their table
#   make fuzz  runs every fuzz target for longer (FUZZ_SECONDS each, default 600)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 20

# Debian packages: to build, to run, and to test on a real X server.
BUILD_PACKAGES = cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libxcb1-dev libfontconfig-dev libgl-dev \
                 fonts-ipafont-gothic
TEST_PACKAGES = xvfb openbox xdotool wmctrl x11-utils x11-xserver-utils desktop-file-utils \
                util-linux acl imagemagick clang libclang-rt-14-dev locales python3
BENCH_PACKAGES = libbenchmark-dev xvfb openbox x11-utils python3

.PHONY: run test build deps test-deps unit-tests asan-tests fuzz-build fuzz-smoke fuzz bench clean

run: deps build
	@./$(BUILD)/memobar

test: deps test-deps build
	$(MAKE) unit-tests asan-tests fuzz-smoke

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Every test, the end-to-end suite on a real X server included.
unit-tests: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-tests:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMEMOBAR_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEMOBAR_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-smoke: fuzz-build
	tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz: deps test-deps fuzz-build
	tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: deps
	@tools/install-packages.sh $(BENCH_PACKAGES)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DMEMOBAR_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bench/run-all.sh $(BENCH_BUILD)

deps:
	@tools/install-packages.sh $(BUILD_PACKAGES)

test-deps:
	@tools/install-packages.sh $(TEST_PACKAGES)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
