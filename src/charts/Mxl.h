#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Compressed MusicXML (.mxl): a ZIP archive whose META-INF/container.xml names the score
// inside it. Only the archive's own directory is trusted for where an entry lies; names
// in the archive are looked up among its entries, never used as paths. Entries are
// stored or deflated; an entry larger than kMostMxlScoreBytes unpacked is refused.

inline constexpr std::size_t kMostMxlScoreBytes = std::size_t{64} << 20;

struct MxlScore {
    bool ok = false;
    std::string text;    // the score, when ok
    std::string reason;  // why not, as the end of a sentence: "it is damaged"
};

// Whether the bytes start as a ZIP archive does.
bool LooksLikeZip(std::string_view bytes);

MxlScore ReadMxl(std::string_view archive);
