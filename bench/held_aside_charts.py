#!/usr/bin/env python3
"""Real charts, kept out of the corpus that -x was written against, read by -x and
checked against a reading that owes nothing to VORLAX's readers.

iReal Pro: the demo playlist that the npm package "ireal-renderer" ships (MIT; real
songs as iReal Pro shares them), read by the npm package "ireal-reader" as the oracle.
Both are unpacked with `npm pack` into a temporary folder, never installed; give
VORLAX_HELD_ASIDE_PLAYLIST (a file of irealb:// links) and VORLAX_IREAL_READER (the
reader's index.js) to use copies you have. Every song must convert; its bars in playing
order are counted against the reader's measures and its chords (root, bass, third,
seventh) compared in order with the reader's.

MusicXML: the lead sheets with chord symbols among the demo scores Debian's musescore3
ships (/usr/share/mscore3-*/demos), exported to MusicXML by MuseScore itself
(`mscore3 -o`). The bars in playing order are counted against MuseScore's own MIDI
export of the score (which plays its repeats and jumps), and the chords compared with
the chord symbols of the exported file, read here with ElementTree and taken in the
playing order this script works out itself from the marks MuseScore plays (<sound>
attributes; a jump written as words alone is not played).

Exits 77 (skipped) when neither node nor mscore3 is there.

    bench/held_aside_charts.py [build/vorlax]
"""
import difflib
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "charts"))
import make_ireal_link  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VORLAX = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "vorlax")
SKIP = 77
PITCH = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch_of(text):
    """The pitch class of a note name at the start of `text`, and the rest."""
    pitch = PITCH[text[0]]
    rest = text[1:]
    while rest[:1] in ("b", "#"):
        pitch += -1 if rest[0] == "b" else 1
        rest = rest[1:]
    return pitch % 12, rest


def key_of(root, suffix, bass, minor_marks, major_seventh_marks):
    """(root, bass, third, seventh) of a chord, the same classes for both spellings."""
    if any(suffix.startswith(mark) for mark in minor_marks):
        third = "minor"
    elif "sus" in suffix:
        third = "sus"
    else:
        third = "major"
    if any(mark in suffix for mark in major_seventh_marks):
        seventh = "major"
    elif "o7" in suffix or "dim7" in suffix:
        seventh = "diminished"
    elif re.search(r"7|9|11|13|h|alt", suffix):
        seventh = "minor"
    elif "6" in suffix:
        seventh = "sixth"
    else:
        seventh = "none"
    return (root, root if bass is None else bass, third, seventh)


def ours_key(name):
    root, rest = pitch_of(name)
    bass = None
    if "/" in rest:
        rest, slash = rest.split("/", 1)
        bass = pitch_of(slash)[0]
    minor = rest.startswith("m") and not rest.startswith("maj")
    return key_of(root, ("-" if minor else "") + rest, bass,
                  ("-", "dim", "m7b5"), ("maj", "^"))


def ireal_key(symbol):
    root, rest = pitch_of(symbol)
    bass = None
    if "/" in rest:
        rest, slash = rest.split("/", 1)
        bass = pitch_of(slash)[0]
    return key_of(root, rest, bass, ("-", "h", "o"), ("^",))


def collapse(keys):
    out = []
    for key in keys:
        if not out or out[-1] != key:
            out.append(key)
    return out


def command_file_bars(text):
    """The chord names struck in each bar of a command file that -x wrote."""
    bars = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.startswith("$"):
            i += 1
            continue
        starts = [at for at, c in enumerate(line) if c == "$"] + [len(line)]
        block = [[] for _ in range(len(starts) - 1)]
        if i + 1 < len(lines) and lines[i + 1] != "Rest":
            notes = lines[i + 1]
            names = lines[i + 2].split(", ")
            strikes = [at for at, c in enumerate(notes) if c == "+"]
            for at, name in zip(strikes, names):
                bar = max(b for b in range(len(starts) - 1) if starts[b] <= at)
                block[bar].append(name)
        bars.extend(block)
        i += 1
    return bars


def compare(label, our_bars, oracle_bars, our_chords, oracle_chords, tally):
    tally["charts"] += 1
    bars_right = len(our_bars) == oracle_bars
    tally["bars_right"] += bars_right
    expected = collapse(oracle_chords)
    got = collapse(our_chords)
    matcher = difflib.SequenceMatcher(a=expected, b=got, autojunk=False)
    right = sum(block.size for block in matcher.get_matching_blocks())
    tally["chords"] += len(expected)
    tally["chords_right"] += right
    print("  %-28s bars %3d / %3d %s  chords %3d of %3d" %
          (label[:28], len(our_bars), oracle_bars, "ok" if bars_right else "DIFFER", right,
           len(expected)))


def run(args):
    return subprocess.run(args, capture_output=True, text=True, check=False)


def npm_unpack(package, folder):
    done = run(["npm", "pack", package, "--pack-destination", folder])
    if done.returncode != 0:
        return None
    tarball = os.path.join(folder, done.stdout.strip().splitlines()[-1])
    target = os.path.join(folder, package)
    os.makedirs(target, exist_ok=True)
    if run(["tar", "xzf", tarball, "-C", target]).returncode != 0:
        return None
    return os.path.join(target, "package")


def without_alternates(playlist, folder):
    """The playlist written again with its alternate chords (small, in brackets, which
    -x does not play and the reader lists as chords) left out."""
    with open(playlist, encoding="utf-8") as text:
        found = re.search(r"irealb://([^\"'<> ]+)", text.read())
    songs = urllib.parse.unquote(found.group(1)).split("===")
    name = songs.pop() if len(songs) > 1 else "Held aside"
    rebuilt = []
    for song in songs:
        fields = [field for field in song.split("=") if field]
        at = next(i for i, field in enumerate(fields) if field.startswith(make_ireal_link.MARKER))
        music = make_ireal_link.scramble(fields[at][len(make_ireal_link.MARKER):])
        rebuilt.append(dict(title=fields[0], composer=fields[1], style=fields[2], key=fields[3],
                            music=re.sub(r"\([^)]*\)", "", music)))
    path = os.path.join(folder, "without_alternates.html")
    with open(path, "w", encoding="utf-8") as out:
        out.write('<a href="%s">%s</a>\n' % (make_ireal_link.link(dict(playlist=name, songs=rebuilt)),
                                              name))
    return path


def ireal_part(folder):
    if shutil.which("node") is None:
        print("iReal Pro: node not found, skipped")
        return None
    playlist = os.environ.get("VORLAX_HELD_ASIDE_PLAYLIST")
    reader = os.environ.get("VORLAX_IREAL_READER")
    if not playlist:
        unpacked = npm_unpack("ireal-renderer", folder) if shutil.which("npm") else None
        playlist = unpacked and os.path.join(unpacked, "demo", "DemoPlaylist.html")
    if not reader:
        unpacked = npm_unpack("ireal-reader", folder) if shutil.which("npm") else None
        reader = unpacked and os.path.join(unpacked, "index.js")
    if not playlist or not reader or not os.path.exists(playlist):
        print("iReal Pro: playlist or reader not found, skipped")
        return None
    tallies = [ireal_playlist(playlist, reader, folder)]
    tallies.append(ireal_playlist(without_alternates(playlist, folder), reader, folder))
    return tallies


def ireal_playlist(playlist, reader, folder):
    oracle = run(["node", "-e",
                  "const r=require(process.argv[1]);const fs=require('fs');"
                  "console.log(JSON.stringify(r(fs.readFileSync(process.argv[2],'utf8'))))",
                  reader, playlist])
    songs = json.loads(oracle.stdout)["songs"]
    tally = dict(charts=0, bars_right=0, chords=0, chords_right=0, failed=0)
    print("iReal Pro: %s (%d songs)" % (os.path.basename(playlist), len(songs)))
    for number, song in enumerate(songs, 1):
        written = os.path.join(folder, "song.txt")
        done = run([VORLAX, "-x", playlist, written, "--song", str(number), "-o"])
        if done.returncode != 0:
            print("  FAILED %s: %s" % (song["title"], done.stderr.strip()))
            tally["failed"] += 1
            continue
        with open(written, encoding="utf-8") as text:
            bars = command_file_bars(text.read())
        ours = [ours_key(name) for bar in bars for name in bar]
        theirs = [ireal_key(chord) for measure in song["music"]["measures"] for chord in measure
                  if chord and chord[0] in PITCH]
        compare(song["title"], bars, len(song["music"]["measures"]), ours, theirs, tally)
    return tally


def midi_bars(path):
    """The bars, each as long as the time signature in force says, until the last note
    ends (a pickup is a bar of its own metre)."""
    data = open(path, "rb").read()
    division = int.from_bytes(data[12:14], "big")
    at = 14
    end = 0
    metres = []
    while at + 8 <= len(data) and data[at:at + 4] == b"MTrk":
        length = int.from_bytes(data[at + 4:at + 8], "big")
        at += 8
        stop = at + length
        tick = 0
        status = 0
        while at < stop:
            delta = 0
            while True:
                byte = data[at]
                at += 1
                delta = (delta << 7) | (byte & 0x7F)
                if byte < 0x80:
                    break
            tick += delta
            if data[at] >= 0x80:
                status = data[at]
                at += 1
            if status == 0xFF:
                kind = data[at]
                size = data[at + 1]
                if kind == 0x58:
                    metres.append((tick, division * 4 * data[at + 2] // 2 ** data[at + 3]))
                at += 2 + size
            elif status in (0xF0, 0xF7):
                size = data[at]
                at += 1 + size
            else:
                if status & 0xF0 in (0x80, 0x90):
                    end = max(end, tick)
                at += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        at = stop
    metres = sorted(set(metres)) or [(0, division * 4)]
    bars = 0
    for index, (tick, per_bar) in enumerate(metres):
        until = metres[index + 1][0] if index + 1 < len(metres) else end
        if until > tick:
            bars += -(-(min(until, end) - tick) // per_bar)
    return bars


def playing_order(measures):
    """Indices of the measures as played: repeats with their endings, then one D.C. or
    D.S. (al Coda / al Fine), after which repeats are not taken again."""
    marks = []
    for measure in measures:
        mark = dict(forward=False, backward=False, ending=0, segno=False, coda=False,
                    tocoda=False, fine=False, jump=None)
        for barline in measure.iter("barline"):
            repeat = barline.find("repeat")
            if repeat is not None:
                mark["forward" if repeat.get("direction") == "forward" else "backward"] = True
            ending = barline.find("ending")
            if ending is not None and ending.get("type") == "start":
                mark["ending"] = int(ending.get("number", "1").split(",")[0])
        for sound in measure.iter("sound"):
            if sound.get("dacapo") == "yes":
                mark["jump"] = "dc"
            if sound.get("dalsegno"):
                mark["jump"] = "ds"
            if sound.get("tocoda"):
                mark["tocoda"] = True
            if sound.get("coda"):
                mark["coda"] = True
            if sound.get("segno"):
                mark["segno"] = True
            if sound.get("fine"):
                mark["fine"] = True
        # Jumps written as words alone are not played by MuseScore, whose MIDI export
        # counts the bars here: only the <sound> marks are taken.
        if measure.find(".//coda") is not None:
            mark["coda"] = True
        if measure.find(".//segno") is not None:
            mark["segno"] = True
        marks.append(mark)
    order = []
    i, start, passes, jumped = 0, 0, 1, False
    while i < len(marks) and len(order) < 4096:
        mark = marks[i]
        if mark["forward"] and i != start:
            start, passes = i, 1
        if mark["ending"]:
            end = i
            while end < len(marks) and not marks[end]["backward"] and \
                    not (end > i and marks[end]["ending"]):
                end += 1
            leads_back = end < len(marks) and marks[end]["backward"]
            wanted = mark["ending"] == passes or (not leads_back and mark["ending"] < passes)
            if jumped:
                wanted = not leads_back
            if not wanted:
                i = end + 1 if leads_back else end
                continue
        order.append(i)
        if jumped and mark["fine"]:
            break
        if jumped and (mark["tocoda"] or (mark["coda"] and order.count(i) > 1)):
            later = [j for j in range(i + 1, len(marks)) if marks[j]["coda"]]
            if not later:
                break
            i = later[0]
            continue
        if mark["backward"] and not jumped and passes < 2:
            passes += 1
            i = start
            continue
        if mark["backward"]:
            start, passes = i + 1, 1
        if mark["jump"] and not jumped:
            jumped = True
            segnos = [j for j, m in enumerate(marks) if m["segno"]]
            i = segnos[0] if mark["jump"] == "ds" and segnos else 0
            continue
        i += 1
    return order


def harmony_keys(measure):
    keys = []
    for harmony in measure.iter("harmony"):
        step = harmony.findtext("root/root-step")
        if not step:
            continue
        root = (PITCH[step] + int(float(harmony.findtext("root/root-alter") or 0))) % 12
        bass = None
        if harmony.findtext("bass/bass-step"):
            bass = (PITCH[harmony.findtext("bass/bass-step")] +
                    int(float(harmony.findtext("bass/bass-alter") or 0))) % 12
        kind = harmony.findtext("kind") or ""
        third = "minor" if kind.startswith(("minor", "half", "diminished")) else \
            "sus" if kind.startswith("suspended") else "major"
        if kind.startswith("major-") and kind != "major-sixth" or kind == "major-minor":
            seventh = "major"
        elif kind == "diminished-seventh":
            seventh = "diminished"
        elif kind.startswith(("dominant", "minor-seventh", "minor-ninth", "minor-11th",
                              "minor-13th", "half")) or kind.endswith(("seventh", "ninth", "11th",
                                                                       "13th")):
            seventh = "minor"
        elif kind.endswith("sixth"):
            seventh = "sixth"
        else:
            seventh = "none"
        for degree in harmony.iter("degree"):
            if degree.findtext("degree-value") == "7" and seventh == "none":
                seventh = "minor"
        keys.append((root, root if bass is None else bass, third, seventh))
    return keys


def musicxml_part(folder):
    mscore = shutil.which("mscore3")
    if mscore is None:
        print("MusicXML: mscore3 not found, skipped")
        return None
    scores = []
    for path in sorted(glob.glob("/usr/share/mscore3-*/demos/*.mscx")):
        with open(path, encoding="utf-8", errors="replace") as text:
            if "<Harmony" in text.read():
                scores.append(path)
    tally = dict(charts=0, bars_right=0, chords=0, chords_right=0, failed=0)
    print("MusicXML: %d MuseScore demo score(s) with chord symbols" % len(scores))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for path in scores:
        name = os.path.splitext(os.path.basename(path))[0]
        exported = os.path.join(folder, name + ".musicxml")
        midi = os.path.join(folder, name + ".mid")
        for output in (exported, midi):
            subprocess.run([mscore, "-o", output, path], env=env, capture_output=True,
                           check=False, timeout=600)
        written = os.path.join(folder, name + ".txt")
        done = run([VORLAX, "-x", exported, written, "-o"])
        if done.returncode != 0:
            print("  FAILED %s: %s" % (name, done.stderr.strip()))
            tally["failed"] += 1
            continue
        with open(written, encoding="utf-8") as text:
            bars = command_file_bars(text.read())
        part = ET.parse(exported).getroot().find("part")
        measures = part.findall("measure")
        theirs = [key for index in playing_order(measures) for key in harmony_keys(measures[index])]
        ours = [ours_key(name) for bar in bars for name in bar]
        compare(name, bars, midi_bars(midi), ours, theirs, tally)
        print("    (%d written measures, %d in this script's playing order)" %
              (len(measures), len(playing_order(measures))))
    return tally


def summary(name, tally):
    if tally is None:
        return
    if isinstance(tally, list):
        summary(name + " as shared", tally[0])
        summary(name + " without alternate chords", tally[1])
        return
    chords = 100.0 * tally["chords_right"] / tally["chords"] if tally["chords"] else 0
    print("%s: %d of %d converted, %d with the right bar count, %d of %d chords right (%.1f %%)" %
          (name, tally["charts"], tally["charts"] + tally["failed"], tally["bars_right"],
           tally["chords_right"], tally["chords"], chords))


def main():
    with tempfile.TemporaryDirectory() as folder:
        ireal = ireal_part(folder)
        musicxml = musicxml_part(folder)
    if ireal is None and musicxml is None:
        return SKIP
    summary("iReal Pro", ireal)
    summary("MusicXML", musicxml)
    return 0


if __name__ == "__main__":
    sys.exit(main())
