#!/usr/bin/env bash
# A short run of every fuzz target side by side, for CI: builds the clang fuzz build,
# makes the seed corpora and lets each target run for SECONDS (default 60) from them.
# Any crash, leak, hang or trap fails the run; the input that caused it is kept as
# build/fuzz-smoke/<target>-crash-... for its regression case. Without clang it says so
# and passes.
# Usage: fuzz/smoke.sh [SECONDS]
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=$here/build/fuzz-smoke
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
    echo "fuzz smoke: clang not found, skipped"
    exit 0
fi
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build/fuzz" -G Ninja -DVORANTIX_FUZZ=ON \
    -DVORANTIX_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$here/build/fuzz" -j "${JOBS:-$(nproc)}" >"$here/build/fuzz-build.log" 2>&1 ||
    { tail -n 30 "$here/build/fuzz-build.log"; exit 1; }
"$here/fuzz/make_corpus.sh" "$out/seeds" >/dev/null || exit 1

# The scene, its glTF export and every map format of the format table.
targets=(scene export $(cut -d' ' -f1 "$here/fuzz/map_formats.txt"))
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t"
    extra=()
    case $t in
    scene | export) extra=(-dict="$here/fuzz/scene.dict") ;;
    *) extra=(-max_len=65536) ;;
    esac
    "$here/build/fuzz/fuzz/fuzz_$t" "${extra[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$out/$t-" \
        "$out/corpus/$t" "$out/seeds/$t" >"$out/$t.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log")
        cov=$(grep -o 'cov: [0-9]*' "$out/$t.log" | tail -n1)
        echo "fuzz smoke: fuzz_$t ${runs:-?} runs in ${seconds} s, ${cov:-cov: ?}, no finding"
    else
        echo "fuzz smoke: fuzz_$t FAILED; its log:"
        grep -v '^#' "$out/$t.log" | tail -n 40
        failed=1
    fi
done
exit $failed
