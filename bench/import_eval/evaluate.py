#!/usr/bin/env python3
"""Imports every MIDI file of the evaluation material with `vorlax -m` and measures the
chords against the truth of the chord sheets, as the MIREX weighted chord symbol
recall does: the share of the chord time whose root matches, and whose root and
major/minor quality match (chords that are neither major nor minor, such as m7b5 or
sus4, are left out of the second figure). A time with no chord written counts as
wrong.

    evaluate.py VORLAX MATERIAL_DIR [--list]
"""
import os
import re
import subprocess
import sys
import time

import chords

IMPORT_TICKS = 96  # per quarter note in the command file
FILE_TICKS = 480
RULER_BAR = 32
COLUMN_TICKS = 12


def read_truth(path):
    spans = []
    for line in open(path):
        start, end, name = line.split()
        spans.append((int(start) * IMPORT_TICKS // FILE_TICKS,
                      int(end) * IMPORT_TICKS // FILE_TICKS, name))
    return spans


def estimated_quality(name):
    """The major/minor quality of a written chord name, None for other types."""
    try:
        return chords.quality(name)
    except ValueError:
        return None


def read_strikes(path):
    """(start tick, end tick, chord name) of every strike of an imported command file;
    blocks are placed by their "# bars" comment, or one after the other without one."""
    strikes = []
    lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    next_bar = 0
    pending_bar = None
    i = 0
    while i < len(lines):
        line = lines[i]
        match = re.match(r"# bars? (\d+)", line)
        if match:
            pending_bar = int(match.group(1)) - 1
        if line.startswith("$ . . ."):
            bars = len(line.rstrip()) // RULER_BAR + (1 if len(line.rstrip()) % RULER_BAR else 0)
            bar = pending_bar if pending_bar is not None else next_bar
            if lines[i + 1].strip() == "Rest":
                next_bar = bar + bars
                pending_bar = None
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
                origin = bar * RULER_BAR * COLUMN_TICKS
                strikes.append((origin + column * COLUMN_TICKS, origin + end * COLUMN_TICKS, names[k]))
                k += 1
            next_bar = bar + bars
            pending_bar = None
            i += 3
            continue
        i += 1
    return strikes


def score(truth, strikes):
    """Ticks of chord time, ticks with the root right, ticks counted for major/minor and
    ticks with root and quality right."""
    end = max(e for _, e, _ in truth)
    estimate = [None] * (end + 1)
    for s, e, name in strikes:
        for t in range(max(s, 0), min(e, end)):
            estimate[t] = name
    total = root_ok = majmin_total = majmin_ok = 0
    for s, e, name in truth:
        true_root, true_quality = chords.root(name), chords.quality(name)
        for t in range(s, e):
            total += 1
            guess = estimate[t]
            right_root = guess is not None and chords.root(guess) == true_root
            root_ok += right_root
            if true_quality is not None:
                majmin_total += 1
                majmin_ok += right_root and estimated_quality(guess) == true_quality
    return total, root_ok, majmin_total, majmin_ok


def main():
    exe, material = sys.argv[1], sys.argv[2]
    listing = "--list" in sys.argv
    names = sorted(f[:-4] for f in os.listdir(material) if f.endswith(".mid"))
    groups = {}
    seconds = []
    approximated = chords_written = 0
    for name in names:
        out = os.path.join(material, name + ".txt")
        if os.path.exists(out):
            os.remove(out)
        began = time.perf_counter()
        run = subprocess.run([exe, "-m", os.path.join(material, name + ".mid"), out],
                             capture_output=True, text=True)
        seconds.append(time.perf_counter() - began)
        if run.returncode != 0:
            print("%s: import failed: %s" % (name, run.stdout.strip()))
            continue
        match = re.search(r"Approximated ([\d,]+) of ([\d,]+)", run.stderr)
        strikes = read_strikes(out)
        if match:
            approximated += int(match.group(1).replace(",", ""))
        chords_written += len(strikes)
        result = score(read_truth(os.path.join(material, name + ".truth")), strikes)
        style = open(os.path.join(material, name + ".style")).read().split()
        source = "abc2midi" if name.endswith("-abc") else "mma"
        for key in ["all", source] + ["+" + s for s in style]:
            groups.setdefault(key, [0, 0, 0, 0, 0])
            groups[key][0] += 1
            for k in range(4):
                groups[key][k + 1] += result[k]
        if listing:
            print("%-28s root %5.1f%%  maj/min %5.1f%%  %s" % (
                name, 100.0 * result[1] / result[0],
                100.0 * result[3] / max(result[2], 1), " ".join(style)))
    print("%-12s %6s %8s %9s" % ("material", "files", "root", "maj/min"))
    for key in ["all", "mma", "abc2midi", "+legato", "+pedal", "+counter", "+format0"]:
        if key not in groups:
            continue
        files, total, root_ok, majmin_total, majmin_ok = groups[key]
        print("%-12s %6d %7.1f%% %8.1f%%" % (key, files, 100.0 * root_ok / total,
                                               100.0 * majmin_ok / max(majmin_total, 1)))
    seconds.sort()
    print("chords written: %d, approximated: %d" % (chords_written, approximated))
    print("import time per file (whole program run): median %.1f ms, slowest %.1f ms" % (
        1000 * seconds[len(seconds) // 2], 1000 * seconds[-1]))


if __name__ == "__main__":
    main()
