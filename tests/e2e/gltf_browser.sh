#!/usr/bin/env bash
# Each export in a real browser: three.js in headless Chromium poses the demo and every
# shared scene at frames 0, 20 and 40 from camera 0; its silhouette matches the
# renderer's picture (silhouette.mjs). Skipped (status 77) without Node, Chromium or the
# packages of tests/browser (npm ci there).
# Usage: gltf_browser.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
set -u
render=$(realpath "$2")
browser="$VORANTIX_SOURCE_DIR/tests/browser"
command -v node >/dev/null || { echo "skipped: no node (Debian: apt-get install nodejs)"; exit 77; }
command -v chromium >/dev/null || { echo "skipped: no chromium (Debian: apt-get install chromium)"; exit 77; }
[ -d "$browser/node_modules/puppeteer-core" ] && [ -d "$browser/node_modules/three" ] ||
    { echo "skipped: no puppeteer-core or three (npm ci in tests/browser)"; exit 77; }
scenes=("$VORANTIX_SOURCE_DIR/demo/demo.3ds")
for s in "$VORANTIX_SOURCE_DIR"/../shared/scenes/*.3ds; do
    [ -f "$s" ] && scenes+=("$(realpath "$s")")
done
CHROMIUM=$(command -v chromium) node "$browser/silhouette.mjs" "$render" "${TMPDIR:-/tmp}" 0,20,40 "${scenes[@]}"
