#!/usr/bin/env python3
"""Scores written by a render, opened by real notation programs.

Usage: score_clients_test.py MODE VORLAX SOURCE_DIR
  musescore  MuseScore 3 draws the score as PNG and PDF; the picture is not blank
  lilypond   LilyPond's musicxml2ly reads the score and lilypond engraves what it made
  roundtrip  MuseScore's own MusicXML export of the score reads back (-x) to the same
             chords on the same bars as the score itself
Exit 77 (skipped) when the program a mode needs is not installed.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77
# A band on four staves, a standard in 4/4 with its form, a 6/8 ballad.
EXAMPLES = ["band.txt", "aaba_standard.txt", "ballad68.txt"]


def run(args, **kwargs):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run(args, capture_output=True, text=True, timeout=240, env=env, **kwargs)


def render_scores(vorlax, source, work):
    scores = []
    for example in EXAMPLES:
        copy = os.path.join(work, example)
        shutil.copy(os.path.join(source, "examples", example), copy)
        score = os.path.join(work, example.replace(".txt", ".musicxml"))
        result = run([vorlax, copy, score, "--seed", "5"])
        if result.returncode != 0:
            sys.exit(f"render of {example} failed: {result.stderr}")
        scores.append(score)
    return scores


def png_pixels(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit PNG, decoded with zlib."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 8 or colour not in (0, 2, 4, 6):
        raise ValueError(f"PNG depth {depth} colour type {colour} not handled")
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + left) & 255
            elif filt == 2:
                line[i] = (line[i] + up) & 255
            elif filt == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif filt == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def ink(path):
    """The share of pixels that are drawn: not white and not transparent."""
    width, height, channels, rows = png_pixels(path)
    drawn = 0
    for line in rows:
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            grey = px[:3] if channels >= 3 else px[:1]
            alpha = px[-1] if channels in (2, 4) else 255
            if alpha > 128 and min(grey) < 200:
                drawn += 1
    return drawn / (width * height)


def musescore(vorlax, source, work):
    if not shutil.which("mscore3"):
        print("mscore3 not installed: skipped")
        return SKIP
    for score in render_scores(vorlax, source, work):
        stem = score[:-len(".musicxml")]
        for ending in ("png", "pdf"):
            # 50 dots an inch: a page small enough to count its pixels quickly.
            resolution = ["-r", "50"] if ending == "png" else []
            result = run(["mscore3", *resolution, "-o", f"{stem}.{ending}", score])
            if result.returncode != 0:
                sys.exit(f"mscore3 -o {stem}.{ending} failed: {result.stderr[-2000:]}")
        with open(f"{stem}.pdf", "rb") as f:
            pdf = f.read()
        if not pdf.startswith(b"%PDF") or len(pdf) < 2000:
            sys.exit(f"{stem}.pdf is no PDF document")
        page = f"{stem}-1.png"
        if not os.path.exists(page):
            sys.exit(f"mscore3 wrote no {page}: {sorted(os.listdir(work))}")
        share = ink(page)
        print(f"{os.path.basename(page)}: {share:.2%} of the page drawn")
        # A page of staves, notes and chord names inks one per cent or more; a page
        # with only a title well under a tenth of that.
        if share < 0.004:
            sys.exit(f"{page} is nearly blank ({share:.2%} drawn)")
    return 0


def lilypond(vorlax, source, work):
    if not shutil.which("musicxml2ly"):
        print("musicxml2ly not installed: skipped")
        return SKIP
    for score in render_scores(vorlax, source, work):
        stem = score[:-len(".musicxml")]
        result = run(["musicxml2ly", "--no-beaming", "-o", f"{stem}.ly", score])
        if result.returncode != 0 or not os.path.exists(f"{stem}.ly"):
            sys.exit(f"musicxml2ly failed on {score}: {result.stderr[-2000:]}")
        with open(f"{stem}.ly", encoding="utf-8") as f:
            text = f.read()
        if "\\chordmode" not in text or "\\time" not in text:
            sys.exit(f"{stem}.ly has no chord names or no time signature")
        if shutil.which("lilypond"):
            result = run(["lilypond", "-dno-point-and-click", "-o", stem, f"{stem}.ly"],
                         cwd=work)
            if result.returncode != 0 or not os.path.exists(f"{stem}.pdf"):
                sys.exit(f"lilypond failed on {stem}.ly: {result.stderr[-2000:]}")
        print(f"{os.path.basename(score)}: read by musicxml2ly and engraved")
    return 0


def music_lines(path):
    """The music of a command file: everything from its first ruler on."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        if line.startswith("$") or line.startswith("["):
            return [l for l in lines[i:] if not l.startswith("#")]
    return []


def roundtrip(vorlax, source, work):
    if not shutil.which("mscore3"):
        print("mscore3 not installed: skipped")
        return SKIP
    for score in render_scores(vorlax, source, work):
        stem = score[:-len(".musicxml")]
        back = f"{stem}.back.musicxml"
        result = run(["mscore3", "-o", back, score])
        if result.returncode != 0:
            sys.exit(f"mscore3 -o {back} failed: {result.stderr[-2000:]}")
        ours, theirs = f"{stem}.ours.txt", f"{stem}.theirs.txt"
        for chart, out in ((score, ours), (back, theirs)):
            result = run([vorlax, "-x", chart, out])
            if result.returncode != 0:
                sys.exit(f"-x {chart} failed: {result.stderr}")
        if music_lines(ours) != music_lines(theirs) or not music_lines(ours):
            sys.exit(f"{os.path.basename(score)}: MuseScore's export reads back otherwise:\n"
                     + "\n".join(music_lines(ours)) + "\n---\n" + "\n".join(music_lines(theirs)))
        print(f"{os.path.basename(score)}: {len(music_lines(ours))} music lines alike")
    return 0


def main():
    mode, vorlax, source = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    with tempfile.TemporaryDirectory() as work:
        return {"musescore": musescore, "lilypond": lilypond, "roundtrip": roundtrip}[mode](
            vorlax, source, work)


if __name__ == "__main__":
    sys.exit(main())
