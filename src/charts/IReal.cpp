#include "charts/IReal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <utility>

#include "charts/ChartLayout.h"
#include "charts/SongForm.h"
#include "harmony/ChordVocabulary.h"

namespace {

constexpr std::string_view kMusicMarker = "1r34LbKcu7";
constexpr std::array<std::string_view, 2> kSchemes = {"irealb://", "irealbook://"};
constexpr int kMostRepeats = 16;

// iReal's chord qualities the table spells otherwise; the rest are the table's own.
struct QualityRow {
    std::string_view ireal;
    std::string_view suffix;
};
constexpr QualityRow kQualities[] = {
    {"", ""},
    {"^", "maj7"},
    {"^7", "maj7"},
    {"^9", "maj9"},
    {"^13", "maj13"},
    {"^7#11", "maj7#11"},
    {"^9#11", "maj9#11"},
    {"^7#5", "maj7#5"},
    {"^7b5", "maj7b5"},
    {"-", "m"},
    {"-7", "m7"},
    {"-9", "m9"},
    {"-11", "m11"},
    {"-13", "m13"},
    {"-6", "m6"},
    {"-69", "m69"},
    {"-^7", "mMaj7"},
    {"-7b5", "m7b5"},
    {"-b6", "mb6"},
    {"-#5", "m#5"},
    {"-add9", "madd9"},
    {"-7b9", "m7b9"},
    {"h", "m7b5"},
    {"h7", "m7b5"},
    {"o", "dim"},
    {"o7", "dim7"},
    {"+", "aug"},
    {"sus", "sus4"},
    {"2", "add9"},
    {"7sus", "7sus4"},
    {"9sus", "9sus4"},
    {"13sus", "13sus4"},
    {"7b9sus", "7b9sus4"},
    {"7b13sus", "7b13sus4"},
    {"7#9#5", "7#5#9"},
    {"7#9b5", "7b5#9"},
    {"7b9b5", "7b5b9"},
    {"7+", "7#5"},
    {"9+", "9#5"},
};

// Symbols the table has no chord for, and the nearest it has.
constexpr QualityRow kNearest[] = {
    {"-^9", "mMaj7"},         {"h9", "m7b5"},    {"7susadd3", "7sus4"}, {"-11b5", "m7b5"},
    {"7b9b13sus", "7b9sus4"}, {"^7sus", "sus4"}, {"-9b5", "m7b5"},      {"7#11b9", "7b9#11"},
    {"13b9#11", "13#11"},     {"7#9b13", "7#9"}, {"9#11b13", "9#11"},   {"+7", "7#5"},
};

bool KnownSuffix(std::string_view suffix) {
    std::string name(1, 'C');
    name.append(suffix);
    return ParseChordName(name, "3").has_value();
}

// The table's suffix for an iReal quality: its own spelling, the table's spelling, or
// else the longest start of it the table knows (the tensions dropped).
std::string SuffixOf(std::string_view quality, bool& approximated) {
    for (const QualityRow& row : kQualities) {
        if (row.ireal == quality) return std::string(row.suffix);
    }
    if (KnownSuffix(quality)) return std::string(quality);
    approximated = true;
    for (const QualityRow& row : kNearest) {
        if (row.ireal == quality) return std::string(row.suffix);
    }
    for (std::size_t length = quality.size(); length > 0; --length) {
        const std::string_view start = quality.substr(0, length - 1);
        for (const QualityRow& row : kQualities) {
            if (row.ireal == start) return std::string(row.suffix);
        }
        if (KnownSuffix(start)) return std::string(start);
    }
    return "";
}

// A root as written when the table can read it ("F#", "Bb"), else by its flat name
// ("Cb" is "B").
std::optional<std::string> RootName(std::string_view text) {
    if (PitchClassByName(text)) return std::string(text);
    if (text.size() != 2) return std::nullopt;
    const std::optional<int> natural = PitchClassByName(text.substr(0, 1));
    if (!natural) return std::nullopt;
    const int shift = text[1] == '#' ? 1 : text[1] == 'b' ? -1 : 0;
    if (shift == 0) return std::nullopt;
    return std::string(FlatNameOfPitchClass((*natural + shift + 12) % 12));
}

// The characters of an iReal chord quality: "-7b5", "^7#11", "7susadd3", "h", "o", "+".
bool IsQualityCharacter(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("+-^hob#suadlt").find(c) != std::string_view::npos;
}

bool IsNoteLetter(char c) {
    return c >= 'A' && c <= 'G';
}

// The root at the start of `text`: a letter and an accidental.
std::size_t RootLength(std::string_view text) {
    if (text.empty() || !IsNoteLetter(text[0])) return 0;
    return text.size() > 1 && (text[1] == '#' || text[1] == 'b') ? 2 : 1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" decoded; "+" stays itself, as it is a chord's augmented fifth.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitOn(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(from));
            return parts;
        }
        parts.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

std::string Trimmed(std::string_view text) {
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from])) != 0) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1])) != 0) --to;
    return std::string(text.substr(from, to - from));
}

// One slot of a bar: a chord, N.C. (no name), or a slash that holds the chord before.
struct Slot {
    std::optional<std::string> name;
    bool slash = false;
};

// A bar as written, before the repeats and jumps are taken.
struct WrittenBar {
    Metre metre;
    std::vector<Slot> slots;
    std::string section;
    FormMarks form;
};

// Reads the music text into written bars.
class MusicReader {
public:
    explicit MusicReader(Chart& chart) : chart_(chart) {}

    std::vector<WrittenBar> Read(std::string_view music) {
        std::size_t i = 0;
        while (i < music.size()) {
            const std::string_view rest = music.substr(i);
            if (rest.starts_with("XyQ") || rest[0] == ' ') {
                blankCells_ = true;
                i += rest[0] == ' ' ? std::size_t{1} : std::size_t{3};
            } else if (rest.starts_with("LZ")) {
                Close(true);
                i += 2;
            } else if (rest.starts_with("Kcl")) {
                Close(true);
                RepeatBar();
                i += 3;
            } else if (IsNoteLetter(rest[0]) || rest[0] == 'W') {
                i += ReadChord(rest);
            } else {
                i += ReadMark(rest);
            }
        }
        Close(false);
        return std::move(bars_);
    }

private:
    std::size_t ReadMark(std::string_view rest) {
        switch (rest[0]) {
            case '{':
                Close(false);
                open_.form.repeatStart = true;
                return 1;
            case '}':
                open_.form.repeatEnd = true;
                Close(true);
                // Cells after a closing bar line are outside the bars until the next bar
                // line opens one (the blanks that put a second ending under the first).
                openedByBarLine_ = false;
                return 1;
            case '[':
                Close(false);
                return 1;
            case ']':
            case 'Z':
                Close(true);
                openedByBarLine_ = false;
                return 1;
            case '|':
                Close(true);
                return 1;
            case '*':
                if (rest.size() > 1 && std::isalnum(static_cast<unsigned char>(rest[1])) != 0) {
                    open_.section.assign(std::size_t{1}, rest[1]);
                    return 2;
                }
                return 1;
            case 'T':
                return ReadTimeSignature(rest);
            case 'N':
                if (rest.size() > 1 && rest[1] >= '1' && rest[1] <= '9') {
                    open_.form.ending = rest[1] - '0';
                    return 2;
                }
                return 1;
            case '<':
                return ReadComment(rest);
            case 'x':
                RepeatBar();
                return 1;
            case 'r':
                // "r|XyQ" draws the sign across two bars: both are the two before.
                RepeatTwoBars();
                return rest.starts_with("r|XyQ") ? 5 : 1;
            case 'n':
                open_.slots.push_back({std::nullopt, false});
                hasContent_ = true;
                return 1;
            case 'p':
                open_.slots.push_back({std::nullopt, true});
                hasContent_ = true;
                return 1;
            case 'S':
                open_.form.segno = true;
                return 1;
            case 'Q':
                open_.form.coda = true;
                return 1;
            case '(':
                // An alternate chord shown small above the bar: not played. One left
                // open runs to the end of the music.
                return rest.find(')') == std::string_view::npos ? rest.size() : rest.find(')') + 1;
            default:
                return 1;
        }
    }

    std::size_t ReadTimeSignature(std::string_view rest) {
        if (rest.size() < 3 || std::isdigit(static_cast<unsigned char>(rest[1])) == 0 ||
            std::isdigit(static_cast<unsigned char>(rest[2])) == 0) {
            return 1;
        }
        std::string text = "12/8";
        if (rest.substr(1, 2) != "12") {
            text = {rest[1], '/', rest[2]};
        }
        if (const std::optional<Metre> read = ReadMetre(text)) metre_ = *read;
        open_.metre = metre_;
        return 3;
    }

    std::size_t ReadComment(std::string_view rest) {
        const std::size_t end = rest.find('>');
        const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        std::string text(rest.substr(1, end == std::string_view::npos ? rest.size() - 1 : end - 1));
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        WrittenBar& bar = open_;
        if (text.find("d.c.") != std::string::npos) bar.form.jump = Jump::DaCapo;
        if (text.find("d.s.") != std::string::npos) bar.form.jump = Jump::DalSegno;
        if (bar.form.jump != Jump::None) bar.form.toCoda = text.find("coda") != std::string::npos;
        if (bar.form.jump == Jump::None && text.find("fine") != std::string::npos)
            bar.form.fine = true;
        // "3x": the repeat that ends here is played three times.
        for (std::size_t at = 1; at < text.size(); ++at) {
            if (text[at] != 'x' || std::isdigit(static_cast<unsigned char>(text[at - 1])) == 0) {
                continue;
            }
            std::size_t from = at - 1;
            while (from > 0 && at - from < 3 &&
                   std::isdigit(static_cast<unsigned char>(text[from - 1])) != 0) {
                --from;
            }
            pendingTimes_ = std::clamp(std::stoi(text.substr(from, at - from)), 1, kMostRepeats);
        }
        return length;
    }

    std::size_t ReadChord(std::string_view rest) {
        std::size_t length = 1;
        std::string root;
        if (rest[0] == 'W') {
            root = lastRoot_;
        } else {
            length = RootLength(rest);
            root = std::string(rest.substr(0, length));
            lastRoot_ = root;
        }
        std::size_t end = length;
        while (end < rest.size() && IsQualityCharacter(rest[end])) ++end;
        std::string symbol = root + std::string(rest.substr(length, end - length));
        if (end < rest.size() && rest[end] == '/') {
            const std::size_t bass = RootLength(rest.substr(end + 1));
            if (bass > 0) {
                symbol += std::string(rest.substr(end, bass + 1));
                end += bass + 1;
            }
        }
        if (root.empty()) return end;
        bool approximated = false;
        std::optional<std::string> name = IRealChordName(symbol, approximated);
        if (name && approximated) chart_.approximations.push_back(symbol + " -> " + *name);
        open_.slots.push_back({std::move(name), false});
        hasContent_ = true;
        return end;
    }

    void RepeatBar() {
        if (bars_.empty()) return;
        open_.slots = bars_.back().slots;
        hasContent_ = true;
    }

    void RepeatTwoBars() {
        if (bars_.size() < 2) return;
        const std::vector<Slot> second = bars_.back().slots;
        open_.slots = bars_[bars_.size() - 2].slots;
        hasContent_ = true;
        Close(true);
        open_.slots = second;
        hasContent_ = true;
    }

    // Ends the open bar at a bar line. A bar without a chord is kept when bar lines stand
    // either side of its blank cells (an empty measure: the chord before holds); marks
    // between bar lines that stand together make no bar and move on to the next.
    void Close(bool barLine) {
        const bool keep = hasContent_ || (barLine && openedByBarLine_ && blankCells_);
        if (open_.form.repeatEnd) {
            open_.form.repeatTimes = pendingTimes_;
            pendingTimes_ = 2;
        }
        if (!keep) {
            if (!bars_.empty()) {
                // A repeat's end or a jump written after the last bar's line is that bar's.
                WrittenBar& last = bars_.back();
                if (open_.form.repeatEnd) {
                    last.form.repeatEnd = true;
                    last.form.repeatTimes = open_.form.repeatTimes;
                    open_.form.repeatEnd = false;
                }
                if (open_.form.jump != Jump::None) {
                    last.form.jump = std::exchange(open_.form.jump, Jump::None);
                    last.form.toCoda = open_.form.toCoda;
                }
                if (open_.form.fine) last.form.fine = std::exchange(open_.form.fine, false);
            }
            open_.metre = metre_;
            openedByBarLine_ = barLine;
            blankCells_ = false;
            return;
        }
        if (bars_.size() < kMostChartBars) bars_.push_back(std::move(open_));
        open_ = WrittenBar{};
        open_.metre = metre_;
        hasContent_ = false;
        openedByBarLine_ = barLine;
        blankCells_ = false;
    }

    Chart& chart_;
    std::vector<WrittenBar> bars_;
    WrittenBar open_;
    Metre metre_;
    std::string lastRoot_;
    bool hasContent_ = false;
    bool openedByBarLine_ = false;
    bool blankCells_ = false;
    int pendingTimes_ = 2;
};

// Each slot's share of the bar: as many whole beats each as fit, the first ones longer
// (three chords in 4/4 are 2 + 1 + 1 beats); more slots than beats share it evenly.
std::vector<int> SlotColumns(int slots, const Metre& metre) {
    std::vector<int> columns;
    if (slots == 0) return columns;
    const int barColumns = metre.ColumnsPerBar();
    if (slots <= metre.beats) {
        const int beatColumns = barColumns / metre.beats;
        const int each = metre.beats / slots;
        const int longer = metre.beats - each * slots;
        int at = 0;
        for (int slot = 0; slot < slots; ++slot) {
            columns.push_back(at);
            at += (each + (slot < longer ? 1 : 0)) * beatColumns;
        }
    } else {
        for (int slot = 0; slot < slots; ++slot) columns.push_back(slot * barColumns / slots);
    }
    return columns;
}

Chart ReadSong(const std::vector<std::string>& fields, bool scrambled) {
    Chart chart;
    std::size_t musicAt = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (scrambled ? fields[i].starts_with(kMusicMarker) : i == 5) {
            musicAt = i;
            break;
        }
    }
    if (musicAt == fields.size()) return chart;
    const auto field = [&](std::size_t i) { return i < musicAt ? Trimmed(fields[i]) : ""; };
    chart.title = field(0);
    chart.composer = field(1);
    chart.style = field(2);
    chart.key = field(3);
    // After the music: the accompaniment style (a word), then the tempo.
    for (std::size_t i = musicAt + 1; i < fields.size() && i <= musicAt + 2; ++i) {
        const std::string value = Trimmed(fields[i]);
        if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            })) {
            if (value.size() <= 3) {
                const int bpm = std::stoi(value);
                if (bpm >= 20 && bpm <= 400) chart.tempoHundredths = bpm * 100;
            }
            break;
        }
    }
    const std::string music = scrambled ? UnscrambleIRealMusic(fields[musicAt]) : fields[musicAt];
    MusicReader reader(chart);
    const std::vector<WrittenBar> written = reader.Read(music);
    std::vector<FormMarks> marks;
    for (const WrittenBar& bar : written) marks.push_back(bar.form);
    std::vector<const WrittenBar*> order;
    for (const std::size_t index : PlayingOrder(marks)) order.push_back(&written[index]);
    for (const WrittenBar* bar : order) {
        ChartBar out;
        out.metre = bar->metre;
        out.section = bar->section;
        const std::vector<int> columns =
            SlotColumns(static_cast<int>(bar->slots.size()), bar->metre);
        for (std::size_t slot = 0; slot < bar->slots.size(); ++slot) {
            const Slot& cell = bar->slots[slot];
            if (cell.slash) {
                // A slash restates the chord before: it goes on sounding.
                continue;
            }
            out.chords.push_back({columns[slot], cell.name});
        }
        chart.bars.push_back(std::move(out));
    }
    return chart;
}

// The songs of one link's decoded text.
void ReadLink(std::string_view scheme, std::string_view body, IRealBook& book) {
    const std::string text = PercentDecoded(body);
    if (scheme == "irealbook://") {
        // Six fields a song: title, composer, style, key, a spare, the music.
        const std::vector<std::string> fields = SplitOn(text, "=");
        for (std::size_t at = 0; at + 6 <= fields.size(); at += 6) {
            std::vector<std::string> song(fields.begin() + static_cast<std::ptrdiff_t>(at),
                                          fields.begin() + static_cast<std::ptrdiff_t>(at + 6));
            Chart chart = ReadSong(song, false);
            if (HasChord(chart)) book.songs.push_back(std::move(chart));
        }
        return;
    }
    std::vector<std::string> songs = SplitOn(text, "===");
    if (songs.size() > 1) {
        book.playlist = Trimmed(songs.back());
        songs.pop_back();
    }
    for (const std::string& song : songs) {
        std::vector<std::string> fields;
        for (std::string& field : SplitOn(song, "=")) {
            if (!field.empty()) fields.push_back(std::move(field));
        }
        Chart chart = ReadSong(fields, true);
        // A song with no chord to play (N.C. and empty bars alone) is no song to write.
        if (HasChord(chart)) book.songs.push_back(std::move(chart));
    }
}

// Where a link's text ends: at a quote, a bracket or blank of the text around it.
std::size_t LinkEnd(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size()) {
        const char c = text[end];
        if (c == '"' || c == '\'' || c == '<' || c == '>' || c == ' ' || c == '\t' || c == '\r' ||
            c == '\n') {
            break;
        }
        ++end;
    }
    return end;
}

}  // namespace

std::string UnscrambleIRealMusic(std::string_view music) {
    if (music.starts_with(kMusicMarker)) music.remove_prefix(kMusicMarker.size());
    std::string out;
    out.reserve(music.size());
    // Blocks of 50 have their ends swapped; the last block, and one followed by fewer
    // than two characters, are as written.
    while (music.size() > 50) {
        std::string block(music.substr(0, 50));
        music.remove_prefix(50);
        if (music.size() >= 2) {
            const std::string original = block;
            for (std::size_t i = 0; i < 5; ++i) {
                block[i] = original[49 - i];
                block[49 - i] = original[i];
            }
            for (std::size_t i = 10; i < 24; ++i) {
                block[i] = original[49 - i];
                block[49 - i] = original[i];
            }
        }
        out += block;
    }
    out += music;
    return out;
}

std::optional<std::string> IRealChordName(std::string_view symbol, bool& approximated) {
    const std::size_t rootLength = RootLength(symbol);
    if (rootLength == 0) return std::nullopt;
    const std::optional<std::string> root = RootName(symbol.substr(0, rootLength));
    if (!root) return std::nullopt;
    std::string_view quality = symbol.substr(rootLength);
    std::string bass;
    if (const std::size_t slash = quality.find('/'); slash != std::string_view::npos) {
        const std::string_view bassText = quality.substr(slash + 1);
        if (RootLength(bassText) == bassText.size()) {
            if (const std::optional<std::string> name = RootName(bassText)) bass = "/" + *name;
        }
        quality = quality.substr(0, slash);
    }
    std::string name = *root + SuffixOf(quality, approximated) + bass;
    if (!ParseChordName(name, "3")) {
        approximated = true;
        name = *root + bass;
    }
    return name;
}

bool HoldsIRealLink(std::string_view text) {
    return std::any_of(kSchemes.begin(), kSchemes.end(), [&](std::string_view scheme) {
        return text.find(scheme) != std::string_view::npos;
    });
}

IRealBook ReadIRealText(std::string_view text) {
    IRealBook book;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t found = std::string_view::npos;
        std::string_view scheme;
        for (std::string_view candidate : kSchemes) {
            const std::size_t where = text.find(candidate, at);
            if (where < found) {
                found = where;
                scheme = candidate;
            }
        }
        if (found == std::string_view::npos) break;
        const std::size_t from = found + scheme.size();
        const std::size_t end = LinkEnd(text, from);
        std::string keptPlaylist = book.playlist;
        ReadLink(scheme, text.substr(from, end - from), book);
        if (book.playlist.empty()) book.playlist = keptPlaylist;
        at = end;
    }
    return book;
}
