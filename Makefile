# The commands a user runs; everything below configures with CMake into build/.
#   make demo   build and start the program, with the instrument simulator on a
#               pseudo-terminal as its serial device
#   make test   build and run every test: plain, address+undefined, thread sanitizer, fuzz
#   make fuzz   run the fuzz targets for longer (FUZZ_SECONDS each)
#   make bench  build and run the benchmarks (all but the long soak)
#   make soak   the compressed soak: 10 minutes with the simulator unpaced
#   make package  build the Debian package, build/spectro_<version>_<arch>.deb

BUILD        := build
JOBS         := $(shell nproc 2>/dev/null || echo 2)
GENERATOR    := -G Ninja
FUZZ_SECONDS ?= 600
CTEST        := ctest --output-on-failure -j $(JOBS) -LE soak

.PHONY: all deps build demo test test-plain test-asan test-tsan fuzz bench soak package format clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD)

test: deps test-plain test-asan test-tsan

test-plain: build
	cd $(BUILD) && $(CTEST)

test-asan: deps
	cmake -S . -B $(BUILD)/asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_COMPILER=clang++ -DSPECTRO_SANITIZE="address;undefined" -DSPECTRO_FUZZ=ON
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp $(CTEST)

test-tsan: deps
	cmake -S . -B $(BUILD)/tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DSPECTRO_SANITIZE=thread
	cmake --build $(BUILD)/tsan -j $(JOBS)
	cd $(BUILD)/tsan && TSAN_OPTIONS=halt_on_error=1 $(CTEST)

fuzz: deps
	cmake -S . -B $(BUILD)/asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_COMPILER=clang++ -DSPECTRO_SANITIZE="address;undefined" -DSPECTRO_FUZZ=ON \
	  -DSPECTRO_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ctest --output-on-failure -L fuzz
	cmake -S . -B $(BUILD)/asan -DSPECTRO_FUZZ_SECONDS=20 > /dev/null

bench: build
	for b in $(BUILD)/bench/bench_*; do \
	  case "$$b" in *bench_soak) continue ;; esac; \
	  [ -x "$$b" ] && "$$b" || exit 1; \
	done

soak: build
	cd $(BUILD) && ctest --verbose -L soak

package: build
	cmake --build $(BUILD) --target package

format:
	find src tests tools bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
