#!/usr/bin/env python3
"""Writes the iReal Pro part of the chart corpus: a playlist of 10 songs by the public
link format (tests/data/charts/corpus/ireal_playlist.html), with the bars of each song
in playing order beside it (ireal_NN.expected, as make_chart_corpus.py writes them).

Usage: make_ireal_corpus.py OUT_DIR   (the draws are seeded)

The forms: a repeat, first and second endings, D.C. al Fine, D.S. al Coda, a change
of metre; the chords go through every chord type of the table in iReal's spelling.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_chart_corpus import KINDS, ROOTS  # noqa: E402
from make_ireal_link import link  # noqa: E402

SPECIAL = {"m7b5": "h7", "mMaj7": "-^7", "dim": "o", "dim7": "o7", "aug": "+"}


def ireal_quality(suffix):
    if suffix in SPECIAL:
        return SPECIAL[suffix]
    if suffix.startswith("maj"):
        return "^" + suffix[3:]
    if suffix.startswith("m"):
        return "-" + suffix[1:]
    return suffix


class Draw:
    def __init__(self, rng):
        self.rng, self.next = rng, 0

    def chord(self):
        suffix = KINDS[self.next % len(KINDS)][0]
        self.next += 1
        root = self.rng.choice(ROOTS)
        return root + ireal_quality(suffix), root + suffix


def bar(draw, metre, rng):
    """(iReal text of the bar's chords, expected line)."""
    two = metre == (4, 4) and rng.random() < 0.4
    first = draw.chord()
    if not two:
        return first[0], [(0, first[1])]
    second = draw.chord()
    return f"{first[0]} {second[0]}", [(0, first[1]), (16, second[1])]


def song(index, rng, draw):
    form = ["repeat", "endings", "dc_fine", "ds_coda", "metre_change"][index % 5]
    metre = (4, 4) if index < 5 else (3, 4)
    bars = [bar(draw, metre, rng) for _ in range(10)]
    text = lambda i: bars[i][0]
    if form == "repeat":
        music = "{" + "|".join(text(i) for i in range(4)) + "}" + \
                "[" + "|".join(text(i) for i in range(4, 8)) + " Z"
        order = [0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7]
    elif form == "endings":
        music = "{" + "|".join(text(i) for i in range(3)) + f"|N1{text(3)} }}|N2{text(4)} " + \
                "][" + "|".join(text(i) for i in range(5, 8)) + " Z"
        order = [0, 1, 2, 3, 0, 1, 2, 4, 5, 6, 7]
    elif form == "dc_fine":
        music = "[" + "|".join(text(i) for i in range(3)) + f"|{text(3)}<Fine>|" + \
                "|".join(text(i) for i in range(4, 7)) + f"|<D.C. al Fine>{text(7)} Z"
        order = [0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3]
    elif form == "ds_coda":
        music = f"[{text(0)}|S{text(1)}|{text(2)}|{text(3)} Q|{text(4)}|" + \
                f"{text(5)} <D.S. al Coda>][Q{text(6)}|{text(7)} Z"
        order = [0, 1, 2, 3, 4, 5, 1, 2, 3, 6, 7]
    else:
        other = (3, 4) if metre == (4, 4) else (4, 4)
        changed = [bar(draw, other, rng) for _ in range(2)]
        bars[4], bars[5] = changed
        music = "[" + "|".join(text(i) for i in range(4)) + \
                f"|T{other[0]}{other[1]}{text(4)}|{text(5)}|T{metre[0]}{metre[1]}" + \
                "|".join(text(i) for i in range(6, 8)) + " Z"
        order = list(range(8))
    beats = f"T{metre[0]}{metre[1]}"
    music = music[0] + beats + music[1:]
    lines = []
    for i in order:
        m = metre
        if form == "metre_change" and i in (4, 5):
            m = (3, 4) if metre == (4, 4) else (4, 4)
        lines.append(f"{m[0]}/{m[1]} " + " ".join(f"{c}:{n}" for c, n in bars[i][1]))
    return {"title": f"Corpus tune {index + 1:02d}", "music": music}, "\n".join(lines) + "\n"


def main():
    out = sys.argv[1]
    rng = random.Random(33)
    draw = Draw(rng)
    songs = []
    for index in range(10):
        data, expected = song(index, rng, draw)
        songs.append(data)
        with open(os.path.join(out, f"ireal_{index + 1:02d}.expected"), "w") as f:
            f.write(expected)
    url = link({"playlist": "Corpus playlist", "songs": songs})
    with open(os.path.join(out, "ireal_playlist.html"), "w") as f:
        f.write(f'<html><body><a href="{url}">Corpus playlist</a></body></html>\n')
    print(f"{draw.next} chords over {len(KINDS)} chord types")


if __name__ == "__main__":
    main()
