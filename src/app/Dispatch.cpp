#include "app/Dispatch.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>

#include "app/Commands.h"
#include "app/FilePolicy.h"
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
            WriteRender(parsed, inputName, outputName, random, lock->get());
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

int RunProgram(const std::vector<std::string>& args, const ProgramOptions& options) {
    Random random(options.seed.value_or(Random::DeviceSeed()));
    if (args.size() < 2) return UsageExit();
    const std::string& command = args[1];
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

    if (command == "-rfg") return Report(FunkGrooveCommand(args[2], overwrite, random));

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

    if (command == "-grm") return Report(RandomMelodiesCommand(args[2], overwrite, random));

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
    if (command == "-m") return Report(ImportMidiCommand(inputName, outputName, overwrite, random));
    if (command == "-ar")
        return Report(AutoRhythmCommand(inputName, outputName, overwrite, random));
    if (command == "-ac")
        return Report(AutoChordsCommand(inputName, outputName, overwrite, random));
    return Report(RenderCommand(inputName, outputName, overwrite, random));
}
