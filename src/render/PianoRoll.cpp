/*
 * Draws a piano-roll picture as SVG text. PairRollNotes pairs note events into RollNotes.
 * LayOutRoll picks the rows of keys, the bar lines of each metre run, the systems of bars and the
 * picture's size, and every drawing function maps ticks and keys to coordinates through that
 * layout. DrawPage writes a header, each system's keyboard, grid and bar numbers, then the chord
 * names and form marks, and last the notes, split at system ends, with drum hits in a lane of
 * their own. DrawPianoRollPages copies the layout with another first system for each page.
 */
#include "render/PianoRoll.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "cmdfile/Grid.h"
#include "harmony/ChordVocabulary.h"
#include "util/TextUtil.h"

namespace {

// The MIDI key range; a layout never reaches past it.
constexpr int kLowestKey = 0;
constexpr int kHighestKey = 127;
// A handful of keys still reads as a keyboard: short ranges grow to this many rows.
constexpr int kMinimumRows = 15;
// In pixels: the least width of the picture, and the least width of a note however short it is.
constexpr double kMinimumWidth = 640;
constexpr double kMinimumNoteWidth = 2;
// The fine grid of every metre: each bar and beat is a whole number of its steps.
constexpr int kTicksPerGridStep = kTicksPerSixteenth;

// The lanes above each system's roll, from the system's top.
constexpr double kBarNumberBaseline = 12;
// Baselines of the two rows of chord names, measured from the system's top; DrawChords tries the
// lower row first.
constexpr double kUpperChordBaseline = 25;
constexpr double kLowerChordBaseline = 38;
// Height of the tick mark above the roll at each chord strike.
constexpr double kStrikeMarkHeight = 5;
// Gap between a strike's position and its name.
constexpr double kChordNameIndent = 3;
// Chord names are drawn at 12 px; this is a generous width per character, so that
// names never touch even where the viewer's font runs wide.
constexpr double kChordCharWidth = 7.5;

// A list of common fonts, added to every text element.
constexpr std::string_view kFont = "font-family=\"Helvetica, Arial, sans-serif\"";

// Keys 1, 3, 6, 8 and 10 of each octave are black, counting from C at 0.
bool IsBlackKey(int key) {
    constexpr std::array<bool, 12> kBlack = {false, true,  false, true,  false, false,
                                             true,  false, true,  false, true,  false};
    return kBlack[static_cast<std::size_t>(key % 12)];
}

struct Hsl {
    // Degrees on the colour wheel, from 0 to 360.
    double hue;
    double saturation;  // 0..1
    double lightness;   // 0..1
};

// The usual HSL-to-RGB conversion: chroma comes from saturation and lightness, the hue's sixth of
// the wheel decides which channels get the chroma and the second value, and `lift` raises all
// three to the lightness. Hsl{214, 0.70, 0.88} gives chroma 0.168, sector 3.57 (case 3), a second
// value of about 0.073 and lift 0.796, so #cbdef6.
std::string HexColour(const Hsl& colour) {
    const double chroma = (1 - std::abs(2 * colour.lightness - 1)) * colour.saturation;
    const double sector = colour.hue / 60.0;
    const double second = chroma * (1 - std::abs(std::fmod(sector, 2.0) - 1));
    double red = 0, green = 0, blue = 0;
    switch (static_cast<int>(sector) % 6) {
        case 0:
            red = chroma, green = second;
            break;
        case 1:
            red = second, green = chroma;
            break;
        case 2:
            green = chroma, blue = second;
            break;
        case 3:
            green = second, blue = chroma;
            break;
        case 4:
            red = second, blue = chroma;
            break;
        default:
            red = chroma, blue = second;
            break;
    }
    const double lift = colour.lightness - chroma / 2;
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex = "#";
    for (const double channel : {red, green, blue}) {
        // Rounding can land just outside 0..255, so each channel is clamped before its two hex
        // digits are written.
        const int value = std::clamp(static_cast<int>(std::lround((channel + lift) * 255)), 0, 255);
        hex += kDigits[static_cast<std::size_t>(value / 16)];
        hex += kDigits[static_cast<std::size_t>(value % 16)];
    }
    return hex;
}

// Soft notes are pale, loud ones deep: the lightness falls with the velocity.
Hsl NoteColour(int velocity, RollPart part, bool outline) {
    // Velocity 1 maps to loudness 0 and 127 to loudness 1. Each part keeps its own hue and
    // saturation; a chord note runs from lightness 0.88 at velocity 1 to 0.28 at 127. The outline
    // is 0.22 darker but never below 0.12, so the loudest chord note's outline sits at 0.12 rather
    // than 0.06.
    const double loudness = std::clamp((velocity - 1) / 126.0, 0.0, 1.0);
    Hsl colour = Hsl{214, 0.70, 0.88 - 0.60 * loudness};
    if (part == RollPart::Melody) colour = Hsl{18, 0.88, 0.87 - 0.50 * loudness};
    if (part == RollPart::Bass) colour = Hsl{145, 0.55, 0.85 - 0.55 * loudness};
    if (part == RollPart::Drums) colour = Hsl{270, 0.25, 0.82 - 0.55 * loudness};
    if (outline) colour.lightness = std::max(0.12, colour.lightness - 0.22);
    return colour;
}

// Two decimals at most, no trailing zeros: small files, and exact where it matters.
void AppendNumber(std::string& out, double value) {
    // Fixed notation with two decimals, after which trailing zeros and a bare point are dropped:
    // 12.5 prints as 12.50 and trims to 12.5, 3 gives 3, and -0.001 prints as -0.00, trims to -0
    // and is written 0.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    if (text == "-0") text = "0";
    out += text;
}

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    // Returns 1 for ASCII, 2 to 4 for a well-formed multi-byte sequence, and 0 for anything else.
    // That covers a lead byte from 0x80 to 0xC1 or above 0xF4, a sequence cut off by the end of
    // the text, a byte that is not a continuation, an overlong form below `minimum`, a surrogate,
    // and a value past 0x10FFFF.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    // Checked before any continuation byte is read, so a truncated sequence never reads past the
    // text.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Text as XML character data: markup characters escaped; control characters and bytes
// that are not UTF-8 (a track name may hold any) become "?", so the file always parses.
void AppendText(std::string& out, std::string_view text) {
    // Bad bytes are replaced one at a time, so the scan picks up again at the very next byte.
    // Unlike the score's Escaped, tab and newline are replaced too.
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20)) {
            out += '?';
            ++i;
            continue;
        }
        if (const std::string_view entity = XmlEntity(c); !entity.empty()) {
            out += entity;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
}

// Builds one SVG document in a string. Open writes a start tag with numeric attributes and leaves
// it open, so the caller may append more attributes, a title child or the closing. Rect, Line and
// Text write complete elements. Text values pass through AppendText and numbers through
// AppendNumber.
class SvgWriter {
public:
    // Gives direct access for raw markup such as group tags; the buffer is moved out when the page
    // is done.
    std::string& out() { return out_; }

    // <name a="v" ...: numbers only; the caller closes the element.
    template <typename... Pairs>
    void Open(std::string_view name, Pairs... pairs) {
        // Each pair's first member is the attribute name and its second the value, written by the
        // matching Attribute overload in the order given.
        out_ += '<';
        out_ += name;
        (Attribute(pairs.first, pairs.second), ...);
    }
    void Attribute(std::string_view name, double value) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        AppendNumber(out_, value);
        out_ += '"';
    }
    void Attribute(std::string_view name, std::string_view value) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        AppendText(out_, value);
        out_ += '"';
    }
    void Rect(double x, double y, double width, double height, std::string_view fill) {
        Open("rect", std::pair{"x", x}, std::pair{"y", y}, std::pair{"width", width},
             std::pair{"height", height});
        Attribute("fill", fill);
        out_ += "/>\n";
    }
    void Line(double x1, double y1, double x2, double y2) {
        Open("line", std::pair{"x1", x1}, std::pair{"y1", y1}, std::pair{"x2", x2},
             std::pair{"y2", y2});
        out_ += "/>\n";
    }
    // Text at a baseline; `attributes` is extra markup placed in the start tag as is.
    void Text(double x, double y, std::string_view attributes, std::string_view text) {
        Open("text", std::pair{"x", x}, std::pair{"y", y});
        if (!attributes.empty()) {
            out_ += ' ';
            out_ += attributes;
        }
        out_ += '>';
        AppendText(out_, text);
        out_ += "</text>\n";
    }

private:
    std::string out_;
};

// The latest tick any note or chord reaches. A note's start counts too, and a chord counts one
// tick past its strike, so a chord alone at tick 0 still needs one bar.
int LastTick(const RollPicture& picture) {
    int last = 0;
    for (const RollNote& note : picture.notes)
        last = std::max({last, note.endTick, note.startTick});
    for (const RollChord& chord : picture.chords) last = std::max(last, chord.tick + 1);
    return last;
}

// The bars that reach the last note or chord, at least one; a metre that changes inside a
// bar takes over at the next bar line. Counted run by run, without laying the bars out.
int BarsOf(const RollPicture& picture) {
    // Metre changes must be in tick order. Each run ends at the first bar line at or after the
    // next change, rounding up: with 1000-tick bars, a change at 1500 finishes two bars and the
    // new metre starts at 2000. Changes at or past the last tick are ignored, and one at or before
    // the run's start simply replaces the metre.
    const int last = LastTick(picture);
    int bars = 0;
    int start = 0;
    Metre metre = picture.metre;
    for (const RollMetreChange& change : picture.metreChanges) {
        if (change.tick >= last) break;
        if (change.tick > start) {
            const int ticksPerBar = metre.TicksPerBar();
            const int run = (change.tick - start + ticksPerBar - 1) / ticksPerBar;
            bars += run;
            start += run * ticksPerBar;
        }
        metre = change.metre;
    }
    const int ticksPerBar = metre.TicksPerBar();
    if (last > start) bars += (last - start + ticksPerBar - 1) / ticksPerBar;
    return std::max(1, bars);
}

// The first `bars` bars of a picture: where each starts (and the last ends), and its beat.
void LayBars(const RollPicture& picture, int bars, std::vector<int>& barTicks,
             std::vector<int>& beatTicks) {
    // `barTicks` ends with bars + 1 entries, the first 0 and the last the end of the last bar;
    // `beatTicks` gets one per bar. A change takes effect at the first bar that starts at or after
    // it, the same rule BarsOf counts with.
    barTicks.assign(1, 0);
    beatTicks.clear();
    Metre metre = picture.metre;
    std::size_t next = 0;
    for (int bar = 0; bar < bars; ++bar) {
        while (next < picture.metreChanges.size() &&
               picture.metreChanges[next].tick <= barTicks.back()) {
            metre = picture.metreChanges[next++].metre;
        }
        beatTicks.push_back(metre.ColumnsPerBeat() * kTicksPerColumn);
        barTicks.push_back(barTicks.back() + metre.TicksPerBar());
    }
}

// The notes and chords of the first bars, notes cut at the last bar line.
RollPicture FirstBars(const RollPicture& picture, int bars) {
    // Keeps the title, metre, changes, marks and music bar count as they are. Notes that start
    // before the last bar line are kept with their ends cut there, and chords struck after it are
    // dropped.
    std::vector<int> barTicks;
    std::vector<int> beatTicks;
    LayBars(picture, bars, barTicks, beatTicks);
    const int end = barTicks.back();
    RollPicture first{picture.title,       {}, {}, picture.metre, picture.marks, picture.musicBars,
                      picture.metreChanges};
    for (const RollNote& note : picture.notes) {
        if (note.startTick >= end) continue;
        first.notes.push_back(note);
        first.notes.back().endTick = std::min(note.endTick, end);
    }
    for (const RollChord& chord : picture.chords) {
        if (chord.tick < end) first.chords.push_back(chord);
    }
    return first;
}

// The lanes above, one row per key, the drum lane (0 when there are no drums) and the gap to the
// next system.
double SystemHeight(const RollLayout& layout) {
    return kRollLanesHeight + (layout.highKey - layout.lowKey + 1) * layout.rowHeight +
           layout.drumLane + kRollSystemGap;
}

// A chord-part note flagged as melody is drawn as melody; other parts keep their own colour
// whatever their flag says.
RollPart PartOf(const RollNote& note) {
    return note.melody && note.part == RollPart::Chords ? RollPart::Melody : note.part;
}

// Counted from the page's first system, so that system sits right under the header. Systems of
// other pages get positions off this page, and OnPage keeps them from being drawn.
double SystemTop(const RollLayout& layout, int system) {
    return kRollMargin + kRollHeaderHeight + (system - layout.firstSystem) * SystemHeight(layout);
}

bool OnPage(const RollLayout& layout, int system) {
    return system >= layout.firstSystem && system < layout.firstSystem + layout.pageSystems;
}

double RollTop(const RollLayout& layout, int system) {
    return SystemTop(layout, system) + kRollLanesHeight;
}

// Full systems hold barsPerSystem bars; the last one may hold fewer.
int BarsInSystem(const RollLayout& layout, int system) {
    return std::min(layout.barsPerSystem, layout.bars - system * layout.barsPerSystem);
}

// The ticks where a system's first bar starts and its last bar ends.
int SystemStart(const RollLayout& layout, int system) {
    return layout.barTicks[static_cast<std::size_t>(system * layout.barsPerSystem)];
}

// Clamped to the bar count, so the last system ends at the last bar line even when it is short.
int SystemEnd(const RollLayout& layout, int system) {
    return layout.barTicks[static_cast<std::size_t>(
        std::min(layout.bars, (system + 1) * layout.barsPerSystem))];
}

// Whether two full systems have bars of the same lengths and beats, and so the same grid.
bool SameBars(const RollLayout& layout, int system, int other) {
    // Expects both systems to be full, since it reads barsPerSystem bars from each; DrawPage
    // checks this before it asks. Systems that pass can share one drawn background.
    const auto first = static_cast<std::size_t>(system * layout.barsPerSystem);
    const auto second = static_cast<std::size_t>(other * layout.barsPerSystem);
    for (std::size_t k = 0; k < static_cast<std::size_t>(layout.barsPerSystem); ++k) {
        if (layout.barTicks[first + k + 1] - layout.barTicks[first + k] !=
                layout.barTicks[second + k + 1] - layout.barTicks[second + k] ||
            layout.beatTicks[first + k] != layout.beatTicks[second + k]) {
            return false;
        }
    }
    return true;
}

// Each tick takes kRollBarWidth / kTicksPerBar pixels, so a bar's width follows its length in
// ticks and bars of a shorter metre draw narrower. x is measured from the system's first bar line.
double XOfTick(const RollLayout& layout, int system, int tick) {
    return RollLeft() + (tick - SystemStart(layout, system)) * (kRollBarWidth / kTicksPerBar);
}

// The highest key sits on the top row, and each lower key one row further down.
double YOfKey(const RollLayout& layout, int system, int key) {
    return RollTop(layout, system) + (layout.highKey - key) * layout.rowHeight;
}

// The lowest and highest keys of the notes that have keys (drum hits have none).
std::pair<std::optional<int>, std::optional<int>> KeyRange(const RollPicture& picture) {
    // Both stay empty when there are no notes or every note is a drum hit.
    std::optional<int> lowest;
    std::optional<int> highest;
    for (const RollNote& note : picture.notes) {
        if (note.part == RollPart::Drums) continue;
        lowest = std::min(lowest.value_or(note.key), note.key);
        highest = std::max(highest.value_or(note.key), note.key);
    }
    return {lowest, highest};
}

void DrawHeader(SvgWriter& svg, const RollPicture& picture, const RollLayout& layout, int wholeBars,
                int page, int pages) {
    // An empty title is shown as Untitled.
    const std::string title = picture.title.empty() ? std::string("Untitled") : picture.title;
    svg.Text(kRollMargin, kRollMargin + 16,
             std::string(kFont) + " font-size=\"18\" font-weight=\"bold\" fill=\"#1f2937\"", title);
    // The bar count prefers the music's own bar count; without one, it uses the bars the notes and
    // chords reach.
    const int bars = picture.musicBars > 0 ? picture.musicBars : wholeBars;
    // When the picture was cut short, the header says so, as in "the first 200 of 340 bars".
    std::string facts =
        wholeBars > layout.bars
            ? "the first " + std::to_string(layout.bars) + " of " + std::to_string(bars) + " bars, "
            : std::to_string(bars) + (bars == 1 ? " bar, " : " bars, ");
    // The range names the notes played, not the free rows drawn around them.
    const auto [lowest, highest] = KeyRange(picture);
    // With no pitched notes, the range falls back to the layout's rows.
    facts += std::to_string(picture.notes.size()) +
             (picture.notes.size() == 1 ? " note, " : " notes, ") +
             NoteNameWithOctave(lowest.value_or(layout.lowKey)) + " to " +
             NoteNameWithOctave(highest.value_or(layout.highKey));
    if (pages > 1) facts += "; page " + std::to_string(page) + " of " + std::to_string(pages);
    svg.Text(kRollMargin, kRollMargin + 33,
             std::string(kFont) + " font-size=\"11\" fill=\"#6b7280\"", facts);

    // Legend at the right: a velocity ramp for each kind of note present.
    auto any = [&](RollPart part) {
        return std::any_of(picture.notes.begin(), picture.notes.end(),
                           [&](const RollNote& note) { return PartOf(note) == part; });
    };
    const bool anyMelody = any(RollPart::Melody);
    struct Ramp {
        std::string_view label;
        RollPart part;
    };
    std::vector<Ramp> ramps;
    // The chords ramp is also shown when there are no notes, so the legend is never empty.
    if (any(RollPart::Chords) || picture.notes.empty())
        ramps.push_back({"chords", RollPart::Chords});
    if (anyMelody) ramps.push_back({"melody", RollPart::Melody});
    if (any(RollPart::Bass)) ramps.push_back({"bass", RollPart::Bass});
    if (any(RollPart::Drums)) ramps.push_back({"drums", RollPart::Drums});
    constexpr double kSwatch = 11;
    constexpr int kSteps = 5;
    constexpr double kRampWidth = kSteps * kSwatch + 58;
    // The legend is right-aligned: its left edge is the width, less the margin and one ramp width
    // per ramp.
    double x = layout.width - kRollMargin - static_cast<double>(ramps.size()) * kRampWidth;
    const std::string small = std::string(kFont) + " font-size=\"10\" fill=\"#6b7280\"";
    svg.Text(x, kRollMargin + 9, small, "velocity: soft \xE2\x86\x92 loud");
    for (const Ramp& ramp : ramps) {
        for (int step = 0; step < kSteps; ++step) {
            // Five swatches at velocities 1, 32, 64, 95 and 127, from integer steps of 126 / 4.
            const int velocity = 1 + step * 126 / (kSteps - 1);
            svg.Rect(x + step * kSwatch, kRollMargin + 15, kSwatch - 1, kSwatch,
                     HexColour(NoteColour(velocity, ramp.part, false)));
        }
        svg.Text(x + kSteps * kSwatch + 4, kRollMargin + 24, small, ramp.label);
        x += kRampWidth;
    }
}

void DrawKeyboard(SvgWriter& svg, const RollLayout& layout, int system) {
    const double left = kRollMargin;
    svg.out() += "<g stroke=\"#9aa1ab\" stroke-width=\"0.5\">\n";
    // Every row is drawn white first; the black keys are then drawn narrower over them in a second
    // pass, so no white row covers one.
    for (int key = layout.highKey; key >= layout.lowKey; --key) {
        svg.Rect(left, YOfKey(layout, system, key), kRollKeyboardWidth, layout.rowHeight,
                 "#ffffff");
    }
    for (int key = layout.highKey; key >= layout.lowKey; --key) {
        if (!IsBlackKey(key)) continue;
        svg.Rect(left, YOfKey(layout, system, key) + 0.5, kRollKeyboardWidth * 0.6,
                 layout.rowHeight - 1, "#2f343b");
    }
    svg.out() += "</g>\n";
    // The label size follows the row height but stays at 9 px at most; only the C of each octave
    // is named.
    const double fontSize = std::min(9.0, layout.rowHeight - 1);
    const std::string style = std::string(kFont) + " font-size=\"" +
                              std::to_string(static_cast<int>(fontSize)) +
                              "\" fill=\"#4b5563\" text-anchor=\"end\"";
    for (int key = layout.highKey; key >= layout.lowKey; --key) {
        if (key % 12 != 0) continue;
        svg.Text(left + kRollKeyboardWidth - 3,
                 YOfKey(layout, system, key) + layout.rowHeight - 1.5, style,
                 NoteNameWithOctave(key));
    }
}

// Layers are drawn back to front: the white field, shaded rows for black keys, lines between rows,
// sixteenth-step lines, beat lines, bar lines, faint lines above the roll, and last the frame, so
// the frame lies over the line ends.
void DrawGrid(SvgWriter& svg, const RollLayout& layout, int system) {
    const int bars = BarsInSystem(layout, system);
    const double left = RollLeft();
    const double right = XOfTick(layout, system, SystemEnd(layout, system));
    const double top = RollTop(layout, system);
    const double bottom = YOfKey(layout, system, layout.lowKey) + layout.rowHeight;

    svg.Rect(left, top, right - left, bottom - top, "#ffffff");
    for (int key = layout.highKey; key >= layout.lowKey; --key) {
        if (IsBlackKey(key)) {
            svg.Rect(left, YOfKey(layout, system, key), right - left, layout.rowHeight, "#eef1f5");
        }
    }
    // Where two white keys meet (B-C, E-F) a line keeps the rows apart; the octave
    // line is the stronger.
    svg.out() += "<g stroke=\"#e2e6eb\" stroke-width=\"0.6\">\n";
    // A line under each F row separates it from the E below. The loop stops above the lowest key,
    // so no line is drawn on the frame.
    for (int key = layout.highKey; key > layout.lowKey; --key) {
        if (key % 12 == 5) {
            const double y = YOfKey(layout, system, key) + layout.rowHeight;
            svg.Line(left, y, right, y);
        }
    }
    svg.out() += "</g>\n<g stroke=\"#c3c9d1\" stroke-width=\"0.8\">\n";
    // The same for each C row and the B below it: these are the octave lines, a shade darker.
    for (int key = layout.highKey; key > layout.lowKey; --key) {
        if (key % 12 == 0) {
            const double y = YOfKey(layout, system, key) + layout.rowHeight;
            svg.Line(left, y, right, y);
        }
    }
    svg.out() += "</g>\n";

    // Each bar in its own metre: its steps counted from the system's first bar line.
    const int firstBar = system * layout.barsPerSystem;
    const int start = SystemStart(layout, system);
    // Pixels per sixteenth step, the same in every bar, since width follows ticks.
    const double step = kRollBarWidth / (kTicksPerBar / kTicksPerGridStep);
    const auto barAt = [&](int bar) {
        return layout.barTicks[static_cast<std::size_t>(firstBar + bar)];
    };
    const auto stepsOf = [&](int ticks) { return ticks / kTicksPerGridStep; };
    svg.out() += "<g stroke=\"#eceff3\" stroke-width=\"0.6\">\n";
    for (int bar = 0; bar < bars; ++bar) {
        const int stepsPerBar = stepsOf(barAt(bar + 1) - barAt(bar));
        const int stepsPerBeat =
            stepsOf(layout.beatTicks[static_cast<std::size_t>(firstBar + bar)]);
        for (int j = 0; j < stepsPerBar; ++j) {
            // Step numbers run on from the system's first bar line, so a bar in another metre
            // continues the grid where the last bar ended. Steps that fall on a beat are skipped
            // here, because the beat lines cover them.
            const int i = stepsOf(barAt(bar) - start) + j;
            if (j % stepsPerBeat != 0) svg.Line(left + i * step, top, left + i * step, bottom);
        }
    }
    svg.out() += "</g>\n<g stroke=\"#cfd5dc\" stroke-width=\"0.9\">\n";
    for (int bar = 0; bar < bars; ++bar) {
        const int stepsPerBar = stepsOf(barAt(bar + 1) - barAt(bar));
        const int stepsPerBeat =
            stepsOf(layout.beatTicks[static_cast<std::size_t>(firstBar + bar)]);
        // Beat lines start one beat into the bar, because the bar line covers the downbeat.
        for (int j = stepsPerBeat; j < stepsPerBar; j += stepsPerBeat) {
            const int i = stepsOf(barAt(bar) - start) + j;
            svg.Line(left + i * step, top, left + i * step, bottom);
        }
    }
    svg.out() += "</g>\n<g stroke=\"#7d8590\" stroke-width=\"1.2\">\n";
    // bars + 1 lines, the last one closing the system.
    for (int bar = 0; bar <= bars; ++bar) {
        const double x = XOfTick(layout, system, barAt(bar));
        svg.Line(x, top, x, bottom);
    }
    // Above the roll the bar lines run on, faintly, past the chord names to the bar
    // numbers, as in a score.
    svg.out() += "</g>\n<g stroke=\"#d5dae0\" stroke-width=\"1\">\n";
    for (int bar = 0; bar < bars; ++bar) {
        const double x = XOfTick(layout, system, barAt(bar));
        svg.Line(x, SystemTop(layout, system) + 2, x, top);
    }
    svg.out() += "</g>\n";
    // The frame has no fill, so it is opened with Open and finished by hand.
    svg.Open("rect", std::pair{"x", left}, std::pair{"y", top}, std::pair{"width", right - left},
             std::pair{"height", bottom - top});
    svg.out() += " fill=\"none\" stroke=\"#7d8590\" stroke-width=\"1.2\"/>\n";
}

void DrawBarNumbers(SvgWriter& svg, const RollLayout& layout, int system) {
    const std::string numberStyle = std::string(kFont) + " font-size=\"10\" fill=\"#6b7280\"";
    const double baseline = SystemTop(layout, system) + kBarNumberBaseline;
    for (int bar = 0; bar < BarsInSystem(layout, system); ++bar) {
        // Bar numbers count from 1 across the whole piece, not per system.
        const int number = system * layout.barsPerSystem + bar;
        svg.Text(XOfTick(layout, system, layout.barTicks[static_cast<std::size_t>(number)]) + 3,
                 baseline, numberStyle, std::to_string(number + 1));
    }
}

// A chord name to draw, and the tick it is drawn at.
struct ChordLabel {
    int tick;
    std::string_view name;
    bool continued;  // still sounding from the system before
};

// The names to write: where the chord changes, and at the first strike of each system.
// A system that opens with notes held over from the one before names their chord first,
// in parentheses, as a score repeats a chord symbol at the start of a line.
std::vector<ChordLabel> ChordLabels(const RollPicture& picture, const RollLayout& layout) {
    // A system is held over when some note starts in an earlier system and its last tick, endTick
    // - 1, falls in this one.
    std::vector<bool> heldOver(static_cast<std::size_t>(layout.systems), false);
    for (const RollNote& note : picture.notes) {
        const int last = SystemOfTick(layout, std::max(note.startTick, note.endTick - 1));
        for (int system = SystemOfTick(layout, note.startTick) + 1; system <= last; ++system) {
            heldOver[static_cast<std::size_t>(system)] = true;
        }
    }
    std::vector<ChordLabel> labels;
    std::size_t next = 0;
    for (int system = 0; system < layout.systems; ++system) {
        const int start = SystemStart(layout, system);
        const int end = SystemEnd(layout, system);
        const bool last = system == layout.systems - 1;
        std::string_view previous;
        // The held chord is named only when no new chord is struck right at the system's start;
        // `next - 1` is then the chord still sounding.
        if (heldOver[static_cast<std::size_t>(system)] && next > 0 &&
            (next == picture.chords.size() || picture.chords[next].tick > start)) {
            previous = picture.chords[next - 1].name;
            labels.push_back({start, previous, true});
        }
        // Chords must be in tick order. The last system takes every chord left, even past its end,
        // just as SystemOfTick clamps ticks into the last system. A name equal to the one before
        // it in the same system is skipped, and `previous` starts empty in each system, so every
        // system names its first chord again.
        for (; next < picture.chords.size() && (last || picture.chords[next].tick < end); ++next) {
            const RollChord& chord = picture.chords[next];
            if (chord.name == previous) continue;
            previous = chord.name;
            labels.push_back({chord.tick, chord.name, false});
        }
    }
    return labels;
}

// The song's form in the lane of the bar numbers: after a bar's number its opening repeat
// sign, the section's name and the ending's number under a bracket; a closing repeat
// sign just before its bar line.
void DrawFormMarks(SvgWriter& svg, const std::vector<RollMark>& marks, const RollLayout& layout) {
    // Marks of one tick must be adjacent, because `x` resets only when the tick changes.
    if (marks.empty()) return;
    const std::string signStyle =
        std::string(kFont) + " font-size=\"11\" fill=\"#0f766e\" stroke=\"none\"";
    const std::string nameStyle = std::string(kFont) +
                                  " font-size=\"10\" font-weight=\"bold\" fill=\"#0f766e\" "
                                  "stroke=\"none\"";
    const int end = layout.barTicks.back();
    int tick = -1;
    double x = 0;  // where the next mark of this tick starts
    svg.out() += "<g class=\"form\" stroke=\"#0f766e\" stroke-width=\"1\">\n";
    for (const RollMark& mark : marks) {
        // A closing repeat at tick t belongs to the bar that ends there, so it is placed in the
        // system of t - 1 and drawn 9 px before the line. One at a system boundary therefore
        // closes the earlier system.
        if (mark.kind == RollMarkKind::RepeatEnd) {
            if (mark.tick <= 0 || mark.tick > end) continue;
            const int system = SystemOfTick(layout, mark.tick - 1);
            if (!OnPage(layout, system)) continue;
            // At a system's end the sign closes that system, before the next one's start.
            const double at = XOfTick(layout, system, mark.tick);
            svg.Text(at - 9, SystemTop(layout, system) + kBarNumberBaseline, signStyle, ":\u2016");
            continue;
        }
        // Other marks must fall inside the drawn bars.
        if (mark.tick < 0 || mark.tick >= end) continue;
        const int system = SystemOfTick(layout, mark.tick);
        if (!OnPage(layout, system)) continue;
        const double top = SystemTop(layout, system);
        if (mark.tick != tick) {
            tick = mark.tick;
            // A one-based bar number. At a bar line the marks start after the number, which for
            // bar 12 takes 6 * 2 + 4 = 16 px beyond the usual 3.
            const int bar = BarOfTick(layout, tick) + 1;
            const bool barStart = layout.barTicks[static_cast<std::size_t>(bar - 1)] == tick;
            // After the bar's number, which is drawn at 10 px, some 6 px a digit.
            x = XOfTick(layout, system, tick) + 3 +
                (barStart ? 6.0 * static_cast<double>(std::to_string(bar).size()) + 4 : 0);
        }
        switch (mark.kind) {
            case RollMarkKind::RepeatStart:
                svg.Text(x, top + kBarNumberBaseline, signStyle, "\u2016:");
                x += 12;
                break;
            case RollMarkKind::Section:
                svg.Text(x, top + kBarNumberBaseline, nameStyle, mark.text);
                // A section name moves the next mark on by about 7 px a character, plus a 6 px
                // gap.
                x += static_cast<double>(mark.text.size()) * 7 + 6;
                break;
            case RollMarkKind::Ending: {
                // An ending's bracket: a short upright from under the baseline to the lane's top,
                // a line running right over the number, and the text inside.
                const double width = static_cast<double>(mark.text.size()) * 7 + 10;
                svg.Line(x, top + kBarNumberBaseline + 2, x, top + 2);
                svg.Line(x, top + 2, x + width + 12, top + 2);
                svg.Text(x + 3, top + kBarNumberBaseline, nameStyle, mark.text);
                x += width + 14;
                break;
            }
            case RollMarkKind::RepeatEnd:
                break;
        }
    }
    svg.out() += "</g>\n";
}

// Every strike gets a mark; names that would touch the one before move to the upper row,
// and are left out when that is taken too.
void DrawChords(SvgWriter& svg, const RollPicture& picture, const RollLayout& layout) {
    const std::string style =
        std::string(kFont) + " font-size=\"12\" font-weight=\"bold\" fill=\"#111827\"";
    const std::string heldStyle =
        std::string(kFont) + " font-size=\"12\" font-weight=\"bold\" fill=\"#8b93a0\"";
    svg.out() += "<g stroke=\"#374151\" stroke-width=\"1.2\">\n";
    // Every strike gets its mark above the roll, even one whose name is not drawn.
    for (const RollChord& chord : picture.chords) {
        const int at = SystemOfTick(layout, chord.tick);
        if (!OnPage(layout, at)) continue;
        const double x = XOfTick(layout, at, chord.tick);
        const double top = RollTop(layout, at);
        svg.Line(x, top - kStrikeMarkHeight, x, top);
    }
    svg.out() += "</g>\n";
    int system = -1;
    double lowerEnd = 0;
    double upperEnd = 0;
    // Each row remembers where its last name ends; both rows reset at each new system.
    for (const ChordLabel& label : ChordLabels(picture, layout)) {
        const int at = SystemOfTick(layout, label.tick);
        if (!OnPage(layout, at)) continue;
        if (at != system) {
            system = at;
            lowerEnd = upperEnd = 0;
        }
        std::string text;
        if (label.continued) text += '(';
        text += label.name;
        if (label.continued) text += ')';
        const double x = XOfTick(layout, at, label.tick);
        // A generous width estimate: 7.5 px per byte of text, plus the indent and 4 px. "Cmaj7"
        // takes 44.5 px, so a name struck 30 px later moves to the upper row, and is dropped if
        // the upper row is also still in use there.
        const double width =
            static_cast<double>(text.size()) * kChordCharWidth + kChordNameIndent + 4;
        double baseline = 0;
        if (x >= lowerEnd) {
            baseline = kLowerChordBaseline;
            lowerEnd = x + width;
        } else if (x >= upperEnd) {
            baseline = kUpperChordBaseline;
            upperEnd = x + width;
        } else {
            continue;
        }
        svg.Text(x + kChordNameIndent, SystemTop(layout, at) + baseline,
                 label.continued ? heldStyle : style, text);
    }
}

// Draws one piece of a note, from `from` to `to`; `tied` marks every piece after the first. The
// title shows the key, the velocity and the bar where the whole note starts.
void DrawNote(SvgWriter& svg, const RollLayout& layout, const RollNote& note, int from, int to,
              bool tied) {
    const RollBox box = RollNoteBox(layout, note.key, from, to);
    svg.Open("rect", std::pair{"x", box.x}, std::pair{"y", box.y}, std::pair{"width", box.width},
             std::pair{"height", box.height});
    svg.out() += tied ? " class=\"note tied\"" : " class=\"note\"";
    // The corner radius is at most 2 px, and less for thin rows.
    svg.Attribute("rx", std::min(2.0, box.height / 3));
    svg.Attribute("fill", HexColour(NoteColour(note.velocity, PartOf(note), false)));
    // The outline uses the same hue, darker.
    svg.Attribute("stroke", HexColour(NoteColour(note.velocity, PartOf(note), true)));
    svg.out() += " stroke-width=\"0.7\"><title>";
    std::string title = NoteNameWithOctave(note.key) + ", velocity " +
                        std::to_string(note.velocity) + ", bar " +
                        std::to_string(BarOfTick(layout, note.startTick) + 1) +
                        (PartOf(note) == RollPart::Melody ? ", melody"
                         : note.part == RollPart::Bass    ? ", bass"
                                                          : "");
    AppendText(svg.out(), title);
    svg.out() += "</title></rect>\n";
}

// The lane of drum hits under a system's keys, named at the keyboard.
void DrawDrumLane(SvgWriter& svg, const RollLayout& layout, int system) {
    // The lane lies directly under the lowest key's row and runs to the system's last bar line.
    const double top = YOfKey(layout, system, layout.lowKey) + layout.rowHeight;
    const double right = XOfTick(layout, system, SystemEnd(layout, system));
    svg.Rect(RollLeft(), top, right - RollLeft(), layout.drumLane, "#f3f0f7");
    svg.Text(kRollMargin + 2, top + layout.drumLane - 4,
             std::string(kFont) + " font-size=\"9\" fill=\"#6b7280\"", "drums");
}

// The keyboard, the grid and the drum lane of a system: what does not depend on the
// system's place in the piece.
void DrawSystemBackground(SvgWriter& svg, const RollLayout& layout, int system) {
    DrawKeyboard(svg, layout, system);
    DrawGrid(svg, layout, system);
    // The drum lane is drawn only when the layout reserves one, which LayOutRoll does when any
    // drum hit is present.
    if (layout.drumLane > 0) DrawDrumLane(svg, layout, system);
}

// A drum hit: a short mark in the lane under the keys, at the height of no key.
void DrawDrumHit(SvgWriter& svg, const RollLayout& layout, const RollNote& note) {
    // Only the start tick is used: every hit is a 3 px mark, inset 2 px from the lane's top and
    // bottom, in the system where it starts.
    const int system = SystemOfTick(layout, note.startTick);
    const double y = YOfKey(layout, system, layout.lowKey) + layout.rowHeight + 2;
    svg.Open("rect", std::pair{"x", XOfTick(layout, system, note.startTick)}, std::pair{"y", y},
             std::pair{"width", 3.0}, std::pair{"height", layout.drumLane - 4});
    svg.out() += " class=\"hit\"";
    svg.Attribute("fill", HexColour(NoteColour(note.velocity, RollPart::Drums, false)));
    svg.out() += "><title>";
    AppendText(svg.out(), "drum key " + std::to_string(note.key) + ", velocity " +
                              std::to_string(note.velocity) + ", bar " +
                              std::to_string(BarOfTick(layout, note.startTick) + 1));
    svg.out() += "</title></rect>\n";
}

}  // namespace

std::vector<RollNote> PairRollNotes(const EventList& events,
                                    const std::vector<bool>& melodyStrikes) {
    // Pairs each note-on with the next ending event of the same channel and key, first in, first
    // out, so overlapping notes on one key end in the order they began.
    std::vector<RollNote> notes;
    std::array<std::deque<std::size_t>, 128> open;
    std::map<int, std::deque<std::size_t>> openOnOtherChannels;  // a band's other parts
    int lastTick = 0;
    for (const NoteEvent& event : events) {
        // The last tick of any event, kept even for skipped keys; notes that never end run to it.
        lastTick = std::max(lastTick, static_cast<int>(event.tick));
        // Keys above 127 are skipped entirely.
        if (event.key > kHighestKey) continue;
        const int channel = event.status & 0x0F;
        // Channel 0 uses a fixed array of 128 queues. Other channels share a map keyed by channel
        // * 128 + key, so channel 1, key 40 is queue 168.
        std::deque<std::size_t>& waiting =
            channel == 0 ? open[event.key] : openOnOtherChannels[channel * 128 + event.key];
        // A note-on with velocity 0 counts as an ending, as does any other event while a note is
        // waiting.
        const bool on = (event.status & 0xF0) == kNoteOn && event.velocity > 0;
        if (on) {
            // A note is marked melody when its strike is listed in melodyStrikes; notes on the
            // melody channel always are.
            const bool melody =
                event.strikeIndex >= 0 &&
                static_cast<std::size_t>(event.strikeIndex) < melodyStrikes.size() &&
                melodyStrikes[static_cast<std::size_t>(event.strikeIndex)];
            waiting.push_back(notes.size());
            // Channel 1 is bass, 2 melody, 9 drums, and any other channel chords.
            const RollPart part = channel == 1   ? RollPart::Bass
                                  : channel == 2 ? RollPart::Melody
                                  : channel == 9 ? RollPart::Drums
                                                 : RollPart::Chords;
            // An endTick of -1 marks a note still open; the loop after the scan fills it in.
            notes.push_back({event.tick, -1, event.key, event.velocity,
                             melody || part == RollPart::Melody, part});
        } else if (!waiting.empty()) {
            notes[waiting.front()].endTick = event.tick;
            waiting.pop_front();
        }
    }
    for (RollNote& note : notes) {
        // Notes with no ending run to the last event's tick.
        if (note.endTick < 0) note.endTick = std::max(lastTick, note.startTick);
    }
    return notes;
}

RollLayout LayOutRoll(const RollPicture& picture) {
    RollLayout layout;
    // With no notes, the rows span keys 60 to 72.
    if (picture.notes.empty()) {
        layout.lowKey = 60;
        layout.highKey = 72;
    } else {
        layout.lowKey = kHighestKey;
        layout.highKey = kLowestKey;
        for (const RollNote& note : picture.notes) {
            // Drum hits reserve the drum lane and play no part in the key range.
            if (note.part == RollPart::Drums) {
                layout.drumLane = kRollDrumLaneHeight;
                continue;
            }
            layout.lowKey = std::min(layout.lowKey, note.key);
            layout.highKey = std::max(layout.highKey, note.key);
        }
        // With only drum hits, the rows are the same default as with no notes.
        if (layout.lowKey > layout.highKey) {  // drums alone
            layout.lowKey = 60;
            layout.highKey = 72;
        }
        // One free row above and below, so no note sits on the frame.
        layout.lowKey = std::max(kLowestKey, layout.lowKey - 1);
        layout.highKey = std::min(kHighestKey, layout.highKey + 1);
    }
    // Short ranges grow one key up, then one down, until there are 15 rows: notes from 60 to 64
    // pad to 59-65, then grow to 55-69. At the top or bottom of the MIDI range, only the other
    // side grows.
    while (layout.highKey - layout.lowKey + 1 < kMinimumRows) {
        if (layout.highKey < kHighestKey) ++layout.highKey;
        if (layout.highKey - layout.lowKey + 1 < kMinimumRows && layout.lowKey > kLowestKey) {
            --layout.lowKey;
        }
    }
    const int rows = layout.highKey - layout.lowKey + 1;
    // The row height in pixels shrinks for wide ranges: 10 for up to 40 rows, 8 for up to 64, and
    // 6 beyond.
    layout.rowHeight = rows <= 40 ? 10 : rows <= 64 ? 8 : 6;
    layout.ticksPerBar = picture.metre.TicksPerBar();
    layout.ticksPerBeat = picture.metre.ColumnsPerBeat() * kTicksPerColumn;
    layout.bars = BarsOf(picture);
    LayBars(picture, layout.bars, layout.barTicks, layout.beatTicks);
    // Each system holds barsPerSystem bars and the last holds the rest, so the count rounds up.
    layout.systems = (layout.bars + layout.barsPerSystem - 1) / layout.barsPerSystem;
    // The width fits the longest system in ticks, plus the margins and the keyboard, and is never
    // below kMinimumWidth.
    int widest = 0;  // in ticks
    for (int system = 0; system < layout.systems; ++system) {
        widest = std::max(widest, SystemEnd(layout, system) - SystemStart(layout, system));
    }
    layout.width = std::max(kMinimumWidth, 2 * kRollMargin + kRollKeyboardWidth +
                                               widest * (kRollBarWidth / kTicksPerBar));
    // By default one page holds every system; DrawPianoRollPages narrows this per page.
    layout.pageSystems = layout.systems;
    // The SystemTop of the system after the last gives the bottom, less the trailing gap, plus the
    // margin.
    layout.height = SystemTop(layout, layout.systems) - kRollSystemGap + kRollMargin;
    return layout;
}

int BarOfTick(const RollLayout& layout, int tick) {
    // A binary search among the bar lines: the bar is the one whose line is the last at or before
    // `tick`, and ticks before 0 count as bar 0.
    const auto after = std::upper_bound(layout.barTicks.begin(), layout.barTicks.end(), tick);
    if (after != layout.barTicks.end()) {
        return std::max(0, static_cast<int>(after - layout.barTicks.begin()) - 1);
    }
    // Past the last bar line the bars run on in the last bar's metre.
    const int end = layout.barTicks.back();
    // With bars = 4 and a last bar of P ticks, a tick 1.5 P past the end falls in bar 4 + 1 = 5,
    // counting from zero. BarsOf returns at least 1, so there are always two bar lines to measure.
    const int ticksPerBar = end - layout.barTicks[layout.barTicks.size() - 2];
    return layout.bars + (tick - end) / ticksPerBar;
}

int SystemOfTick(const RollLayout& layout, int tick) {
    // Clamped, so any tick past the last system, such as a note's end, belongs to the last system.
    return std::clamp(BarOfTick(layout, tick) / layout.barsPerSystem, 0, layout.systems - 1);
}

double RollLeft() {
    return kRollMargin + kRollKeyboardWidth;
}

// The system comes from the start tick only, so a box reaching past its system's end runs on past
// the frame; DrawPage cuts notes at system ends before asking. The box is inset half a pixel and
// is a pixel shorter than the row, leaving a gap between notes on neighbouring keys.
RollBox RollNoteBox(const RollLayout& layout, int key, int tick, int endTick) {
    const int system = SystemOfTick(layout, tick);
    RollBox box;
    box.x = XOfTick(layout, system, tick);
    box.width = std::max(kMinimumNoteWidth, XOfTick(layout, system, endTick) - box.x);
    box.y = YOfKey(layout, system, key) + 0.5;
    box.height = layout.rowHeight - 1;
    return box;
}

namespace {

// One page: the header, then the systems layout.firstSystem onwards.
std::string DrawPage(const RollPicture& picture, const RollLayout& layout, int wholeBars, int page,
                     int pages) {
    SvgWriter svg;
    const int first = layout.firstSystem;
    const int end = first + layout.pageSystems;
    // A size guess: this page's share of the notes at about 220 bytes each, plus about 600 bytes
    // per system.
    svg.out().reserve(4096 + picture.notes.size() * 220 / static_cast<std::size_t>(pages) +
                      static_cast<std::size_t>(layout.pageSystems) * 600);
    svg.out() += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg.Open("svg", std::pair{"width", layout.width}, std::pair{"height", layout.height});
    svg.out() += " viewBox=\"0 0 ";
    AppendNumber(svg.out(), layout.width);
    svg.out() += ' ';
    AppendNumber(svg.out(), layout.height);
    svg.out() += "\" xmlns=\"http://www.w3.org/2000/svg\"";
    // Every full system has the same keyboard, grid and drum lane: drawn once and placed
    // where each system stands, a long piece's picture stays small and quick to draw.
    const bool shared = layout.pageSystems > 1;
    // The xlink namespace is declared only when <use> elements may follow.
    if (shared) svg.out() += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    svg.out() += ">\n";
    svg.Rect(0, 0, layout.width, layout.height, "#fbfbfa");
    DrawHeader(svg, picture, layout, wholeBars, page, pages);
    if (shared) {
        svg.out() += "<defs>\n<g id=\"system\">\n";
        // The shared background is drawn at the first system's place; each <use> moves it down by
        // the difference between the system tops.
        DrawSystemBackground(svg, layout, first);
        svg.out() += "</g>\n</defs>\n";
    }
    for (int system = first; system < end; ++system) {
        // Short systems, and systems whose bars differ in length or beat from the first, are drawn
        // in full.
        if (shared && BarsInSystem(layout, system) == layout.barsPerSystem &&
            SameBars(layout, system, first)) {
            svg.out() += "<use xlink:href=\"#system\"";
            svg.Attribute("y", SystemTop(layout, system) - SystemTop(layout, first));
            svg.out() += "/>\n";
        } else {
            DrawSystemBackground(svg, layout, system);
        }
        // Bar numbers differ from system to system, so they are drawn for each one, outside the
        // shared group.
        DrawBarNumbers(svg, layout, system);
    }
    DrawChords(svg, picture, layout);
    DrawFormMarks(svg, picture.marks, layout);

    for (const RollNote& note : picture.notes) {
        if (note.part == RollPart::Drums) {
            // A drum hit is drawn only on the page of the system it starts in.
            if (OnPage(layout, SystemOfTick(layout, note.startTick))) {
                DrawDrumHit(svg, layout, note);
            }
            continue;
        }
        // A note held into the next page goes on there as a tied one.
        int from = note.startTick;
        bool tied = false;
        // The note is cut at each system's end and carried on as a tied piece in the next system.
        // The last system takes the rest of the note, so the loop ends even when the note runs
        // past the last bar line, and a zero-length note is still drawn once.
        do {
            const int system = SystemOfTick(layout, from);
            const int systemEnd = SystemEnd(layout, system);
            const int to =
                system == layout.systems - 1 ? note.endTick : std::min(note.endTick, systemEnd);
            if (OnPage(layout, system)) DrawNote(svg, layout, note, from, to, tied);
            from = to;
            tied = true;
        } while (from < note.endTick);
    }
    svg.out() += "</svg>\n";
    // The buffer is moved out rather than copied.
    return std::move(svg.out());
}

}  // namespace

std::string DrawPianoRoll(const RollPicture& whole) {
    // wholeBars counts the bars of the full piece, so the header can say how much of it was left
    // out when the picture is cut to kMaxRollBars.
    const int wholeBars = BarsOf(whole);
    RollPicture trimmed;
    if (wholeBars > kMaxRollBars) trimmed = FirstBars(whole, kMaxRollBars);
    const RollPicture& picture = wholeBars > kMaxRollBars ? trimmed : whole;
    return DrawPage(picture, LayOutRoll(picture), wholeBars, 1, 1);
}

std::vector<std::string> DrawPianoRollPages(const RollPicture& whole) {
    const int wholeBars = BarsOf(whole);
    RollPicture trimmed;
    if (wholeBars > kMaxRollBars) trimmed = FirstBars(whole, kMaxRollBars);
    const RollPicture& picture = wholeBars > kMaxRollBars ? trimmed : whole;
    const RollLayout layout = LayOutRoll(picture);
    // Each page holds kRollSystemsPerPage systems, and the page count rounds up: with 4 a page, 9
    // systems make 3 pages, the last holding 1 system.
    const int pages = (layout.systems + kRollSystemsPerPage - 1) / kRollSystemsPerPage;
    // A single page is drawn exactly as DrawPianoRoll draws it.
    if (pages == 1) return {DrawPage(picture, layout, wholeBars, 1, 1)};
    std::vector<std::string> out;
    for (int page = 0; page < pages; ++page) {
        // Each page copies the whole layout and changes only its first system, its system count
        // and its height, so bar ticks, width and key rows stay the same on every page.
        RollLayout part = layout;
        part.firstSystem = page * kRollSystemsPerPage;
        part.pageSystems = std::min(kRollSystemsPerPage, layout.systems - part.firstSystem);
        part.height =
            SystemTop(part, part.firstSystem + part.pageSystems) - kRollSystemGap + kRollMargin;
        out.push_back(DrawPage(picture, part, wholeBars, page + 1, pages));
    }
    return out;
}

// Octave numbers follow key / 12 - 2, so key 60 is in octave 3, one below the octave that the
// MusicXML score writes for the same key.
std::string NoteNameWithOctave(int key) {
    return std::string(NoteNameList[static_cast<std::size_t>(key % 12)]) +
           std::to_string(key / 12 - 2);
}
