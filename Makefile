# Top-level entry points: `make run` and `make test` set up a fresh machine, build and go.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
TSAN_BUILD_DIR ?= build-tsan
BENCH_BUILD_DIR ?= build-bench

.PHONY: all deps build build-test run test tsan bench format clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEL_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/Zorvel

test: build-test tsan
	./scripts/check-layers --objects $(TEST_BUILD_DIR)
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The test programs that run threads (zorvel_add_test(... THREADS), ctest label "threads") again
# under ThreadSanitizer (ctest's own summary line closes the run).
tsan: deps
	cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE_THREAD=ON -DZORVEL_CLIENT=OFF -DZORVEL_TEST_THREADS_ONLY=ON
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS)
	cd $(TSAN_BUILD_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest -L threads --output-on-failure -j $(JOBS) --timeout 300

# The benchmarks, built for speed without sanitizers, run one after the other.
bench: deps
	cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_BENCHMARKS=ON
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target run_benchmarks

# Every C++ source and header in the project's style (.clang-format).
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(TSAN_BUILD_DIR) $(BENCH_BUILD_DIR)
