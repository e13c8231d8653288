/*
 * Runs the program on command files that set +RandomChordReplacementKey and checks how "?" chords
 * are redrawn and written back into the file. It covers the quality each key degree may get, and
 * the history of earlier lists kept as "#" lines under the drawn list with a +SYS_RCRHistoryCount
 * line. It also covers the cases that leave the file as it was: no key, a refused key, a key with
 * no chord left, and a folder that cannot be written. Each test writes song.txt into a TempDir,
 * runs the program in that folder and reads the file back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "app/FilePolicy.h"
#include "cmdfile/Parse.h"
#include "util/TextUtil.h"

using namespace testsupport;

namespace {

// An owning copy of kRuler, so it can be joined with + to string literals and compared with the
// lines read back.
const std::string kRulerLine(kRuler);

std::vector<std::string> FileLines(const std::string& fileName) {
    // A file that cannot be read gives an empty list, so the size assertions after it fail instead
    // of the test reading past the end.
    return ReadTextFile(fileName).value_or(std::vector<std::string>{});
}

// Renders song.txt in `dir` over song.mid; a render that fails prints its message.
void Render(const TempDir& dir) {
    const auto result = RunVorlax({"song.txt", "song.mid", "-o"}, dir.path().string());
    // A fatal assertion in a void helper only returns from Render, so the calling test goes on
    // after a failed render.
    ASSERT_EQ(result.out, "");
    ASSERT_EQ(result.exitCode, 0);
}

// Items of a written chord list: "?Dm, F" gives "?Dm" and "F".
std::vector<std::string> Items(const std::string& list) {
    std::vector<std::string> items = SplitAny(list, ",");
    // Removing every space makes the checks independent of the spacing written after each comma.
    for (std::string& item : items) item = NormaliseSpaces(item, kRemoveAll);
    return items;
}

}  // namespace

// Twelve renders of one file: every slot, the written ?Am included, must come back as a C major
// scale root with a quality allowed for that degree, and the draws together must give at least
// five different chords.
TEST(RandomChordsCli, KeyOfCDrawsEachDegreeWithItsQuality) {
    const std::set<std::string> major = {"",     "7",    "maj7",  "9",    "maj9",
                                         "add9", "sus2", "7sus2", "sus4", "7sus4"};
    const std::set<std::string> minor = {"m", "m7", "m9", "madd9"};
    const std::set<std::string> diminished = {"dim7", "m7b5"};  // plain dim weighs 0
    // Only natural roots are listed, so an item whose root has an accidental fails the find, or
    // puts the accidental into the quality and fails the set check.
    const std::map<char, const std::set<std::string>*> qualityOfRoot = {
        {'C', &major}, {'D', &minor}, {'E', &minor},     {'F', &major},
        {'G', &major}, {'A', &minor}, {'B', &diminished}};

    TempDir dir;
    WriteFile(dir.File("song.txt"), "+RandomChordReplacementKey=C\n" + kRulerLine + "\n" +
                                        "+#+#+#+#+#+#+#+#\n?, ?, ?, ?, ?Am, ?, ?, ?\n");
    std::set<std::string> seen;
    for (int render = 0; render < 12; ++render) {
        Render(dir);
        const std::vector<std::string> lines = FileLines(dir.File("song.txt"));
        // The first render inserts the count line and a blank before the ruler, moving the pattern
        // to index 4 and the list to index 5; later renders update the count in place, so these
        // indices hold for all twelve.
        ASSERT_GE(lines.size(), 6u);
        ASSERT_EQ(lines[4], "+#+#+#+#+#+#+#+#");
        const std::vector<std::string> items = Items(lines[5]);
        ASSERT_EQ(items.size(), 8u) << lines[5];
        for (const std::string& item : items) {
            ASSERT_GE(item.size(), 2u);
            ASSERT_EQ(item[0], '?');
            const auto quality = qualityOfRoot.find(item[1]);
            ASSERT_NE(quality, qualityOfRoot.end()) << item;
            // The text after '?' and the root letter is the quality; a plain major has no suffix
            // and matches the "" entry.
            EXPECT_TRUE(quality->second->count(item.substr(2))) << item;
            seen.insert(item.substr(1));
        }
    }
    EXPECT_GE(seen.size(), 5u);
}

// Three renders in a row: after render n the header is followed by the count line set to n and a
// blank, then the ruler, the pattern, the new list, and each earlier list with a leading '#',
// newest first. The written F has no '?' and is kept.
TEST(RandomChordsCli, EachRenderKeepsTheHistoryNewestFirst) {
    TempDir dir;
    const std::vector<std::string> header = {"# Three renders", "+RandomChordReplacementKey=C", ""};
    WriteFile(dir.File("song.txt"),
              JoinLines(header) + kRulerLine + "\n+###+###+###\n?Am, F, ?C\n");
    std::vector<std::string> lists = {"?Am, F, ?C"};  // oldest first
    for (int render = 1; render <= 3; ++render) {
        Render(dir);
        const std::vector<std::string> lines = FileLines(dir.File("song.txt"));
        std::vector<std::string> expectedStart = header;
        expectedStart.push_back("+SYS_RCRHistoryCount = " + std::to_string(render));
        expectedStart.push_back("");
        expectedStart.push_back(kRulerLine);
        expectedStart.push_back("+###+###+###");
        // Header 3 + count + blank + ruler + pattern = 7 lines, one drawn list, one history line
        // per earlier list; after the first render that is 7 + 1 + 1 = 9.
        ASSERT_EQ(lines.size(), expectedStart.size() + 1 + lists.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expectedStart);

        const std::string& drawn = lines[7];
        const std::vector<std::string> items = Items(drawn);
        ASSERT_EQ(items.size(), 3u) << drawn;
        EXPECT_EQ(items[0][0], '?');
        EXPECT_EQ(items[1], "F");
        EXPECT_EQ(items[2][0], '?');
        for (std::size_t i = 0; i < lists.size(); ++i) {
            // Counting back from the end of lists, so i = 0 is the draw of the previous render and
            // must sit right under the new list.
            const std::string& older = lists[lists.size() - 1 - i];
            EXPECT_EQ(lines[8 + i], "#" + older);
            // Each slot avoids its written chord and every history line consulted,
            // which here is the whole history.
            const std::vector<std::string> olderItems = Items(older);
            EXPECT_NE(items[0], olderItems[0]) << drawn << " after " << older;
            EXPECT_NE(items[2], olderItems[2]) << drawn << " after " << older;
        }
        // This render's draw becomes the newest history line for the next render.
        lists.push_back(drawn);
    }
}

// Without a key nothing is redrawn: the command file stays byte for byte the same, yet the MIDI
// file is still written.
TEST(RandomChordsCli, WithoutAKeyTheFileIsNotWritten) {
    TempDir dir;
    const std::string content = kRulerLine + "\n+###+###+###\n?Am, F, ?C\n";
    WriteFile(dir.File("song.txt"), content);
    Render(dir);
    EXPECT_EQ(ReadFile(dir.File("song.txt")), content);
    EXPECT_TRUE(std::filesystem::exists(dir.File("song.mid")));
}

TEST(RandomChordsCli, RefusedKeyAndExhaustedKeyLeaveTheFileAlone) {
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {"+RandomChordReplacementKey=H\n" + kRulerLine + "\n+###\n?Am\n",
         "Invalid +RandomChordReplacementKey value: H"},
        {"+RandomChordReplacementKey=C\n+AutoChordsMajorChordBias=100,0,0\n"
         "+AutoChords_CTV_7=0\n+AutoChords_CTV_add9=0\n+AutoChords_CTV_maj7=0\n"
         "+AutoChords_CTV_9=0\n+AutoChords_CTV_maj9=0\n+AutoChords_CTV_sus2=0\n"
         "+AutoChords_CTV_7sus2=0\n+AutoChords_CTV_sus4=0\n+AutoChords_CTV_7sus4=0\n" +
             kRulerLine + "\n+###\n?C\n",
         "Line 14: No replacement chord available for ?C in key C."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("song.txt"), c.content);
        const auto result = RunVorlax({"song.txt", "song.mid"}, dir.path().string());
        EXPECT_EQ(testsupport::WithoutLocation(result.err), "\nERROR! " + c.message + "\n\n");
        EXPECT_EQ(ReadFile(dir.File("song.txt")), c.content);
        EXPECT_FALSE(std::filesystem::exists(dir.File("song.mid")));
    }
}

TEST(RandomChordsCli, CommandFileThatCannotBeRewrittenWritesNothing) {
    // The command file sits in a folder the program may not write, so its history cannot
    // be saved: that is found out before the render, and the MIDI file is not written.
    TempDir dir;
    TempDir outputDir;
    // The output folder gets every permission, so the failure can only come from the folder
    // holding the command file.
    std::filesystem::permissions(outputDir.path(), std::filesystem::perms::all);
    const std::string content =
        "+RandomChordReplacementKey=Am\n" + kRulerLine + "\n+###+###+###\n?Am, F, ?C\n";
    WriteFile(dir.File("song.txt"), content);
    const auto result = testsupport::RunVorlaxWithReadOnlyFolder(
        dir.path(), {dir.File("song.txt"), outputDir.File("song.mid")});
    // The message names song.txt, not song.mid, which shows the check is on the command file.
    EXPECT_EQ(result.err, "\nERROR! Unable to write output file: " + dir.File("song.txt") + "\n\n");
    EXPECT_EQ(ReadFile(dir.File("song.txt")), content);
    EXPECT_FALSE(std::filesystem::exists(outputDir.File("song.mid")));
}

TEST(RandomChordsCli, ExampleRendersAndGrowsItsHistory) {
    TempDir dir;
    std::filesystem::copy_file(testsupport::ExamplePath("random_chords.txt"), dir.File("song.txt"));
    const std::vector<std::string> before = FileLines(dir.File("song.txt"));
    Render(dir);
    Render(dir);
    const std::vector<std::string> after = FileLines(dir.File("song.txt"));
    ASSERT_EQ(after.size(), before.size() + 2 + 2);  // count line and its blank, two lists
    // After two renders the bottom line is the oldest history entry: the example's own last line
    // with a '#' in front.
    EXPECT_EQ(after.back(), "#" + before.back());
    // The count line appears once, so the second render updated it instead of adding another.
    EXPECT_EQ(std::count(after.begin(), after.end(), "+SYS_RCRHistoryCount = 2"), 1);
}
