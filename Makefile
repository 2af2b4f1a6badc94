# Front door for the two quick-start commands. Everything real lives in CMake.
#   make play   builds the player and plays the bundled demo scene
#   make test   builds the sanitizer test build and runs every test, after a
#               ThreadSanitizer run of the drawing on worker threads
# SCENE=... plays another scene; JOBS=... limits the build's parallelism.

SCENE ?= demo/demo.3ds
BUILD_RELEASE := build/release
BUILD_TEST := build/test
BUILD_TSAN := build/tsan
# The banded drawing and the parallel sort under ThreadSanitizer: the demo scene
# and the largest shared one (skipped without ../shared) on 1 to all threads.
TSAN_TESTS := Scenes/BandedDrawing.*/demo3ds:Scenes/BandedDrawing.*/jmld4rend3ds:Sorting.WorkerThreads*
JOBS ?= $(shell nproc)

.PHONY: play test build bench deps clean

deps:
	@tools/check-deps

build: deps
	@cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORANTIX_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_RELEASE) -j $(JOBS)

play: build
	$(BUILD_RELEASE)/vorantix $(SCENE)

test: deps
	@cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORANTIX_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_TEST) -j $(JOBS)
	@cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORANTIX_TSAN=ON >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target test_render
	TSAN_OPTIONS=halt_on_error=1 $(BUILD_TSAN)/tests/test_render --gtest_brief=1 --gtest_filter='$(TSAN_TESTS)'
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORANTIX_TESTS=OFF -DVORANTIX_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
