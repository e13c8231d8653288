#include <gtest/gtest.h>

#include <functional>

#include "render/RenderDriver.h"
#include "render/RenderTestSupport.h"
#include "util/Random.h"

namespace {

// Short notes, notes that run into each other, rests, "#" after rests and chords of
// two to five tones (six with the bass note): the shapes that offsets and stagger
// push across each other.
const rendertest::Piece kBusyPiece = {
    {"+ + +#+## +  ## + # ++++  #+", "+#+#+#+#########  #  ###+ + + + + + + + + + + + + + ", "+",
     "+#######++++ ##+"},
    {"C9",    "Am7", "C",  "F",  "Gsus4", "Cadd9", "Dm9", "E7", "C",  "C",     "Bbmaj9",
     "Bdim7", "G5",  "Am", "Am", "Am",    "Db",    "C",   "C9", "C9", "C9",    "C9",
     "C9",    "C9",  "C9", "C9", "C9",    "C9",    "C9",  "C9", "C9", "Fmaj7", "C",
     "Dm7",   "F",   "G",  "G",  "G",     "C",     "Gm",  "Em7"},
    {1, 2, 1, 1}};

struct PropertyCase {
    const char* what;
    std::function<void(Parameters&)> setup;
};

void PrintTo(const PropertyCase& c, std::ostream* os) {
    *os << c.what;
}

class WrittenFileRulesHold : public testing::TestWithParam<PropertyCase> {};

TEST_P(WrittenFileRulesHold, OnTheWrittenBytes) {
    const PropertyCase& c = GetParam();
    for (const bool bass : {false, true}) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            CommandFile file("");
            rendertest::FillMusic(file, kBusyPiece);
            file.params.BassNote = bass;
            c.setup(file.params);
            rendertest::DeriveEffectiveSettings(file.params);
            GlobalRandom().seed(seed);
            std::vector<rendertest::Row> notes;
            EXPECT_EQ(rendertest::CheckWrittenFile(RenderMidiBytes(file), &notes), "")
                << c.what << ", bass " << bass << ", seed " << seed;
            EXPECT_FALSE(notes.empty()) << c.what;
        }
    }
}

void Offsets(Parameters& p, int start, int end, bool trim) {
    p.RandNoteStartOffset = static_cast<std::uint8_t>(start);
    p.RandNoteEndOffset = static_cast<std::uint8_t>(end);
    p.RandNoteOffsetTrim = trim;
}

void Funk(Parameters& p, int mode, int velocity, int decline, double attenuation) {
    p.funkStrumOn = true;
    p.NoteStagger = static_cast<std::int8_t>(mode);
    p.Velocity = static_cast<std::uint8_t>(velocity);
    p.FunkStrumVelDeclineIncrement = static_cast<std::uint8_t>(decline);
    p.FunkStrumUpStrokeAttenuation = attenuation;
}

INSTANTIATE_TEST_SUITE_P(
    ParameterTable, WrittenFileRulesHold,
    testing::Values(
        PropertyCase{"defaults", [](Parameters&) {}},
        PropertyCase{"offsets 32 without trim", [](Parameters& p) { Offsets(p, 32, 32, false); }},
        PropertyCase{"offsets 32 with trim", [](Parameters& p) { Offsets(p, 32, 32, true); }},
        PropertyCase{"end offsets 32 only, no start-bar shift",
                     [](Parameters& p) { Offsets(p, 0, 32, false); }},
        PropertyCase{"start offsets 32, variation 127",
                     [](Parameters& p) {
                         Offsets(p, 32, 0, false);
                         p.RandVelVariation = 127;
                     }},
        PropertyCase{"stagger 32", [](Parameters& p) { p.NoteStagger = 32; }},
        PropertyCase{"stagger -32", [](Parameters& p) { p.NoteStagger = -32; }},
        PropertyCase{"stagger 32, low threshold folds tones together",
                     [](Parameters& p) {
                         p.NoteStagger = 32;
                         p.TransposeThreshold = 0;
                     }},
        PropertyCase{"funk 1, velocity 1, decline 20",
                     [](Parameters& p) { Funk(p, 1, 1, 20, 0.1); }},
        PropertyCase{"funk 2, velocity 1, decline 20",
                     [](Parameters& p) { Funk(p, 2, 1, 20, 1.0); }},
        PropertyCase{"funk 3, velocity 5, decline 20",
                     [](Parameters& p) { Funk(p, 3, 5, 20, 0.1); }},
        PropertyCase{"funk 4, velocity 10, decline 20",
                     [](Parameters& p) { Funk(p, 4, 10, 20, 0.5); }},
        PropertyCase{"funk 5, velocity 1, decline 20",
                     [](Parameters& p) { Funk(p, 5, 1, 20, 1.0); }},
        PropertyCase{"funk 6, velocity 127, decline 20",
                     [](Parameters& p) { Funk(p, 6, 127, 20, 0.1); }},
        PropertyCase{"variation 127 at velocity 127",
                     [](Parameters& p) {
                         p.Velocity = 127;
                         p.RandVelVariation = 127;
                     }},
        PropertyCase{"variation 100 at velocity 50 draws velocity 0",
                     [](Parameters& p) {
                         p.Velocity = 50;
                         p.RandVelVariation = 100;
                     }},
        PropertyCase{"root only, register 7, offsets 32",
                     [](Parameters& p) {
                         p.RootNoteOnly = true;
                         p.OctaveRegister = std::string(1, '7');
                         Offsets(p, 32, 32, false);
                     }},
        PropertyCase{"register 0, threshold 0, end offsets 32", [](Parameters& p) {
                         p.OctaveRegister = std::string(1, '0');
                         p.TransposeThreshold = 0;
                         Offsets(p, 0, 32, true);
                     }}));

// Ten thousand bars: a smoke run of the whole render, not a timing.
TEST(WrittenFileRulesHoldLong, TenThousandBars) {
    CommandFile file("");
    rendertest::Piece piece;
    for (int line = 0; line < 2500; ++line) {
        piece.noteLines.push_back(
            "+###+###+#######+###############+#+#+#+#+###+###+###    ++++++++++++++++  +#######");
        piece.bars.push_back(4);
        for (int strike = 0; strike < 28; ++strike)
            piece.chords.push_back(strike % 2 ? "Am7" : "Dm7");
    }
    rendertest::FillMusic(file, piece);
    file.params.RandNoteStartOffset = 10;
    file.params.RandNoteEndOffset = 10;
    file.params.RandVelVariation = 30;
    rendertest::DeriveEffectiveSettings(file.params);
    GlobalRandom().seed(1);
    std::vector<rendertest::Row> notes;
    EXPECT_EQ(rendertest::CheckWrittenFile(RenderMidiBytes(file), &notes), "");
    EXPECT_EQ(notes.size(), 2500u * 28 * 4 * 2);
}

}  // namespace
