/*
 * Builds the ParsedFile that a successful parse of a Piece would leave, for render tests that skip
 * the parser, and renders such a file to written bytes.
 */
#include "render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include "render/RenderDriver.h"
#include "util/Random.h"

namespace rendertest {

ParsedFile MakeFile(const Piece& piece, const std::function<void(Parameters&)>& setup) {
    ParsedFile file;
    // Setup runs before DeriveSettings, so the derived settings follow the tweaked parameters.
    if (setup) setup(file.params);
    DeriveSettings(file.params);
    for (std::size_t i = 0; i < piece.noteLines.size(); ++i) {
        MusicBlock block;
        block.rulerLine = static_cast<int>(3 * i + 1);
        block.noteLine = block.rulerLine + 1;
        block.bars = i < piece.bars.size() ? piece.bars[i] : 1;
        block.strikes = piece.noteLines[i];
        file.music.blocks.push_back(std::move(block));
    }
    for (const std::string& name : piece.chords) {
        // Chords are read in the register the setup left, so a setup that changes OctaveRegister
        // moves them.
        const std::optional<ParsedChord> chord = ParseChordName(name, file.params.OctaveRegister);
        if (!chord) {
            // An unparsable chord fails the test and is left out, so every later chord moves down
            // one slot.
            ADD_FAILURE() << "not a chord: " << name;
            continue;
        }
        file.music.chords.push_back({name, *chord});
    }
    file.music.firstMusicLine = 1;
    return file;
}

Bytes RenderBytes(const ParsedFile& file, Random& random) {
    return EncodeRender(RenderEvents(file, random), file.params);
}

}  // namespace rendertest
