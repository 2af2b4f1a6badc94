#!/bin/bash
# Seed corpora for the fuzz targets, written under build/corpus/<target>/ (never committed):
# the shared demo-production scenes, the installed assimp 3DS models, the demo scene and
# maps, small maps made with ImageMagick in every layout the readers accept, and the
# checked-in regression inputs.
# Usage: fuzz/make_corpus.sh [output folder, default build/corpus]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/corpus}
shared=${VORANTIX_SHARED_DIR:-$here/../shared}
# The map formats of the format table: "name extension..." a line.
formats=()
declare -A formatOf
while read -r name extensions; do
    formats+=("$name")
    for e in $extensions; do formatOf[$e]=$name; done
done <"$here/fuzz/map_formats.txt"
for target in scene export "${formats[@]}"; do mkdir -p "$out/$target"; done

for f in "$shared"/scenes/*.3ds /usr/share/assimp/models/3DS/*.3[dD][sS] "$here"/demo/*.3ds; do
    [ -f "$f" ] && cp "$f" "$out/scene/$(basename "$f")" && cp "$f" "$out/export/$(basename "$f")"
done

for f in "$here"/demo/*; do
    target=${formatOf[${f##*.}]:-}
    if [ -n "$target" ]; then cp "$f" "$out/$target/"; fi
done

# Small pictures: odd sizes (rows needing padding), palette and true colour, compressed
# and plain, interlaced GIF, top-down and bottom-up.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 5x3 gradient:red-blue "$tmp/g.png"
convert -size 16x16 plasma:fractal -seed 7 "$tmp/p.png" 2>/dev/null || convert -size 16x16 xc:orange "$tmp/p.png"
convert -size 1x1 xc:'#102030' "$tmp/one.png"
for src in g p one; do
    convert "$tmp/$src.png" -type truecolor "BMP3:$out/bmp/$src-24.bmp"
    convert "$tmp/$src.png" -type palette -colors 16 "BMP3:$out/bmp/$src-8.bmp"
    convert "$tmp/$src.png" "$out/gif/$src.gif"
    convert "$tmp/$src.png" -interlace GIF "$out/gif/$src-interlaced.gif"
    convert "$tmp/$src.png" -type truecolor -compress none "$out/tga/$src-2.tga"
    convert "$tmp/$src.png" -type truecolor -compress RLE "$out/tga/$src-10.tga"
    convert "$tmp/$src.png" -type palette -compress none "$out/tga/$src-1.tga"
    convert "$tmp/$src.png" -type palette -compress RLE "$out/tga/$src-9.tga"
    convert "$tmp/$src.png" -type palette -compress RLE "BMP3:$out/bmp/$src-rle8.bmp"
    convert "$tmp/$src.png" -type palette -colors 16 -compress RLE "BMP3:$out/bmp/$src-rle4.bmp"
    convert "$tmp/$src.png" -monochrome "BMP3:$out/bmp/$src-1.bmp"
    convert "$tmp/$src.png" -alpha on -type truecolormatte "BMP:$out/bmp/$src-32.bmp"
    convert "$tmp/$src.png" -alpha on "$out/tga/$src-32.tga"
    convert "$tmp/$src.png" -type truecolor "PNG24:$out/png/$src-rgb.png"
    convert "$tmp/$src.png" -alpha on "PNG32:$out/png/$src-rgba.png"
    convert "$tmp/$src.png" -type palette "PNG8:$out/png/$src-palette.png"
    convert "$tmp/$src.png" -colorspace gray -depth 16 "PNG:$out/png/$src-grey16.png"
    convert "$tmp/$src.png" -colorspace gray -depth 2 "PNG:$out/png/$src-grey2.png"
    convert "$tmp/$src.png" -depth 16 -interlace PNG "PNG48:$out/png/$src-interlaced.png"
    convert "$tmp/$src.png" -quality 90 "$out/jpeg/$src.jpg"
    convert "$tmp/$src.png" -interlace JPEG "$out/jpeg/$src-progressive.jpg"
    convert "$tmp/$src.png" -colorspace gray "$out/jpeg/$src-grey.jpg"
    convert "$tmp/$src.png" -colorspace CMYK "$out/jpeg/$src-cmyk.jpg"
    convert "$tmp/$src.png" -sampling-factor 4:2:0 -define jpeg:restart-interval=1 "$out/jpeg/$src-restart.jpg"
done

# CEL has no writer in ImageMagick: a 3 x 2 picture written byte by byte.
python3 - "$out/cel/tiny.cel" <<'PY'
import struct, sys
header = struct.pack('<HHHhhBBI', 0x9119, 3, 2, 0, 0, 8, 0, 6) + bytes(16)
palette = bytes((i * 3 + k) % 64 for i in range(256) for k in range(3))
open(sys.argv[1], 'wb').write(header + palette + bytes([0, 1, 2, 3, 4, 5]))
PY

for target in scene "${formats[@]}"; do
    if [ -d "$here/tests/regress/$target" ]; then
        cp "$here/tests/regress/$target"/* "$out/$target/" 2>/dev/null || true
    fi
done
for target in scene export "${formats[@]}"; do
    echo "$target: $(ls "$out/$target" | wc -l) seeds"
done
