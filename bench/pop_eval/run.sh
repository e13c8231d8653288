#!/usr/bin/env bash
# The chord import on real pop arrangements: imports every song of a folder of
# NNN.mid / NNN.chords.txt pairs with build/vorlax -m, whole and piano track alone, and
# prints MIREX root and major/minor recall, coverage, the share of approximated chords
# and the processor time of a whole program run per song (evaluate.py).
#
#   bench/pop_eval/run.sh [song folder] [--list]
#
# The folder defaults to shared/pop909-dev beside the repository (or its worktree folder). Needs python3 and
# midicsv (apt-get install midicsv).
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    folder=$1
    shift
else
    folder=../shared/pop909-dev
    [ -d "$folder" ] || folder=../../shared/pop909-dev
fi
exe=build/vorlax
[ -x "$exe" ] || { echo "build/vorlax is missing: build first" >&2; exit 1; }
for tool in python3 midicsv; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
python3 bench/pop_eval/evaluate.py "$exe" "$folder" "$@"
