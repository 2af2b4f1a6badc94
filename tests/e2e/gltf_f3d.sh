#!/usr/bin/env bash
# f3d renders the export of the demo, every shared scene and the models of Debian's
# assimp-testmodels from its camera 0 without an error, on an Xvfb display.
# Skipped (status 77) without f3d.
# Usage: gltf_f3d.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
set -u
render=$(realpath "$2")
command -v f3d >/dev/null || { echo "skipped: no f3d (Debian: apt-get install f3d)"; exit 77; }
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is not installed"; exit 1; }
work=$(mktemp -d)
xvfbPid=""
cleanup() {
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfbPid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

scenes=("$VORANTIX_SOURCE_DIR/demo/demo.3ds")
for s in "$VORANTIX_SOURCE_DIR"/../shared/scenes/*.3ds /usr/share/assimp/models/3DS/*.[3][dD][sS]; do
    [ -f "$s" ] && scenes+=("$(realpath "$s")")
done
failures=0
for s in "${scenes[@]}"; do
    name=$(basename "${s%.*}")
    "$render" "$s" --out "$work/$name.glb" >"$work/log" 2>&1 || { echo "FAIL: $name: export status $?"; failures=$((failures + 1)); continue; }
    camera=()
    grep -aq '"cameras"' "$work/$name.glb" && camera=(--camera-index 0)
    timeout 60 f3d --dry-run --verbose "${camera[@]}" --resolution 320,240 --output "$work/$name.png" "$work/$name.glb" \
        >"$work/f3d.log" 2>&1
    status=$?
    if [ $status != 0 ] || [ ! -s "$work/$name.png" ] || grep -qiE 'error|warning' "$work/f3d.log"; then
        echo "FAIL: f3d on $name.glb: status $status: $(grep -iE 'error|warning' "$work/f3d.log" | head -3)"
        failures=$((failures + 1))
    fi
done
echo "f3d rendered $((${#scenes[@]} - failures)) of ${#scenes[@]} exports"
exit $((failures > 0))
