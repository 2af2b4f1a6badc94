# Front door for the two quick-start commands. Everything real lives in CMake.
#   make play   builds the player and plays the bundled demo scene
#   make test   builds the sanitizer test build and everything again with clang
#               (warnings are errors in both), compares the optimised programs of
#               both compilers, and those built with the portable scalar forms
#               of the vector helpers only, with the reference pictures, does
#               the same for the aarch64 build under qemu (and compares its
#               pictures of the shared scenes with the x86-64 ones), runs
#               the drawing on worker threads under ThreadSanitizer, runs every
#               fuzz target briefly, then runs every test
# SCENE=... plays another scene; JOBS=... limits the build's parallelism.

SCENE ?= demo/demo.3ds
BUILD_RELEASE := build/release
BUILD_TEST := build/test
BUILD_CLANG := build/clang
BUILD_TSAN := build/tsan
# The portable scalar forms of the vector helpers alone (VORANTIX_SCALAR): its
# pictures must be the reference pictures too.
BUILD_SCALAR := build/scalar
# The programs for 64-bit ARM (cmake/aarch64-linux-gnu.cmake), run under qemu.
BUILD_AARCH64 := build/aarch64
# The worker pool's own tests, then the banded drawing and the parallel sort
# under ThreadSanitizer: the demo scene and the largest shared one (skipped
# without ../shared) on 1 to all threads.
TSAN_TESTS := Scenes/BandedDrawing.*/demo3ds:Scenes/BandedDrawing.*/jmld4rend3ds:Sorting.WorkerThreads*
JOBS ?= $(shell nproc)
# The real scenes some tests read, kept beside the clone (README.md).
SHARED_SCENES := $(abspath $(CURDIR)/../shared/scenes)
# Seconds each fuzz target runs from its seeds before the tests (all side by side;
# skipped without clang). CI gives them a minute; 0 skips the run.
FUZZ_SECONDS ?= $(if $(CI),60,10)

.PHONY: play test clang build scalar aarch64 bench deps clean web serve

deps:
	@tools/check-deps

build: deps
	@cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORANTIX_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_RELEASE) -j $(JOBS)

play: build
	$(BUILD_RELEASE)/vorantix $(SCENE)

test: deps
	@cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORANTIX_SANITIZE=ON -DVORANTIX_WERROR=ON >/dev/null
	@cmake --build $(BUILD_TEST) -j $(JOBS)
	@$(MAKE) --no-print-directory clang JOBS=$(JOBS)
	@$(MAKE) --no-print-directory build JOBS=$(JOBS)
	@$(MAKE) --no-print-directory scalar JOBS=$(JOBS)
	@for b in $(BUILD_RELEASE) $(BUILD_CLANG) $(BUILD_SCALAR); do \
		echo "reference pictures, $$b:"; \
		(cd $$b && VORANTIX_SOURCE_DIR=$(CURDIR) bash $(CURDIR)/tests/e2e/golden.sh vorantix vorantix-render) || exit 1; \
	done
	@$(MAKE) --no-print-directory aarch64 JOBS=$(JOBS)
	@cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORANTIX_TSAN=ON >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target test_render test_platform
	TSAN_OPTIONS=halt_on_error=1 $(BUILD_TSAN)/tests/test_platform --gtest_brief=1 --gtest_filter='Workers.*'
	TSAN_OPTIONS=halt_on_error=1 $(BUILD_TSAN)/tests/test_render --gtest_brief=1 --gtest_filter='$(TSAN_TESTS)'
	@if command -v emcc >/dev/null; then $(MAKE) --no-print-directory web JOBS=$(JOBS); else echo "web page: skipped (no emcc; Debian: apt-get install emscripten)"; fi
	@if [ "$(FUZZ_SECONDS)" != 0 ]; then JOBS=$(JOBS) fuzz/smoke.sh $(FUZZ_SECONDS); fi
	@status=0; ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS) || status=$$?; \
		if [ ! -d "$(SHARED_SCENES)" ]; then \
			echo "The tests of real scenes were skipped: no folder $(SHARED_SCENES) (see README.md)"; \
		fi; \
		exit $$status

# The programs, tests and benchmarks compiled by clang, warnings as errors, so that
# both compilers stay clean (the tests run in the g++ sanitizer build).
clang: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_CLANG) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORANTIX_WERROR=ON \
		-DVORANTIX_BENCH=ON >/dev/null
	@cmake --build $(BUILD_CLANG) -j $(JOBS)

# The programs with the portable scalar twins of the vector helpers only.
scalar: deps
	@cmake -S . -B $(BUILD_SCALAR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORANTIX_TESTS=OFF -DVORANTIX_WERROR=ON \
		-DVORANTIX_SCALAR=ON >/dev/null
	@cmake --build $(BUILD_SCALAR) -j $(JOBS)

# The aarch64 build under qemu-aarch64-static: the reference pictures, and every
# shared scene in every mode byte for byte as the x86-64 build draws it.
aarch64: build
	@if ! command -v aarch64-linux-gnu-g++ >/dev/null || ! command -v qemu-aarch64-static >/dev/null; then \
		echo "aarch64: skipped (no aarch64-linux-gnu-g++ or qemu-aarch64-static)"; exit 0; fi; \
	cmake -S . -B $(BUILD_AARCH64) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORANTIX_TESTS=OFF -DVORANTIX_WERROR=ON \
		-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null && \
	cmake --build $(BUILD_AARCH64) -j $(JOBS) && \
	mkdir -p $(BUILD_AARCH64)/qemu && \
	for p in vorantix vorantix-render; do \
		printf '#!/bin/sh\nexec qemu-aarch64-static "%s" "$$@"\n' "$(CURDIR)/$(BUILD_AARCH64)/$$p" >$(BUILD_AARCH64)/qemu/$$p && \
		chmod +x $(BUILD_AARCH64)/qemu/$$p || exit 1; \
	done && \
	echo "reference pictures, $(BUILD_AARCH64) under qemu:" && \
	(cd $(BUILD_AARCH64)/qemu && VORANTIX_SOURCE_DIR=$(CURDIR) bash $(CURDIR)/tests/e2e/golden.sh vorantix vorantix-render) && \
	if [ -d ../shared/scenes ]; then \
		echo "the shared scenes, $(BUILD_AARCH64) under qemu against $(BUILD_RELEASE):"; \
		tools/compare-renders ../shared/scenes $(BUILD_RELEASE)/vorantix-render $(BUILD_AARCH64)/vorantix-render \
			qemu-aarch64-static; \
	else echo "aarch64 scene comparison: skipped (no ../shared/scenes)"; fi

bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORANTIX_TESTS=OFF -DVORANTIX_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do echo "== $$b"; $$b; done

# The web page (build/web: index.html, vorantix.js, vorantix.wasm) through Debian's
# emscripten; `make serve` serves it on http://127.0.0.1:8000/.
web: deps
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build/web-cmake -j $(JOBS)

serve: web
	python3 -m http.server 8000 --bind 127.0.0.1 --directory build/web

clean:
	rm -rf build
