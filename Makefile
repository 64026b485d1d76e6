# Thin front door over CMake.  `make run` and `make test` are all a newcomer needs.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
CMAKE ?= cmake

.PHONY: all configure build run serve test-needs test test-stress test-asan test-tsan fuzz fuzz-ci bench clean format format-check \
  dist deb test-cross windows windows32 test-windows test-windows32

all: build

# Extra CMake settings for every build directory (CI passes -DDOOR_WERROR=ON).
CMAKE_FLAGS ?=
# The version built in (empty: `git describe --tags --always --dirty`); it is
# handed to every configure, so that a value from an earlier run never sticks.
DOOR_VERSION ?=

# The build directory is configured again whenever its last configure failed
# or CMAKE_FLAGS, DOOR_VERSION or CXX changed (see cmake/configure); CMake
# itself configures again when a CMakeLists.txt changes.  Without GoogleTest
# the door and the tools are built and the tests left out, saying so.
configure:
	@CMAKE="$(CMAKE)" cmake/configure $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOOR_TESTS_IF_FOUND=ON \
	  -DDOOR_VERSION=$(DOOR_VERSION) $(CMAKE_FLAGS)

build: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)

# Local mode on this terminal, with the sample configuration beside the binary.
# Builds the door alone, not the tests and benchmarks.  Ctrl-C (or SIGTERM,
# or the terminal closed) ends the door through its own clean-up, and that
# is the sysop's way out, not a failure: the shell waits for the door (the
# signal reaches make and the shell as well), and the door's exit code for
# the signal is a quiet end, so make says nothing after the door.
run: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target ansi
	@test -f $(BUILD)/ansi.cfg || cp sample/ansi.cfg $(BUILD)/ansi.cfg
	@echo "$(BUILD)/ansi /L"; trap : INT TERM HUP; status=0; $(BUILD)/ansi /L || status=$$?; \
	  case $$status in 129|130|143) status=0 ;; esac; exit $$status

# A stand-in board on 127.0.0.1:2323: `telnet 127.0.0.1 2323` reaches the door.
# SERVE_ARGS takes doorserve's options (`make serve SERVE_ARGS="--raw --port 2424"`),
# DOOR_ARGS the parameters each door gets besides the board's (default /A, the
# automatic terminal report; `make serve DOOR_ARGS=` for none).
# Only the door and doorserve are built.
SERVE_ARGS ?=
DOOR_ARGS ?= /A
serve: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target ansi doorserve
	@test -f $(BUILD)/ansi.cfg || cp sample/ansi.cfg $(BUILD)/ansi.cfg
	$(BUILD)/doorserve --door $(BUILD)/ansi --door-args "$(DOOR_ARGS)" $(SERVE_ARGS)

# What the tests need (tests/needs), before anything is built: installed
# when make runs as root with apt-get, as CI does; otherwise named, with the
# command that installs it.
test-needs:
	@tests/needs

test: test-needs
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Before stopping: every test STRESS_RUNS times in a random order, two at a
# time, pinned to the cores STRESS_CPUS (by default the first two this make
# may run on) beside two busy loops on them.  STRESS_TESTS narrows the run
# (a ctest -R pattern).
STRESS_RUNS ?= 20
STRESS_CPUS ?=
STRESS_TESTS ?=
test-stress: test-needs
	@$(MAKE) --no-print-directory build
	tests/run-stress $(BUILD) $(STRESS_RUNS) '$(STRESS_CPUS)' $(if $(STRESS_TESTS),-R '$(STRESS_TESTS)')

# The same tests under AddressSanitizer + UndefinedBehaviorSanitizer.
test-asan:
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDOOR_SANITIZE=address -DDOOR_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	$(CMAKE) --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The threaded parts (comm tests, end-to-end tests) under ThreadSanitizer.
test-tsan:
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DDOOR_SANITIZE=thread -DDOOR_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	$(CMAKE) --build build-tsan -j $(JOBS) --target test_comm test_e2e
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -L 'comm|e2e'

FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ $(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOOR_FUZZ=ON $(CMAKE_FLAGS)
	$(CMAKE) --build build-fuzz -j $(JOBS)
	tests/fuzz/run-all $(FUZZ_SECONDS) build-fuzz/fuzz

fuzz-ci:
	$(MAKE) fuzz FUZZ_SECONDS=10

bench:
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	$(CMAKE) --build build-bench -j $(JOBS)
	bench/run-all build-bench

# Release archives in dist/: static, stripped doors for Linux (x86-64,
# aarch64, armhf, armel) and, where their toolchains are in the tree,
# Windows (x86-64, x86), each with the sample configuration, the README and
# the licence, plus dist/SHA256SUMS.  The same commit gives the same bytes.
dist:
	JOBS=$(JOBS) CMAKE=$(CMAKE) CMAKE_FLAGS="$(CMAKE_FLAGS)" DOOR_VERSION=$(DOOR_VERSION) packaging/dist

# The Debian package for this machine's architecture, built with Debian's
# hardening flags, in build-deb/package/ (checked with lintian when it is
# installed).
deb:
	JOBS=$(JOBS) CMAKE=$(CMAKE) CMAKE_FLAGS="$(CMAKE_FLAGS)" DOOR_VERSION=$(DOOR_VERSION) packaging/deb/build

# The whole suite cross-built static for each of CROSS_ARCHES and run under
# qemu-user (qemu-user-static).  Optimised without debug information: a
# third faster to build, and the emulated runs have no use for it.
CROSS_ARCHES ?= aarch64 armhf armel
# More ctest arguments for the emulated runs (a -R or -L selection).
CROSS_CTEST_ARGS ?=
test-cross: $(CROSS_ARCHES:%=test-cross-%)

test-cross-%:
	$(CMAKE) -S . -B build-cross-$* \
	  $(if $(wildcard build-cross-$*/CMakeCache.txt),,-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/linux-$*.cmake) \
	  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DDOOR_STATIC=ON \
	  -DDOOR_VERSION=$(DOOR_VERSION) $(CMAKE_FLAGS)
	$(CMAKE) --build build-cross-$* -j $(JOBS)
	cd build-cross-$* && ctest --output-on-failure -j $(JOBS) $(CROSS_CTEST_ARGS)

# Windows with mingw-w64 (the -posix compilers, everything linked in):
# build-windows/ansi.exe is 64-bit, build-windows32/ansi.exe 32-bit, each
# with doorserve.exe beside it.
WINDOWS_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
build-windows/CMakeCache.txt:
	$(CMAKE) -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake $(WINDOWS_FLAGS)
build-windows32/CMakeCache.txt:
	$(CMAKE) -S . -B build-windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake $(WINDOWS_FLAGS)

windows: build-windows/CMakeCache.txt
	$(CMAKE) --build build-windows -j $(JOBS) --target ansi doorserve

windows32: build-windows32/CMakeCache.txt
	$(CMAKE) --build build-windows32 -j $(JOBS) --target ansi doorserve

# The whole suite (GoogleTest cross-built from /usr/src/googletest) under
# wine64, headless, in a Wine prefix inside the build directory.  One Wine
# server stays up for the run, so each test starts in a few milliseconds.
# Nothing of Wine's goes into a pipe (see cmake/wine-run).
WINE_PREFIX_64 = $(CURDIR)/build-windows/wine-prefix
test-windows: build-windows/CMakeCache.txt
	$(CMAKE) --build build-windows -j $(JOBS)
	cmake/wine-server start wine64 $(WINE_PREFIX_64)
	cd build-windows && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  cd .. && cmake/wine-server stop wine64 $(WINE_PREFIX_64); exit $$status

# The same for the 32-bit build, where a 32-bit Wine really runs it: a test
# program must list its tests first (without a 32-bit Wine it would end at
# once with exit code 0 and pass for nothing).
WINE_PREFIX_32 = $(CURDIR)/build-windows32/wine-prefix
test-windows32: build-windows32/CMakeCache.txt
	$(CMAKE) --build build-windows32 -j $(JOBS)
	@if cmake/wine-run wine $(WINE_PREFIX_32) build-windows32/test_app.exe --gtest_list_tests \
	    >build-windows32/wine-probe.txt 2>&1 && grep -q '^  ' build-windows32/wine-probe.txt; then \
	  cmake/wine-server start wine $(WINE_PREFIX_32); \
	  cd build-windows32 && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  cd .. && cmake/wine-server stop wine $(WINE_PREFIX_32); exit $$status; \
	else \
	  echo "No 32-bit Wine runs here: the 32-bit door and its tests are built, not run."; \
	fi

# The tree's layout is .clang-format's; format-check fails on any file that differs.
CLANG_FORMAT ?= clang-format
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)
format:
	$(CLANG_FORMAT) -i $(SOURCES)

format-check:
	@$(CLANG_FORMAT) --dry-run --Werror $(SOURCES)

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench build-cross-* build-dist build-deb dist \
	  build-windows build-windows32
