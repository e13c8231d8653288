#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "cmdfile/CommandFile.h"
#include "util/TextUtil.h"

namespace generatortest {

inline std::vector<std::string> ReadLines(const std::string& fileName) {
    std::vector<std::string> lines;
    ReadTextLines(fileName, lines);
    return lines;
}

// A generated command file must be read back by the program as a user would use it.
inline void ExpectReadsBack(const std::string& fileName) {
    CommandFile file(fileName);
    const Status status = file.LoadAndParse();
    EXPECT_EQ(status, kStatusOk) << file.statusText << "\n" << testsupport::ReadFile(fileName);
}

}  // namespace generatortest
