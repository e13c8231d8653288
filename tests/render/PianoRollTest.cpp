/*
 * Tests the piano-roll renderer. It pairs note events into roll notes, lays out the key range,
 * bars and systems (metre changes included), places note boxes, and draws the SVG with its notes,
 * chord names, title, header and pages. The layout functions are checked directly and also used to
 * predict the coordinates DrawPianoRoll must write, so a drawing test recomputes a box with
 * RollNoteBox and looks for the same numbers in the rect tag. The cases count 96 ticks to a
 * quarter note and 384 to a 4/4 bar.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdfile/Grid.h"
#include "render/PianoRoll.h"

namespace {

// Counts each start position of part, stepping one character past each match, so overlapping
// matches count too.
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The NoteEvent fields as filled here are tick, strike, key, event kind and velocity.
NoteEvent On(int tick, int key, int velocity, int strike) {
    return {tick, strike, static_cast<std::uint8_t>(key), kNoteOn,
            static_cast<std::uint8_t>(velocity)};
}

NoteEvent Off(int tick, int key, int strike) {
    return {tick, strike, static_cast<std::uint8_t>(key), kNoteOff, 0};
}

// The start tag of the first rect whose title begins with `title`.
std::string RectWithTitle(const std::string& svg, const std::string& title) {
    // Backs up from the title to the nearest preceding "<rect", so the result runs from the rect's
    // start tag up to its title and holds all of its attributes.
    const std::size_t at = svg.find("<title>" + title);
    if (at == std::string::npos) return "";
    const std::size_t open = svg.rfind("<rect", at);
    return svg.substr(open, at - open);
}

// std::to_string writes six decimals. Trimming trailing zeros and then a bare point gives the
// short form the drawing tests expect, as 12.500000 becomes 12.5 and 40.000000 becomes 40.
std::string Number(double value) {
    std::string text = std::to_string(value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

TEST(PairRollNotes, PairsEachStartWithTheFirstLaterStopOfItsKey) {
    const EventList events = {On(0, 60, 80, 0),           On(0, 64, 90, 0), Off(96, 60, 0),
                              On(96, 60, 70, 1),          Off(192, 60, 1),  Off(192, 64, 0),
                              {200, 2, 67, kNoteOn, 100},  // never released
                              {210, 2, 67, kNoteOn, 0},    // velocity 0 stops it
                              On(300, 72, 50, 3)};         // never released
    // Each start pairs with the next stop on its key, so key 60 played twice gives two notes. A
    // note-on with velocity 0 counts as a stop, and a start never stopped ends where it began, 300
    // to 300.
    const std::vector<RollNote> expected = {
        {0, 96, 60, 80, false},     {0, 192, 64, 90, false},   {96, 192, 60, 70, true},
        {200, 210, 67, 100, false}, {300, 300, 72, 50, false},
    };
    // The flags are indexed by strike and set the last field of that strike's notes. Only strike 1
    // is true; strike 3, past the end of the list, gets false.
    EXPECT_EQ(PairRollNotes(events, {false, true, false}), expected);
}

TEST(LayOutRoll, RangeBarsAndSystems) {
    // Key 60 alone is centred in fifteen rows, 53 to 67. Keys 30 and 90 get one free row each
    // side, 29 to 91, while 0 and 127 stay at the keyboard's ends. A note ending at tick 1536
    // fills exactly four bars of 384 and one tick more makes five. At four bars a system, five
    // bars need two systems and 41 bars need 11.
    const struct {
        const char* what;
        std::vector<RollNote> notes;
        int lowKey, highKey, bars, systems;
    } cases[] = {
        {"nothing: one octave around C3", {}, 59, 73, 1, 1},
        {"one key grows to fifteen rows", {{0, 96, 60, 80, false}}, 53, 67, 1, 1},
        {"a wide range keeps a free row each side",
         {{0, 96, 30, 80, false}, {0, 96, 90, 80, false}},
         29,
         91,
         1,
         1},
        {"the edges of the keyboard",
         {{0, 96, 0, 80, false}, {0, 96, 127, 80, false}},
         0,
         127,
         1,
         1},
        {"ending on a bar line adds no bar", {{0, 384 * 4, 60, 80, false}}, 53, 67, 4, 1},
        {"five bars wrap into two systems", {{0, 384 * 4 + 1, 60, 80, false}}, 53, 67, 5, 2},
        {"long", {{384 * 40, 384 * 41, 60, 80, false}}, 53, 67, 41, 11},
    };
    for (const auto& c : cases) {
        // The picture is title, notes and chords, here with an empty title and no chords.
        const RollLayout layout = LayOutRoll({"", c.notes, {}});
        EXPECT_EQ(layout.lowKey, c.lowKey) << c.what;
        EXPECT_EQ(layout.highKey, c.highKey) << c.what;
        EXPECT_EQ(layout.bars, c.bars) << c.what;
        EXPECT_EQ(layout.systems, c.systems) << c.what;
    }
}

// Bars follow the metre in force at their start: a change that falls inside a bar takes
// over at the next bar line; a system is as wide as its bars, the picture as its widest.
TEST(LayOutRoll, BarsFollowTheMetreChanges) {
    const Metre waltz{3, 4};
    const Metre sixEight{6, 8};
    // barTicks holds each bar's start plus the end of the last bar, one entry more than bars.
    // beatTicks holds each bar's beat length: 96 for quarter beats, 144 for 6/8 counted in dotted
    // quarters. A change at tick 500 lies in the bar from 384 to 768, so it starts at 768, and a
    // note ending at 769 needs only one 288-tick bar of 3/4.
    const struct {
        const char* what;
        std::vector<RollMetreChange> changes;
        int lastTick;
        std::vector<int> barTicks;
        std::vector<int> beatTicks;
    } cases[] = {
        {"none", {}, 384 * 2, {0, 384, 768}, {96, 96}},
        {"4/4 to 3/4", {{768, waltz}}, 768 + 288 * 2, {0, 384, 768, 1056, 1344}, {96, 96, 96, 96}},
        {"a change inside a bar waits for its end",
         {{500, waltz}},
         768 + 1,
         {0, 384, 768, 1056},
         {96, 96, 96}},
        {"6/8 felt in two", {{384, sixEight}}, 384 + 288, {0, 384, 672}, {96, 144}},
    };
    for (const auto& c : cases) {
        RollPicture picture{"", {{0, c.lastTick, 60, 80, false}}, {}};
        picture.metreChanges = c.changes;
        const RollLayout layout = LayOutRoll(picture);
        EXPECT_EQ(layout.bars, static_cast<int>(c.beatTicks.size())) << c.what;
        EXPECT_EQ(layout.barTicks, c.barTicks) << c.what;
        EXPECT_EQ(layout.beatTicks, c.beatTicks) << c.what;
        // A tick past the last bar line counts on in the last bar's metre.
        const int last = c.barTicks.back();
        const int lastBar = last - c.barTicks[c.barTicks.size() - 2];
        // BarOfTick counts from 0. In the "none" case the last bar line is 768 and the last bar is
        // 384 ticks long, so tick 1152 gives 3, one past the two bars.
        EXPECT_EQ(BarOfTick(layout, last + lastBar), layout.bars + 1) << c.what;
        // The tick before the second bar line still lies in bar 0.
        EXPECT_EQ(BarOfTick(layout, c.barTicks[1] - 1), 0) << c.what;
    }
    // Four bars of 4/4 and then 3/4: the second system is narrower, the picture is as wide
    // as the first.
    RollPicture picture{"", {{0, 384 * 4 + 288 * 4, 60, 80, false}}, {}};
    picture.metreChanges = {{384 * 4, waltz}};
    const RollLayout layout = LayOutRoll(picture);
    EXPECT_EQ(layout.systems, 2);
    // The first system's four 4/4 bars set the width; four 3/4 bars are only three quarters as
    // wide.
    EXPECT_DOUBLE_EQ(layout.width, 2 * kRollMargin + kRollKeyboardWidth + 4 * kRollBarWidth);
    EXPECT_EQ(SystemOfTick(layout, 384 * 4), 1);
    // Tick 1536 + 288 starts the second 3/4 bar of the second system, one 3/4 bar, 0.75 of a 4/4
    // bar's width, from its left edge.
    EXPECT_DOUBLE_EQ(RollNoteBox(layout, 60, 384 * 4 + 288, 384 * 4 + 576).x,
                     kRollMargin + kRollKeyboardWidth + kRollBarWidth * 0.75);
}

TEST(RollNoteBox, PlacesBeatsAndKeysOnTheGrid) {
    const RollPicture picture{"", {{0, 384 * 8, 60, 80, false}, {0, 96, 72, 80, false}}, {}};
    const RollLayout layout = LayOutRoll(picture);
    // Keys 60 to 72 with a free row each side give 59 to 73, exactly fifteen rows.
    ASSERT_EQ(layout.highKey, 73);
    // Bar 1, beat 1 starts at the roll's left edge; a quarter note is a quarter bar wide.
    const RollBox first = RollNoteBox(layout, 72, 0, 96);
    EXPECT_DOUBLE_EQ(first.x, kRollMargin + kRollKeyboardWidth);
    EXPECT_DOUBLE_EQ(first.width, kRollBarWidth / 4);
    // Key 72 is one row below highKey 73, so its box sits one row under the top of the rows, which
    // come after margin, header and lanes. The half-unit inset and the height one less than a row
    // leave a gap between neighbouring boxes.
    EXPECT_DOUBLE_EQ(first.y,
                     kRollMargin + kRollHeaderHeight + kRollLanesHeight + layout.rowHeight + 0.5);
    EXPECT_DOUBLE_EQ(first.height, layout.rowHeight - 1);
    // Bar 6, beat 2 lies in the second system, one bar and one beat in.
    const RollBox later = RollNoteBox(layout, 72, 384 * 5 + 96, 384 * 5 + 192);
    EXPECT_DOUBLE_EQ(later.x, first.x + kRollBarWidth * 1.25);
    EXPECT_GT(later.y, first.y + (layout.highKey - layout.lowKey + 1) * layout.rowHeight);
}

TEST(DrawPianoRoll, OneNoteRectPerNoteAtItsBox) {
    const RollPicture picture{"Test",
                              {{0, 96, 60, 80, false},
                               {96, 192, 64, 127, false},
                               {192, 384, 67, 20, true},
                               {384, 384 * 6, 48, 80, false}},  // runs into the second system
                              {{0, "C"}, {384, "C/E"}}};
    const std::string svg = DrawPianoRoll(picture);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // The count includes the closing quote, so "note tied" rects are not counted. The note from
    // 384 to 2304 crosses into the second system, where its continuation is the one tied rect.
    EXPECT_EQ(Count(svg, "class=\"note\""), 4);
    EXPECT_EQ(Count(svg, "class=\"note tied\""), 1);
    EXPECT_EQ(Count(svg, "<svg "), 1);
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);

    const RollLayout layout = LayOutRoll(picture);
    const RollBox box = RollNoteBox(layout, 64, 96, 192);
    // The title gives the key name, the velocity and the bar counted from 1.
    const std::string rect = RectWithTitle(svg, "E3, velocity 127, bar 1");
    EXPECT_NE(rect.find("x=\"" + Number(box.x) + "\""), std::string::npos) << rect;
    EXPECT_NE(rect.find("y=\"" + Number(box.y) + "\""), std::string::npos) << rect;
    EXPECT_NE(rect.find("width=\"" + Number(box.width) + "\""), std::string::npos) << rect;
    EXPECT_NE(rect.find("height=\"" + Number(box.height) + "\""), std::string::npos) << rect;
    // Melody notes take their own colour, loud notes a deeper one than soft.
    const std::string melody = RectWithTitle(svg, "G3, velocity 20, bar 1, melody");
    ASSERT_NE(melody, "");
    // Takes the seven characters after fill=" as the colour to compare.
    const auto fill = [](const std::string& tag) {
        const std::size_t at = tag.find("fill=\"");
        return tag.substr(at + 6, 7);
    };
    EXPECT_NE(fill(melody), fill(rect));
    // C3 at velocity 80 against E3 at 127 shows velocity changes the colour.
    EXPECT_NE(fill(RectWithTitle(svg, "C3, velocity 80")), fill(rect));
    // "C/E" is escaped; the held C3 of the second system names its chord again there.
    EXPECT_NE(svg.find(">C/E</text>"), std::string::npos);
    // Parentheses mark a chord named again for a note held into a later system.
    EXPECT_NE(svg.find(">(C/E)</text>"), std::string::npos);
}

TEST(DrawPianoRoll, NamesAChordWhereItChanges) {
    RollPicture picture;
    // Eight strikes 48 ticks apart, four under Em7 then four under A9; each name must appear once,
    // at its first strike.
    for (int strike = 0; strike < 8; ++strike) {
        picture.notes.push_back({strike * 48, strike * 48 + 24, 60, 80, false});
        picture.chords.push_back({strike * 48, strike < 4 ? "Em7" : "A9"});
    }
    const std::string svg = DrawPianoRoll(picture);
    EXPECT_EQ(Count(svg, ">Em7</text>"), 1);
    EXPECT_EQ(Count(svg, ">A9</text>"), 1);
}

TEST(DrawPianoRoll, TitleIsAlwaysWellFormedText) {
    const struct {
        std::string title;
        std::string written;
    } cases[] = {
        {"Song <1> & \"2\"", ">Song &lt;1&gt; &amp; &quot;2&quot;</text>"},
        {"Caf\xC3\xA9 \xE2\x99\xAA", ">Caf\xC3\xA9 \xE2\x99\xAA</text>"},
        {"Latin-1 caf\xE9", ">Latin-1 caf?</text>"},
        {"tab\there\x01", ">tab?here?</text>"},
        {"cut \xE2\x99",
         ">cut ?"
         "?</text>"},
        {"", ">Untitled</text>"},
    };
    for (const auto& c : cases) {
        const std::string svg = DrawPianoRoll({c.title, {{0, 96, 60, 80, false}}, {}});
        EXPECT_NE(svg.find(c.written), std::string::npos) << c.title;
    }
}

TEST(DrawPianoRoll, ShowsTheFirstBarsOfAVeryLongPiece) {
    // The tick of the last bar line that can be drawn.
    const int end = kMaxRollBars * kTicksPerBar;
    const RollPicture picture{"",
                              {{0, 96, 60, 80, false},
                               {end - 96, end + 96, 62, 80, false},  // cut at the last bar line
                               {end + 384, end + 480, 64, 80, false}},
                              {{0, "C"}, {end + 384, "Em"}}};
    const std::string svg = DrawPianoRoll(picture);
    // The first note and the one cut at end are drawn, while the note past end and its Em chord
    // are not. The header still counts 2050 bars, since the last note ends inside the second bar
    // past the limit.
    EXPECT_EQ(Count(svg, "class=\"note\""), 2);
    EXPECT_EQ(svg.find(">Em</text>"), std::string::npos);
    EXPECT_NE(svg.find("the first 2048 of 2050 bars, 2 notes"), std::string::npos);
}

TEST(DrawPianoRoll, HeaderNamesThePieceAndTheNotesPlayed) {
    RollPicture longer{"", {{0, 17 * 384 - 20, 60, 80, false}}, {}};
    longer.musicBars = 16;  // drawn over 17 bars, as a render that starts one bar late
    // D1 to G4 are keys 38 and 79 themselves, not the padded row range. The drum note on key 36
    // counts as a note but is left out of the range.
    const struct {
        const char* what;
        RollPicture picture;
        std::string facts;
    } cases[] = {
        {"the range is the notes', not the free rows around them",
         {"", {{0, 96, 38, 80, false}, {96, 192, 79, 80, false}}, {}},
         "1 bar, 2 notes, D1 to G4"},
        {"one key, drawn on fifteen rows",
         {"", {{0, 96, 60, 80, false}}, {}},
         "1 bar, 1 note, C3 to C3"},
        {"the drums have no key",
         {"", {{0, 96, 62, 80, false}, {0, 96, 36, 80, false, RollPart::Drums}}, {}},
         "1 bar, 2 notes, D3 to D3"},
        {"the music's bars, not the bars drawn", longer, "16 bars, 1 note, C3 to C3"},
    };
    for (const auto& c : cases) {
        const std::string svg = DrawPianoRoll(c.picture);
        EXPECT_NE(svg.find(">" + c.facts + "</text>"), std::string::npos) << c.what;
    }
}

TEST(DrawPianoRollPages, ALongPieceIsPagesOfSixteenSystems) {
    // One page holds kRollSystemsPerPage systems of four 4/4 bars.
    const int pageTicks = kRollSystemsPerPage * 4 * kTicksPerBar;
    // A note held from the first page into the second, and a note on the second.
    const RollPicture picture{"",
                              {{pageTicks - 96, pageTicks + 96, 60, 80, false},
                               {pageTicks + 384, pageTicks + 480, 64, 80, false}},
                              {{pageTicks - 96, "C"}, {pageTicks + 384, "Em"}}};
    const std::vector<std::string> pages = DrawPianoRollPages(picture);
    ASSERT_EQ(pages.size(), 2u);
    // The held note is a plain note on page one and a tied continuation on page two, which also
    // names its chord C again in parentheses.
    EXPECT_EQ(Count(pages[0], "class=\"note\""), 1);
    EXPECT_EQ(Count(pages[0], "class=\"note tied\""), 0);
    EXPECT_EQ(Count(pages[1], "class=\"note\""), 1);
    EXPECT_EQ(Count(pages[1], "class=\"note tied\""), 1);
    EXPECT_EQ(Count(pages[0], ">C</text>"), 1);
    EXPECT_EQ(Count(pages[1], ">Em</text>"), 1);
    EXPECT_EQ(Count(pages[1], ">(C)</text>"), 1);  // held over, named again
    // The second page starts at the top with its own systems: the whole picture in one
    // file is as tall as the two pages without the second's header.
    const RollLayout whole = LayOutRoll(picture);
    EXPECT_EQ(whole.systems, kRollSystemsPerPage + 1);
    const std::string height = "height=\"";
    const auto heightOf = [&](const std::string& svg) {
        // Reads the first height attribute in the text, the root svg element's.
        const std::size_t at = svg.find(height) + height.size();
        return std::stod(svg.substr(at, svg.find('"', at) - at));
    };
    // Page two repeats a top margin and the header, and page one ends with a bottom margin. The
    // whole picture has neither; it has one system gap between those systems instead.
    EXPECT_DOUBLE_EQ(heightOf(pages[0]) + heightOf(pages[1]) - kRollMargin - kRollHeaderHeight +
                         kRollSystemGap - kRollMargin,
                     whole.height);
    // A piece of one page is drawn as it always was.
    const RollPicture shorter{"", {{0, 96, 60, 80, false}}, {{0, "C"}}};
    // A piece that fits one page gives a single page equal to DrawPianoRoll's output.
    EXPECT_EQ(DrawPianoRollPages(shorter), std::vector<std::string>{DrawPianoRoll(shorter)});
}

TEST(NoteNameWithOctave, SixtyIsC3) {
    // Key 60 is C3 in this naming, so key 0 is C-2 and key 127 is G8; black keys take flat names.
    EXPECT_EQ(NoteNameWithOctave(60), "C3");
    EXPECT_EQ(NoteNameWithOctave(61), "Db3");
    EXPECT_EQ(NoteNameWithOctave(0), "C-2");
    EXPECT_EQ(NoteNameWithOctave(127), "G8");
}
