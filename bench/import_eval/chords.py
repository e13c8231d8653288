"""Chord names of the evaluation's chord sheets: root, tones and major/minor quality."""

NOTE_PC = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

# Semitones above the root, and the triad quality the MIREX major/minor comparison
# maps the chord to (None: left out of that comparison).
SUFFIXES = {
    "": ((0, 4, 7), "maj"),
    "m": ((0, 3, 7), "min"),
    "7": ((0, 4, 7, 10), "maj"),
    "m7": ((0, 3, 7, 10), "min"),
    "maj7": ((0, 4, 7, 11), "maj"),
    "6": ((0, 4, 7, 9), "maj"),
    "m6": ((0, 3, 7, 9), "min"),
    "9": ((0, 4, 7, 10, 14), "maj"),
    "maj9": ((0, 4, 7, 11, 14), "maj"),
    "m9": ((0, 3, 7, 10, 14), "min"),
    "add9": ((0, 4, 7, 14), "maj"),
    "madd9": ((0, 3, 7, 14), "min"),
    "m7b5": ((0, 3, 6, 10), None),
    "dim": ((0, 3, 6), None),
    "dim7": ((0, 3, 6, 9), None),
    "aug": ((0, 4, 8), None),
    "sus4": ((0, 5, 7), None),
    "sus2": ((0, 2, 7), None),
    "7sus4": ((0, 5, 7, 10), None),
    "7sus2": ((0, 2, 7, 10), None),
    "5": ((0, 7), None),
}


def parse(name):
    """(root pitch class, suffix) of a chord name such as "F#m7" or "Bbmaj7"."""
    if not name or name[0] not in NOTE_PC:
        raise ValueError("not a chord: %r" % name)
    # A slash chord is named by its chord; the bass does not change its root or quality.
    name = name.split("/")[0]
    root = NOTE_PC[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        root, rest = root + 1, rest[1:]
    elif rest.startswith("b"):
        root, rest = root - 1, rest[1:]
    if rest not in SUFFIXES:
        raise ValueError("unknown chord type: %r" % name)
    return root % 12, rest


def root(name):
    return parse(name)[0]


def quality(name):
    return SUFFIXES[parse(name)[1]][1]


def tones(name):
    r, suffix = parse(name)
    return [(r + t) % 12 for t in SUFFIXES[suffix][0]]


def read_sheets(path):
    """Songs as (title, tempo, bars), each bar four chord names, one per beat."""
    songs = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("=="):
            title, tempo = [part.strip() for part in line[2:].split(";")]
            songs.append((title, int(tempo), []))
            continue
        for bar in line.split("|"):
            names = bar.split()
            if not names:
                continue
            if len(names) not in (1, 2, 4):
                raise ValueError("a bar holds 1, 2 or 4 chords: %r" % bar)
            for name in names:
                parse(name)
            songs[-1][2].append([names[i * len(names) // 4] for i in range(4)])
    return songs
