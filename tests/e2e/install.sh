#!/usr/bin/env bash
# Installation into a temporary root (DESTDIR): every file in its place, both
# manual pages readable by man without warnings, the installed programs, the bash
# completion of both, the demo scene with its maps, and the thumbnailer entry's
# command run as a file manager runs it, and the desktop entry that opens scenes.
# Usage: install.sh <vorantix> <vorantix-render>, run in the build directory.
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
build=$PWD
need_tools man

root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { echo "FAIL: cmake --install: $(cat "$work/install.log")"; exit 1; }
usr="$root/usr"
for file in bin/vorantix bin/vorantix-render share/man/man6/vorantix.6 share/man/man1/vorantix-render.1 \
    share/bash-completion/completions/vorantix share/bash-completion/completions/vorantix-render \
    share/vorantix/demo/demo.3ds share/vorantix/demo/reflect.bmp share/vorantix/reflect.bmp \
    share/thumbnailers/vorantix.thumbnailer share/applications/vorantix.desktop; do
    [ -f "$usr/$file" ] || fail "not installed: $file"
done
[ -x "$usr/bin/vorantix" ] && [ -x "$usr/bin/vorantix-render" ] || fail "the programs are not executable"

# The manual pages: man reads them without a warning and shows their sections.
for page in man6/vorantix.6 man1/vorantix-render.1; do
    MANWIDTH=80 man --warnings -l "$usr/share/man/$page" >"$work/page" 2>"$work/page.err" || fail "man -l $page: status $?"
    [ -s "$work/page.err" ] && fail "man -l $page warns: $(cat "$work/page.err")"
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
        grep -q "^$section" "$work/page" || fail "$page has no $section"
    done
done
# The page names the files where this prefix puts them, and every map format (its
# lines read with the blanks that justify them squeezed to one).
page6=$(MANWIDTH=200 man -l "$usr/share/man/man6/vorantix.6" 2>/dev/null | tr -s ' ')
for name in /usr/share/vorantix/reflect.bmp /usr/share/vorantix/demo/demo.3ds "JPEG, PNG, BMP"; do
    grep -qF "$name" <<<"$page6" || fail "vorantix.6 does not name $name"
done
DESTDIR="$work/opt" cmake --install "$build" --prefix /opt/vx >"$work/install.log" 2>&1 ||
    { echo "FAIL: cmake --install --prefix /opt/vx: $(cat "$work/install.log")"; exit 1; }
page6=$(MANWIDTH=200 man -l "$work/opt/opt/vx/share/man/man6/vorantix.6" 2>/dev/null)
grep -qF /opt/vx/share/vorantix/demo/demo.3ds <<<"$page6" || fail "vorantix.6 under /opt/vx does not name its demo there"
grep -qF /usr/share <<<"$page6" && fail "vorantix.6 under /opt/vx still names /usr/share"
"$work/opt/opt/vx/bin/vorantix-render" --version >/dev/null || fail "the program under /opt/vx does not start"
grep -q '^ *F12 ' "$work/page" && fail "the renderer's page lists the player's keys"
MANWIDTH=80 man -l "$usr/share/man/man6/vorantix.6" 2>/dev/null | grep -q '^ *F12' || fail "vorantix.6 does not list F12"

"$usr/bin/vorantix" --version | grep -q '^vorantix [0-9]' || fail "installed vorantix --version"
"$usr/bin/vorantix-render" --version | grep -q '^vorantix-render [0-9]' || fail "installed vorantix-render --version"

# Completion: the options, a value list, and scenes by extension.
mkdir "$work/scenes" && touch "$work/scenes/a.3ds" "$work/scenes/B.3DS" "$work/scenes/c.txt"
completions=$(cd "$work/scenes" && bash -c '
    for program in vorantix vorantix-render; do source "$1/$program"; done
    complete -p vorantix vorantix-render | wc -l
    COMP_WORDS=(vorantix-render --ca); COMP_CWORD=1; _vorantix_render; echo "${COMPREPLY[*]}"
    COMP_WORDS=(vorantix-render x.3ds --camera f); COMP_CWORD=3; _vorantix_render; echo "${COMPREPLY[*]}"
    COMP_WORDS=(vorantix ""); COMP_CWORD=1; _vorantix; printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "
    COMP_WORDS=(vorantix --v); COMP_CWORD=1; _vorantix; echo "${COMPREPLY[*]}"
' _ "$usr/share/bash-completion/completions")
expected=$'2\n--camera\nfit\nB.3DS a.3ds\n--version'
[ "$completions" = "$expected" ] || fail "completion: got $(printf '%q' "$completions")"

# The demo scene renders from where it is installed, its maps found beside it.
(cd "$work" && "$usr/bin/vorantix-render" "$usr/share/vorantix/demo/demo.3ds" --size 64x48 --out demo.png \
    >"$work/demo.log" 2>&1) || fail "the installed demo: status $?"
grep -q '^     Loading failed' "$work/demo.log" && fail "the installed demo misses maps: $(grep -B1 failed "$work/demo.log")"

# The engine's reflection map, for a scene alone in an empty folder: the installed
# programs read it from the data folder, those of the build folder from the source
# tree's demo/; the Chrome picture then differs from one mirroring the grey stand-in.
mkdir "$work/alone"
cp "$VORANTIX_SOURCE_DIR/tests/golden/scenes/depth.3ds" "$work/alone/" || fail "no scene to render alone"
for program in "$usr/bin/vorantix-render" "$build/vorantix-render"; do
    (cd "$work/alone" && "$program" depth.3ds --mode chrome --size 64x48 --out "$work/alone/chrome.png" \
        >"$work/alone.log" 2>&1) || fail "$program alone: status $?"
    grep -A1 "^Loading the engine's reflection map" "$work/alone.log" | grep -q '^     Loading suxxxesfully performed$' ||
        fail "$program does not find the engine's reflection map: $(cat "$work/alone.log")"
done
mkdir "$work/bare" && cp "$build/vorantix-render" "$work/bare/"
(cd "$work/alone" && "$work/bare/vorantix-render" depth.3ds --mode chrome --size 64x48 --out "$work/alone/grey.png" \
    >"$work/bare.log" 2>&1) || fail "a program without its data: status $?"
grep -q "^     Loading failed" "$work/bare.log" || fail "a program without its data still finds a reflection map"
cmp -s "$work/alone/chrome.png" "$work/alone/grey.png" && fail "the engine's reflection map changes nothing in Chrome"

# The thumbnailer entry: its command, as a file manager expands it, writes a
# picture of the requested size that is not black.
entry="$usr/share/thumbnailers/vorantix.thumbnailer"
grep -qx 'MimeType=image/x-3ds;' "$entry" || fail "thumbnailer: no image/x-3ds"
grep -q '^Exec=.* --camera fit .*--mode auto .*--confine-maps ' "$entry" || fail "thumbnailer: not the fit view, auto mode, confined maps"
command=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$command" ] || fail "thumbnailer: no Exec line"
read -r -a words <<<"$command"
for i in "${!words[@]}"; do
    w=${words[$i]//%i/$usr/share/vorantix/demo/demo.3ds}
    w=${w//%o/$work/thumb.png}
    words[$i]=${w//%s/128}
done
words[0]="$usr/bin/${words[0]}"
(cd / && "${words[@]}" >/dev/null 2>&1) || fail "thumbnailer: $command: status $?"
if [ -f "$work/thumb.png" ]; then
    [ "$(identify -format '%wx%h' "$work/thumb.png")" = 128x128 ] || fail "thumbnailer: not 128x128"
    mean=$(convert "$work/thumb.png" -fill white +opaque black -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m > 0.1) }' || fail "thumbnailer: the picture is nearly black ($mean)"
else
    fail "thumbnailer: no picture written"
fi

# The desktop entry: valid, offered for .3ds files, and a command that starts play
# at once (any option of the player's skips its text screens).
desktop="$usr/share/applications/vorantix.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" >"$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
else
    echo "SKIP: desktop-file-validate is not installed (Debian: desktop-file-utils)"
fi
grep -qx 'MimeType=image/x-3ds;' "$desktop" || fail "desktop entry: no image/x-3ds"
grep -qx 'Exec=vorantix --camera fit %f' "$desktop" || fail "desktop entry: $(grep '^Exec=' "$desktop")"
grep -qx 'Terminal=false' "$desktop" || fail "desktop entry: it asks for a terminal"

finish
echo "install: all checks passed"
