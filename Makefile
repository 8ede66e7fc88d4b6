# The commands a user runs. Each build is configured once from a preset of
# CMakePresets.json (dev: build/, release: build/release, asan: build/asan,
# tsan: build/tsan, fuzz: build/fuzz, windows: build/windows), and only when it
# has no CMake cache yet: a build/ that someone configured by hand
# (cmake -S . -B build) is used as it is.
#   make demo   build and start the program, with the instrument simulator on a
#               pseudo-terminal as its serial device
#   make test   build and run every test: plain, release (g++, as packaged),
#               address+undefined with the fuzz targets, thread sanitizer, and
#               the Windows build (MinGW-w64) with its tests under Wine
#   make build-windows  cross-compile the .exe files into build/windows
#   make test-windows   build them and run their tests under Wine (only through
#               scripts/wine-run.sh, in its own unshare -m namespace whose /dev
#               has none of the host's serial devices)
#               (scripts/wine-run.sh; the Wine prefix is made once, in
#               build/windows/wine-prefix), then the tests that drive them
#               from Linux (ctest --preset wine: the serial device against the
#               simulator, spectro_com2.exe in its window)
#   make stress-test  the tty and e2e tests STRESS_ROUNDS times each, plain and
#               address+undefined, while stress-ng keeps every core busy
#   make fuzz   run the fuzz targets for longer (FUZZ_SECONDS each)
#   make bench  build and run the benchmarks (all but the long soak)
#   make soak   the compressed soak: 10 minutes with the simulator unpaced
#   make package  build the Debian package, build/spectro_<version>_<arch>.deb
#   make package-windows  the Windows zip (and installer, with nsis),
#               build/windows/spectro-<version>-win64.zip

BUILD         := build
JOBS          := $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS  ?= 600
STRESS_ROUNDS ?= 10

.PHONY: all deps build demo test test-plain test-release test-asan test-tsan \
        test-windows package-windows build-release build-asan build-tsan build-windows stress-test fuzz bench soak package format clean

all: build

deps:
	@scripts/install-deps.sh

# Configured from its preset when there is no cache yet.
.PRECIOUS: $(BUILD)/%/CMakeCache.txt
$(BUILD)/CMakeCache.txt: | deps
	cmake --preset dev
$(BUILD)/%/CMakeCache.txt: | deps
	cmake --preset $*

build: deps $(BUILD)/CMakeCache.txt
	cmake --build --preset dev -j $(JOBS)

build-release build-asan build-tsan build-windows: build-%: deps $(BUILD)/%/CMakeCache.txt
	cmake --build --preset $* -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD)

test: deps test-plain test-release test-asan test-tsan test-windows

test-plain: build
	ctest --preset dev -j $(JOBS)

test-release test-asan test-tsan: test-%: build-%
	ctest --preset $* -j $(JOBS)

# The Windows tests compare with the Linux tool of the developer build; the
# wine tests of the developer build drive the Windows programs from Linux.
test-windows: build build-windows
	ctest --preset windows -j $(JOBS)
	ctest --preset wine -j $(JOBS)

stress-test: build build-asan
	scripts/stress-test.sh $(STRESS_ROUNDS) $(JOBS) dev asan

fuzz: deps $(BUILD)/fuzz/CMakeCache.txt
	cmake -S . -B $(BUILD)/fuzz -DSPECTRO_FUZZ_SECONDS=$(FUZZ_SECONDS) > /dev/null
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz

bench: build
	for b in $(BUILD)/bench/bench_*; do \
	  case "$$b" in *bench_soak) continue ;; esac; \
	  [ -x "$$b" ] && "$$b" || exit 1; \
	done

soak: build
	ctest --test-dir $(BUILD) --verbose -L soak

package: build
	cmake --build --preset dev --target package

package-windows: build-windows
	cmake --build --preset windows --target package

format:
	find src tests tools bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
