#include "app/Dispatch.h"

#include <unistd.h>

#include <fstream>
#include <iostream>

#include "cmdfile/CommandFile.h"
#include "midiimport/ChordImport.h"
#include "midiimport/MidiImport.h"
#include "ui/Wizard.h"
#include "util/TextUtil.h"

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

int Report(CommandFile& file, Status status) {
    if (status == kStatusOk) return kExitOk;
    ShowError(file.statusText);
    return kExitFailed;
}

int UsageExit() {
    Beep();
    ShowUsage();
    return kExitUsage;
}

int RunSetParameter(const std::vector<std::string>& args) {
    if (args.size() != 4) {
        ShowError(kSetParameterForm);
        return kExitUsage;
    }
    const std::string& parameterText = args[2];
    const std::string& fileName = args[3];
    std::vector<std::string> edited;
    {
        CommandFile original(fileName);
        Status status = original.LoadAndParse();
        if (status != kStatusOk) return Report(original, status);
        edited = original.lines;
        status = original.SetParameter(edited, parameterText);
        if (status != kStatusOk) return Report(original, status);
    }
    CommandFile check("");
    const Status status = check.Parse(edited);
    if (status != kStatusOk) return Report(check, status);
    if (!WriteTextLines(edited, fileName)) {
        return Report(check, check.Fail(kStatusWriteFailed, WriteFailedText(fileName)));
    }
    return kExitOk;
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

int RunProgram(const std::vector<std::string>& args) {
    if (args.size() < 2) return UsageExit();
    const std::string& command = args[1];
    if (command == "-v" || command == "-version") {
        std::cout << "Version " << kProgramVersion << "\n\n" << std::flush;
        return kExitOk;
    }
    if (command == "-w") return RunWizard();
    if (command == "-p") return RunSetParameter(args);
    if (args.size() < 3) return UsageExit();

    bool overwrite = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "-o") overwrite = true;
    }

    if (command == "-rfg") {
        CommandFile file("");
        return Report(file, file.GenerateFunkGroove(args[2], overwrite));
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
        CommandFile file("");
        return Report(file, file.GenerateRandomMelodies(args[2], overwrite));
    }

    const std::string& inputName = args[inputIndex];
    const std::string& outputName = args[outputIndex];
    std::ifstream openTest(inputName);
    if (!openTest) {
        ShowError("Unable to open input file.");
        return kExitFailed;
    }
    CommandFile file(inputName);
    if (command == "-ac") file.autoChordsMode = true;
    if (inputName == outputName) {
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
        return Report(file, ImportMidiFile(file, inputName, outputName, overwrite, importOptions));
    }

    const Status loaded = file.LoadAndParse();
    if (loaded != kStatusOk) return Report(file, loaded);
    if (command == "-ar") return Report(file, file.GenerateAutoRhythm(outputName, overwrite));
    if (command == "-ac") return Report(file, file.GenerateAutoChords(outputName, overwrite));
    return Report(file, file.CreateMidiFile(outputName, overwrite));
}
