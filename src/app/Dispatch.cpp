#include "app/Dispatch.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <variant>

#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "cmdfile/ParameterTable.h"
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
    "    --tracks LIST, --channels LIST, --analyse, --verbose",
    "    -h, --help        this screen;  -v, --version  the version",
    "",
};

std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "did you mean +Name?" for an unknown parameter close to a known one.
std::string ParameterHint(const std::string& message) {
    constexpr std::string_view kUnknown = "Invalid command file parameter: +";
    if (!message.starts_with(kUnknown)) return {};
    const std::string_view given = std::string_view(message).substr(kUnknown.size());
    std::string_view best;
    std::size_t bestDistance = 3;
    for (const ParameterRow& row : kParameters) {
        if (row.name.starts_with("SYS_")) continue;
        const std::size_t distance = EditDistance(given, row.name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = row.name;
        }
    }
    if (best.empty()) return {};
    return "did you mean +" + std::string(best) + "?";
}

int Report(const std::optional<Failure>& failure, const std::string& location = "") {
    if (!failure) return kExitOk;
    ShowError(failure->text);
    if (!location.empty()) std::cerr << location << ": here\n";
    if (const std::string hint = ParameterHint(failure->text); !hint.empty()) {
        std::cerr << hint << "\n";
    }
    std::cerr << std::flush;
    return kExitFailed;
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
            std::cerr << error.text << "\n" << kUsageHint << "\n" << std::flush;
            break;
    }
    return kExitUsage;
}

WizardServices MakeWizardServices(Random& random) {
    WizardServices services;
    services.fileExists = FileExists;
    services.sameFile = SameFile;
    services.writeLines = WriteLinesAtomically;
    services.loadCommandFile = [&random](const std::string& fileName) {
        return LoadCommandFile(fileName, {}, random);
    };
    services.writeRender = [&random](const ParsedFile& parsed, const std::string& inputName,
                                     const std::string& outputName) {
        return WriteRender(parsed, inputName, outputName, random);
    };
    return services;
}

// --check: every problem found, one "FILE:LINE:COLUMN: message" line each; writes nothing.
int CheckCommand(const std::string& fileName, Random& random) {
    const std::vector<Diagnostic> found = CheckCommandFile(fileName, random);
    for (const Diagnostic& diagnostic : found) {
        std::cerr << fileName << ':';
        if (diagnostic.line != 0) std::cerr << diagnostic.line << ':' << diagnostic.column << ':';
        std::cerr << ' ' << diagnostic.text << "\n";
        for (const std::string& hint : diagnostic.hints) std::cerr << hint << "\n";
    }
    std::cerr << std::flush;
    return found.empty() ? kExitOk : kExitFailed;
}

}  // namespace

void Beep() {
    if (isatty(STDERR_FILENO)) {
        std::cerr << '\a' << std::flush;
    }
}

void ShowError(std::string_view text) {
    Beep();
    std::cerr << "\nERROR! " << text << "\n\n" << std::flush;
}

void ShowUsage(std::ostream& out) {
    out << "\nQuorvane (VORLAX v" << kProgramVersion << ")\n" << std::string(47, '-') << "\n";
    for (std::string_view line : kUsageLines) out << line << "\n";
    for (std::string_view line : kNewUsageLines) out << line << "\n";
    out << std::flush;
}

int RunProgram(const std::vector<std::string>& args, const ProgramOptions& options) {
    const std::variant<ParsedCommandLine, UsageError> read = ParseCommandLine(args);
    if (const UsageError* refused = std::get_if<UsageError>(&read)) return Refuse(*refused);
    const ParsedCommandLine& command = std::get<ParsedCommandLine>(read);
    const CommandOptions& given = command.options;
    Random random(given.seed.value_or(options.seed.value_or(Random::DeviceSeed())));
    const std::vector<std::string>& names = command.names;
    const bool overwrite = given.overwrite;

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
            return Report(SetParameterCommand(names[0], names[1], random));
        case Operation::FunkGroove:
            return Report(FunkGrooveCommand(names[0], overwrite, random));
        case Operation::RandomMelodies:
            return Report(RandomMelodiesCommand(names[0], overwrite, random));
        case Operation::Check:
            return CheckCommand(names[0], random);
        default:
            break;
    }

    const std::string& inputName = names[0];
    const std::string& outputName = names[1];
    const bool fromStandardInput = inputName == kStandardStreamName;
    if (!fromStandardInput && !FileExists(inputName)) {
        ShowError("Unable to open input file.");
        return kExitFailed;
    }
    if (!fromStandardInput && SameFile(inputName, outputName)) {
        ShowError("Input and output filenames must not be the same.");
        return kExitUsage;
    }
    switch (command.operation) {
        case Operation::ImportMidi:
            return Report(ImportMidiCommand(inputName, outputName, overwrite, random));
        case Operation::AutoRhythm:
            return Report(AutoRhythmCommand(inputName, outputName, overwrite, random));
        case Operation::AutoChords:
            return Report(AutoChordsCommand(inputName, outputName, overwrite, random));
        default:
            break;
    }
    std::string location;
    const std::optional<Failure> failure =
        RenderCommand(inputName, outputName, overwrite, random, &location);
    return Report(failure, location);
}
