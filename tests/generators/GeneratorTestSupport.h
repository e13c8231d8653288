#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/FilePolicy.h"
#include "util/TextUtil.h"

namespace generatortest {

inline std::vector<std::string> ReadLines(const std::string& fileName) {
    return ReadTextFile(fileName).value_or(std::vector<std::string>{});
}

// A generated command file must render as a user would render it: the program prints
// nothing and writes a MIDI file.
inline void ExpectRendersAgain(const testsupport::TempDir& dir, const std::string& name) {
    const std::string midiName = name + ".mid";
    const auto result = testsupport::RunVorlax({name, midiName, "-o"}, dir.path().string());
    EXPECT_EQ(result.out, "") << testsupport::ReadFile(dir.File(name));
    EXPECT_EQ(testsupport::ReadFile(dir.File(midiName)).substr(0, 4), "MThd");
}

}  // namespace generatortest
