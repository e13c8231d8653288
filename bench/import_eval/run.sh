#!/usr/bin/env bash
# The import evaluation: builds the MIDI files of the chord sheets in songs.txt with mma
# and abc2midi, imports each with build/vorlax -m and prints the share of chord time
# named right (evaluate.py), then times the import of a five-minute song.
#
#   bench/import_eval/run.sh [--list] [work directory]
#
# Needs python3, mma, abcmidi and midicsv (apt-get install mma abcmidi midicsv);
# hyperfine is used for the timing when installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
list=""
if [ "${1:-}" = "--list" ]; then
    list="--list"
    shift
fi
exe=build/vorlax
[ -x "$exe" ] || { echo "build/vorlax is missing: build first" >&2; exit 1; }
for tool in python3 mma abc2midi midicsv csvmidi; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
work=${1:-$(mktemp -d)}
[ -n "${1:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work"

python3 bench/import_eval/make_material.py "$work/material"
python3 bench/import_eval/evaluate.py "$exe" "$work/material" $list

# Five minutes of a song from the sheets: 25 times over at 120 beats a minute in a
# groove with bass, piano, guitar and drums.
{
    echo "Tempo 120"
    echo "Groove PopBallad"
    for round in $(seq 25); do
        for chord in C Am F G7 "C / Em /" Am7; do echo "$chord"; done
    done
} | awk 'NR <= 2 { print; next } { print NR - 2, $0 }' >"$work/five.mma"
mma -f "$work/five.mid" "$work/five.mma" >/dev/null 2>&1
echo "five-minute song (150 bars, 4 tracks): $(midicsv "$work/five.mid" | grep -c "Note_on_c.*, [1-9][0-9]*$") notes"
if command -v hyperfine >/dev/null; then
    hyperfine --warmup 3 --runs 30 -N "$exe -m $work/five.mid $work/five.txt -o" 2>/dev/null |
        grep -E "Time|Range"
else
    /usr/bin/time -f "%e s" "$exe" -m "$work/five.mid" "$work/five.txt" -o
fi
