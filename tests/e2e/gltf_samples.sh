#!/usr/bin/env bash
# The sampled animation of every export equals the track dump at every frame, for the
# demo, every shared scene, the models of Debian's assimp-testmodels and the loops of
# parents of fixtures.mjs (samples.mjs).
# Skipped (status 77) without Node.
# Usage: gltf_samples.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
set -u
render=$(realpath "$2")
command -v node >/dev/null || { echo "skipped: no node (Debian: apt-get install nodejs)"; exit 77; }
scenes=("$VORANTIX_SOURCE_DIR/demo/demo.3ds")
for s in "$VORANTIX_SOURCE_DIR"/../shared/scenes/*.3ds /usr/share/assimp/models/3DS/*.[3][dD][sS]; do
    [ -f "$s" ] && scenes+=("$(realpath "$s")")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$VORANTIX_SOURCE_DIR/tests/browser/fixtures.mjs" "$work" || { echo "FAIL: fixtures.mjs"; exit 1; }
node "$VORANTIX_SOURCE_DIR/tests/browser/samples.mjs" "$render" "$work" "${scenes[@]}" "$work/loops.3ds"
