#!/usr/bin/env python3
"""How smoothly each +Voicing mode moves from chord to chord, beside mma's optimal voicing.

Every tune of the corpus is played one chord a bar: by build/vorlax in each mode and by
mma with `Voicing Mode=Optimal` on a whole-note chord track. The notes struck in each bar
of the written MIDI files are the chord; per tune and mode the three figures are

  motion   for a change A -> B: (for each note of A the distance to the nearest note of
           B, plus for each note of B the distance to the nearest note of A) divided by
           (notes of A + notes of B), in semitones; the mean over every change
  top leap |highest note of A - highest note of B|; the mean over every change
  span     highest - lowest note over the tune; the mean over the tunes

Two corpora, each with its own table: the jazz standards of
bench/voicing/standards.txt (four-note chords, mostly one a bar), and the rest: the
chord lines of the song files among mma's own examples (/usr/share/doc/mma/examples),
the chord sheets of the import evaluation (bench/import_eval/songs.txt) and the
progressions of bench/voicing/progressions.txt (mostly triads).
A chord repeated in the next bar is one chord. A tune with a chord either program
refuses is left out of every column. Last, the floor: the least mean motion that any
sequence of close voicings of every chord tone reaches on the same tunes.

  bench/voicing/measure.py [--exe build/vorlax] [--list]
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MMA_EXAMPLES = "/usr/share/doc/mma/examples"
MODES = ["root", "close", "drop2", "shell", "spread"]
RULER = "$ . . . | . . . | . . . | . . . "
WHOLE_BAR = "+###############################"
CHORD_TOKEN = re.compile(r"^[A-G][b#]?[^\s@]*$")


def mma_song_tunes():
    """(name, chords) of every numbered bar line of mma's example song files."""
    tunes = []
    for path in sorted(glob.glob(os.path.join(MMA_EXAMPLES, "**", "*.mma"), recursive=True)):
        chords = []
        with open(path, encoding="latin-1") as f:
            for line in f:
                line = line.split("//")[0]
                line = re.sub(r"\[[^\]]*\]|\{[^}]*\}", " ", line)
                m = re.match(r"^\s*\d+[a-z]?\s+(.*)$", line)
                if not m:
                    continue
                for token in m.group(1).split():
                    token = token.split("@")[0]
                    if token == "/" and chords:
                        continue
                    if token.lower().startswith("z"):
                        continue
                    if CHORD_TOKEN.match(token):
                        chords.append(token)
        tunes.append(("mma:" + os.path.relpath(path, MMA_EXAMPLES), chords))
    return tunes


def sheet_tunes(path, prefix):
    """(name, chords) of a file of '== title' headers and bars separated by '|'."""
    tunes = []
    name = None
    chords = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#") or not line:
                continue
            if line.startswith("=="):
                if name:
                    tunes.append((name, chords))
                name = prefix + line[2:].split(";")[0].strip()
                chords = []
                continue
            for bar in line.split("|"):
                chords.extend(bar.split())
    if name:
        tunes.append((name, chords))
    return tunes


def changes_only(chords):
    out = []
    for chord in chords:
        if not out or out[-1] != chord:
            out.append(chord)
    return out


def note_ons(midi_path):
    """(tick, key) of every sounding note-on, and the ticks a quarter note."""
    csv = subprocess.run(["midicsv", midi_path], capture_output=True, text=True, check=True)
    division = 96
    notes = []
    for line in csv.stdout.splitlines():
        fields = [x.strip() for x in line.split(",")]
        if len(fields) > 2 and fields[2] == "Header":
            division = int(fields[5])
        elif len(fields) > 5 and fields[2] == "Note_on_c" and int(fields[5]) > 0:
            notes.append((int(fields[1]), int(fields[4])))
    return notes, division


def bars_of(midi_path, count):
    """The keys struck in each of the first `count` bars of 4/4."""
    notes, division = note_ons(midi_path)
    bars = [[] for _ in range(count)]
    for tick, key in notes:
        bar = tick // (4 * division)
        if bar < count:
            bars[bar].append(key)
    return [sorted(set(b)) for b in bars]


def render_vorlax(exe, chords, mode, work):
    text = ["# voicing benchmark", "+Voicing=" + mode, ""]
    for chord in chords:
        text += [RULER, WHOLE_BAR, chord, ""]
    src = os.path.join(work, "tune.txt")
    out = os.path.join(work, "tune.mid")
    with open(src, "w") as f:
        f.write("\n".join(text))
    run = subprocess.run([exe, src, out, "-o"], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    return bars_of(out, len(chords))


def render_mma(chords, work):
    text = ["Tempo 120", "Time 4", "Begin Chord", "  Voice Piano1",
            "  Sequence { 1 1 90 }", "  Voicing Mode=Optimal", "End"]
    for n, chord in enumerate(chords, 1):
        text.append("%d %s" % (n, chord))
    src = os.path.join(work, "tune.mma")
    out = os.path.join(work, "tune_mma.mid")
    with open(src, "w") as f:
        f.write("\n".join(text) + "\n")
    run = subprocess.run(["mma", src, "-f", out], capture_output=True, text=True)
    if run.returncode != 0 or "Error" in run.stdout or not os.path.exists(out):
        return None
    return bars_of(out, len(chords))


def figures(bars):
    """(sum of motion, sum of top leap, number of changes, span) of one rendered tune."""
    motion = leap = 0.0
    changes = 0
    for a, b in zip(bars, bars[1:]):
        if not a or not b:
            continue
        near = sum(min(abs(x - y) for y in b) for x in a) + sum(min(abs(x - y) for y in a) for x in b)
        motion += near / (len(a) + len(b))
        leap += abs(max(a) - max(b))
        changes += 1
    keys = [k for bar in bars for k in bar]
    return motion, leap, changes, (max(keys) - min(keys)) if keys else 0


def close_stacks(classes, low, high):
    """Every close stack of the pitch classes with its lowest key from low to high."""
    classes = sorted(set(classes))
    for first in range(len(classes)):
        lowest = high - ((high - classes[first]) % 12)
        while lowest >= low:
            key = lowest
            stack = [key]
            for step in range(1, len(classes)):
                pc = classes[(first + step) % len(classes)]
                key += 1 + ((pc - key - 1) % 12)
                stack.append(key)
            yield stack
            lowest -= 12


def best_close_motion(bars, slash):
    """(sum of motion, changes): the smallest total motion any sequence of close voicings
    of the tune's chords reaches, found by dynamic programming over every inversion and
    octave, with no window: a floor for every close voicing."""
    layers = []
    for keys, has_bass in zip(bars, slash):
        upper = keys[1:] if has_bass else keys
        layer = []
        for stack in close_stacks([k % 12 for k in upper], 36, 96):
            if has_bass:
                low = stack[0] - 1
                stack = [low - ((low - keys[0] % 12) % 12)] + stack
            layer.append(stack)
        layers.append(layer)
    cost = [0.0] * len(layers[0])
    for prev, layer in zip(layers, layers[1:]):
        cost = [min(c + motion_of(a, b) for c, a in zip(cost, prev)) for b in layer]
    return min(cost), len(layers) - 1


def motion_of(a, b):
    near = sum(min(abs(x - y) for y in b) for x in a) + sum(min(abs(x - y) for y in a) for x in b)
    return near / (len(a) + len(b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "vorlax"))
    parser.add_argument("--list", action="store_true", help="print every tune's figures")
    args = parser.parse_args()

    tunes = [("jazz standards", t) for t in sheet_tunes(os.path.join(HERE, "standards.txt"), "jazz:")]
    other = mma_song_tunes()
    other += sheet_tunes(os.path.join(ROOT, "bench", "import_eval", "songs.txt"), "sheet:")
    other += sheet_tunes(os.path.join(HERE, "progressions.txt"), "prog:")
    tunes += [("mma songs, chord sheets and progressions", t) for t in other]
    for corpus in dict.fromkeys(c for c, _ in tunes):
        measure(args, corpus, [t for c, t in tunes if c == corpus])


def measure(args, corpus, tunes):
    columns = MODES + ["mma"]
    totals = {c: [0.0, 0.0, 0, 0.0] for c in columns}
    floor = [0.0, 0]
    kept = 0
    dropped = []
    with tempfile.TemporaryDirectory() as work:
        for name, chords in tunes:
            chords = changes_only(chords)
            if len(chords) < 2:
                continue
            rendered = {"mma": render_mma(chords, work)}
            for mode in MODES:
                rendered[mode] = render_vorlax(args.exe, chords, mode, work)
            refused = [c for c in columns if rendered[c] is None]
            if refused:
                dropped.append((name, refused))
                continue
            kept += 1
            slash = ["/" in chord for chord in chords]
            best, changes = best_close_motion(rendered["root"], slash)
            floor[0] += best
            floor[1] += changes
            for c in columns:
                motion, leap, changes, span = figures(rendered[c])
                t = totals[c]
                t[0] += motion
                t[1] += leap
                t[2] += changes
                t[3] += span
                if args.list:
                    print("%-40s %-6s motion %.2f leap %.2f span %d" %
                          (name, c, motion / max(changes, 1), leap / max(changes, 1), span))
    changes = totals["root"][2]
    print("%s: %d tunes, %d chord changes (%d tunes left out: a chord refused)" %
          (corpus, kept, changes, len(dropped)))
    for name, refused in dropped:
        print("  left out %s (refused by %s)" % (name, ", ".join(refused)), file=sys.stderr)
    print("| %-22s | %8s | %9s | %5s |" % ("voicing", "motion", "top leap", "span"))
    print("|%s|%s|%s|%s|" % ("-" * 24, "-" * 10, "-" * 11, "-" * 7))
    for c in columns:
        t = totals[c]
        label = "mma Voicing Mode=Optimal" if c == "mma" else "vorlax +Voicing=" + c
        print("| %-22s | %8.2f | %9.2f | %5.1f |" %
              (label, t[0] / max(t[2], 1), t[1] / max(t[2], 1), t[3] / max(kept, 1)))
    print("The least motion any sequence of close voicings of every chord tone reaches: %.2f" %
          (floor[0] / max(floor[1], 1)))
    print()


if __name__ == "__main__":
    main()
