#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FuzzTargets.h"
#include "TestSupport.h"

namespace {

// Every input kept in fuzz/corpus/<target>/ once made a target fail; each must now
// run cleanly under the ordinary (and the sanitizer) test build.
void ReplayCorpus(const std::string& target, int (*body)(const std::uint8_t*, std::size_t)) {
    const std::filesystem::path folder =
        std::filesystem::path(VORLAX_SOURCE_DIR) / "fuzz" / "corpus" / target;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = testsupport::ReadFile(entry.path().string());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

}  // namespace

TEST(FuzzCorpus, CommandFileInputsRunCleanly) { ReplayCorpus("command_file", FuzzCommandFile); }
TEST(FuzzCorpus, MidiImportInputsRunCleanly) { ReplayCorpus("midi_import", FuzzMidiImport); }
TEST(FuzzCorpus, SetParameterInputsRunCleanly) { ReplayCorpus("set_parameter", FuzzSetParameter); }
