#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "TestSupport.h"
#include "midiimport/ChordImport.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

// The inputs kept in fuzz/corpus/<target>/ (each once made a target fail, or seeds it
// with a shape worth mutating), and for command files the bundled examples too.
std::vector<std::string> Inputs(const std::string& target, bool withExamples) {
    std::vector<std::filesystem::path> folders = {std::filesystem::path(VORLAX_SOURCE_DIR) /
                                                  "fuzz" / "corpus" / target};
    if (withExamples) folders.push_back(std::filesystem::path(VORLAX_SOURCE_DIR) / "examples");
    std::vector<std::string> inputs;
    for (const auto& folder : folders) {
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().filename() == ".gitkeep") continue;
            inputs.push_back(entry.path().string());
        }
    }
    return inputs;
}

const std::uint8_t* Data(const std::string& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

}  // namespace

// Every command file that parses renders into bytes that obey the written-file rules.
TEST(FuzzCorpus, CommandFilesThatParseRenderWithinTheRules) {
    int rendered = 0;
    for (const std::string& input : Inputs("command_file", true)) {
        SCOPED_TRACE(input);
        const std::string text = testsupport::ReadFile(input);
        Random random(1);
        const Expected<ParsedFile> file = ParseCommandFile(SplitTextLines(text), {}, random);
        if (!file) continue;
        EXPECT_EQ(RenderAndCheck(*file), "");
        ++rendered;
        FuzzCommandFile(Data(text), text.size());
    }
    EXPECT_GE(rendered, 10);
}

// Every MIDI input is read to an end; what the import writes parses as a command file.
TEST(FuzzCorpus, MidiInputsImportIntoCommandFilesThatParse) {
    const std::vector<std::string> inputs = Inputs("midi_import", false);
    ASSERT_GE(inputs.size(), 3u);
    int imported = 0;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string bytes = testsupport::ReadFile(input);
        std::ostringstream console;
        const Expected<std::vector<ChordGroup>> groups =
            ReadChordGroups(std::span<const std::uint8_t>(Data(bytes), bytes.size()), console);
        if (!groups) continue;
        Random random(1);
        const Expected<std::vector<std::string>> lines = ImportChordLines(*groups, {}, random);
        if (!lines) continue;
        EXPECT_TRUE(ParseCommandFile(*lines, {}, random)) << JoinLines(*lines);
        ++imported;
        FuzzMidiImport(Data(bytes), bytes.size());
    }
    EXPECT_GE(imported, 2);
}

// Every parameter text either is refused or gives a file that renders within the rules.
TEST(FuzzCorpus, SetParameterInputsRunCleanly) {
    const std::vector<std::string> inputs = Inputs("set_parameter", false);
    ASSERT_GE(inputs.size(), 3u);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string text = testsupport::ReadFile(input);
        FuzzSetParameter(Data(text), text.size());
    }
}

// Every chart input is read to an end, and each song's command file reads back.
TEST(FuzzCorpus, IRealChartsWriteCommandFilesThatParse) {
    const std::vector<std::string> inputs = Inputs("ireal_chart", false);
    ASSERT_GE(inputs.size(), 5u);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string text = testsupport::ReadFile(input);
        EXPECT_EQ(FuzzIRealChart(Data(text), text.size()), 0);
    }
}

// Every MusicXML input is read to an end; a score with chords writes a command file that
// reads back.
TEST(FuzzCorpus, MusicXmlScoresWriteCommandFilesThatParse) {
    const std::vector<std::string> inputs = Inputs("musicxml_chart", false);
    ASSERT_GE(inputs.size(), 2u);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string text = testsupport::ReadFile(input);
        EXPECT_EQ(FuzzMusicXml(Data(text), text.size()), 0);
    }
}
