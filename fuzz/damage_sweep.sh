#!/usr/bin/env bash
# Damaged copies of every shared scene, run through a sanitizer build of the scene entry:
# each scene cut short at STEPS points and with STEPS single bits flipped (half of them in
# chunk headers), the same variants on every run. Prints how many ran; any fault ends it
# with the variant's name.
# RUNNER is the fuzz target (build/fuzz/fuzz/fuzz_scene: reader and one frame in one
# process) or a sanitizer build of vorantix-render (build/test/vorantix-render: the whole
# program from opening the file, one process per variant, two at a time).
# Usage: fuzz/damage_sweep.sh RUNNER [STEPS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runner=$(realpath "$1")
steps=${2:-400}
shared=${VORANTIX_SHARED_DIR:-$here/../shared}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$shared/scenes" "$work" "$steps" <<'PY'
import os, random, struct, sys
scenes, out, steps = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(15)
for name in sorted(os.listdir(scenes)):
    if not name.lower().endswith('.3ds'):
        continue
    data = open(os.path.join(scenes, name), 'rb').read()
    # Chunk header offsets, walked through every container-shaped chunk.
    headers, stack = [], [(0, len(data))]
    while stack:
        pos, end = stack.pop()
        while pos + 6 <= end and len(headers) < 100000:
            cid, length = struct.unpack_from('<HI', data, pos)
            if length < 6:
                break
            headers.append(pos)
            if cid == 0x4000:  # an Object Block: its name, then chunks
                zero = data.find(b'\0', pos + 6, pos + length)
                if zero >= 0:
                    stack.append((zero + 1, min(pos + length, end)))
            elif cid in (0x4D4D, 0x3D3D, 0x4100, 0xAFFF, 0xB000) or 0xB001 <= cid <= 0xB007:
                stack.append((pos + 6, min(pos + length, end)))
            pos += length
    stem = os.path.splitext(name)[0]
    for k in range(steps):
        cut = 2 + (len(data) - 2) * k // steps
        open(os.path.join(out, f'{stem}-cut{cut}'), 'wb').write(data[:cut])
    for k in range(steps):
        at = rng.choice(headers) + rng.randrange(6) if k % 2 and headers else rng.randrange(len(data))
        bit = 1 << rng.randrange(8)
        damaged = bytearray(data)
        damaged[at] ^= bit
        open(os.path.join(out, f'{stem}-flip{at}x{bit}'), 'wb').write(damaged)
PY
count=$(ls "$work" | wc -l)
if [ "$(basename "$runner")" = vorantix-render ]; then
    # Status 0, or 1 with one of the program's own messages (a flipped signature): any
    # other status is a sanitizer's report (86), a hang (124) or a signal.
    export runner
    export ASAN_OPTIONS=exitcode=86:detect_leaks=0 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1
    (cd "$work" && ls | xargs -P 2 -I{} sh -c 'timeout 60 "$runner" "{}" --size 32x24 --frames 0 \
        >/dev/null 2>>"$0.log"; s=$?; [ $s -le 1 ] || { echo "status $s on {}" >>"$0.log"; exit 1; }' "$work") || {
        tail -n 20 "$work.log"
        echo "damage sweep: a fault, see $work.log"
        exit 1
    }
else
    (cd "$work" && ls | xargs -n 200 "$runner" -rss_limit_mb=2048 -timeout=20 >"$work.log" 2>&1) || {
        grep -E 'ERROR|runtime error|Running:' "$work.log" | tail -n 5
        echo "damage sweep: a fault, see $work.log"
        exit 1
    }
fi
rm -f "$work.log"
echo "damage sweep: $count damaged scenes, no fault"
