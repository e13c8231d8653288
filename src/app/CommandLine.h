#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// The options, with their values, from wherever they stood on the command line.
struct CommandOptions {
    bool overwrite = false;  // -o (-m: append)
    std::optional<std::uint64_t> seed;
    int takes = 0;  // --takes; 0 for the one plain output
    PreviewOptions preview;
    ImportOptions import;  // -m's --tracks, --channels, --analyse and --verbose
    std::string style;     // -rfg's --style: the style the groove names; empty for none
    int song = 0;          // -x's --song: the one song of a playlist to write; 0 for all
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
