# Wraps the CMake build: `make` builds, `make test` installs what is missing,
# builds and runs every test (then the Windows build's tests under Wine, then
# every test again under ASan/UBSan, then the fuzz targets' seeds, reproducers
# and a short deterministic pass), `make demo` runs the sort utility on the
# first sample job, `make windows` builds ZEMBAK.DLL (build/win/bin), `make
# disks` writes the installer's distribution disks into build/disks, `make
# fuzz` runs every fuzz target for FUZZ_SECONDS on FUZZ_JOBS workers.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WIN_BUILD  ?= $(BUILD)/win
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS  ?= $(shell nproc)
JOBS       ?= $(shell nproc)
# Warnings are errors: the project keeps them at zero on its toolchain. A
# newer compiler may warn where this one does not: configure with WERROR=OFF
# (after `make clean`) to build anyway.
WERROR     ?= ON

.PHONY: all configure test unit-test sanitize fuzz-build fuzz fuzz-replay demo disks deps check-includes clean \
        windows windows-test

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# A configure that failed leaves a cache but no build system: configure again
# until there is one.
configure:
	@test -f $(BUILD)/Makefile || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORAX_WERROR=$(WERROR)

deps:
	scripts/install-deps

check-includes:
	@scripts/check-includes || { echo 'include through "../": name the include directory in CMake instead' >&2; exit 1; }

test: deps check-includes all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) windows-test
	$(MAKE) sanitize
	$(MAKE) fuzz-replay

# The Windows build of ZEMBAK, cross-compiled with mingw-w64 in its own tree;
# its tests compare with runs of the Linux tree's zembak_record_jobs.
windows:
	@test -f $(WIN_BUILD)/Makefile || cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=winshell/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DKORAX_WERROR=$(WERROR) -DKORAX_LINUX_BINARY_DIR=$(abspath $(BUILD))
	cmake --build $(WIN_BUILD) -j $(JOBS)

# The tests under Wine (a few minutes at most; one at a time, they share one
# Wine prefix): they need the Linux tree's reference driver too.
windows-test: all windows
	ctest --test-dir $(WIN_BUILD) --output-on-failure --timeout 300

unit-test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

# Every test again, the end-to-end ones on the real programs included, with
# AddressSanitizer and UndefinedBehaviorSanitizer built in.
sanitize:
	@test -f $(ASAN_BUILD)/Makefile || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORAX_SANITIZE=ON -DKORAX_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 900

# The fuzz targets (fuzz/): clang with libFuzzer, ASan and UBSan, in a build
# tree of their own that builds nothing else.
fuzz-build:
	@test -f $(FUZZ_BUILD)/Makefile || cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKORAX_FUZZ=ON -DKORAX_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Every seed and saved reproducer once, then a short deterministic pass of
# each target (part of `make test`).
fuzz-replay: fuzz-build
	fuzz/run $(FUZZ_BUILD) replay

# Each target (or those FUZZ_TARGETS names) for FUZZ_SECONDS on FUZZ_JOBS
# workers; what it finds is listed and kept under $(FUZZ_BUILD)/fuzz-artifacts.
fuzz: deps fuzz-build
	fuzz/run $(FUZZ_BUILD) fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# The sample job runs in a copy under the build directory, so that its
# output (SORT01.OUT) and work files stay out of the source tree.
demo: deps all
	@mkdir -p $(BUILD)/demo
	@cp examples/SORT01.JCL examples/SORT01.DAT $(BUILD)/demo/
	@rm -f $(BUILD)/demo/SORT01.OUT
	cd $(BUILD)/demo && ../bin/veltrix SORT01.JCL; echo "exit code $$?"
	@cat $(BUILD)/demo/SORT01.OUT 2>/dev/null || true

# The distribution disks DISK1 ... DISK4 and ALL. ZEMBAK_DLL names the
# Windows build of ZEMBAK for COBWIN.ZIP (default build/win/bin/ZEMBAK.DLL,
# which `make windows` builds first; without that file COBWIN.ZIP carries a
# short text instead). The path goes into the cache on every run, so that a
# run without ZEMBAK_DLL goes back to the default.
disks: deps configure $(if $(ZEMBAK_DLL),,windows)
	cmake -S . -B $(BUILD) -DKORAX_ZEMBAK_DLL=$(abspath $(or $(ZEMBAK_DLL),$(WIN_BUILD)/bin/ZEMBAK.DLL))
	cmake --build $(BUILD) --target disks -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
