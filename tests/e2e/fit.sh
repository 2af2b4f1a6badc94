#!/usr/bin/env bash
# The fit view on real scenes: of the scenes whose start view shows (almost)
# nothing at frame 0, at least 90 % must cover more than 5 % of the picture
# with --camera fit; the two shared scenes that are black there must be among
# them. Without the shared corpus the Debian test models still run, and the
# test then reports itself skipped (status 77), naming the missing folder.
# Usage: fit.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
shared=$(realpath -m "$VORANTIX_SOURCE_DIR/../shared/scenes")
need_tools convert

coverage() { # png: the part of the picture that is not black
    convert "$1" -fill white +opaque black -format '%[fx:mean]' info:
}

dark=0
shown=0
report=""
for scene in "$shared"/*.3ds /usr/share/assimp/models/3DS/*.3[dD][sS]; do
    [ -f "$scene" ] || continue
    name=$(basename "$scene")
    (cd "$(dirname "$scene")" &&
        "$render" "$scene" --size 160x120 --mode lit --out "$work/start.png" >/dev/null 2>&1 &&
        "$render" "$scene" --size 160x120 --mode lit --camera fit --out "$work/fit.png" >/dev/null 2>&1) ||
        { echo "FAIL: $name: vorantix-render failed"; exit 1; }
    start=$(coverage "$work/start.png")
    awk -v c="$start" 'BEGIN { exit !(c < 0.01) }' || continue
    fit=$(coverage "$work/fit.png")
    dark=$((dark + 1))
    report="$report$name: $start at the start, $fit fitted"$'\n'
    if awk -v c="$fit" 'BEGIN { exit !(c > 0.05) }'; then
        shown=$((shown + 1))
    elif [ "$name" = jml_d4r-white.3ds ] || [ "$name" = jml_d4r-dnbscene5.3ds ]; then
        echo "FAIL: $name stays dark in the fit view: $fit"
        exit 1
    fi
done
printf '%s' "$report"
[ "$dark" -gt 0 ] || { echo "FAIL: no scene of the corpus starts dark: the check saw nothing"; exit 1; }
((shown * 10 >= dark * 9)) || { echo "FAIL: only $shown of $dark dark scenes show in the fit view"; exit 1; }
echo "fit: $shown of $dark scenes dark at the start show in the fit view"
if [ ! -d "$shared" ]; then
    echo "SKIP: no real-scene folder $shared"
    exit 77
fi
