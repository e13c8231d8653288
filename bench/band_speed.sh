#!/usr/bin/env bash
# The band render against mma by processor time (user + system of the child, from
# getrusage), the chart and groove of bench/peers.sh: N bars of C Am F G, humanised
# chords, a walking bass and swing drums (swing 66) against mma's Chord, Walk and three
# Drum tracks with Rtime and Rvolume. Each program runs several times and the fastest
# run counts: other work on a shared machine only ever adds time. The load average is
# printed before and after, as the figures move with it.
#
#   bench/band_speed.sh [bars]     (default 10000)
#   RUNS=9 MMA_RUNS=3               runs of each (mma takes seconds a run)
#   VORLAX=path                     another build of the program (default build/vorlax)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${VORLAX:-build/vorlax}")
peers=$PWD/bench/peers.sh
[ -x "$exe" ] || { echo "$exe is missing: build first" >&2; exit 1; }
command -v mma >/dev/null || { echo "mma is needed" >&2; exit 1; }
bars=${1:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The very charts peers.sh times.
source <(sed -n '/^make_vorlax()/,/^}/p;/^make_vorlax_band()/,/^}/p;/^make_mma_band()/,/^}/p' "$peers")
cd "$work"
make_vorlax_band "$bars" band.txt
make_mma_band "$bars" band.mma
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$exe" "$bars" "${RUNS:-9}" "${MMA_RUNS:-3}" <<'EOF'
import resource
import subprocess
import sys

exe, bars, runs, mma_runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])


def cpu(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def best(command, count):
    return min(cpu(command) for _ in range(count))


band = best([exe, "band.txt", "band.mid", "-o"], runs)
chords = best([exe, "band.txt.chords", "chords.mid", "-o"], runs)
mma = best(["mma", "-m", str(bars + 10), "-f", "band_mma.mid", "band.mma"], mma_runs)
print(f"{bars} bars, processor time, best of {runs} (vorlax) and {mma_runs} (mma)")
print(f"{'vorlax, chords only':34} {chords * 1000:10.1f} ms")
print(f"{'vorlax band (chords, walk, swing)':34} {band * 1000:10.1f} ms")
print(f"{'mma, the same three parts':34} {mma * 1000:10.1f} ms")
print(f"{'  mma / vorlax, band':34} {mma / band:10.1f}")
EOF
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
