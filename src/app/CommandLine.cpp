/*
 * Turns the program's arguments into a ParsedCommandLine or a UsageError, and builds the help
 * lines and a bash completion fragment from the same option and switch tables so all three agree.
 * ParseCommandLine first finds the operation switch with FindSwitch, skipping options and their
 * values. It then walks the other words: known options either set CommandOptions at once or are
 * queued as preview, import or other options. The queues are checked only after the walk, because
 * --help and --check can still change the operation. Words that are not options become names,
 * whose count is checked last against the final operation.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/Takes.h"
#include "cmdfile/ParameterTable.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

// One spelling of an operation switch. OptionCompletion expects the spellings of one operation to
// sit next to each other in kSwitches.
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

// "4 arguments" counts the program and -p along with the two names that CheckNameCount requires
// for SetParameter.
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
// The message states the same bounds as kMostSongs; change them together.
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
constexpr std::string_view kTakesWithScore = "--takes cannot be combined with --score.";

// The long option a mistyped one most likely meant ("--take" -> "--takes"): two slips at
// most, and never a guess that shares too little with what was typed.
std::string ClosestOption(std::string_view word) {
    // Starting at 3 allows at most two edits. The second test needs fewer edits than a third of
    // the option's length: "--take" against "--takes" is 1 edit and 3 < 7, so it is suggested. On
    // a tie the earlier table row wins, and an empty string means no suggestion.
    std::string_view best;
    std::size_t bestDistance = 3;
    for (const OptionRow& row : kOptionTable) {
        if (!row.word.starts_with("--")) continue;
        const std::size_t distance = EditDistance(word, row.word);
        if (distance < bestDistance && distance * 3 < row.word.size()) {
            bestDistance = distance;
            best = row.word;
        }
    }
    return std::string(best);
}

// A BadOption or FormError carries its text but no suggested option; only the unknown-option
// refusal fills that in.
UsageError BadOption(std::string text) {
    return UsageError{UsageError::Kind::BadOption, std::move(text), {}};
}

UsageError FormError(std::string_view text) {
    return UsageError{UsageError::Kind::FormError, std::string(text), {}};
}

bool IsList(const OptionRow& row) {
    return row.kind == OptionKind::Tracks || row.kind == OptionKind::Channels;
}

// "--tracks=2,3": the list option of a word that carries its own value.
const OptionRow* FindListWithValue(std::string_view word) {
    for (const OptionRow& row : kOptionTable) {
        if (IsList(row) && word.size() > row.word.size() && word.starts_with(row.word) &&
            word[row.word.size()] == '=') {
            return &row;
        }
    }
    return nullptr;
}

// A lone "-" is not an option word, so it is kept as a name.
bool IsOptionWord(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

// Where the operation's switch stands: the first word that is neither an option nor an
// option's value; 0 when that word is no switch (a render names its files at once).
std::size_t FindSwitch(const std::vector<std::string>& args, Operation& operation) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const OptionRow* row = FindOptionRow(args[i]);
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
    // Reached only for an operation value outside the listed enumerators.
    return usage;
}

// An option as given: its row and its value (nullptr when the command line ends after
// an option that takes one).
struct GivenOption {
    const OptionRow* row;
    const std::string* value;
};

// A file option's value into the preview options: refused without a file name, when
// given twice, and for an operation that has no use for it.
std::optional<std::string> AddPreviewOption(const GivenOption& given, Operation operation,
                                            PreviewOptions& options) {
    // A value starting with '-' counts as missing, because the parser takes the next word as the
    // value whatever it looks like: in "--wav --play", "--play" becomes the value and is refused
    // here.
    const OptionRow& row = *given.row;
    const std::string* value = given.value;
    if (value == nullptr || value->empty() || value->front() == '-') {
        return OptionForm(row, "needs a file name");
    }
    // A sound font has no stored name to test, so its own flag records that it was given. --wav
    // fills a vector but is still accepted only once.
    const bool repeated = row.kind == OptionKind::Roll    ? !options.rollFile.empty()
                          : row.kind == OptionKind::Wav   ? !options.wavFiles.empty()
                          : row.kind == OptionKind::Score ? !options.scoreFile.empty()
                                                          : options.soundFontGiven;
    if (repeated) return OptionForm(row, "may be given once");
    if (!Accepts(row.accepts, operation)) {
        return OptionForm(row, "applies to " + std::string(row.appliesTo));
    }
    if (row.kind == OptionKind::Roll) {
        options.rollFile = *value;
    } else if (row.kind == OptionKind::Wav) {
        options.wavFiles.push_back(*value);
    } else if (row.kind == OptionKind::Score) {
        options.scoreFile = *value;
    } else {
        options.soundFont = *value;
        options.soundFontGiven = true;
    }
    return std::nullopt;
}

// A list option's numbers ("2,3"), each from 1 to the row's largest; the message of a
// malformed list, or empty.
std::string ReadList(const OptionRow& row, const std::string* value, std::vector<int>& numbers) {
    if (value == nullptr) return std::string(row.word) + " needs " + std::string(row.example) + ".";
    // Clearing means a repeated list option keeps only its last list.
    numbers.clear();
    const std::vector<std::string> items = SplitAny(*value, ",");
    for (const std::string& item : items) {
        int number = 0;
        // Reading stops at the first bad item, and the size comparison below then catches it:
        // "2,x,3" leaves {2} against three items and is refused.
        if (!ParseInt(item, 1, row.most, number)) break;
        numbers.push_back(number);
    }
    if (numbers.empty() || numbers.size() != items.size()) {
        return "Invalid " + std::string(row.word) + " list \"" + *value + "\": give " +
               std::string(row.example) + ".";
    }
    return "";
}

// The -m options in the order given; the message of the first malformed one, or empty.
std::string ReadImportOptions(const std::vector<GivenOption>& given, ImportOptions& options) {
    // Any kind other than the three named ones sets verbose; the parser queues only Tracks,
    // Channels, Analyse and Verbose rows here.
    for (const GivenOption& option : given) {
        std::string refused;
        switch (option.row->kind) {
            case OptionKind::Tracks:
                refused = ReadList(*option.row, option.value, options.tracks);
                break;
            case OptionKind::Channels:
                refused = ReadList(*option.row, option.value, options.channels);
                break;
            case OptionKind::Analyse:
                options.analyse = true;
                break;
            default:
                options.verbose = true;
                break;
        }
        if (!refused.empty()) return refused;
    }
    return "";
}

// How a refusal names the operation: its switch, or the form without one.
std::string OperationWord(const std::vector<std::string>& args, std::size_t switchAt,
                          Operation operation) {
    // Without a switch, the operation is named by the form a user would have typed.
    if (switchAt != 0) return args[switchAt];
    return operation == Operation::Check ? "--check" : "a render";
}

}  // namespace

// Exact words only; "--tracks=2" is matched by FindListWithValue instead.
const OptionRow* FindOptionRow(std::string_view word) {
    for (const OptionRow& row : kOptionTable) {
        if (row.word == word) return &row;
    }
    return nullptr;
}

// For example a row "--wav" with problem "needs a file name" yields "The --wav option needs a file
// name, eg:" followed by a blank line and the row's example, indented four spaces.
std::string OptionForm(const OptionRow& row, std::string_view problem) {
    return "The " + std::string(row.word) + " option " + std::string(problem) + ", eg:\n\n    " +
           std::string(row.example) + "\n";
}

std::vector<std::string> OptionUsageLines() {
    // The column where the help text starts, after the four blanks of the indent.
    constexpr std::size_t kHelpColumn = 18;
    std::vector<std::string> lines;
    std::string help;
    // Pads the current line to column 22 (four blanks of indent plus 18) before appending the
    // help. A line already past that column gets the help right after it, with no blank.
    const auto finish = [&] {
        if (lines.empty()) return;
        std::string& line = lines.back();
        if (!help.empty()) {
            line.resize(std::max(line.size(), 4 + kHelpColumn), ' ');
            line += help;
        }
    };
    for (const OptionRow& row : kOptionTable) {
        if (row.usagePlace == UsagePlace::Hidden) continue;
        // A SameLine row joins the previous line, and the help of the first row in that group is
        // the one shown; a SameLine row with no line before it starts a line of its own.
        if (row.usagePlace == UsagePlace::SameLine && !lines.empty()) {
            lines.back() += ", " + std::string(row.shown);
            continue;
        }
        finish();
        lines.push_back("    " + std::string(row.shown));
        help = row.help;
    }
    finish();
    return lines;
}

namespace {

void AppendWord(std::string& list, std::string_view word, std::string_view separator) {
    if (!list.empty()) list += separator;
    list += word;
}

}  // namespace

// Emits the body of a bash completion function; the text uses $prev, $cur, COMP_WORDS, COMP_CWORD
// and _vorlax_files, which it does not define itself. Options that take a typed value stop
// completion, file options complete with their pattern, and --style offers the style names. A word
// starting with '-' gets the options accepted by the operation in COMP_WORDS[1], and the switches
// too when it is the first word.
std::string OptionCompletion() {
    std::string text = "    case $prev in\n";
    std::string noFile;
    for (const OptionRow& row : kOptionTable) {
        // --style is left out here because it gets its own branch below.
        if (!row.takesValue || !row.filePattern.empty() || row.kind == OptionKind::Style) continue;
        AppendWord(noFile, row.word, " | ");
    }
    text += "        " + noFile + ")\n            return 0\n            ;;\n";
    for (const OptionRow& row : kOptionTable) {
        if (!row.takesValue || row.filePattern.empty()) continue;
        text += "        " + std::string(row.word) + ")\n";
        text += "            _vorlax_files '!" + std::string(row.filePattern) + "'\n";
        text += "            return 0\n            ;;\n";
    }
    std::string styles;
    for (std::string_view style : parametertable::kStyleNames) AppendWord(styles, style, " ");
    text += "        --style)\n";
    text += "            mapfile -t COMPREPLY < <(compgen -W \"" + styles + "\" -- \"$cur\")\n";
    text += "            return 0\n            ;;\n";
    text += "    esac\n\n";
    const auto wordsFor = [](OperationSet operations) {
        std::string words;
        for (std::size_t i = 0; i < std::size(kOptionTable); ++i) {
            const OptionRow& row = kOptionTable[i];
            // An alias ("--analyze") is left to the spelling before it.
            const bool alias = row.usagePlace == UsagePlace::Hidden && i > 0 &&
                               kOptionTable[i - 1].kind == row.kind;
            if ((row.accepts & operations) != 0 && !alias) AppendWord(words, row.word, " ");
        }
        return words;
    };
    std::string switchWords;
    text += "    local operation=${COMP_WORDS[1]}\n";
    text += "    if [[ $cur == -* ]]; then\n        local words\n        case $operation in\n";
    for (std::size_t i = 0; i < std::size(kSwitches); ++i) {
        const Operation operation = kSwitches[i].operation;
        AppendWord(switchWords, kSwitches[i].word, " ");
        // Each operation gets one case branch, written at the first row of its adjacent run of
        // spellings, with all of its spellings joined as the label.
        if (i > 0 && kSwitches[i - 1].operation == operation) continue;
        std::string label;
        for (const SwitchRow& row : kSwitches) {
            if (row.operation == operation) {
                AppendWord(label, row.word, " | ");
            }
        }
        text +=
            "            " + label + ") words=\"" + wordsFor(Operations({operation})) + "\" ;;\n";
    }
    // The default branch covers a command with no switch, i.e. a render or a check.
    text += "            *) words=\"" +
            wordsFor(Operations({Operation::Render, Operation::Check})) + "\" ;;\n";
    text += "        esac\n";
    text += "        if ((COMP_CWORD == 1)); then\n";
    text += "            words=\"" + switchWords + " $words\"\n";
    text += "        fi\n";
    text += "        mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n";
    text += "        return 0\n    fi\n";
    return text;
}

std::variant<ParsedCommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args) {
    // Fewer than two arguments means nothing followed the program name.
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
    std::vector<GivenOption> previewOptions;
    std::vector<GivenOption> importOptions;
    std::vector<const OptionRow*> otherOptions;
    std::vector<std::string> attachedValues;  // "--tracks=2,3": "2,3"
    // importOptions keeps pointers to these strings, so the vector must never reallocate: each
    // argument adds at most one entry, and reserving args.size() ensures that.
    attachedValues.reserve(args.size());
    for (std::size_t i = 1; i < args.size(); ++i) {
        // The switch word was already consumed by FindSwitch.
        if (i == switchAt) continue;
        const std::string& word = args[i];
        // After "--", every word is a name, even one starting with '-'.
        if (optionsEnded || !IsOptionWord(word)) {
            parsed.names.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // An attached list value bypasses the takesValue path, so the next word stays untouched.
        if (const OptionRow* list = FindListWithValue(word)) {
            attachedValues.push_back(word.substr(list->word.size() + 1));
            importOptions.push_back({list, &attachedValues.back()});
            continue;
        }
        const OptionRow* row = FindOptionRow(word);
        if (row == nullptr) {
            UsageError refused = BadOption("vorlax: unknown option '" + word + "'");
            refused.closest = ClosestOption(word);
            return refused;
        }
        const std::string* value = nullptr;
        // The next word is consumed as the value whatever it looks like. At the end of the line
        // the value stays nullptr, which each kind that needs one refuses.
        if (row->takesValue && i + 1 < args.size()) value = &args[++i];
        switch (row->kind) {
            case OptionKind::Overwrite:
                options.overwrite = true;
                otherOptions.push_back(row);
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
                otherOptions.push_back(row);
                break;
            case OptionKind::Takes:
                // Later checks read a value above 0 as --takes given; any accepted value is from 1
                // to kMaxTakes.
                if (value == nullptr || !ParseInt(*value, 1, kMaxTakes, options.takes)) {
                    return FormError("The --takes value must be a whole number from 1 to " +
                                     std::to_string(kMaxTakes) + ".");
                }
                break;
            case OptionKind::Roll:
            case OptionKind::Wav:
            case OptionKind::SoundFont:
            case OptionKind::Score:
                previewOptions.push_back({row, value});
                break;
            case OptionKind::Tracks:
            case OptionKind::Channels:
            case OptionKind::Analyse:
            case OptionKind::Verbose:
                importOptions.push_back({row, value});
                break;
            // --loop shares the Play kind, so it turns on playing too; a --play given after it
            // does not clear the loop.
            case OptionKind::Play:
                options.play = true;
                options.loop = options.loop || word == "--loop";
                break;
            case OptionKind::Song:
                if (value == nullptr || !ParseInt(*value, 1, kMostSongs, options.song)) {
                    return FormError(kSongValue);
                }
                break;
            case OptionKind::Band:
                options.band = true;
                break;
            case OptionKind::Style:
                if (value == nullptr || !FindWord(parametertable::kStyleNames, *value)) {
                    return FormError(kStyleValue);
                }
                // The style is stored as the table's own entry, not as the typed word.
                options.style = std::string(parametertable::kStyleNames[static_cast<std::size_t>(
                    *FindWord(parametertable::kStyleNames, *value))]);
                break;
        }
    }
    // --help wins only after the walk, so an unknown option or a malformed value met before it is
    // still refused.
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

    // File options are checked only now, against the operation as --help and --check left it.
    for (const GivenOption& preview : previewOptions) {
        if (auto refused = AddPreviewOption(preview, parsed.operation, options.preview)) {
            return FormError(*refused);
        }
    }
    // Import options are checked against the final operation, and the refusal names the first one
    // given.
    if (!importOptions.empty()) {
        const OptionRow& first = *importOptions.front().row;
        if (!Accepts(first.accepts, parsed.operation)) {
            return BadOption("vorlax: option '" + std::string(first.word) + "' applies only to -m");
        }
        const std::string refused = ReadImportOptions(importOptions, options.import);
        if (!refused.empty()) return FormError(refused);
    }
    if (!options.style.empty() && parsed.operation != Operation::FunkGroove) {
        return BadOption("vorlax: option '--style' applies only to -rfg");
    }
    if (options.song > 0 && parsed.operation != Operation::ImportChart) {
        return BadOption("vorlax: option '--song' applies only to -x");
    }
    if (options.band && parsed.operation != Operation::ImportChart) {
        return BadOption("vorlax: option '--band' applies only to -x");
    }
    // Playing returns here without the other-option and name-count checks, so it requires exactly
    // one name itself.
    if (options.play) {
        if (parsed.operation != Operation::Render) {
            return BadOption(std::string("vorlax: option '") +
                             (options.loop ? "--loop" : "--play") + "' applies only to a render");
        }
        // These options all produce files or takes, which --play never writes.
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
        if (!options.preview.scoreFile.empty()) return FormError(kTakesWithScore);
        if (!Accepts(FindOptionRow("--takes")->accepts, parsed.operation)) {
            return FormError(kTakesCommands);
        }
    }
    // Holds the -o and --seed rows, whose use depends on the final operation.
    for (const OptionRow* row : otherOptions) {
        if (!Accepts(row->accepts, parsed.operation)) {
            return BadOption("vorlax: option '" + std::string(row->word) + "' has no use with " +
                             OperationWord(args, switchAt, parsed.operation));
        }
    }
    // Names are counted last, so a misplaced option is reported before a wrong number of file
    // names.
    if (auto refused = CheckNameCount(parsed.operation, parsed.names.size())) return *refused;
    return parsed;
}
