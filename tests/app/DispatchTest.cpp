#include <gtest/gtest.h>

#include "TestSupport.h"

using testsupport::RunVorlax;

TEST(Version, PrintsVersionLineAndSucceeds) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-v"}, std::vector<std::string>{"-version", "extra"}}) {
        const auto result = RunVorlax(args);
        EXPECT_EQ(result.out, "Version 0.45\n\n");
        EXPECT_EQ(result.exitCode, 0);
    }
}
