# The two commands of the README:
#   make run   installs what is missing, builds, and starts build/memobar
#   make test  installs what is missing, builds, and runs every test
# and the longer runs it names:
#   make bench installs what is missing, builds the benchmarks and prints their table
#   make fuzz  runs every fuzz target for longer (FUZZ_SECONDS each, default 600)
# and for packaging and installing:
#   make deb        builds the unsigned Debian package into build-deb/
#   make uninstall  removes what `cmake --install build` installed
BUILD ?= build
DEB_BUILD ?= build-deb
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 20

# Debian packages: to build, to run, and to test on a real X server.
BUILD_PACKAGES = cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libxcb1-dev libfontconfig-dev libgl-dev \
                 fonts-ipafont-gothic
TEST_PACKAGES = xvfb openbox xdotool wmctrl x11-utils x11-xserver-utils desktop-file-utils appstream groff-base \
                util-linux acl imagemagick clang libclang-rt-14-dev locales python3 lintian syncthing
# What `make deb` needs beside the build packages.
DEB_PACKAGES = debhelper dpkg-dev
BENCH_PACKAGES = libbenchmark-dev xvfb openbox x11-utils python3

.PHONY: run test build deps test-deps unit-tests package-tests asan-tests fuzz-build fuzz-smoke fuzz bench \
        deb deb-deps uninstall clean

# Only the program is built, and only a failed build says more than a line.
run: deps
	@echo "Building $(BUILD)/memobar"
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo --log-level=WARNING > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target memobar > $(BUILD)/run-build.log 2>&1 \
		|| { cat $(BUILD)/run-build.log; exit 1; }
	@./$(BUILD)/memobar

test: deps test-deps build
	$(MAKE) --no-print-directory unit-tests asan-tests fuzz-smoke package-tests

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Every test, the end-to-end suite on a real X server included.
unit-tests: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package: lintian's verdict, its files, and the program it
# installs run from an unpacked tree as the unprivileged user nobody.
package-tests: test-deps deb
	tests/package/deb-check.sh $(DEB_BUILD)/memobar_*.deb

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

# An unsigned package, built by dpkg-buildpackage from a copy of the tree in
# $(DEB_BUILD)/src; the .deb lands in $(DEB_BUILD).
deb: deps deb-deps
	tools/build-deb.sh $(DEB_BUILD) $(JOBS)

# What `cmake --install $(BUILD)` installed, as its manifest lists it.
uninstall:
	tools/uninstall.sh $(BUILD)/install_manifest.txt

deps:
	@tools/install-packages.sh $(BUILD_PACKAGES)

deb-deps:
	@tools/install-packages.sh $(DEB_PACKAGES)

test-deps:
	@tools/install-packages.sh $(TEST_PACKAGES)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(DEB_BUILD)
