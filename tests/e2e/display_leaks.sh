#!/usr/bin/env bash
# The unit tests that open a window, run with DISPLAY naming a live X server (as in a
# desktop session) and leak checking on: what the system's display libraries keep is
# not reported as the program's leak. Run from the build folder, where the test
# programs are.
# Usage: display_leaks.sh <vorantix> <vorantix-render>
set -u
command -v Xvfb >/dev/null || { echo "SKIP: needs Xvfb"; exit 77; }
[ -x tests/test_app ] && [ -x tests/test_platform ] || { echo "SKIP: no test programs here"; exit 77; }
work=$(mktemp -d)
xvfbPid=""
cleanup() {
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfbPid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export ASAN_OPTIONS=detect_leaks=1

status=0
for run in "tests/test_platform KeyEvents.*" "tests/test_app FrameLoop.*"; do
    set -- $run
    if ! "$1" --gtest_brief=1 --gtest_filter="$2" >"$work/out" 2>&1; then
        echo "FAIL: $1 $2 with DISPLAY=$DISPLAY:"
        cat "$work/out"
        status=1
    fi
done
[ $status = 0 ] && echo "PASS: the display tests on a live X server, leaks checked"
exit $status
