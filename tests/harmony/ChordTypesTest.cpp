/*
 * Checks that the kChordTypes table and its alias list stay consistent with the readers built on
 * them. Each row must parse back from its spelling with root C, be found by its suffix, list
 * strictly rising intervals, have a pitch-class pattern no other row shares, and have a non-empty
 * melody pool. Rows that have a weight parameter must each own a distinct parameter and status.
 * Each alias must lead to a row with the suffix it declares and must never clash with a suffix.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harmony/ChordTypes.h"
#include "harmony/ChordVocabulary.h"

// What every row must hold for the readers that derive from the table.
TEST(ChordTypes, EveryRowIsReadableAndUnambiguous) {
    // Each set catches a duplicate through insert().second, which is false when the value was
    // already present.
    std::set<std::string> suffixes;
    std::set<std::string> patterns;
    std::set<std::string> weightParameters;
    std::set<Status> weightStatuses;
    for (const ChordTypeRow& type : kChordTypes) {
        SCOPED_TRACE(std::string(type.suffix));
        EXPECT_TRUE(suffixes.insert(std::string(type.suffix)).second);
        // The root is always C and the register is "3", so only the spelling decides which row the
        // name is read as.
        const std::optional<ParsedChord> chord =
            ParseChordName(std::string(1, 'C').append(type.spelling), "3");
        ASSERT_TRUE(chord.has_value());
        EXPECT_EQ(chord->type, &type);
        EXPECT_EQ(FindChordType(type.suffix), &type);
        EXPECT_GT(type.intervals.count, 0u);
        for (std::size_t i = 1; i < type.intervals.count; ++i) {
            EXPECT_LT(type.intervals.values[i - 1], type.intervals.values[i]);
        }
        // The MIDI import names notes by this pattern, so two types must never share it.
        const PitchClassList classes = PitchClassPattern(type);
        std::string pattern;
        for (int pitchClass : classes.View()) pattern += std::to_string(pitchClass) + ",";
        EXPECT_TRUE(patterns.insert(pattern).second) << pattern;
        EXPECT_GT(type.melodyPool.count, 0u);
        // A row without a weight parameter must have a default weight of 0 and skips the checks on
        // drawn chord qualities.
        if (type.weightParameter.empty()) {
            EXPECT_EQ(type.defaultWeight, 0);
            continue;
        }
        EXPECT_LT(static_cast<std::size_t>(type.quality), kDrawnQualityCount);
        EXPECT_TRUE(type.weightParameter.starts_with("AutoChords_CTV_"));
        EXPECT_TRUE(weightParameters.insert(std::string(type.weightParameter)).second);
        EXPECT_TRUE(weightStatuses.insert(type.weightStatus).second);
    }
}

TEST(ChordTypes, PatternsFoldNinthsIntoTheOctave) {
    // The intervals of the 9 chord are 4, 7, 10 and 14; 14 folds to 2, and the sorted pattern is
    // {2, 4, 7, 10}, without the root.
    const PitchClassList ninth = PitchClassPattern(*FindChordType("9"));
    EXPECT_EQ(std::vector<int>(ninth.View().begin(), ninth.View().end()),
              (std::vector<int>{2, 4, 7, 10}));
    // The empty suffix and "min" are aliases of "maj" and "m", while "minor" is not a spelling at
    // all.
    EXPECT_EQ(FindChordType(""), FindChordType("maj"));
    EXPECT_EQ(FindChordType("min"), FindChordType("m"));
    EXPECT_EQ(FindChordType("minor"), nullptr);
}

// Every alias names a row, and no spelling stands for two types.
TEST(ChordTypes, AliasesNameRowsAndNeverShadowASuffix) {
    std::set<std::string> written;
    for (const ChordTypeRow& type : kChordTypes) written.insert(std::string(type.suffix));
    for (const ChordSuffixAlias& alias : kChordSuffixAliases) {
        SCOPED_TRACE(std::string(alias.written));
        // Aliases go into the same set as the suffixes, so an alias equal to a suffix, or to
        // another alias, fails the test.
        EXPECT_TRUE(written.insert(std::string(alias.written)).second);
        const ChordTypeRow* type = FindChordType(alias.written);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->suffix, alias.suffix);
    }
}
