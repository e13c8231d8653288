#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmdfile/ChordList.h"
#include "cmdfile/Grid.h"
#include "cmdfile/Parameters.h"
#include "harmony/ChordVocabulary.h"
#include "util/Status.h"

class Random;

// A command file read into typed data: its parameters, the settings derived from them,
// and its music as blocks. Reading never touches a file; the lines come from the caller.

// One ruler line and the lines under it.
struct MusicBlock {
    int rulerLine = 0;  // line numbers count from 1; 0 where the file ended before the line
    int bars = 1;       // of the ruler, 1..4
    int noteLine = 0;
    // The note-position line: trailing whitespace removed, whitespace turned into blanks,
    // "RandomGroove" already expanded; empty for a "Rest" line, whose bars are silent.
    std::string strikes;
    int chordLine = 0;
    // Chord entries the block's list gave. Chords are matched to strikes across the whole
    // file, so a list may hold more or fewer chords than the strikes of its own block.
    std::size_t chordCount = 0;
    std::vector<int> melody;  // the values of its "M:" line; empty when it has none
    // The metre of a song section's "Time=" in force at the block; none for +TimeSignature.
    std::optional<Metre> metre;
};

// A time signature that takes over at the start of a bar, counted as TempoChange counts.
struct MetreChange {
    std::int64_t bar = 0;
    Metre metre;

    bool operator==(const MetreChange&) const = default;
};

// A key that takes over at the start of a bar: its name and its signature.
struct KeyChange {
    std::int64_t bar = 0;
    std::string key;
    int sharps = 0;  // below 0 for flats
    bool minor = false;

    bool operator==(const KeyChange&) const = default;
};

// What a picture of the song marks above its bars: a section's name where a pass of it
// starts, an ending's number, and repeat signs where a section is played twice running.
enum class FormMarkKind : std::uint8_t { Section, Ending, RepeatStart, RepeatEnd };

struct FormMark {
    std::int64_t bar = 0;
    FormMarkKind kind = FormMarkKind::Section;
    std::string text;  // the section's name, or the ending's "1."

    bool operator==(const FormMark&) const = default;
};

// A tempo that takes over at the start of a bar, counted from the first bar of the music.
struct TempoChange {
    std::int64_t bar = 0;
    int tempoHundredths = 0;  // beats per minute x 100

    bool operator==(const TempoChange&) const = default;
};

struct MusicData {
    std::vector<MusicBlock> blocks;
    std::vector<TempoChange> tempoChanges;  // of a song's sections, in bar order
    std::vector<MetreChange> metreChanges;  // of a song's sections, in bar order
    std::vector<KeyChange> keyChanges;      // of a song's sections, in bar order
    std::vector<FormMark> formMarks;        // of a song's sections, in bar order
    ChordList chords;                       // every list entry in file order, counts expanded
    int firstMusicLine = 0;                 // line of the first ruler; 0 while none seen
};

struct ParsedFile {
    // The lines as parsed, with the lines that "?" chord replacement edited or inserted:
    // what a render writes back as the command file's history.
    std::vector<std::string> lines;
    // The values as given, then the settings derived from them (DeriveSettings).
    Parameters params;
    MusicData music;
    std::vector<int> parameterLines;  // by parameter number: the line that gave it, or 0
    // The song's "+Transpose" line, or 0. Song form reads it, not the parameter table.
    int transposeLine = 0;
    // A "?" chord was replaced: a render writes the history back into the command file.
    bool chordsReplaced = false;
    // Every chord list a "?" chord was drawn for: its line as read and the list as drawn.
    std::vector<std::pair<int, std::string>> drawnLists;
};

struct ParseOptions {
    // -ac invents its own chords: +RandomChordReplacementKey is then ignored.
    bool ignoreReplacementKey = false;
    // When given, every problem is added here and the reading carries on with the next
    // line (the next chord of a chord list); the result is then the last failure. Every
    // failure, collected or not, carries its line and column (line 0 for a problem of the
    // whole file), the hint cmdfile/Hints.h gives for it and its notes, if any.
    std::vector<Failure>* problems = nullptr;
    // A song with sections and a play order is read as written: each written line once,
    // in file order, untransposed (for -ar and -ac, which rewrite those lines).
    bool asWritten = false;
};

// Metres of song sections: (line, metre) in line order, each in force for the rulers from
// its line on in place of +TimeSignature.
using LineMetres = std::span<const std::pair<int, Metre>>;

// Keys of song sections for "?" chords: (line, key) in line order, each in force for the
// chord lists from its line on in place of +RandomChordReplacementKey.
using LineKeys = std::span<const std::pair<int, std::string>>;

// Reads the lines of a command file. The draws of "RandomGroove" lines and of "?" chords
// come from `random`; otherwise the same lines always give the same result.
Expected<ParsedFile> ParseCommandFile(std::span<const std::string> lines,
                                      const ParseOptions& options, Random& random);
// The same, taking over the lines: a file without "?" replacements keeps them as its
// lines instead of a copy.
Expected<ParsedFile> ParseCommandFile(std::vector<std::string>&& lines, const ParseOptions& options,
                                      Random& random);

// The same for a file read line by line as it stands, without song form. With `owned`
// (the vector `lines` views) the parsed file may take the lines over.
Expected<ParsedFile> ParseFlatCommandFile(std::span<const std::string> lines,
                                          const ParseOptions& options, Random& random,
                                          LineMetres metres = {}, LineKeys keys = {},
                                          std::vector<std::string>* owned = nullptr);

// The line of the first ruler the parse of these lines reaches, whether or not it then
// succeeds; 0 when it stops before one.
int FindFirstMusicLine(std::span<const std::string> lines, Random& random);

// The lines with one parameter set ("+Name = Value" or "Name=Value"): the parameter's own
// line is replaced, or a line and a blank line are added before the music. `parsed` is
// the parse of `lines`. The value is not checked here: parse the result to check it.
Expected<std::vector<std::string>> SetParameter(std::vector<std::string> lines,
                                                const ParsedFile& parsed,
                                                std::string_view parameterText);
