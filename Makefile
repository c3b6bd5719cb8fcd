# The two commands of the README:
#   make run   installs what is missing, builds, and starts build/memobar
#   make test  installs what is missing, builds, and runs every test
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages: to build, to run, and to test on a real X server.
BUILD_PACKAGES = cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libxcb1-dev libgl-dev \
                 fonts-ipafont-gothic
TEST_PACKAGES = xvfb openbox xdotool wmctrl x11-utils x11-xserver-utils desktop-file-utils \
                util-linux clang libclang-rt-14-dev

.PHONY: run test build deps test-deps clean

run: deps build
	@./$(BUILD)/memobar

test: deps test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/install-packages.sh $(BUILD_PACKAGES)

test-deps:
	@tools/install-packages.sh $(TEST_PACKAGES)

clean:
	rm -rf $(BUILD)
