#!/usr/bin/env bash
# The player started by its options, as a desktop viewer: no text screens, any
# window size, wrong values refused before the scene is read; the mouse's orbit,
# wheel and pan, pause and single steps, each checked by the V key's printed
# options (vorantix-render given them draws what the player shows, byte for byte);
# the overlay line, which never reaches a screenshot; and the scene switches
# (PageDown, PageUp, Ctrl+R, a file that is refused, a file dropped on the
# window by tests/xdnd-drop, as a file manager drops it). Under Xvfb with a window
# manager; the player's keys come from xdotool, its output goes to files.
# Usage: viewer.sh <vorantix> [<vorantix-render>]
. "$(dirname "${BASH_SOURCE[0]}")/../support/xdisplay.sh"
set -u

# The whole test ends within two and a half minutes whatever hangs.
if [ -z "${VIEWER_E2E_TIMED:-}" ]; then
    VIEWER_E2E_TIMED=1 exec timeout 150 bash "$0" "$@"
fi

player=$(realpath "$1")
render=$(realpath "${2:-$(dirname "$player")/vorantix-render}")
still="$VORANTIX_SOURCE_DIR/tests/golden/scenes/depth.3ds"
demo="$VORANTIX_SOURCE_DIR/demo/demo.3ds"
work=$(mktemp -d)
xvfbPid=""
wmPid=""
playerPid=""

trap stop_xdisplay EXIT
trap 'echo "FAIL: stopped (time limit or signal)"; exit 1' INT TERM

fail() {
    echo "FAIL: $*"
    for f in out err; do
        [ -s "$work/$f" ] && { echo "--- player's std$f:"; tail -n 20 "$work/$f"; }
    done
    exit 1
}

for tool in Xvfb xdotool xwd xwininfo convert openbox cmp; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

start_xvfb 1024x768x24
start_window_manager

# Standard input is a pipe that stays open and never carries a byte.
mkfifo "$work/keys"
exec 7<>"$work/keys"

runs=0
start() { # options... scene: the player in a fresh directory, its output in out and err
    runs=$((runs + 1))
    runDir="$work/run$runs"
    mkdir -p "$runDir"
    shots=0
    views=0
    (cd "$runDir" && exec env DISPLAY="$display" "$player" "$@") <"$work/keys" >"$work/out" 2>"$work/err" &
    playerPid=$!
    window=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^vorantix$' | head -n1)
    [ -n "$window" ] || fail "the player's window did not appear ($*)"
}

stop() {
    windowKeys Escape
    for _ in $(seq 100); do
        kill -0 "$playerPid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$playerPid"
    local status=$?
    playerPid=""
    [ "$status" = 0 ] || fail "exit status $status after Esc"
}

windowKeys() {
    DISPLAY=$display timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    for k in "$@"; do
        DISPLAY=$display timeout 5 xdotool key "$k"
        sleep 0.05
    done
}

mouse() { # xdotool mouse commands on the window
    DISPLAY=$display timeout 10 xdotool mousemove --window "$window" 160 100 "$@" || fail "xdotool: $*"
}

waitFor() { # file pattern: until a line of the file matches
    for _ in $(seq 150); do
        grep -Eq -- "$2" "$1" && return 0
        sleep 0.1
    done
    fail "never saw '$2' in $(basename "$1")"
}

shot() { # the next screenshot: its file name
    shots=$((shots + 1))
    local name
    name=$(printf 'vorantix-%04d.png' "$shots")
    windowKeys F12
    waitFor "$work/out" "^Screenshot written to $name\$"
    shotFile="$runDir/$name"
}

views=0
viewLine() { # V: the printed options of the view now, in $line
    views=$((views + 1))
    windowKeys v
    for _ in $(seq 100); do
        line=$(grep '^vorantix-render ' "$work/out" | sed -n "${views}p")
        [ -n "$line" ] && return 0
        sleep 0.1
    done
    fail "V printed nothing"
}

drawLine() { # what vorantix-render draws for $line, into ref.png
    eval "\"\$render\" ${line#vorantix-render } --out \"\$work/ref.png\"" >/dev/null 2>&1 ||
        fail "vorantix-render failed on: $line"
}

sameAsPrinted() { # what: V and F12 until the screenshot is what the printed options draw
    local deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)); do
        viewLine
        drawLine
        shot
        cmp -s "$shotFile" "$work/ref.png" && return 0
    done
    fail "$1: the screenshot never matched the printed options: $line"
}

geometry() {
    DISPLAY=$display timeout 5 xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# ---- 1. Wrong values: one line on standard error and status 2, before the scene
# is read (the reader's first words never appear).
for options in "--size 0x9" "--size 640" "--bits 8" "--mode auto" "--camera first" "--sparkle" \
    "--size 1500x600" "--size 600x1200"; do
    # shellcheck disable=SC2086
    DISPLAY=$display "$player" $options "$still" </dev/null >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 2 ] || fail "$options: status $status"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$options: not one line: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "$options: the scene was read: $(head -c 200 "$work/out")"
    grep -q '^vorantix: ' "$work/err" || fail "$options: $(cat "$work/err")"
done
DISPLAY=$display "$player" --camera 3 "$still" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 2 ] && [ "$(cat "$work/err")" = "vorantix: camera 3 out of range: the scene has 0 cameras" ] ||
    fail "a camera the scene lacks: status $status, $(cat "$work/err")"

# ---- 2. Play at once at a size the menu does not list, in the format and view given.
start --size 500x300 --bits 16 --camera fit "$still"
[ "$(geometry)" = 500x300 ] || fail "the window is $(geometry), not 500x300"
grep -q "Highcolor\|Two Sided" "$work/out" && fail "a text screen was shown"
"$render" "$still" --size 500x300 --bits 16 --camera fit --out "$work/fit.png" >/dev/null 2>&1 || fail "render fit"
deadline=$((SECONDS + 20))
until shot && cmp -s "$shotFile" "$work/fit.png"; do
    ((SECONDS < deadline)) || fail "the started view is not vorantix-render's --camera fit"
done

# ---- 3. The mouse: from the start view (Enter) a quarter orbit to the right turns
# the view to yaw 90 about the fit's centre; then the wheel and a pan.
windowKeys Return
mouse mousedown 1 mousemove_relative --sync 60 0 mousemove_relative --sync 60 0 \
    mousemove_relative --sync 60 0 mouseup 1
sameAsPrinted "orbit"
[[ "$line" == *" --angles 0,90,0 "* ]] || fail "a drag of 180 pixels is not a quarter orbit: $line"
mouse click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4
sameAsPrinted "ten wheel notches"
mouse mousedown 3 mousemove_relative --sync 20 10 mouseup 3
sameAsPrinted "pan"
stop

# ---- 4. Pause and single steps on the animated demo: the paused frames are the
# renderer's for the printed frame and view.
start --size 320x200 --bits 15 "$demo"
windowKeys p
sameAsPrinted "paused"
frame=$(sed 's/.* --frames //' <<<"$line")
windowKeys bracketright bracketright bracketright bracketleft
sameAsPrinted "stepped"
[ "$(sed 's/.* --frames //' <<<"$line")" = $((frame + 2)) ] || fail "three steps on and one back from $frame: $line"
# A scene camera's paused frames too (the player builds its view a frame behind).
windowKeys space
sameAsPrinted "scene camera, paused"
[[ "$line" == *" --camera 0 --frames "* ]] || fail "not the scene's first camera: $line"

# ---- 5. The overlay line: in the window, never in a screenshot.
capture() { # the window's top left corner as the display shows it
    DISPLAY=$display timeout 10 xwd -id "$window" -silent | convert xwd:- -crop 200x16+0+0 +repage "$1" ||
        fail "no capture of the window"
}
capture "$work/plain.png"
windowKeys h
deadline=$((SECONDS + 10))
while capture "$work/lined.png" && cmp -s <(convert "$work/plain.png" rgb:-) <(convert "$work/lined.png" rgb:-); do
    ((SECONDS < deadline)) || fail "H showed no overlay line"
    sleep 0.2
done
sameAsPrinted "with the overlay line"
windowKeys h
stop

# ---- 6. Scene switches in a folder of scenes: PageDown and PageUp go by name,
# a file that is no scene is refused and the scene shown stays, Ctrl+R keeps the view.
scenes="$work/scenes"
mkdir -p "$scenes"
cp "$still" "$scenes/a.3ds"
cp "$VORANTIX_SOURCE_DIR/tests/golden/scenes/fillers.3ds" "$scenes/b.3ds"
echo "no scene" >"$scenes/c.3ds"
for s in a b; do
    "$render" "$scenes/$s.3ds" --size 320x200 --bits 32 --camera fit --out "$work/$s.png" >/dev/null 2>&1 ||
        fail "render $s"
done
showsScene() { # name: until a screenshot is that scene's fit view
    local deadline=$((SECONDS + 20))
    until shot && cmp -s "$shotFile" "$work/$1.png"; do
        ((SECONDS < deadline)) || fail "the player never showed $1.3ds"
    done
}
start --size 320x200 --camera fit "$scenes/a.3ds"
showsScene a
windowKeys Next
waitFor "$work/out" "^Reading $scenes/b.3ds\$"
showsScene b
capture "$work/shown.png"
windowKeys Next
waitFor "$work/err" "^vorantix: $scenes/c.3ds: not a 3D Studio scene"
showsScene b
capture "$work/refused.png"
cmp -s <(convert "$work/shown.png" rgb:-) <(convert "$work/refused.png" rgb:-) &&
    fail "the overlay line does not say why the scene was refused"
windowKeys Prior
waitFor "$work/out" "^Reading $scenes/a.3ds\$"
showsScene a
mouse mousedown 1 mousemove_relative --sync 30 16 mouseup 1
viewLine
before=$line
windowKeys ctrl+r
for _ in $(seq 100); do
    [ "$(grep -c "^Reading $scenes/a.3ds\$" "$work/out")" = 2 ] && break
    sleep 0.1
done
[ "$(grep -c "^Reading $scenes/a.3ds\$" "$work/out")" = 2 ] || fail "Ctrl+R read nothing"
sameAsPrinted "reloaded"
# The same view; the animation plays on meanwhile.
[ "${line% --frames *}" = "${before% --frames *}" ] || fail "Ctrl+R changed the view: $before, then $line"
# A scene dropped on the window, as a file manager drops it, from a folder of its
# own (with a blank in its name) that holds its maps: all of them are found.
dropper="$(dirname "$player")/tests/xdnd-drop"
if [ -x "$dropper" ]; then
    mkdir -p "$work/dropped scenes"
    cp "$VORANTIX_SOURCE_DIR"/demo/* "$work/dropped scenes/"
    dropped="$work/dropped scenes/demo.3ds"
    windowKeys p
    DISPLAY=$display timeout 20 "$dropper" "$window" "$dropped" || fail "the window did not take the drop"
    waitFor "$work/out" "^Reading $dropped\$"
    waitFor "$work/out" "^Loading the engine's reflection map"
    sed -n "\|^Reading $dropped\$|,\$p" "$work/out" | grep -q "Loading failed" &&
        fail "the dropped scene's maps were not all found: $(sed -n "\|^Reading $dropped\$|,\$p" "$work/out" | grep -A1 failed)"
    sameAsPrinted "dropped"
    [[ "$line" == "vorantix-render '$dropped' "*" --frames 0" ]] || fail "not the dropped scene's first frame: $line"
else
    echo "SKIP: no xdnd-drop beside the player: the drop is not tried"
fi
stop

# ---- 7. --fullscreen fills the desktop; the screenshot keeps the size asked for.
start --fullscreen --size 320x200 "$still"
deadline=$((SECONDS + 15))
until [ "$(geometry)" = 1024x768 ]; do
    ((SECONDS < deadline)) || fail "--fullscreen: the window is $(geometry)"
    sleep 0.1
done
sameAsPrinted "fullscreen"
stop

echo "viewer end to end: passed"
