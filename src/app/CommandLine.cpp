#include "app/CommandLine.h"

#include <charconv>
#include <string_view>

namespace {

struct SwitchRow {
    std::string_view word;
    Operation operation;
};

// The words that choose an operation; recognised only right after the program name.
constexpr SwitchRow kSwitches[] = {
    {"-v", Operation::Version},          {"-version", Operation::Version},
    {"--version", Operation::Version},   {"-h", Operation::Help},
    {"--help", Operation::Help},         {"-w", Operation::Wizard},
    {"-p", Operation::SetParameter},     {"-rfg", Operation::FunkGroove},
    {"-ar", Operation::AutoRhythm},      {"-ac", Operation::AutoChords},
    {"-grm", Operation::RandomMelodies}, {"-m", Operation::ImportMidi},
};

enum class OptionKind {
    Overwrite,
    Check,
    Analyse,
    Verbose,
    Seed,
    Takes,
    Roll,
    Wav,
    SoundFont,
    Tracks,
    Channels,
    Help
};

struct OptionRow {
    std::string_view word;
    OptionKind kind;
    bool takesValue;
};

// The options that may stand anywhere after the switch.
constexpr OptionRow kOptions[] = {
    {"-o", OptionKind::Overwrite, false},         {"--check", OptionKind::Check, false},
    {"--analyse", OptionKind::Analyse, false},    {"--verbose", OptionKind::Verbose, false},
    {"--seed", OptionKind::Seed, true},           {"--takes", OptionKind::Takes, true},
    {"--roll", OptionKind::Roll, true},           {"--wav", OptionKind::Wav, true},
    {"--soundfont", OptionKind::SoundFont, true}, {"--tracks", OptionKind::Tracks, true},
    {"--channels", OptionKind::Channels, true},   {"-h", OptionKind::Help, false},
    {"--help", OptionKind::Help, false},
};

constexpr std::string_view kSetParameterForm =
    "Command specified incorrectly. The Set Parameter command should\n"
    "have 4 arguments, eg.:\n"
    "\n"
    "    VORLAX.exe -p \"+AutoMelody = 1\" mymidi.txt\n"
    "\n";

constexpr std::string_view kAutoRhythmForm =
    "Command specified incorrectly. The Auto-Rhythm command should be\n"
    "something like:\n\n"
    "    VORLAX.exe -ar mymidi.txt mymidi_groove.txt\n";
constexpr std::string_view kAutoChordsForm =
    "Command specified incorrectly. The Auto-Chords command should be\n"
    "something like:\n\n"
    "    VORLAX.exe -ac mymidi.txt mymidi_ac.txt\n";
constexpr std::string_view kImportForm =
    "Command specified incorrectly. The MIDI-To-VORLAX command should be\n"
    "something like:\n\n"
    "    VORLAX.exe -m mymidi.mid mymidi.txt\n";

UsageError BadOption(std::string text) {
    return UsageError{UsageError::Kind::BadOption, std::move(text)};
}

UsageError FormError(std::string_view text) {
    return UsageError{UsageError::Kind::FormError, std::string(text)};
}

template <typename Number>
bool ReadWholeNumber(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

// Stores one option; the refusal when its value is not usable.
std::optional<UsageError> Apply(const OptionRow& row, const std::string& value,
                                CommandOptions& options, bool& check) {
    switch (row.kind) {
        case OptionKind::Overwrite:
            options.overwrite = true;
            break;
        case OptionKind::Check:
            check = true;
            break;
        case OptionKind::Analyse:
            options.analyse = true;
            break;
        case OptionKind::Verbose:
            options.verbose = true;
            break;
        case OptionKind::Help:
            break;
        case OptionKind::Seed: {
            std::uint32_t seed = 0;
            if (!ReadWholeNumber(value, seed)) {
                return BadOption("vorlax: --seed needs a whole number from 0 to 4294967295, not '" +
                                 value + "'");
            }
            options.seed = seed;
            break;
        }
        case OptionKind::Takes: {
            int takes = 0;
            if (!ReadWholeNumber(value, takes) || takes < 1) {
                return BadOption("vorlax: --takes needs a whole number of at least 1, not '" +
                                 value + "'");
            }
            options.takes = takes;
            break;
        }
        case OptionKind::Roll:
            options.roll = value;
            break;
        case OptionKind::Wav:
            options.wav = value;
            break;
        case OptionKind::SoundFont:
            options.soundfont = value;
            break;
        case OptionKind::Tracks:
            options.tracks = value;
            break;
        case OptionKind::Channels:
            options.channels = value;
            break;
    }
    return std::nullopt;
}

const OptionRow* FindOption(std::string_view word) {
    for (const OptionRow& row : kOptions) {
        if (row.word == word) return &row;
    }
    return nullptr;
}

// The refusal for a command line whose names do not fit the operation.
std::optional<UsageError> CheckNameCount(Operation operation, std::size_t count) {
    const UsageError usage{UsageError::Kind::Usage, ""};
    switch (operation) {
        case Operation::Help:
        case Operation::Version:
        case Operation::Wizard:
            return std::nullopt;
        case Operation::SetParameter:
            if (count != 2) return FormError(kSetParameterForm);
            return std::nullopt;
        case Operation::Check:
        case Operation::FunkGroove:
        case Operation::RandomMelodies:
            if (count != 1) return usage;
            return std::nullopt;
        case Operation::Render:
            if (count != 2) return usage;
            return std::nullopt;
        case Operation::AutoRhythm:
            if (count != 2) return FormError(kAutoRhythmForm);
            return std::nullopt;
        case Operation::AutoChords:
            if (count != 2) return FormError(kAutoChordsForm);
            return std::nullopt;
        case Operation::ImportMidi:
            if (count != 2) return FormError(kImportForm);
            return std::nullopt;
    }
    return usage;
}

}  // namespace

std::variant<ParsedCommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args) {
    if (args.size() < 2) return UsageError{};
    ParsedCommandLine parsed;
    std::size_t next = 1;
    for (const SwitchRow& row : kSwitches) {
        if (args[1] == row.word) {
            parsed.operation = row.operation;
            next = 2;
        }
    }
    // The version wins over whatever follows, as it always has.
    if (parsed.operation == Operation::Version || parsed.operation == Operation::Help) {
        return parsed;
    }

    bool check = false;
    bool help = false;
    bool optionsEnded = false;
    for (std::size_t i = next; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
            parsed.names.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionRow* row = FindOption(word);
        if (row == nullptr) return BadOption("vorlax: unknown option '" + word + "'");
        if (row->kind == OptionKind::Help) help = true;
        std::string value;
        if (row->takesValue) {
            if (i + 1 >= args.size()) {
                return BadOption("vorlax: option '" + word + "' needs a value");
            }
            value = args[++i];
        }
        if (auto refused = Apply(*row, value, parsed.options, check)) return *refused;
    }
    if (help) {
        parsed.operation = Operation::Help;
        return parsed;
    }
    if (check) {
        if (parsed.operation != Operation::Render) {
            return BadOption("vorlax: --check reads a command file and cannot be combined with '" +
                             args[1] + "'");
        }
        parsed.operation = Operation::Check;
    }
    if (auto refused = CheckNameCount(parsed.operation, parsed.names.size())) return *refused;
    return parsed;
}
