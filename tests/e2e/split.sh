#!/usr/bin/env bash
# Frames are independent: frames 0 to 40 rendered in one run and in four runs of
# ranges give the same PNG files, byte for byte, from the user camera, the fit
# view and both of the demo's scene cameras.
# Usage: split.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
for camera in user fit 0 1; do
    mkdir -p "$work/$camera/whole" "$work/$camera/split"
    "$render" "$scene" --camera "$camera" --size 160x120 --frames 0:40 --out "$work/$camera/whole/f%02d.png" \
        >/dev/null 2>&1 || { echo "FAIL: camera $camera: the whole run failed"; exit 1; }
    for range in 0:9 10:19 20:29 30:40; do
        "$render" "$scene" --camera "$camera" --size 160x120 --frames "$range" \
            --out "$work/$camera/split/f%02d.png" >/dev/null 2>&1 ||
            { echo "FAIL: camera $camera: the run of $range failed"; exit 1; }
    done
    [ "$(ls "$work/$camera/whole" | wc -l)" -eq 41 ] || { echo "FAIL: camera $camera: not 41 frames"; exit 1; }
    if ! diff -r "$work/$camera/whole" "$work/$camera/split" >"$work/diff"; then
        echo "FAIL: camera $camera: split frames differ from the whole run: $(sed -n 's/^Binary files .*\/\(f[0-9]*\.png\) and .*/\1/p' "$work/diff" | tr '\n' ' ')"
        failures=$((failures + 1))
    fi
done
finish
echo "split: 41 frames the same whole and in four runs, from the user camera, the fit view and two scene cameras"
