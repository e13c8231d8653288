#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
};

// The options that may stand anywhere after the operation's switch, with their values.
struct CommandOptions {
    bool overwrite = false;  // -o
    std::optional<std::uint32_t> seed;
    std::optional<int> takes;
    std::optional<std::string> roll;
    std::optional<std::string> wav;
    std::optional<std::string> soundfont;
    std::optional<std::string> tracks;
    std::optional<std::string> channels;
    bool analyse = false;
    bool verbose = false;
};

// A command line that has the form of one operation. `names` are the words that are no
// option, in order: file names, and for -p the parameter text first. "-" is a name.
struct ParsedCommandLine {
    Operation operation = Operation::Render;
    std::vector<std::string> names;
    CommandOptions options;
};

// Why a command line has no valid form. With `showUsage` the whole usage screen follows
// (or is all there is, when `text` is empty); otherwise `text` is a form error shown as
// an ERROR! message, or with `hint` a one-line message followed by the usage hint.
struct UsageError {
    enum class Kind { Usage, FormError, BadOption };
    Kind kind = Kind::Usage;
    std::string text;
};

// Reads the argument list (element 0 is the program name).
std::variant<ParsedCommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args);

// The line that follows a refused option.
inline constexpr const char* kUsageHint = "Run 'vorlax --help' for the usage.";
