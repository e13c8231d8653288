#include "cmdfile/SongForm.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "cmdfile/Hints.h"
#include "cmdfile/Metre.h"
#include "cmdfile/MusicLines.h"
#include "harmony/Spelling.h"
#include "harmony/Transposition.h"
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

// What a written line is to the form.
enum class LineKind : std::uint8_t {
    Other,  // header lines, comments, blanks, parameters, rulers, note lines, melody lines
    ChordList,
    Section,
    Ending,
    Form,
    Transpose,  // "+Transpose = n"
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

struct Section {
    std::string name;
    int line = 0;
    int column = 0;
    int transpose = 0;
    int tempo = 0;               // beats per minute x 100 from the section on; 0 keeps the tempo
    int tempoBars = 0;           // bars the change takes; 0 for at once
    std::optional<Metre> metre;  // "Time=3/4": the metre from the section on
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
    Status code = 0;
    std::string text;
};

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

    bool HasForm() const {
        return !sections.empty() || hasOrder ||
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
    void CloseSection();
    void ClosePart(Part& part, const std::string& what);
    Part* CurrentPart();
    void AddLine(int n, LineKind kind);
    void Problem(int n, std::size_t at, Status code, std::string text) {
        form_.problems.push_back(FormProblem{n, ColumnOf(at), code, std::move(text)});
    }

    struct FormWord {
        std::string text;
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
    if (kind != LineKind::Other && kind != LineKind::ChordList) return;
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
        // The plain reader refuses parameters after the music; inside a section they
        // would be read again at every repeat, so they are refused there too.
        if (form_.firstMusicLine != 0 && !form_.sections.empty() && CurrentPart() != nullptr) {
            Problem(n, FirstWritten(line), kStatusInvalidSectionLine,
                    "No parameters allowed after start of music data.");
        }
        AddLine(n, LineKind::Other);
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
    // Settings after the name: "Transpose=2".
    const std::string settings = NormaliseSpaces(line.substr(close + 1), kRemoveAll);
    std::size_t at = close + 1;
    for (const std::string& setting : SplitAny(settings, ",;")) {
        if (setting.empty()) continue;
        at = std::max(at, line.find(setting.substr(0, 1), at));
        const std::size_t equals = setting.find('=');
        const std::string key = setting.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : setting.substr(equals + 1);
        if (key == kTransposeName) {
            if (const std::optional<int> transpose = ReadTranspose(value)) {
                section.transpose = *transpose;
            } else {
                Problem(n, at, kStatusInvalidTranspose,
                        "Invalid Transpose value of section \"" + name + "\" " +
                            TransposeRangeText() + ": " + value);
            }
        } else if (key == "Tempo") {
            // "Tempo=80" at once, "Tempo=80 over 4" bar by bar through four bars.
            const std::size_t over = value.find("over");
            const std::optional<int> tempo = ReadTempo(value.substr(0, over));
            int bars = 0;
            if (!tempo ||
                (over != std::string::npos &&
                 !ParseInt(std::string_view(value).substr(over + 4), 1, kMaxTempoBars, bars))) {
                Problem(n, at, kStatusInvalidSectionLine,
                        "Invalid Tempo value of section \"" + name +
                            "\": beats a minute from 20 to 400, and \"over N\" bars from 1 to 64 "
                            "for a gradual change.");
            } else {
                section.tempo = *tempo;
                section.tempoBars = bars;
            }
        } else if (key == "Time") {
            if (const std::optional<Metre> metre = ReadMetre(value)) {
                section.metre = *metre;
            } else {
                Problem(n, at, kStatusInvalidSectionLine,
                        "Invalid Time value of section \"" + name +
                            "\" (N/D with N 1-16 and D 2, 4, 8 or 16): " + value);
            }
        } else {
            Problem(n, at, kStatusInvalidSectionLine,
                    "Unknown section setting \"" + key +
                        "\": a section line takes Transpose=n, Tempo=n and Time=N/D.");
        }
    }
    form_.sections.push_back(std::move(section));
    return true;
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
    std::vector<FormWord> words;
    for (std::size_t at = start; at < line.size();) {
        const std::size_t first = line.find_first_not_of(" \t,", at);
        if (first == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t,", first);
        if (end == std::string_view::npos) end = line.size();
        std::string_view word = line.substr(first, end - first);
        // "Chorus+2" is "Chorus +2".
        const std::size_t sign = word.find_first_of("+-", 1);
        if (sign != std::string_view::npos && std::isalpha(static_cast<unsigned char>(word[0]))) {
            words.push_back({std::string(word.substr(0, sign)), first});
            words.push_back({std::string(word.substr(sign)), first + sign});
        } else {
            words.push_back({std::string(word), first});
        }
        at = end;
    }
    // Sections are named further down the file: the words are matched once all are read.
    for (FormWord& word : words) formWords_.push_back(std::move(word));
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
    std::size_t groupStart = 0;  // the last entry named, before its repeats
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
                            : "Invalid transposition \"" + word.text + "\" " +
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
            if (form_.order.empty() ||
                !ParseInt(std::string_view(word.text).substr(1), 1, kMaxRepeat, count)) {
                problem(word.at, kStatusInvalidFormLine,
                        form_.order.empty()
                            ? "A repeat count in the play order follows the section it repeats."
                            : "Invalid repeat count \"" + word.text + "\" (x1 to x99).");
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
                    "The play order names \"" + word.text + "\", but no section has that name.");
            ++w;
            continue;
        }
        groupStart = form_.order.size();
        form_.order.push_back(PlayEntry{*found, 0});
        w += used;
    }
}

// The song written out longhand, and the written line each of its lines came from.
struct Longhand {
    std::vector<std::string> lines;
    std::vector<int> source;
    // Where each played section starts in `lines`, and the section.
    std::vector<std::pair<std::size_t, const Section*>> passes;
};

std::string TransposeChordList(std::string_view line, int semitones) {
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
                            : TransposeChordName(item, semitones, Spelling::Flats, nullptr);
        out += count;
    }
    return out;
}

class LonghandWriter {
public:
    LonghandWriter(const SongFormText& form, std::span<const std::string> lines)
        : form_(form), lines_(lines) {}

    void Add(int n, int transpose) {
        const std::size_t index = static_cast<std::size_t>(n - 1);
        const LineKind kind = form_.kinds[index];
        if (kind == LineKind::ChordList && transpose % 12 != 0) {
            out_.lines.push_back(TransposeChordList(lines_[index], transpose));
        } else if (kind == LineKind::Transpose || kind == LineKind::Form) {
            // Kept as a blank so the parameters around it keep their order.
            out_.lines.emplace_back();
        } else {
            out_.lines.push_back(lines_[index]);
        }
        out_.source.push_back(n);
    }
    void StartPass(const Section& section) {
        out_.passes.emplace_back(out_.lines.size(), &section);
    }
    void AddPart(const Part& part, int transpose) {
        for (const int n : part.lines) Add(n, transpose);
    }
    Longhand Take() { return std::move(out_); }

private:
    const SongFormText& form_;
    std::span<const std::string> lines_;
    Longhand out_;
};

Longhand WriteLonghand(const SongFormText& form, std::span<const std::string> lines,
                       bool asWritten) {
    LonghandWriter writer(form, lines);
    const int global = asWritten ? 0 : form.transpose;
    for (const int n : form.header) writer.Add(n, global);
    const auto play = [&](const Section& section, std::size_t ending, int transpose) {
        writer.StartPass(section);
        writer.AddPart(section.body, transpose);
        if (!section.endings.empty()) writer.AddPart(section.endings[ending], transpose);
    };
    if (asWritten) {
        for (const Section& section : form.sections) {
            writer.StartPass(section);
            writer.AddPart(section.body, 0);
            for (const Part& ending : section.endings) writer.AddPart(ending, 0);
        }
    } else if (!form.hasOrder) {
        // Written once, a section with endings is a repeat: played once per ending.
        for (const Section& section : form.sections) {
            const std::size_t passes = std::max<std::size_t>(section.endings.size(), 1);
            for (std::size_t pass = 0; pass < passes; ++pass) {
                play(section, pass, global + section.transpose);
            }
        }
    } else {
        // The n-th time a section is played it takes its n-th ending; past its last
        // ending it keeps taking the last, as the last A of an AABA tune does.
        std::vector<std::size_t> passes(form.sections.size(), 0);
        for (const PlayEntry& entry : form.order) {
            const Section& section = form.sections[entry.section];
            const std::size_t pass = passes[entry.section]++;
            const std::size_t ending =
                section.endings.empty() ? 0 : std::min(pass, section.endings.size() - 1);
            play(section, ending, global + section.transpose + entry.transpose);
        }
    }
    return writer.Take();
}

// The tempos the sections ask for, at the bars where their passes start; a gradual change
// moves bar by bar from the tempo in force to the new one.
std::vector<TempoChange> SectionTempos(const Longhand& longhand, const MusicData& music,
                                       int startTempo) {
    std::vector<TempoChange> changes;
    int current = startTempo > 0 ? startTempo : kDefaultTempoHundredths;
    std::size_t block = 0;
    std::int64_t bar = 0;
    for (const auto& [firstLine, section] : longhand.passes) {
        // Blocks of earlier passes: their ruler stands before this pass's first line.
        while (block < music.blocks.size() &&
               static_cast<std::size_t>(music.blocks[block].rulerLine) <= firstLine) {
            if (music.blocks[block].noteLine != 0) bar += music.blocks[block].bars;
            ++block;
        }
        if (section->tempo == 0) continue;
        const int steps = std::max(section->tempoBars, 1);
        for (int step = 1; step <= steps; ++step) {
            const int tempo = current + (section->tempo - current) * step / steps;
            if (!changes.empty() && changes.back().bar == bar + step - 1) changes.pop_back();
            changes.push_back(TempoChange{bar + step - 1, tempo});
        }
        current = section->tempo;
    }
    return changes;
}

// The metres the passes ask for, by the longhand line each pass starts on.
std::vector<std::pair<int, Metre>> PassMetres(const Longhand& longhand) {
    std::vector<std::pair<int, Metre>> metres;
    for (const auto& [firstLine, section] : longhand.passes) {
        if (section->metre) metres.emplace_back(static_cast<int>(firstLine) + 1, *section->metre);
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

}  // namespace

bool MayHaveSongForm(std::span<const std::string> lines) {
    for (const std::string& line : lines) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || first + 1 >= line.size()) continue;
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
    if (formFailed && options.problems == nullptr) {
        const FormProblem& problem = form.problems.front();
        return FailureAtLine(problem.code, problem.line, problem.text);
    }
    // A form with problems is still read as written, so a check lists the other
    // problems of its lines too.
    const Longhand longhand = WriteLonghand(form, lines, options.asWritten || formFailed);
    std::vector<ParseProblem> found;
    ParseOptions flat = options;
    if (options.problems != nullptr) flat.problems = &found;
    const std::vector<std::pair<int, Metre>> metres = PassMetres(longhand);
    Expected<ParsedFile> parsed = ParseFlatCommandFile(longhand.lines, flat, random, metres);

    if (options.problems != nullptr) {
        std::vector<ParseProblem> located;
        std::vector<ParseProblem> wholeFile;
        std::set<std::pair<int, std::string>> said;
        for (const FormProblem& problem : form.problems) {
            located.push_back(ParseProblem{problem.line, problem.column, problem.text, {}, {}});
            said.insert({problem.line, problem.text});
        }
        for (ParseProblem& problem : found) {
            // Inside sections a block may hand its chords on to the next: only the
            // section as a whole must balance, and the form reader checks that.
            if (!form.sections.empty() && problem.text.starts_with(kWarningPrefix)) continue;
            if (formFailed && problem.text.starts_with(kChordCountText)) continue;
            if (problem.line == 0) {
                // Counts of a form that could not be played say nothing.
                if (!formFailed) wholeFile.push_back(std::move(problem));
                continue;
            }
            const std::size_t expanded = static_cast<std::size_t>(problem.line - 1);
            problem.line = SourceLine(longhand, problem.line);
            const std::string& written = lines[static_cast<std::size_t>(problem.line - 1)];
            if (expanded < longhand.lines.size() && longhand.lines[expanded] != written) {
                problem.column = ColumnOf(FirstWritten(written));
            }
            problem.text = WrittenLineNumbers(problem.text, longhand);
            // A repeated line says the same thing at every repeat: once is enough.
            if (said.insert({problem.line, problem.text}).second) {
                located.push_back(std::move(problem));
            }
        }
        std::stable_sort(
            located.begin(), located.end(),
            [](const ParseProblem& a, const ParseProblem& b) { return a.line < b.line; });
        for (ParseProblem& problem : located) options.problems->push_back(std::move(problem));
        for (ParseProblem& problem : wholeFile) options.problems->push_back(std::move(problem));
    }
    if (formFailed) {
        const FormProblem& problem = form.problems.front();
        return FailureAtLine(problem.code, problem.line, problem.text);
    }
    if (!parsed) {
        return Failure{parsed.error().code, WrittenLineNumbers(parsed.error().text, longhand)};
    }
    ParsedFile& file = *parsed;
    if (!options.asWritten) {
        file.music.tempoChanges = SectionTempos(longhand, file.music, file.params.Tempo);
        file.music.metreChanges = BlockMetres(file.music, file.params.TimeSignature);
    }
    // What is written back is the song as written; the replacement history of "?" chords
    // is not kept for a song with form.
    file.lines.assign(lines.begin(), lines.end());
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
