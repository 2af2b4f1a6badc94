#!/usr/bin/env bash
# The glTF export from the command line: a .glb's header and chunks, a .gltf with its
# buffer and maps beside it, the options it refuses before reading the scene, an output
# that cannot be written (one line, status 1, nothing left under any of its names),
# and the speed of the largest shared scene.
# Usage: gltf_export.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
set -u
render=$(realpath "$2")
demo="$VORANTIX_SOURCE_DIR/demo/demo.3ds"
largest=$(realpath -m "$VORANTIX_SOURCE_DIR/../shared/scenes/jml_d4r-end.3ds")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
cd "$work" || exit 1
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# A .glb: magic, version 2, the whole length, a JSON chunk first and the binary chunk after it.
"$render" "$demo" --out demo.glb >log 2>&1 || fail "demo.glb: status $?: $(tail -2 log)"
[ "$(head -c4 demo.glb)" = glTF ] || fail "demo.glb does not start with glTF"
[ "$(u32 demo.glb 4)" = 2 ] || fail "demo.glb: version $(u32 demo.glb 4)"
[ "$(u32 demo.glb 8)" = "$(stat -c %s demo.glb)" ] || fail "demo.glb: length $(u32 demo.glb 8) of $(stat -c %s demo.glb)"
json=$(u32 demo.glb 12)
[ "$(dd if=demo.glb bs=1 skip=16 count=4 2>/dev/null)" = JSON ] || fail "demo.glb: the first chunk is not JSON"
[ "$(dd if=demo.glb bs=1 skip=$((24 + json)) count=3 2>/dev/null)" = BIN ] || fail "demo.glb: no binary chunk"
# Maps that are not PNG or JPEG files (the demo's BMP, GIF and TGA) go in as PNG; a JPEG
# or PNG file goes in byte for byte: here the demo's wood, found as wood.jpg by its stem.
grep -aq '"mimeType":"image/png"' demo.glb || fail "demo.glb embeds no PNG"
grep -aq '"mimeType":"image/jpeg"' demo.glb && fail "demo.glb embeds a JPEG, which it has not"
mkdir jpeg
cp "$demo" "$VORANTIX_SOURCE_DIR"/demo/{marble.gif,tiles.tga} jpeg/
convert "$VORANTIX_SOURCE_DIR/demo/wood.bmp" -quality 90 jpeg/wood.jpg
"$render" jpeg/demo.3ds --out jpeg.glb >log 2>&1 || fail "jpeg.glb: status $?: $(tail -2 log)"
grep -q 'found as wood.jpg' log || fail "wood.jpg was not used: $(grep -A2 WOOD log)"
grep -aq '"mimeType":"image/jpeg"' jpeg.glb || fail "jpeg.glb embeds no JPEG"
size=$(stat -c %s jpeg/wood.jpg)
offset=$(LC_ALL=C grep -obUaP '\xff\xd8\xff' jpeg.glb | head -n1 | cut -d: -f1)
cmp -s -n "$size" -i "$offset:0" jpeg.glb jpeg/wood.jpg || fail "jpeg.glb does not hold wood.jpg byte for byte"

# Written under a temporary name, the file still gets the mode any new file gets.
(umask 027 && "$render" "$demo" --out masked.glb >/dev/null 2>&1) || fail "masked.glb: status $?"
[ "$(stat -c %a masked.glb)" = 640 ] || fail "masked.glb has mode $(stat -c %a masked.glb) under umask 027"

# A .gltf: the document, its buffer and its maps side by side, named after it.
mkdir side
"$render" "$demo" --out side/demo.gltf >log 2>&1 || fail "demo.gltf: status $?: $(tail -2 log)"
[ -s side/demo.bin ] || fail "no side/demo.bin beside demo.gltf"
grep -q '"uri":"demo.bin"' side/demo.gltf || fail "demo.gltf does not name demo.bin"
for map in $(grep -o '"uri":"demo-map[0-9]*\.[a-z]*"' side/demo.gltf | cut -d'"' -f4); do
    [ -s "side/$map" ] || fail "demo.gltf names $map, which is not beside it"
done
grep -q '"uri":"demo-map0' side/demo.gltf || fail "demo.gltf names no map"

# Refused before the scene is read, with status 2.
"$render" "$demo" --out 'x%d.glb' >log 2>&1
[ $? = 2 ] && grep -q 'takes no %d' log || fail "a %d in an export name: $(tail -1 log)"
"$render" missing.3ds --out x.glb >log 2>&1
[ $? = 2 ] || fail "a missing scene: status not 2"

# An output that cannot be written: one line, status 1, and no file left under its name.
mkdir taken.glb
"$render" "$demo" --out taken.glb >out 2>err
status=$?
[ $status = 1 ] || fail "a folder named taken.glb: status $status"
[ "$(wc -l <err)" = 1 ] && grep -q 'cannot write taken.glb' err || fail "a folder named taken.glb: $(cat err)"
[ -z "$(ls -A taken.glb)" ] && [ -z "$(ls | grep part)" ] || fail "a file left behind: $(ls)"
# A .gltf whose buffer cannot be put in place: neither the document nor its maps stay.
mkdir -p half/demo.bin
"$render" "$demo" --out half/demo.gltf >out 2>err
status=$?
[ $status = 1 ] || fail "a folder named demo.bin: status $status"
left=$(ls -A half | grep -v '^demo.bin$')
[ -z "$left" ] || fail "a .gltf that failed left $left"

# The largest shared scene exports in under half a second (the best of three runs).
if [ -f "$largest" ]; then
    best=99999
    for _ in 1 2 3; do
        start=$(date +%s%N)
        "$render" "$largest" --out end.glb >/dev/null 2>&1 || fail "jml_d4r-end.glb: status $?"
        took=$((($(date +%s%N) - start) / 1000000))
        [ $took -lt $best ] && best=$took
    done
    echo "jml_d4r-end.3ds exported in $best ms"
    [ $best -lt 500 ] || fail "jml_d4r-end.3ds took $best ms to export"
else
    echo "skipped the speed of jml_d4r-end.3ds: no $(dirname "$largest")"
fi

[ $failures = 0 ] && echo "glTF export: all checks passed"
exit $((failures > 0))
