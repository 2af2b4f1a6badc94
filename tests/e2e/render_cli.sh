#!/usr/bin/env bash
# The offline renderer's command line: usage, refusals with status 2 and one
# line on standard error, and the PNG files it writes for a frame range.
# Run as: bash render_cli.sh <vorantix> <vorantix-render>, VORANTIX_SOURCE_DIR set.
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"

# expect_refusal DESCRIPTION ARGS...: status 2, exactly one line on stderr.
expect_refusal() {
    local what=$1
    shift
    (cd "$work" && "$render" "$@" >"$work/out" 2>"$work/err")
    local status=$?
    [ "$status" -eq 2 ] || fail "$what: status $status, expected 2"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: expected one line on stderr, got: $(cat "$work/err")"
    grep -q '^vorantix-render: ' "$work/err" || fail "$what: message not prefixed: $(cat "$work/err")"
}

"$render" --help >"$work/help" 2>&1 || fail "--help: status $?"
grep -q '^usage: vorantix-render SCENE.3ds' "$work/help" || fail "--help: no usage line"
for option in --size --bits --mode --camera --eye --angles --two-sided --zbuffer --frames --out --fps --stats \
    --bench --threads --confine-maps --version; do
    grep -q -- "$option" "$work/help" || fail "--help does not list $option"
done

"$render" --version >"$work/version" 2>&1 || fail "--version: status $?"
grep -Eq '^vorantix-render [0-9]+\.[0-9]+\.[0-9]+$' "$work/version" || fail "--version: $(cat "$work/version")"

# A missing or foreign scene: the reason and the usage line on standard error, status 2.
for bad in "$work/missing.3ds" "$VORANTIX_SOURCE_DIR/README.md" "$work"; do
    (cd "$work" && "$render" "$bad" --out x.png >"$work/out" 2>"$work/err")
    status=$?
    [ "$status" -eq 2 ] || fail "scene $bad: status $status, expected 2"
    [ "$(wc -l <"$work/err")" -eq 2 ] && grep -q "^vorantix-render: .*$bad" "$work/err" &&
        sed -n 2p "$work/err" | grep -q '^usage: vorantix-render SCENE.3ds' ||
        fail "scene $bad: not the reason and the usage line: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "scene $bad: something on standard output: $(cat "$work/out")"
    [ -e "$work/x.png" ] && fail "scene $bad: a picture was written"
done

expect_refusal "no scene"
expect_refusal "unknown option" "$scene" --sparkle
expect_refusal "size without height" "$scene" --size 640
expect_refusal "size zero" "$scene" --size 0x480
expect_refusal "size not a number" "$scene" --size axb
expect_refusal "pixel format" "$scene" --bits 8
expect_refusal "render mode" "$scene" --mode shiny
expect_refusal "camera" "$scene" --camera -1
expect_refusal "camera beyond the scene's" "$scene" --camera 19
expect_refusal "eye with two numbers" "$scene" --eye 1,2
expect_refusal "angles with a fraction" "$scene" --angles 1.5,0,0
expect_refusal "frames backwards" "$scene" --frames 9:3
expect_refusal "negative frame" "$scene" --frames -1
expect_refusal "zero step" "$scene" --frames 0:5:0
expect_refusal "pattern with %s" "$scene" --out 'f%s.png'
expect_refusal "two numbers in the pattern" "$scene" --out 'f%d_%d.png'
expect_refusal "several frames, one name" "$scene" --frames 0:2 --out same.png
expect_refusal "missing value" "$scene" --frames
expect_refusal "two scenes" "$scene" "$scene"
expect_refusal "no threads" "$scene" --threads 0
expect_refusal "too many threads" "$scene" --threads 65
expect_refusal "frame rate zero" "$scene" --fps 0 --out a.mp4
expect_refusal "frame rate not a number" "$scene" --fps fast --out a.mp4
expect_refusal "an output nothing writes" "$scene" --out shot.jpg
expect_refusal "an output without extension" "$scene" --out shot
expect_refusal "a video name with %d" "$scene" --out 'a%d.mp4'
expect_refusal "no such output folder" "$scene" --out "$work/nowhere/f.png"
expect_refusal "an unwritable output folder" "$scene" --out /proc/f.png
expect_refusal "camera fit with a value" "$scene" --camera fitted
expect_refusal "mode auto misspelt" "$scene" --mode automatic
[ -z "$(ls -A "$work" | grep -v -e '^out$' -e '^err$' -e '^help$' -e '^version$')" ] ||
    fail "a refused run wrote files: $(ls -A "$work")"

# Without --out nothing is written.
mkdir "$work/quiet"
(cd "$work/quiet" && "$render" "$scene" --size 64x48 --frames 0:3 >/dev/null 2>&1) || fail "plain run: status $?"
[ -z "$(ls -A "$work/quiet")" ] || fail "files written without --out: $(ls "$work/quiet")"

# A frame range in every pixel format: one PNG per frame, named by frame number.
for bits in 15 16 24 32; do
    mkdir "$work/b$bits"
    (cd "$work/b$bits" && "$render" "$scene" --size 160x120 --bits "$bits" --frames 2:6:2 --out 'f%03d.png' \
        >/dev/null 2>&1) || fail "$bits bits: status $?"
    for frame in 002 004 006; do
        file="$work/b$bits/f$frame.png"
        [ -f "$file" ] || { fail "$bits bits: f$frame.png missing"; continue; }
        [ "$(identify -format '%w %h' "$file")" = "160 120" ] || fail "$bits bits: f$frame.png is not 160 x 120"
    done
    [ "$(ls "$work/b$bits" | wc -l)" -eq 3 ] || fail "$bits bits: expected 3 files, got $(ls "$work/b$bits")"
done

# What the display would show: the demo scene draws a picture, 24 and 32 bits
# show the same pixels, and the 5-bit formats come close to them.
for bits in 15 16 24 32; do
    mean=$(identify -format '%[fx:mean]' "$work/b$bits/f002.png")
    awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || fail "$bits bits: the picture is black (mean $mean)"
done
[ "$(compare -metric AE "$work/b24/f002.png" "$work/b32/f002.png" null: 2>&1)" = "0" ] ||
    fail "24 and 32 bits differ"
for bits in 15 16; do
    error=$(compare -metric RMSE "$work/b$bits/f002.png" "$work/b32/f002.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    awk -v e="$error" 'BEGIN { exit !(e < 0.03) }' || fail "$bits bits: too far from 32 bits (RMSE $error)"
done

# The same PNGs, byte for byte, on one thread and on several, with and
# without the depth buffer, at an odd size.
for option in "" --zbuffer; do
    mkdir "$work/t$option"
    for threads in 1 3 5; do
        (cd "$work/t$option" && "$render" "$scene" --size 161x117 --frames 0:60:30 --threads "$threads" $option \
            --mode lit --out "t${threads}_%d.png" >/dev/null 2>&1) || fail "--threads $threads: status $?"
    done
    for frame in 0 30 60; do
        for threads in 3 5; do
            cmp -s "$work/t$option/t1_$frame.png" "$work/t$option/t${threads}_$frame.png" ||
                fail "frame $frame ${option:-without depth buffer}: $threads threads differ from one"
        done
    done
done

# Fractional frames take their position in the sequence as the number.
mkdir "$work/half"
(cd "$work/half" && "$render" "$scene" --size 32x24 --frames 1:2:0.5 --out 'h%d.png' >/dev/null 2>&1) ||
    fail "fractional frames: status $?"
[ "$(ls "$work/half" | tr '\n' ' ')" = "h0.png h1.png h2.png " ] || fail "fractional frames: $(ls "$work/half")"

# The statistics after the frames, and the frame-rate run.
(cd "$work" && "$render" "$scene" --size 64x48 --stats --bench --frames 0:1 >"$work/stats" 2>&1) ||
    fail "--stats --bench: status $?"
grep -q '^Number of frames per the animation: ' "$work/stats" || fail "--stats: no statistics"
grep -q 'frames per second$' "$work/stats" || fail "--bench: no frames per second"

# Maps named the DOS way (WOOD.BMP) are found beside the scene, from another directory.
grep -A1 '^Loading texture map: WOOD.BMP ...$' "$work/stats" | grep -q '^     Loading suxxxesfully performed$' ||
    fail "the demo's maps were not found beside the scene"

# Confined maps: the scene's maps lie in the current directory, not beside the
# scene, so they load only when the search is not confined.
mkdir -p "$work/confine/scene"
cp "$scene" "$work/confine/scene/"
cp "$VORANTIX_SOURCE_DIR"/demo/*.bmp "$VORANTIX_SOURCE_DIR"/demo/*.gif "$VORANTIX_SOURCE_DIR"/demo/*.tga \
    "$VORANTIX_SOURCE_DIR"/demo/*.cel "$work/confine/"
(cd "$work/confine" && "$render" scene/demo.3ds --size 64x48 >"$work/open" 2>&1) || fail "maps not confined: status $?"
grep -q 'Loading failed' "$work/open" && fail "maps in the current directory not found: $(grep -A1 failed "$work/open")"
(cd "$work/confine" && "$render" scene/demo.3ds --size 64x48 --confine-maps >"$work/confined" 2>&1) ||
    fail "--confine-maps: status $?"
grep -A1 '^Loading texture map: WOOD.BMP ...$' "$work/confined" | grep -q '^     Loading failed!!!!!!!!$' ||
    fail "--confine-maps: a map in the current directory was used"

# The track dump: every node with its tracks, evaluated at the given frame.
(cd "$work" && "$render" "$scene" --dump-tracks --frame 25 >"$work/dump" 2>&1) || fail "--dump-tracks: status $?"
grep -q '^Tracks at frame 25 (frames 0 to 100, 13 nodes)$' "$work/dump" || fail "--dump-tracks: header: $(head -1 "$work/dump")"
grep -q '^node 3 object "cube" parent 2 link 2$' "$work/dump" || fail "--dump-tracks: no cube node under the dummy"
expect_refusal "dump frame" "$scene" --dump-tracks --frame -1


# A scene camera's frame F is the same picture alone and inside any sequence: the scene
# is brought to the frame before its view is built. The demo's camera 0 and a shared scene
# whose camera moves early on (skipped without ../shared/scenes).
same_frame_alone_and_in_sequence() {
    local what=$1 file=$2 dir=$3 f=$4
    mkdir "$work/$dir"
    local common=(--camera 0 --size 160x120)
    (cd "$(dirname "$file")" &&
        "$render" "$file" "${common[@]}" --frames 0:100:10 --out "$work/$dir/seq%d.png" >/dev/null 2>&1 &&
        "$render" "$file" "${common[@]}" --frames "$f" --out "$work/$dir/alone$f.png" >/dev/null 2>&1 &&
        "$render" "$file" "${common[@]}" --frames "$((f - 1)):$f" --out "$work/$dir/pair%d.png" >/dev/null 2>&1 &&
        "$render" "$file" "${common[@]}" --frames 0 --out "$work/$dir/alone0.png" >/dev/null 2>&1) ||
        { fail "$what: render failed"; return; }
    for pair in "seq$f alone$f" "pair$f alone$f" "seq0 alone0"; do
        set -- $pair
        [ "$(compare -metric AE "$work/$dir/$1.png" "$work/$dir/$2.png" null: 2>&1)" = "0" ] ||
            fail "$what: frame $1 differs from $2"
    done
    [ "$(compare -metric AE "$work/$dir/seq$((f - 10)).png" "$work/$dir/seq$f.png" null: 2>&1)" != "0" ] ||
        fail "$what: the camera does not move between frames $((f - 10)) and $f"
}
same_frame_alone_and_in_sequence "demo camera 0" "$scene" democam 50
moving="$VORANTIX_SOURCE_DIR/../shared/scenes/jml_d4r-dnbscene5.3ds"
if [ -f "$moving" ]; then
    same_frame_alone_and_in_sequence "jml_d4r-dnbscene5 camera 0" "$moving" dnbcam 10
else
    echo "skipped the shared moving-camera scene: no ../shared/scenes"
fi

# --mode auto: Materials where the scene's maps load, Lit where none does (a copy
# of the demo scene alone in a folder, with the maps nowhere to be found).
mkdir "$work/auto" "$work/bare"
cp "$scene" "$work/bare/"
for m in auto materials lit; do
    (cd "$work/auto" && "$render" "$scene" --size 64x48 --mode $m --out "$m.png" >/dev/null 2>&1 &&
        "$render" "$work/bare/demo.3ds" --confine-maps --size 64x48 --mode $m --out "bare-$m.png" >/dev/null 2>&1) ||
        fail "--mode $m: status $?"
done
cmp -s "$work/auto/auto.png" "$work/auto/materials.png" || fail "--mode auto is not Materials with the maps"
cmp -s "$work/auto/bare-auto.png" "$work/auto/bare-lit.png" || fail "--mode auto is not Lit without maps"
cmp -s "$work/auto/bare-lit.png" "$work/auto/bare-materials.png" && fail "Lit and Materials draw alike: the check proves nothing"

# Past the end the frames loop as the player's do (the demo's last frame is 100:
# frame 101 shows frame 1, 200 shows 100); --frames all is 0 to 100, named by frame.
mkdir "$work/loop"
(cd "$work/loop" && "$render" "$scene" --size 64x48 --frames 0:201 --out "f%d.png" >/dev/null 2>&1 &&
    "$render" "$scene" --size 64x48 --frames all --out "all%d.png" >/dev/null 2>&1) || fail "looping frames: status $?"
for pair in "101 1" "200 100" "201 1"; do
    set -- $pair
    cmp -s "$work/loop/f$1.png" "$work/loop/f$2.png" || fail "frame $1 is not frame $2 again"
done
cmp -s "$work/loop/f100.png" "$work/loop/f99.png" && fail "frames 99 and 100 alike: the loop check proves nothing"
[ "$(ls "$work/loop"/all*.png | wc -l)" = 101 ] || fail "--frames all did not write frames 0 to 100"
cmp -s "$work/loop/all100.png" "$work/loop/f100.png" || fail "--frames all: frame 100 differs"

finish
echo "render_cli: all checks passed"
