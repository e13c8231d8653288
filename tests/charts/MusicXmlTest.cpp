/*
 * Tests the MusicXML side of chart import: the small XML reader, and ReadMusicXml turning harmony
 * elements and their degrees into chord-table names at the right columns. It also covers chord
 * analysis of scores with no chord symbols, compressed .mxl archives, and the -x command line end
 * to end. The metre and key test reads the rendered MIDI back through ReadSmf and a key-signature
 * scan. The change lines in the command file are thus checked against where the signatures land in
 * the MIDI file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "charts/MusicXml.h"
#include "charts/Xml.h"
#include "cmdfile/Metre.h"
#include "midiimport/SmfTracks.h"

using testsupport::ErrorText;
using testsupport::FileNames;
using testsupport::ReadFile;
using testsupport::RunVorlax;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string ChartData(const std::string& name) {
    return std::string(VORLAX_SOURCE_DIR) + "/tests/data/charts/" + name;
}

// A score of one measure of 4/4 holding the harmony elements given, each a half note.
std::string Score(const std::string& harmonies) {
    // With divisions 1 a duration unit is a quarter note, so the 4/4 bar is 4 units and each
    // Harmony note fills half of it.
    return "<?xml version=\"1.0\"?><score-partwise><part-list/><part id=\"P1\"><measure>"
           "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
           "</time></attributes>" +
           harmonies + "</measure></part></score-partwise>";
}

std::string Harmony(const std::string& root, const std::string& kind,
                    const std::string& more = "") {
    // root is a step letter with an optional second character. b gives alter -1 and any other
    // character +1, so "Bb" and "F#" both work; a third character is not read.
    return "<harmony><root><root-step>" + root.substr(0, 1) + "</root-step>" +
           (root.size() > 1
                ? "<root-alter>" + std::string(root[1] == 'b' ? "-1" : "1") + "</root-alter>"
                : "") +
           "</root><kind>" + kind + "</kind>" + more +
           "</harmony><note><duration>2</duration></note>";
}

// One degree element: the degree number, its alteration in semitones, and a type such as add or
// alter.
std::string Degree(const std::string& value, int alter, const std::string& type) {
    return "<degree><degree-value>" + value + "</degree-value><degree-alter>" +
           std::to_string(alter) + "</degree-alter><degree-type>" + type +
           "</degree-type></degree>";
}

// The key signatures of a one-track file as (tick, sharps or minus flats).
std::vector<std::pair<std::uint32_t, int>> KeySignatures(const std::string& midi) {
    std::vector<std::pair<std::uint32_t, int>> found;
    std::size_t at = 22;  // the header chunk, "MTrk" and the track length
    std::uint32_t tick = 0;
    // Reads a variable-length number: seven bits per byte, most significant first, ending at the
    // first byte without the top bit or at the end of the data.
    const auto number = [&] {
        std::uint32_t value = 0;
        while (at < midi.size()) {
            const auto byte = static_cast<std::uint8_t>(midi[at++]);
            value = (value << 7) | (byte & 0x7Fu);
            if ((byte & 0x80u) == 0) break;
        }
        return value;
    };
    std::uint8_t running = 0;
    while (at < midi.size()) {
        tick += number();
        auto status = static_cast<std::uint8_t>(midi[at]);
        // A byte below 0x80 is data, so the event reuses the last channel status and that byte is
        // not consumed.
        if (status < 0x80) {
            status = running;
        } else {
            ++at;
        }
        // A meta event is a type byte, a variable length, then that many bytes. Type 0x59 with two
        // bytes is a key signature whose first byte is the signed count of sharps, negative for
        // flats.
        if (status == 0xFF) {
            const auto kind = static_cast<std::uint8_t>(midi[at++]);
            const std::uint32_t length = number();
            if (kind == 0x59 && length == 2 && at < midi.size()) {
                found.emplace_back(tick, static_cast<std::int8_t>(midi[at]));
            }
            // The whole meta payload is skipped, whatever its type.
            at += length;
        } else {
            running = status;
            // Program change and channel pressure carry one data byte, every other channel message
            // two.
            at += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        }
    }
    return found;
}

}  // namespace

TEST(Xml, ElementsAttributesTextAndEntities) {
    const auto root = ReadXml(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><!DOCTYPE x><a k='v &amp; w'>"
        "<b>x &lt; y &#65;&#x42;</b><c/><![CDATA[<raw>]]></a>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "a");
    EXPECT_EQ(root->Attribute("k"), "v & w");
    EXPECT_EQ(root->ChildText("b"), "x < y AB");
    EXPECT_NE(root->Child("c"), nullptr);
    EXPECT_EQ(root->text, "<raw>");
    // Empty input, unclosed or mismatched tags, an unquoted attribute value, misnested elements
    // and bare text are all refused.
    for (const std::string bad : {"", "<a>", "<a></b>", "<a k=v></a>", "<a><b></a></b>", "text"}) {
        EXPECT_FALSE(ReadXml(bad)) << bad;
    }
    std::string deep;
    // Nesting 100 elements deep is refused, so the reader's depth is bounded below that.
    for (int i = 0; i < 100; ++i) deep += "<a>";
    for (int i = 0; i < 100; ++i) deep += "</a>";
    EXPECT_FALSE(ReadXml(deep));
}

TEST(MusicXml, ChordKindsAndDegreesNamedByTheChordTable) {
    struct Case {
        std::string harmony;
        std::string name;
        bool approximated;
    };
    // An added 9 makes add9 on major and minor and turns a major sixth into 69; an altered added 9
    // on a dominant gives b9 or #9. An alter degree changes the fifth, and a bass element gives a
    // slash chord.
    const Case cases[] = {
        {Harmony("C", "major"), "C", false},
        {Harmony("D", "minor-seventh"), "Dm7", false},
        {Harmony("Bb", "major-seventh"), "Bbmaj7", false},
        {Harmony("F#", "half-diminished"), "F#m7b5", false},
        {Harmony("B", "diminished-seventh"), "Bdim7", false},
        {Harmony("E", "augmented"), "Eaug", false},
        {Harmony("G", "suspended-fourth"), "Gsus4", false},
        {Harmony("A", "major-minor"), "AmMaj7", false},
        {Harmony("C", "major-sixth", Degree("9", 0, "add")), "C69", false},
        {Harmony("C", "major", Degree("9", 0, "add")), "Cadd9", false},
        {Harmony("C", "minor", Degree("9", 0, "add")), "Cmadd9", false},
        {Harmony("G", "dominant", Degree("9", -1, "add")), "G7b9", false},
        {Harmony("G", "dominant", Degree("5", 1, "alter") + Degree("9", 1, "add")), "G7#5#9",
         false},
        {Harmony("C", "dominant", "<bass><bass-step>E</bass-step></bass>"), "C7/E", false},
        {Harmony("C", "major-11th"), "Cmaj9", false},
        {Harmony("C", "dominant", Degree("13", -1, "add") + Degree("9", 1, "add")), "C7b13", true},
        // An added 7th is counted from a dominant chord, as MuseScore writes "7sus": the
        // minor 7th unaltered, the major one raised.
        {Harmony("C", "suspended-fourth", Degree("7", 0, "add")), "C7sus4", false},
        {Harmony("C", "suspended-fourth", Degree("7", 0, "add") + Degree("9", -1, "add")),
         "C7b9sus4", false},
        {Harmony("C", "major", Degree("7", 1, "add")), "Cmaj7", false},
        // The table's 9sus4 has no fifth; MuseScore's "9sus" keeps it.
        {Harmony("C", "suspended-fourth", Degree("7", 0, "add") + Degree("9", 0, "add")), "C9sus4",
         false},
    };
    // Each case is its own one-bar score, so approximations counts that chord alone.
    for (const Case& c : cases) {
        const MusicXmlChart read = ReadMusicXml(Score(c.harmony));
        ASSERT_TRUE(read.readable);
        ASSERT_EQ(read.chart.bars.size(), 1U) << c.name;
        ASSERT_EQ(read.chart.bars[0].chords.size(), 1U) << c.name;
        EXPECT_EQ(read.chart.bars[0].chords[0].name, c.name);
        EXPECT_EQ(read.chart.approximations.size(), c.approximated ? 1U : 0U) << c.name;
    }
}

TEST(MusicXml, ChordsStandWhereTheirNotesStart) {
    // Half note, a chord note that takes no time, backup, forward: the second symbol
    // stands on beat 3.
    const MusicXmlChart read = ReadMusicXml(Score(Harmony("C", "major") +
                                                  "<note><chord/><duration>2</duration></note>"
                                                  "<backup><duration>1</duration></backup>"
                                                  "<forward><duration>1</duration></forward>" +
                                                  Harmony("G", "dominant")));
    ASSERT_EQ(read.chart.bars.size(), 1U);
    // C stands at 0 and its half note moves time to 2; the chord note adds nothing. Backup goes to
    // 1 and forward back to 2, so G7 lands two beats in: column 16, at eight columns a quarter.
    EXPECT_EQ(read.chart.bars[0].chords, (std::vector<ChartChord>{{0, "C"}, {16, "G7"}}));
}

// 4/4 -> 3/4 -> 4/4 with a key change from C to Eb in the 3/4 bars: each change is a change
// line before the block it starts, and the render puts each signature on its bar.
TEST(ChartImportCli, MetreAndKeyChangesAreChangeLines) {
    TempDir dir;
    // The expected command file holds the change lines; the MIDI it renders is then read back to
    // see where the changes fall.
    const auto result =
        RunVorlax({"-x", ChartData("metre_key_changes.musicxml"), dir.File("song.txt")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(dir.File("song.txt")),
              ReadFile(ChartData("metre_key_changes.expected.txt")));
    ASSERT_EQ(RunVorlax({dir.File("song.txt"), dir.File("song.mid")}).exitCode, 0);

    const std::string midi = ReadFile(dir.File("song.mid"));
    // ReadSmf takes bytes, so the string's storage is viewed as unsigned bytes.
    const std::optional<SmfFile> smf = ReadSmf(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(midi.data()), midi.size()));
    ASSERT_TRUE(smf.has_value());
    TempoMap tempo = smf->tempo;
    tempo.Finish();
    EXPECT_EQ(tempo.FirstMetre(), (Metre{4, 4}));
    // Two bars of 4/4 (384 ticks each), two of 3/4 (288), then 4/4 again.
    EXPECT_EQ(tempo.MetreChangesAfter(0), (std::vector<std::pair<std::uint32_t, Metre>>{
                                              {768, Metre{3, 4}}, {1344, Metre{4, 4}}}));
    // C, with no sharps, stands at tick 0, then three flats (Eb) at 1056. That is 768 plus one 3/4
    // bar of 288, the start of the second 3/4 bar.
    EXPECT_EQ(KeySignatures(midi),
              (std::vector<std::pair<std::uint32_t, int>>{{0, 0}, {1056, -3}}));
}

TEST(ChartImportCli, MusicXmlLeadSheet) {
    TempDir dir;
    const auto result = RunVorlax({"-x", ChartData("lead_sheet.musicxml"), dir.File("song.txt")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(dir.File("song.txt")), ReadFile(ChartData("lead_sheet.expected.txt")));
    // The one chord the table lacks still converts. It is reported with its MusicXML root, kind
    // and degrees, and the name used.
    EXPECT_EQ(result.err,
              "1 chord symbol(s) not in the chord table, written as the nearest: "
              "B(dominant-13th #11b9) -> B13#11\n");
    EXPECT_EQ(RunVorlax({dir.File("song.txt"), dir.File("song.mid")}).exitCode, 0);

    // Unclosed elements make the first file bad XML. The second has notes but no harmony, so there
    // is nothing to read.
    WriteFile(dir.File("bad.musicxml"), "<score-partwise><part>");
    WriteFile(dir.File("none.musicxml"),
              "<score-partwise><part id=\"P1\"><measure><note><duration>4</duration></note>"
              "</measure></part></score-partwise>");
    EXPECT_EQ(RunVorlax({"-x", dir.File("bad.musicxml"), dir.File("a.txt")}).err,
              ErrorText("The MusicXML score cannot be read: it is not well-formed XML."));
    EXPECT_EQ(RunVorlax({"-x", dir.File("none.musicxml"), dir.File("a.txt")}).err,
              ErrorText("The MusicXML score has no chord symbols to read."));
    // "N.C." alone is no chord to play: refused, not written as a file that cannot render.
    WriteFile(dir.File("nc.musicxml"),
              "<score-partwise><part id=\"P1\"><measure><harmony><kind>none</kind></harmony>"
              "<note><duration>4</duration></note></measure></part></score-partwise>");
    EXPECT_EQ(RunVorlax({"-x", dir.File("nc.musicxml"), dir.File("nc.txt")}).err,
              ErrorText("The MusicXML score has no chord symbols to read."));
    // The refused score must not leave even an empty output file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("nc.txt")));
}

TEST(ChartImportCli, CompressedMusicXmlIsUnpackedFromItsContainer) {
    TempDir dir;
    // Stored or deflated, named by META-INF/container.xml or alone in the archive: the
    // same lead sheet as its uncompressed form.
    for (const std::string name : {"lead_sheet_stored.mxl", "lead_sheet_no_container.mxl"}) {
        // Each archive writes its own output, and both must equal the uncompressed lead sheet's
        // expected file.
        const auto result = RunVorlax({"-x", ChartData(name), dir.File(name + ".txt")});
        EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
        EXPECT_EQ(ReadFile(dir.File(name + ".txt")), ReadFile(ChartData("lead_sheet.expected.txt")))
            << name;
    }
    // MuseScore's own export of a score VORLAX wrote reads back to the chords of that
    // render.
    const auto result =
        RunVorlax({"-x", ChartData("musescore_export.mxl"), dir.File("musescore.txt")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(dir.File("musescore.txt")),
              ReadFile(ChartData("musescore_export.expected.txt")));
}

TEST(ChartImportCli, DamagedOrStrangeArchivesAreRefusedWithTheirReason) {
    struct Case {
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        // A name in the archive is looked up among its entries, never followed as a path.
        {"outside_path.mxl", "its META-INF/container.xml names no score the archive holds"},
        {"lying_size.mxl", "it is damaged or no ZIP archive"},
        {"truncated.mxl", "it is damaged or no ZIP archive"},
    };
    TempDir dir;
    // Each refusal exits 1 with the archive's own reason, and the directory must stay empty
    // afterwards.
    for (const Case& c : cases) {
        const auto result = RunVorlax({"-x", ChartData(c.file), dir.File("song.txt")});
        EXPECT_EQ(result.exitCode, 1) << c.file;
        EXPECT_EQ(
            result.err,
            ErrorText("The compressed MusicXML file (.mxl) cannot be read: " + c.reason + "."))
            << c.file;
    }
    EXPECT_EQ(FileNames(dir), std::set<std::string>{});
}

TEST(MusicXml, AScoreWithoutChordSymbolsIsHeardThroughTheHarmonyAnalysis) {
    // Makes one pitched note; with chord set it sounds with the note before and adds no time.
    const auto note = [](const std::string& step, int octave, int duration, bool chord) {
        return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + step +
               "</step><octave>" + std::to_string(octave) + "</octave></pitch><duration>" +
               std::to_string(duration) + "</duration></note>";
    };
    // Bar 1: C E G, held; bar 2: G B D F struck twice, tied over the half; bar 3: rest.
    const std::string score =
        "<score-partwise><part id=\"P1\"><measure><attributes><divisions>1</divisions><time>"
        "<beats>4</beats><beat-type>4</beat-type></time></attributes>" +
        note("C", 3, 4, false) + note("E", 4, 4, true) + note("G", 4, 4, true) +
        "</measure><measure>" + note("G", 3, 2, false) + note("B", 3, 2, true) +
        note("D", 4, 2, true) + note("F", 4, 2, true) + note("G", 3, 2, false) +
        note("F", 4, 2, true) +
        "</measure><measure><note><rest/><duration>4</duration></note></measure>"
        "</part></score-partwise>";
    // With no harmony elements the chords come from the notes. C E G gives C, and G B D F gives
    // one G7 for the bar though it is struck twice. The rest bar gets no chord.
    const MusicXmlChart read = ReadMusicXml(score);
    ASSERT_TRUE(read.readable);
    ASSERT_EQ(read.chart.bars.size(), 3U);
    EXPECT_EQ(read.chart.bars[0].chords, (std::vector<ChartChord>{{0, "C"}}));
    EXPECT_EQ(read.chart.bars[1].chords, (std::vector<ChartChord>{{0, "G7"}}));
    EXPECT_TRUE(read.chart.bars[2].chords.empty());
}
