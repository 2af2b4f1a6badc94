#!/usr/bin/env bash
# Names that are no regular file, in both programs: a pipe with no writer or a device
# given as the scene is refused within seconds (the player's reader: no scene, status 1;
# the renderer's own check of its argument: status 2); a pipe
# or a folder found as vorantix.cfg counts as no configuration and the scene plays.
# Nothing may wait on a pipe, before the player's mode menu or after it.
# Usage: nonregular.sh <vorantix> <vorantix-render>
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
xvfbPid=""
playerPid=""
cleanup() {
    [ -n "$playerPid" ] && kill "$playerPid" 2>/dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/scene.3ds"
mkdir -p "$work/pipecfg" "$work/foldercfg/vorantix.cfg"
mkfifo "$work/pipecfg/vorantix.cfg"

# The renderer checks its scene argument itself: status 2 and its one refusal line.
for scenePath in "$work/scene.3ds" /dev/zero; do
    timeout 20 "$render" "$scenePath" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" = 124 ] && fail "vorantix-render, $scenePath: still waiting after 20 s"
    [ "$status" = 2 ] || fail "vorantix-render, $scenePath: status $status, expected 2"
    grep -q '^vorantix-render: the scene is not a regular file' "$work/err" ||
        fail "vorantix-render, $scenePath: no refusal: $(cat "$work/err")"
done
for dir in pipecfg foldercfg; do
    (cd "$work/$dir" && timeout 20 "$render" "$scene" --size 64x48 --frames 0 >"$work/out" 2>&1)
    status=$?
    [ "$status" = 0 ] || fail "vorantix-render, vorantix.cfg in $dir: status $status"
done

# The player: its mode menu comes first, so it needs a display; two Enters from a pipe
# take the menu's defaults.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    fail "Xvfb and xdotool are needed for the player's part"
else
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfbPid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    display=":$(head -n1 "$work/display")"
    printf '\r\r' >"$work/keys"
    for scenePath in "$work/scene.3ds" /dev/zero; do
        timeout 20 env DISPLAY="$display" "$player" "$scenePath" <"$work/keys" >"$work/out" 2>"$work/err"
        status=$?
        [ "$status" = 124 ] && fail "vorantix, $scenePath: still waiting after 20 s"
        [ "$status" = 1 ] || fail "vorantix, $scenePath: status $status, expected 1"
        grep -q 'You should enter a 3ds-file' "$work/out" || fail "vorantix, $scenePath: no message: $(cat "$work/out")"
    done
    # After the menu: vorantix.cfg is read once the scene is; the window opens only then.
    (cd "$work/pipecfg" && exec env DISPLAY="$display" "$player" "$scene" <"$work/keys" >"$work/out" 2>&1) &
    playerPid=$!
    window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name '^vorantix$' | head -n1)
    if [ -z "$window" ]; then
        fail "vorantix, vorantix.cfg a pipe: the window never opened"
        kill "$playerPid" 2>/dev/null
    else
        sleep 0.3
        DISPLAY=$display timeout 10 xdotool windowfocus --sync "$window"
        DISPLAY=$display timeout 5 xdotool key Escape
        for _ in $(seq 150); do
            kill -0 "$playerPid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$playerPid" 2>/dev/null; then
            fail "vorantix, vorantix.cfg a pipe: did not end on Esc"
            kill "$playerPid" 2>/dev/null
        fi
    fi
    wait "$playerPid"
    status=$?
    playerPid=""
    [ "$status" = 0 ] || fail "vorantix, vorantix.cfg a pipe: status $status"
fi
kill "$xvfbPid" 2>/dev/null

finish
echo "non-regular files end to end: passed"
