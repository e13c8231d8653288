#!/usr/bin/env bash
# Runs every golden run of runs.txt with a given program and compares what it writes
# with the checked-in bytes: for builds that do not build the unit tests, such as the one
# against LLVM's standard library, whose seeds must give the same bytes as GNU's.
#   tests/data/golden/compare.sh PROGRAM [SOURCE_DIR]
set -u
program=$(realpath "$1")
source_dir=$(realpath "${2:-$(dirname "$0")/../../..}")
golden_dir=$source_dir/tests/data/golden
failed=0
while read -r golden output skip args; do
    case $golden in '' | '#'*) continue ;; esac
    work=$(mktemp -d)
    cp "$source_dir"/examples/* "$work"/
    # shellcheck disable=SC2086 # the arguments are words
    if ! (cd "$work" && "$program" $args >"$work/.out" 2>&1); then
        echo "FAIL $golden: the run failed: $(cat "$work/.out")"
        failed=1
    else
        case $output in
        *_\*) written=$(ls "$work"/${output%\*}*) ;;
        *) written=$work/$output ;;
        esac
        if [ "$skip" = 1 ]; then
            tail -n +2 "$written" >"$work/.compared"
            written=$work/.compared
        fi
        if cmp -s "$written" "$golden_dir/$golden"; then
            echo "PASS $golden"
        else
            echo "FAIL $golden differs"
            failed=1
        fi
    fi
    rm -rf "$work"
done <"$golden_dir/runs.txt"
exit $failed
