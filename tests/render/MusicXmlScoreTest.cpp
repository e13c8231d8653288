/*
 * Renders small pieces to a MusicXML score and reads the score back. The checks cover how columns
 * of the note grid become note values and ties, that chord names survive the reader, and that
 * title, metre, tempo, pitches and band staves are written. Each piece is built with the shared
 * test helpers and rendered with a fixed random seed before MusicXmlScoreOf turns it into a score.
 * Notation flattens one part into a short text, so each grid case compares a single string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "charts/MusicXml.h"
#include "charts/Xml.h"
#include "harmony/ChordTypes.h"
#include "render/BandTypes.h"
#include "render/MusicXmlScore.h"
#include "render/RenderDriver.h"

using rendertest::MakeFile;
using rendertest::Piece;

namespace {

std::string ScoreOf(const ParsedFile& file) {
    // A fixed seed makes RenderEvents return the same events on each run, so the expected scores
    // stay put.
    Random random(3);
    return MusicXmlScoreOf(file, RenderEvents(file, random));
}

// A part's notes and rests, measure by measure, as "8q" (8 columns, a quarter; w, h, q,
// e, s, t from whole to 32nd), "12q." (dotted), "r" before the value for a rest, "~" after it for a
// tie into the next note,
// "/" between measures; the notes of a chord count once.
std::string Notation(const std::string& score, std::size_t partIndex = 0) {
    // The sentinel strings "unreadable" and "no part" never equal a real notation, so a bad score
    // fails the comparison with a readable value instead of crashing.
    const std::optional<XmlElement> root = ReadXml(score);
    if (!root) return "unreadable";
    std::vector<const XmlElement*> parts;
    for (const XmlElement& child : root->children) {
        if (child.name == "part") parts.push_back(&child);
    }
    if (partIndex >= parts.size()) return "no part";
    std::string text;
    for (const XmlElement& measure : parts[partIndex]->children) {
        if (!text.empty()) text += "/";
        std::string bar;
        for (const XmlElement& note : measure.children) {
            // Notes marked with a chord child share the duration of the note before them, so
            // counting them would repeat that value.
            if (note.name != "note" || note.Child("chord") != nullptr) continue;
            if (!bar.empty()) bar += " ";
            if (note.Child("rest") != nullptr) bar += "r";
            bar += note.ChildText("duration");
            const std::string type = note.ChildText("type");
            // The first letter of the type gives w, h, q and e; "16th" and "32nd" start with
            // digits, so they get letters of their own. A whole-bar rest with no type adds nothing
            // after its duration, as "r32" in the last case.
            bar += type == "16th" ? "s" : type == "32nd" ? "t" : type.substr(0, 1);
            if (note.Child("dot") != nullptr) bar += ".";
            for (const XmlElement& tie : note.children) {
                if (tie.name == "tie" && tie.Attribute("type") == "start") bar += "~";
            }
        }
        text += bar;
    }
    return text;
}

}  // namespace

TEST(MusicXmlScore, TheGridIsWrittenAsNoteValuesTiedAcrossBeatsAndBars) {
    struct Case {
        std::vector<std::string> lines;
        Metre metre;
        std::string notation;
        int bars = 1;  // of the first line
    };
    // A "+" and 31 "#" fill one 4/4 bar of 32 columns, one column per 32nd note.
    const std::string hold31(31, '#');
    // Trace of the second case: 12 columns from the start make a dotted quarter. The 20 columns
    // from 12 split at the half bar into an eighth tied to a half. In the third case the rest from
    // column 8 to 11 is a dotted sixteenth, and the note from 11 to 16 splits into a 32nd tied to
    // an eighth.
    const Case cases[] = {
        {{"+" + hold31}, {4, 4}, "32w"},
        {{"+###########+###################"}, {4, 4}, "12q. 4e~ 16h"},
        {{"+#######   +####+###############"}, {4, 4}, "8q r3s. 1t~ 4e 16h"},
        {{"    +" + hold31.substr(0, 27)}, {4, 4}, "r4e 4e~ 8q~ 16h"},
        {{"+" + hold31 + std::string(16, '#')}, {4, 4}, "32w~/16h r16h", 2},
        // A line starts afresh: a "#" at its start strikes the chord again.
        {{"+" + hold31, "################"}, {4, 4}, "32w/16h r16h"},
        {{"+#######################"}, {3, 4}, "24h."},
        {{"+###########+###########"}, {6, 8}, "12q. 12q."},
        {{"", "+###"}, {4, 4}, "r32/4e r4e r8q r16h"},
    };
    for (const Case& c : cases) {
        Piece piece;
        piece.noteLines = c.lines;
        piece.chords = {"C", "G", "F"};
        // Each line gets one bar except the first, whose count comes from the case. That way the
        // 48-column line of the fifth case spans two bars and ties over the bar line.
        piece.bars.assign(c.lines.size(), 1);
        piece.bars.front() = c.bars;
        // The metre goes in through the parameter hook: 24 columns fill a 3/4 bar as a dotted
        // half, and in 6/8 each 12-column strike is a dotted quarter.
        const ParsedFile file = MakeFile(piece, [&](Parameters& p) { p.TimeSignature = c.metre; });
        EXPECT_EQ(Notation(ScoreOf(file)), c.notation) << c.lines.front();
    }
}

TEST(MusicXmlScore, EveryChordOfTheTableReadsBackAsItself) {
    std::vector<std::string> names;
    const char* roots[] = {"C", "F#", "Bb", "e", "Ab"};
    std::size_t root = 0;
    for (const ChordTypeRow& row : kChordTypes) {
        // Cycles through five roots, one of them lowercase, so each row of the chord table is
        // spelled once on some root.
        names.push_back(std::string(roots[root++ % std::size(roots)]) + std::string(row.spelling));
    }
    names.push_back("C/E");
    names.push_back("Am7/G");
    names.push_back("N.C.");
    names.push_back("Db7b9/F");
    Piece piece;
    piece.chords = names;
    // One bar per chord, each struck at column 0 and held for 8 columns.
    piece.noteLines.assign(names.size(), "+#######");
    const std::string score = ScoreOf(MakeFile(piece));
    const MusicXmlChart read = ReadMusicXml(score);
    ASSERT_TRUE(read.readable);
    ASSERT_EQ(read.chart.bars.size(), names.size());
    EXPECT_TRUE(read.chart.approximations.empty());
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(read.chart.bars[i].chords.size(), 1U) << names[i];
        const ChartChord& chord = read.chart.bars[i].chords[0];
        EXPECT_EQ(chord.column, 0);
        // N.C. must read back as a chord with no name at all.
        if (names[i] == "N.C.") {
            EXPECT_FALSE(chord.name.has_value());
            continue;
        }
        ASSERT_TRUE(chord.name.has_value()) << names[i];
        // Compares parsed root, type and bass rather than the text, so a different spelling of the
        // same chord still passes.
        const auto written = ParseChordName(names[i], "3");
        const auto back = ParseChordName(*chord.name, "3");
        ASSERT_TRUE(written && back) << names[i] << " read as " << *chord.name;
        EXPECT_EQ(back->rootNote, written->rootNote) << names[i] << " read as " << *chord.name;
        EXPECT_EQ(back->type, written->type) << names[i] << " read as " << *chord.name;
        EXPECT_EQ(back->bassPitchClass, written->bassPitchClass) << names[i];
    }
}

TEST(MusicXmlScore, ChordNamesStandAtEachChangeOnly) {
    Piece piece;
    // Strikes fall at columns 0, 4, 8, 16 and 24, one chord each. The repeated Dm7 at column 4
    // must not be named again, and the N.C. at 16 appears as a chord with no name.
    piece.noteLines = {"+###+###+#######+###    +#######"};
    piece.chords = {"Dm7", "Dm7", "G7", "N.C.", "Cmaj7"};
    const MusicXmlChart read = ReadMusicXml(ScoreOf(MakeFile(piece)));
    ASSERT_EQ(read.chart.bars.size(), 1U);
    EXPECT_EQ(read.chart.bars[0].chords,
              (std::vector<ChartChord>{{0, "Dm7"}, {8, "G7"}, {16, std::nullopt}, {24, "Cmaj7"}}));
}

TEST(MusicXmlScore, TitleTimeTempoAndTheSoundingPitches) {
    Piece piece;
    piece.noteLines = {"+" + std::string(23, '#')};
    piece.chords = {"Eb"};
    const std::string score = ScoreOf(MakeFile(piece, [](Parameters& p) {
        p.TimeSignature = {3, 4};
        p.Tempo = 9250;
        // The ampersand checks that the title is escaped on writing and unescaped on reading.
        p.TrackName = "Tom & Jerry";
    }));
    EXPECT_NE(score.find("<work-title>Tom &amp; Jerry</work-title>"), std::string::npos);
    EXPECT_NE(score.find("<beats>3</beats><beat-type>4</beat-type>"), std::string::npos);
    // 9250 hundredths is written as 92.5 both in the metronome mark and in the sound element.
    EXPECT_NE(score.find("<per-minute>92.5</per-minute>"), std::string::npos);
    EXPECT_NE(score.find("<sound tempo=\"92.5\"/>"), std::string::npos);
    // Eb major in the third register: Eb3 G3 Bb3 in MIDI's naming, Eb4 G4 Bb4 in a score's.
    EXPECT_NE(score.find("<step>E</step><alter>-1</alter><octave>4</octave>"), std::string::npos);
    EXPECT_NE(score.find("<step>G</step><octave>4</octave>"), std::string::npos);
    EXPECT_NE(score.find("<step>B</step><alter>-1</alter><octave>4</octave>"), std::string::npos);
    const MusicXmlChart read = ReadMusicXml(score);
    EXPECT_EQ(read.chart.title, "Tom & Jerry");
    EXPECT_EQ(read.chart.tempoHundredths, 9250);
    ASSERT_EQ(read.chart.bars.size(), 1U);
    EXPECT_EQ(read.chart.bars[0].metre, (Metre{3, 4}));
}

TEST(MusicXmlScore, ABandHasAStaffPerPartAndDrumsOnAPercussionStaff) {
    Piece piece;
    piece.noteLines = {"+" + std::string(31, '#'), "+" + std::string(31, '#')};
    piece.chords = {"C", "F"};
    const ParsedFile file = MakeFile(piece, [](Parameters& p) {
        // Turning the band on with bass and drums adds two parts after the chords part, in that
        // order.
        p.Bass = 1;
        p.Drums = 1;
        p.bandOn = true;
    });
    const std::string score = ScoreOf(file);
    const std::optional<XmlElement> root = ReadXml(score);
    ASSERT_TRUE(root);
    std::vector<std::string> names;
    for (const XmlElement& part : root->Child("part-list")->children) {
        names.push_back(part.ChildText("part-name"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Chords", "Bass", "Drums"}));
    // The bass is on an F clef on the fourth line; the drums get a percussion clef and unpitched
    // notes.
    EXPECT_NE(score.find("<clef><sign>F</sign><line>4</line></clef>"), std::string::npos);
    EXPECT_NE(score.find("<clef><sign>percussion</sign></clef>"), std::string::npos);
    EXPECT_NE(score.find("<unpitched>"), std::string::npos);
    // Every part fills both bars exactly.
    for (std::size_t part = 0; part < 3; ++part) {
        const std::optional<XmlElement> parsed = ReadXml(score);
        int bar = 0;
        for (const XmlElement& child : parsed->children) {
            if (child.name != "part" || bar++ != static_cast<int>(part)) continue;
            int measures = 0;
            for (const XmlElement& measure : child.children) {
                int columns = 0;
                for (const XmlElement& note : measure.children) {
                    if (note.name == "note" && note.Child("chord") == nullptr) {
                        // Durations are in columns, so 32 is a full 4/4 bar; chord members are
                        // skipped as in Notation.
                        columns += std::stoi(note.ChildText("duration"));
                    }
                }
                EXPECT_EQ(columns, 32) << names[part] << " bar " << measures + 1;
                ++measures;
            }
            EXPECT_EQ(measures, 2) << names[part];
        }
    }
}
