#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/ParameterTable.h"
#include "cmdfile/Status.h"
#include "harmony/ChordVocabulary.h"
#include "harmony/KeyPools.h"
#include "render/RenderTypes.h"

// Timing is fixed: no parameter changes the division, the metre or the tempo.
inline constexpr int kTicksPerQuarter = 96;
inline constexpr int kTicksPerSixteenth = kTicksPerQuarter / 4;  // 24, the funk-strum grid
inline constexpr int kTicksPerColumn = kTicksPerQuarter / 8;     // 12, one 32nd note
inline constexpr int kTicksPerBar = kTicksPerQuarter * 4;        // 384, one 4/4 bar
inline constexpr int kColumnsPerBar = 32;

inline constexpr std::string_view kRuler = "$ . . . | . . . | . . . | . . . ";
inline constexpr std::string_view kOldRuler = "[......|.......|.......|.......]";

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

// The 50 parameters in their storage forms, and the values derived from them.
struct Parameters {
    bool AllMelodyNotes = false;
    std::int32_t Arpeggiator = 0;
    float ArpGatePercent = 0.5f;  // stored as a fraction
    std::int8_t ArpOctaveSteps = 0;
    std::int32_t ArpTime = 8;
    // maj, 7, maj7, 9, maj9, add9, sus2, 7sus2, sus4, 7sus4, min, m7, m9, madd9, dim,
    // dim7, m7b5: the musical order, not the parameter numbering.
    std::array<std::int32_t, 17> chordTypeWeights = {1000, 100, 10, 10, 10, 80, 15, 15, 10,
                                                     10,   1000, 100, 10, 10, 0, 1, 1};
    std::string AutoChordsMajorChordBias = "22, 42, 32";
    std::string AutoChordsMinorChordBias = "22, 42, 32";
    std::vector<std::uint8_t> majorChordBiasValues;
    std::vector<std::uint8_t> minorChordBiasValues;
    std::uint8_t AutoChordsNumBars = 4;
    std::uint8_t AutoChordsShortNoteBiasPercent = 35;
    bool AutoMelody = false;
    bool AutoMelodyDontUsePentatonic = false;
    std::int32_t AutoRhythmConsecutiveNoteChancePercentage = 25;
    std::string AutoRhythmGapLenBias = "0, 0, 0, 4, 8, 1";
    std::string AutoRhythmNoteLenBias = "0, 0, 4, 8, 4, 2";
    bool BassNote = false;
    double FunkStrumUpStrokeAttenuation = 1.0;
    std::uint8_t FunkStrumVelDeclineIncrement = 5;
    std::uint8_t ModalInterchangeChancePercentage = 0;
    // Shared by +NoteStagger and a +FunkStrum above 0: the later line wins.
    std::int8_t NoteStagger = 0;
    // Kept as written, not as a number: it is appended to a note letter, so a register
    // of "03" makes every chord unreadable.
    std::string OctaveRegister = "3";
    std::uint8_t RandNoteEndOffset = 0;
    bool RandNoteOffsetTrim = false;
    std::uint8_t RandNoteStartOffset = 0;
    std::uint8_t RandVelVariation = 0;
    bool RootNoteOnly = false;
    std::string TrackName = "Made by VORLAX";
    std::uint8_t TransposeThreshold = 48;
    std::uint8_t Velocity = 80;  // lowered by half the variation at the end of a parse
    bool WriteOldRuler = false;
    std::int32_t SYS_RCRHistoryCount = 0;
    std::int32_t Program = -1;  // General MIDI program 0..127; -1 when not given

    bool startOffsetActive = false;
    bool endOffsetActive = false;
    bool funkStrumOn = false;
    std::int32_t arpStepTicks = kTicksPerBar / 8;
    std::uint8_t octaveBaseNote = 0;
    std::string ruler = std::string(kRuler);
    std::string oldRuler = std::string(kOldRuler);
    std::string outputRuler = std::string(kRuler);  // the ruler generators write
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
    bool replacementActive = false;
    std::string replacementKey;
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
