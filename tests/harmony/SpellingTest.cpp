/*
 * Checks how pitch classes and chord names are spelled for a key read by ReadSpellingKey.
 * Spelling::Key follows the per-key table below, while Spelling::Flats gives the flat names
 * whatever the key. RespellChordName rewrites only the root and the bass note of a chord symbol,
 * and returns text it cannot read, or any text given a null key, unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "harmony/Spelling.h"

namespace {

// Every pitch class from C to B in one string per key, as a musician reading in that key
// spells it (chromatic degrees as b2 b3 #4 b6 b7; a minor key spells like its tonic's major,
// so its raised 6th and 7th and the dominant's leading tone read as sharps).
struct KeyRow {
    const char* key;
    const char* names;
};

// Twelve names per row, pitch class 0 first, separated by single spaces to match the string the
// test builds.
constexpr KeyRow kKeyRows[] = {
    {"C", "C Db D Eb E F F# G Ab A Bb B"},   {"G", "C C# D Eb E F F# G Ab A Bb B"},
    {"D", "C C# D Eb E F F# G G# A Bb B"},   {"A", "C C# D D# E F F# G G# A Bb B"},
    {"E", "C C# D D# E F F# G G# A A# B"},   {"B", "C C# D D# E F F# G G# A A# B"},
    {"F#", "C C# D D# E F F# G G# A A# B"},  {"C#", "C C# D D# E F F# G G# A A# B"},
    {"F", "C Db D Eb E F Gb G Ab A Bb B"},   {"Bb", "C Db D Eb E F Gb G Ab A Bb B"},
    {"Eb", "C Db D Eb E F Gb G Ab A Bb B"},  {"Ab", "C Db D Eb E F Gb G Ab A Bb B"},
    {"Db", "C Db D Eb E F Gb G Ab A Bb B"},  {"Gb", "C Db D Eb E F Gb G Ab A Bb B"},
    {"Am", "C C# D D# E F F# G G# A Bb B"},  {"Em", "C C# D D# E F F# G G# A A# B"},
    {"Bm", "C C# D D# E F F# G G# A A# B"},  {"F#m", "C C# D D# E F F# G G# A A# B"},
    {"C#m", "C C# D D# E F F# G G# A A# B"}, {"G#m", "C C# D D# E F F# G G# A A# B"},
    {"D#m", "C C# D D# E F F# G G# A A# B"}, {"Dm", "C C# D Eb E F F# G G# A Bb B"},
    {"Gm", "C C# D Eb E F F# G Ab A Bb B"},  {"Cm", "C Db D Eb E F F# G Ab A Bb B"},
    {"Fm", "C Db D Eb E F Gb G Ab A Bb B"},  {"Bbm", "C Db D Eb E F Gb G Ab A Bb B"},
    {"Ebm", "C Db D Eb E F Gb G Ab A Bb B"},
};

TEST(SpellingTest, EveryPitchClassInEveryKeyByBothSettings) {
    for (const KeyRow& row : kKeyRows) {
        const auto key = ReadSpellingKey(row.key);
        ASSERT_TRUE(key) << row.key;
        std::string byKey;
        std::string flats;
        // Pitch classes 0 to 11 are joined with one space between them, never a leading or
        // trailing one.
        for (int pitchClass = 0; pitchClass < 12; ++pitchClass) {
            if (pitchClass > 0) {
                byKey += ' ';
                flats += ' ';
            }
            // &*key passes the address of the optional's value; the ASSERT above guarantees there
            // is one.
            byKey += SpellPitchClass(pitchClass, Spelling::Key, &*key);
            flats += SpellPitchClass(pitchClass, Spelling::Flats, &*key);
        }
        EXPECT_EQ(byKey, row.names) << row.key;
        // Flats ignore the key, so every row must give the same string.
        EXPECT_EQ(flats, "C Db D Eb E F Gb G Ab A Bb B") << row.key;
    }
}

TEST(SpellingTest, ChordNamesKeepEverythingButRootAndBass) {
    const auto d = ReadSpellingKey("D");
    const auto e = ReadSpellingKey("Em");
    const auto f = ReadSpellingKey("F");
    // Suffixes such as m7b5 and #9 keep their own accidentals; only the root and the note after
    // the slash change.
    EXPECT_EQ(RespellChordName("Dbm7b5", Spelling::Key, &*d), "C#m7b5");
    EXPECT_EQ(RespellChordName("Gbm", Spelling::Key, &*d), "F#m");
    EXPECT_EQ(RespellChordName("D/Gb", Spelling::Key, &*e), "D/F#");
    EXPECT_EQ(RespellChordName("B7/Gb", Spelling::Key, &*e), "B7/F#");
    // In F the sharp root and bass become Bb and Eb while the #9 stays.
    EXPECT_EQ(RespellChordName("A#7#9/D#", Spelling::Key, &*f), "Bb7#9/Eb");
    EXPECT_EQ(RespellChordName("Gbm", Spelling::Flats, &*d), "Gbm");
    EXPECT_EQ(RespellChordName("N.C.", Spelling::Key, &*d), "N.C.");
    // With a null key the name is left as written.
    EXPECT_EQ(RespellChordName("Dbm7b5", Spelling::Key, nullptr), "Dbm7b5");
}

TEST(SpellingTest, KeysThatCannotBeRead) {
    // Cb and E# are refused like H, as is a bare accidental.
    for (const char* text : {"", "H", "Cb", "E#", "#"}) EXPECT_FALSE(ReadSpellingKey(text)) << text;
}

}  // namespace
