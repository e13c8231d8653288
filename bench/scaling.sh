#!/usr/bin/env bash
# Runs each operation through build/vorlax on generated inputs of growing size and
# prints wall time, peak memory and the growth of time from one size to the next.
#
#   [VORLAX_EXE=path] bench/scaling.sh [sizes...]      (default: 1000 10000 100000)
#
# Command files have four strikes a bar (C, Am, F, G) on four-bar lines; MIDI files
# are rendered from command files with one chord a bar, so N bars give N chords. The
# band rows import a format 1 file of N bars in four tracks (piano, bass, melody,
# drums; 16 notes a bar), written through csvmidi when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
# VORLAX_EXE times another build of the program, for before-and-after tables.
exe=${VORLAX_EXE:-build/vorlax}
[ -x "$exe" ] || { echo "$exe is missing: build first" >&2; exit 1; }
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ruler='$ . . . | . . . | . . . | . . . '
# make_file BARS FILE PARAMETER-LINES STRIKES-PER-BAR CHORDS-PER-LINE
make_file() {
    local bars=$1 file=$2 params=$3 strikes=$4 chords=$5
    awk -v bars="$bars" -v params="$params" -v ruler="$ruler" -v strikes="$strikes" \
        -v chords="$chords" 'BEGIN {
        print "# generated"; n = split(params, p, ";");
        for (i = 1; i <= n; i++) if (p[i] != "") print p[i];
        print "";
        if (strikes == 4) bar = "+#######+#######+#######+#######";
        else bar = "+###############################";
        for (b = 0; b < bars; b += 4) {
            count = (bars - b < 4) ? bars - b : 4;
            r = ""; notes = "";
            for (k = 0; k < count; k++) { r = r ruler; notes = notes bar; }
            print r; print notes;
            line = "";
            for (k = 0; k < count; k++) line = line (k ? ", " : "") chords;
            print line;
        }
    }' >"$file"
}

# one_list BLOCKS FILE: one "?" list of 1 + 127*BLOCKS chords under a line of one strike,
# then BLOCKS four-bar lines of 128 strikes with one chord each, which take the chords the
# list has over. Rendered once first, so that the measured renders consult a history line.
one_list() {
    awk -v k="$1" 'BEGIN {
        r = "$ . . . | . . . | . . . | . . . "; ruler = r r r r;
        plus = ""; for (i = 0; i < 128; i++) plus = plus "+";
        hold = "+"; for (i = 0; i < 127; i++) hold = hold "#";
        print "+RandomChordReplacementKey=C"; print "";
        print ruler; print hold;
        # Printed piece by piece: building the line as one string grows as its square.
        printf "?C"; for (i = 0; i < 127 * k; i++) printf ", ?C"; print ""; print "";
        for (b = 0; b < k; b++) { print ruler; print plus; print "C"; print "" }
    }' >"$2"
}

# measure LABEL SIZE COMMAND... : prints one row, the best of three runs (the machine's
# other work only ever adds time); remembers the time per label.
declare -A last_time
measure() {
    local label=$1 size=$2
    shift 2
    local best="" peak=0 run seconds kilobytes
    for run in 1 2 3; do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || {
            echo "$label failed at size $size" >&2
            return 1
        }
        read -r seconds kilobytes <"$work/time"
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds
        fi
        [ "$kilobytes" -gt "$peak" ] && peak=$kilobytes
    done
    local ratio="-"
    if [ -n "${last_time[$label]:-}" ]; then
        ratio=$(awk -v a="$best" -v b="${last_time[$label]}" \
            'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')
    fi
    last_time[$label]=$best
    printf "%-22s %8s %9.2f s %9.1f MB %8s\n" "$label" "$size" "$best" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$ratio"
}

# make_band BARS FILE: C, Am, F, G a bar each, as a sequencer would export it.
make_band() {
    awk -v bars="$1" 'BEGIN {
        split("48 45 41 43", roots, " "); split("4 3 4 4", thirds, " ");
        print "0, 0, Header, 1, 4, 96";
        for (t = 1; t <= 4; t++) {
            print t ", 0, Start_track";
            for (b = 0; b < bars; b++) {
                r = roots[b % 4 + 1]; th = thirds[b % 4 + 1];
                for (h = 0; h < 2 && t <= 2; h++) {
                    at = b * 384 + h * 192;
                    if (t == 1) {
                        n = split((r + 12) " " (r + 12 + th) " " (r + 19), keys, " ");
                        for (k = 1; k <= n; k++) printf "1, %d, Note_on_c, 0, %d, 80\n", at, keys[k];
                        for (k = 1; k <= n; k++) printf "1, %d, Note_off_c, 0, %d, 0\n", at + 180, keys[k];
                    } else {
                        printf "2, %d, Note_on_c, 1, %d, 80\n2, %d, Note_off_c, 1, %d, 0\n", at, r - 12, at + 190, r - 12;
                    }
                }
                for (q = 0; q < 4 && t >= 3; q++) {
                    at = b * 384 + q * 96;
                    if (t == 3) { key = r + 24 + (q % 2 ? 9 : 7); channel = 2; len = 90 }
                    else { key = q % 2 ? 38 : 36; channel = 9; len = 10 }
                    printf "%d, %d, Note_on_c, %d, %d, 80\n%d, %d, Note_off_c, %d, %d, 0\n", t, at, channel, key, t, at + len, channel, key;
                }
            }
            print t ", " bars * 384 ", End_track";
        }
        print "0, 0, End_of_file";
    }' | csvmidi - "$2"
}

printf "%-22s %8s %11s %12s %8s\n" "operation" "size" "time" "peak memory" "x prev"
for size in "${sizes[@]}"; do
    four='C, Am, F, G'
    make_file "$size" "$work/plain.txt" "" 4 "$four"
    make_file "$size" "$work/human.txt" \
        "+RandVelVariation=20;+RandNoteStartOffset=8;+RandNoteEndOffset=8" 4 "$four"
    make_file "$size" "$work/arp.txt" "+Arpeggiator=5;+ArpGatePercent=200;+ArpTime=32" 4 "$four"
    make_file "$size" "$work/stagger.txt" "+NoteStagger=-6" 4 "$four"
    make_file "$size" "$work/funk.txt" "+FunkStrum=3" 4 "$four"
    make_file "$size" "$work/random.txt" "+RandomChordReplacementKey=C" 4 '?C, ?Am, ?F, ?G'
    make_file "$size" "$work/chords.txt" "" 1 'C'
    one_list $((size / 32 + 1)) "$work/one_list.txt"
    "$exe" "$work/one_list.txt" "$work/out.mid" -o
    measure "parse+render" "$size" "$exe" "$work/plain.txt" "$work/out.mid" -o
    measure "render humanised" "$size" "$exe" "$work/human.txt" "$work/out.mid" -o
    measure "arpeggiator 200%" "$size" "$exe" "$work/arp.txt" "$work/out.mid" -o
    measure "stagger" "$size" "$exe" "$work/stagger.txt" "$work/out.mid" -o
    measure "funk strum" "$size" "$exe" "$work/funk.txt" "$work/out.mid" -o
    measure "? replacement" "$size" "$exe" "$work/random.txt" "$work/out.mid" -o
    measure "? one long list" "$size" "$exe" "$work/one_list.txt" "$work/out.mid" -o
    measure "-ar" "$size" "$exe" -ar "$work/plain.txt" "$work/out.txt" -o
    measure "-ac" "$size" "$exe" -ac "$work/plain.txt" "$work/out.txt" -o
    "$exe" "$work/chords.txt" "$work/chords.mid" -o
    measure "-m (chords)" "$size" "$exe" -m "$work/chords.mid" "$work/imported.txt" -o
    if command -v csvmidi >/dev/null; then
        make_band "$size" "$work/band.mid"
        measure "-m (band, analysed)" "$size" "$exe" -m "$work/band.mid" "$work/imported.txt" -o
    fi
done
