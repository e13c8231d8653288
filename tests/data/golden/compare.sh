#!/usr/bin/env bash
# Runs every golden run of runs.txt, the style goldens and the chart imports with a given
# program and compares what it writes with the checked-in bytes: for builds that do not
# build the unit tests, such as the one against LLVM's standard library, whose seeds must
# give the same bytes as GNU's.
#   tests/data/golden/compare.sh PROGRAM [SOURCE_DIR]
set -u
program=$(realpath "$1")
source_dir=$(realpath "${2:-$(dirname "$0")/../../..}")
golden_dir=$source_dir/tests/data/golden
chart_dir=$source_dir/tests/data/charts
failed=0

# check NAME WRITTEN EXPECTED
check() {
    if cmp -s "$2" "$3"; then
        echo "PASS $1"
    else
        echo "FAIL $1 differs"
        failed=1
    fi
}

# run NAME COMMAND...: runs in $work, reports a failed run
run() {
    local name=$1
    shift
    if ! (cd "$work" && "$program" "$@" >"$work/.out" 2>&1); then
        echo "FAIL $name: the run failed: $(cat "$work/.out")"
        failed=1
        return 1
    fi
}

while read -r golden output skip args; do
    case $golden in '' | '#'*) continue ;; esac
    work=$(mktemp -d)
    cp "$source_dir"/examples/* "$work"/
    # shellcheck disable=SC2086 # the arguments are words
    if run "$golden" $args; then
        case $output in
        *_\*) written=$(ls "$work"/${output%\*}*) ;;
        *) written=$work/$output ;;
        esac
        if [ "$skip" = 1 ]; then
            tail -n +2 "$written" >"$work/.compared"
            written=$work/.compared
        fi
        check "$golden" "$written" "$golden_dir/$golden"
    fi
    rm -rf "$work"
done <"$golden_dir/runs.txt"

# Every style plays an example of its metre, made as the band's golden test makes it:
# in band.txt the "+Style = pop" line is replaced, the others get a +Style line before
# their first parameter.
for entry in pop:band rock:band funk:band swing:band jazzballad:band bossa:band reggae:band \
    waltz:waltz ballad68:ballad68; do
    style=${entry%%:*}
    example=$source_dir/examples/${entry#*:}.txt
    work=$(mktemp -d)
    if [ "${entry#*:}" = band ]; then
        sed "0,/^+Style = pop\$/s//+Style = $style/" "$example" >"$work/song.txt"
    else
        awk -v style="$style" '!done && /^\+/ { print "+Style = " style; done = 1 } { print }' \
            "$example" >"$work/song.txt"
    fi
    run "style_$style.mid" song.txt song.mid --seed 1 &&
        check "style_$style.mid" "$work/song.mid" "$golden_dir/style_$style.mid"
    rm -rf "$work"
done

# The chart imports write command files of their own.
for entry in blue_steps.ireal.html:blue_steps test_waltz.ireal.html:test_waltz \
    old_form.ireal.html:old_form lead_sheet.musicxml:lead_sheet; do
    chart=${entry%%:*}
    expected=${entry#*:}.expected.txt
    work=$(mktemp -d)
    run "$expected" -x "$chart_dir/$chart" song.txt &&
        check "$expected" "$work/song.txt" "$chart_dir/$expected"
    rm -rf "$work"
done
exit $failed
