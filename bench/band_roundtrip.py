#!/usr/bin/env python3
"""How much of the chord time of a band render comes back through -m.

Renders every bundled example (those that play chords: no melody, no arpeggio) in
every style that fits its metre, reads each band file back with -m (default options),
renders what came back without the band, and compares, over every 32nd-note column
where the original chords sound, the pitch classes of the original chord with those of
the chord in force in the file read back.

    bench/band_roundtrip.py [build/vorlax]
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VORLAX = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "vorlax")
EXAMPLES = ["plain", "minimal", "chord_colours", "humanised", "random_chords",
            "generator_source", "waltz", "ballad68"]
# Each style's metre and swing: the chords as written are swung like the band's.
STYLES = {"pop": ("4/4", 0), "rock": ("4/4", 0), "funk": ("4/4", 0), "swing": ("4/4", 60),
          "jazzballad": ("4/4", 50), "bossa": ("4/4", 0), "reggae": ("4/4", 0),
          "waltz": ("3/4", 0), "ballad68": ("6/8", 0)}
COLUMN = 12  # ticks of a 32nd note


def read_var(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, at


def notes_of(path):
    """(on, off, key) of every note on channels other than 10, over all tracks."""
    data = open(path, "rb").read()
    at = 14
    notes = []
    while at < len(data):
        length = int.from_bytes(data[at + 4:at + 8], "big")
        end = at + 8 + length
        at += 8
        tick = 0
        status = 0
        sounding = {}
        while at < end:
            delta, at = read_var(data, at)
            tick += delta
            if data[at] & 0x80:
                status = data[at]
                at += 1
            if status == 0xFF:
                kind = data[at]
                length, at = read_var(data, at + 1)
                at += length
                continue
            if status in (0xF0, 0xF7):
                length, at = read_var(data, at)
                at += length
                continue
            kind = status & 0xF0
            channel = status & 0x0F
            size = 1 if kind in (0xC0, 0xD0) else 2
            key, velocity = data[at], data[at + 1] if size == 2 else 0
            at += size
            if channel == 9 or kind not in (0x80, 0x90):
                continue
            if kind == 0x90 and velocity > 0:
                sounding.setdefault((channel, key), []).append(tick)
            elif sounding.get((channel, key)):
                notes.append((sounding[(channel, key)].pop(0), tick, key))
        at = end
    return notes


def strikes(path):
    """The chord part's strikes: start tick -> pitch classes, and the ticks it sounds."""
    chords = {}
    sounding = set()
    for on, off, key in notes_of(path):
        chords.setdefault(on, set()).add(key % 12)
        for column in range(on // COLUMN, off // COLUMN):
            sounding.add(column)
    return chords, sounding


def in_force(chords):
    ticks = sorted(chords)
    return ticks, [frozenset(chords[t]) for t in ticks]


def run(*args, cwd):
    return subprocess.run([VORLAX, *args], cwd=cwd, capture_output=True, text=True)


def main():
    right = total = 0
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for example in EXAMPLES:
            lines = open(os.path.join(ROOT, "examples", example + ".txt")).read().splitlines()
            metre = "4/4"
            for line in lines:
                m = re.match(r"\+\s*TimeSignature\s*=\s*(\S+)", line)
                if m:
                    metre = m.group(1)
            first = next(i for i, l in enumerate(lines) if l.startswith("+"))
            for style, (fits, swing) in STYLES.items():
                if fits != metre:
                    continue
                band = lines[:first] + ["+Style = " + style] + lines[first:]
                open(os.path.join(work, "band.txt"), "w").write("\n".join(band) + "\n")
                # The chords as written: no offsets, stagger or strum to blur their starts.
                plain = [l for l in lines if not re.match(
                    r"\+\s*(RandNote|NoteStagger|FunkStrum)", l)]
                plain = plain[:first] + ["+Swing = %d" % swing] + plain[first:]
                open(os.path.join(work, "alone.txt"), "w").write("\n".join(plain) + "\n")
                for name in ("band", "alone"):
                    result = run(name + ".txt", name + ".mid", "-o", "--seed", "1", cwd=work)
                    assert result.returncode == 0, result.stdout + result.stderr
                source = os.environ.get("ROUNDTRIP_SOURCE", "band")
                if os.path.exists(os.path.join(work, "back.txt")):
                    os.remove(os.path.join(work, "back.txt"))  # -o would append to it
                result = run("-m", source + ".mid", "back.txt", cwd=work)
                assert result.returncode == 0, result.stdout + result.stderr
                result = run("back.txt", "back.mid", "-o", cwd=work)
                assert result.returncode == 0, result.stdout + result.stderr
                original, sounding = strikes(os.path.join(work, "alone.mid"))
                back, _ = strikes(os.path.join(work, "back.mid"))
                o_ticks, o_sets = in_force(original)
                b_ticks, b_sets = in_force(back)
                ok = count = 0
                oi = bi = -1
                for column in sorted(sounding):
                    tick = column * COLUMN
                    while oi + 1 < len(o_ticks) and o_ticks[oi + 1] <= tick:
                        oi += 1
                    while bi + 1 < len(b_ticks) and b_ticks[bi + 1] <= tick:
                        bi += 1
                    count += 1
                    if oi >= 0 and bi >= 0 and o_sets[oi] == b_sets[bi]:
                        ok += 1
                rows.append((example, style, 100.0 * ok / max(count, 1)))
                right += ok
                total += count
    for example, style, share in rows:
        print(f"{example:18} {style:11} {share:6.1f} %")
    print(f"{'all':18} {'':11} {100.0 * right / max(total, 1):6.1f} % of the chord time")


if __name__ == "__main__":
    main()
