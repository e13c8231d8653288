#include "app/CommandLine.h"

#include <string_view>
#include <utility>

#include "app/Takes.h"
#include "cmdfile/ParameterTable.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

struct SwitchRow {
    std::string_view word;
    Operation operation;
};

// The words that choose an operation.
constexpr SwitchRow kSwitches[] = {
    {"-v", Operation::Version},          {"-version", Operation::Version},
    {"--version", Operation::Version},   {"-h", Operation::Help},
    {"--help", Operation::Help},         {"-w", Operation::Wizard},
    {"-p", Operation::SetParameter},     {"-rfg", Operation::FunkGroove},
    {"-ar", Operation::AutoRhythm},      {"-ac", Operation::AutoChords},
    {"-grm", Operation::RandomMelodies}, {"-m", Operation::ImportMidi},
    {"-x", Operation::ImportChart},
};

enum class OptionKind {
    Overwrite,
    Check,
    Help,
    Seed,
    Takes,
    Preview,
    ImportList,
    ImportSwitch,
    Style,
    Song,
    Play
};

struct OptionRow {
    std::string_view word;
    OptionKind kind;
    bool takesValue;
};

// Every option, wherever it stands. The import lists also take their value after "="
// ("--tracks=2,3").
constexpr OptionRow kOptions[] = {
    {"-o", OptionKind::Overwrite, false},
    {"--check", OptionKind::Check, false},
    {"-h", OptionKind::Help, false},
    {"--help", OptionKind::Help, false},
    {"--seed", OptionKind::Seed, true},
    {"--takes", OptionKind::Takes, true},
    {"--roll", OptionKind::Preview, true},
    {"--wav", OptionKind::Preview, true},
    {"--soundfont", OptionKind::Preview, true},
    {"--tracks", OptionKind::ImportList, true},
    {"--channels", OptionKind::ImportList, true},
    {"--analyse", OptionKind::ImportSwitch, false},
    {"--analyze", OptionKind::ImportSwitch, false},
    {"--verbose", OptionKind::ImportSwitch, false},
    {"--style", OptionKind::Style, true},
    {"--song", OptionKind::Song, true},
    {"--play", OptionKind::Play, false},
    {"--loop", OptionKind::Play, false},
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
constexpr std::string_view kChartForm =
    "Command specified incorrectly. The Chart-To-VORLAX command should be\n"
    "something like:\n\n"
    "    VORLAX.exe -x mychart.txt mysong.txt\n";
constexpr std::string_view kSongValue = "The --song value must be a whole number from 1 to 100000.";
constexpr int kMostSongs = 100000;

constexpr std::string_view kSeedValue =
    "The --seed value must be a whole number from 0 to 18446744073709551615.";
constexpr std::string_view kTakesCommands =
    "--takes works only with a render, -rfg, -ar, -ac or -grm.";
constexpr std::string_view kStyleValue =
    "The --style value must be one of pop, rock, funk, swing, jazzballad, bossa, reggae, waltz, "
    "ballad68.";
constexpr std::string_view kPlayForm =
    "The --play option plays a command file without writing anything, eg:\n\n"
    "    VORLAX.exe song.txt --play\n";
constexpr std::string_view kPlayWithOutputs =
    "--play writes no file and cannot be combined with -o, --takes, --roll or --wav.";
constexpr std::string_view kTakesWithPreview = "--takes cannot be combined with --roll or --wav.";

// The long option a mistyped one most likely meant ("--take" -> "--takes"): two slips at
// most, and never a guess that shares too little with what was typed.
std::string ClosestOption(std::string_view word) {
    std::string_view best;
    std::size_t bestDistance = 3;
    for (const OptionRow& row : kOptions) {
        if (!row.word.starts_with("--")) continue;
        const std::size_t distance = EditDistance(word, row.word);
        if (distance < bestDistance && distance * 3 < row.word.size()) {
            bestDistance = distance;
            best = row.word;
        }
    }
    return std::string(best);
}

UsageError BadOption(std::string text) {
    return UsageError{UsageError::Kind::BadOption, std::move(text), {}};
}

UsageError FormError(std::string_view text) {
    return UsageError{UsageError::Kind::FormError, std::string(text), {}};
}

const OptionRow* FindOption(std::string_view word) {
    for (const OptionRow& row : kOptions) {
        if (row.word == word) return &row;
    }
    return nullptr;
}

// "--tracks=2,3": the list option of a word that carries its own value.
const OptionRow* FindListWithValue(std::string_view word) {
    for (const OptionRow& row : kOptions) {
        if (row.kind == OptionKind::ImportList && word.size() > row.word.size() &&
            word.starts_with(row.word) && word[row.word.size()] == '=') {
            return &row;
        }
    }
    return nullptr;
}

bool IsOptionWord(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

// Where the operation's switch stands: the first word that is neither an option nor an
// option's value; 0 when that word is no switch (a render names its files at once).
std::size_t FindSwitch(const std::vector<std::string>& args, Operation& operation) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const OptionRow* row = FindOption(args[i]);
        if (row != nullptr) {
            if (row->takesValue) ++i;
            continue;
        }
        if (FindListWithValue(args[i]) != nullptr) continue;
        for (const SwitchRow& candidate : kSwitches) {
            if (args[i] == candidate.word) {
                operation = candidate.operation;
                return i;
            }
        }
        return 0;
    }
    return 0;
}

bool TakesApply(Operation operation) {
    return operation == Operation::Render || operation == Operation::FunkGroove ||
           operation == Operation::AutoRhythm || operation == Operation::AutoChords ||
           operation == Operation::RandomMelodies;
}

// The refusal for a command line whose names do not fit the operation.
std::optional<UsageError> CheckNameCount(Operation operation, std::size_t count) {
    const UsageError usage{UsageError::Kind::Usage, "", {}};
    const auto twoFiles = [&](std::string_view form) -> std::optional<UsageError> {
        if (count == 0) return usage;
        if (count != 2) return FormError(form);
        return std::nullopt;
    };
    switch (operation) {
        case Operation::Help:
        case Operation::Version:
            return std::nullopt;
        case Operation::Wizard:
            if (count != 0) return usage;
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
            return twoFiles(kAutoRhythmForm);
        case Operation::AutoChords:
            return twoFiles(kAutoChordsForm);
        case Operation::ImportMidi:
            return twoFiles(kImportForm);
        case Operation::ImportChart:
            return twoFiles(kChartForm);
    }
    return usage;
}

struct PreviewWord {
    std::string_view option;
    const std::string* value;
};

}  // namespace

std::variant<ParsedCommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args) {
    if (args.size() < 2) return UsageError{};
    ParsedCommandLine parsed;
    const std::size_t switchAt = FindSwitch(args, parsed.operation);
    // The version and the usage win over whatever follows, as the version always has.
    if (parsed.operation == Operation::Version || parsed.operation == Operation::Help) {
        return parsed;
    }

    CommandOptions& options = parsed.options;
    bool check = false;
    bool help = false;
    bool optionsEnded = false;
    std::vector<PreviewWord> previewWords;
    std::vector<std::string> importWords;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (i == switchAt) continue;
        const std::string& word = args[i];
        if (optionsEnded || !IsOptionWord(word)) {
            parsed.names.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (FindListWithValue(word) != nullptr) {
            importWords.push_back(word);
            continue;
        }
        const OptionRow* row = FindOption(word);
        if (row == nullptr) {
            UsageError refused = BadOption("vorlax: unknown option '" + word + "'");
            refused.closest = ClosestOption(word);
            return refused;
        }
        const std::string* value = nullptr;
        if (row->takesValue && i + 1 < args.size()) value = &args[++i];
        switch (row->kind) {
            case OptionKind::Overwrite:
                options.overwrite = true;
                break;
            case OptionKind::Check:
                check = true;
                break;
            case OptionKind::Help:
                help = true;
                break;
            case OptionKind::Seed:
                options.seed = value == nullptr ? std::nullopt : ParseSeed(*value);
                if (!options.seed) return FormError(kSeedValue);
                break;
            case OptionKind::Takes:
                if (value == nullptr || !ParseInt(*value, 1, kMaxTakes, options.takes)) {
                    return FormError("The --takes value must be a whole number from 1 to " +
                                     std::to_string(kMaxTakes) + ".");
                }
                break;
            case OptionKind::Preview:
                previewWords.push_back({row->word, value});
                break;
            case OptionKind::Play:
                options.play = true;
                options.loop = options.loop || word == "--loop";
                break;
            case OptionKind::Song:
                if (value == nullptr || !ParseInt(*value, 1, kMostSongs, options.song)) {
                    return FormError(kSongValue);
                }
                break;
            case OptionKind::ImportList:
            case OptionKind::ImportSwitch:
                importWords.push_back(word);
                if (value != nullptr) importWords.push_back(*value);
                break;
            case OptionKind::Style:
                if (value == nullptr || !FindWord(parametertable::kStyleNames, *value)) {
                    return FormError(kStyleValue);
                }
                options.style = std::string(parametertable::kStyleNames[static_cast<std::size_t>(
                    *FindWord(parametertable::kStyleNames, *value))]);
                break;
        }
    }
    if (help) {
        parsed.operation = Operation::Help;
        return parsed;
    }
    if (check) {
        if (parsed.operation != Operation::Render) {
            return BadOption("vorlax: --check reads a command file and cannot be combined with '" +
                             args[switchAt] + "'");
        }
        parsed.operation = Operation::Check;
    }

    const PreviewTarget target = parsed.operation == Operation::Render       ? PreviewTarget::Render
                                 : parsed.operation == Operation::ImportMidi ? PreviewTarget::Import
                                                                             : PreviewTarget::None;
    for (const PreviewWord& preview : previewWords) {
        if (auto refused =
                AddPreviewOption(preview.option, preview.value, target, options.preview)) {
            return FormError(*refused);
        }
    }
    if (!importWords.empty()) {
        if (parsed.operation != Operation::ImportMidi) {
            return BadOption("vorlax: option '" + SplitAny(importWords.front(), "=").front() +
                             "' applies only to -m");
        }
        const std::string refused = ReadImportOptions(importWords, options.import);
        if (!refused.empty()) return FormError(refused);
    }
    if (!options.style.empty() && parsed.operation != Operation::FunkGroove) {
        return BadOption("vorlax: option '--style' applies only to -rfg");
    }
    if (options.song > 0 && parsed.operation != Operation::ImportChart) {
        return BadOption("vorlax: option '--song' applies only to -x");
    }
    if (options.play) {
        if (parsed.operation != Operation::Render) {
            return BadOption(std::string("vorlax: option '") +
                             (options.loop ? "--loop" : "--play") + "' applies only to a render");
        }
        if (options.overwrite || options.takes > 0 || !options.preview.rollFile.empty() ||
            !options.preview.wavFiles.empty()) {
            return FormError(kPlayWithOutputs);
        }
        if (parsed.names.size() != 1) return FormError(kPlayForm);
        return parsed;
    }
    if (options.takes > 0) {
        if (!options.preview.rollFile.empty() || !options.preview.wavFiles.empty()) {
            return FormError(kTakesWithPreview);
        }
        if (!TakesApply(parsed.operation)) return FormError(kTakesCommands);
    }
    if (auto refused = CheckNameCount(parsed.operation, parsed.names.size())) return *refused;
    return parsed;
}
