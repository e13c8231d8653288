#!/usr/bin/env bash
# The piano roll of a long piece: its size in bytes and the time headless Chromium takes
# to draw it whole (a screenshot at the picture's own size), for each file written.
#
#   [VORLAX_EXE=path] bench/roll_size.sh [bars]        (default: 1000)
#
# The piece has a strike on every beat (C, Am) with its bass note and humanised
# velocities and starts: 1,000 bars give 16,000 notes.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${VORLAX_EXE:-build/vorlax}")
[ -x "$exe" ] || { echo "$exe is missing: build first" >&2; exit 1; }
browser=$(command -v chromium || command -v chromium-browser || true)
bars=${1:-1000}
# Chromium is given up on after LIMIT seconds for one picture, and draws the first SHOTS
# pictures only (pages are alike; each run costs Chromium's start).
limit=${LIMIT:-600}
shots=${SHOTS:-3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

{
    printf '+BassNote = 1\n+RandVelVariation = 20\n+RandNoteStartOffset = 6\n'
    for ((line = 0; line < bars / 2; line++)); do
        printf '$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n'
        printf '+#######+#######+#######+#######+#######+#######+#######+#######\n'
        printf 'C(4), Am(4)\n'
    done
} >long.txt
start=$(date +%s.%N)
"$exe" long.txt long.mid --roll long.svg --seed 1
end=$(date +%s.%N)
printf 'render with --roll: %.2f s\n' "$(echo "$end - $start" | bc)"

# shot SVG WIDTH HEIGHT: seconds Chromium takes to start, draw the picture and save it.
shot() {
    local sandbox=() start end
    [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
    rm -f "$work/shot.png"
    start=$(date +%s.%N)
    timeout "$limit" "$browser" "${sandbox[@]}" --headless --disable-gpu --hide-scrollbars \
        --force-device-scale-factor=1 --user-data-dir="$work/profile" \
        --screenshot="$work/shot.png" --window-size="$(($2 + 1)),$(($3 + 1))" \
        "file://$work/$1" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    if [ -s "$work/shot.png" ]; then
        echo "$end - $start" | bc
    else
        echo "(no screenshot after $(echo "$end - $start" | bc))"
    fi
}

total=0
for svg in $(ls long*.svg | sort -V); do
    size=$(stat -c %s "$svg")
    line=$(printf '%s: %d bytes' "$svg" "$size")
    if [ -n "$browser" ] && [ "$shots" -gt 0 ]; then
        shots=$((shots - 1))
        dimensions=$(grep -o -m1 '<svg width="[0-9.]*" height="[0-9.]*"' "$svg")
        width=$(echo "$dimensions" | sed 's/.*width="\([0-9]*\).*/\1/')
        height=$(echo "$dimensions" | sed 's/.*height="\([0-9]*\).*/\1/')
        # Chromium's own start is most of the time on a busy machine: an empty picture of
        # the same size is timed beside each one.
        printf '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s"/>\n' \
            "$width" "$height" >empty.svg
        line="$line, ${width}x${height} px, Chromium $(shot "$svg" "$width" "$height") s"
        line="$line (an empty picture of that size: $(shot empty.svg "$width" "$height") s)"
    fi
    echo "$line"
    total=$((total + size))
done
echo "all pictures: $total bytes"
