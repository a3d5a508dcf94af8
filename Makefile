# Builds the tools with CMake. `make demo` runs them on the bundled sample
# board; `make test` builds the test configuration and runs every test.
JOBS ?= 2
RELEASE_DIR := build/release
TEST_DIR := build/test

.PHONY: all build demo test clean

all: build

build:
	@scripts/ensure-packages.sh build
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE_DIR) -j $(JOBS)

demo: build
	@demo/run-demo.sh $(RELEASE_DIR)

test:
	@scripts/ensure-packages.sh test
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug \
	  -DDOSTOOLS_TEST_SEAM=ON -DDOSTOOLS_BUILD_TESTS=ON >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) -j $(JOBS) --output-on-failure

clean:
	rm -rf build
