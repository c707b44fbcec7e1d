# Two entry points: `make run ARGS='https://example.org/'` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
ARGS ?= --help

.NOTPARALLEL:
.PHONY: run test test-linux test-windows build-release build-test release-check bench fuzz dist bootstrap clean

bootstrap:
	@bash scripts/bootstrap.sh

build-release: bootstrap
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_TESTS=OFF >/dev/null
	@cmake --build build/release --target linkvetter -j $(JOBS) | grep -v '^\[' || true
	@test -x build/release/src/cmd/linkvetter/linkvetter

run: build-release
	@build/release/src/cmd/linkvetter/linkvetter $(ARGS)

build-test:
	@bash scripts/bootstrap.sh test
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLV_SANITIZE=ON -DLV_TESTS=ON -DLV_WERROR=ON >/dev/null
	@cmake --build build/test -j $(JOBS)

# Every test: the Linux suite (sanitizers, the lab), then the Windows stage under Wine; see
# scripts/test-all.sh.
test:
	@JOBS=$(JOBS) bash scripts/test-all.sh

# g++ reports some warnings only when it optimises: the program is built once more at the release level
# with warnings as errors, in a folder of its own (build/release, the user's, keeps them warnings). The
# benchmarks are compiled there too, not run, so that `make bench` keeps compiling.
release-check:
	@cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_TESTS=OFF -DLV_BENCH=ON -DLV_WERROR=ON \
	  -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Wl,-z,relro -Wl,-z,now" >/dev/null
	@cmake --build build/release-check -j $(JOBS) -- --quiet

test-linux: build-test release-check
	@cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The program and its unit tests built for Windows (MinGW-w64) and run under Wine; see
# scripts/test-windows.sh.
test-windows:
	@JOBS=$(JOBS) bash scripts/test-windows.sh

bench: bootstrap
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_TESTS=OFF -DLV_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)

# The fuzzing campaign: every fuzz target built with libFuzzer (clang 14) and run for FUZZ_SECONDS
# seconds each over its seed corpus; see scripts/fuzz.sh.
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/bootstrap.sh test
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh

# The release files in dist/: the .deb, the Linux archive, the Windows zip and SHA256SUMS, built
# reproducibly in folders of their own; see scripts/dist.sh.
dist:
	@bash scripts/bootstrap.sh test
	@bash scripts/bootstrap.sh windows
	@JOBS=$(JOBS) bash scripts/dist.sh

clean:
	rm -rf build
