/*
 * Holds the wizard's two forms and the code that turns their answers into files. BuildMenus sets
 * up the main menu and both forms. The validators check chord names, time signature, tempo and
 * that the input command file exists, and ValidateChords keeps the accepted chords in `chords` for
 * WriteCommandFile. The completion actions read answers by question number and refuse existing
 * outputs unless overwriting is allowed. They reach files only through services_, composing,
 * writing and reading back a command file, or rendering a parsed one.
 */
#include "ui/WizardUI.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <span>
#include <string_view>

#include "cmdfile/Grid.h"
#include "cmdfile/Metre.h"
#include "harmony/ChordTypes.h"
#include "harmony/ChordVocabulary.h"
#include "ui/Console.h"
#include "util/TextUtil.h"

namespace {

// Question numbers; each question's id is its position.
enum CommandFileQuestion : std::int32_t {
    // These numbers are also indexes into commandFileForm.prompts, since BuildMenus adds the
    // questions in this order after the title; adding or moving a question must keep the two
    // equal.
    kOutputName = 1,
    kOverwriteCommandFile = 2,
    kChordProgression = 3,
    kExtraBassNote = 4,
    kRandomVelocity = 5,
    kOffsetPositions = 6,
    kTimeSignature = 7,
    kTempo = 8,
};

// The tempo answer that writes no tempo.
constexpr std::string_view kNoTempo = "none";

// These are indexes into midiFileForm.prompts in the same way.
enum MidiFileQuestion : std::int32_t {
    kInputCommandFile = 1,
    kMidiOutputName = 2,
    kOverwriteMidiFile = 3,
};

// The leading newline and six-space indent match the forms' messages.
constexpr std::string_view kPressAnyKey = "\n      Press any key to return to the menu";
constexpr std::string_view kFileExists = "\n      Error: File already exists.\n";

// Everything after the offset lines is the same in every file the wizard writes: the
// values a musician is most likely to change next, spelled out so they can be edited.
constexpr std::string_view kFixedTail[] = {
    "+RandNoteOffsetTrim=1",
    "",
    "+AutoMelody=0",
    "+AutoRhythmNoteLenBias=0, 0, 4, 8, 4, 2",
    "+AutoRhythmGapLenBias=0, 0, 0, 4, 8, 1",
    "+AutoRhythmConsecutiveNoteChancePercentage=25",
    "",
    "# Parameters relating to Auto-Chords (-ac) feature.",
    "#",
    "+AutoChordsNumBars=4",
    "+AutoChordsMinorChordBias=22, 42, 32",
    "+AutoChordsMajorChordBias=22, 42, 32",
    "+AutoChordsShortNoteBiasPercent=35",
};

// The comment lines above the chord-type weights of each quality drawn.
constexpr std::string_view kMajorHeading[] = {
    "#",
    "# Chance of Chord Type Variations (CTV) for Major chords.",
    "# Note that you can specify a chance of suspended chords",
    "# replacing a major chord.",
    "#",
};
constexpr std::string_view kMinorHeading[] = {
    "#",
    "# Chance of Chord Type Variations (CTV) for Minor chords",
};
constexpr std::string_view kDiminishedHeading[] = {"#"};
// The heading at index q is written before the weights whose quality converts to q.
constexpr std::array<std::span<const std::string_view>, kDrawnQualityCount> kWeightHeadings = {
    kMajorHeading, kMinorHeading, kDiminishedHeading};
constexpr std::string_view kReplacementLines[] = {
    "",
    "+RandomChordReplacementKey = Gm",
    "+ModalInterchangeChancePercentage = 0",
};

// Every chord-type weight with its default, by quality, the names aligned.
void AppendChordTypeWeights(std::vector<std::string>& lines) {
    // Names are padded so "= " starts at column 24: "+Abc" becomes 24 characters before "= ", and
    // a name of 23 characters or more gets a single space.
    constexpr std::size_t kNameWidth = 24;
    for (std::size_t quality = 0; quality < kDrawnQualityCount; ++quality) {
        lines.insert(lines.end(), kWeightHeadings[quality].begin(), kWeightHeadings[quality].end());
        for (const ChordTypeRow& type : kChordTypes) {
            // Rows without a weight parameter are skipped, and every other row waits for its own
            // quality's pass.
            if (type.weightParameter.empty() || static_cast<std::size_t>(type.quality) != quality) {
                continue;
            }
            std::string line(1, '+');
            line += type.weightParameter;
            line.resize(std::max(kNameWidth, line.size() + 1), ' ');
            line += "= ";
            line += std::to_string(type.defaultWeight);
            lines.push_back(std::move(line));
        }
    }
}

constexpr std::size_t kChordsPerLine = 4;

// A metre and tempo other than the defaults are written after the track name; 4/4 and no
// tempo leave the file as it always was.
struct WizardTiming {
    Metre metre;
    // 0 writes no tempo line.
    int tempoHundredths = 0;
};

std::vector<std::string> ComposeCommandFile(const std::string& name, bool bassNote,
                                            bool randomVelocity, bool offsetPositions,
                                            const std::vector<std::string>& chords,
                                            const WizardTiming& timing) {
    // Offset positions set both the start and the end offsets to 2; otherwise both are 0.
    const std::string offset = offsetPositions ? "2" : "0";
    std::vector<std::string> lines = {
        "# VORLAX Command File: " + name,
        "",
        "+TrackName=VORLAX",
        "",
    };
    if (!timing.metre.IsCommonTime()) lines.push_back("+TimeSignature=" + MetreText(timing.metre));
    if (timing.tempoHundredths != 0) lines.push_back("+Tempo=" + TempoText(timing.tempoHundredths));
    // The header already ends with a blank line, so another is added only when a time signature or
    // tempo line follows it.
    if (lines.back() != "") lines.emplace_back();
    lines.insert(lines.end(), {
                                  std::string("+BassNote=") + (bassNote ? "1" : "0"),
                                  "+RootNoteOnly=0",
                                  "",
                                  "+Velocity=80",
                                  std::string("+RandVelVariation=") + (randomVelocity ? "25" : "0"),
                                  "",
                                  "+OctaveRegister=3",
                                  "+TransposeThreshold=11",
                                  "",
                                  "+RandNoteStartOffset=" + offset,
                                  "+RandNoteEndOffset=" + offset,
                              });
    lines.insert(lines.end(), std::begin(kFixedTail), std::end(kFixedTail));
    AppendChordTypeWeights(lines);
    lines.insert(lines.end(), std::begin(kReplacementLines), std::end(kReplacementLines));

    // One bar per chord: a whole-bar strike under each ruler copy.
    const std::string bar = RulerBar(timing.metre);
    // The strike is as long as the ruler bar: '+', then '#', with a space last, so a 5-character
    // bar gives "+### ".
    std::string wholeBarStrike(bar.size(), '#');
    wholeBarStrike.front() = '+';
    wholeBarStrike.back() = ' ';
    // Four bars a line: six chords give a line of 4 and then one of 2, each group written as a
    // blank line, the rulers, the strikes and the names joined by ", ".
    for (std::size_t first = 0; first < chords.size(); first += kChordsPerLine) {
        const std::size_t count = std::min(kChordsPerLine, chords.size() - first);
        std::string ruler;
        std::string strikes;
        std::string names;
        for (std::size_t k = 0; k < count; ++k) {
            ruler += bar;
            strikes += wholeBarStrike;
            if (k > 0) names += ", ";
            names += chords[first + k];
        }
        lines.push_back("");
        lines.push_back(std::move(ruler));
        lines.push_back(std::move(strikes));
        lines.push_back(std::move(names));
    }
    return lines;
}

void ReturnToMenuOnKey() {
    std::cout << kPressAnyKey;
    WaitForKey();
}

}  // namespace

void CWizardUI::BuildMenus() {
    // operator[] creates menu 0 if needed; clearing it keeps a second BuildMenus from doubling the
    // items.
    Menu& mainMenu = menus[0];
    mainMenu.clear();
    // Item 0 is the title, so typing 0 quits through `quit`.
    mainMenu.emplace_back("Main Menu", [this] { quit = true; });
    mainMenu.emplace_back("Create VORLAX Command File", [this] { commandFileForm.Run(); });
    mainMenu.emplace_back("Create MIDI File", [this] { midiFileForm.Run(); });

    // Fresh forms, so rebuilding does not append the questions twice.
    commandFileForm = Form{};
    commandFileForm.AddText(0, "Create VORLAX Command File", 0, 256, "");
    // At least 5 characters, as in "a.txt".
    commandFileForm.AddText(kOutputName, "Name of output file", 5, 256, "vxc.txt");
    commandFileForm.AddYesNo(kOverwriteCommandFile, "Overwrite file if it already exists", "N");
    commandFileForm.AddText(kChordProgression, "Chord progression", 1, 100, "C, Am, F, G");
    commandFileForm.AddYesNo(kExtraBassNote, "Extra bass note", "N");
    commandFileForm.AddYesNo(kRandomVelocity, "Randomized velocity", "Y");
    commandFileForm.AddYesNo(kOffsetPositions, "Offset note positions", "Y");
    // The 3 to 8 characters are counted before ValidateTiming removes inner spaces: "3 / 4" passes
    // as 5 characters and is stored as "3/4".
    commandFileForm.AddText(kTimeSignature, "Time signature", 3, 8, "4/4");
    commandFileForm.AddText(kTempo, "Tempo in beats a minute", 1, 6, std::string(kNoTempo));
    // Confirm questions skip the validator; this id equals the question's position, like the
    // others.
    commandFileForm.AddConfirm(9, "Are you ready to create the file");
    commandFileForm.onComplete = [this] { WriteCommandFile(); };
    commandFileForm.validator = [this](Prompt& prompt, std::string& answer) {
        // Each validator accepts ids that are not its own, so && lets each one check only its own
        // question.
        return ValidateChords(prompt, answer) && ValidateTiming(prompt, answer);
    };

    midiFileForm = Form{};
    midiFileForm.AddText(0, "Create MIDI File", 0, 256, "");
    midiFileForm.AddText(kInputCommandFile, "VORLAX Command File", 5, 256, "");
    midiFileForm.AddText(kMidiOutputName, "MIDI Output File", 5, 256, "myMidi.mid");
    midiFileForm.AddYesNo(kOverwriteMidiFile, "Overwrite file if it already exists", "N");
    midiFileForm.AddConfirm(4, "Are you ready to create the file");
    midiFileForm.onComplete = [this] { WriteMidiFile(); };
    midiFileForm.validator = [this](Prompt& prompt, std::string& answer) {
        // Only the input file name is checked; every other answer passes.
        if (prompt.id != kInputCommandFile || services_.fileExists(answer)) return true;
        std::cout << "      File does not exist.\n";
        return false;
    };
}

bool CWizardUI::ValidateChords(Prompt& prompt, std::string& answer) {
    if (prompt.id != kChordProgression) return true;
    // All spaces are removed before splitting on commas: "c, am ,f" gives "c", "am" and "f", then
    // "C", "Am" and "F".
    std::vector<std::string> pieces = SplitAny(NormaliseSpaces(answer, kRemoveAll), ",");
    for (std::string& piece : pieces) {
        if (!piece.empty()) {
            piece[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(piece[0])));
        }
        // Only whether the name parses at the default octave register matters; the parsed chord is
        // not kept.
        if (!ParseChordName(piece, Parameters{}.OctaveRegister)) {
            std::cout << "      Invalid chord: " << ShownText(piece) << "\n";
            return false;
        }
    }
    // Replaced only when every piece parses, so a refused answer leaves the earlier list.
    // Completion needs this question accepted in the same run, so `chords` then holds the last
    // accepted answer's chords.
    chords = std::move(pieces);
    return true;
}

bool CWizardUI::ValidateTiming(Prompt& prompt, std::string& answer) {
    if (prompt.id == kTimeSignature) {
        // Stored without spaces, so WriteCommandFile reads the same text that was checked here.
        answer = NormaliseSpaces(answer, kRemoveAll);
        if (ReadMetre(answer)) return true;
        std::cout << "      Invalid time signature: N/D with N 1-16 and D 2, 4, 8 or 16.\n";
        return false;
    }
    if (prompt.id == kTempo) {
        answer = NormaliseSpaces(answer, kRemoveAll);
        std::string lower = answer;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == kNoTempo) {
            // "None" in any case is stored as "none".
            answer = lower;
            return true;
        }
        if (ReadTempo(answer)) return true;
        std::cout << "      Invalid tempo: 20 to 400 beats a minute, or none.\n";
        return false;
    }
    return true;
}

bool CWizardUI::RefusesExisting(const std::string& fileName, bool overwrite) {
    // True tells the caller to stop; when overwriting is allowed, the file is not looked up.
    if (overwrite || !services_.outputExists(fileName)) return false;
    std::cout << kFileExists;
    ReturnToMenuOnKey();
    return true;
}

void CWizardUI::WriteCommandFile() {
    const std::vector<Prompt>& answers = commandFileForm.prompts;
    const std::string& name = answers[kOutputName].answer;
    // YesNo answers are stored in upper case, so comparing with "Y" covers "y" too.
    if (RefusesExisting(name, answers[kOverwriteCommandFile].answer == "Y")) return;

    WizardTiming timing;
    timing.metre = ReadMetre(answers[kTimeSignature].answer).value_or(Metre{});
    // Anything ReadTempo does not read gives 0, which writes no tempo line.
    timing.tempoHundredths = ReadTempo(answers[kTempo].answer).value_or(0);
    std::cout << "\n      Creating VORLAX file...";
    const std::optional<Failure> failed = services_.writeLines(
        name, ComposeCommandFile(name, answers[kExtraBassNote].answer == "Y",
                                 answers[kRandomVelocity].answer == "Y",
                                 answers[kOffsetPositions].answer == "Y", chords, timing));
    // The pause keeps "Creating..." on screen for a second before the result is shown.
    PauseBriefly();
    if (failed) {
        std::cout << "failed.\n      Error! " << ShownText(failed->text) << "\n\n";
        ReturnToMenuOnKey();
        return;
    }
    std::cout << "completed.\n";

    // Parsing the new file at once shows any problem while the answers are still fresh.
    const Expected<ParsedFile> readBack = services_.loadCommandFile(name);
    // A parse error is shown, but the written file is kept.
    if (!readBack) std::cout << "      Error! " << ShownText(readBack.error().text) << "\n\n";
    ReturnToMenuOnKey();
}

void CWizardUI::WriteMidiFile() {
    const std::vector<Prompt>& answers = midiFileForm.prompts;
    const std::string& inputName = answers[kInputCommandFile].answer;
    // The command file is parsed first, so a file that does not parse is reported before the
    // output name is checked.
    const Expected<ParsedFile> commandFile = services_.loadCommandFile(inputName);
    if (!commandFile) {
        std::cout << "\n      Error! " << ShownText(commandFile.error().text) << "\n";
        ReturnToMenuOnKey();
        return;
    }

    const std::string& outputName = answers[kMidiOutputName].answer;
    // As on the command line: rendering over the command file would destroy it.
    if (services_.sameFile(outputName, inputName)) {
        std::cout << "\n      Error! Input and output filenames must not be the same.\n";
        ReturnToMenuOnKey();
        return;
    }
    // The same-file check comes first, so setting overwrite to Y still cannot replace the input.
    if (RefusesExisting(outputName, answers[kOverwriteMidiFile].answer == "Y")) return;

    std::cout << "\n      Creating MIDI file...";
    const std::optional<Failure> failed =
        services_.writeRender(*commandFile, inputName, outputName);
    PauseBriefly();
    std::cout << "completed.\n";
    if (failed) std::cout << "\n      Error! " << ShownText(failed->text) << "\n";
    // Every path of both actions ends by waiting for a key, so the result stays readable until the
    // menu is redrawn.
    ReturnToMenuOnKey();
}
