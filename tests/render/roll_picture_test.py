#!/usr/bin/env python3
"""Checks the piano-roll pictures the program writes, from the outside.

  roll_picture_test.py structure  VORLAX SOURCE_DIR
      Renders bundled examples (and imports one back with -m) with --roll; every SVG
      must parse as XML and hold one note rectangle per note-on of the MIDI file, and
      so must the pages of a long piece together.

  roll_picture_test.py screenshot VORLAX SOURCE_DIR
      Renders pictures with headless Chromium and checks that they are not blank and
      that known notes appear in their colour where the SVG geometry puts them.
      Exits 77 (skipped) when Chromium is not installed.

Only the standard library is used: the PNG is read with zlib.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
EXAMPLES = ["plain", "chord_colours", "funk", "arpeggio", "melody", "humanised"]


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def run(args, cwd):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        fail("%s exited %d: %s" % (" ".join(args), done.returncode, done.stdout))


def note_ons(midi_path):
    """Note-ons with a velocity above 0 in a format 0 file, running status included."""
    data = open(midi_path, "rb").read()
    if data[:4] != b"MThd":
        fail(midi_path + " is no MIDI file")
    at = 8 + struct.unpack(">I", data[4:8])[0]
    if data[at:at + 4] != b"MTrk":
        fail(midi_path + " has no track")
    end = at + 8 + struct.unpack(">I", data[at + 4:at + 8])[0]
    at += 8
    count, running = 0, 0

    def vlq(pos):
        value = 0
        while True:
            byte = data[pos]
            pos += 1
            value = (value << 7) | (byte & 0x7F)
            if byte < 0x80:
                return value, pos

    while at < end:
        _, at = vlq(at)
        status = data[at]
        if status == 0xFF:
            length, at = vlq(at + 2)
            at += length
            continue
        if status >= 0x80:
            running = status
            at += 1
        kind = running & 0xF0
        size = 1 if kind in (0xC0, 0xD0) else 2
        if kind == 0x90 and data[at + 1] > 0:
            count += 1
        at += size
    return count


def parse_svg(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        fail("%s is not well-formed XML: %s" % (path, error))
    if root.tag != SVG + "svg":
        fail("%s: root element is %s" % (path, root.tag))
    return root


def note_rects(root, kind="note"):
    return [r for r in root.iter(SVG + "rect") if r.get("class") == kind]


def check_structure(exe, source):
    with tempfile.TemporaryDirectory() as work:
        for name in EXAMPLES:
            shutil.copy(os.path.join(source, "examples", name + ".txt"), work)
            run([exe, name + ".txt", name + ".mid", "--roll", name + ".svg"], work)
            root = parse_svg(os.path.join(work, name + ".svg"))
            rects = note_rects(root)
            expected = note_ons(os.path.join(work, name + ".mid"))
            if len(rects) != expected:
                fail("%s: %d note rectangles for %d notes" % (name, len(rects), expected))
            for rect in rects:
                if rect.find(SVG + "title") is None:
                    fail(name + ": a note without its title")
                for attribute in ("x", "y", "width", "height"):
                    if float(rect.get(attribute)) < 0:
                        fail(name + ": negative " + attribute)
            print("%s: %d notes" % (name, expected))
        # A long piece comes as pages: together they hold one rectangle per note.
        with open(os.path.join(work, "long.txt"), "w") as song:
            song.write("+BassNote = 1\n")
            for _ in range(40):
                song.write("$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . \n"
                           + "+#######" * 8 + "\nC(4), Am(2), F(2)\n")
        run([exe, "long.txt", "long.mid", "--roll", "long.svg"], work)
        pages = sorted(n for n in os.listdir(work) if n.startswith("long-") and n.endswith(".svg"))
        if pages != ["long-1.svg", "long-2.svg"]:
            fail("a long piece's pages are %s" % pages)
        rects = sum(len(note_rects(parse_svg(os.path.join(work, page)))) for page in pages)
        if rects != note_ons(os.path.join(work, "long.mid")):
            fail("long: %d note rectangles on its pages" % rects)
        print("long: %d notes on %d pages" % (rects, len(pages)))
        run([exe, "-m", "plain.mid", "imported.txt", "--roll", "imported.svg"], work)
        rects = note_rects(parse_svg(os.path.join(work, "imported.svg")))
        if len(rects) != note_ons(os.path.join(work, "plain.mid")):
            fail("-m: %d note rectangles" % len(rects))
        print("-m plain.mid: %d notes" % len(rects))


def read_png(path):
    """Width, height and rows of (r, g, b) for 8-bit RGB or RGBA PNG files."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is no PNG file")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                fail("unexpected PNG form: depth %d colour %d" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[j:j + 3]) for j in range(0, stride, channels)])
        previous = line
    return width, height, rows


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def close(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def screenshot(browser, svg_path, png_path, width, height):
    with tempfile.TemporaryDirectory() as profile:
        args = [browser, "--headless", "--disable-gpu", "--hide-scrollbars",
                "--force-device-scale-factor=1", "--user-data-dir=" + profile,
                "--screenshot=" + png_path, "--window-size=%d,%d" % (width, height),
                "file://" + os.path.abspath(svg_path)]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        subprocess.run(args, capture_output=True, timeout=120)
    if not os.path.exists(png_path):
        fail("Chromium wrote no screenshot of " + svg_path)


def inside(rect, px, py):
    x, y = float(rect.get("x")), float(rect.get("y"))
    return x <= px <= x + float(rect.get("width")) and y <= py <= y + float(rect.get("height"))


def check_note_pixels(rows, rect, what, notes):
    x, y = float(rect.get("x")), float(rect.get("y"))
    w, h = float(rect.get("width")), float(rect.get("height"))
    fill = hex_colour(rect.get("fill"))
    # The middle of the note, well inside its outline.
    cx, cy = int(x + w / 2), int(y + h / 2)
    seen = rows[cy][cx]
    if not close(seen, fill):
        fail("%s: pixel (%d, %d) is %s, the note's fill is %s" % (what, cx, cy, seen, fill))
    # The middle of the row above is not the note's, unless another note sits there.
    ay = int(y - h / 2 - 1)
    if not any(inside(other, cx, ay) for other in notes) and close(rows[ay][cx], fill, 8):
        fail("%s: the note's colour spreads above it at (%d, %d)" % (what, cx, ay))
    print("%s: %s at (%d, %d)" % (what, seen, cx, cy))


def check_screenshot(exe, source):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if browser is None:
        print("chromium not installed: skipped")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        for name in ("plain", "chord_colours"):
            shutil.copy(os.path.join(source, "examples", name + ".txt"), work)
            run([exe, name + ".txt", name + ".mid", "--roll", name + ".svg"], work)
            svg_path = os.path.join(work, name + ".svg")
            root = parse_svg(svg_path)
            width, height = float(root.get("width")), float(root.get("height"))
            png_path = os.path.join(work, name + ".png")
            screenshot(browser, svg_path, png_path, int(width + 0.999), int(height + 0.999))
            png_width, png_height, rows = read_png(png_path)
            if (png_width, png_height) != (int(width + 0.999), int(height + 0.999)):
                fail("screenshot is %dx%d" % (png_width, png_height))

            # Not blank: many colours, a fair share of the picture neither page background
            # nor white, and about as much note colour as the notes cover.
            background = rows[2][2]
            counts = {}
            for row in rows:
                for pixel in row:
                    counts[pixel] = counts.get(pixel, 0) + 1
            drawn = sum(n for colour, n in counts.items()
                        if not close(colour, background, 3) and not close(colour, (255,) * 3, 3))
            if len(counts) < 20 or drawn < png_width * png_height // 20:
                fail("%s looks blank: %d colours, %d drawn pixels" % (name, len(counts), drawn))
            notes = note_rects(root) + note_rects(root, "note tied")
            area = sum(float(r.get("width")) * float(r.get("height")) for r in notes)
            fill = hex_colour(notes[0].get("fill"))
            coloured = sum(n for colour, n in counts.items() if close(colour, fill, 12))
            if coloured < area / 3:
                fail("%s: %d pixels of note colour for notes of %d" % (name, coloured, area))

            # The known note: bar 1, beat 1 is the left edge of the first system's frame,
            # and the C3 row is the one the keyboard labels "C3".
            frame = [r for r in root.iter(SVG + "rect") if r.get("fill") == "none"][0]
            label = [t for t in root.iter(SVG + "text") if t.text == "C3"][0]
            first = [r for r in notes
                     if r.find(SVG + "title").text.startswith("C3, velocity")][0]
            if abs(float(first.get("x")) - float(frame.get("x"))) > 0.01:
                fail("%s: C3 starts at x=%s, bar 1 at x=%s" % (name, first.get("x"), frame.get("x")))
            row_bottom = float(label.get("y")) + 1.5
            if not (row_bottom - 10 <= float(first.get("y")) <= row_bottom):
                fail("%s: C3 at y=%s is not in the row labelled C3" % (name, first.get("y")))
            check_note_pixels(rows, first, name + " C3 in bar 1", notes)
            for rect in note_rects(root, "note tied")[:1]:
                check_note_pixels(rows, rect, name + " note held into the next system", notes)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("structure", "screenshot"):
        print(__doc__)
        sys.exit(2)
    mode, exe, source = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    if mode == "structure":
        check_structure(exe, source)
    else:
        check_screenshot(exe, source)
    print("passed")


if __name__ == "__main__":
    main()
