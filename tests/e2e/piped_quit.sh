#!/usr/bin/env bash
# Keys piped on standard input end the play: after the mode and the options are
# taken from the pipe and frames are drawn, an Esc byte, and in another run a q
# byte, written while the pipe stays open, end the player with status 0 and its
# statistics, as the window's Esc does.
# Usage: piped_quit.sh <vorantix> [<vorantix-render>], VORANTIX_SOURCE_DIR set.
. "$(dirname "${BASH_SOURCE[0]}")/../support/xdisplay.sh"
set -u
if [ -z "${PIPED_E2E_TIMED:-}" ]; then
    PIPED_E2E_TIMED=1 exec timeout 120 bash "$0" "$@"
fi
player=$(realpath "$1")
scene="$VORANTIX_SOURCE_DIR/demo/demo.3ds"
work=$(mktemp -d)
xvfbPid=""
playerPid=""
cleanup() {
    exec 3>&- 2>/dev/null
    [ -n "$playerPid" ] && kill "$playerPid" 2>/dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: stopped (time limit or signal)"; exit 1' INT TERM
fail() {
    echo "FAIL: $*"
    [ -s "$work/out.txt" ] && { echo "--- output:"; tail -n 20 "$work/out.txt"; }
    exit 1
}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
start_xvfb 800x600x24

for key in escape q; do
    mkfifo "$work/keys"
    (cd "$work" && exec env DISPLAY="$display" "$player" "$scene") <"$work/keys" >"$work/out.txt" 2>&1 &
    playerPid=$!
    exec 3>"$work/keys"
    printf '\r\r' >&3
    window=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^vorantix$' | head -n1)
    [ -n "$window" ] || fail "$key: the player's window did not appear"
    sleep 1 # frames are drawn
    kill -0 "$playerPid" 2>/dev/null || fail "$key: the player ended before the key"
    if [ "$key" = escape ]; then printf '\033' >&3; else printf 'q' >&3; fi
    for _ in $(seq 100); do
        kill -0 "$playerPid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$playerPid" 2>/dev/null && fail "$key from the pipe did not end the play"
    wait "$playerPid"
    status=$?
    playerPid=""
    exec 3>&-
    rm -f "$work/keys"
    [ "$status" = 0 ] || fail "$key: exit status $status"
    grep -Eq '^[0-9]+\.[0-9]{6} fps$' "$work/out.txt" || fail "$key: no statistics"
done
echo "piped_quit: Esc and q from a pipe end the play"
