#include "harmony/Spelling.h"

#include <array>
#include <cctype>

#include "harmony/ChordVocabulary.h"

namespace {

constexpr std::string_view kLetters = "CDEFGAB";
constexpr std::array<int, 7> kNaturalPitchClass = {0, 2, 4, 5, 7, 9, 11};

// Letter steps above the tonic's letter for each semitone offset from the tonic.
constexpr std::array<int, 12> kDegreeStep = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};

int LetterIndex(char letter) {
    const std::size_t at = kLetters.find(letter);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The name of pitchClass written on letterIndex, when it takes at most one accidental and
// is none of Cb, Fb, E#, B#.
std::optional<std::string_view> NameOnLetter(int pitchClass, int letterIndex) {
    const int natural = kNaturalPitchClass[static_cast<std::size_t>(letterIndex)];
    const int offset = ((pitchClass - natural) % 12 + 12) % 12;
    std::string name(1, kLetters[static_cast<std::size_t>(letterIndex)]);
    if (offset == 1) {
        name += '#';
    } else if (offset == 11) {
        name += 'b';
    } else if (offset != 0) {
        return std::nullopt;
    }
    for (const NamedPitchClass& named : kPitchClassNames) {
        if (named.name == name) return named.name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SpellingKey> ReadSpellingKey(std::string_view keyText) {
    if (keyText.empty()) return std::nullopt;
    std::string rootText(1,
                         static_cast<char>(std::toupper(static_cast<unsigned char>(keyText[0]))));
    if (keyText.size() >= 2 && (keyText[1] == 'b' || keyText[1] == '#')) rootText += keyText[1];
    const std::optional<int> tonic = PitchClassByName(rootText);
    if (!tonic) return std::nullopt;
    return SpellingKey{rootText[0], *tonic, rootText.size() == 2 && rootText[1] == '#'};
}

std::string_view SpellPitchClass(int pitchClass, Spelling spelling, const SpellingKey* key) {
    pitchClass = (pitchClass % 12 + 12) % 12;
    if (spelling == Spelling::Flats || key == nullptr) return FlatNameOfPitchClass(pitchClass);
    const int offset = ((pitchClass - key->tonic) % 12 + 12) % 12;
    const int letterIndex =
        (LetterIndex(key->letter) + kDegreeStep[static_cast<std::size_t>(offset)]) % 7;
    if (const auto name = NameOnLetter(pitchClass, letterIndex)) return *name;
    // The degree's own letter cannot carry it: a white key is named plainly, a black key
    // from the side of the keyboard the key's own name is on.
    for (int letter = 0; letter < 7; ++letter) {
        if (kNaturalPitchClass[static_cast<std::size_t>(letter)] == pitchClass) {
            return *NameOnLetter(pitchClass, letter);
        }
    }
    const bool sharps = key->sharpName;
    for (const NamedPitchClass& named : kPitchClassNames) {
        if (named.pitchClass == pitchClass && named.name.back() == (sharps ? '#' : 'b')) {
            return named.name;
        }
    }
    return FlatNameOfPitchClass(pitchClass);
}

std::string RespellChordName(std::string_view chordName, Spelling spelling,
                             const SpellingKey* key) {
    if (spelling == Spelling::Flats || key == nullptr) return std::string(chordName);
    // A root is a capital letter with an optional accidental; the same after a slash.
    auto respellAt = [&](std::string& out, std::string_view text) -> std::size_t {
        if (text.empty() || LetterIndex(text[0]) < 0) return 0;
        std::size_t length = 1;
        if (text.size() >= 2 && (text[1] == '#' || text[1] == 'b')) length = 2;
        const std::optional<int> pitchClass = PitchClassByName(text.substr(0, length));
        if (!pitchClass) return 0;
        out += SpellPitchClass(*pitchClass, spelling, key);
        return length;
    };
    std::string out;
    const std::size_t rootLength = respellAt(out, chordName);
    if (rootLength == 0) return std::string(chordName);
    const std::size_t slash = chordName.find('/', rootLength);
    if (slash == std::string_view::npos) {
        out += chordName.substr(rootLength);
        return out;
    }
    out += chordName.substr(rootLength, slash + 1 - rootLength);
    const std::size_t bassLength = respellAt(out, chordName.substr(slash + 1));
    out += chordName.substr(slash + 1 + bassLength);
    return out;
}

std::optional<KeySignature> KeySignatureOf(std::string_view keyText) {
    const std::optional<SpellingKey> key = ReadSpellingKey(keyText);
    if (!key) return std::nullopt;
    const bool accidental = keyText.size() >= 2 && (keyText[1] == '#' || keyText[1] == 'b');
    const std::string_view rest = keyText.substr(accidental ? 2 : 1);
    KeySignature signature;
    signature.minor = rest.find('m') != std::string_view::npos && !rest.starts_with("maj");
    // The relative major's place on the circle of fifths, 0..11 steps of a fifth up.
    const int major = (key->tonic + (signature.minor ? 3 : 0)) % 12;
    const int fifths = major * 7 % 12;
    if (key->sharpName) {
        signature.sharps = fifths <= 7 ? fifths : fifths - 12;
    } else if (accidental) {
        signature.sharps = fifths == 0 ? 0 : (fifths - 12 >= -7 ? fifths - 12 : fifths);
    } else {
        signature.sharps = fifths <= 5 ? fifths : fifths - 12;
    }
    return signature;
}
