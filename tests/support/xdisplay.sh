# The X display the player's end-to-end scripts run on, sourced by them:
#     . "$(dirname "${BASH_SOURCE[0]}")/../support/xdisplay.sh"
# `start_xvfb WxHxD` starts Xvfb on a free display number, which it reports itself,
# and sets `display` and `xvfbPid`; `start_window_manager` starts openbox on it and
# sets `wmPid`. Both write their logs into the script's `$work` and call its `fail`
# when the display does not start. `stop_xdisplay`, the scripts' clean-up on exit,
# stops the player (`playerPid`, when set), the window manager and Xvfb, waits for
# them and removes `$work`.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfbPid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    display=":$(head -n1 "$work/display")"
}

start_window_manager() {
    DISPLAY=$display openbox --sm-disable >"$work/wm.log" 2>&1 &
    wmPid=$!
}

stop_xdisplay() {
    [ -n "$playerPid" ] && kill "$playerPid" 2>/dev/null
    [ -n "$wmPid" ] && kill "$wmPid" 2>/dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
