#!/usr/bin/env python3
"""Checks vorlax -x against an independent iReal Pro reader (the npm package
"ireal-reader", found through VORLAX_IREAL_READER or node's own search path) on charts
made at random: the same number of bars in playing order and the same chords, root by
root, in the same order. Skipped (77) where node or the reader is missing.

usage: ireal_oracle_test.py VORLAX
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_ireal_link  # noqa: E402

SKIP = 77
PITCH = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
QUALITIES = ["", "^7", "-7", "7", "h7", "o7", "-6", "6", "9", "7b9", "sus", "7sus", "+", "-^7",
             "13", "7alt", "^9", "-9", "2", "69"]
ROOTS = ["C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]


def root_class(name):
    pitch = PITCH[name[0]]
    if len(name) > 1 and name[1] == "b":
        pitch -= 1
    if len(name) > 1 and name[1] == "#":
        pitch += 1
    return pitch % 12


def reader_path():
    given = os.environ.get("VORLAX_IREAL_READER")
    if given:
        return given
    try:
        found = subprocess.run(["node", "-e", "console.log(require.resolve('ireal-reader'))"],
                               capture_output=True, text=True, check=False)
    except OSError:
        return None
    return found.stdout.strip() if found.returncode == 0 else None


def random_bar(rng, beats):
    count = rng.choice([1, 1, 1, 2, 2] + ([beats] if beats <= 4 else []))
    return " ".join(rng.choice(ROOTS) + rng.choice(QUALITIES) for _ in range(count)) + " "


def random_chart(rng, index):
    beats = rng.choice([4, 4, 3])
    music = "[T%d4*A" % beats
    bars = [random_bar(rng, beats) for _ in range(rng.randint(2, 12))]
    music += "|".join(bars) + "]"
    if rng.random() < 0.6:
        # A repeat with two endings.
        body = [random_bar(rng, beats) for _ in range(rng.randint(1, 4))]
        first = random_bar(rng, beats)
        second = random_bar(rng, beats)
        music += "{*B" + "|".join(body) + "|N1" + first + "}|N2" + second + "]"
    if rng.random() < 0.5:
        music += "[*C" + "|".join(random_bar(rng, beats) for _ in range(rng.randint(1, 6))) + "|x "
    music += "Z"
    return {"title": "Random %d" % index, "music": music, "bpm": rng.choice([0, 90, 160])}


def our_roots(text):
    """The roots of the chords a command file strikes, repeats of one chord collapsed,
    and its number of bars."""
    roots = []
    bars = 0
    for line in text.splitlines():
        match = re.match(r"# (?:\w, )?bars? (\d+)(?:-(\d+))?", line)
        if match:
            bars = int(match.group(2) or match.group(1))
            continue
        if not line or line[0] in "#+$ " or line.startswith("Rest"):
            continue
        for name in line.split(", "):
            pitch = root_class(name)
            if not roots or roots[-1] != pitch:
                roots.append(pitch)
    return roots, bars


def oracle_roots(song):
    roots = []
    for measure in song["music"]["measures"]:
        for chord in measure:
            if chord is None:
                continue
            pitch = root_class(chord)
            if not roots or roots[-1] != pitch:
                roots.append(pitch)
    return roots, len(song["music"]["measures"])


def main():
    vorlax = sys.argv[1]
    reader = reader_path()
    if not reader:
        print("ireal-reader not found: skipped")
        return SKIP
    rng = random.Random(20261217)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for index in range(60):
            chart = random_chart(rng, index)
            link = make_ireal_link.link([chart])
            source = os.path.join(folder, "chart.html")
            with open(source, "w", encoding="utf-8") as out:
                out.write('<a href="%s">chart</a>\n' % link)
            oracle = subprocess.run(
                ["node", "-e", "const r=require(process.argv[1]);const fs=require('fs');"
                 "console.log(JSON.stringify(r(fs.readFileSync(process.argv[2],'utf8'))))",
                 reader, source], capture_output=True, text=True, check=True)
            expected = oracle_roots(json.loads(oracle.stdout)["songs"][0])
            written = os.path.join(folder, "song.txt")
            run = subprocess.run([vorlax, "-x", source, written, "-o"], capture_output=True,
                                 text=True, check=False)
            if run.returncode != 0:
                print("FAIL %s: exit %d %s" % (chart["music"], run.returncode, run.stderr))
                failures += 1
                continue
            with open(written, encoding="utf-8") as text:
                got = our_roots(text.read())
            if got != expected:
                print("FAIL %s:\n  ours   %s\n  oracle %s" % (chart["music"], got, expected))
                failures += 1
            render = subprocess.run([vorlax, written, os.path.join(folder, "song.mid"), "-o"],
                                    capture_output=True, text=True, check=False)
            if render.returncode != 0:
                print("FAIL render of %s: %s" % (chart["music"], render.stderr))
                failures += 1
    print("%d of 60 charts differ from the oracle" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
