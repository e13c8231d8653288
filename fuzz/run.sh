#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (asserts on, address and undefined-behaviour
# sanitizers) and runs each for a while on a corpus seeded from examples/, from MIDI
# files rendered from them and from fuzz/corpus/, the text targets with the tokens of
# fuzz/command_file.dict. An input that makes a target fail is copied into
# fuzz/corpus/<target>/, where the ordinary test run replays it from then on.
#
#   fuzz/run.sh [seconds per target] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

CXX=clang++ cmake -S . -B build-fuzz -DVORLAX_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target vorlax command_file_fuzzer midi_import_fuzzer \
    set_parameter_fuzzer ireal_chart_fuzzer musicxml_chart_fuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in command_file midi_import set_parameter ireal_chart musicxml_chart; do
    mkdir -p "$work/$target"
    cp fuzz/corpus/$target/* "$work/$target/" 2>/dev/null || true
done
cp examples/*.txt "$work/command_file/"
# Rendered from copies: some examples rewrite their command file or write beside it.
mkdir -p "$work/render"
cp examples/*.txt "$work/render/"
for example in "$work"/render/*.txt; do
    name=$(basename "$example" .txt)
    build-fuzz/vorlax "$example" "$work/midi_import/$name.mid" -o >/dev/null 2>&1 || true
done

# The targets run side by side, so the whole run takes about `seconds`.
fuzz() {
    local target=$1
    shift
    mkdir -p "$work/$target-findings"
    local dict=()
    # Parameter texts are command-file text too.
    case $target in command_file | set_parameter) dict=(-dict=fuzz/command_file.dict) ;; esac
    build-fuzz/${target}_fuzzer "$work/$target" "${dict[@]}" -max_total_time="$seconds" \
        -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$target-findings/" "$@" 2>"$work/$target.log"
}

targets=(command_file midi_import set_parameter ireal_chart musicxml_chart)
pids=()
echo "== fuzzing ${targets[*]} for ${seconds}s"
for target in "${targets[@]}"; do
    fuzz "$target" "$@" &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if ! wait "${pids[$i]}"; then
        status=1
        tail -n 40 "$work/$target.log"
        cp "$work/$target-findings/"* "fuzz/corpus/$target/" 2>/dev/null || true
        echo "A failing input was kept in fuzz/corpus/$target/"
    else
        echo "$target: $(grep -E "stat::number_of_executed_units" "$work/$target.log")"
    fi
done
exit $status
