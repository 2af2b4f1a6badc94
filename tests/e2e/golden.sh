#!/usr/bin/env bash
# Golden images: renders the small scenes of tests/golden/scenes with
# vorantix-render and compares every picture pixel for pixel with its reference
# PNG in tests/golden/. A mismatch names the first differing pixel and keeps the
# new picture in golden-out/ of the working directory.
#
# References are never refreshed on their own. After an intended change, look at
# the pictures in golden-out/, then write them over the references with
#   VORANTIX_UPDATE_GOLDEN=1 ctest --test-dir build/test -R e2e.golden
# and commit them. tests/golden/README.md says what each picture must show.
# Usage: golden.sh <vorantix> <vorantix-render>
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
golden="$VORANTIX_SOURCE_DIR/tests/golden"
out="$PWD/golden-out"
need_tools convert identify

# name, scene, options and, when it differs from the name, the reference: the
# depth buffer must not change a picture whose faces do not overlap, or whose
# nearer face is drawn last. All are seen by the user camera at its start position.
cases=(
    "flat-32|flat|--size 64x48 --bits 32"
    "flat-24|flat|--size 64x48 --bits 24"
    "flat-16|flat|--size 64x48 --bits 16"
    "flat-15|flat|--size 64x48 --bits 15"
    "blend|blend|--size 64x48"
    "depth-painter|depth|--size 64x48"
    "depth-zbuffer|depth|--size 64x48 --zbuffer"
    "near|near|--size 64x48"
    "texture|texture|--size 64x48"
    "texture-zbuffer|texture|--size 64x48 --zbuffer|texture"
    "blend-zbuffer|blend|--size 64x48 --zbuffer|blend"
    "fillers-materials|fillers|--size 80x60 --mode materials"
    "fillers-chrome|fillers|--size 80x60 --mode chrome"
    "fillers-lit|fillers|--size 80x60 --mode lit"
    "fillers-materials-zbuffer|fillers|--size 80x60 --mode materials --zbuffer|fillers-materials"
    "fillers-chrome-zbuffer|fillers|--size 80x60 --mode chrome --zbuffer|fillers-chrome"
    "fillers-lit-zbuffer|fillers|--size 80x60 --mode lit --zbuffer|fillers-lit"
)

# The committed scenes and maps must be what the generator writes now.
if command -v python3 >/dev/null; then
    python3 "$VORANTIX_SOURCE_DIR/tools/make_golden.py" "$work/generated" || { echo "FAIL: tools/make_golden.py failed"; exit 1; }
    for file in "$work"/generated/scenes/* "$work"/generated/maps/*; do
        committed="$golden/${file#"$work"/generated/}"
        cmp -s "$file" "$committed" ||
            { echo "FAIL: $committed differs from what tools/make_golden.py writes: rerun it and commit its output"; exit 1; }
    done
fi

# The maps and the engine's reflect.bmp are found in the current directory.
cp "$golden"/maps/* "$work"/
cd "$work" || exit 1

failures=0
passed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name scene options shared <<<"$entry"
    picture="$work/$name.png"
    reference="$golden/${shared:-$name}.png"
    # shellcheck disable=SC2086
    if ! "$render" "$golden/scenes/$scene.3ds" $options --out "$picture" >"$work/$name.log" 2>&1; then
        echo "FAIL: golden $name: vorantix-render failed:"
        cat "$work/$name.log"
        failures=$((failures + 1))
        continue
    fi
    if [ "${VORANTIX_UPDATE_GOLDEN:-}" = 1 ] && [ -z "$shared" ]; then
        cp "$picture" "$reference"
        echo "updated $reference"
        passed=$((passed + 1))
        continue
    fi
    mkdir -p "$out"
    if [ ! -f "$reference" ]; then
        cp "$picture" "$out/$name.png"
        echo "FAIL: golden $name: no reference $reference (new picture in $out/$name.png)"
        failures=$((failures + 1))
        continue
    fi
    got=$(identify -format '%wx%h' "$picture")
    want=$(identify -format '%wx%h' "$reference")
    if [ "$got" != "$want" ]; then
        cp "$picture" "$out/$name.png"
        echo "FAIL: golden $name: size $got, reference $want"
        failures=$((failures + 1))
        continue
    fi
    convert "$reference" -depth 8 txt:- | tail -n +2 >"$work/want.txt"
    convert "$picture" -depth 8 txt:- | tail -n +2 >"$work/got.txt"
    # Lines read "x,y: (r,g,b)  #RRGGBB  name".
    verdict=$(paste -d'|' "$work/want.txt" "$work/got.txt" | awk -F'|' '
        $1 != $2 {
            n++
            if (n == 1) { split($1, w, " "); split($2, g, " "); at = w[1]; sub(":", "", at); first = "first at " at ": expected " w[3] ", got " g[3] }
        }
        END { if (n) print n " pixels differ; " first }')
    if [ -n "$verdict" ]; then
        cp "$picture" "$out/$name.png"
        echo "FAIL: golden $name: $verdict (new picture in $out/$name.png)"
        failures=$((failures + 1))
        continue
    fi
    passed=$((passed + 1))
done

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
