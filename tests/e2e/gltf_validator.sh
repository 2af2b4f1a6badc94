#!/usr/bin/env bash
# Khronos's glTF validator on the exports of the demo (.glb and .gltf), every shared
# scene, the models of Debian's assimp-testmodels and the unsound scenes of
# fixtures.mjs (loops of parents, numbers that are not finite): no error and no
# warning in any.
# Skipped (status 77) without Node or the packages of tests/browser (npm ci there).
# Usage: gltf_validator.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
set -u
render=$(realpath "$2")
browser="$VORANTIX_SOURCE_DIR/tests/browser"
command -v node >/dev/null || { echo "skipped: no node (Debian: apt-get install nodejs)"; exit 77; }
[ -d "$browser/node_modules/gltf-validator" ] || { echo "skipped: no gltf-validator (npm ci in tests/browser)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scenes=("$VORANTIX_SOURCE_DIR/demo/demo.3ds")
for s in "$VORANTIX_SOURCE_DIR"/../shared/scenes/*.3ds /usr/share/assimp/models/3DS/*.[3][dD][sS]; do
    [ -f "$s" ] && scenes+=("$(realpath "$s")")
done
node "$browser/fixtures.mjs" "$work" || { echo "FAIL: fixtures.mjs"; exit 1; }
scenes+=("$work/loops.3ds" "$work/nonfinite.3ds")
outputs=()
for s in "${scenes[@]}"; do
    name=$(basename "${s%.*}")
    "$render" "$s" --out "$work/$name.glb" >"$work/log" 2>&1 || { echo "FAIL: $name: status $?"; exit 1; }
    outputs+=("$work/$name.glb")
done
mkdir "$work/gltf"
"$render" "${scenes[0]}" --out "$work/gltf/demo.gltf" >"$work/log" 2>&1 || { echo "FAIL: demo.gltf"; exit 1; }
outputs+=("$work/gltf/demo.gltf")
node "$browser/validate.mjs" "${outputs[@]}"
