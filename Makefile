# Builds the tools with CMake. `make demo` runs them on the bundled sample
# board; `make test` builds the release configuration and the test
# configuration and runs every test, then does the same under
# AddressSanitizer and UndefinedBehaviorSanitizer.
# `make install` puts the release build's tools and manual pages under PREFIX
# (below DESTDIR when it is set); `make uninstall` takes them away again.
# `make deb` builds the Debian package of the tools in build/deb/ and checks
# it with lintian. Builds and test runs use every core unless JOBS says
# otherwise.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
RELEASE_DIR := build/release
TEST_DIR := build/test
ASAN_DIR := build/asan
DEB_DIR := build/deb
TEST_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DDOSTOOLS_TEST_SEAM=ON -DDOSTOOLS_BUILD_TESTS=ON

.PHONY: all build demo test bench fuzz clean install uninstall deb

all: build

build:
	@scripts/ensure-packages.sh build
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE_DIR) -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

# The files the last install from the release build put in place, as its
# manifest lists them; give the same DESTDIR as to the install.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(RELEASE_DIR)/install_manifest.txt \
	  -P cmake/uninstall.cmake

# The Debian package: a release build with Debian's hardening flags, packed
# by CPack (the dependencies from dpkg-shlibdeps), then checked by lintian;
# an error of lintian fails the target.
deb:
	@scripts/ensure-packages.sh deb
	rm -f $(DEB_DIR)/*.deb
	DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	cmake -S . -B $(DEB_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	cmake --build $(DEB_DIR) -j $(JOBS)
	cd $(DEB_DIR) && cpack -G DEB
	lintian --fail-on error --display-info $(DEB_DIR)/*.deb
	@echo "The package: $$(ls $(DEB_DIR)/*.deb)"

demo: build
	@scripts/ensure-packages.sh demo
	@demo/run-demo.sh $(RELEASE_DIR)

test:
	@scripts/ensure-packages.sh test
	@scripts/test-all.sh $(JOBS) $(RELEASE_DIR) $(TEST_DIR) $(ASAN_DIR) $(TEST_FLAGS)

# The benchmark (never part of `make test`): optimised tools against the
# machine's floor on generated data, which later runs reuse.
bench:
	@scripts/ensure-packages.sh bench
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DDOSTOOLS_BUILD_BENCH=ON >/dev/null
	cmake --build build/bench -j $(JOBS)
	bench/run-bench.sh build/bench build/bench-data

# The fuzz targets (never part of `make test`), each run for FUZZ_SECONDS
# under AddressSanitizer and UndefinedBehaviorSanitizer, by FUZZ_WORKERS
# processes side by side (`make fuzz FUZZ_WORKERS=$$(nproc)`); what they
# find is kept in $(FUZZ_DIR)/artifacts.
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
FUZZ_DIR ?= build/fuzz
fuzz:
	@scripts/ensure-packages.sh fuzz
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DDOSTOOLS_BUILD_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	FUZZ_WORKERS=$(FUZZ_WORKERS) fuzz/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf build
