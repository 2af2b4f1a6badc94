#!/usr/bin/env bash
# Video output of the offline renderer: a two-second mp4 decoded back with
# ffprobe (frame count, size, rate), webm and gif, the refusal without ffmpeg
# before anything is rendered, and an encoder that fails or is killed reported
# with a non-zero status.
# Usage: video.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
need_tools ffmpeg ffprobe
cd "$work" || exit 1

probe() { # file: frames,width,height,rate of the first video stream
    ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=nb_read_frames,width,height,r_frame_rate -of csv=p=0 "$1" |
        awk -F, '{ print $4 "," $1 "," $2 "," $3 }'
}

# 37 frames at the animation's pace, 1193182/65536 a second: two seconds.
"$render" "$scene" --size 320x240 --frames 0:36 --out anim.mp4 >log 2>&1 || fail "mp4: status $?: $(tail -3 log)"
got=$(probe anim.mp4)
[ "${got%,*}" = "37,320,240" ] || fail "mp4: frames, width, height are $got"
awk -v r="${got##*,}" 'BEGIN { split(r, q, "/"); f = q[1] / q[2]; exit !(f > 18.20 && f < 18.21) }' ||
    fail "mp4: frame rate ${got##*,}, not 1193182/65536"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 anim.mp4)
awk -v d="$duration" 'BEGIN { exit !(d > 1.95 && d < 2.1) }' || fail "mp4: lasts $duration s"

# --fps sets the rate; a step of 2 keeps the animation's pace at half the frames.
"$render" "$scene" --size 64x48 --frames 0:9 --fps 25 --out fps.mp4 >/dev/null 2>&1 || fail "--fps: status $?"
[ "$(probe fps.mp4)" = "10,64,48,25/1" ] || fail "--fps 25: $(probe fps.mp4)"
"$render" "$scene" --size 64x48 --frames 0:18:2 --out step.webm >/dev/null 2>&1 || fail "webm: status $?"
got=$(probe step.webm)
[ "${got%,*}" = "10,64,48" ] || fail "webm: $got"
# An odd size is padded to even for 4:2:0 video; a gif keeps it.
"$render" "$scene" --size 33x25 --frames 0:4 --out odd.gif >/dev/null 2>&1 || fail "gif: status $?"
[ "$(probe odd.gif | cut -d, -f1-3)" = "5,33,25" ] || fail "gif: $(probe odd.gif)"
"$render" "$scene" --size 33x25 --frames 0:4 --out odd.mp4 >/dev/null 2>&1 || fail "odd mp4: status $?"
[ "$(probe odd.mp4 | cut -d, -f1-3)" = "5,34,26" ] || fail "odd mp4: $(probe odd.mp4)"
# The video shows what the PNGs show: its first frame is close to frame 0's PNG.
"$render" "$scene" --size 320x240 --out f0.png >/dev/null 2>&1 || fail "png: status $?"
ffmpeg -v error -i anim.mp4 -frames:v 1 -y first.png || fail "cannot decode the mp4"
error=$(compare -metric RMSE f0.png first.png null: 2>&1 | sed 's/.*(\(.*\))/\1/')
awk -v e="$error" 'BEGIN { exit !(e < 0.08) }' || fail "the mp4's first frame is not frame 0 (RMSE $error)"

# No ffmpeg on the path: one line, status 2, nothing rendered or written.
mkdir bin
for tool in bash env; do ln -s "$(command -v "$tool")" bin/; done
PATH="$work/bin" "$render" "$scene" --out none.mp4 >out 2>err
status=$?
[ "$status" -eq 2 ] || fail "without ffmpeg: status $status"
[ "$(wc -l <err)" -eq 1 ] && grep -q '^vorantix-render: .*ffmpeg' err || fail "without ffmpeg: $(cat err)"
[ -s out ] && fail "without ffmpeg: the scene was read: $(head -3 out)"
[ -e none.mp4 ] && fail "without ffmpeg: a file was written"

# Encoders that fail: one that stops at once, one killed while frames still come.
mkdir fake
printf '#!/bin/sh\nexit 1\n' >fake/ffmpeg
printf '#!/bin/sh\nhead -c 1000 >/dev/null\nkill -9 $$\n' >fake/ffprobe-free
mv fake/ffprobe-free fake/killed
chmod +x fake/ffmpeg fake/killed
PATH="$work/fake:$PATH" "$render" "$scene" --size 64x48 --frames 0:20 --out failed.mp4 >/dev/null 2>err
status=$?
[ "$status" -ne 0 ] || fail "a failing encoder: status 0"
grep -q '^vorantix-render: cannot write failed.mp4: .*exit status 1' err || fail "a failing encoder: $(cat err)"
cp fake/killed fake/ffmpeg
PATH="$work/fake:$PATH" "$render" "$scene" --size 64x48 --frames 0:20 --out killed.mp4 >/dev/null 2>err
status=$?
[ "$status" -ne 0 ] || fail "a killed encoder: status 0"
grep -q '^vorantix-render: cannot write killed.mp4: .*signal 9' err || fail "a killed encoder: $(cat err)"

finish
echo "video: all checks passed"
