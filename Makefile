# Top-level entry points: `make run` and `make test` set up a fresh machine, build and go.
# JOBS bounds the compile jobs and the link-time optimisation's own jobs.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
TSAN_BUILD_DIR ?= build-tsan
BENCH_BUILD_DIR ?= build-bench

.PHONY: all deps build build-test run test tsan bench install uninstall format clean

all: build

deps:
	./scripts/install-deps

# A folder is configured once; after that the build itself runs CMake again when a CMakeLists.txt
# changes, so a second `make run` with nothing to build starts at once.
build: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEL_TESTS=OFF -DZORVEL_LTO_JOBS=$(JOBS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The test build compiles the benchmarks too (never runs them), so that they cannot rot unseen. A
# test folder configured before an option below is configured again with it.
build-test: deps
	@grep -qs '^ZORVEL_BENCHMARKS:BOOL=ON' $(TEST_BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE=ON -DZORVEL_BENCHMARKS=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/Zorvel

# The layer check (scripts/check-layers) is one of build-test's ctest entries.
test: build-test tsan
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The test programs that run threads (zorvel_add_test(... THREADS), ctest label "threads") again
# under ThreadSanitizer (ctest's own summary line closes the run), the results-broadcast library's
# among them. Only they and what they need are built (target zorvel_tests), not the program and the
# tools. Each test carries its ThreadSanitizer options (cmake/ZorvelTest.cmake), so ctest run by
# hand in the folder stops at the first report too and ignores only what tests/tsan.supp names.
tsan: deps
	@grep -qs '^ZORVEL_CLIENT:BOOL=ON' $(TSAN_BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE_THREAD=ON -DZORVEL_CLIENT=ON -DZORVEL_TEST_THREADS_ONLY=ON
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target zorvel_tests
	cd $(TSAN_BUILD_DIR) && ctest -L threads --output-on-failure -j $(JOBS) --timeout 300

# The benchmarks, built for speed without sanitizers, run one after the other.
bench: deps
	@[ -f $(BENCH_BUILD_DIR)/build.ninja ] || cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_BENCHMARKS=ON -DZORVEL_LTO_JOBS=$(JOBS)
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target run_benchmarks

# The program, its library, sounds, desktop entry, icons and file types under PREFIX (sudo for a
# system folder), stripped of their debug information, and registered with the desktop's file-type
# and application databases there: make install PREFIX=$HOME/.local
install: build
	cmake --install $(BUILD_DIR) --strip --prefix $(PREFIX)

# What the last install from BUILD_DIR put in place (its install_manifest.txt), and the databases
# brought up to date again.
uninstall:
	cmake -DMANIFEST=$(BUILD_DIR)/install_manifest.txt -P cmake/Uninstall.cmake

# Every C++ source and header in the project's style (.clang-format).
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(TSAN_BUILD_DIR) $(BENCH_BUILD_DIR)
