#include "app/Dispatch.h"

#include <unistd.h>

#include <cctype>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "app/ChartCommands.h"
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "app/Preview.h"
#include "app/Takes.h"
#include "cmdfile/Hints.h"
#include "midiimport/MidiImport.h"
#include "midiimport/MidiReader.h"
#include "ui/Wizard.h"

namespace {

constexpr std::string_view kUsageLines[] = {
    "",
    "Usage 1 - Create MIDI file from text command file:",
    "",
    "    VORLAX.exe <infile> <outfile>",
    "",
    "where <infile> is a VORLAX command file containing a chord progression and parameters",
    "and <outfile> is the name of the MIDI file (.mid) to create.",
    "",
    "Usage 2 - Generate Random Funk Groove VORLAX command file:",
    "",
    "    VORLAX.exe -rfg <outfile>",
    "",
    "where <outfile> is the name of the VORLAX command file.",
    "",
    "Usage 3 - Generate modified VORLAX command file containing a randomized rhythm pattern:",
    "",
    "    VORLAX.exe -ar <infile> <outfile>",
    "",
    "where <infile> is a VORLAX command file containing a chord progression and parameters",
    "and <outfile> is the name of a modified version of <infile> that ",
    "contains an automatically-generated rhythm.",
    "",
    "Usage 4 - Generate modified VORLAX command file containing a randomized chord",
    "progression along with a randomized rhythm pattern:",
    "",
    "    VORLAX.exe -ac <infile> <outfile>",
    "",
    "Usage 5 - Generate text file to contain generic random melodies:",
    "",
    "    VORLAX.exe -grm <outfile>",
    "",
    "Usage 6 - Generate VORLAX-format chord progression data from a MIDI file:",
    "",
    "    VORLAX.exe -m <infile> <outfile>",
    "",
    "where <infile> is a MIDI file and <outfile> is an existing VORLAX command file",
    "to be updated, or a plain text file.",
    "",
    "Usage 7 - Set a parameter in a VORLAX command file:",
    "",
    "    VORLAX.exe -p \"<parameter>\" <infile>",
    "",
    "Usage 8 - Command File Wizard:",
    "",
    "    VORLAX.exe -w",
    "",
    "Consult the manual for more information on all the above operations.",
    "",
};

// The options added since; the screen above stays as it always was.
constexpr std::string_view kNewUsageLines[] = {
    "Options (anywhere after the switch; \"-\" as a file name is standard input/output):",
    "",
    "    -o                overwrite an existing output (-m: append to it)",
    "    --check <infile>  list every problem in a command file as FILE:LINE:COLUMN",
    "    --seed N          repeat the random draws of an earlier run",
    "    --takes K         make K versions at once",
    "    --roll FILE       also write a piano roll",
    "    --wav FILE        also render audio, with --soundfont FILE",
    "    --play, --loop    with <infile> alone: listen (--loop: until Ctrl-C)",
    "    --tracks LIST, --channels LIST, --analyse, --verbose",
    "    -x CHART OUT      a command file from MusicXML or iReal Pro links (one per song)",
    "    --song N          with -x: only the playlist's song N",
    "    -h, --help        this screen;  -v, --version  the version",
    "",
};

// Explanations after a message and its hint, one "note: " line each.
void ShowNotes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes) std::cerr << "note: " << ShownText(note) << "\n";
}

// A render writes MIDI data whatever the output is called, so a name that promises a
// compressed audio format would hold something no player expects.
std::string RefusedAudioFormat(const std::string& outputName) {
    const std::size_t dot = outputName.rfind('.');
    const std::size_t slash = outputName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = outputName.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string_view audio : {"mp3", "ogg", "oga", "opus", "flac", "m4a", "aac"}) {
        if (extension != audio) continue;
        return "Cannot write " + outputName + ": VORLAX writes MIDI files (.mid) and WAV " +
               "audio (.wav), not ." + extension + " files.";
    }
    return {};
}

constexpr std::string_view kNoMidiChordsText = "No chords found in MIDI file.";

// Enough of a file to tell a MIDI file, a WAV file or text.
constexpr std::size_t kHeadBytes = 512;

// The note after a render refused a MIDI file as its command file.
std::string MidiInputNote(const std::string& fileName) {
    return "'" + fileName +
           "' is a MIDI file, not a command file; -m reads MIDI files: vorlax -m " + fileName +
           " song.txt";
}

// A message that says which line it is about needs no location after it.
bool NamesItsLine(std::string_view message) {
    for (std::size_t at = message.find("ine "); at != std::string_view::npos;
         at = message.find("ine ", at + 1)) {
        const bool word = at > 0 && (message[at - 1] == 'l' || message[at - 1] == 'L');
        const std::size_t digit = at + 4;
        if (word && digit < message.size() &&
            std::isdigit(static_cast<unsigned char>(message[digit])) != 0) {
            return true;
        }
    }
    return false;
}

// The lines after a failure's message. For a command file a render read, the problem a
// full reading finds first is the one that stopped the render: its location when the
// message names no line, and its hint. Otherwise the hint the message alone allows.
void ShowFollowUp(const Failure& failure, const std::string& commandFile, const Random* engine,
                  std::span<const std::string> inputs, bool importSelected) {
    if (failure.text == kCannotOpenInput) {
        for (const std::string& input : inputs) {
            const std::string note = UnreadableFileNote(input);
            if (note.empty()) continue;
            ShowNotes({note});
            return;
        }
    }
    if (failure.text == kNoMidiChordsText && !inputs.empty() && importSelected) {
        const std::optional<Bytes> midi = ReadBinaryFile(inputs.front());
        const std::string note = midi ? WhereNotesAre(*midi) : std::string();
        if (!note.empty()) ShowNotes({note});
        return;
    }
    if (failure.text == kInvalidMidiFileText && !inputs.empty()) {
        const std::string note = DescribeRefusedMidiFile(ReadFileHead(inputs.front(), kHeadBytes));
        if (!note.empty()) ShowNotes({note});
        return;
    }
    // A FIFO or a device is not read a second time: it would wait for another writer.
    const bool readAgain = commandFile == kStandardStreamName ||
                           (!commandFile.empty() && InspectPath(commandFile) == PathKind::kRegular);
    if (readAgain && commandFile != kStandardStreamName &&
        LooksLikeMidiFile(ReadFileHead(commandFile, kHeadBytes))) {
        ShowNotes({MidiInputNote(commandFile)});
        return;
    }
    if (readAgain) {
        std::vector<ParseProblem> problems = CheckCommandFile(commandFile, engine);
        std::erase_if(problems, [](const ParseProblem& problem) {
            return problem.text.starts_with(kWarningPrefix);
        });
        if (!problems.empty() && !problems.front().text.empty() &&
            std::string_view(failure.text).ends_with(problems.front().text)) {
            const ParseProblem& problem = problems.front();
            if (problem.line != 0 && !NamesItsLine(failure.text)) {
                std::cerr << ShownText(commandFile) << ':' << problem.line << ':' << problem.column
                          << ": here\n";
            }
            if (!problem.hint.empty()) std::cerr << ShownText(problem.hint) << "\n";
            ShowNotes(problem.notes);
            return;
        }
    }
    constexpr std::string_view kUnknown = "Invalid command file parameter: +";
    if (failure.text.starts_with(kUnknown)) {
        const std::string hint =
            ParameterHint(std::string_view(failure.text).substr(kUnknown.size()));
        if (!hint.empty()) std::cerr << ShownText(hint) << "\n";
    }
}

// The exit code of an operation's outcome, its message shown on failure. `commandFile`
// names the command file a render read, for the lines after the message; `engine`, the
// engine the render began with.
int Report(const std::optional<Failure>& failure, const std::string& commandFile = "",
           const Random* engine = nullptr, std::span<const std::string> inputs = {},
           bool importSelected = false) {
    if (!failure) return kExitOk;
    ShowError(failure->text);
    ShowFollowUp(*failure, commandFile, engine, inputs, importSelected);
    std::cerr << std::flush;
    return failure->code == kStatusOutputIsInput ? kExitUsage : kExitFailed;
}

int UsageExit() {
    Beep();
    ShowUsage(std::cerr);
    return kExitUsage;
}

int Refuse(const UsageError& error) {
    switch (error.kind) {
        case UsageError::Kind::Usage:
            return UsageExit();
        case UsageError::Kind::FormError:
            ShowError(error.text);
            break;
        case UsageError::Kind::BadOption:
            Beep();
            std::cerr << ShownText(error.text) << "\n";
            if (!error.closest.empty()) std::cerr << "Did you mean '" << error.closest << "'? ";
            std::cerr << kUsageHint << "\n" << std::flush;
            break;
    }
    return kExitUsage;
}

// --takes ---------------------------------------------------------------------------

constexpr std::string_view kTakesWithHistory =
    "--takes cannot render a command file with \"?\" chords: every take would rewrite the "
    "same chord history. Render one take at a time with --seed instead.";

constexpr std::string_view kTakesToStandardOutput =
    "--takes writes one file per take, named by its seed: give an output file name, not "
    "standard output (-).";

// The operation once with the run's engine, or with --takes once per take. An input
// file's +Seed starts the takes' seeds when --seed does not. A render names its command
// file for the lines after a failure's message.
template <typename Run>
int RunOrTakes(Operation operation, const std::string& inputName, const std::string& outputName,
               const ProgramOptions& options, bool overwrite, Random& random, const Run& run) {
    const std::string renderInput = operation == Operation::Render ? inputName : std::string();
    if (options.takes == 0) {
        const Random began = random;
        return Report(run(outputName, random, std::nullopt), renderInput, &began,
                      std::span<const std::string>(&inputName, inputName.empty() ? 0 : 1));
    }
    if (outputName == kStandardStreamName) {
        ShowError(kTakesToStandardOutput);
        return kExitUsage;
    }
    std::optional<std::uint64_t> first = options.seed;
    if (!inputName.empty()) {
        const CommandFileTakeFacts facts =
            ReadTakeFacts(inputName, {.ignoreReplacementKey = operation == Operation::AutoChords});
        if (operation == Operation::Render && facts.writesHistory) {
            ShowError(kTakesWithHistory);
            return kExitUsage;
        }
        if (!first) first = facts.seed;
    }
    // The takes' seeds follow the first one by one; past the largest seed they would wrap
    // to 0 and repeat the draws of other runs under names that do not say so.
    const auto lastTakeGap = static_cast<std::uint64_t>(options.takes - 1);
    if (first && *first > std::numeric_limits<std::uint64_t>::max() - lastTakeGap) {
        ShowError("The first seed, " + std::to_string(*first) + ", is too large for " +
                  std::to_string(options.takes) + " takes: the last take's seed would pass " +
                  std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                  ". Give a first seed of at most " +
                  std::to_string(std::numeric_limits<std::uint64_t>::max() - lastTakeGap) + ".");
        return kExitUsage;
    }
    const std::vector<std::uint64_t> seeds = TakeSeeds(options.takes, first);
    for (std::uint64_t seed : seeds) {
        if (!inputName.empty() && SameInputAndOutput(inputName, TakeFileName(outputName, seed))) {
            ShowError("Input and output filenames must not be the same.");
            return kExitUsage;
        }
    }
    const std::span<const std::string> inputs(&inputName, inputName.empty() ? 0 : 1);
    return Report(RunTakes(outputName, seeds, overwrite,
                           [&](const std::string& output, Random& engine, std::uint64_t seed) {
                               return run(output, engine, seed);
                           }),
                  renderInput, nullptr, inputs);
}

WizardServices MakeWizardServices(Random& random) {
    WizardServices services;
    services.fileExists = FileExists;
    services.outputExists = OutputNeedsOverwrite;
    services.sameFile = SameInputAndOutput;
    services.writeLines = WriteLinesAtomically;
    // The command file stays locked from its reading to the render's write-back, as on the
    // command line; the next load or the render lets it go.
    auto lock = std::make_shared<std::unique_ptr<LockedFile>>();
    services.loadCommandFile = [&random, lock](const std::string& fileName) {
        *lock = std::make_unique<LockedFile>();
        return LoadCommandFile(fileName, {}, random, lock->get());
    };
    services.writeRender = [&random, lock](const ParsedFile& parsed, const std::string& inputName,
                                           const std::string& outputName) {
        std::optional<Failure> failed =
            WriteRender(parsed, inputName, outputName, random, std::nullopt, lock->get());
        lock->reset();
        return failed;
    };
    return services;
}

// --check: every problem found, one "FILE:LINE:COLUMN: message" line each (a problem of
// the whole file without the numbers) and its hint on the next line; writes nothing.
int CheckCommand(const std::string& fileName) {
    const std::vector<ParseProblem> found = CheckCommandFile(fileName);
    bool failed = false;
    for (const ParseProblem& problem : found) {
        failed = failed || !problem.text.starts_with(kWarningPrefix);
        std::cerr << ShownText(fileName) << ':';
        if (problem.line != 0) std::cerr << problem.line << ':' << problem.column << ':';
        std::cerr << ' ' << ShownText(problem.text) << "\n";
        if (!problem.hint.empty()) std::cerr << ShownText(problem.hint) << "\n";
        ShowNotes(problem.notes);
    }
    std::cerr << std::flush;
    // Warnings alone leave the file usable.
    return failed ? kExitFailed : kExitOk;
}

}  // namespace

void Beep() {
    if (isatty(STDERR_FILENO)) {
        std::cerr << '\a' << std::flush;
    }
}

void ShowError(std::string_view text) {
    Beep();
    std::cerr << "\nERROR! " << ShownText(text) << "\n\n" << std::flush;
}

void ShowUsage(std::ostream& out) {
    out << "\nQuorvane (VORLAX v" << kProgramVersion << ")\n" << std::string(47, '-') << "\n";
    for (std::string_view line : kUsageLines) out << line << "\n";
    for (std::string_view line : kNewUsageLines) out << line << "\n";
    out << std::flush;
}

int RunProgram(const std::vector<std::string>& args, const ProgramOptions& given) {
    const std::variant<ParsedCommandLine, UsageError> read = ParseCommandLine(args);
    if (const UsageError* refused = std::get_if<UsageError>(&read)) return Refuse(*refused);
    const ParsedCommandLine& command = std::get<ParsedCommandLine>(read);
    const CommandOptions& commandOptions = command.options;
    ProgramOptions options = given;
    if (commandOptions.seed) options.seed = commandOptions.seed;
    if (commandOptions.takes > 0) options.takes = commandOptions.takes;
    Random random = options.seed ? Random::Pinned(*options.seed) : Random(Random::DeviceSeed());
    const std::vector<std::string>& names = command.names;
    const bool overwrite = commandOptions.overwrite;
    const PreviewOptions& preview = commandOptions.preview;

    switch (command.operation) {
        case Operation::Help:
            ShowUsage(std::cout);
            return kExitOk;
        case Operation::Version:
            std::cout << "Version " << kProgramVersion << "\n\n" << std::flush;
            return kExitOk;
        case Operation::Wizard:
            return RunWizard(MakeWizardServices(random));
        case Operation::SetParameter:
            return Report(SetParameterCommand(names[0], names[1], random), "", nullptr,
                          std::span<const std::string>(names).subspan(1, 1));
        case Operation::Check:
            return CheckCommand(names[0]);
        case Operation::FunkGroove:
            return RunOrTakes(command.operation, {}, names[0], options, overwrite, random,
                              [&](const std::string& output, Random& engine, auto) {
                                  return FunkGrooveCommand(output, overwrite, engine,
                                                           commandOptions.style);
                              });
        case Operation::RandomMelodies:
            return RunOrTakes(command.operation, {}, names[0], options, overwrite, random,
                              [&](const std::string& output, Random& engine, auto) {
                                  return RandomMelodiesCommand(output, overwrite, engine);
                              });
        default:
            break;
    }

    const std::string& inputName = names[0];
    const bool fromStandardInput = inputName == kStandardStreamName;
    if (!fromStandardInput && !FileExists(inputName)) {
        ShowError(kCannotOpenInput);
        ShowNotes({UnreadableFileNote(inputName)});
        std::cerr << std::flush;
        return kExitFailed;
    }
    if (commandOptions.play) {
        const Random began = random;
        return Report(PlayRender(inputName, preview, commandOptions.loop, random), inputName,
                      &began, std::span<const std::string>(names).first(1));
    }
    const std::string& outputName = names[1];
    if (!fromStandardInput && SameInputAndOutput(inputName, outputName)) {
        ShowError("Input and output filenames must not be the same.");
        return kExitUsage;
    }
    if (command.operation == Operation::Render) {
        if (const std::string refused = RefusedAudioFormat(outputName); !refused.empty()) {
            ShowError(refused);
            return kExitUsage;
        }
    }
    switch (command.operation) {
        case Operation::ImportChart:
            return Report(
                ImportChartCommand(inputName, outputName, overwrite, commandOptions.song));
        case Operation::ImportMidi:
            return Report(
                ImportWithPreview(inputName, outputName, overwrite, commandOptions.import, preview,
                                  random),
                "", nullptr, std::span<const std::string>(names).first(2),
                !commandOptions.import.tracks.empty() || !commandOptions.import.channels.empty());
        case Operation::AutoRhythm:
            return RunOrTakes(command.operation, inputName, outputName, options, overwrite, random,
                              [&](const std::string& output, Random& engine, auto) {
                                  return AutoRhythmCommand(inputName, output, overwrite, engine);
                              });
        case Operation::AutoChords:
            return RunOrTakes(command.operation, inputName, outputName, options, overwrite, random,
                              [&](const std::string& output, Random& engine, auto) {
                                  return AutoChordsCommand(inputName, output, overwrite, engine);
                              });
        default:
            break;
    }
    if (options.takes == 0) {
        const Random began = random;
        return Report(RenderWithPreview(inputName, outputName, overwrite, preview, random),
                      inputName, &began, std::span<const std::string>(names).first(1));
    }
    return RunOrTakes(
        command.operation, inputName, outputName, options, overwrite, random,
        [&](const std::string& output, Random& engine, std::optional<std::uint64_t> takeSeed) {
            if (IsWavName(output)) {
                return RenderWithPreview(inputName, output, overwrite, preview, engine);
            }
            return RenderCommand(inputName, output, overwrite, engine, takeSeed);
        });
}
