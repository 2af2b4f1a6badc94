# The opening the end-to-end scripts of tests/e2e share, sourced first thing:
#     . "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh" "$@"
# It sets `player` and `render`, the two programs of the command line as absolute paths
# (empty when not given); `scene`, the demo scene; `work`, a fresh folder removed on exit
# (a script with more to clean up sets its own EXIT trap and removes it there); and
# `failures`, counted by `fail`. `need_tools` ends the script when a program it needs is
# not installed, and `finish` ends it with status 1 and the count when a check failed.
set -u
player=${1:+$(realpath "$1")}
render=${2:+$(realpath "$2")}
scene="$VORANTIX_SOURCE_DIR/demo/demo.3ds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
    done
}

finish() {
    [ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
}
