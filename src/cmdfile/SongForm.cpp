#include "cmdfile/SongForm.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "cmdfile/BandSettings.h"
#include "cmdfile/Hints.h"
#include "cmdfile/Metre.h"
#include "cmdfile/MusicLines.h"
#include "harmony/KeyPools.h"
#include "harmony/Spelling.h"
#include "harmony/Transposition.h"
#include "util/Memory.h"
#include "util/TextUtil.h"

namespace {

constexpr int kMaxTranspose = 12;
constexpr int kMaxRepeat = 99;
constexpr int kMaxTempoBars = 64;
constexpr int kDefaultTempoHundredths = 12000;  // what players assume without a tempo
constexpr int kMaxChordCount = 128;             // the largest "(k)" a chord list accepts
constexpr std::string_view kFormPrefix = "Form:";
constexpr std::string_view kTransposeName = "Transpose";
constexpr std::string_view kChordCountText = "Number of chords does not match";
// What a render builds from its command file comes to about twelve times its bytes.
constexpr std::size_t kLonghandExpansion = 12;

// What a written line is to the form.
enum class LineKind : std::uint8_t {
    Other,  // header lines, comments, blanks, parameters, rulers, note lines, melody lines
    ChordList,
    Section,
    Ending,
    Form,
    Transpose,  // "+Transpose = n"
    Change,     // "@ Tempo=80": changes from the next bar on
};

// Lines a part of a song (a section's body or one ending) holds, and what its chords and
// strikes come to.
struct Part {
    int line = 0;  // the section or ending line
    std::vector<int> lines;
    std::size_t strikes = 0;
    std::size_t chords = 0;
    bool generated = false;  // a RandomGroove line: its chord count is made to fit
    bool hasMusic = false;
};

// What a section line or a change line sets from its first bar on.
struct Changes {
    int tempo = 0;               // beats per minute x 100; 0 keeps the tempo
    int tempoBars = 0;           // bars the change takes; 0 for at once
    std::optional<Metre> metre;  // "Time=3/4"
    std::string key;             // "Key=D": the key as written; empty keeps the key
};

struct Section {
    std::string name;
    int line = 0;
    int column = 0;
    int transpose = 0;
    Changes changes;
    Part body;
    std::vector<Part> endings;
};

struct PlayEntry {
    std::size_t section = 0;
    int transpose = 0;
};

struct FormProblem {
    int line = 0;
    int column = 0;
    Status code = kStatusOk;
    std::string text;
};

// A problem of the form as a failure about the line it was found on.
Failure FormFailure(const FormProblem& problem) {
    Failure failure = FailureAtLine(problem.code, problem.line, problem.text);
    failure.place.column = problem.column;
    return failure;
}

struct SongFormText {
    std::vector<LineKind> kinds;  // by line number - 1
    std::vector<int> header;      // lines before the first section
    std::vector<Section> sections;
    bool hasOrder = false;
    std::vector<PlayEntry> order;
    int transpose = 0;
    int transposeLine = 0;
    int firstMusicLine = 0;  // the first section, form or ruler line
    std::vector<FormProblem> problems;
    // The change lines, by line number.
    std::map<int, Changes> changeLines;
    // The header's "+RandomChordReplacementKey" and "+Spelling = key", which the keys of
    // sections and transposed chord names follow.
    std::string fileKey;
    bool keySpelling = false;
    bool namesKeys = false;  // a section or change line sets "Key="

    bool HasForm() const {
        return !sections.empty() || hasOrder || !changeLines.empty() ||
               std::find(kinds.begin(), kinds.end(), LineKind::Transpose) != kinds.end();
    }
};

std::size_t FirstWritten(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? line.size() : first;
}

int ColumnOf(std::size_t at) {
    return static_cast<int>(at) + 1;
}

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A section name: a letter, then letters, digits and single blanks. "x2" and the like
// are repeat counts in a play order, so they name no section.
bool IsSectionName(std::string_view name) {
    if (name.empty() || std::isalpha(static_cast<unsigned char>(name.front())) == 0) return false;
    if (name.back() == ' ') return false;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char c = name[at];
        if (c == ' ' && name[at - 1] == ' ') return false;
        if (c != ' ' && std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
    }
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find(' ', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view word = name.substr(start, end - start);
        if (word.size() >= 2 && (word[0] == 'x' || word[0] == 'X') &&
            std::all_of(word.begin() + 1, word.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// A signed transposition "+2", "-1", "0".
std::optional<int> ReadTranspose(std::string_view text) {
    int value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (!ParseInt(text, -kMaxTranspose, kMaxTranspose, value)) return std::nullopt;
    return value;
}

std::string TransposeRangeText() {
    return "(a number of semitones from -12 to 12)";
}

// Counts a chord list's entries the way the reader does: one per item, "(k)" for k.
std::size_t CountChords(std::string_view line) {
    std::size_t total = 0;
    for (const std::string& item : SplitAny(NormaliseSpaces(line, kRemoveAll), ",")) {
        const std::size_t close = item.size() - 1;
        const std::size_t open = item.rfind('(');
        int count = 1;
        if (!item.empty() && item.back() == ')' && open != std::string::npos && open > 0 &&
            open + 1 < close) {
            if (!ParseInt(std::string_view(item).substr(open + 1, close - open - 1), 1,
                          kMaxChordCount, count)) {
                count = 1;
            }
        }
        total += static_cast<std::size_t>(count);
    }
    return total;
}

class FormReader {
public:
    explicit FormReader(std::span<const std::string> lines) : lines_(lines) {}
    SongFormText Read();

private:
    enum class Expect { Free, AfterRuler, AfterNotes, AfterChords };

    void ReadFreeLine(int n, std::string_view line, std::string_view compact);
    bool ReadSectionLine(int n, std::string_view line);
    void ReadEndingLine(int n, std::string_view line, int number);
    void ReadFormLine(int n, std::string_view line);
    void ReadTransposeLine(int n, std::string_view line, std::string_view compact);
    void ReadChangeLine(int n, std::string_view line);
    // The settings "Tempo=80, Time=3/4, Key=D" from `from` on; `transpose` is none where
    // no transposition may be set.
    void ReadSettings(int n, std::string_view line, std::size_t from, const std::string& owner,
                      Changes& changes, int* transpose);
    void CloseSection();
    void ClosePart(Part& part, const std::string& what);
    Part* CurrentPart();
    void AddLine(int n, LineKind kind);
    void Problem(int n, std::size_t at, Status code, std::string text) {
        form_.problems.push_back(FormProblem{n, ColumnOf(at), code, std::move(text)});
    }

    // A word of the play order, in the written line, which outlives the reading.
    struct FormWord {
        std::string_view text;
        std::size_t at;
    };
    void ResolveFormWords();

    std::span<const std::string> lines_;
    SongFormText form_;
    std::vector<FormWord> formWords_;
    Expect expect_ = Expect::Free;
    bool inCommentBlock_ = false;
    int formLine_ = 0;
    int transposeLine_ = 0;
    bool musicBeforeSections_ = false;
};

Part* FormReader::CurrentPart() {
    if (form_.sections.empty()) return nullptr;
    Section& section = form_.sections.back();
    return section.endings.empty() ? &section.body : &section.endings.back();
}

void FormReader::AddLine(int n, LineKind kind) {
    form_.kinds[static_cast<std::size_t>(n - 1)] = kind;
    if (kind != LineKind::Other && kind != LineKind::ChordList && kind != LineKind::Change) return;
    if (Part* part = CurrentPart()) {
        part->lines.push_back(n);
    } else {
        form_.header.push_back(n);
    }
}

SongFormText FormReader::Read() {
    form_.kinds.assign(lines_.size(), LineKind::Other);
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        const int n = static_cast<int>(index) + 1;
        const std::string_view line = lines_[index];
        const std::string compact = NormaliseSpaces(line, kRemoveAll);
        if (compact.find("(#") != std::string::npos) inCommentBlock_ = true;
        if (compact.find("#)") != std::string::npos) {
            inCommentBlock_ = false;
            AddLine(n, LineKind::Other);
            continue;
        }
        if (inCommentBlock_ || compact.empty() || compact.front() == '#') {
            AddLine(n, LineKind::Other);
            continue;
        }
        switch (expect_) {
            case Expect::AfterRuler:
                expect_ = IsRestLine(compact) ? Expect::Free : Expect::AfterNotes;
                if (expect_ == Expect::AfterNotes) {
                    if (Part* part = CurrentPart()) {
                        if (compact == "RandomGroove") {
                            part->generated = true;
                        } else {
                            part->strikes +=
                                static_cast<std::size_t>(std::count(line.begin(), line.end(), '+'));
                        }
                    }
                }
                AddLine(n, LineKind::Other);
                continue;
            case Expect::AfterNotes:
                expect_ = Expect::AfterChords;
                if (Part* part = CurrentPart()) part->chords += CountChords(line);
                AddLine(n, LineKind::ChordList);
                continue;
            case Expect::AfterChords:
                expect_ = Expect::Free;
                if (compact.starts_with("M:")) {
                    AddLine(n, LineKind::Other);
                    continue;
                }
                break;
            case Expect::Free:
                break;
        }
        ReadFreeLine(n, line, compact);
    }
    CloseSection();
    if (musicBeforeSections_ && !form_.sections.empty()) {
        const int n = form_.sections.front().line;
        Problem(n, FirstWritten(lines_[static_cast<std::size_t>(n - 1)]),
                kStatusMusicOutsideSection,
                "Music stands before the first section: in a song with sections every bar "
                "belongs to one.");
    }
    ResolveFormWords();
    if (form_.hasOrder && form_.sections.empty() && formLine_ != 0) {
        Problem(formLine_, FirstWritten(lines_[static_cast<std::size_t>(formLine_ - 1)]),
                kStatusInvalidFormLine, "The play order names sections, but the file has none.");
    }
    std::stable_sort(form_.problems.begin(), form_.problems.end(),
                     [](const FormProblem& a, const FormProblem& b) { return a.line < b.line; });
    return std::move(form_);
}

void FormReader::ReadFreeLine(int n, std::string_view line, std::string_view compact) {
    const auto noteMusic = [&] {
        if (form_.firstMusicLine == 0) form_.firstMusicLine = n;
    };
    if (compact.starts_with(kFormPrefix)) {
        noteMusic();
        form_.kinds[static_cast<std::size_t>(n - 1)] = LineKind::Form;
        ReadFormLine(n, line);
        return;
    }
    if (compact.size() > 1 && compact.front() == '+' &&
        std::isalpha(static_cast<unsigned char>(compact[1])) != 0) {
        const std::size_t equals = compact.find('=');
        if (compact.substr(1, equals == std::string::npos ? std::string::npos : equals - 1) ==
            kTransposeName) {
            form_.kinds[static_cast<std::size_t>(n - 1)] = LineKind::Transpose;
            ReadTransposeLine(n, line, compact);
            return;
        }
        if (equals != std::string::npos) {
            const std::string_view name = compact.substr(1, equals - 1);
            const std::string_view value = compact.substr(equals + 1);
            if (name == "RandomChordReplacementKey") form_.fileKey = std::string(value);
            if (name == "Spelling") {
                form_.keySpelling = value.size() == 3 && (value[0] == 'k' || value[0] == 'K') &&
                                    (value[1] == 'e' || value[1] == 'E') &&
                                    (value[2] == 'y' || value[2] == 'Y');
            }
        }
        // The plain reader refuses parameters after the music; inside a section they
        // would be read again at every repeat, so they are refused there too.
        if (form_.firstMusicLine != 0 && !form_.sections.empty() && CurrentPart() != nullptr) {
            Problem(n, FirstWritten(line), kStatusInvalidSectionLine,
                    "No parameters allowed after start of music data.");
        }
        AddLine(n, LineKind::Other);
        return;
    }
    if (compact.front() == '@') {
        form_.kinds[static_cast<std::size_t>(n - 1)] = LineKind::Change;
        ReadChangeLine(n, line);
        AddLine(n, LineKind::Change);
        return;
    }
    const std::size_t first = FirstWritten(line);
    if (compact.front() == '[' && !IsRulerLine(line) && first < line.size() && line[first] == '[') {
        if (ReadSectionLine(n, line)) {
            noteMusic();
            return;
        }
    }
    if (IsRulerLine(line)) {
        noteMusic();
        expect_ = Expect::AfterRuler;
        if (form_.sections.empty()) {
            musicBeforeSections_ = true;
        } else if (Part* part = CurrentPart()) {
            part->hasMusic = true;
        }
    }
    AddLine(n, LineKind::Other);
}

// "[Name]" with settings after it, or an ending mark "[1.]". False for a line that is
// neither, which the plain reader then refuses as it always did.
bool FormReader::ReadSectionLine(int n, std::string_view line) {
    const std::size_t open = FirstWritten(line);
    const std::size_t close = line.find(']', open);
    if (close == std::string_view::npos) return false;
    const std::string_view inside = Trim(line.substr(open + 1, close - open - 1));
    // An ending: "[1.]", "[2.]".
    if (inside.size() >= 2 && inside.back() == '.' &&
        std::all_of(inside.begin(), inside.end() - 1,
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        int number = 0;
        if (!ParseInt(inside.substr(0, inside.size() - 1), 1, kMaxRepeat, number)) return false;
        form_.kinds[static_cast<std::size_t>(n - 1)] = LineKind::Ending;
        ReadEndingLine(n, line, number);
        return true;
    }
    if (inside.empty() || std::isalpha(static_cast<unsigned char>(inside.front())) == 0) {
        return false;
    }
    form_.kinds[static_cast<std::size_t>(n - 1)] = LineKind::Section;
    CloseSection();
    Section section;
    section.line = n;
    section.column = ColumnOf(open);
    section.body.line = n;
    const std::string name = NormaliseSpaces(inside, kCollapse);
    if (!IsSectionName(name)) {
        Problem(n, open, kStatusInvalidSectionLine,
                "Invalid section name \"" + name +
                    "\": a letter, then letters, digits and blanks (not a repeat count such as "
                    "x2).");
    }
    for (const Section& earlier : form_.sections) {
        if (earlier.name == name) {
            Problem(n, open, kStatusInvalidSectionLine,
                    "Section \"" + name + "\" already named at line " +
                        std::to_string(earlier.line) + ".");
        }
    }
    section.name = name;
    ReadSettings(n, line, close + 1, "section \"" + name + "\"", section.changes,
                 &section.transpose);
    form_.sections.push_back(std::move(section));
    return true;
}

// "@ Tempo=60 over 2, Time=3/4, Key=D": changes from the bar of the next block on.
void FormReader::ReadChangeLine(int n, std::string_view line) {
    const std::size_t at = line.find('@');
    Changes changes;
    ReadSettings(n, line, at + 1, "the change line", changes, nullptr);
    if (Trim(line.substr(at + 1)).empty()) {
        Problem(n, FirstWritten(line), kStatusInvalidChangeLine,
                "A change line sets Tempo=n, Time=N/D or Key=K: this one sets none.");
    }
    form_.changeLines[n] = std::move(changes);
}

void FormReader::ReadSettings(int n, std::string_view line, std::size_t from,
                              const std::string& owner, Changes& changes, int* transpose) {
    // A change line's problems have their own status; a section line's keep theirs.
    const Status settingStatus =
        transpose != nullptr ? kStatusInvalidSectionLine : kStatusInvalidChangeLine;
    const std::string settings = NormaliseSpaces(line.substr(from), kRemoveAll);
    std::size_t at = from;
    for (const std::string& setting : SplitAny(settings, ",;")) {
        if (setting.empty()) continue;
        at = std::max(at, line.find(setting.substr(0, 1), at));
        const std::size_t equals = setting.find('=');
        const std::string key = setting.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : setting.substr(equals + 1);
        if (key == kTransposeName && transpose != nullptr) {
            if (const std::optional<int> moved = ReadTranspose(value)) {
                *transpose = *moved;
            } else {
                Problem(n, at, kStatusInvalidTranspose,
                        "Invalid Transpose value of " + owner + " " + TransposeRangeText() + ": " +
                            value);
            }
        } else if (key == "Tempo") {
            // "Tempo=80" at once, "Tempo=80 over 4" bar by bar through four bars.
            const std::size_t over = value.find("over");
            const std::optional<int> tempo = ReadTempo(value.substr(0, over));
            int bars = 0;
            if (!tempo ||
                (over != std::string::npos &&
                 !ParseInt(std::string_view(value).substr(over + 4), 1, kMaxTempoBars, bars))) {
                Problem(n, at, settingStatus,
                        "Invalid Tempo value of " + owner +
                            ": beats a minute from 20 to 400, and \"over N\" bars from 1 to 64 "
                            "for a gradual change.");
            } else {
                changes.tempo = *tempo;
                changes.tempoBars = bars;
            }
        } else if (key == "Time") {
            if (const std::optional<Metre> metre = ReadMetre(value)) {
                changes.metre = *metre;
            } else {
                Problem(n, at, settingStatus,
                        "Invalid Time value of " + owner +
                            " (N/D with N 1-16 and D 2, 4, 8 or 16): " + value);
            }
        } else if (key == "Key") {
            if (KeySignatureOf(value) && ReadKey(value)) {
                changes.key = value;
                form_.namesKeys = true;
            } else {
                Problem(
                    n, at, settingStatus,
                    "Invalid Key value of " + owner + " (a key such as D, Bb or F#m): " + value);
            }
        } else if (transpose != nullptr) {
            Problem(n, at, kStatusInvalidSectionLine,
                    "Unknown section setting \"" + key +
                        "\": a section line takes Transpose=n, Tempo=n, Time=N/D and Key=K.");
        } else {
            Problem(n, at, kStatusInvalidChangeLine,
                    "Unknown setting \"" + key +
                        "\" of the change line: it takes Tempo=n, Time=N/D and Key=K.");
        }
    }
}

void FormReader::ReadEndingLine(int n, std::string_view line, int number) {
    const std::size_t at = FirstWritten(line);
    if (form_.sections.empty()) {
        Problem(n, at, kStatusInvalidEnding,
                "An ending belongs to a section: this one stands before any section line.");
        return;
    }
    Section& section = form_.sections.back();
    const int expected = static_cast<int>(section.endings.size()) + 1;
    if (number != expected) {
        Problem(n, at, kStatusInvalidEnding,
                "Ending " + std::to_string(number) + " of section \"" + section.name +
                    "\" should be ending " + std::to_string(expected) +
                    ": endings are numbered 1, 2, ... in order.");
    }
    if (section.endings.empty()) {
        ClosePart(section.body, "The part of section \"" + section.name + "\" before its endings");
    } else {
        ClosePart(section.endings.back(), "Ending " + std::to_string(section.endings.size()) +
                                              " of section \"" + section.name + "\"");
    }
    Part ending;
    ending.line = n;
    section.endings.push_back(std::move(ending));
}

void FormReader::ClosePart(Part& part, const std::string& what) {
    if (part.generated || part.chords == part.strikes) return;
    const std::size_t at = FirstWritten(lines_[static_cast<std::size_t>(part.line - 1)]);
    Problem(part.line, at, kStatusSectionCountMismatch,
            what + " has " + std::to_string(part.chords) + " chords for " +
                std::to_string(part.strikes) +
                " strikes: inside a section the chords must match its strikes.");
}

void FormReader::CloseSection() {
    if (form_.sections.empty()) return;
    Section& section = form_.sections.back();
    if (section.endings.empty()) {
        ClosePart(section.body, "Section \"" + section.name + "\"");
    } else {
        ClosePart(section.endings.back(), "Ending " + std::to_string(section.endings.size()) +
                                              " of section \"" + section.name + "\"");
    }
    bool music = section.body.hasMusic;
    for (const Part& ending : section.endings) music = music || ending.hasMusic;
    if (!music) {
        const std::size_t at = FirstWritten(lines_[static_cast<std::size_t>(section.line - 1)]);
        Problem(section.line, at, kStatusInvalidSectionLine,
                "Section \"" + section.name + "\" has no music.");
    }
}

void FormReader::ReadTransposeLine(int n, std::string_view line, std::string_view compact) {
    const std::size_t at = FirstWritten(line);
    if (form_.firstMusicLine != 0) {
        Problem(n, at, kStatusInvalidTranspose, "No parameters allowed after start of music data.");
        return;
    }
    if (transposeLine_ != 0) {
        Problem(n, at, kStatusInvalidTranspose,
                "Parameter '+Transpose' already specified at line " +
                    std::to_string(transposeLine_) + ".");
        return;
    }
    transposeLine_ = n;
    form_.transposeLine = n;
    const std::size_t equals = compact.find('=');
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : compact.substr(equals + 1);
    if (equals == std::string_view::npos) {
        Problem(n, at, kStatusInvalidTranspose, "Value not supplied for +Transpose");
    } else if (const std::optional<int> transpose = ReadTranspose(value)) {
        form_.transpose = *transpose;
    } else {
        Problem(n, at, kStatusInvalidTranspose,
                "Invalid +Transpose value " + TransposeRangeText() + ".");
    }
}

// "Form: A A B A", "Form: Verse Chorus x2 Bridge Chorus +2". A section name of several
// words is matched whole; "xN" repeats the entry before it and "+N"/"-N" transposes it.
void FormReader::ReadFormLine(int n, std::string_view line) {
    const std::size_t start = line.find(':') + 1;
    if (formLine_ != 0) {
        Problem(n, FirstWritten(line), kStatusInvalidFormLine,
                "The play order is already given at line " + std::to_string(formLine_) + ".");
        return;
    }
    formLine_ = n;
    form_.hasOrder = true;
    // Sections are named further down the file: the words are matched once all are read.
    std::vector<FormWord>& words = formWords_;
    for (std::size_t at = start; at < line.size();) {
        const std::size_t first = line.find_first_not_of(" \t,", at);
        if (first == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t,", first);
        if (end == std::string_view::npos) end = line.size();
        std::string_view word = line.substr(first, end - first);
        // "Chorus+2" is "Chorus +2".
        const std::size_t sign = word.find_first_of("+-", 1);
        if (sign != std::string_view::npos && std::isalpha(static_cast<unsigned char>(word[0]))) {
            words.push_back({word.substr(0, sign), first});
            words.push_back({word.substr(sign), first + sign});
        } else {
            words.push_back({word, first});
        }
        at = end;
    }
    if (words.empty()) {
        Problem(n, start, kStatusInvalidFormLine,
                "The play order lists no section: write it as \"Form: A A B A\".");
    }
}

void FormReader::ResolveFormWords() {
    if (form_.sections.empty()) return;
    const int n = formLine_;
    const auto problem = [&](std::size_t at, Status code, std::string text) {
        Problem(n, at, code, std::move(text));
    };
    form_.order.reserve(formWords_.size());  // one entry a word, but for repeat counts
    std::size_t groupStart = 0;              // the last entry named, before its repeats
    // A name is never longer than the longest section name, so a long play order is read
    // in one pass.
    std::size_t longestName = 1;
    for (const Section& section : form_.sections) {
        longestName = std::max<std::size_t>(
            longestName, 1 + static_cast<std::size_t>(
                                 std::count(section.name.begin(), section.name.end(), ' ')));
    }
    for (std::size_t w = 0; w < formWords_.size();) {
        const FormWord& word = formWords_[w];
        const char lead = word.text.front();
        if (lead == '+' || lead == '-' || std::isdigit(static_cast<unsigned char>(lead)) != 0) {
            const std::optional<int> transpose = ReadTranspose(word.text);
            if (form_.order.empty() || !transpose) {
                problem(word.at, kStatusInvalidTranspose,
                        form_.order.empty()
                            ? "A transposition in the play order follows the section it moves."
                            : "Invalid transposition \"" + std::string(word.text) + "\" " +
                                  TransposeRangeText() + ".");
            } else {
                // It moves the entry before it and that entry's repeats.
                for (std::size_t e = groupStart; e < form_.order.size(); ++e) {
                    form_.order[e].transpose = *transpose;
                }
            }
            ++w;
            continue;
        }
        if ((lead == 'x' || lead == 'X') && word.text.size() >= 2 &&
            std::isdigit(static_cast<unsigned char>(word.text[1])) != 0) {
            int count = 0;
            if (form_.order.empty() || !ParseInt(word.text.substr(1), 1, kMaxRepeat, count)) {
                problem(
                    word.at, kStatusInvalidFormLine,
                    form_.order.empty()
                        ? "A repeat count in the play order follows the section it repeats."
                        : "Invalid repeat count \"" + std::string(word.text) + "\" (x1 to x99).");
            } else {
                const PlayEntry entry = form_.order.back();
                for (int k = 1; k < count; ++k) form_.order.push_back(entry);
            }
            ++w;
            continue;
        }
        // The longest run of words that names a section.
        std::optional<std::size_t> found;
        std::size_t used = 0;
        std::string name;
        for (std::size_t k = w; k < formWords_.size() && k < w + longestName; ++k) {
            if (k > w) name += ' ';
            name += formWords_[k].text;
            for (std::size_t s = 0; s < form_.sections.size(); ++s) {
                if (form_.sections[s].name == name) {
                    found = s;
                    used = k - w + 1;
                }
            }
        }
        if (!found) {
            problem(word.at, kStatusInvalidFormLine,
                    "The play order names \"" + std::string(word.text) +
                        "\", but no section has that name.");
            ++w;
            continue;
        }
        groupStart = form_.order.size();
        form_.order.push_back(PlayEntry{*found, 0});
        w += used;
    }
}

// Where a section's pass, or a change line, starts in the longhand, what it changes and
// the transposition it is played in.
struct Pass {
    std::size_t firstLine = 0;  // index into Longhand::lines
    const Changes* changes = nullptr;
    int transpose = 0;
};

// The song written out longhand, and the written line each of its lines came from.
struct Longhand {
    std::vector<std::string> lines;
    std::vector<int> source;
    std::vector<int> transpose;  // of each line
    std::vector<Pass> passes;
    // The marks a picture draws, by the longhand line they stand before.
    std::vector<std::pair<std::size_t, FormMark>> marks;
};

// A key name moved by semitones, spelled by its degree in the key it moves from, so it
// keeps its side of the circle: "E" up 2 is "F#", "F" up 1 is "Gb", "F#m" up 1 is "Gm".
std::string MoveKey(const std::string& key, int semitones) {
    if (key.empty() || semitones % 12 == 0) return key;
    const std::optional<SpellingKey> from = ReadSpellingKey(key);
    return TransposeChordName(key, semitones, Spelling::Key, from ? &*from : nullptr);
}

// How a transposed chord list spells its names: flats, or the key in force moved with it.
struct ListSpelling {
    Spelling spelling = Spelling::Flats;
    std::optional<SpellingKey> key;
};

std::string TransposeChordList(std::string_view line, int semitones,
                               const ListSpelling& spelling = {}) {
    std::string out;
    for (const std::string& written : SplitAny(line, ",")) {
        std::string_view item = Trim(written);
        if (!out.empty()) out += ", ";
        if (!item.empty() && item.front() == '?') {
            out += '?';
            item.remove_prefix(1);
            item = Trim(item);
        }
        std::string_view count;
        const std::size_t open = item.rfind('(');
        if (!item.empty() && item.back() == ')' && open != std::string_view::npos && open > 0) {
            count = item.substr(open);
            item = Trim(item.substr(0, open));
        }
        out += item.empty() ? std::string()
                            : TransposeChordName(item, semitones, spelling.spelling,
                                                 spelling.key ? &*spelling.key : nullptr);
        out += count;
    }
    return out;
}

// About how large the song written out longhand is: its bytes and its lines.
struct PlayedSize {
    std::size_t bytes = 0;
    std::size_t lines = 0;
};

PlayedSize PartSize(const Part& part, std::span<const std::string> lines) {
    PlayedSize size{0, part.lines.size()};
    for (const int n : part.lines) size.bytes += lines[static_cast<std::size_t>(n - 1)].size() + 1;
    return size;
}

PlayedSize Played(const SongFormText& form, std::span<const std::string> lines) {
    std::vector<PlayedSize> sectionSizes;
    std::vector<std::size_t> passes;
    for (const Section& section : form.sections) {
        PlayedSize size = PartSize(section.body, lines);
        PlayedSize ending;
        for (const Part& part : section.endings) {
            const PlayedSize each = PartSize(part, lines);
            ending.bytes = std::max(ending.bytes, each.bytes);
            ending.lines = std::max(ending.lines, each.lines);
        }
        sectionSizes.push_back({size.bytes + ending.bytes, size.lines + ending.lines});
        passes.push_back(std::max<std::size_t>(section.endings.size(), 1));
    }
    PlayedSize total{0, form.header.size()};
    for (const int n : form.header)
        total.bytes += lines[static_cast<std::size_t>(n - 1)].size() + 1;
    const auto add = [&](const PlayedSize& size, std::size_t times) {
        total.bytes += times * size.bytes;
        total.lines += times * size.lines;
    };
    if (form.hasOrder) {
        for (const PlayEntry& entry : form.order) add(sectionSizes[entry.section], 1);
    } else {
        for (std::size_t s = 0; s < sectionSizes.size(); ++s) add(sectionSizes[s], passes[s]);
    }
    return total;
}

class LonghandWriter {
public:
    // `expectedLines`: about how many lines the longhand will have, made room for at once.
    LonghandWriter(const SongFormText& form, std::span<const std::string> lines,
                   std::size_t expectedLines)
        : form_(form), lines_(lines) {
        out_.lines.reserve(expectedLines);
        out_.source.reserve(expectedLines);
        out_.transpose.reserve(expectedLines);
    }

    void Add(int n, int transpose) {
        const std::size_t index = static_cast<std::size_t>(n - 1);
        const LineKind kind = form_.kinds[index];
        if (kind == LineKind::Change) {
            const auto change = form_.changeLines.find(n);
            if (change != form_.changeLines.end()) {
                Note(change->second, transpose);
                out_.passes.push_back(Pass{out_.lines.size(), &change->second, transpose});
            }
        }
        if (kind == LineKind::ChordList && transpose % 12 != 0) {
            out_.lines.push_back(TransposeChordList(lines_[index], transpose, Spelled(transpose)));
        } else if (kind == LineKind::Transpose || kind == LineKind::Form ||
                   kind == LineKind::Change) {
            // Kept as a blank so the parameters around it keep their order.
            out_.lines.emplace_back();
        } else {
            out_.lines.push_back(lines_[index]);
        }
        out_.source.push_back(n);
        out_.transpose.push_back(transpose);
    }
    void StartPass(const Section& section, int transpose) {
        Note(section.changes, transpose);
        out_.passes.push_back(Pass{out_.lines.size(), &section.changes, transpose});
    }
    void AddPart(const Part& part, int transpose) {
        for (const int n : part.lines) Add(n, transpose);
    }
    void Mark(FormMarkKind kind, std::string text) {
        out_.marks.emplace_back(out_.lines.size(), FormMark{0, kind, std::move(text)});
    }
    Longhand Take() { return std::move(out_); }

private:
    void Note(const Changes& changes, int) {
        if (!changes.key.empty()) key_ = changes.key;
    }
    // With "+Spelling = key" the names of a transposed list are spelled in the key in
    // force, moved as far as the list.
    ListSpelling Spelled(int transpose) const {
        ListSpelling spelling;
        if (!form_.keySpelling) return spelling;
        spelling.spelling = Spelling::Key;
        const std::string& key = key_.empty() ? form_.fileKey : key_;
        if (!key.empty()) spelling.key = ReadSpellingKey(MoveKey(key, transpose));
        return spelling;
    }

    const SongFormText& form_;
    std::span<const std::string> lines_;
    Longhand out_;
    std::string key_;  // the written key of the latest section or change line that set one
};

Longhand WriteLonghand(const SongFormText& form, std::span<const std::string> lines, bool asWritten,
                       std::size_t expectedLines) {
    LonghandWriter writer(form, lines, expectedLines);
    const int global = asWritten ? 0 : form.transpose;
    for (const int n : form.header) writer.Add(n, global);
    const Section* previous = nullptr;
    const auto play = [&](const Section& section, std::size_t ending, int transpose, bool again) {
        if (previous == &section) writer.Mark(FormMarkKind::RepeatEnd, section.name);
        writer.StartPass(section, transpose);
        if (previous != &section && again) writer.Mark(FormMarkKind::RepeatStart, section.name);
        writer.Mark(FormMarkKind::Section, section.name);
        writer.AddPart(section.body, transpose);
        if (!section.endings.empty()) {
            writer.Mark(FormMarkKind::Ending, std::to_string(ending + 1) + ".");
            writer.AddPart(section.endings[ending], transpose);
        }
        previous = &section;
    };
    if (asWritten) {
        for (const Section& section : form.sections) {
            writer.StartPass(section, 0);
            writer.AddPart(section.body, 0);
            for (const Part& ending : section.endings) writer.AddPart(ending, 0);
        }
    } else if (!form.hasOrder) {
        // Written once, a section with endings is a repeat: played once per ending.
        for (const Section& section : form.sections) {
            const std::size_t passes = std::max<std::size_t>(section.endings.size(), 1);
            for (std::size_t pass = 0; pass < passes; ++pass) {
                play(section, pass, global + section.transpose, passes > 1);
            }
        }
    } else {
        // The n-th time a section is played it takes its n-th ending; past its last
        // ending it keeps taking the last, as the last A of an AABA tune does.
        std::vector<std::size_t> passes(form.sections.size(), 0);
        for (std::size_t e = 0; e < form.order.size(); ++e) {
            const PlayEntry& entry = form.order[e];
            const Section& section = form.sections[entry.section];
            const std::size_t pass = passes[entry.section]++;
            const std::size_t ending =
                section.endings.empty() ? 0 : std::min(pass, section.endings.size() - 1);
            const bool again =
                e + 1 < form.order.size() && form.order[e + 1].section == entry.section;
            play(section, ending, global + section.transpose + entry.transpose, again);
        }
    }
    return writer.Take();
}

// The bars of the music before each of a run of longhand lines, asked in order: the bars
// of the blocks whose rulers stand above the line.
class BarsBefore {
public:
    explicit BarsBefore(const MusicData& music) : music_(music) {}
    std::int64_t At(std::size_t line) {
        while (block_ < music_.blocks.size() &&
               static_cast<std::size_t>(music_.blocks[block_].rulerLine) <= line) {
            if (music_.blocks[block_].noteLine != 0) bar_ += music_.blocks[block_].bars;
            ++block_;
        }
        return bar_;
    }

private:
    const MusicData& music_;
    std::size_t block_ = 0;
    std::int64_t bar_ = 0;
};

// The bar each pass starts on, for the changes it makes there.
std::vector<std::int64_t> PassBars(const Longhand& longhand, const MusicData& music) {
    std::vector<std::int64_t> bars;
    bars.reserve(longhand.passes.size());
    BarsBefore before(music);
    for (const Pass& pass : longhand.passes) bars.push_back(before.At(pass.firstLine));
    return bars;
}

// The tempos the sections ask for, at the bars where their passes start; a gradual change
// moves bar by bar from the tempo in force to the new one.
std::vector<TempoChange> SectionTempos(const Longhand& longhand,
                                       std::span<const std::int64_t> passBars, int startTempo) {
    std::vector<TempoChange> changes;
    int current = startTempo > 0 ? startTempo : kDefaultTempoHundredths;
    for (std::size_t p = 0; p < longhand.passes.size(); ++p) {
        const Changes& asked = *longhand.passes[p].changes;
        if (asked.tempo == 0) continue;
        const std::int64_t bar = passBars[p];
        const int steps = std::max(asked.tempoBars, 1);
        for (int step = 1; step <= steps; ++step) {
            const int tempo = current + (asked.tempo - current) * step / steps;
            if (!changes.empty() && changes.back().bar == bar + step - 1) changes.pop_back();
            changes.push_back(TempoChange{bar + step - 1, tempo});
        }
        current = asked.tempo;
    }
    return changes;
}

// The key in force at each pass, moved with the pass: (longhand line, key) for the reader's
// "?" chords. Nothing while the song has no key.
std::vector<std::pair<int, std::string>> PassKeys(const Longhand& longhand,
                                                  const SongFormText& form) {
    std::vector<std::pair<int, std::string>> keys;
    std::string written = form.fileKey;
    // The music before any section is played in the song's transposition.
    if (!written.empty()) keys.emplace_back(1, MoveKey(written, form.transpose));
    for (const Pass& pass : longhand.passes) {
        if (!pass.changes->key.empty()) written = pass.changes->key;
        if (written.empty()) continue;
        keys.emplace_back(static_cast<int>(pass.firstLine) + 1, MoveKey(written, pass.transpose));
    }
    return keys;
}

// Where the key changes, by bar, in a song whose sections name keys: the key in force
// from the first bar, then each pass whose key, moved with it, differs.
std::vector<KeyChange> SectionKeys(const Longhand& longhand, std::span<const std::int64_t> passBars,
                                   const SongFormText& form) {
    std::vector<KeyChange> changes;
    if (!form.namesKeys) return changes;
    std::string written = form.fileKey;
    std::string inForce;
    const auto add = [&](std::int64_t bar, const std::string& key) {
        if (key.empty() || key == inForce) return;
        const std::optional<KeySignature> signature = KeySignatureOf(key);
        if (!signature) return;
        if (!changes.empty() && changes.back().bar == bar) changes.pop_back();
        changes.push_back(KeyChange{bar, key, signature->sharps, signature->minor});
        inForce = key;
    };
    add(0, MoveKey(written, form.transpose));
    for (std::size_t p = 0; p < longhand.passes.size(); ++p) {
        const Pass& pass = longhand.passes[p];
        if (!pass.changes->key.empty()) written = pass.changes->key;
        add(passBars[p], MoveKey(written, pass.transpose));
    }
    return changes;
}

// The marks at the bars they stand before.
std::vector<FormMark> FormMarks(const Longhand& longhand, const MusicData& music) {
    std::vector<FormMark> marks;
    marks.reserve(longhand.marks.size());
    BarsBefore before(music);
    for (const auto& [firstLine, mark] : longhand.marks) {
        marks.push_back(mark);
        marks.back().bar = before.At(firstLine);
    }
    return marks;
}

// The metres the passes ask for, by the longhand line each pass starts on.
std::vector<std::pair<int, Metre>> PassMetres(const Longhand& longhand) {
    std::vector<std::pair<int, Metre>> metres;
    for (const Pass& pass : longhand.passes) {
        if (pass.changes->metre) {
            metres.emplace_back(static_cast<int>(pass.firstLine) + 1, *pass.changes->metre);
        }
    }
    return metres;
}

// Where the metre in force changes, by bar: a block's metre against the one before it.
std::vector<MetreChange> BlockMetres(const MusicData& music, const Metre& fileMetre) {
    std::vector<MetreChange> changes;
    Metre current = fileMetre;
    std::int64_t bar = 0;
    for (const MusicBlock& block : music.blocks) {
        if (block.noteLine == 0) continue;
        const Metre metre = block.metre.value_or(fileMetre);
        if (metre != current) changes.push_back(MetreChange{bar, metre});
        current = metre;
        bar += block.bars;
    }
    return changes;
}

int SourceLine(const Longhand& longhand, int expanded) {
    if (expanded < 1 || static_cast<std::size_t>(expanded) > longhand.source.size()) {
        return expanded;
    }
    return longhand.source[static_cast<std::size_t>(expanded - 1)];
}

// A message of the longhand reading, its line numbers made the written ones.
std::string WrittenLineNumbers(const std::string& text, const Longhand& longhand) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = text.find("ine "); at != std::string::npos;
         at = text.find("ine ", at + 1)) {
        if (at == 0 || (text[at - 1] != 'l' && text[at - 1] != 'L')) continue;
        std::size_t digits = at + 4;
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
            ++end;
        }
        if (end == digits) continue;
        int number = 0;
        if (!ParseInt(std::string_view(text).substr(digits, end - digits), 1, 1 << 30, number)) {
            continue;
        }
        out.append(text, copied, digits - copied);
        out += std::to_string(SourceLine(longhand, number));
        copied = end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// A drum pattern plays in a section of another metre the pattern of that metre; a metre
// no pattern is written for is refused at the first ruler in it.
std::optional<Failure> CheckSectionDrums(const ParsedFile& file, const Longhand& longhand) {
    if (file.params.Drums <= 0) return std::nullopt;
    const auto pattern = static_cast<DrumPattern>(file.params.Drums);
    for (const MusicBlock& block : file.music.blocks) {
        if (!block.metre || PatternInMetre(pattern, *block.metre)) continue;
        return FailureAtLine(
            kStatusSectionDrumsDoNotFitMetre, SourceLine(longhand, block.rulerLine),
            "The drum pattern " +
                std::string(kDrumPatternNames[static_cast<std::size_t>(pattern)]) +
                " has no bar in " + MetreText(*block.metre) +
                ", the metre of this section: under drums a section may be in 4/4, 3/4 or 6/8.");
    }
    return std::nullopt;
}

// The written lines with, above each chord list a pass drew "?" chords for, the list as
// its first pass drew it, and the written list made its newest history line.
void WriteDrawnLists(ParsedFile& file, std::span<const std::string> lines,
                     const Longhand& longhand) {
    std::map<int, std::string> drawn;  // by written line
    for (const auto& [expanded, rebuilt] : file.drawnLists) {
        const int written = SourceLine(longhand, expanded);
        if (drawn.contains(written)) continue;
        const std::size_t index = static_cast<std::size_t>(expanded - 1);
        const int transpose = index < longhand.transpose.size() ? longhand.transpose[index] : 0;
        drawn.emplace(written,
                      transpose % 12 == 0 ? rebuilt : TransposeChordList(rebuilt, -transpose));
    }
    file.drawnLists.clear();
    file.lines.clear();
    file.lines.reserve(lines.size() + drawn.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const auto found = drawn.find(static_cast<int>(index) + 1);
        if (found == drawn.end()) {
            file.lines.push_back(lines[index]);
            continue;
        }
        file.lines.push_back(found->second);
        file.lines.push_back("#" + lines[index]);
    }
}

}  // namespace

bool MayHaveSongForm(std::span<const std::string> lines) {
    for (const std::string& line : lines) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        if (line[first] == '@') return true;
        if (first + 1 >= line.size()) continue;
        const char lead = line[first];
        const char next = line[first + 1];
        if (lead == '[' && next != '.') return true;
        if (lead == 'F' && line.find("Form", first) == first) return true;
        if (lead == '+' && next != '#' && next != '+' &&
            line.find("Transpose", first) != std::string::npos) {
            return true;
        }
    }
    return false;
}

Expected<ParsedFile> ParseSongForm(std::span<const std::string> lines, const ParseOptions& options,
                                   Random& random) {
    SongFormText form = FormReader(lines).Read();
    if (!form.HasForm() && form.problems.empty()) {
        return ParseFlatCommandFile(lines, options, random);
    }
    const bool formFailed = !form.problems.empty();
    if (formFailed && options.problems == nullptr) return FormFailure(form.problems.front());
    // A form with problems is still read as written, so a check lists the other
    // problems of its lines too.
    // A song of many repeats grows from a short file: the heap is told what the longhand
    // and all it becomes will take, as a file of that size would tell it when read.
    const bool asWritten = options.asWritten || formFailed;
    const PlayedSize played = asWritten ? PlayedSize{0, lines.size()} : Played(form, lines);
    if (!asWritten) ExpectHeapUse(kLonghandExpansion * played.bytes);
    Longhand longhand = WriteLonghand(form, lines, asWritten, played.lines);
    std::vector<Failure> found;
    ParseOptions flat = options;
    if (options.problems != nullptr) flat.problems = &found;
    const std::vector<std::pair<int, Metre>> metres = PassMetres(longhand);
    std::vector<std::pair<int, std::string>> keys;
    // Read as written too: -ar writes out the chords its "?" lists draw, each in the key
    // in force where the list is written.
    if (!options.ignoreReplacementKey) keys = PassKeys(longhand, form);
    // The parse may take the longhand's lines over, rather than copy them, when nothing
    // after it compares them with the written ones.
    Expected<ParsedFile> parsed =
        ParseFlatCommandFile(longhand.lines, flat, random, metres, keys,
                             options.problems == nullptr ? &longhand.lines : nullptr);

    // A problem of the longhand reading, placed and worded at the line it was written on.
    const auto toWritten = [&](Failure problem) {
        if (problem.place.line == 0) return problem;
        const std::size_t expanded = static_cast<std::size_t>(problem.place.line - 1);
        problem.place.line = SourceLine(longhand, problem.place.line);
        const std::string& written = lines[static_cast<std::size_t>(problem.place.line - 1)];
        if (expanded < longhand.lines.size() && longhand.lines[expanded] != written) {
            problem.place.column = ColumnOf(FirstWritten(written));
        }
        problem.text = WrittenLineNumbers(problem.text, longhand);
        // The written line number may have fewer or more digits than the expanded one.
        if (problem.lineLabelLength != 0) {
            problem.lineLabelLength = problem.text.find(": ") + 2;
        }
        return problem;
    };
    if (options.problems != nullptr) {
        std::vector<Failure> located;
        std::vector<Failure> wholeFile;
        std::set<std::pair<int, std::string>> said;
        for (const FormProblem& problem : form.problems) {
            located.push_back(FormFailure(problem));
            said.insert({problem.line, located.back().text});
        }
        for (Failure& problem : found) {
            // Inside sections a block may hand its chords on to the next: only the
            // section as a whole must balance, and the form reader checks that.
            if (!form.sections.empty() && problem.text.starts_with(kWarningPrefix)) continue;
            if (formFailed && problem.text.starts_with(kChordCountText)) continue;
            if (problem.place.line == 0) {
                // Counts of a form that could not be played say nothing.
                if (!formFailed) wholeFile.push_back(std::move(problem));
                continue;
            }
            Failure placed = toWritten(std::move(problem));
            // A repeated line says the same thing at every repeat: once is enough.
            if (said.insert({placed.place.line, placed.text}).second) {
                located.push_back(std::move(placed));
            }
        }
        std::stable_sort(located.begin(), located.end(), [](const Failure& a, const Failure& b) {
            return a.place.line < b.place.line;
        });
        for (Failure& problem : located) options.problems->push_back(std::move(problem));
        for (Failure& problem : wholeFile) options.problems->push_back(std::move(problem));
    }
    if (formFailed) return FormFailure(form.problems.front());
    if (!parsed) return toWritten(parsed.error());
    ParsedFile& file = *parsed;
    if (!options.asWritten) {
        const std::vector<std::int64_t> passBars = PassBars(longhand, file.music);
        file.music.tempoChanges = SectionTempos(longhand, passBars, file.params.Tempo);
        file.music.metreChanges = BlockMetres(file.music, file.params.TimeSignature);
        file.music.keyChanges = SectionKeys(longhand, passBars, form);
        file.music.formMarks = FormMarks(longhand, file.music);
        if (const std::optional<Failure> refused = CheckSectionDrums(file, longhand)) {
            return *refused;
        }
    }
    // What is written back is the song as written, each "?" list that was drawn getting
    // its history as a flat file's does: the draw of its first pass, moved back to the
    // list's written key.
    // The writers that read the song as written put their results back on its lines, so
    // their lines stay where they were written.
    if (options.asWritten) {
        file.drawnLists.clear();
        file.lines.assign(lines.begin(), lines.end());
    } else {
        WriteDrawnLists(file, lines, longhand);
    }
    file.music.firstMusicLine = form.firstMusicLine;
    file.transposeLine = form.transposeLine;
    for (MusicBlock& block : file.music.blocks) {
        block.rulerLine = SourceLine(longhand, block.rulerLine);
        block.noteLine = SourceLine(longhand, block.noteLine);
        block.chordLine = SourceLine(longhand, block.chordLine);
    }
    for (int& line : file.parameterLines) line = SourceLine(longhand, line);
    return parsed;
}
