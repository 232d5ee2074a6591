# Top-level entry points: `make run` and `make test` set up a fresh machine, build and go.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test

.PHONY: all deps build build-test run test clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/Zorvel

test: build-test
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR)
