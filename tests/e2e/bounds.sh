#!/usr/bin/env bash
# Files nobody has checked, through the whole offline renderer: each must end within
# its time and stay within its memory (the peak resident size GNU time reports). Without
# the bounds these took 1.5 to 2.2 GB or 3 to 15 s; with them, under 250 MB (in the
# sanitizer build) and a second. The scenes come from tools/make_bounds.py.
# Usage: bounds.sh <vorantix> <vorantix-render>
set -u
render=$(realpath "$2")
command -v python3 >/dev/null || { echo "SKIP: needs python3 to write the scenes"; exit 77; }
[ -x /usr/bin/time ] || { echo "SKIP: needs GNU time (Debian: time) to measure memory"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$VORANTIX_SOURCE_DIR/tools/make_bounds.py" "$work" || { echo "FAIL: make_bounds.py"; exit 1; }
# A sanitizer build keeps freed blocks in quarantine; the bound is about live memory.
export ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

thumbnail=(--size 128x128 --camera fit --mode auto --confine-maps)
# Each case: what, the folder it runs in, the seconds and megabytes it may take, a text
# its output must hold ("" for none), then the scene and the options.
check() {
    local what=$1 folder=$2 seconds=$3 megabytes=$4 expect=$5
    shift 5
    (cd "$folder" && /usr/bin/time -f '%e %M' -o "$work/usage" "$render" "$@" >"$work/out" 2>"$work/err")
    local status=$?
    read -r elapsed kilobytes <"$work/usage"
    [ "$status" -eq 0 ] || { fail "$what: status $status: $(tail -n 3 "$work/err")"; return; }
    awk -v e="$elapsed" -v s="$seconds" 'BEGIN { exit !(e < s) }' || fail "$what: $elapsed s (limit $seconds s)"
    [ "$kilobytes" -lt $((megabytes * 1024)) ] || fail "$what: $((kilobytes / 1024)) MB (limit $megabytes MB)"
    [ -z "$expect" ] || grep -qF -- "$expect" "$work/out" || fail "$what: no line \"$expect\""
    echo "$what: $elapsed s, $((kilobytes / 1024)) MB"
}

check "6,000 maps of their own, confined" "$work/maps-distinct" 30 300 "too many maps" \
    scene.3ds "${thumbnail[@]}" --out-file "$work/a.png"
check "6,000 names of one map" "$work/maps-shared" 30 300 "" scene.3ds --size 128x128 --out-file "$work/b.png"
check "one mesh on 300 nodes, confined" "$work" 30 300 "Instance copies past 192 MB of memory are dropped" \
    copies.3ds "${thumbnail[@]}" --out-file "$work/c.png"
check "one mesh on 300 nodes, --max-memory 64" "$work" 30 150 "Instance copies past 64 MB of memory are dropped" \
    copies.3ds --size 128x128 --max-memory 64 --out-file "$work/d.png"
check "32,767 objects linked by name" "$work" 10 1000 "" objects.3ds --size 64x48 --out-file "$work/e.png"
check "32,767 objects, their tracks listed" "$work" 10 1000 "" objects.3ds --dump-tracks
# A sparse vorantix.cfg of a gigabyte in the current directory: only its head is read.
truncate -s 1G "$work/vorantix.cfg"
check "a 1 GB vorantix.cfg" "$work" 10 300 "" copies.3ds --size 64x48 --max-memory 64 --out-file "$work/f.png"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "bounds: all checks passed"
