#!/usr/bin/env python3
"""Writes iReal Pro links by the public format, for the chart reader's fixtures.

Each song is "title=composer==style=key==1r34LbKcu7<music>=comp=bpm=repeats"; songs of a
playlist are joined by "===" and the playlist's name follows the last. The music is
scrambled in blocks of 50 characters: the ends of each block are swapped (0-4 with 45-49,
10-23 with 26-39), except the last block and one followed by fewer than 2 characters.
The swap is its own inverse.

usage: make_ireal_link.py SONGS.json  (a list of songs, or {"playlist": name, "songs": [...]})
"""
import json
import sys
import urllib.parse

MARKER = "1r34LbKcu7"


def swap50(block):
    out = list(block)
    for i in range(5):
        out[i], out[49 - i] = block[49 - i], block[i]
    for i in range(10, 24):
        out[i], out[49 - i] = block[49 - i], block[i]
    return "".join(out)


def scramble(music):
    out = ""
    while len(music) > 50:
        block, music = music[:50], music[50:]
        out += swap50(block) if len(music) >= 2 else block
    return out + music


def song_text(song):
    return "=".join([song["title"], song.get("composer", "Composer Unknown"), "",
                     song.get("style", "Medium Swing"), song.get("key", "C"), "",
                     MARKER + scramble(song["music"]), song.get("comp", "Jazz-Medium Swing"),
                     str(song.get("bpm", 0)), str(song.get("repeats", 3))])


def link(data):
    if isinstance(data, dict):
        text = "===".join(song_text(s) for s in data["songs"]) + "===" + data["playlist"]
    else:
        text = "===".join(song_text(s) for s in data)
    return "irealb://" + urllib.parse.quote(text, safe="")


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as source:
        print(link(json.load(source)))
