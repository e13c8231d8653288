#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/Preview.h"

// The operations the program runs, chosen by the word after the program name.
enum class Operation {
    Help,
    Version,
    Wizard,
    SetParameter,
    Render,
    Check,
    FunkGroove,
    AutoRhythm,
    AutoChords,
    RandomMelodies,
    ImportMidi,
    ImportChart,
};

// The operations as a set of bits.
using OperationSet = std::uint32_t;

constexpr OperationSet Operations(std::initializer_list<Operation> operations) {
    OperationSet set = 0;
    for (Operation operation : operations) set |= 1u << static_cast<unsigned>(operation);
    return set;
}

constexpr bool Accepts(OperationSet set, Operation operation) {
    return (set & (1u << static_cast<unsigned>(operation))) != 0;
}

// What an option sets.
enum class OptionKind {
    Overwrite,
    Check,
    Help,
    Seed,
    Takes,
    Roll,
    Wav,
    SoundFont,
    Score,
    Tracks,
    Channels,
    Analyse,
    Verbose,
    Style,
    Song,
    Band,
    Play
};

// Where an option stands on the usage screen: at the start of its own line, after the
// one before it on the same line, or not at all (an alias).
enum class UsagePlace { OwnLine, SameLine, Hidden };

// One option. The table below is the only list of them: the command-line parser, the
// check of which operation takes which option, the usage screen's option lines and the
// bash completion are made from it, and a test holds the manual page to it.
struct OptionRow {
    std::string_view word;
    OptionKind kind;
    bool takesValue;  // the next word (or, for a list, the text after "=")
    // The operations that have a use for it; any other refuses it (exit status 2).
    OperationSet accepts;
    UsagePlace usagePlace;
    std::string_view shown;  // on the usage screen: the word and its value
    std::string_view help;   // after it on the usage screen; "" for none
    // A file option: the pattern of the files completion offers ("" for a value that is
    // no file), a whole command line that uses it and the operations it applies to, for
    // its refusals. A list option: its largest number and what its list holds.
    std::string_view filePattern;
    std::string_view example;
    std::string_view appliesTo;
    int most;
};

inline constexpr OperationSet kAllOperations =
    (1u << (static_cast<unsigned>(Operation::ImportChart) + 1)) - 1;
inline constexpr OperationSet kWritingOperations = Operations(
    {Operation::Render, Operation::FunkGroove, Operation::AutoRhythm, Operation::AutoChords,
     Operation::RandomMelodies, Operation::ImportMidi, Operation::ImportChart});
inline constexpr OperationSet kDrawingOperations =
    Operations({Operation::Render, Operation::FunkGroove, Operation::AutoRhythm,
                Operation::AutoChords, Operation::RandomMelodies, Operation::Wizard});
inline constexpr OperationSet kTakingOperations =
    Operations({Operation::Render, Operation::FunkGroove, Operation::AutoRhythm,
                Operation::AutoChords, Operation::RandomMelodies});
inline constexpr OperationSet kImportOnly = Operations({Operation::ImportMidi});

// clang-format off
inline constexpr OptionRow kOptionTable[] = {
    {"-o", OptionKind::Overwrite, false, kWritingOperations, UsagePlace::OwnLine, "-o", "overwrite an existing output (-m: append to it)", "", "", "", 0},
    {"--check", OptionKind::Check, false, Operations({Operation::Check}), UsagePlace::OwnLine, "--check <infile>", "list every problem in a command file as FILE:LINE:COLUMN", "", "", "", 0},
    {"--seed", OptionKind::Seed, true, kDrawingOperations, UsagePlace::OwnLine, "--seed N", "repeat the random draws of an earlier run", "", "", "", 0},
    {"--takes", OptionKind::Takes, true, kTakingOperations, UsagePlace::OwnLine, "--takes K", "make K versions at once", "", "", "", 0},
    {"--roll", OptionKind::Roll, true, Operations({Operation::Render, Operation::ImportMidi}), UsagePlace::OwnLine, "--roll FILE", "also write a piano roll",
     "*.svg", "VORLAX.exe song.txt song.mid --roll song.svg", "a render and to -m", 0},
    {"--wav", OptionKind::Wav, true, Operations({Operation::Render}), UsagePlace::OwnLine, "--wav FILE", "also render audio, with --soundfont FILE",
     "*.wav", "VORLAX.exe song.txt song.mid --wav song.wav", "a render", 0},
    {"--soundfont", OptionKind::SoundFont, true, Operations({Operation::Render}), UsagePlace::Hidden, "", "",
     "*.sf2", "VORLAX.exe song.txt song.wav --soundfont mysounds.sf2", "a render with WAV output", 0},
    {"--score", OptionKind::Score, true, Operations({Operation::Render}), UsagePlace::OwnLine, "--score FILE", "also write the render as a MusicXML score (.musicxml)",
     "*.musicxml", "VORLAX.exe song.txt song.mid --score song.musicxml", "a render", 0},
    {"--play", OptionKind::Play, false, Operations({Operation::Render}), UsagePlace::OwnLine, "--play", "with <infile> alone: listen (--loop: until Ctrl-C)", "", "", "", 0},
    {"--loop", OptionKind::Play, false, Operations({Operation::Render}), UsagePlace::SameLine, "--loop", "", "", "", "", 0},
    {"--tracks", OptionKind::Tracks, true, kImportOnly, UsagePlace::OwnLine, "--tracks LIST", "",
     "", "track numbers from 1, separated by commas, e.g. --tracks 2,3", "", 65535},
    {"--channels", OptionKind::Channels, true, kImportOnly, UsagePlace::SameLine, "--channels LIST", "",
     "", "MIDI channels from 1 to 16, separated by commas, e.g. --channels 1,2", "", 16},
    {"--analyse", OptionKind::Analyse, false, kImportOnly, UsagePlace::SameLine, "--analyse", "", "", "", "", 0},
    {"--analyze", OptionKind::Analyse, false, kImportOnly, UsagePlace::Hidden, "", "", "", "", "", 0},
    {"--verbose", OptionKind::Verbose, false, kImportOnly, UsagePlace::SameLine, "--verbose", "", "", "", "", 0},
    {"--style", OptionKind::Style, true, Operations({Operation::FunkGroove}), UsagePlace::OwnLine, "--style NAME", "with -rfg: the groove names a band style", "", "", "", 0},
    {"--song", OptionKind::Song, true, Operations({Operation::ImportChart}), UsagePlace::OwnLine, "--song N", "with -x: only the playlist's song N", "", "", "", 0},
    {"--band", OptionKind::Band, false, Operations({Operation::ImportChart}), UsagePlace::OwnLine, "--band", "with -x: a band plays the chart's style", "", "", "", 0},
    {"-h", OptionKind::Help, false, kAllOperations, UsagePlace::OwnLine, "-h", "this screen;  -v, --version  the version", "", "", "", 0},
    {"--help", OptionKind::Help, false, kAllOperations, UsagePlace::SameLine, "--help", "", "", "", "", 0},
};
// clang-format on

// The row of an option word; nullptr for none.
const OptionRow* FindOptionRow(std::string_view word);

// "The --roll option <problem>, eg:" and the row's example: the refusal of a file option.
std::string OptionForm(const OptionRow& row, std::string_view problem);

// The usage screen's option lines, from the table.
std::vector<std::string> OptionUsageLines();

// The part of the bash completion made from the table: the completion of an option's
// value, and the option words each operation takes. completions/vorlax holds it.
std::string OptionCompletion();

// The options, with their values, from wherever they stood on the command line.
struct CommandOptions {
    bool overwrite = false;  // -o (-m: append)
    std::optional<std::uint64_t> seed;
    int takes = 0;  // --takes; 0 for the one plain output
    PreviewOptions preview;
    ImportOptions import;  // -m's --tracks, --channels, --analyse and --verbose
    std::string style;     // -rfg's --style: the style the groove names; empty for none
    int song = 0;          // -x's --song: the one song of a playlist to write; 0 for all
    bool band = false;     // -x's --band: the chart's style word as a band style
    bool play = false;     // --play (or --loop): a render heard, not written
    bool loop = false;     // --loop: played over and over until stopped
};

// A command line that has the form of one operation. `names` are the words that are no
// option, in order: file names, and for -p the parameter text first. "-" is a name.
struct ParsedCommandLine {
    Operation operation = Operation::Render;
    std::vector<std::string> names;
    CommandOptions options;
};

// Why a command line has no valid form: `Usage` shows the whole usage screen; `FormError`
// shows `text` as an ERROR! message; `BadOption` shows the one line `text` followed by
// kUsageHint. All three end the run with the usage exit code.
struct UsageError {
    enum class Kind { Usage, FormError, BadOption };
    Kind kind = Kind::Usage;
    std::string text;
    // For an unknown option: the option it most likely meant, or empty.
    std::string closest;
};

// Reads the argument list (element 0 is the program name). The operation's switch is the
// first word that is no option; options may stand before it and anywhere after it.
std::variant<ParsedCommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args);

// The line that follows a refused option.
inline constexpr const char* kUsageHint = "Run 'vorlax --help' for the usage.";
