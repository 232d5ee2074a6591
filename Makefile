# Top-level entry points: `make run` and `make test` set up a fresh machine, build and go.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
TSAN_BUILD_DIR ?= build-tsan
# Test folders whose threads are checked under ThreadSanitizer as well.
TSAN_TEST_DIRS ?= Debugging;Foundation;HardwareIO;HardwareIODecoders;PersonalBests

.PHONY: all deps build build-test run test tsan clean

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
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The threaded parts again under ThreadSanitizer (ctest's own summary line closes the run).
tsan: deps
	cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE_THREAD=ON -DZORVEL_CLIENT=OFF "-DZORVEL_TEST_ONLY=$(TSAN_TEST_DIRS)"
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS)
	cd $(TSAN_BUILD_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(TSAN_BUILD_DIR)
