#!/usr/bin/env python3
"""Builds the import evaluation's MIDI files from the chord sheets in songs.txt.

Every song is played in three mma grooves and once through abc2midi. A melody (and in
some versions a counter-melody) is added as a track of its own; the music is moved off
tick 0, written at 480 ticks per quarter note, and in turn played legato (each chord
held into the next), with sustain pedal (short chords held by the pedal), or written
as a format 0 file of several channels. The true chords of every file go to
<name>.truth, one line per beat: start tick, end tick (at 480 per quarter), chord.

    make_material.py OUTPUT_DIR
"""
import csv
import io
import os
import random
import subprocess
import sys

import chords

HERE = os.path.dirname(os.path.abspath(__file__))
PPQ = 480
# Grooves of mma's standard library in 4/4, with bass, chords, arpeggios, walking bass.
GROOVES = [
    "PopBallad", "BossaNova", "Swing", "FolkWalk", "Rock128", "8Beat", "CountrySwing",
    "JazzCombo", "SlowBlues", "Ballad", "PianoBallad", "R&B", "BoggieWoggie", "BlueGrass",
    "SoftRock", "50sRock", "PopBallad1", "SwingWalk", "8BeatWalk", "Folk", "EasySwing",
    "Beguine", "Showtune", "FolkRock", "Jive", "ModernJazz", "Bebop", "Dixie",
]
MAJOR = (0, 2, 4, 5, 7, 9, 11)
MINOR = (0, 2, 3, 5, 7, 8, 10, 11)


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


def scale_of(song_bars):
    r, suffix = chords.parse(song_bars[0][0])
    steps = MINOR if suffix.startswith("m") and not suffix.startswith("maj") else MAJOR
    return {(r + s) % 12 for s in steps}


def nearest(pitch, pcs, low, high, rng):
    options = [p for p in range(low, high + 1) if p % 12 in pcs]
    options.sort(key=lambda p: (abs(p - pitch), rng.random()))
    return options[0] if abs(options[0] - pitch) > 0 or len(options) == 1 else options[rng.randrange(2)]


RHYTHMS = [[2, 2, 2, 2], [1, 1, 2, 2, 2], [4, 2, 2], [3, 1, 2, 2], [2, 1, 1, 4], [8],
           [2, 2, 4], [1, 1, 1, 1, 2, 2], [2, 2, 2, 1, 1], [6, 2], [2, 6]]


def melody(bars, rng):
    """Notes (start, length, key) in eighths from the start of bar 1."""
    scale = scale_of(bars)
    notes = []
    pitch = 72
    for b, bar in enumerate(bars):
        pos = 0
        for length in rng.choice(RHYTHMS):
            start = b * 8 + pos
            # A note never holds across a change of chord: it is struck again there.
            pieces = []
            for eighth in range(length):
                beat = (pos + eighth) // 2
                if eighth == 0 or (eighth % 2 == 0 and bar[beat] != bar[(pos + eighth - 1) // 2]):
                    pieces.append([start + eighth, 0, bar[beat]])
                pieces[-1][1] += 1
            pos += length
            if rng.random() < 0.08:
                continue  # a rest
            for p_start, p_length, name in pieces:
                strong = p_start % 2 == 0
                chord_tones = set(chords.tones(name))
                if strong and rng.random() > 0.12:
                    pitch = nearest(pitch + rng.choice((-4, -2, 0, 2, 4)), chord_tones, 62, 81, rng)
                else:
                    # A passing or neighbouring tone of the scale, or a suspension.
                    step = rng.choice((-2, -1, 1, 2))
                    candidates = [p for p in range(pitch + step - 1, pitch + step + 2)
                                  if p % 12 in scale and 62 <= p <= 81 and p != pitch]
                    pitch = rng.choice(candidates) if candidates else pitch
                notes.append((p_start, p_length, pitch))
    return notes


def counter_melody(bars, rng):
    """Half notes on thirds, fifths and sevenths, below the melody."""
    notes = []
    pitch = 62
    for b, bar in enumerate(bars):
        for half in range(2):
            name = bar[half * 2]
            r = chords.root(name)
            pcs = [pc for pc in chords.tones(name) if pc != r] or [r]
            pitch = nearest(pitch + rng.choice((-2, 0, 2)), set(pcs), 55, 69, rng)
            notes.append((b * 8 + half * 4, 4, pitch))
    return notes


def mma_source(title, tempo, groove, bars):
    lines = ["Tempo %d" % tempo, "Groove %s" % groove]
    for number, bar in enumerate(bars, 1):
        if bar[0] == bar[1] == bar[2] == bar[3]:
            text = bar[0]
        elif bar[0] == bar[1] and bar[2] == bar[3]:
            text = "%s / %s /" % (bar[0], bar[2])
        else:
            text = " ".join(bar)
        lines.append("%d %s" % (number, text))
    return "\n".join(lines) + "\n"


ABC_NAMES = ["=C", "^C", "=D", "^D", "=E", "=F", "^F", "=G", "^G", "=A", "^A", "=B"]


def abc_note(key, eighths):
    name = ABC_NAMES[key % 12]
    octave = key // 12 - 5
    letter = name[1]
    if octave >= 1:
        letter = letter.lower() + "'" * (octave - 1)
    else:
        letter = letter + "," * (-octave)
    return name[0] + letter + (str(eighths) if eighths != 1 else "")


def abc_source(title, tempo, bars, tune):
    """The song in ABC with its chords as guitar chords over the melody."""
    by_start = {start: (length, key) for start, length, key in tune}
    body = []
    for b, bar in enumerate(bars):
        tokens = []
        pos = 0
        previous = None
        while pos < 8:
            at = b * 8 + pos
            name = bar[pos // 2]
            symbol = '"%s"' % name if name != previous and pos % 2 == 0 else ""
            if symbol:
                previous = name
            if at in by_start:
                length, key = by_start[at]
                tokens.append(symbol + abc_note(key, length))
                pos += length
            else:
                # A rest up to the next note, the next change of chord or the bar's end.
                end = pos + 1
                while end < 8 and b * 8 + end not in by_start and not (
                        end % 2 == 0 and bar[end // 2] != bar[(end - 1) // 2]):
                    end += 1
                tokens.append(symbol + "z" + (str(end - pos) if end - pos != 1 else ""))
                pos = end
        body.append(" ".join(tokens))
    return "\n".join([
        "X:1", "T:%s" % title, "M:4/4", "L:1/8", "Q:1/4=%d" % tempo, "K:C",
        "%%MIDI gchord fzczfzcz", "%%MIDI chordprog 0", "%%MIDI bassprog 33",
        " | ".join(body) + " |]", ""])


def read_csv(path):
    text = run(["midicsv", path]).stdout.decode("latin-1")
    return [[field.strip() for field in row] for row in csv.reader(io.StringIO(text))]


def write_csv(rows, path):
    out = io.StringIO()
    for row in rows:
        out.write(", ".join(row) + "\n")
    run(["csvmidi", "-", path], input=out.getvalue().encode("latin-1"))


class Song:
    """The events of a MIDI file as notes, controllers and other rows, per track."""

    def __init__(self, rows):
        self.division = int(rows[0][5])
        self.tracks = []
        pending = {}
        for row in rows[1:]:
            track, tick, kind = int(row[0]), int(row[1]), row[2]
            while len(self.tracks) < track:
                self.tracks.append({"notes": [], "other": [], "name": ""})
            t = self.tracks[track - 1]
            if kind in ("Note_on_c", "Note_off_c"):
                channel, key, velocity = int(row[3]), int(row[4]), int(row[5])
                voice = (track, channel, key)
                if kind == "Note_on_c" and velocity > 0:
                    pending.setdefault(voice, []).append((tick, velocity))
                elif pending.get(voice):
                    start, vel = pending[voice].pop(0)
                    t["notes"].append([start, tick, channel, key, vel])
            elif kind == "End_track":
                # Notes never released (mma leaves guitar strings ringing) sound until
                # the next strum of their channel.
                onsets = sorted({s for starts in pending.values() for s, _ in starts} |
                                {n[0] for n in t["notes"]})
                for voice, starts in list(pending.items()):
                    if voice[0] != track:
                        continue
                    for start, vel in starts:
                        later = [o for o in onsets if o > start + self.division // 8]
                        end = later[0] if later else tick
                        t["notes"].append([start, end, voice[1], voice[2], vel])
                    del pending[voice]
            elif kind in ("Start_track", "End_of_file", "Header"):
                continue
            else:
                if kind == "Title_t":
                    t["name"] = row[3].strip('"')
                t["other"].append([tick] + row[2:])

        # A key struck again stops the note still sounding on it.
        for t in self.tracks:
            t["notes"].sort()
            latest = {}
            for n in t["notes"]:
                voice = (n[2], n[3])
                if voice in latest and latest[voice][1] > n[0]:
                    latest[voice][1] = n[0]
                latest[voice] = n
            t["notes"] = [n for n in t["notes"] if n[1] > n[0]]

    def scale(self, ppq):
        f = ppq / self.division
        for t in self.tracks:
            for n in t["notes"]:
                n[0], n[1] = round(n[0] * f), round(n[1] * f)
            for o in t["other"]:
                o[0] = round(o[0] * f)
        self.division = ppq

    def shift(self, ticks):
        for t in self.tracks:
            for n in t["notes"]:
                n[0] += ticks
                n[1] += ticks
            for o in t["other"]:
                if o[1] in ("Control_c", "Pitch_bend_c", "Program_c") and o[0] > 0:
                    o[0] += ticks

    def channels(self):
        used = {n[2] for t in self.tracks for n in t["notes"]}
        return [c for c in range(16) if c not in used and c != 9]

    def add_track(self, name, notes, channel, velocity, program):
        other = [[0, "Title_t", '"%s"' % name], [0, "Program_c", str(channel), str(program)]]
        self.tracks.append({"name": name, "other": other,
                            "notes": [[s, e, channel, k, velocity] for s, e, k in notes]})

    def rows(self, format0=False):
        tracks = self.tracks
        if format0:
            merged = {"notes": [], "other": []}
            for t in tracks:
                merged["notes"] += t["notes"]
                merged["other"] += t["other"]
            tracks = [merged]
        rows = [["0", "0", "Header", "0" if format0 else "1", str(len(tracks)), str(self.division)]]
        for number, t in enumerate(tracks, 1):
            events = []
            for s, e, channel, key, vel in t["notes"]:
                events.append((s, 1, ["Note_on_c", str(channel), str(key), str(vel)]))
                events.append((e, 0, ["Note_off_c", str(channel), str(key), "0"]))
            for o in t["other"]:
                events.append((o[0], 0 if o[1] != "Title_t" else -1, o[1:]))
            events.sort(key=lambda e: (e[0], e[1]))
            rows.append([str(number), "0", "Start_track"])
            end = 0
            for tick, _, fields in events:
                rows.append([str(number), str(tick)] + fields)
                end = max(end, tick)
            rows.append([str(number), str(end), "End_track"])
        rows.append(["0", "0", "End_of_file"])
        return rows


def chord_tracks(song):
    return [t for t in song.tracks if t["name"].lower().startswith("chord") and t["notes"]]


def play_legato(song, changes, rng):
    """Each chord of the chord tracks held into the next strike, or into the next
    change of chord when that comes first, by 40 to 240 ticks."""
    for t in chord_tracks(song):
        onsets = sorted({n[0] for n in t["notes"]} | set(changes))
        for n in t["notes"]:
            later = [o for o in onsets if o > n[0] + 20]
            if later and later[0] - n[0] <= 4 * PPQ:
                n[1] = later[0] + rng.randint(40, 240)


def play_with_pedal(song, changes, rng):
    """Chords of the first chord track played short and held by the sustain pedal,
    lifted just after each change of chord and pressed again."""
    tracks = chord_tracks(song)
    if not tracks:
        return
    t = tracks[0]
    for n in t["notes"]:
        n[1] = n[0] + max(30, (n[1] - n[0]) // 3)
    channel = t["notes"][0][2]
    for change in changes:
        t["other"].append([change + rng.randint(5, 20), "Control_c", str(channel), "64", "0"])
        t["other"].append([change + rng.randint(30, 60), "Control_c", str(channel), "64", "127"])


def make_version(out_dir, name, title, tempo, bars, source, rng, style):
    tune = melody(bars, rng)
    work = os.path.join(out_dir, name)
    if source == "abc":
        with open(work + ".abc", "w") as f:
            f.write(abc_source(title, tempo, bars, tune))
        run(["abc2midi", work + ".abc", "-o", work + ".raw.mid"])
    else:
        with open(work + ".mma", "w") as f:
            f.write(mma_source(title, tempo, source, bars))
        run(["mma", "-f", work + ".raw.mid", work + ".mma"])
    song = Song(read_csv(work + ".raw.mid"))
    song.scale(PPQ)
    free = song.channels()
    if source != "abc":
        song.add_track("Melody", [(s * PPQ // 2, (s + l) * PPQ // 2 - 10, k) for s, l, k in tune],
                       free[0], 96, 73)
    if style["counter"]:
        song.add_track("Counter", [(s * PPQ // 2, (s + l) * PPQ // 2 - 20, k)
                                   for s, l, k in counter_melody(bars, rng)], free[1], 72, 41)
    beats = [(b * 4 + i, name) for b, bar in enumerate(bars) for i, name in enumerate(bar)]
    changes = [beat * PPQ for beat, name in beats if beat == 0 or beats[beat - 1][1] != name]
    if style["legato"]:
        play_legato(song, changes, rng)
    if style["pedal"]:
        play_with_pedal(song, changes, rng)
    offset = style["offset"]
    song.shift(offset)
    write_csv(song.rows(format0=style["format0"]), work + ".mid")
    os.remove(work + ".raw.mid")
    with open(work + ".truth", "w") as f:
        for beat, name in beats:
            f.write("%d %d %s\n" % (offset + beat * PPQ, offset + (beat + 1) * PPQ, name))


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    songs = chords.read_sheets(os.path.join(HERE, "songs.txt"))
    for i, (title, tempo, bars) in enumerate(songs):
        sources = [GROOVES[(i * 3 + k) % len(GROOVES)] for k in range(3)] + ["abc"]
        for k, source in enumerate(sources):
            rng = random.Random(1000 * i + k)
            version = i * 4 + k
            style = {
                "legato": version % 2 == 0,
                "pedal": version % 4 in (1, 2),
                "counter": version % 3 == 0,
                "format0": version % 7 == 3,
                # Off tick 0: from a few ticks to a bar and a half.
                "offset": rng.choice([37, 120, 240 + 13, PPQ, PPQ + 77, 2 * PPQ - 5,
                                      3 * PPQ + 200, 6 * PPQ + 31]),
            }
            name = "%02d-%d-%s" % (i + 1, k + 1, source.replace("&", "n").lower())
            try:
                make_version(out_dir, name, title, tempo, bars, source, rng, style)
            except subprocess.CalledProcessError as error:
                sys.exit("%s: %s\n%s" % (name, " ".join(error.cmd), error.stderr.decode()))
            with open(os.path.join(out_dir, name + ".style"), "w") as f:
                f.write(" ".join(key for key in ("legato", "pedal", "counter", "format0")
                                 if style[key]) + "\n")


if __name__ == "__main__":
    main()
