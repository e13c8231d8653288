#include "app/Dispatch.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>

#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "app/Preview.h"
#include "app/Takes.h"
#include "midiimport/MidiImport.h"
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

constexpr std::string_view kSetParameterForm =
    "Command specified incorrectly. The Set Parameter command should\n"
    "have 4 arguments, eg.:\n"
    "\n"
    "    VORLAX.exe -p \"+AutoMelody = 1\" mymidi.txt\n"
    "\n";

struct TwoFileSwitch {
    std::string_view name;
    std::string_view formError;
};

constexpr TwoFileSwitch kTwoFileSwitches[] = {
    {"-ar",
     "Command specified incorrectly. The Auto-Rhythm command should be\n"
     "something like:\n\n"
     "    VORLAX.exe -ar mymidi.txt mymidi_groove.txt\n"},
    {"-ac",
     "Command specified incorrectly. The Auto-Chords command should be\n"
     "something like:\n\n"
     "    VORLAX.exe -ac mymidi.txt mymidi_ac.txt\n"},
    {"-m",
     "Command specified incorrectly. The MIDI-To-VORLAX command should be\n"
     "something like:\n\n"
     "    VORLAX.exe -m mymidi.mid mymidi.txt\n"},
};

int Report(const std::optional<Failure>& failure) {
    if (!failure) return kExitOk;
    ShowError(failure->text);
    return kExitFailed;
}

int UsageExit() {
    Beep();
    ShowUsage();
    return kExitUsage;
}

// --takes ---------------------------------------------------------------------------

constexpr std::string_view kTakesCommands =
    "--takes works only with a render, -rfg, -ar, -ac or -grm.";
constexpr std::string_view kTakesWithHistory =
    "--takes cannot render a command file with \"?\" chords: every take would rewrite the "
    "same chord history. Render one take at a time with --seed instead.";

bool TakesApply(std::string_view command) {
    return command == "-rfg" || command == "-ar" || command == "-ac" || command == "-grm" ||
           !command.starts_with("-");
}

// The operation once with the run's engine, or with --takes once per take. An input
// file's +Seed starts the takes' seeds when --seed does not.
template <typename Operation>
int RunOrTakes(std::string_view command, const std::string& inputName,
               const std::string& outputName, const ProgramOptions& options, bool overwrite,
               Random& random, const Operation& operation) {
    if (options.takes == 0) return Report(operation(outputName, random, std::nullopt));
    std::optional<std::uint64_t> first = options.seed;
    if (!inputName.empty()) {
        const CommandFileTakeFacts facts =
            ReadTakeFacts(inputName, {.ignoreReplacementKey = command == "-ac"});
        if (!command.starts_with("-") && facts.writesHistory) {
            ShowError(kTakesWithHistory);
            return kExitUsage;
        }
        if (!first) first = facts.seed;
    }
    const std::vector<std::uint64_t> seeds = TakeSeeds(options.takes, first);
    for (std::uint64_t seed : seeds) {
        if (!inputName.empty() && SameInputAndOutput(inputName, TakeFileName(outputName, seed))) {
            ShowError("Input and output filenames must not be the same.");
            return kExitUsage;
        }
    }
    return Report(RunTakes(outputName, seeds, overwrite,
                           [&](const std::string& output, Random& engine, std::uint64_t seed) {
                               return operation(output, engine, seed);
                           }));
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

}  // namespace

void Beep() {
    if (isatty(STDERR_FILENO)) {
        std::cerr << '\a' << std::flush;
    }
}

void ShowError(std::string_view text) {
    Beep();
    std::cout << "\nERROR! " << text << "\n\n" << std::flush;
}

void ShowUsage() {
    std::cout << "\nQuorvane (VORLAX v" << kProgramVersion << ")\n" << std::string(47, '-') << "\n";
    for (std::string_view line : kUsageLines) std::cout << line << "\n";
    std::cout << std::flush;
}

int RunProgram(const std::vector<std::string>& commandLine, const ProgramOptions& given) {
    std::vector<std::string> args = commandLine;
    ProgramOptions options = given;
    if (const std::optional<std::string> bad = TakeSeedOptions(args, options)) {
        ShowError(*bad);
        return kExitUsage;
    }
    // --- preview options: --roll, --wav and --soundfont leave the list before the
    // dispatch reads it (app/Preview.h).
    PreviewOptions preview;
    if (const std::optional<std::string> refusal = TakePreviewOptions(args, preview)) {
        ShowError(*refusal);
        return kExitUsage;
    }
    // --- end of preview options
    // Every take would write the same picture and sound files over each other.
    if (options.takes > 0 && (!preview.rollFile.empty() || !preview.wavFiles.empty())) {
        ShowError("--takes cannot be combined with --roll or --wav.");
        return kExitUsage;
    }
    Random random = options.seed ? Random::Pinned(*options.seed) : Random(Random::DeviceSeed());
    if (args.size() < 2) return UsageExit();
    const std::string& command = args[1];
    if (options.takes > 0 && !TakesApply(command)) {
        ShowError(kTakesCommands);
        return kExitUsage;
    }
    if (command == "-v" || command == "-version") {
        std::cout << "Version " << kProgramVersion << "\n\n" << std::flush;
        return kExitOk;
    }
    if (command == "-w") return RunWizard(MakeWizardServices(random));
    if (command == "-p") {
        if (args.size() != 4) {
            ShowError(kSetParameterForm);
            return kExitUsage;
        }
        return Report(SetParameterCommand(args[2], args[3], random));
    }
    if (args.size() < 3) return UsageExit();

    bool overwrite = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "-o") overwrite = true;
    }

    if (command == "-rfg") {
        return RunOrTakes(command, {}, args[2], options, overwrite, random,
                          [&](const std::string& output, Random& engine, auto) {
                              return FunkGrooveCommand(output, overwrite, engine);
                          });
    }

    std::size_t inputIndex = 1;
    std::size_t outputIndex = 2;
    for (const TwoFileSwitch& twoFile : kTwoFileSwitches) {
        if (command != twoFile.name) continue;
        if (args.size() < 4) {
            ShowError(twoFile.formError);
            return kExitUsage;
        }
        inputIndex = 2;
        outputIndex = 3;
    }

    if (command == "-grm") {
        return RunOrTakes(command, {}, args[2], options, overwrite, random,
                          [&](const std::string& output, Random& engine, auto) {
                              return RandomMelodiesCommand(output, overwrite, engine);
                          });
    }

    const std::string& inputName = args[inputIndex];
    const std::string& outputName = args[outputIndex];
    if (!FileExists(inputName)) {
        ShowError("Unable to open input file.");
        return kExitFailed;
    }
    if (SameInputAndOutput(inputName, outputName)) {
        ShowError("Input and output filenames must not be the same.");
        return kExitUsage;
    }
    if (command == "-m") {
        ImportOptions importOptions;
        const std::string optionError = ReadImportOptions(
            std::vector<std::string>(args.begin() + 4, args.end()), importOptions);
        if (!optionError.empty()) {
            ShowError(optionError);
            return kExitUsage;
        }
        return Report(
            ImportWithPreview(inputName, outputName, overwrite, importOptions, preview, random));
    }
    if (command == "-ar") {
        return RunOrTakes(command, inputName, outputName, options, overwrite, random,
                          [&](const std::string& output, Random& engine, auto) {
                              return AutoRhythmCommand(inputName, output, overwrite, engine);
                          });
    }
    if (command == "-ac") {
        return RunOrTakes(command, inputName, outputName, options, overwrite, random,
                          [&](const std::string& output, Random& engine, auto) {
                              return AutoChordsCommand(inputName, output, overwrite, engine);
                          });
    }
    if (options.takes == 0) {
        return Report(RenderWithPreview(inputName, outputName, overwrite, preview, random));
    }
    return RunOrTakes(
        command, inputName, outputName, options, overwrite, random,
        [&](const std::string& output, Random& engine, std::optional<std::uint64_t> takeSeed) {
            if (IsWavName(output)) {
                return RenderWithPreview(inputName, output, overwrite, preview, engine);
            }
            return RenderCommand(inputName, output, overwrite, engine, takeSeed);
        });
}
