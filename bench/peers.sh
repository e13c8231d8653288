#!/usr/bin/env bash
# Times build/vorlax against the Debian peers on the same job and prints the ratios:
# N bars of C Am F G, a strike of each chord on every beat (24 note events a bar),
# humanised where the tool allows it:
#   vorlax    +RandVelVariation=20, +RandNoteStartOffset=8, +RandNoteEndOffset=8
#   abc2midi  %%MIDI randomchordattack 8 and accented beats (it draws no velocities)
#   mma       Chord Rtime 8, Rvolume 20
# Also the floors: a process that does nothing and writing as many bytes as the
# 100,000-bar render with dd. Every time is the best of RUNS runs (default 5) measured
# by hyperfine (ten times as many for the 4-bar rows); other work on the machine only
# ever adds time. Peak memory comes from /usr/bin/time.
#
# Then the band: the same chart with a walking bass and swing drums on their own tracks,
# humanised, against mma with a groove of the same three parts (Chord, Walk, Drum).
#
#   bench/peers.sh [sizes...]     (default: 4000 10000 100000; mma only up to 10,000)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$PWD/build/vorlax
[ -x "$exe" ] || { echo "build/vorlax is missing: build first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 1; }
runs=${RUNS:-5}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(4000 10000 100000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# best COMMAND [RUNS]: the fastest of the runs in seconds.
best() {
    hyperfine -N --warmup 1 --runs "${2:-$runs}" --export-json t.json "$1" >/dev/null 2>&1 ||
        { echo "failed: $1" >&2; return 1; }
    python3 -c 'import json; print("%.6f" % min(json.load(open("t.json"))["results"][0]["times"]))'
}
# peak COMMAND...: the peak resident memory in MB.
peak() {
    /usr/bin/time -f %M -o m.txt "$@" >/dev/null 2>&1
    awk '{ printf "%.1f", $1 / 1024 }' m.txt
}
ms() { awk -v s="$1" 'BEGIN { printf "%9.2f ms", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

make_vorlax() {
    awk -v bars="$1" 'BEGIN {
        print "# peers"; print "+RandVelVariation=20"; print "+RandNoteStartOffset=8";
        print "+RandNoteEndOffset=8"; print "";
        ruler = "$ . . . | . . . | . . . | . . . "; bar = "+#######+#######+#######+#######";
        for (b = 0; b < bars; b += 4) {
            count = (bars - b < 4) ? bars - b : 4; r = ""; n = ""; c = "";
            for (k = 0; k < count; k++) { r = r ruler; n = n bar; c = c (k ? ", " : "") "C, Am, F, G" }
            print r; print n; print c;
        }
    }' >"$2"
}
make_abc() {
    awk -v bars="$1" 'BEGIN {
        print "X:1"; print "T:peers"; print "M:4/4"; print "L:1/8"; print "Q:1/4=120";
        print "%%MIDI randomchordattack 8"; print "%%MIDI beat 100 90 80 1"; print "K:C";
        for (b = 0; b < bars; ++b) print "[CEG]2 [A,CE]2 [F,A,C]2 [G,B,D]2 |";
    }' >"$2"
}
make_mma() {
    awk -v bars="$1" 'BEGIN {
        print "Tempo 120"; print "Time 4"; print "Begin Chord"; print "  Voice Piano1";
        print "  Sequence { 1 4 90; 2 4 90; 3 4 90; 4 4 90 }"; print "  Rtime 8";
        print "  Rvolume 20"; print "  Octave 4"; print "End";
        for (b = 1; b <= bars; ++b) print b " C Am F G";
    }' >"$2"
}

make_vorlax_band() {
    make_vorlax "$1" "$2.chords"
    { echo "+Bass=walking"; echo "+Drums=swing"; echo "+Swing=66"; cat "$2.chords"; } >"$2"
}
make_mma_band() {
    awk -v bars="$1" 'BEGIN {
        print "Tempo 120"; print "Time 4";
        print "Begin Chord"; print "  Voice Piano1";
        print "  Sequence { 1 4 90; 2 4 90; 3 4 90; 4 4 90 }";
        print "  Rtime 8"; print "  Rvolume 20"; print "  Octave 4"; print "End";
        print "Begin Walk"; print "  Voice AcousticBass";
        print "  Sequence { 1 4 90; 2 4 90; 3 4 90; 4 4 90 }";
        print "  Rtime 8"; print "  Rvolume 20"; print "End";
        print "Begin Drum-Ride"; print "  Tone RideCymbal1";
        print "  Sequence { 1 0 90; 2 0 90; 2.66 0 80; 3 0 90; 4 0 90; 4.66 0 80 }";
        print "  Rtime 8"; print "  Rvolume 20"; print "End";
        print "Begin Drum-HH"; print "  Tone PedalHiHat"; print "  Sequence { 2 0 90; 4 0 90 }";
        print "  Rtime 8"; print "  Rvolume 20"; print "End";
        print "Begin Drum-Kick"; print "  Tone KickDrum1"; print "  Sequence { 1 0 60; 3 0 60 }";
        print "  Rtime 8"; print "  Rvolume 20"; print "End";
        for (b = 1; b <= bars; ++b) print b " C Am F G";
    }' >"$2"
}

printf '%-34s %12s %10s\n' "job" "best time" "peak"
make_vorlax 4 small.txt
# Start-up takes a few milliseconds and varies most: more runs for these.
small_runs=$((runs * 10))
t_true=$(best /bin/true "$small_runs")
t_small=$(best "$exe small.txt small.mid -o" "$small_runs")
printf '%-34s %12s\n' "/bin/true (start any process)" "$(ms "$t_true")"
printf '%-34s %12s %7s MB\n' "vorlax, 4 bars" "$(ms "$t_small")" "$(peak "$exe" small.txt small.mid -o)"
printf '%-34s %12s\n' "  above /bin/true" "$(ms "$(awk -v a="$t_small" -v b="$t_true" 'BEGIN { print a - b }')")"
# The same in a folder held in memory: what is left without the disk's two flushes of a
# durable replace (the file, then its folder).
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    ram=$(mktemp -d /dev/shm/vorlax-peers.XXXXXX)
    cp small.txt "$ram/small.txt"
    t_ram=$(best "$exe $ram/small.txt $ram/small.mid -o" "$small_runs")
    rm -rf "$ram"
    printf '%-34s %12s\n' "vorlax, 4 bars, folder in memory" "$(ms "$t_ram")"
    printf '%-34s %12s\n' "  above /bin/true" "$(ms "$(awk -v a="$t_ram" -v b="$t_true" 'BEGIN { print a - b }')")"
fi

for bars in "${sizes[@]}"; do
    echo "-- $bars bars ($((bars * 24)) note events)"
    make_vorlax "$bars" v.txt
    t_v=$(best "$exe v.txt v.mid -o")
    bytes=$(stat -c %s v.mid)
    printf '%-34s %12s %7s MB\n' "vorlax" "$(ms "$t_v")" "$(peak "$exe" v.txt v.mid -o)"
    ns=$(awk -v t="$t_v" -v f="$t_true" -v n=$((bars * 24)) 'BEGIN { printf "%.0f", (t - f) * 1e9 / n }')
    printf '%-34s %9s ns\n' "  per note event above start-up" "$ns"
    if command -v abc2midi >/dev/null; then
        make_abc "$bars" a.abc
        if t_a=$(best "abc2midi a.abc -o a.mid" 2>/dev/null); then
            notes=$(midicsv a.mid 2>/dev/null | grep -c Note_on_c || true)
            printf '%-34s %12s %7s MB  (%s of %s notes written)\n' "abc2midi" "$(ms "$t_a")" \
                "$(peak abc2midi a.abc -o a.mid)" "$notes" $((bars * 12))
            printf '%-34s %12s\n' "  abc2midi / vorlax" "$(ratio "$t_a" "$t_v")"
        else
            printf '%-34s %12s\n' "abc2midi" "fails at this length"
        fi
    fi
    if command -v mma >/dev/null && [ "$bars" -le 10000 ]; then
        make_mma "$bars" m.mma
        t_m=$(best "mma -m $((bars + 10)) -f m.mid m.mma")
        printf '%-34s %12s %7s MB\n' "mma" "$(ms "$t_m")" "$(peak mma -m $((bars + 10)) -f m.mid m.mma)"
        printf '%-34s %12s\n' "  mma / vorlax" "$(ratio "$t_m" "$t_v")"
        make_vorlax_band "$bars" b.txt
        t_vb=$(best "$exe b.txt b.mid -o")
        printf '%-34s %12s %7s MB\n' "vorlax band (chords, walk, swing)" "$(ms "$t_vb")" "$(peak "$exe" b.txt b.mid -o)"
        make_mma_band "$bars" mb.mma
        t_mb=$(best "mma -m $((bars + 10)) -f mb.mid mb.mma")
        printf '%-34s %12s %7s MB\n' "mma, the same three parts" "$(ms "$t_mb")" "$(peak mma -m $((bars + 10)) -f mb.mid mb.mma)"
        printf '%-34s %12s\n' "  mma / vorlax, band" "$(ratio "$t_mb" "$t_vb")"
    fi
    t_dd=$(best "dd if=/dev/zero of=dd.out bs=$bytes count=1 status=none")
    printf '%-34s %12s\n' "dd writing the same $bytes bytes" "$(ms "$t_dd")"
    printf '%-34s %12s\n' "  vorlax / dd" "$(ratio "$t_v" "$t_dd")"
done
