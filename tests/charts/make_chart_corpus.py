#!/usr/bin/env python3
"""Writes the chart corpus of tests/data/charts/corpus/: 20 lead sheets as MusicXML,
each saved again by MuseScore 3 (mscore3 -o), with the bars a band plays in their
playing order beside it (NN.expected: one bar a line, "4/4 0:Cmaj7 16:A7b9").

Usage: make_chart_corpus.py OUT_DIR   (needs mscore3; the draws are seeded)

The forms cover repeats, first and second endings, D.C. al Fine, D.S. al Coda and
metre changes; the chords cycle through every chord type of the table (with slash
chords and N.C.), written as MusicXML kinds with their degrees.
"""
import os
import random
import subprocess
import sys
import tempfile

# The table's chord types: suffix, MusicXML kind, degrees (type, value, alter).
KINDS = [
    ("", "major", []), ("7", "dominant", []), ("maj7", "major-seventh", []),
    ("9", "dominant-ninth", []), ("maj9", "major-ninth", []),
    ("add9", "major", [("add", 9, 0)]), ("sus2", "suspended-second", []),
    ("7sus2", "suspended-second", [("add", 7, 0)]), ("sus4", "suspended-fourth", []),
    ("7sus4", "suspended-fourth", [("add", 7, 0)]), ("m", "minor", []),
    ("m7", "minor-seventh", []), ("m9", "minor-ninth", []),
    ("madd9", "minor", [("add", 9, 0)]), ("dim", "diminished", []),
    ("dim7", "diminished-seventh", []), ("m7b5", "half-diminished", []),
    ("5", "power", []), ("6", "major-sixth", []), ("m6", "minor-sixth", []),
    ("69", "major-sixth", [("add", 9, 0)]), ("m69", "minor-sixth", [("add", 9, 0)]),
    ("aug", "augmented", []), ("m#5", "minor", [("alter", 5, 1)]),
    ("7#5", "augmented-seventh", []), ("maj7#5", "major-seventh", [("alter", 5, 1)]),
    ("7b5", "dominant", [("alter", 5, -1)]), ("maj7b5", "major-seventh", [("alter", 5, -1)]),
    ("mMaj7", "major-minor", []), ("m7b9", "minor-seventh", [("add", 9, -1)]),
    ("7b9", "dominant", [("add", 9, -1)]), ("7#9", "dominant", [("add", 9, 1)]),
    ("7#11", "dominant", [("add", 11, 1)]), ("7b13", "dominant", [("add", 13, -1)]),
    ("7alt", "dominant", [("subtract", 5, 0), ("add", 9, -1), ("add", 9, 1), ("add", 13, -1)]),
    ("7#5#9", "augmented-seventh", [("add", 9, 1)]),
    ("7b9#5", "augmented-seventh", [("add", 9, -1)]),
    ("7b5b9", "dominant", [("alter", 5, -1), ("add", 9, -1)]),
    ("7b5#9", "dominant", [("alter", 5, -1), ("add", 9, 1)]),
    ("7b9b13", "dominant", [("add", 9, -1), ("add", 13, -1)]),
    ("7b9#11", "dominant", [("add", 9, -1), ("add", 11, 1)]),
    ("7#9#11", "dominant", [("add", 9, 1), ("add", 11, 1)]),
    ("7b9#9", "dominant", [("add", 9, -1), ("add", 9, 1)]),
    ("9#11", "dominant-ninth", [("add", 11, 1)]), ("9b5", "dominant-ninth", [("alter", 5, -1)]),
    ("9#5", "dominant-ninth", [("alter", 5, 1)]), ("maj7#11", "major-seventh", [("add", 11, 1)]),
    ("maj9#11", "major-ninth", [("add", 11, 1)]), ("11", "dominant-11th", [("subtract", 3, 0)]),
    ("m11", "minor-11th", []), ("13", "dominant-13th", [("subtract", 11, 0)]),
    ("m13", "minor-13th", []), ("maj13", "major-13th", [("subtract", 11, 0)]),
    ("13b9", "dominant-13th", [("alter", 9, -1), ("subtract", 11, 0)]),
    ("13#9", "dominant-13th", [("alter", 9, 1), ("subtract", 11, 0)]),
    ("13#11", "dominant-13th", [("alter", 11, 1)]),
    ("9sus4", "suspended-fourth", [("subtract", 5, 0), ("add", 7, 0), ("add", 9, 0)]),
    ("13sus4", "suspended-fourth",
     [("subtract", 5, 0), ("add", 7, 0), ("add", 9, 0), ("add", 13, 0)]),
    ("7b9sus4", "suspended-fourth", [("add", 7, 0), ("add", 9, -1)]),
    ("7b13sus4", "suspended-fourth", [("add", 7, 0), ("add", 13, -1)]),
    ("mb6", "minor", [("add", 6, -1)]), ("add11", "major", [("add", 11, 0)]),
]
ROOTS = ["C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]
METRES = [(4, 4), (3, 4), (6, 8), (4, 4), (2, 4)]
FORMS = ["repeat", "endings", "dc_fine", "ds_coda", "metre_change"]


def spelled(name):
    step, alter = name[0], {"#": 1, "b": -1}.get(name[1:2], 0)
    return step, alter


class Chords:
    def __init__(self, rng):
        self.rng, self.next = rng, 0

    def draw(self):
        suffix, kind, degrees = KINDS[self.next % len(KINDS)]
        self.next += 1
        root = self.rng.choice(ROOTS)
        bass = None
        if self.rng.random() < 0.1:
            bass = self.rng.choice(ROOTS)
            if bass == root:
                bass = None
        name = root + suffix + ("/" + bass if bass else "")
        step, alter = spelled(root)
        xml = f"<harmony><root><root-step>{step}</root-step>"
        if alter:
            xml += f"<root-alter>{alter}</root-alter>"
        xml += f"</root><kind text=\"{suffix}\">{kind}</kind>"
        if bass:
            bstep, balter = spelled(bass)
            xml += f"<bass><bass-step>{bstep}</bass-step>"
            if balter:
                xml += f"<bass-alter>{balter}</bass-alter>"
            xml += "</bass>"
        for kind_of, value, by in degrees:
            xml += (f"<degree><degree-value>{value}</degree-value><degree-alter>{by}"
                    f"</degree-alter><degree-type>{kind_of}</degree-type></degree>")
        return name, xml + "</harmony>"


NO_CHORD = ("N.C.", "<harmony><root><root-step>C</root-step></root>"
                    "<kind text=\"N.C.\">none</kind></harmony>")


def bar_of(metre, chords, rng):
    """A written bar: its metre, its chords as (column, name, xml), marks added later."""
    beats, unit = metre
    columns = 32 * beats // unit
    count = 2 if columns >= 24 and rng.random() < 0.5 else 1
    step = 32 // unit
    places = [0] if count == 1 else [0, columns // 2 // step * step]
    picked = []
    for column in places:
        name, xml = NO_CHORD if rng.random() < 0.03 else chords.draw()
        picked.append((column, name, xml))
    return {"metre": metre, "chords": picked, "left": "", "right": "", "start": "", "end": ""}


def measure_xml(bar, number, divisions, metre_shown):
    beats, unit = bar["metre"]
    columns = 32 * beats // unit
    out = f'<measure number="{number}">' + bar["left"]
    if metre_shown:
        out += (f"<attributes><divisions>{divisions}</divisions><time><beats>{beats}</beats>"
                f"<beat-type>{unit}</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
                "</attributes>")
    out += bar["start"]
    # One note a unit of the metre; each chord stands before the note where it starts.
    step = 32 // unit
    at_chord = {column: xml for column, _, xml in bar["chords"]}
    type_name = {4: "quarter", 8: "eighth", 2: "half"}[unit]
    for column in range(0, columns, step):
        if column in at_chord:
            out += at_chord[column]
        out += (f"<note><pitch><step>C</step><octave>5</octave></pitch>"
                f"<duration>{divisions * 4 // unit}</duration><type>{type_name}</type></note>")
    return out + bar["end"] + bar["right"] + "</measure>"


def direction(words=None, sign=None, sound=""):
    out = '<direction placement="above"><direction-type>'
    out += f"<{sign}/>" if sign else f"<words>{words}</words>"
    out += "</direction-type>"
    if sound:
        out += f"<sound {sound}/>"
    return out + "</direction>"


FORWARD = '<barline location="left"><repeat direction="forward"/></barline>'
BACKWARD = ('<barline location="right"><bar-style>light-heavy</bar-style>'
            '<repeat direction="backward"/></barline>')


def chart(index, rng, chords):
    form = FORMS[index % len(FORMS)]
    metre = METRES[(index // len(FORMS) + index) % len(METRES)]
    new = lambda m=metre: bar_of(m, chords, rng)
    if form == "repeat":
        a = [new() for _ in range(4)]
        b = [new() for _ in range(4)]
        a[0]["left"], a[3]["right"] = FORWARD, BACKWARD
        written, order = a + b, a + a + b
    elif form == "endings":
        a = [new() for _ in range(3)]
        first, second = new(), new()
        b = [new() for _ in range(4)]
        a[0]["left"] = FORWARD
        first["left"] = '<barline location="left"><ending number="1" type="start"/></barline>'
        first["right"] = ('<barline location="right"><bar-style>light-heavy</bar-style>'
                          '<ending number="1" type="stop"/><repeat direction="backward"/>'
                          '</barline>')
        second["left"] = '<barline location="left"><ending number="2" type="start"/></barline>'
        second["right"] = ('<barline location="right"><ending number="2" type="discontinue"/>'
                           '</barline>')
        written = a + [first, second] + b
        order = a + [first] + a + [second] + b
    elif form == "dc_fine":
        a = [new() for _ in range(4)]
        b = [new() for _ in range(4)]
        a[3]["end"] = direction("Fine", sound='fine="yes"')
        b[3]["end"] = direction("D.C. al Fine", sound='dacapo="yes"')
        written, order = a + b, a + b + a
    elif form == "ds_coda":
        intro = [new() for _ in range(2)]
        a = [new() for _ in range(4)]
        b = [new() for _ in range(2)]
        coda = [new() for _ in range(2)]
        a[0]["start"] = direction(sign="segno", sound='segno="segno"')
        a[3]["end"] = direction("To Coda", sound='tocoda="coda"')
        b[1]["end"] = direction("D.S. al Coda", sound='dalsegno="segno"')
        coda[0]["start"] = direction(sign="coda", sound='coda="coda"')
        written = intro + a + b + coda
        order = intro + a + b + a + coda
    else:
        other = (3, 4) if metre != (3, 4) else (4, 4)
        a = [new() for _ in range(4)]
        b = [new(other) for _ in range(2)]
        c = [new() for _ in range(2)]
        written, order = a + b + c, a + b + c
    title = f"Corpus chart {index + 1:02d}"
    divisions = 2
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1">'
           f"<work><work-title>{title}</work-title></work><part-list><score-part id=\"P1\">"
           "<part-name>Lead</part-name></score-part></part-list><part id=\"P1\">")
    shown = None
    for number, bar in enumerate(written, 1):
        xml += measure_xml(bar, number, divisions, bar["metre"] != shown)
        shown = bar["metre"]
    xml += "</part></score-partwise>\n"
    expected = []
    for bar in order:
        beats, unit = bar["metre"]
        expected.append(f"{beats}/{unit} " + " ".join(f"{c}:{n}" for c, n, _ in bar["chords"]))
    return xml, "\n".join(expected) + "\n"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(32)
    chords = Chords(rng)
    with tempfile.TemporaryDirectory() as work:
        for index in range(20):
            xml, expected = chart(index, rng, chords)
            source = os.path.join(work, f"{index + 1:02d}.musicxml")
            with open(source, "w", encoding="utf-8") as f:
                f.write(xml)
            target = os.path.join(out, f"{index + 1:02d}.musicxml")
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            subprocess.run(["mscore3", "-o", target, source], check=True, env=env,
                           capture_output=True)
            with open(os.path.join(out, f"{index + 1:02d}.expected"), "w") as f:
                f.write(expected)
    print(f"{chords.next} chords drawn over {len(KINDS)} chord types")


if __name__ == "__main__":
    main()
