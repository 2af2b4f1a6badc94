#!/usr/bin/env bash
# Plays a small scene in the real player: Xvfb holds the window, tmux is the
# terminal, xdotool presses the keys. Checks the mode menu and the options screen
# as the terminal shows them, the window and a screenshot of it, the statistics
# after Esc and the terminal's state afterwards; then Ctrl-C in the terminal during
# play and at the menu, the defaults taken from a pipe, and the message when there
# is no display at all.
# Usage: player.sh <vorantix> [<vorantix-render>]
. "$(dirname "${BASH_SOURCE[0]}")/../support/xdisplay.sh"
set -u

# The whole test ends within two minutes whatever hangs: it runs under timeout,
# whose TERM goes to the trap below and so to the cleanup.
if [ -z "${PLAYER_E2E_TIMED:-}" ]; then
    PLAYER_E2E_TIMED=1 exec timeout 120 bash "$0" "$@"
fi

. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
socket="vorantix-e2e-$$"
xvfbPid=""
wmPid=""
playerPid=""
session=0  # each run gets a session of its own on one tmux server

cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null
    stop_xdisplay
}
trap cleanup EXIT
trap 'echo "FAIL: stopped (time limit or signal)"; exit 1' INT TERM

fail() {
    echo "FAIL: $*"
    if [ -s "$work/pane" ]; then
        echo "--- terminal:"
        cat "$work/pane"
    fi
    exit 1
}

for tool in Xvfb tmux xdotool xwd convert identify openbox cmp; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -f "$scene" ] || fail "no scene at $scene"

# ---- The display: Xvfb on a free display number, which it reports itself.
start_xvfb 1024x768x24

# ---- Helpers.
pane() { # the visible terminal, with colours when $1 is -e
    tmux -L "$socket" capture-pane -p ${1:+"$1"} -t "play$session" >"$work/pane" 2>/dev/null
}

waitText() { # text [timeout seconds]: until the terminal shows the text
    local deadline=$((SECONDS + ${2:-15}))
    while ((SECONDS < deadline)); do
        pane
        grep -qF -- "$1" "$work/pane" && return 0
        sleep 0.1
    done
    fail "the terminal never showed '$1'"
}

waitColoured() { # text: until the text is shown on a cyan background
    local deadline=$((SECONDS + 15))
    while ((SECONDS < deadline)); do
        pane -e
        grep -qF -- $'\e[46m'"$1" "$work/pane" && return 0
        sleep 0.1
    done
    fail "the highlight never lay on '$1'"
}

keys() { # tmux key names, one at a time, as a person types them
    for k in "$@"; do
        tmux -L "$socket" send-keys -t "play$session" "$k"
        sleep 0.15
    done
}

waitDrawn() { # until the player has presented a frame: a screenshot of it is written
    windowKeys F12
    waitText "Screenshot written to vorantix-"
}

findWindow() {
    window=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^vorantix$' | head -n1)
    [ -n "$window" ] || fail "the player's window did not appear"
}

windowKeys() {
    DISPLAY=$display timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    for k in "$@"; do
        DISPLAY=$display timeout 5 xdotool key "$k"
        sleep 0.05
    done
}

waitFile() { # file [timeout seconds]
    local deadline=$((SECONDS + ${2:-15}))
    while ((SECONDS < deadline)); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "timed out waiting for $(basename "$1")"
}

# The statistics in order, each line exact; the fps figure must be above 0.
checkStatistics() { # file
    local expected=(
        ''
        ''
        '^[0-9]+\.[0-9]{6} fps$'
        ''
        '^Number of faces in the 3ds-file: [0-9]+$'
        ''
        '^Number of vertexes in the 3ds-file: [0-9]+$'
        ''
        '^Number of projectable faces in the last scene: [0-9]+$'
        ''
        '^Total number of objects in the 3ds-file: [0-9]+$'
        '^Total number of materials in the 3ds-file: [0-9]+$'
        '^Number of frames per the animation: [0-9]+$'
        '^Total number of nonuser cameras: [0-9]+$'
    )
    local start
    start=$(grep -n ' fps$' "$1" | tail -n1 | cut -d: -f1)
    [ -n "$start" ] || fail "no fps line in the output"
    mapfile -t lines < <(sed -n "$((start - 2)),$((start + 11))p" "$1")
    for i in "${!expected[@]}"; do
        if [ -z "${expected[$i]}" ]; then
            [ -z "${lines[$i]:-}" ] || fail "statistics line $i should be empty: '${lines[$i]:-}'"
        else
            [[ "${lines[$i]:-}" =~ ${expected[$i]} ]] || fail "statistics line $i: '${lines[$i]:-}'"
        fi
    done
    awk '{ exit !($1 > 0) }' <<<"${lines[2]}" || fail "no frame was drawn: ${lines[2]}"
}

startInTmux() { # [scene [directory [after]]]: runs the player in a fresh 80 x 25 terminal,
    # in the directory, its output piped through the command `after` when given
    rm -f "$work/status" "$work/stty"
    {
        echo '#!/usr/bin/env bash'
        echo "trap 'true' INT" # the shell outlives a Ctrl-C that ends the player
        echo 'set -o pipefail'
        printf 'cd %q\n' "${2:-$work/run}"
        printf 'DISPLAY=%q %q %q %s\n' "$display" "$player" "${1:-$scene}" "${3:+| $3}"
        printf 'echo $? >%q\n' "$work/status"
        printf 'stty -a >%q\n' "$work/stty"
        echo 'exec sleep 600'
    } >"$work/run.sh"
    session=$((session + 1))
    tmux -L "$socket" -f /dev/null new-session -d -s "play$session" -x 80 -y 25 "bash $work/run.sh" ||
        fail "cannot start tmux"
    # The earlier run's session goes only now, so the server never runs empty.
    tmux -L "$socket" kill-session -t "play$((session - 1))" 2>/dev/null
}

# ---- 1. The whole run in a terminal.
mkdir -p "$work/run"
startInTmux
waitText "15Bit Highcolor  16Bit Highcolor  24Bit Truecolor  32Bit Truecolor"
waitText "1024x768 (0x116) 1024x768 (0x117) 1024x768 (0x118) 1024x768 (0x133)"
grep -q "1280x" "$work/pane" && fail "a 1280-wide mode is listed"
waitColoured "320x200 (0x10d)"
keys Right
waitColoured "320x200 (0x10e)"
keys P # a capital P steers like Down
waitColoured "320x240 (0x122)"
keys Up
waitColoured "320x200 (0x10e)"
keys Enter

waitText "Use The Cursor keys, Space, Enter/Escape!"
waitText "    Two Sided: OFF/on"
waitText "    Zbuffer: OFF/on"
grep -Eq '^    Camera: The User Camera\((No|[0-9]+) More 3DS Cameras\)' "$work/pane" ||
    fail "no camera line on the options screen"
waitColoured "Two Sided: OFF/on"
keys Down Space
waitText "    Zbuffer: ON/off"
waitColoured "Zbuffer: ON/off"
keys Enter

findWindow
geometry=$(DISPLAY=$display timeout 5 xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "320x200" ] || fail "the window is $geometry, not 320x200"
windowKeys F1 F2 F3 F4 space space Up Left Right Down comma period a z c x Return
sleep 0.5
DISPLAY=$display timeout 10 xwd -id "$window" -silent | timeout 10 convert xwd:- "png:$work/shot.png" ||
    fail "no screenshot of the window"
[ "$(identify -format '%wx%h' "$work/shot.png")" = "320x200" ] || fail "the screenshot is not 320x200"
cp "$work/shot.png" e2e-player.png 2>/dev/null
waitDrawn
windowKeys Escape
waitFile "$work/status"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after Esc"
waitFile "$work/stty"
pane
checkStatistics "$work/pane"
grep -Eq '(^| )-icanon( |$)|(^| )-echo( |$)' "$work/stty" && fail "the terminal was left in raw mode"
DISPLAY=$display timeout 5 xdotool search --name '^vorantix$' >/dev/null && fail "the window is still open"

# ---- 2. Ctrl-C in the terminal ends the frame loop like Esc.
startInTmux
waitText "15Bit Highcolor"
keys Enter
waitText "Use The Cursor keys, Space, Enter/Escape!"
keys Enter
findWindow
waitDrawn
keys C-c
waitFile "$work/status"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after Ctrl-C"
pane
checkStatistics "$work/pane"

# ---- 3. Ctrl-C at the mode menu ends the program at once, the terminal restored.
startInTmux
waitText "15Bit Highcolor"
keys Right C-c
waitFile "$work/status"
[ "$(cat "$work/status")" = 130 ] || fail "exit status $(cat "$work/status") after Ctrl-C at the menu"
waitFile "$work/stty"
grep -Eq '(^| )-icanon( |$)|(^| )-echo( |$)' "$work/stty" && fail "the terminal was left in raw mode"

# ---- 4. Keys from a pipe: two Enters take the defaults; standard output carries
# only the messages and the statistics, no screen sequences.
tmux -L "$socket" kill-server 2>/dev/null
printf '\r\r' | (cd "$work/run" && exec env DISPLAY="$display" "$player" "$scene") >"$work/piped.txt" 2>"$work/piped.err" &
playerPid=$!
findWindow
windowKeys F12
for _ in $(seq 150); do
    grep -q '^Screenshot written to vorantix-' "$work/piped.txt" && break
    sleep 0.1
done
grep -q '^Screenshot written to vorantix-' "$work/piped.txt" || fail "the player with piped keys drew no frame"
windowKeys Escape
for _ in $(seq 150); do
    kill -0 "$playerPid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$playerPid" 2>/dev/null && fail "the player with piped keys did not end on Esc"
wait "$playerPid"
status=$?
playerPid=""
[ "$status" = 0 ] || fail "exit status $status with keys from a pipe"
grep -q $'\e' "$work/piped.txt" && fail "screen sequences in the redirected output"
checkStatistics "$work/piped.txt"

# ---- 5. Esc or q at the mode menu: status 0, nothing read, the terminal restored.
for key in Escape q; do
    startInTmux
    waitText "15Bit Highcolor"
    keys Right "$key"
    waitFile "$work/status"
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after $key at the menu"
    waitFile "$work/stty"
    grep -Eq '(^| )-icanon( |$)|(^| )-echo( |$)' "$work/stty" && fail "the terminal was left in raw mode after $key"
    pane
    grep -q "Reading" "$work/pane" && fail "the scene was read after $key at the menu"
done

# ---- 6. Output into a pipe, keys from the terminal: the menus are drawn on the
# terminal itself and the log holds only the messages.
startInTmux "" "" "tee $work/tee.log"
waitText "15Bit Highcolor  16Bit Highcolor  24Bit Truecolor  32Bit Truecolor"
waitColoured "320x200 (0x10d)"
keys Enter
waitText "Use The Cursor keys, Space, Enter/Escape!"
keys Enter
findWindow
waitDrawn
windowKeys Escape
waitFile "$work/status"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") with the output in a pipe"
grep -q $'\e' "$work/tee.log" && fail "screen sequences in the piped output"
grep -q "15Bit Highcolor" "$work/tee.log" && fail "the menu went into the pipe"
checkStatistics "$work/tee.log"

# ---- 7. Screenshots, the fit view, the keys and fullscreen, on a still scene
# under a window manager (fullscreen is its business). Every effect is waited
# for: F12 is pressed until the shot shows what vorantix-render draws for the
# expected view, byte for byte.
render=$(realpath "${2:-$(dirname "$player")/vorantix-render}")
still="$VORANTIX_SOURCE_DIR/tests/golden/scenes/depth.3ds"
shots="$work/shots"
mkdir -p "$shots"
start_window_manager
reference() { # name options...: what vorantix-render writes for the first mode
    local name=$1
    shift
    "$render" "$still" --size 320x200 --bits 15 "$@" --out "$work/$name.png" >/dev/null 2>&1 ||
        fail "vorantix-render $*: status $?"
}
reference start
reference forward --eye 0,0,-402
reference turned --eye 0,0,-402 --angles 0,20,0
reference fitted --camera fit
shot=0
shootUntil() { # reference: F12 until the newest screenshot is that picture
    local deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)); do
        shot=$((shot + 1))
        local file
        file=$(printf '%s/vorantix-%04d.png' "$shots" "$shot")
        windowKeys F12
        waitFile "$file"
        # The file is complete once the message is out.
        waitText "Screenshot written to vorantix-$(printf %04d "$shot").png"
        cmp -s "$file" "$work/$1.png" && return 0
    done
    fail "no screenshot showed the $1 view"
}
startInTmux "$still" "$shots"
waitText "15Bit Highcolor"
keys Enter
waitText "Use The Cursor keys, Space, Enter/Escape!"
# The scene has no cameras: one Space on the camera line gives the fit view.
keys Down Down Space
waitText "    Camera: fit to the scene"
keys Enter
findWindow
shootUntil fitted
windowKeys Return # back to the user camera's start view
shootUntil start
# The keys' own steps: three Up presses of speed 6, ten Right presses of 2 degrees
# (the mouse's orbit, wheel and pan are the viewer test's).
windowKeys Up Up Up
shootUntil forward
windowKeys Right Right Right Right Right Right Right Right Right Right
shootUntil turned
windowKeys f
shootUntil fitted
# F11 and Alt+Enter: desktop fullscreen and back; the screenshot keeps the mode's size.
geometryIs() { # WxH: until the window has that size
    local deadline=$((SECONDS + 15)) now=""
    while ((SECONDS < deadline)); do
        now=$(DISPLAY=$display timeout 5 xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
        [ "$now" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the window is $now, not $1"
}
windowKeys F11
geometryIs 1024x768
shootUntil fitted
windowKeys alt+Return
geometryIs 320x200
windowKeys Escape
waitFile "$work/status"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after the screenshots"
kill "$wmPid" 2>/dev/null
wmPid=""

# A screenshot that cannot be written is reported and play goes on: /proc takes
# no new files, whoever asks.
startInTmux "$still" /proc
waitText "15Bit Highcolor"
keys Enter
waitText "Use The Cursor keys, Space, Enter/Escape!"
keys Enter
findWindow
windowKeys F12
waitText "Cannot write the screenshot vorantix-0001.png"
windowKeys F12
waitText "Cannot write the screenshot vorantix-0001.png" # still playing, still trying the same name
windowKeys Escape
waitFile "$work/status"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after a failed screenshot"
pane
checkStatistics "$work/pane"

# ---- 8. --help and --version answer without a menu or a file message.
"$player" --help >"$work/help" 2>&1 || fail "--help: status $?"
grep -q '^usage: vorantix \[--size WxH\] ' "$work/help" || fail "--help: $(head -3 "$work/help")"
grep -q "Couldn't open" "$work/help" && fail "--help printed the file-open messages"
"$player" --version >"$work/version" 2>&1 || fail "--version: status $?"
grep -Eq '^vorantix [0-9]+\.[0-9]+\.[0-9]+$' "$work/version" || fail "--version: $(cat "$work/version")"
"$player" --sparkle "$scene" </dev/null >"$work/bad" 2>"$work/bad.err"
status=$?
[ "$status" = 2 ] || fail "unknown option: status $status"
[ "$(wc -l <"$work/bad.err")" = 1 ] && [ ! -s "$work/bad" ] || fail "unknown option: $(cat "$work/bad.err" "$work/bad")"

# ---- 9. No display at all: one clear line and status 1.
timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$player" "$scene" </dev/null >"$work/nodisplay.txt" 2>&1
status=$?
[ "$status" = 1 ] || fail "exit status $status without a display"
[ "$(wc -l <"$work/nodisplay.txt")" = 1 ] || fail "not one line without a display: $(cat "$work/nodisplay.txt")"
grep -q '^No display available: ' "$work/nodisplay.txt" || fail "no display message: $(cat "$work/nodisplay.txt")"

echo "player end to end: passed"
