#!/usr/bin/env bash
# The fit view finds the scene: with --camera fit in Lit mode, generated panels
# facing each axis direction, rods along each axis and a box seen by a camera from
# below, and every real scene, cover at least 10 % of the picture (not black).
# A few real scenes are thinner than that from any side; each has its own floor
# below and the reason. Without the shared corpus the generated scenes and the
# Debian test models still run, and the test then reports itself skipped
# (status 77), naming the missing folder.
# Usage: fit.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
shared=$(realpath -m "$VORANTIX_SOURCE_DIR/../shared/scenes")
need_tools convert python3

# The least part of the picture a scene's fit view must cover.
floor() {
    case "$1" in
    # A thin rainbow arc, fitted along its camera's view: about 3 %.
    jml-full_flower-kaari.3ds) echo 0.025 ;;
    # Outlined letters, fitted along their camera's view: about 8 %.
    jml_d4r-end.3ds) echo 0.07 ;;
    # A box hung from the camera's node, which carries no matrix of an object,
    # lies stretched into a needle far from the other box: about 0.2 %.
    CameraRollAnimWithChildObject.3ds) echo 0.001 ;;
    *) echo 0.10 ;;
    esac
}

coverage() { # png: the part of the picture that is not black
    convert "$1" -fill white +opaque black -format '%[fx:mean]' info:
}

failed=0
check() { # scene: renders its fit view and compares the coverage with the floor
    local name fit
    name=$(basename "$1")
    (cd "$(dirname "$1")" &&
        "$render" "$1" --size 160x120 --mode lit --camera fit --out "$work/fit.png" >/dev/null 2>&1) ||
        { echo "FAIL: $name: vorantix-render failed"; failed=1; return; }
    fit=$(coverage "$work/fit.png")
    if awk -v c="$fit" -v f="$(floor "$name")" 'BEGIN { exit !(c >= f) }'; then
        echo "$name: $fit"
    else
        echo "FAIL: $name covers only $fit of the picture in its fit view (at least $(floor "$name"))"
        failed=1
    fi
}

for kind in panel+x panel-x panel+y panel-y panel+z panel-z rod-x rod-y rod-z below; do
    python3 "$VORANTIX_SOURCE_DIR/tests/e2e/shapes.py" "$kind" "$work/$kind.3ds" ||
        { echo "FAIL: cannot write $kind"; exit 1; }
    check "$work/$kind.3ds"
done
for scene in "$VORANTIX_SOURCE_DIR/demo/demo.3ds" "$shared"/*.3ds /usr/share/assimp/models/3DS/*.3[dD][sS]; do
    [ -f "$scene" ] && check "$scene"
done
[ "$failed" = 0 ] || exit 1
if [ ! -d "$shared" ]; then
    echo "SKIP: no real-scene folder $shared"
    exit 77
fi
