#include "harmony/Transposition.h"

#include <optional>

#include "harmony/ChordVocabulary.h"

namespace {

// The length of the pitch name `text` starts with (a capital letter and an optional
// accidental), and its pitch class; 0 when it starts with none.
std::size_t ReadPitchName(std::string_view text, int& pitchClass) {
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return 0;
    std::size_t length = 1;
    if (text.size() >= 2 && (text[1] == '#' || text[1] == 'b')) length = 2;
    std::optional<int> read = PitchClassByName(text.substr(0, length));
    if (!read && length == 2) {
        length = 1;
        read = PitchClassByName(text.substr(0, 1));
    }
    if (!read) return 0;
    pitchClass = *read;
    return length;
}

}  // namespace

std::string TransposeChordName(std::string_view chordName, int semitones, Spelling spelling,
                               const SpellingKey* key) {
    int root = 0;
    const std::size_t rootLength = ReadPitchName(chordName, root);
    if (rootLength == 0) return std::string(chordName);
    std::string out(SpellPitchClass(root + semitones, spelling, key));
    const std::size_t slash = chordName.rfind('/');
    int bass = 0;
    const std::size_t bassLength = slash == std::string_view::npos || slash < rootLength
                                       ? 0
                                       : ReadPitchName(chordName.substr(slash + 1), bass);
    // Only a bass that ends the name is one: "C6/9" keeps its "/9".
    if (bassLength == 0 || slash + 1 + bassLength != chordName.size()) {
        out += chordName.substr(rootLength);
        return out;
    }
    out += chordName.substr(rootLength, slash + 1 - rootLength);
    out += SpellPitchClass(bass + semitones, spelling, key);
    return out;
}
