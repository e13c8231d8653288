/*
 * Checks the file helpers the program reads and writes through: text reading that drops line ends,
 * carriage returns and a leading byte order mark; binary reading; whole-file replacement that ends
 * every line with a line feed; and the checks that refuse an output before anything is written.
 * Each test works in its own TempDir, so no case sees another's files. Writers report success as
 * an empty optional and failure as a Failure holding a status and a message, which the tests
 * compare whole. Readers report a missing file as an empty optional.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "app/FilePolicy.h"

namespace {

using namespace testsupport;

TEST(ReadTextFile, DropsLineEndsCarriageReturnsAndByteOrderMark) {
    TempDir dir;
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\xEF\xBB\xBF+Velocity=80\n", {"+Velocity=80"}},
        {"", {}},
    };
    // The loop rewrites the same in.txt on each pass, so each case reads only its own content; the
    // empty file reads back as an empty list, not as a missing file.
    for (const auto& c : cases) {
        WriteFile(dir.File("in.txt"), c.content);
        EXPECT_EQ(ReadTextFile(dir.File("in.txt")), c.lines);
    }
    // A missing file gives no value at all, which differs from the empty vector the empty file
    // gave above.
    EXPECT_FALSE(ReadTextFile(dir.File("missing.txt")).has_value());
    EXPECT_FALSE(ReadBinaryFile(dir.File("missing.mid")).has_value());
    // The explicit length of 3 keeps the zero byte; a plain literal would stop at it and write
    // only "M".
    WriteFile(dir.File("in.mid"), std::string("M\0\xFF", 3));
    // Bytes are compared one by one, so the zero and the 0xFF byte must both come back unchanged.
    EXPECT_EQ(ReadBinaryFile(dir.File("in.mid")), (Bytes{'M', 0, 0xFF}));
}

TEST(WriteLinesAtomically, EndsEveryLineWithLineFeedAndLeavesNoTemporaryFile) {
    TempDir dir;
    // ASSERT_FALSE because success is an empty optional; the empty middle line still gets its own
    // line feed, giving two in a row.
    ASSERT_FALSE(WriteLinesAtomically(dir.File("out.txt"), {"one", "", "three"}));
    EXPECT_EQ(ReadFile(dir.File("out.txt")), "one\n\nthree\n");
    // A second write replaces the whole file rather than appending, so only "new\n" remains.
    ASSERT_FALSE(WriteLinesAtomically(dir.File("out.txt"), {"new"}));
    EXPECT_EQ(ReadFile(dir.File("out.txt")), "new\n");
    // Only out.txt may be left in the folder, so any temporary file the write used must have been
    // renamed into place or removed.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(WriteLinesAtomically, FailureLeavesTheTargetUntouched) {
    TempDir dir;
    // None of the parent folders exist, so the write fails, and the message names the path exactly
    // as it was given.
    const std::string missing = dir.File("no/such/dir/out.txt");
    EXPECT_EQ(WriteLinesAtomically(missing, {"x"}),
              (Failure{kStatusWriteFailed, "Unable to write output file: " + missing}));
    // A directory in the target's place cannot be replaced by a file.
    std::filesystem::create_directory(dir.File("taken"));
    WriteFile(dir.File("taken/keep.txt"), "kept");
    // Only the fact of failure is checked here, not its text; the next line proves the folder and
    // its contents survived.
    EXPECT_TRUE(WriteLinesAtomically(dir.File("taken"), {"x"}).has_value());
    EXPECT_EQ(ReadFile(dir.File("taken/keep.txt")), "kept");
}

TEST(FileExists, TellsWhetherAFileCanBeOpened) {
    TempDir dir;
    // FileExists is false before the file is made and true after, even though the file is empty.
    EXPECT_FALSE(FileExists(dir.File("a.txt")));
    WriteFile(dir.File("a.txt"), "");
    EXPECT_TRUE(FileExists(dir.File("a.txt")));
}

TEST(RefuseExistingOutput, RefusesAnExistingFileWithoutOverwrite) {
    TempDir dir;
    const std::string existing = dir.File("song.mid");
    WriteFile(existing, "old");
    const struct {
        std::string name;
        bool overwrite;
        bool refused;
    } cases[] = {
        {existing, false, true}, {existing, true, false}, {dir.File("new.mid"), false, false}};
    // Three cases: an existing file without overwrite is refused, the same file with overwrite
    // passes, and a new name passes even without overwrite.
    for (const auto& c : cases) {
        const std::optional<Failure> refused =
            RefuseExistingOutput(c.name, c.overwrite, "VORLAX.exe midicmds.txt MyMIDIFile.mid -o");
        EXPECT_EQ(refused.has_value(), c.refused) << c.name;
        if (refused) {
            EXPECT_EQ(*refused,
                      (Failure{kStatusOutputExists,
                               "Output file already exists. Use the -o switch to "
                               "overwrite, eg:\nVORLAX.exe midicmds.txt MyMIDIFile.mid -o"}));
        }
    }
    // Checking never touches the file, whatever the case decided.
    EXPECT_EQ(ReadFile(existing), "old");
}

TEST(ResolveToSamePath, ComparesTheResolvedNames) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    const std::string a = dir.File("a.svg");
    // Neither a.svg nor b.svg is ever created, so the comparison must resolve names that do not
    // exist yet; "." and "sub/.." lead back to a.svg, while a same-named file inside sub does not.
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {a, true},
        {dir.path().string() + "/./a.svg", true},
        {dir.path().string() + "/sub/../a.svg", true},
        {dir.File("b.svg"), false},
        {dir.File("sub/a.svg"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveToSamePath(a, c.other), c.same) << c.other;
}

TEST(RefuseUnwritableOutput, RefusesAFolderInThePlaceOrAMissingFolder) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    WriteFile(dir.File("old.svg"), "old");
    // A new name and an existing file both pass; a folder standing in the place, or a missing
    // parent folder, is refused with the same message a failed write gives.
    const struct {
        std::string name;
        bool refused;
    } cases[] = {
        {dir.File("new.svg"), false},
        {dir.File("old.svg"), false},
        {dir.File("folder"), true},
        {dir.File("missing/new.svg"), true},
    };
    for (const auto& c : cases) {
        const std::optional<Failure> refused = RefuseUnwritableOutput(c.name);
        EXPECT_EQ(refused.has_value(), c.refused) << c.name;
        if (refused) {
            EXPECT_EQ(*refused,
                      (Failure{kStatusWriteFailed, "Unable to write output file: " + c.name}));
        }
    }
    // The refusal checks leave the existing file as it was.
    EXPECT_EQ(ReadFile(dir.File("old.svg")), "old");
}

}  // namespace
