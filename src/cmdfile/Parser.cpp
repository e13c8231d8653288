#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/Hints.h"
#include "cmdfile/MusicLines.h"
#include "cmdfile/ParameterTable.h"
#include "cmdfile/Parse.h"
#include "cmdfile/ParseRun.h"
#include "cmdfile/SongForm.h"
#include "harmony/KeyPools.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

// What the line loop expects next: blank and comment lines never change it, so they
// may stand between the lines of a block.
enum class Expectation { Free, AfterRuler, AfterNotes, AfterChords };

// The longest +TrackName accepted; its message names the same number.
constexpr std::size_t kMaxTrackNameBytes = 65536;

// Where a comment-block mark ("(#" or "#)") first stands in the text. Searched by its
// other character: a note-position line is mostly "#".
std::size_t FindCommentMark(std::string_view text, std::string_view mark) {
    const bool hashFirst = mark[0] == '#';
    const char other = hashFirst ? mark[1] : mark[0];
    for (std::size_t at = text.find(other); at != std::string_view::npos;
         at = text.find(other, at + 1)) {
        if (hashFirst && at > 0 && text[at - 1] == '#') return at - 1;
        if (!hashFirst && at + 1 < text.size() && text[at + 1] == '#') return at;
    }
    return std::string_view::npos;
}

bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

class Parser {
public:
    Parser(std::span<const std::string> lines, const ParseOptions& options, Random& random,
           std::vector<std::string>* owned = nullptr)
        : run_(lines, options, random), owned_(owned) {}

    Expected<ParsedFile> Run();
    // The first music line reached, even when the parse then fails.
    int FirstMusicLine() const { return run_.file.music.firstMusicLine; }
    void SetMetres(LineMetres metres) { run_.metreChanges = metres; }
    void SetKeys(LineKeys keys) { run_.keyChanges = keys; }

private:
    Status ReadLine(const std::string& line);
    Status ReadFreeLine(const std::string& line, const std::string& compact);
    Status ReadParameterLine(const std::string& line, const std::string& compact);
    Status StoreValue(const ParameterRow& row, const std::string& value);
    Status ReadList(const ParameterRow& row, const std::string& value, ParameterValue& read);
    Status Refuse(const ParameterRow& row) { return run_.Fail(row.code, RefusalText(row)); }
    Status Finish();
    Status CheckArpSteps();
    Status CheckDrumMetre();

    ParseRun run_;
    std::vector<std::string>* owned_;  // the lines, when the parse may take them over
    Expectation expectation_ = Expectation::Free;
    bool inCommentBlock_ = false;
    // The first line of the music with a problem, when problems are collected: the
    // chords of a refused line are missing, so their count says nothing any more.
    int firstMusicProblem_ = 0;
    // The line being read without its blanks; kept between lines for its storage.
    std::string compact_;
};

Expected<ParsedFile> Parser::Run() {
    run_.file.parameterLines.assign(kParameterCount, 0);
    // A chord list holds one entry more than its commas: reserving that many up front
    // spares the chord list its growth copies (a long piece has hundreds of thousands).
    std::size_t listEntries = 0;
    for (const std::string& line : run_.lines) {
        listEntries += 1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
    }
    run_.file.music.chords.reserve(listEntries);
    bool failed = false;
    for (const std::string& line : run_.lines) {
        if (ReadLine(line) == kStatusOk) continue;
        if (!run_.Collecting()) return run_.failure;
        failed = true;
        if (firstMusicProblem_ == 0 && run_.file.music.firstMusicLine != 0) {
            firstMusicProblem_ = run_.lineNumber;
        }
    }
    if (Finish() != kStatusOk || failed) return run_.failure;
    if (!run_.linesEdited) {
        if (owned_ != nullptr) {
            run_.file.lines = std::move(*owned_);
        } else {
            run_.file.lines.assign(run_.lines.begin(), run_.lines.end());
        }
    }
    return std::move(run_.file);
}

Status Parser::ReadLine(const std::string& line) {
    if (run_.linesEdited) run_.file.lines.push_back(line);
    const int n = ++run_.lineNumber;
    NormaliseSpacesInto(line, kRemoveAll, compact_);
    const std::string& compact = compact_;

    // Comment-block marks are honoured wherever they stand, so a stray one inside a
    // parameter or chord list cannot silently swallow the lines after it.
    const std::size_t open = FindCommentMark(compact, "(#");
    if (open != std::string::npos) {
        if (open != 0) {
            run_.failureNotes =
                CommentMarkNotes(compact, open, expectation_ == Expectation::AfterNotes);
            return run_.FailNamingLine(
                kStatusTextBeforeCommentBlock,
                Numbered("Illegal text before start of comment block (line ", n, ")"));
        }
        inCommentBlock_ = true;
        return kStatusOk;
    }
    const std::size_t close = FindCommentMark(compact, "#)");
    if (close != std::string::npos) {
        if (close + 2 != compact.size()) {
            return run_.FailNamingLine(
                kStatusTextAfterCommentBlock,
                Numbered("Illegal text after end of comment block (line ", n, ")"));
        }
        inCommentBlock_ = false;
        return kStatusOk;
    }
    if (inCommentBlock_) return kStatusOk;
    if (compact.empty() || compact.front() == '#') return kStatusOk;

    switch (expectation_) {
        case Expectation::AfterRuler:
            if (IsRestLine(compact)) {
                expectation_ = Expectation::Free;
                return ReadRestLine(run_);
            }
            expectation_ = Expectation::AfterNotes;
            return ReadNotePositionLine(run_, line);
        case Expectation::AfterNotes:
            expectation_ = Expectation::AfterChords;
            return ReadChordList(run_, line);
        case Expectation::AfterChords:
            expectation_ = Expectation::Free;
            if (compact.starts_with("M:")) return ReadMelodyLine(run_, line);
            return ReadFreeLine(line, compact);
        case Expectation::Free:
            break;
    }
    return ReadFreeLine(line, compact);
}

Status Parser::ReadFreeLine(const std::string& line, const std::string& compact) {
    const int n = run_.lineNumber;
    if (compact.find_first_not_of("+#") == std::string::npos) {
        return run_.FailAtLine(kStatusStrayNoteLine, n,
                               "Stray Note Position line? Should be preceded by a ruler line.");
    }
    if (compact.front() == '+') return ReadParameterLine(line, compact);
    if (IsRulerLine(line, run_.MetreAt(run_.lineNumber))) {
        expectation_ = Expectation::AfterRuler;
        // The parameters end where the music begins: the metre the steps divide is known.
        if (run_.file.music.firstMusicLine == 0) {
            if (const Status steps = CheckArpSteps(); steps != kStatusOk && !run_.Collecting()) {
                return steps;
            }
        }
        return ReadRulerLine(run_, line);
    }
    return run_.FailAtLine(kStatusInvalidLine, n, "Invalid line.");
}

Status Parser::ReadParameterLine(const std::string& line, const std::string& compact) {
    const int n = run_.lineNumber;
    if (run_.file.music.firstMusicLine != 0 && n > run_.file.music.firstMusicLine) {
        return run_.FailAtLine(kStatusParameterAfterMusic, n,
                               "No parameters allowed after start of music data.");
    }
    const std::vector<std::string> pieces = SplitAny(std::string_view(compact).substr(1), "=");
    if (pieces.size() < 2) {
        const std::string name = pieces.empty() ? std::string() : pieces.front();
        return run_.FailAtLine(kStatusValueNotSupplied, n, "Value not supplied for +" + name);
    }
    const std::string& name = pieces[0];
    std::string value = pieces[1];

    const std::optional<int> number = FindParameter(name);
    if (!number) {
        run_.failureHint = ParameterHint(name);
        return run_.Fail(kStatusUnknownParameter, "Invalid command file parameter: +" + name);
    }
    const ParameterRow& row = kParameters[static_cast<std::size_t>(*number)];
    if (row.form == ParameterForm::TextAsWritten) {
        // The one value whose blanks matter: taken from the line as written.
        const std::vector<std::string> written = SplitAny(std::string_view(line).substr(1), "=");
        value = written.size() >= 2
                    ? NormaliseSpaces(written[1], kStripLeading | kStripTrailing | kCollapse)
                    : std::string();
        // The MIDI file stores the name's length in 28 bits; a name no musician would
        // type is refused long before that, while the text is still cheap to hold.
        if (value.size() > kMaxTrackNameBytes) {
            return run_.FailAtLine(kStatusTrackNameTooLong, n,
                                   "Invalid +TrackName value (at most 65536 characters).");
        }
    }

    int& givenAt = run_.file.parameterLines[static_cast<std::size_t>(*number)];
    if (givenAt != 0 && givenAt != n) {
        return run_.FailAtLine(
            kStatusDuplicateParameter, n,
            "Parameter '+" + name + "' already specified at line " + std::to_string(givenAt) + ".");
    }
    givenAt = n;
    return StoreValue(row, value);
}

// What +ArpTime may be in a metre: the powers of two, and every division of its bar.
std::string ArpStepsNote(const Metre& metre) {
    const int columns = metre.ColumnsPerBar();
    std::string list;
    for (int steps = 1; steps <= std::max(columns, 32); ++steps) {
        if (columns % steps != 0 && !(steps <= 32 && IsPowerOfTwo(steps))) continue;
        if (!list.empty()) list += ", ";
        list += std::to_string(steps);
    }
    return "in " + MetreText(metre) + " +ArpTime may be " + list;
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
            if (run_.options.ignoreReplacementKey) return kStatusOk;
            if (!ReadKey(value)) return run_.Fail(row.code, RefusalText(row) + value);
            break;
        case ParameterForm::Text:
        case ParameterForm::TextAsWritten:
            break;
        case ParameterForm::TimeSignature:
            if (const std::optional<Metre> metre = ReadMetre(value)) {
                read.metre = *metre;
            } else {
                return Refuse(row);
            }
            break;
        case ParameterForm::Tempo:
            if (const std::optional<int> tempo = ReadTempo(value)) {
                read.integer = *tempo;
            } else {
                return Refuse(row);
            }
            break;
        case ParameterForm::BarSteps:
            if (!ParseInt(value, row.min, kMaxBarSteps, read.integer)) return Refuse(row);
            break;
        case ParameterForm::Choice:
            if (const std::optional<int> index = FindWord(row.choices, value)) {
                read.integer = *index;
            } else {
                return Refuse(row);
            }
            break;
        case ParameterForm::Voicing:
            if (const std::optional<VoicingMode> mode = FindVoicingMode(value)) {
                read.integer = static_cast<int>(*mode);
            } else {
                return Refuse(row);
            }
            break;
        case ParameterForm::Seed:
            if (!ParseSeed(value)) return Refuse(row);
            // Parameters stand before the music, so this comes before the first draw of
            // the file's "?" chords and RandomGroove lines, and governs everything after.
            run_.random.Reseed(*ParseSeed(value));
            break;
    }
    row.store(run_.file.params, row, read);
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
        return run_.Fail(row.code, RefusalText(row) + std::string(kBiasSumSentence));
    }
    return kStatusOk;
}

Status Parser::Finish() {
    ParsedFile& file = run_.file;
    if (file.music.firstMusicLine == 0) {
        if (const Status steps = CheckArpSteps(); steps != kStatusOk) return steps;
    }
    if (file.music.firstMusicLine == 0) {
        return run_.FailWholeFile(kStatusNoMusicData, "You have not specified any music data.");
    }
    // A list refused while collecting already said why its chords are missing.
    if (file.music.chords.empty() && firstMusicProblem_ == 0) {
        return run_.FailWholeFile(kStatusNoValidChords, "No valid chords specified.");
    }
    if (run_.Collecting() && firstMusicProblem_ == 0) {
        for (Failure& warning : BlockCountWarnings(file.music, run_.lines)) {
            run_.options.problems->push_back(std::move(warning));
        }
    }
    if (file.music.chords.size() != run_.noteTotal && firstMusicProblem_ == 0) {
        run_.failureHint = ChordCountHint(file.music, run_.noteTotal);
        // Placed at the first block whose counts part, where the slip most likely is.
        return run_.FailAtPlace(
            kStatusChordCountMismatch, FirstPartingLine(file.music),
            "Number of chords does not match number of notes. (Check your + signs.)");
    }
    DeriveSettings(file.params);
    return CheckDrumMetre();
}

Status Parser::CheckDrumMetre() {
    const Parameters& params = run_.file.params;
    if (params.Drums <= 0) return kStatusOk;
    const auto pattern = static_cast<DrumPattern>(params.Drums);
    const Metre fits = PatternMetre(pattern);
    if (fits == params.TimeSignature) return kStatusOk;
    const std::optional<int> drumsNumber = FindParameter("Drums");
    const std::optional<int> styleNumber = FindParameter("Style");
    int line = run_.file.parameterLines[static_cast<std::size_t>(*drumsNumber)];
    if (line == 0) line = run_.file.parameterLines[static_cast<std::size_t>(*styleNumber)];
    const std::string text = "The drum pattern " +
                             std::string(kDrumPatternNames[static_cast<std::size_t>(pattern)]) +
                             " is written for " + MetreText(fits) + " time; this piece is in " +
                             MetreText(params.TimeSignature) + ".";
    return run_.FailAtLine(kStatusDrumsDoNotFitMetre, line, text);
}

// +ArpTime beyond the powers of two must divide the bar of the file's metre (6 or 12 in
// 6/8), so that every step starts on a column.
Status Parser::CheckArpSteps() {
    const Parameters& params = run_.file.params;
    const int steps = params.ArpTime;
    const int columns = params.TimeSignature.ColumnsPerBar();
    const bool powerOfTwo = steps <= 32 && IsPowerOfTwo(steps);
    if (powerOfTwo || columns % steps == 0) return kStatusOk;
    const std::optional<int> number = FindParameter("ArpTime");
    const ParameterRow& row = kParameters[static_cast<std::size_t>(*number)];
    const int line = run_.file.parameterLines[static_cast<std::size_t>(*number)];
    const int current = run_.lineNumber;
    run_.lineNumber = line;
    run_.failureNotes = {ArpStepsNote(params.TimeSignature)};
    const Status status = Refuse(row);
    run_.lineNumber = current;
    return status;
}

}  // namespace

Expected<ParsedFile> ParseFlatCommandFile(std::span<const std::string> lines,
                                          const ParseOptions& options, Random& random,
                                          LineMetres metres, LineKeys keys,
                                          std::vector<std::string>* owned) {
    Parser parser(lines, options, random, owned);
    parser.SetMetres(metres);
    parser.SetKeys(keys);
    return parser.Run();
}

Expected<ParsedFile> ParseCommandFile(std::span<const std::string> lines,
                                      const ParseOptions& options, Random& random) {
    if (MayHaveSongForm(lines)) return ParseSongForm(lines, options, random);
    return Parser(lines, options, random).Run();
}

Expected<ParsedFile> ParseCommandFile(std::vector<std::string>&& lines, const ParseOptions& options,
                                      Random& random) {
    if (MayHaveSongForm(lines)) return ParseSongForm(lines, options, random);
    return Parser(lines, options, random, &lines).Run();
}

int FindFirstMusicLine(std::span<const std::string> lines, Random& random) {
    Parser parser(lines, ParseOptions{}, random);
    const Expected<ParsedFile> parsed = parser.Run();
    return parsed ? parsed->music.firstMusicLine : parser.FirstMusicLine();
}
