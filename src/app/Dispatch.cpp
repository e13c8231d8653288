#include "app/Dispatch.h"

#include <unistd.h>

#include <algorithm>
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
#include "render/MusicXmlScore.h"
#include "ui/Wizard.h"
#include "util/Random.h"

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

// "FILE:LINE:COLUMN", or "FILE" for a problem of the whole file.
std::string PlaceText(const SourcePlace& place) {
    std::string text = ShownText(place.file);
    if (place.line != 0) {
        text += ':' + std::to_string(place.line) + ':' + std::to_string(place.column);
    }
    return text;
}

// What the writer likely meant, then the explanations.
void ShowHintsAndNotes(const Failure& failure) {
    for (const std::string& hint : failure.hints) std::cerr << ShownText(hint) << "\n";
    ShowNotes(failure.notes);
}

// The lines after a failure's message. Notes about an input file come first: what it is
// when it is not what the operation reads. A render's failure is then followed by where
// in its command file the problem stands (when the message does not name its line) and
// every hint and note; the other operations have only ever added the parameter an
// unknown name most likely meant.
void ShowFollowUp(const Failure& failure, const std::string& commandFile,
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
    if (commandFile.empty()) {
        if (failure.code == kStatusUnknownParameter) ShowHintsAndNotes(failure);
        return;
    }
    // A FIFO or a device is not read a second time: it would wait for another writer.
    if (commandFile != kStandardStreamName && InspectPath(commandFile) == PathKind::kRegular &&
        LooksLikeMidiFile(ReadFileHead(commandFile, kHeadBytes))) {
        ShowNotes({MidiInputNote(commandFile)});
        return;
    }
    if (failure.place.line != 0 && !failure.namesLine && !failure.place.file.empty()) {
        std::cerr << PlaceText(failure.place) << ": here\n";
    }
    ShowHintsAndNotes(failure);
}

// The exit code of an operation's outcome, its message shown on failure. `commandFile`
// names the command file a render read, for the lines after the message.
int Report(const std::optional<Failure>& failure, const std::string& commandFile = "",
           std::span<const std::string> inputs = {}, bool importSelected = false) {
    if (!failure) return kExitOk;
    ShowError(failure->text);
    ShowFollowUp(*failure, commandFile, inputs, importSelected);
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
        return Report(run(outputName, random, std::nullopt), renderInput,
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
                  renderInput, inputs);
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
    const std::vector<Failure> found = CheckCommandFile(fileName);
    bool failed = false;
    for (const Failure& problem : found) {
        failed = failed || !problem.text.starts_with(kWarningPrefix);
        std::cerr << PlaceText(problem.place) << ": " << ShownText(problem.Message()) << "\n";
        ShowHintsAndNotes(problem);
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
    out << "Options (anywhere after the switch; \"-\" as a file name is standard "
           "input/output):\n\n";
    // The chart switch came after the historical screen: it stands with the options, beside
    // the option that only it takes.
    std::vector<std::string> lines = OptionUsageLines();
    const auto song = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("    --song");
    });
    lines.insert(song,
                 "    -x CHART OUT      a command file from MusicXML or iReal Pro links (one per "
                 "song)");
    for (const std::string& line : lines) out << line << "\n";
    out << "\n";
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
            return Report(SetParameterCommand(names[0], names[1], random), "",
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
        return Report(PlayRender(inputName, preview, commandOptions.loop, random), inputName,
                      std::span<const std::string>(names).first(1));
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
            return Report(ImportChartCommand(inputName, outputName, overwrite, commandOptions.song,
                                             commandOptions.band));
        case Operation::ImportMidi:
            return Report(
                ImportWithPreview(inputName, outputName, overwrite, commandOptions.import, preview,
                                  random),
                "", std::span<const std::string>(names).first(2),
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
        return Report(RenderWithPreview(inputName, outputName, overwrite, preview, random),
                      inputName, std::span<const std::string>(names).first(1));
    }
    return RunOrTakes(
        command.operation, inputName, outputName, options, overwrite, random,
        [&](const std::string& output, Random& engine, std::optional<std::uint64_t> takeSeed) {
            if (IsWavName(output) || IsMusicXmlName(output)) {
                return RenderWithPreview(inputName, output, overwrite, preview, engine);
            }
            return RenderCommand(inputName, output, overwrite, engine, takeSeed);
        });
}
