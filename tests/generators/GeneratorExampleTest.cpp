#include <gtest/gtest.h>

#include <string>

#include "GeneratorTestSupport.h"
#include "TestSupport.h"

using namespace testsupport;

// The bundled source file goes through both rewriting generators as the README shows,
// and each result renders.
TEST(GeneratorExample, RhythmAndChordsOfTheBundledSourceRender) {
    for (const char* command : {"-ar", "-ac"}) {
        TempDir dir;
        const auto result =
            RunVorlax({command, testsupport::ExamplePath("generator_source.txt"), "generated.txt"},
                      dir.path().string());
        ASSERT_EQ(result.out, "") << command;
        generatortest::ExpectRendersAgain(dir, "generated.txt");
    }
}
