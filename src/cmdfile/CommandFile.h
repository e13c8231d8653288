#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Grid.h"
#include "cmdfile/ParameterTable.h"
#include "cmdfile/Parameters.h"
#include "util/Status.h"
#include "harmony/ChordVocabulary.h"
#include "harmony/KeyPools.h"
#include "render/RenderTypes.h"

// The music of a command file as the parser stores it.
struct MusicData {
    // Note-position lines in file order: trailing whitespace removed, whitespace turned
    // into blanks, "RandomGroove" already expanded.
    std::vector<std::string> noteLines;
    std::vector<int> noteLineNumbers;
    // Line number of the chord list read for each note-position line (0 when the file
    // ended before it), so generators replace exactly the lines the parser read.
    std::vector<int> chordLineNumbers;
    // How many chord entries each block's chord list gave (0 when the file ended before
    // it). Chords are matched to strikes across the whole file, so a list may hold more
    // or fewer chords than the strikes of its own block.
    std::vector<int> chordsPerList;
    std::vector<int> rulerLineNumbers;
    std::vector<int> barsPerRulerLine;  // 1..4 per ruler line
    // One chord name per strike, in order.
    std::vector<std::string> chords;
    // One per note-position line: empty, or its "M:" line without whitespace.
    std::vector<std::string> melodyLines;
    int firstMusicLine = 0;  // line of the first ruler; 0 while none seen
};

class CommandFile {
public:
    explicit CommandFile(std::string fileName);

    // --- text of the file
    std::string fileName;
    std::vector<std::string> lines;         // as read
    std::vector<std::string> rewriteLines;  // as parsed, edited by chord replacement
    std::string statusText;

    MusicData music;
    Parameters params;
    std::vector<int> parameterLines = std::vector<int>(kParameterCount, 0);

    // --- random chord replacement
    KeyPools keyPools;

    // Set by the front end for -ac before loading: the parser then ignores
    // +RandomChordReplacementKey.
    bool autoChordsMode = false;

    // Established by a successful parse: the melody tone pools of the render that
    // follows are widened by the pentatonic tones.
    bool pentatonicMelodyPools = false;

    // --- render working data
    EventList eventList;
    int lastStrikeIndex = 0;
    MelodyRecord melodyRecord;

    // --- operations (each defined in its subsystem)
    Status LoadAndParse();
    Status Parse(const std::vector<std::string>& lines);
    Status SetParameter(std::vector<std::string>& lines, std::string_view parameterText);
    std::optional<ParsedChord> ParseChord(std::string_view name) const;
    // False when the key's root cannot be read.
    bool BuildKeyPools(const std::string& keyText);
    Status CreateMidiFile(const std::string& outputName, bool overwrite);
    Status GenerateFunkGroove(const std::string& outputName, bool overwrite);
    Status GenerateAutoRhythm(const std::string& outputName, bool overwrite);
    Status GenerateAutoChords(const std::string& outputName, bool overwrite);
    Status GenerateRandomMelodies(const std::string& outputName, bool overwrite);
    Status ImportMidiChords(const std::string& midiName, const std::string& outputName,
                            bool append);

    // Leaves `text` in statusText and returns `code`.
    Status Fail(Status code, std::string text);
    Status FailAtLine(Status code, int lineNumber, std::string_view text);
};

// "Output file already exists. Use the -o switch to overwrite, eg:\n" + example.
std::string OutputExistsText(std::string_view example);
// "Unable to write output file: " + name.
std::string WriteFailedText(std::string_view fileName);
