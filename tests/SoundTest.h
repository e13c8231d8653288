#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "TestSupport.h"
#include "app/AudioPreview.h"
#include "app/FilePolicy.h"

// A test that needs the synthesizer and its soundfont: it skips where the build or the
// machine has neither, and runs in a folder holding the song as song.txt.
class SoundTest : public testing::Test {
protected:
    explicit SoundTest(std::string song) : song_(std::move(song)) {}

    void SetUp() override {
        if (!AudioPreviewAvailable()) GTEST_SKIP() << "built without FluidSynth";
        if (!FileExists(std::string(kDefaultSoundFont))) {
            GTEST_SKIP() << "no soundfont at " << kDefaultSoundFont;
        }
        testsupport::WriteFile(dir.File("song.txt"), song_);
    }

    testsupport::TempDir dir;

private:
    std::string song_;
};
