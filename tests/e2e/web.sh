#!/usr/bin/env bash
# The web page in a real browser: headless Chromium draws frames 0, 20 and 40 of the
# demo and of every shared scene, with their maps, in every mode, from the user camera
# and camera 0, with and without the depth buffer, and each canvas must equal
# vorantix-render's PNG of the same frame, byte for byte (tests/browser/web_pixels.mjs).
# Then it plays the demo for 30 s with random keys and drops of other files, some
# of them no scene or a damaged one: no console error, memory flat
# (tests/browser/web_soak.mjs). Last the viewer's features: the mouse, the overlay
# line, V, PageDown and a refused drop (tests/browser/web_viewer.mjs). Skipped (status 77) when the page is not built (make web: Debian's emscripten), or
# without Node, Chromium or the packages of tests/browser (npm ci there).
# Usage: web.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
set -u
render=$(realpath "$2")
web="$VORANTIX_SOURCE_DIR/build/web"
browser="$VORANTIX_SOURCE_DIR/tests/browser"
[ -f "$web/vorantix.wasm" ] || { echo "skipped: the page is not built (make web, with Debian's emscripten)"; exit 77; }
command -v node >/dev/null || { echo "skipped: no node (Debian: apt-get install nodejs)"; exit 77; }
command -v chromium >/dev/null || { echo "skipped: no chromium (Debian: apt-get install chromium)"; exit 77; }
[ -d "$browser/node_modules/puppeteer-core" ] || { echo "skipped: no puppeteer-core (npm ci in tests/browser)"; exit 77; }
scenes=("$VORANTIX_SOURCE_DIR/demo/demo.3ds")
for s in "$VORANTIX_SOURCE_DIR"/../shared/scenes/*.3ds; do
    [ -f "$s" ] && scenes+=("$(realpath "$s")")
done
export CHROMIUM=$(command -v chromium)
node "$browser/web_pixels.mjs" "$render" "$web" "${TMPDIR:-/tmp}" 320x240 0,20,40 "${scenes[@]}" || exit 1
other=${scenes[${#scenes[@]} - 1]}
node "$browser/web_soak.mjs" "$web" 30 "${scenes[0]}" "$other" || exit 1
node "$browser/web_viewer.mjs" "$web" "${scenes[0]}" "$other"
