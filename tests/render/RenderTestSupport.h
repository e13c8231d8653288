#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cmdfile/Parse.h"
#include "render/RenderTypes.h"
#include "render/WrittenFileCheck.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace rendertest {

// A command file built by hand as a successful parse would leave it: the parameters
// `setup` sets with the settings the parser derives from them, one note-position line
// per entry (one bar each unless `bars` says otherwise), and the chords read in the
// file's register.
struct Piece {
    std::vector<std::string> noteLines;
    std::vector<std::string> chords;
    std::vector<int> bars;
};
ParsedFile MakeFile(const Piece& piece, const std::function<void(Parameters&)>& setup = {});

// The render of a parsed file as the bytes written.
Bytes RenderBytes(const ParsedFile& file, Random& random);

}  // namespace rendertest
