#!/usr/bin/env bash
# True proportions: a generated sphere is round (its width and height within 1 %)
# in vorantix-render's pictures of sizes outside the mode list, while the listed
# 320x200 keeps its 4:3 projection (the sphere 1.2 times as wide as tall in its
# pixels); and in the player's fullscreen window under Xvfb with a window manager,
# where every listed mode, 4:3 or not, is shown on a 4:3 area, the sphere is round.
# Usage: proportions.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
. "$(dirname "${BASH_SOURCE[0]}")/../support/xdisplay.sh"
set -u
if [ -z "${PROPORTIONS_E2E_TIMED:-}" ]; then
    PROPORTIONS_E2E_TIMED=1 exec timeout 120 bash "$0" "$@"
fi
player=$(realpath "$1")
render=$(realpath "$2")
work=$(mktemp -d)
xvfbPid=""
wmPid=""
playerPid=""
trap stop_xdisplay EXIT
trap 'echo "FAIL: stopped (time limit or signal)"; exit 1' INT TERM
fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in python3 convert Xvfb xdotool xwd openbox; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
python3 "$VORANTIX_SOURCE_DIR/tests/e2e/shapes.py" sphere "$work/sphere.3ds" || fail "cannot write the sphere"

extent() { # png: the width and height of what is not black
    convert "$1" -fill white +opaque black -trim -format '%w %h' info:
}
# ratio png low high: the sphere's width over its height lies in [low, high]
ratio() {
    local size
    size=$(extent "$1")
    awk -v s="$size" -v lo="$2" -v hi="$3" 'BEGIN { split(s, a, " "); r = a[1] / a[2]; exit !(r >= lo && r <= hi) }' ||
        fail "$(basename "$1"): the sphere is $size pixels, not within $2 to $3 wide over tall"
}

# ---- The renderer. A 7x5 picture holds a sphere of a few pixels: exact only.
for size in 256x256 800x300 300x800 1920x1080 640x480 1280x1024; do
    "$render" "$work/sphere.3ds" --mode lit --size "$size" --out "$work/r$size.png" >/dev/null 2>&1 ||
        fail "vorantix-render --size $size: status $?"
    ratio "$work/r$size.png" 0.99 1.01
done
"$render" "$work/sphere.3ds" --mode lit --size 7x5 --out "$work/r7x5.png" >/dev/null 2>&1 || fail "7x5: status $?"
[ "$(extent "$work/r7x5.png")" = "3 3" ] || fail "at 7x5 the sphere is $(extent "$work/r7x5.png") pixels, not 3 3"
for size in 320x200 640x400; do
    "$render" "$work/sphere.3ds" --mode lit --size "$size" --out "$work/r$size.png" >/dev/null 2>&1 ||
        fail "vorantix-render --size $size: status $?"
    ratio "$work/r$size.png" 1.18 1.22
done

# ---- The player, fullscreen on a 1024x768 screen.
start_xvfb 1024x768x24
start_window_manager
sleep 0.5

# downs: presses of Down in the mode menu (a capital P from a pipe) before Enter
fullscreen() { # downs name
    local downs
    downs=$(printf 'P%.0s' $(seq "$1"))
    [ "$1" = 0 ] && downs=""
    printf '%s\r\r' "$downs" |
        (cd "$work" && exec env DISPLAY="$display" "$player" "$work/sphere.3ds") >"$work/player.txt" 2>&1 &
    playerPid=$!
    local window
    window=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^vorantix$' | head -n1)
    [ -n "$window" ] || fail "$2: the player's window did not appear: $(cat "$work/player.txt")"
    DISPLAY=$display timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    DISPLAY=$display timeout 5 xdotool key F11
    local geometry=""
    for _ in $(seq 50); do
        geometry=$(DISPLAY=$display xwininfo -id "$window" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
        [ "$geometry" = 1024x768 ] && break
        sleep 0.1
    done
    [ "$geometry" = 1024x768 ] || fail "$2: the window did not go fullscreen ($geometry)"
    sleep 1
    DISPLAY=$display timeout 10 xwd -root -silent | timeout 10 convert xwd:- "png:$work/$2.png" ||
        fail "$2: no screenshot of the screen"
    cp "$work/$2.png" "e2e-$2.png" 2>/dev/null
    ratio "$work/$2.png" 0.99 1.01
    DISPLAY=$display timeout 5 xdotool key Escape
    for _ in $(seq 100); do
        kill -0 "$playerPid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$playerPid" 2>/dev/null
    wait "$playerPid" 2>/dev/null
    playerPid=""
}
fullscreen 0 player-320x200
fullscreen 4 player-640x400
fullscreen 5 player-640x480
echo "proportions: the sphere is round in the renderer and in the fullscreen player"
