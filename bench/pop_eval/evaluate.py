#!/usr/bin/env python3
"""Imports real pop arrangements with `vorlax -m` and scores the chords against their
reference annotations by MIREX weighted chord symbol recall:

- root: the share of the reference's chord time (no-chord time left out) where the
  imported chord has the reference's root;
- majmin: the same for root and major/minor family together, over the reference chords
  that have a major or minor third (sus, dim, aug and power chords are left out);
- coverage: the share of that chord time where the import wrote any chord.

Time where the import wrote no chord counts as wrong. Each song is imported twice: the
whole arrangement, and its piano track alone (--tracks with the track named PIANO).

    evaluate.py VORLAX SONG_DIR [--list] [--songs N] [--part full|piano]

SONG_DIR holds NNN.mid and NNN.chords.txt (`start_s end_s Harte-label` per line).
Needs midicsv for the files' tempo maps.
"""
import os
import resource
import re
import subprocess
import sys
import tempfile

NOTE_PC = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
IMPORT_TICKS = 96  # per quarter note in the command file
COLUMN_TICKS = 12

# The major/minor family of a Harte quality (None: left out of majmin).
HARTE_FAMILY = {
    "maj": "maj", "min": "min", "7": "maj", "maj7": "maj", "min7": "min", "maj6": "maj",
    "min6": "min", "minmaj7": "min", "9": "maj", "maj9": "maj", "min9": "min",
}
# The major/minor family of a command-file chord suffix.
SUFFIX_FAMILY = {
    "": "maj", "m": "min", "7": "maj", "m7": "min", "maj7": "maj", "6": "maj", "m6": "min",
    "9": "maj", "m9": "min", "maj9": "maj", "add9": "maj", "madd9": "min", "69": "maj",
    "m69": "min", "11": "maj", "m11": "min", "13": "maj", "m13": "min", "mmaj7": "min",
    "7b9": "maj", "7#9": "maj", "7b5": None, "7#5": None,
}


def pitch_class(text):
    """(pitch class, rest of the text) of a leading note name such as "F#" or "Bb"."""
    pc = NOTE_PC[text[0]]
    rest = text[1:]
    while rest and rest[0] in "#b":
        pc += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return pc % 12, rest


def reference_chord(label):
    """(root, family) of a Harte label; None for N or X."""
    if label in ("N", "X"):
        return None
    root, rest = pitch_class(label)
    quality = rest[1:].split("/")[0] if rest.startswith(":") else "maj"
    quality = quality.split("(")[0]
    return root, HARTE_FAMILY.get(quality)


def imported_chord(name):
    root, rest = pitch_class(name)
    return root, SUFFIX_FAMILY.get(rest.split("/")[0])


def read_reference(path):
    spans = []
    for line in open(path):
        start, end, label = line.split()
        spans.append((float(start), float(end), reference_chord(label)))
    return spans


def tempo_map(midi):
    """(ticks per quarter, [(tick, microseconds per quarter)]) through midicsv."""
    csv = subprocess.run(["midicsv", midi], capture_output=True, text=True,
                         errors="replace").stdout
    division = 480
    tempos = []
    for line in csv.splitlines():
        fields = [f.strip() for f in line.split(",")]
        if len(fields) >= 6 and fields[2] == "Header":
            division = int(fields[5])
        elif len(fields) >= 4 and fields[2] == "Tempo":
            tempos.append((int(fields[1]), int(fields[3])))
    tempos.sort()
    if not tempos or tempos[0][0] != 0:
        tempos.insert(0, (0, 500000))
    return division, tempos


def seconds_of(tick96, division, tempos):
    tick = tick96 * division / IMPORT_TICKS
    seconds = 0.0
    for i, (at, micros) in enumerate(tempos):
        until = tempos[i + 1][0] if i + 1 < len(tempos) else float("inf")
        if tick <= until:
            return seconds + (tick - at) * micros / division / 1e6
        seconds += (until - at) * micros / division / 1e6
    return seconds


def read_strikes(path):
    """(start tick, end tick, chord name) at 96 per quarter of every strike of an imported
    command file; its blocks follow one another from the first bar, silent ones too."""
    strikes = []
    lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    origin = 0
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.startswith("$"):
            i += 1
            continue
        width = len(line.rstrip("\r\n"))
        if i + 1 < len(lines) and lines[i + 1].strip() == "Rest":
            origin += width
            i += 2
            continue
        notes, names = lines[i + 1], [n.strip() for n in lines[i + 2].split(",")]
        k = 0
        for column, char in enumerate(notes):
            if char != "+":
                continue
            end = column + 1
            while end < len(notes) and notes[end] == "#":
                end += 1
            strikes.append(((origin + column) * COLUMN_TICKS, (origin + end) * COLUMN_TICKS,
                            names[k]))
            k += 1
        origin += width
        i += 3
    return strikes


def score(reference, estimate):
    """Seconds of chord time, with a chord written, root right, counted for majmin, and
    majmin right."""
    totals = [0.0] * 5
    # Both lists are in time order: sweep them together.
    j = 0
    for start, end, chord in reference:
        if chord is None or end <= start:
            continue
        totals[0] += end - start
        if chord[1] is not None:
            totals[3] += end - start
        while j < len(estimate) and estimate[j][1] <= start:
            j += 1
        k = j
        while k < len(estimate) and estimate[k][0] < end:
            s, e, guess = estimate[k]
            overlap = min(e, end) - max(s, start)
            k += 1
            if overlap <= 0:
                continue
            totals[1] += overlap
            if guess[0] == chord[0]:
                totals[2] += overlap
                if chord[1] is not None and guess[1] == chord[1]:
                    totals[4] += overlap
    return totals


def piano_track(midi):
    csv = subprocess.run(["midicsv", midi], capture_output=True, text=True,
                         errors="replace").stdout
    for line in csv.splitlines():
        fields = [f.strip() for f in line.split(",", 3)]
        if len(fields) == 4 and fields[2] == "Title_t" and "PIANO" in fields[3].upper():
            return int(fields[0])
    return None


def run_part(exe, folder, names, part, listing, work):
    sums = [0.0] * 5
    seconds = []
    approximated = written = refused = 0
    for name in names:
        midi = os.path.join(folder, name + ".mid")
        out = os.path.join(work, name + ".txt")
        if os.path.exists(out):
            os.remove(out)
        args = [exe, "-m", midi, out]
        if part == "piano":
            track = piano_track(midi)
            if track is None:
                continue
            args += ["--tracks", str(track)]
        # The processor time of the run: the machine may be busy with other work.
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        run = subprocess.run(args, capture_output=True, text=True, errors="replace")
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        seconds.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
        if run.returncode != 0:
            refused += 1
            print("%s: import refused: %s" % (name, (run.stdout + run.stderr).strip()))
            continue
        match = re.search(r"Approximated ([\d,]+) of ([\d,]+)", run.stderr)
        if match:
            approximated += int(match.group(1).replace(",", ""))
        division, tempos = tempo_map(midi)
        strikes = read_strikes(out)
        written += len(strikes)
        estimate = [(seconds_of(s, division, tempos), seconds_of(e, division, tempos),
                     imported_chord(n)) for s, e, n in strikes]
        result = score(read_reference(os.path.join(folder, name + ".chords.txt")), estimate)
        for k in range(5):
            sums[k] += result[k]
        if listing:
            print("%s %-5s root %5.1f%%  majmin %5.1f%%  coverage %5.1f%%" % (
                name, part, 100 * result[2] / result[0], 100 * result[4] / max(result[3], 1e-9),
                100 * result[1] / result[0]))
    seconds.sort()
    return {
        "songs": len(seconds), "refused": refused,
        "root": sums[2] / sums[0], "majmin": sums[4] / sums[3], "coverage": sums[1] / sums[0],
        "approximated": approximated / max(written, 1), "chords": written,
        "median_ms": 1000 * seconds[len(seconds) // 2], "slowest_ms": 1000 * seconds[-1],
        "mean_ms": 1000 * sum(seconds) / len(seconds),
    }


def main():
    exe, folder = sys.argv[1], sys.argv[2]
    listing = "--list" in sys.argv
    names = sorted(f[:-4] for f in os.listdir(folder)
                   if f.endswith(".mid") and os.path.exists(os.path.join(folder, f[:-4] + ".chords.txt")))
    if "--songs" in sys.argv:
        names = names[:int(sys.argv[sys.argv.index("--songs") + 1])]
    parts = ["full", "piano"]
    if "--part" in sys.argv:
        parts = [sys.argv[sys.argv.index("--part") + 1]]
    print("%-6s %5s %7s %7s %7s %9s %8s %8s %8s" % (
        "part", "songs", "root", "majmin", "cover", "approx.", "refused", "mean ms", "max ms"))
    print("(ms: processor time of a whole program run per song)")
    with tempfile.TemporaryDirectory() as work:
        for part in parts:
            r = run_part(exe, folder, names, part, listing, work)
            print("%-6s %5d %7.3f %7.3f %7.3f %8.1f%% %8d %8.1f %8.1f" % (
                part, r["songs"], r["root"], r["majmin"], r["coverage"], 100 * r["approximated"],
                r["refused"], r["mean_ms"], r["slowest_ms"]))


if __name__ == "__main__":
    main()
