/*
 * Writes a Chart as the lines of a command file and derives what surrounds it: a band style, notes
 * for the user, and a title fit for a file name. ChartCommandLines measures where each bar starts
 * and flattens every bar's chords into one list of strikes across the piece. It then cuts the bars
 * into blocks of up to four, and writes each block as a comment, any change line, a ruler, and
 * either a note-position line with its chord list or the rest line. HasChord, BandStyleFor and
 * ChartNotes reuse the same strike and metre rules.
 */
#include "charts/ChartLayout.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "cmdfile/MusicLines.h"
#include "midiimport/MidiImport.h"

namespace {

// The most bars one block of lines holds; a section mark, a metre change or a written key change
// ends a block sooner.
constexpr int kBarsPerBlock = 4;

struct StyleWord {
    std::string_view part;  // found anywhere in the lower-cased style word
    std::string_view style;
};

// The first row whose part the word holds gives the style: a groove named outright before
// the broad words ("Rock Ballad" is rock, "Latin Swing" bossa), "ballad" before "swing".
constexpr StyleWord kStyleWords[] = {
    {"reggae", "reggae"},     {"ska", "reggae"},        {"funk", "funk"},
    {"disco", "funk"},        {"hip hop", "funk"},      {"bossa", "bossa"},
    {"samba", "bossa"},       {"latin", "bossa"},       {"bolero", "bossa"},
    {"cha cha", "bossa"},     {"mambo", "bossa"},       {"salsa", "bossa"},
    {"rumba", "bossa"},       {"son montuno", "bossa"}, {"afro", "bossa"},
    {"calypso", "bossa"},     {"tango", "bossa"},       {"rock", "rock"},
    {"ballad", "jazzballad"}, {"waltz", "waltz"},       {"pop", "pop"},
    {"soul", "pop"},          {"r&b", "pop"},           {"rnb", "pop"},
    {"country", "pop"},       {"folk", "pop"},          {"gospel", "pop"},
    {"even 8", "pop"},        {"smooth", "pop"},        {"bluegrass", "pop"},
    {"swing", "swing"},       {"shuffle", "swing"},     {"bop", "swing"},
    {"blues", "swing"},       {"jazz", "swing"},        {"up tempo", "swing"},
    {"medium", "swing"},      {"two/four", "swing"},    {"new orleans", "swing"},
    {"dixieland", "swing"},   {"gypsy", "swing"},       {"second line", "swing"},
};
constexpr std::size_t kMostTitleBytes = 100;

// A strike of the music, on columns from the start of the piece; no name is silence.
struct Strike {
    std::int64_t start = 0;
    std::optional<std::string> name;
};

// Where each bar starts, on columns from the start of the piece, each bar as long as its
// own metre; one more for the end.
std::vector<std::int64_t> BarStarts(const Chart& chart) {
    // Bars of 32 and 24 columns give 0, 32, 56: bar i spans starts[i] to starts[i+1], and the last
    // entry is where the piece ends.
    std::vector<std::int64_t> starts{0};
    for (const ChartBar& bar : chart.bars)
        starts.push_back(starts.back() + bar.metre.ColumnsPerBar());
    return starts;
}

// A chord on the same column as the last strike replaces it, and a chord named like the strike
// before it (two N.C. included) adds nothing, so no two equal names ever follow each other. With
// Am at 0, G at 8 and C at 8, C replaces G; had the chord at 8 been Am again, it would be dropped
// and Am would sound on.
std::vector<Strike> StrikesOf(const Chart& chart, const std::vector<std::int64_t>& barStarts) {
    std::vector<Strike> strikes;
    for (std::size_t bar = 0; bar < chart.bars.size(); ++bar) {
        for (const ChartChord& chord : chart.bars[bar].chords) {
            const std::int64_t at = barStarts[bar] + chord.column;
            if (!strikes.empty() && strikes.back().start == at) strikes.pop_back();
            if (!strikes.empty() && strikes.back().name == chord.name) continue;
            strikes.push_back({at, chord.name});
        }
    }
    return strikes;
}

// Whether the key signature changes on the way: only then are keys written, as change
// lines, so that a chart in one key keeps to its chords alone.
bool KeyChanges(const Chart& chart) {
    // The first non-empty key is the reference; bars without a key never count as a change.
    const std::string* first = nullptr;
    for (const ChartBar& bar : chart.bars) {
        if (bar.key.empty()) continue;
        if (first == nullptr) first = &bar.key;
        if (bar.key != *first) return true;
    }
    return false;
}

// The metres the band's drums play, as ChartNotes tells the user; one bar of any other metre rules
// out a band.
bool DrumsPlay(const Metre& metre) {
    return metre == Metre{4, 4} || metre == Metre{3, 4} || metre == Metre{6, 8};
}

// "# A, bars 1-4" for a block opening section A, or "# bar 5" for a one-bar block with no section.
std::string BarsComment(const std::string& section, int firstBar, int lastBar) {
    std::string text = "# ";
    if (!section.empty()) text += section + ", ";
    text += firstBar == lastBar
                ? "bar " + std::to_string(firstBar)
                : "bars " + std::to_string(firstBar) + "-" + std::to_string(lastBar);
    return text;
}

}  // namespace

std::vector<std::string> ChartCommandLines(const Chart& chart, const std::string& source,
                                           bool band) {
    std::vector<std::string> lines;
    // Each text goes through SafeTrackName before it is written, and one that comes out empty is
    // left out.
    const std::string title = SafeTrackName(chart.title);
    lines.push_back("# VORLAX Command File: " + (title.empty() ? std::string("chart") : title));
    std::string from = "# From " + SafeTrackName(source);
    if (const std::string composer = SafeTrackName(chart.composer); !composer.empty()) {
        from += ", by " + composer;
    }
    if (const std::string style = SafeTrackName(chart.style); !style.empty()) {
        from += ", style " + style;
    }
    if (const std::string key = SafeTrackName(chart.key); !key.empty()) from += ", key " + key;
    lines.push_back(from);
    lines.emplace_back();
    if (!title.empty()) lines.push_back("+TrackName = " + title);
    // The header sets the first bar's metre, so metreInForce starts there and the first block
    // writes no Time= change; keyInForce starts empty, so the first keyed bar writes Key= when
    // keys are written at all.
    const Metre metre = chart.bars.empty() ? Metre{} : chart.bars.front().metre;
    if (!metre.IsCommonTime()) lines.push_back("+TimeSignature = " + MetreText(metre));
    if (chart.tempoHundredths != 0) lines.push_back("+Tempo = " + TempoText(chart.tempoHundredths));
    if (band) {
        if (const std::optional<std::string> style = BandStyleFor(chart)) {
            lines.push_back("+Style = " + *style);
        }
    }

    const std::vector<std::int64_t> barStarts = BarStarts(chart);
    const std::vector<Strike> strikes = StrikesOf(chart, barStarts);
    const bool writeKeys = KeyChanges(chart);
    Metre metreInForce = metre;
    std::string keyInForce;
    const auto bars = static_cast<int>(chart.bars.size());
    const auto barAt = [&](int bar) -> const ChartBar& {
        return chart.bars[static_cast<std::size_t>(bar)];
    };
    std::size_t next = 0;  // the first strike not yet written
    int firstBar = 0;
    while (firstBar < bars) {
        const ChartBar& opening = barAt(firstBar);
        // A change of metre or key falls on a bar line between blocks.
        const auto sameSetting = [&](const ChartBar& bar) {
            return bar.metre == opening.metre && (!writeKeys || bar.key == opening.key);
        };
        // A block holds its opening bar, then takes bars until it has four, a bar opens a section,
        // or the metre (or, when keys are written, the key) differs.
        int lastBar = firstBar + 1;
        while (lastBar < bars && lastBar - firstBar < kBarsPerBlock &&
               barAt(lastBar).section.empty() && sameSetting(barAt(lastBar))) {
            ++lastBar;
        }
        const std::int64_t blockFrom = barStarts[static_cast<std::size_t>(firstBar)];
        const std::int64_t blockTo = barStarts[static_cast<std::size_t>(lastBar)];
        // One character per column of the block, spaces where no chord sounds.
        std::string notes(static_cast<std::size_t>(blockTo - blockFrom), ' ');
        std::string chords;
        // Marks '+' at the strike's column and '#' up to the next strike or the block's end; an
        // N.C. strike leaves its columns blank and adds no name. With blockFrom 32, a strike at 40
        // and the next at 48, positions 8 to 15 read '+' and seven '#'.
        const auto write = [&](std::size_t index, std::int64_t at) {
            const Strike& strike = strikes[index];
            if (!strike.name) return;
            const std::int64_t until =
                index + 1 < strikes.size() ? std::min(strikes[index + 1].start, blockTo) : blockTo;
            notes[static_cast<std::size_t>(at - blockFrom)] = '+';
            for (std::int64_t column = at + 1; column < until; ++column) {
                notes[static_cast<std::size_t>(column - blockFrom)] = '#';
            }
            if (!chords.empty()) chords += ", ";
            chords += *strike.name;
        };
        // A chord sounding into the block is struck again at its start.
        if (next > 0 && (next >= strikes.size() || strikes[next].start > blockFrom)) {
            write(next - 1, blockFrom);
        }
        for (; next < strikes.size() && strikes[next].start < blockTo; ++next) {
            write(next, strikes[next].start);
        }
        lines.emplace_back();
        lines.push_back(BarsComment(opening.section, firstBar + 1, lastBar));
        std::vector<std::string> changes;
        // At most two changes, the metre before the key, so front and back make the whole line: "@
        // Time=3/4, Key=Eb".
        if (!(opening.metre == metreInForce)) {
            changes.push_back("Time=" + MetreText(opening.metre));
            metreInForce = opening.metre;
        }
        if (writeKeys && !opening.key.empty() && opening.key != keyInForce) {
            changes.push_back("Key=" + opening.key);
            keyInForce = opening.key;
        }
        if (!changes.empty()) {
            std::string line = "@ " + changes.front();
            if (changes.size() > 1) line += ", " + changes.back();
            lines.push_back(std::move(line));
        }
        const std::string rulerBar = RulerBar(opening.metre);
        std::string ruler;
        for (int bar = firstBar; bar < lastBar; ++bar) ruler += rulerBar;
        lines.push_back(std::move(ruler));
        // A block where no named chord sounds becomes the rest line, not a blank position line and
        // an empty chord list.
        if (chords.empty()) {
            lines.emplace_back(kRestLine);
        } else {
            lines.push_back(std::move(notes));
            lines.push_back(std::move(chords));
        }
        firstBar = lastBar;
    }
    return lines;
}

bool HasChord(const Chart& chart) {
    const std::vector<Strike> strikes = StrikesOf(chart, BarStarts(chart));
    return std::any_of(strikes.begin(), strikes.end(),
                       [](const Strike& strike) { return strike.name.has_value(); });
}

// Substring match of the lower-cased word against kStyleWords in order, so "Latin Swing" finds
// "latin" first and gives bossa; no match gives nothing.
std::optional<std::string> BandStyleOfWord(std::string_view word) {
    std::string lower;
    for (const char c : word) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const StyleWord& row : kStyleWords) {
        if (lower.find(row.part) != std::string::npos) return std::string(row.style);
    }
    return std::nullopt;
}

// Nothing unless every bar's metre is one the drums play. A first bar in 3/4 or 6/8 decides alone;
// otherwise the first bar is 4/4 and the style word decides, with no match, or "waltz", falling
// back to pop.
std::optional<std::string> BandStyleFor(const Chart& chart) {
    if (chart.bars.empty()) return std::nullopt;
    for (const ChartBar& bar : chart.bars) {
        if (!DrumsPlay(bar.metre)) return std::nullopt;
    }
    const Metre first = chart.bars.front().metre;
    if (first == Metre{3, 4}) return "waltz";
    if (first == Metre{6, 8}) return "ballad68";
    const std::optional<std::string> named = BandStyleOfWord(chart.style);
    if (!named || *named == "waltz") return "pop";
    return named;
}

std::vector<std::string> ChartNotes(const Chart& chart, bool band) {
    std::vector<std::string> notes;
    // Follows BandStyleFor: one bar the drums cannot play means no band, and a 4/4 chart whose
    // style matches no row plays pop.
    if (band) {
        const auto other = std::find_if(chart.bars.begin(), chart.bars.end(),
                                        [](const ChartBar& bar) { return !DrumsPlay(bar.metre); });
        if (other != chart.bars.end()) {
            notes.push_back(
                "No band: the drums play 4/4, 3/4 and 6/8, and the chart has a bar of " +
                MetreText(other->metre) + ".");
        } else if (chart.bars.front().metre == Metre{4, 4} && !BandStyleOfWord(chart.style)) {
            notes.push_back(chart.style.empty()
                                ? std::string("The chart names no style: the band plays pop.")
                                : "No band style for the style \"" + SafeTrackName(chart.style) +
                                      "\": the band plays pop.");
        }
    }
    // Only the count and the first approximation are shown, with ", ..." when there are more.
    if (!chart.approximations.empty()) {
        notes.push_back(std::to_string(chart.approximations.size()) +
                        " chord symbol(s) not in the chord table, written as the nearest: " +
                        chart.approximations.front() +
                        (chart.approximations.size() > 1 ? ", ..." : ""));
    }
    return notes;
}

std::string SafeFileTitle(const std::string& title) {
    std::string safe;
    for (const char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL, slashes and spaces become one space, never at the start and never
        // two in a row.
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ' ') {
            if (!safe.empty() && safe.back() != ' ') safe += ' ';
            continue;
        }
        // Leading dots and dashes are dropped, so the title never starts with either; "  ../My
        // Song " comes out as "My Song" after the trailing trim.
        if (safe.empty() && (c == '.' || c == '-')) continue;
        safe += c;
    }
    while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
    if (safe.size() > kMostTitleBytes) {
        std::size_t cut = kMostTitleBytes;
        // Never in the middle of a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
        safe.resize(cut);
    }
    if (safe.empty()) return "Untitled";
    return safe;
}
