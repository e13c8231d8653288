/*
 * Checks the in-process generators and the render path for seed reproducibility, and the render
 * command's rules for output files. Each entry of kRandomOperations runs one drawing operation
 * against a Random and turns its result into a string. This lets a single test show that one seed
 * replays exactly and that another seed changes the output. Song builds a small command file from
 * the caller's header lines plus a fixed ruler, strike and chord block. MustParse records parse
 * failures as test failures but still returns a value, so later steps can run. RenderCommand is
 * then exercised on disk for seed replay, for refusing an existing output unless replacement is
 * allowed, and for an unwritable path.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "generators/AutoChords.h"
#include "generators/AutoRhythm.h"
#include "generators/FunkGroove.h"
#include "generators/RandomMelodies.h"
#include "render/RenderDriver.h"
#include "util/Random.h"

namespace {

using namespace testsupport;

// A std::string copy of kRuler, so it can be concatenated and placed in line lists.
const std::string kRulerLine(kRuler);

std::vector<std::string> Song(std::vector<std::string> head) {
    // The block is appended after the given lines, so parameters supplied by the caller stay above
    // the ruler.
    head.insert(head.end(), {kRulerLine, "+###+###+#######+###############", "C, Am, F, G"});
    return head;
}

std::string Text(const std::vector<std::string>& lines) {
    return JoinLines(lines);
}

std::string Bytes(const ::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

ParsedFile MustParse(const std::vector<std::string>& lines, Random& random,
                     const ParseOptions& options = {}) {
    Expected<ParsedFile> parsed = ParseCommandFile(lines, options, random);
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().text);
    // On failure the EXPECT has already recorded the error text, and an empty ParsedFile lets the
    // caller continue.
    return parsed ? std::move(*parsed) : ParsedFile{};
}

std::string Render(const std::vector<std::string>& lines, Random& random) {
    const ParsedFile parsed = MustParse(lines, random);
    const RenderedEvents rendered = RenderEvents(parsed, random);
    // The MIDI bytes and any melody file text are joined, so a draw that changes either of them
    // changes the compared string.
    return Bytes(EncodeRender(rendered, parsed.params)) + rendered.melodyFileText;
}

// Every operation that draws, as the text or bytes it gives.
struct RandomOperation {
    const char* name;
    std::function<std::string(Random&)> run;
};

const RandomOperation kRandomOperations[] = {
    {"render with humanisation",
     [](Random& random) {
         return Render(
             Song({"+RandVelVariation=40", "+RandNoteStartOffset=8", "+RandNoteEndOffset=8"}),
             random);
     }},
    {"auto melody", [](Random& random) { return Render(Song({"+AutoMelody=1"}), random); }},
    {"\"?\" replacement",
     [](Random& random) {
         const ParsedFile parsed =
             MustParse({"+RandomChordReplacementKey=Am", kRulerLine, "+#+#+#+#+#+#+#+#",
                        "?C, ?Am, ?F, ?G, ?C, ?Am, ?F, ?G"},
                       random);
         return Text(parsed.lines);
     }},
    {"RandomGroove",
     [](Random& random) {
         const ParsedFile parsed = MustParse(
             {kRulerLine + kRulerLine + kRulerLine + kRulerLine, "RandomGroove", "Am"}, random);
         // Only the strikes of the first block are returned; they are the part that RandomGroove
         // fills in.
         return parsed.music.blocks.at(0).strikes;
     }},
    {"-rfg", [](Random& random) { return Text(MakeFunkGroove("groove.txt", random)); }},
    {"-ar",
     [](Random& random) {
         const std::vector<std::string> lines = Song({});
         const ParsedFile parsed = MustParse(lines, random);
         return Text(RewriteWithAutoRhythm(lines, parsed.music,
                                           AutoRhythmSettingsFrom(parsed.params), random));
     }},
    {"-ac",
     [](Random& random) {
         const std::vector<std::string> lines = Song({"+AutoChordsNumBars=16"});
         const ParsedFile parsed = MustParse(lines, random, {.ignoreReplacementKey = true});
         const Expected<std::vector<std::string>> out = MakeAutoChordsLines(lines, parsed, random);
         // A failure yields its error text, which the replay test also requires to be non-empty
         // and the same for the same seed.
         return out ? Text(*out) : out.error().text;
     }},
    {"-grm", [](Random& random) { return MakeRandomMelodiesText("000000000000", random); }},
};

TEST(SeededRun, EveryRandomOperationReplaysItsSeedAndDiffersUnderAnother) {
    for (const RandomOperation& operation : kRandomOperations) {
        // first and again share seed 2024, so their outputs must be equal. other uses 2025 and
        // must differ, which requires every operation's output to depend on its draws.
        Random first(2024);
        Random again(2024);
        Random other(2025);
        const std::string output = operation.run(first);
        EXPECT_FALSE(output.empty()) << operation.name;
        EXPECT_EQ(operation.run(again), output) << operation.name;
        EXPECT_NE(operation.run(other), output) << operation.name;
    }
}

TEST(SeededRun, TheRenderCommandWritesTheSameBytesForTheSameSeed) {
    TempDir dir;
    const std::string input = dir.File("song.txt");
    WriteFile(input, Text(Song({"+RandVelVariation=30", "+RandNoteStartOffset=6"})));
    std::string written[3];
    const std::uint32_t seeds[3] = {7, 7, 8};
    for (int i = 0; i < 3; ++i) {
        Random random(seeds[i]);
        // The true argument allows song.mid to be replaced, so the second and third passes
        // overwrite the file.
        ASSERT_FALSE(RenderCommand(input, dir.File("song.mid"), true, random));
        written[i] = ReadFile(dir.File("song.mid"));
    }
    EXPECT_EQ(written[1], written[0]);
    EXPECT_NE(written[2], written[0]);
    // What the command writes is the render in memory with the same draws.
    Random random(7);
    const ParsedFile parsed =
        MustParse(Song({"+RandVelVariation=30", "+RandNoteStartOffset=6"}), random);
    // A fresh Random(7) through MustParse and then RenderEvents must give the same bytes. So
    // RenderCommand consumes draws in that same order.
    EXPECT_EQ(written[0], Bytes(EncodeRender(RenderEvents(parsed, random), parsed.params)));
}

TEST(RenderCommand, AnExistingOutputIsRefusedAndKept) {
    TempDir dir;
    const std::string input = dir.File("song.txt");
    const std::string output = dir.File("song.mid");
    WriteFile(input, Text(Song({})));
    WriteFile(output, "keep me");
    Random random(1);
    const std::optional<Failure> refused = RenderCommand(input, output, false, random);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, kStatusOutputExists);
    EXPECT_EQ(ReadFile(output), "keep me");
    // With replacement allowed, the same call succeeds and leaves a MIDI file in place.
    EXPECT_FALSE(RenderCommand(input, output, true, random));
    EXPECT_EQ(ReadFile(output).substr(0, 4), "MThd");
}

TEST(RenderCommand, AnUnwritableOutputGivesStatus72) {
    TempDir dir;
    const std::string input = dir.File("song.txt");
    const std::string output = dir.File("missing/song.mid");
    WriteFile(input, Text(Song({})));
    Random random(1);
    // The folder in the path does not exist, so the write fails. The Failure must carry
    // kStatusWriteFailed and name the path.
    EXPECT_EQ(RenderCommand(input, output, false, random),
              (Failure{kStatusWriteFailed, "Unable to write output file: " + output}));
}

}  // namespace
