#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "ui/ConsoleUI.h"
#include "ui/Form.h"
#include "util/Status.h"

// What the wizard asks of the program around it: every file it reads, checks or writes
// goes through these, so the wizard itself never touches the disk.
struct WizardServices {
    // Whether an input names anything at all.
    std::function<bool(const std::string& fileName)> fileExists;
    // Whether writing an output would replace something, so that it needs the overwrite
    // answer (a FIFO or a device does not).
    std::function<bool(const std::string& fileName)> outputExists;
    std::function<bool(const std::string& first, const std::string& second)> sameFile;
    std::function<std::optional<Failure>(const std::string& fileName,
                                         const std::vector<std::string>& lines)>
        writeLines;
    // Reads and parses a command file.
    std::function<Expected<ParsedFile>(const std::string& fileName)> loadCommandFile;
    // Renders a parsed command file into a MIDI file, as the command line does once the
    // output may be written.
    std::function<std::optional<Failure>(const ParsedFile& parsed, const std::string& inputName,
                                         const std::string& outputName)>
        writeRender;
};

// The command-file wizard: a main menu with a form that writes a ready-to-render command
// file from a few answers, and a form that renders an existing command file.
class CWizardUI : public CConsoleUI {
public:
    explicit CWizardUI(WizardServices services) : services_(std::move(services)) {}

    // Menu 0 ("Main Menu": 0 quits, 1 runs commandFileForm, 2 runs midiFileForm) and
    // both forms.
    void BuildMenus() override;

    // Validator of commandFileForm: the chord-progression answer must be a comma list of
    // chord names; spaces are dropped and each name's first letter raised. Sets `chords`
    // when it accepts.
    bool ValidateChords(Prompt& prompt, std::string& answer);
    // Validator of the time signature (N/D, 4/4 by default) and the tempo (beats a
    // minute, or "none", the default, for no tempo).
    bool ValidateTiming(Prompt& prompt, std::string& answer);

    // Completion actions of the two forms.
    void WriteCommandFile();
    void WriteMidiFile();

    Form commandFileForm;
    Form midiFileForm;
    // The chords of the last accepted chord-progression answer.
    std::vector<std::string> chords;

private:
    // Without overwrite, an existing output is reported and the menu comes back: true.
    bool RefusesExisting(const std::string& fileName, bool overwrite);

    WizardServices services_;
};
