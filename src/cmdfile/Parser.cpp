#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/ChordReplacement.h"
#include "cmdfile/CommandFile.h"
#include "cmdfile/MusicLines.h"
#include "harmony/KeyPools.h"
#include "util/TextUtil.h"

namespace {

// What the line loop expects next: blank and comment lines never change it, so they
// may stand between the lines of a block.
enum class Expectation { Free, AfterRuler, AfterNotes, AfterChords };

std::string Numbered(std::string_view before, int lineNumber, std::string_view after) {
    std::string text(before);
    text += std::to_string(lineNumber);
    text += after;
    return text;
}

bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

// The stored bias texts (defaults, or what a previous parse left) give the value lists
// their starting numbers, read the lenient way of the standard conversion.
void FillBiasValues(const std::string& text, std::vector<std::uint8_t>& values) {
    values.clear();
    const std::vector<std::string> pieces = SplitAny(text, ",");
    for (std::size_t i = 0; i < pieces.size() && i < 3; ++i) {
        int number = 0;
        if (!ReadLeadingInt(pieces[i], number)) number = 0;
        values.push_back(static_cast<std::uint8_t>(number));
    }
}

class Parser {
public:
    Parser(CommandFile& file, const std::vector<std::string>& lines) : file_(file), state_(lines) {}

    Status Run();

private:
    Status ReadLine(const std::string& line);
    Status ReadFreeLine(const std::string& line, const std::string& compact);
    Status ReadParameterLine(const std::string& line, const std::string& compact);
    Status StoreValue(const ParameterRow& row, const std::string& value);
    Status ReadList(const ParameterRow& row, const std::string& value, ParameterValue& read);
    Status Refuse(const ParameterRow& row) { return file_.Fail(row.code, RefusalText(row)); }
    Status Finish();
    void DeriveSettings();

    CommandFile& file_;
    ParseState state_;
    Expectation expectation_ = Expectation::Free;
    bool inCommentBlock_ = false;
};

Status Parser::Run() {
    FillBiasValues(file_.params.AutoChordsMinorChordBias, file_.params.minorChordBiasValues);
    FillBiasValues(file_.params.AutoChordsMajorChordBias, file_.params.majorChordBiasValues);
    file_.parameterLines.assign(kParameterCount, 0);
    for (const std::string& line : state_.lines) {
        const Status status = ReadLine(line);
        if (status != kStatusOk) return status;
    }
    return Finish();
}

Status Parser::ReadLine(const std::string& line) {
    file_.rewriteLines.push_back(line);
    const int n = ++state_.lineNumber;
    const std::string compact = NormaliseSpaces(line, kRemoveAll);

    // Comment-block marks are honoured wherever they stand, so a stray one inside a
    // parameter or chord list cannot silently swallow the lines after it.
    const std::size_t open = compact.find("(#");
    if (open != std::string::npos) {
        if (open != 0) {
            return file_.Fail(
                kStatusTextBeforeCommentBlock,
                Numbered("Illegal text before start of comment block (line ", n, ")"));
        }
        inCommentBlock_ = true;
        return kStatusOk;
    }
    const std::size_t close = compact.find("#)");
    if (close != std::string::npos) {
        if (close + 2 != compact.size()) {
            return file_.Fail(kStatusTextAfterCommentBlock,
                              Numbered("Illegal text after end of comment block (line ", n, ")"));
        }
        inCommentBlock_ = false;
        return kStatusOk;
    }
    if (inCommentBlock_) return kStatusOk;
    if (compact.empty() || compact.front() == '#') return kStatusOk;

    switch (expectation_) {
        case Expectation::AfterRuler:
            expectation_ = Expectation::AfterNotes;
            return ReadNotePositionLine(file_, state_, line);
        case Expectation::AfterNotes:
            expectation_ = Expectation::AfterChords;
            return ReadChordList(file_, state_, line);
        case Expectation::AfterChords:
            expectation_ = Expectation::Free;
            if (compact.starts_with("M:")) return ReadMelodyLine(file_, state_, line);
            return ReadFreeLine(line, compact);
        case Expectation::Free:
            break;
    }
    return ReadFreeLine(line, compact);
}

Status Parser::ReadFreeLine(const std::string& line, const std::string& compact) {
    const int n = state_.lineNumber;
    if (compact.find_first_not_of("+#") == std::string::npos) {
        return file_.FailAtLine(kStatusStrayNoteLine, n,
                                "Stray Note Position line? Should be preceded by a ruler line.");
    }
    if (compact.front() == '+') return ReadParameterLine(line, compact);
    if (IsRulerLine(line)) {
        expectation_ = Expectation::AfterRuler;
        return ReadRulerLine(file_, state_, line);
    }
    return file_.FailAtLine(kStatusInvalidLine, n, "Invalid line.");
}

Status Parser::ReadParameterLine(const std::string& line, const std::string& compact) {
    const int n = state_.lineNumber;
    if (file_.music.firstMusicLine != 0 && n > file_.music.firstMusicLine) {
        return file_.FailAtLine(kStatusParameterAfterMusic, n,
                                "No parameters allowed after start of music data.");
    }
    const std::vector<std::string> pieces = SplitAny(std::string_view(compact).substr(1), "=");
    if (pieces.size() < 2) {
        const std::string name = pieces.empty() ? std::string() : pieces.front();
        return file_.FailAtLine(kStatusValueNotSupplied, n, "Value not supplied for +" + name);
    }
    const std::string& name = pieces[0];
    std::string value = pieces[1];

    const std::optional<int> number = FindParameter(name);
    if (!number) {
        return file_.Fail(kStatusUnknownParameter, "Invalid command file parameter: +" + name);
    }
    const ParameterRow& row = kParameters[static_cast<std::size_t>(*number)];
    if (row.form == ParameterForm::TextAsWritten) {
        // The one value whose blanks matter: taken from the line as written.
        const std::vector<std::string> written = SplitAny(std::string_view(line).substr(1), "=");
        value = written.size() >= 2
                    ? NormaliseSpaces(written[1], kStripLeading | kStripTrailing | kCollapse)
                    : std::string();
    }

    int& givenAt = file_.parameterLines[static_cast<std::size_t>(*number)];
    if (givenAt != 0 && givenAt != n) {
        return file_.FailAtLine(
            kStatusDuplicateParameter, n,
            "Parameter '+" + name + "' already specified at line " + std::to_string(givenAt) + ".");
    }
    givenAt = n;
    return StoreValue(row, value);
}

Status Parser::StoreValue(const ParameterRow& row, const std::string& value) {
    ParameterValue read;
    read.text = value;
    switch (row.form) {
        case ParameterForm::Switch:
        case ParameterForm::Integer:
            if (!ParseInt(value, row.min, row.max, read.integer)) return Refuse(row);
            break;
        case ParameterForm::PowerOfTwo:
            if (!ParseInt(value, row.min, row.max, read.integer) || !IsPowerOfTwo(read.integer)) {
                return Refuse(row);
            }
            break;
        case ParameterForm::NumBars:
            if (!ReadLeadingInt(value, read.integer) || (read.integer != 2 && read.integer != 4 &&
                                                         read.integer != 8 && read.integer != 16)) {
                return Refuse(row);
            }
            break;
        case ParameterForm::Real:
            if (!ParseDouble(value, kAttenuationMin, kAttenuationMax, read.real)) {
                return Refuse(row);
            }
            break;
        case ParameterForm::BiasTriple:
        case ParameterForm::LengthBias:
            if (const Status status = ReadList(row, value, read); status != kStatusOk) {
                return status;
            }
            break;
        case ParameterForm::Key:
            // -ac invents its own chords, so a replacement key must neither apply nor be
            // refused there.
            if (file_.autoChordsMode) return kStatusOk;
            if (!ReadKey(value)) return file_.Fail(row.code, RefusalText(row) + value);
            break;
        case ParameterForm::Text:
        case ParameterForm::TextAsWritten:
            break;
    }
    row.store(file_.params, row, read);
    return kStatusOk;
}

Status Parser::ReadList(const ParameterRow& row, const std::string& value, ParameterValue& read) {
    const std::size_t wanted = row.form == ParameterForm::BiasTriple ? 3 : 6;
    for (const std::string& piece : SplitAny(value, ",")) {
        int entry = 0;
        if (!ParseInt(piece, row.min, row.max, entry)) return Refuse(row);
        read.numbers.push_back(entry);
    }
    if (read.numbers.size() != wanted) return Refuse(row);
    if (row.form == ParameterForm::LengthBias) {
        // The sixth weight is for the one-column length; keeping it above 0 lets the
        // automatic rhythm always fill the last column of any gap.
        if (read.numbers[5] == 0) read.numbers[5] = 1;
    } else if (read.numbers[0] + read.numbers[1] + read.numbers[2] > 100) {
        return file_.Fail(row.code, RefusalText(row) + std::string(kBiasSumSentence));
    }
    return kStatusOk;
}

void Parser::DeriveSettings() {
    Parameters& p = file_.params;
    if (const std::optional<ParsedNote> base = ParseNote("C" + p.OctaveRegister)) {
        p.octaveBaseNote = static_cast<std::uint8_t>(base->note);
    }
    // Random offsets would blur a stagger or strum, and an arpeggio sets its own
    // timing: each of them switches the offsets off.
    if (p.NoteStagger != 0) p.startOffsetActive = p.endOffsetActive = false;
    if (p.funkStrumOn) {
        p.Arpeggiator = 0;
        p.RandVelVariation = 0;
        p.startOffsetActive = p.endOffsetActive = false;
    } else if (p.Arpeggiator != 0) {
        p.NoteStagger = 0;
        p.startOffsetActive = p.endOffsetActive = false;
    }
    // Centre the random velocity variation on the velocity given.
    const int lowered = static_cast<int>(p.Velocity) - p.RandVelVariation / 2;
    p.Velocity = static_cast<std::uint8_t>(lowered < 0 ? 5 : lowered);
}

Status Parser::Finish() {
    if (file_.music.firstMusicLine == 0) {
        return file_.Fail(kStatusNoMusicData, "You have not specified any music data.");
    }
    DeriveSettings();
    if (file_.music.chords.empty())
        return file_.Fail(kStatusNoValidChords, "No valid chords specified.");
    if (file_.music.chords.size() != state_.noteTotal) {
        return file_.Fail(kStatusChordCountMismatch,
                          "Number of chords does not match number of notes. (Check your + signs.)");
    }
    file_.pentatonicMelodyPools = !file_.params.AutoMelodyDontUsePentatonic;
    if (file_.params.AllMelodyNotes) {
        file_.params.AutoMelody = false;
        file_.params.startOffsetActive = file_.params.endOffsetActive = false;
    }
    return kStatusOk;
}

}  // namespace

Status CommandFile::LoadAndParse() {
    if (!FileExists(fileName)) return Fail(kStatusCannotOpenInput, "Unable to open input file.");
    ReadTextLines(fileName, lines);
    return Parse(lines);
}

Status CommandFile::Parse(const std::vector<std::string>& linesToParse) {
    // The parse appends to rewriteLines while it walks the lines, so it must not walk
    // that very list.
    if (&linesToParse == &rewriteLines) {
        const std::vector<std::string> copy = linesToParse;
        return Parser(*this, copy).Run();
    }
    return Parser(*this, linesToParse).Run();
}
