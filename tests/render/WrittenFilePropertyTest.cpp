/*
 * Renders one block of busy music under each parameter case, with the bass note off and on and 12
 * random seeds each, and runs every written file through CheckWrittenFile. Each case is a
 * description and a list of command-file parameter lines. The test joins the header line, the bass
 * line, the case's lines and the music, parses them, and renders with a seeded Random. It then
 * expects an empty fault text and at least one note read back. The cases push offsets, stagger,
 * funk strum, velocity variation, register and arpeggiator settings to the ends of their ranges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdfile/ParseSupport.h"
#include "render/RenderDriver.h"
#include "render/RenderTestSupport.h"
#include "util/Random.h"

namespace {

// Short notes, notes that run into each other, rests, "#" after rests and chords of
// two to five tones (six with the bass note): the shapes that offsets and stagger
// push across each other.
const std::vector<std::string> kBusyMusic = {
    "$ . . . | . . . | . . . | . . . ",
    "+ + +#+## +  ## + # ++++  #+",
    "C9, Am7, C, F, Gsus4, Cadd9, Dm9, E7, C, Bbmaj9, Bdim7",
    "$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . ",
    "+#+#+#+#########  #  ###+ + + + + + + + + + + + + + ",
    "Am(3), Db, C, C9(12), Fmaj7",
    "$ . . . | . . . | . . . | . . . ",
    "+",
    "Dm7",
    "$ . . . | . . . | . . . | . . . ",
    "+#######++++ ##+",
    "F, G(2), C, Gm, Em7"};

// what names the case in failure messages; parameters are lines placed between the bass line and
// the music.
struct PropertyCase {
    const char* what;
    std::vector<std::string> parameters;
};

// googletest prints a test parameter through this function, so failures show the case's
// description instead of raw bytes.
void PrintTo(const PropertyCase& c, std::ostream* os) {
    *os << c.what;
}

class WrittenFileRulesHold : public testing::TestWithParam<PropertyCase> {};

TEST_P(WrittenFileRulesHold, OnTheWrittenBytes) {
    const PropertyCase& c = GetParam();
    for (const char* bass : {"+BassNote=0", "+BassNote=1"}) {
        std::vector<std::string> lines = {"# VORLAX Command File:", bass};
        lines.insert(lines.end(), c.parameters.begin(), c.parameters.end());
        lines.insert(lines.end(), kBusyMusic.begin(), kBusyMusic.end());
        for (unsigned seed = 1; seed <= 12; ++seed) {
            // Parsing does not depend on the seed; only Random changes between renders, so a
            // failing seed reproduces the same file.
            const parsetest::Parsed file = parsetest::Parse(lines);
            ASSERT_EQ(file.status, kStatusOk) << c.what << ": " << file.statusText;
            Random random(seed);
            std::vector<rendertest::Row> notes;
            EXPECT_EQ(rendertest::CheckWrittenFile(rendertest::RenderBytes(file, random), &notes),
                      "")
                << c.what << ", " << bass << ", seed " << seed;
            // Guards against a render with no notes, which would pass the checker with nothing to
            // check.
            EXPECT_FALSE(notes.empty()) << c.what;
        }
    }
}

// Every funk case fixes the decline increment at 20 and passes the attenuation as text, exactly as
// written in the command file.
PropertyCase Funk(const char* what, int mode, int velocity, const char* attenuation) {
    return PropertyCase{
        what,
        {"+FunkStrum=" + std::to_string(mode), "+Velocity=" + std::to_string(velocity),
         "+FunkStrumVelDeclineIncrement=20",
         std::string("+FunkStrumUpStrokeAttenuation=") + attenuation}};
}

// Each case runs 24 renders (2 bass settings by 12 seeds). Cases whose drawn velocity can reach 0
// pass only if every written note-on has velocity 1 or more, since the checker refuses 0.
INSTANTIATE_TEST_SUITE_P(
    ParameterTable, WrittenFileRulesHold,
    testing::Values(
        PropertyCase{"defaults", {}},
        PropertyCase{"offsets 32 without trim",
                     {"+RandNoteStartOffset=32", "+RandNoteEndOffset=32"}},
        PropertyCase{"offsets 32 with trim",
                     {"+RandNoteStartOffset=32", "+RandNoteEndOffset=32", "+RandNoteOffsetTrim=1"}},
        PropertyCase{"end offsets 32 only, no start-bar shift", {"+RandNoteEndOffset=32"}},
        PropertyCase{"start offsets 32, variation 127",
                     {"+RandNoteStartOffset=32", "+RandVelVariation=127"}},
        PropertyCase{"stagger 32", {"+NoteStagger=32"}},
        PropertyCase{"stagger -32", {"+NoteStagger=-32"}},
        PropertyCase{"stagger 32, threshold 0 folds tones together",
                     {"+NoteStagger=32", "+TransposeThreshold=0"}},
        Funk("funk 1, velocity 1", 1, 1, "0.1"), Funk("funk 2, velocity 1", 2, 1, "1.0"),
        Funk("funk 3, velocity 5", 3, 5, "0.1"), Funk("funk 4, velocity 10", 4, 10, "0.5"),
        Funk("funk 5, velocity 1", 5, 1, "1.0"), Funk("funk 6, velocity 127", 6, 127, "0.1"),
        PropertyCase{"variation 127 at velocity 127", {"+Velocity=127", "+RandVelVariation=127"}},
        PropertyCase{"variation 100 at velocity 50 draws velocity 0",
                     {"+Velocity=50", "+RandVelVariation=100"}},
        PropertyCase{"root only, register 7, offsets 32",
                     {"+RootNoteOnly=1", "+OctaveRegister=7", "+RandNoteStartOffset=32",
                      "+RandNoteEndOffset=32"}},
        PropertyCase{"register 0, threshold 0, trimmed end offsets 32",
                     {"+OctaveRegister=0", "+TransposeThreshold=0", "+RandNoteEndOffset=32",
                      "+RandNoteOffsetTrim=1"}},
        PropertyCase{
            "arpeggiator 13, gate 200, octave steps 6",
            {"+Arpeggiator=13", "+ArpGatePercent=200", "+ArpOctaveSteps=6", "+ArpTime=32"}}));

}  // namespace
