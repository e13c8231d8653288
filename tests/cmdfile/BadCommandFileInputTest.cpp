#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

// Hostile command files given to the render, to -p and to -ar as a user would: each
// ends in a clear error or a clean result, and a failure writes nothing, leaves no
// temporary file and keeps an existing output or the edited file byte for byte.

namespace {

using namespace std::string_literals;
using namespace testsupport;

const std::string kMusic =
    "$ . . . | . . . | . . . | . . . \n+###+###+#######+###############\nC, Am, F, G\n";
const std::string kOldOutput = "an earlier output\n";

// Runs `args` in a directory holding song.txt with `content` and, when `existing` is
// set, out.txt with earlier content. `out` is the expected output ("" for success);
// `produces` the file a success creates.
void ExpectCleanRun(const std::string& what, const std::string& content,
                    const std::vector<std::string>& args, bool existing, const std::string& out,
                    const std::string& produces) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), content);
    if (existing) WriteFile(dir.File(produces), kOldOutput);
    const testsupport::RunResult result = RunVorlax(args, dir.path().string());
    const std::string shown = what + " / " + args.front();
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(testsupport::WithoutLocation(result.err), out) << shown;
    EXPECT_EQ(result.exitCode, out.empty() ? 0 : 1) << shown;
    const bool written = out.empty() || existing;
    std::set<std::string> expected = {"song.txt"};
    if (written) expected.insert(produces);
    EXPECT_EQ(testsupport::FileNames(dir), expected) << shown;
    if (!out.empty()) {
        if (existing) {
            EXPECT_EQ(ReadFile(dir.File(produces)), kOldOutput) << shown;
        }
        EXPECT_EQ(ReadFile(dir.File("song.txt")), content) << shown;
    }
}

// The render into a new file and over an existing one, -p and -ar.
void ExpectCleanEverywhere(const std::string& what, const std::string& content,
                           const std::string& out) {
    ExpectCleanRun(what, content, {"song.txt", "out.mid"}, false, out, "out.mid");
    ExpectCleanRun(what, content, {"song.txt", "out.mid", "-o"}, true, out, "out.mid");
    ExpectCleanRun(what, content, {"-p", "+Velocity=80", "song.txt"}, false, out, "song.txt");
    ExpectCleanRun(what, content, {"-ar", "song.txt", "out.txt", "-o"}, true, out, "out.txt");
}

}  // namespace

TEST(BadCommandFileInput, NulBytesInvalidUtf8AndOpenCommentsEndCleanly) {
    const struct {
        const char* what;
        std::string content;
        std::string out;  // empty on success
    } cases[] = {
        {"NUL line", "+Velocity = 90\n\0\n"s + kMusic, ErrorText("Line 2: Invalid line.")},
        {"NUL in a track name", "+TrackName = A\0B\n"s + kMusic, ""},
        {"NUL in a comment", "# a\0b\n"s + kMusic, ""},
        {"NUL in a value", "+Velocity = 9\0\n"s + kMusic,
         ErrorText("Invalid +Velocity value (range 1-127).")},
        {"NUL in a chord name",
         "$ . . . | . . . | . . . | . . . \n+###+###+#######+###############\nC, A\0m, F, G\n"s,
         // The NUL is shown as an escape, as every control character of a message is.
         ErrorText("Line 3: Invalid/blank chord name: A\\x00m")},
        {"invalid UTF-8 in a track name", "+TrackName = Caf\xC3\n" + kMusic, ""},
        {"invalid UTF-8 in a comment", "# \xFF\xFE\n" + kMusic, ""},
        {"invalid UTF-8 in a parameter name", "+Vel\xC3ocity = 90\n" + kMusic,
         ErrorText("Invalid command file parameter: +Vel\xC3ocity")},
        {"invalid UTF-8 in a chord name",
         "$ . . . | . . . | . . . | . . . \n+###+###+#######+###############\nC, A\xFFm, F, G\n",
         ErrorText("Line 3: Invalid/blank chord name: A\xFFm")},
        {"byte-order mark cut short", "\xEF\xBB+Velocity = 90\n" + kMusic,
         ErrorText("Line 1: Invalid line.")},
        {"comment block never closed before the music", "(# notes\n" + kMusic,
         ErrorText("You have not specified any music data.")},
        {"comment block never closed after the music", kMusic + "(# notes\n", ""},
    };
    for (const auto& c : cases) ExpectCleanEverywhere(c.what, c.content, c.out);
}

TEST(BadCommandFileInput, ATenMegabyteLineFailsWithoutTouchingTheOutput) {
    const std::string content =
        "$ . . . | . . . | . . . | . . . \n+" + std::string(10'000'000, '#') + "\nC\n";
    ExpectCleanRun("10 MB line", content, {"song.txt", "out.mid", "-o"}, true,
                   ErrorText("Line 2: Too long - must not exceed length of ruler line."),
                   "out.mid");
}

TEST(BadCommandFileInput, AHundredThousandParameterLinesLeaveTheFileAsItWas) {
    std::string content;
    for (int i = 0; i < 100'000; ++i) content += "+Velocity = 90\n";
    content += kMusic;
    ExpectCleanRun("100,000 parameter lines", content, {"-p", "+Velocity=80", "song.txt"}, false,
                   ErrorText("Line 2: Parameter '+Velocity' already specified at line 1."),
                   "song.txt");
}
