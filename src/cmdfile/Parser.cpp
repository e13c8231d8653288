#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/ChordReplacement.h"
#include "cmdfile/CommandFile.h"
#include "cmdfile/MusicLines.h"
#include "util/TextUtil.h"

namespace {

// What the line loop expects next: blank and comment lines never change it, so they
// may stand between the lines of a block.
enum class Expectation { Free, AfterRuler, AfterNotes, AfterChords };

// The longest +TrackName accepted; its message names the same number.
constexpr std::size_t kMaxTrackNameBytes = 65536;

// Storage index in chordTypeWeights (musical order) of the chord-type weight
// parameters 5..21 (alphabetical order).
constexpr int kChordTypeWeightIndex[] = {1, 7, 9, 3, 5, 14, 15, 11, 16, 12, 13, 0, 2, 4, 10, 6, 8};
static_assert(std::size(kChordTypeWeightIndex) ==
              param::kAutoChords_CTV_sus4 - param::kAutoChords_CTV_7 + 1);

std::string Numbered(std::string_view before, int lineNumber, std::string_view after) {
    std::string text(before);
    text += std::to_string(lineNumber);
    text += after;
    return text;
}

bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

std::string JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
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
    Status StoreValue(int number, const std::string& value);
    Status StoreList(int number, const std::string& value);
    Status Refuse(int number) {
        return file_.Fail(kParameters[number].code, std::string(kParameters[number].message));
    }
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

    int number = -1;
    for (int candidate : kParserNameOrder) {
        if (kParameters[candidate].name == name) {
            number = candidate;
            break;
        }
    }
    if (number < 0) {
        return file_.Fail(kStatusUnknownParameter, "Invalid command file parameter: +" + name);
    }
    if (number == param::kTrackName) {
        // The one value whose blanks matter: taken from the line as written.
        const std::vector<std::string> written = SplitAny(std::string_view(line).substr(1), "=");
        value = written.size() >= 2
                    ? NormaliseSpaces(written[1], kStripLeading | kStripTrailing | kCollapse)
                    : std::string();
        // The MIDI file stores the name's length in 28 bits; a name no musician would
        // type is refused long before that, while the text is still cheap to hold.
        if (value.size() > kMaxTrackNameBytes) {
            return file_.FailAtLine(kStatusTrackNameTooLong, n,
                                    "Invalid +TrackName value (at most 65536 characters).");
        }
    }

    int& givenAt = file_.parameterLines[static_cast<std::size_t>(number)];
    if (givenAt != 0 && givenAt != n) {
        return file_.FailAtLine(
            kStatusDuplicateParameter, n,
            "Parameter '+" + name + "' already specified at line " + std::to_string(givenAt) + ".");
    }
    givenAt = n;
    return StoreValue(number, value);
}

Status Parser::StoreValue(int number, const std::string& value) {
    const ParameterRow& row = kParameters[number];
    Parameters& p = file_.params;
    int integer = 0;
    switch (row.form) {
        case ParameterForm::Switch:
        case ParameterForm::Integer:
            if (!ParseInt(value, row.min, row.max, integer)) return Refuse(number);
            break;
        case ParameterForm::PowerOfTwo:
            if (!ParseInt(value, row.min, row.max, integer) || !IsPowerOfTwo(integer)) {
                return Refuse(number);
            }
            break;
        case ParameterForm::NumBars:
            if (!ReadLeadingInt(value, integer) ||
                (integer != 2 && integer != 4 && integer != 8 && integer != 16)) {
                return Refuse(number);
            }
            break;
        case ParameterForm::Real: {
            double real = 0.0;
            if (!ParseDouble(value, kAttenuationMin, kAttenuationMax, real)) return Refuse(number);
            p.FunkStrumUpStrokeAttenuation = real;
            return kStatusOk;
        }
        case ParameterForm::List3:
        case ParameterForm::List6:
            return StoreList(number, value);
        case ParameterForm::Text:
            break;
    }

    const bool on = integer == 1;
    switch (number) {
        case param::kAllMelodyNotes:
            p.AllMelodyNotes = on;
            break;
        case param::kArpeggiator:
            p.Arpeggiator = integer;
            break;
        case param::kArpGatePercent:
            p.ArpGatePercent = static_cast<float>(integer) / 100.0f;
            break;
        case param::kArpOctaveSteps:
            p.ArpOctaveSteps = static_cast<std::int8_t>(integer);
            break;
        case param::kArpTime:
            p.ArpTime = integer;
            p.arpStepTicks = kTicksPerBar / integer;
            break;
        case param::kAutoChordsNumBars:
            p.AutoChordsNumBars = static_cast<std::uint8_t>(integer);
            break;
        case param::kAutoChordsShortNoteBiasPercent:
            p.AutoChordsShortNoteBiasPercent = static_cast<std::uint8_t>(integer);
            break;
        case param::kAutoMelody:
            p.AutoMelody = on;
            break;
        case param::kAutoMelodyDontUsePentatonic:
            p.AutoMelodyDontUsePentatonic = on;
            break;
        case param::kAutoRhythmConsecutiveNoteChancePercentage:
            p.AutoRhythmConsecutiveNoteChancePercentage = integer;
            break;
        case param::kBassNote:
            p.BassNote = on;
            break;
        case param::kFunkStrum:
            p.funkStrumOn = integer > 0;
            // Funk strum has no storage of its own: it drives the stagger.
            if (integer > 0) p.NoteStagger = static_cast<std::int8_t>(integer);
            break;
        case param::kFunkStrumVelDeclineIncrement:
            p.FunkStrumVelDeclineIncrement = static_cast<std::uint8_t>(integer);
            break;
        case param::kModalInterchangeChancePercentage:
            p.ModalInterchangeChancePercentage = static_cast<std::uint8_t>(integer);
            break;
        case param::kNoteStagger:
            p.NoteStagger = static_cast<std::int8_t>(integer);
            break;
        case param::kOctaveRegister:
            p.OctaveRegister = value;
            break;
        case param::kRandNoteEndOffset:
            p.RandNoteEndOffset = static_cast<std::uint8_t>(integer);
            if (integer != 0) p.endOffsetActive = true;
            break;
        case param::kRandNoteOffsetTrim:
            p.RandNoteOffsetTrim = on;
            break;
        case param::kRandNoteStartOffset:
            p.RandNoteStartOffset = static_cast<std::uint8_t>(integer);
            if (integer != 0) p.startOffsetActive = true;
            break;
        case param::kRandomChordReplacementKey:
            // -ac invents its own chords, so a replacement key must neither apply nor
            // be refused there.
            if (file_.autoChordsMode) break;
            return AcceptReplacementKey(file_, value);
        case param::kRandVelVariation:
            p.RandVelVariation = static_cast<std::uint8_t>(integer);
            break;
        case param::kRootNoteOnly:
            p.RootNoteOnly = on;
            break;
        case param::kTrackName:
            p.TrackName = value;
            break;
        case param::kTransposeThreshold:
            p.TransposeThreshold = static_cast<std::uint8_t>(integer);
            break;
        case param::kVelocity:
            p.Velocity = static_cast<std::uint8_t>(integer);
            break;
        case param::kWriteOldRuler:
            p.WriteOldRuler = on;
            if (on) p.outputRuler = p.oldRuler;
            break;
        case param::kSYS_RCRHistoryCount:
            p.SYS_RCRHistoryCount = integer;
            break;
        case param::kProgram:
            p.Program = integer;
            break;
        default:
            if (number >= param::kAutoChords_CTV_7 && number <= param::kAutoChords_CTV_sus4) {
                p.chordTypeWeights[static_cast<std::size_t>(
                    kChordTypeWeightIndex[number - param::kAutoChords_CTV_7])] = integer;
            }
            break;
    }
    return kStatusOk;
}

Status Parser::StoreList(int number, const std::string& value) {
    const ParameterRow& row = kParameters[number];
    const std::size_t wanted = row.form == ParameterForm::List3 ? 3 : 6;
    std::vector<int> numbers;
    for (const std::string& piece : SplitAny(value, ",")) {
        int entry = 0;
        if (!ParseInt(piece, row.min, row.max, entry)) return Refuse(number);
        numbers.push_back(entry);
    }
    if (numbers.size() != wanted) return Refuse(number);
    Parameters& p = file_.params;
    switch (number) {
        case param::kAutoRhythmGapLenBias:
        case param::kAutoRhythmNoteLenBias: {
            // The sixth weight is for the one-column length; keeping it above 0 lets
            // the automatic rhythm always fill the last column of any gap.
            if (numbers[5] == 0) numbers[5] = 1;
            std::string& text = number == param::kAutoRhythmGapLenBias ? p.AutoRhythmGapLenBias
                                                                       : p.AutoRhythmNoteLenBias;
            text = JoinNumbers(numbers);
            return kStatusOk;
        }
        default: {
            const bool major = number == param::kAutoChordsMajorChordBias;
            (major ? p.AutoChordsMajorChordBias : p.AutoChordsMinorChordBias) =
                JoinNumbers(numbers);
            if (numbers[0] + numbers[1] + numbers[2] > 100) {
                return file_.Fail(row.code,
                                  std::string(row.message) + std::string(kBiasSumSentence));
            }
            std::vector<std::uint8_t>& values =
                major ? p.majorChordBiasValues : p.minorChordBiasValues;
            values.clear();
            for (int entry : numbers) values.push_back(static_cast<std::uint8_t>(entry));
            return kStatusOk;
        }
    }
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
