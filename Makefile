# Top-level entry points: `make run` and `make test` set up a fresh machine, build and go.
# JOBS bounds the compile jobs and the link-time optimisation's own jobs.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
TSAN_BUILD_DIR ?= build-tsan
BENCH_BUILD_DIR ?= build-bench

.PHONY: all deps build build-test run test tsan bench install format clean

all: build

deps:
	./scripts/install-deps

# A folder is configured once; after that the build itself runs CMake again when a CMakeLists.txt
# changes, so a second `make run` with nothing to build starts at once.
build: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEL_TESTS=OFF -DZORVEL_LTO_JOBS=$(JOBS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-test: deps
	@[ -f $(TEST_BUILD_DIR)/build.ninja ] || cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/Zorvel

# The layer check (scripts/check-layers) is one of build-test's ctest entries.
test: build-test tsan
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The test programs that run threads (zorvel_add_test(... THREADS), ctest label "threads") again
# under ThreadSanitizer (ctest's own summary line closes the run). Only they and what they need
# are built (target zorvel_tests), not the program and the tools.
tsan: deps
	@[ -f $(TSAN_BUILD_DIR)/build.ninja ] || cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE_THREAD=ON -DZORVEL_CLIENT=OFF -DZORVEL_TEST_THREADS_ONLY=ON
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target zorvel_tests
	cd $(TSAN_BUILD_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest -L threads --output-on-failure -j $(JOBS) --timeout 300

# The benchmarks, built for speed without sanitizers, run one after the other.
bench: deps
	@[ -f $(BENCH_BUILD_DIR)/build.ninja ] || cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_BENCHMARKS=ON -DZORVEL_LTO_JOBS=$(JOBS)
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target run_benchmarks

# The program, its library, sounds, desktop entry, icons and file types under PREFIX (sudo for a
# system folder): make install PREFIX=~/.local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Every C++ source and header in the project's style (.clang-format).
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(TSAN_BUILD_DIR) $(BENCH_BUILD_DIR)
