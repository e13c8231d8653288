#pragma once

#include <string>
#include <vector>

#include "ui/ConsoleUI.h"
#include "ui/Form.h"

// The command-file wizard: a main menu with a form that writes a ready-to-render command
// file from a few answers, and a form that renders an existing command file.
class CMyUI : public CConsoleUI {
public:
    // Menu 0 ("Main Menu": 0 quits, 1 runs commandFileForm, 2 runs midiFileForm) and
    // both forms.
    void BuildMenus() override;

    // Validator of commandFileForm: the chord-progression answer must be a comma list of
    // chord names; spaces are dropped and each name's first letter raised. Sets `chords`
    // when it accepts.
    bool ValidateChords(Prompt& prompt, std::string& answer);

    // Completion actions of the two forms.
    void WriteCommandFile();
    void WriteMidiFile();

    Form commandFileForm;
    Form midiFileForm;
    // The chords of the last accepted chord-progression answer.
    std::vector<std::string> chords;
};
