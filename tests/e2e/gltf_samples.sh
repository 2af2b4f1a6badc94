#!/usr/bin/env bash
# The sampled animation of every export equals the track dump at every frame, for the
# demo, every shared scene and the models of Debian's assimp-testmodels (samples.mjs).
# Skipped (status 77) without Node.
# Usage: gltf_samples.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
set -u
render=$(realpath "$2")
command -v node >/dev/null || { echo "skipped: no node (Debian: apt-get install nodejs)"; exit 77; }
scenes=("$VORANTIX_SOURCE_DIR/demo/demo.3ds")
for s in "$VORANTIX_SOURCE_DIR"/../shared/scenes/*.3ds /usr/share/assimp/models/3DS/*.[3][dD][sS]; do
    [ -f "$s" ] && scenes+=("$(realpath "$s")")
done
node "$VORANTIX_SOURCE_DIR/tests/browser/samples.mjs" "$render" "${TMPDIR:-/tmp}" "${scenes[@]}"
