#pragma once

#include <string>
#include <string_view>

#include "cmdfile/ParseRun.h"
#include "util/Status.h"

// The steps of the random chord replacement that the chord-list reader calls: once
// before the first item of every chord list, once for every "?" item while replacement
// is active (the file gives a replacement key), and once after the list has been read.
// `listLine` is the chord list's line number; its own line sits in run.file.lines below
// the lines earlier replacements inserted.

// Before the first item of every chord list: builds the key pools and gathers the
// list's history lines, up to the count the file held, none when that count has reached
// the number of chords the key can offer.
Status BeginChordListReplacement(ParseRun& run, int listLine);

// The chord that takes the place of the "?" item at `position` (1 from the left) whose
// written chord, without "?" and count, is `writtenChord`. The chord differs from the
// written one and from the chord of the same item in every history line consulted; when
// no draw in 10,000 is accepted the parse fails with status 20.
Status ReplaceChordItem(ParseRun& run, int listLine, int position, std::string_view writtenChord,
                        std::string& chord);

// After the chord list has been read: when an item was replaced, `rebuiltLine` (the
// items as used, replaced ones marked "?") goes into the lines above the list's own
// line, which has become the newest history line. SYS_RCRHistoryCount then holds the
// count a render saves so far.
void FinishChordListReplacement(ParseRun& run, int listLine, const std::string& rebuiltLine);
