#include "harmony/ChordVocabulary.h"

#include <cctype>

#include "util/TextUtil.h"

std::optional<int> PitchClassByName(std::string_view name) {
    for (const NamedPitchClass& entry : kPitchClassNames) {
        if (entry.name == name) return entry.pitchClass;
    }
    return std::nullopt;
}

std::optional<int> FlatPitchClassByName(std::string_view name) {
    for (const NamedPitchClass& entry : kFlatPitchClassNames) {
        if (entry.name == name) return entry.pitchClass;
    }
    return std::nullopt;
}

std::string_view FlatNameOfPitchClass(int pitchClass) {
    return kFlatPitchClassNames[static_cast<std::size_t>(((pitchClass % 12) + 12) % 12)].name;
}

namespace {

// The note after a chord's "/": a root letter in either case and "#" or "b", nothing more.
std::optional<int> BassPitchClass(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    if (text.size() == 2 && text[1] != 'b' && text[1] != '#') return std::nullopt;
    std::string name(text);
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return PitchClassByName(name);
}

}  // namespace

const ChordTypeRow* FindChordType(std::string_view written) {
    for (const ChordSuffixAlias& alias : kChordSuffixAliases) {
        if (alias.written == written) {
            written = alias.suffix;
            break;
        }
    }
    for (const ChordTypeRow& type : kChordTypes) {
        if (type.suffix == written) return &type;
    }
    return nullptr;
}

std::size_t ChordTypeIndex(const ChordTypeRow& type) {
    return static_cast<std::size_t>(&type - kChordTypes);
}

std::optional<ParsedNote> ParseNote(std::string_view text) {
    if (text.size() != 2 && text.size() != 3) return std::nullopt;
    static constexpr std::string_view kOctaves = "01234567";
    const std::size_t octave = kOctaves.find(text.back());
    if (octave == std::string_view::npos) return std::nullopt;
    std::string name(text.substr(0, text.size() - 1));
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    const std::optional<int> pitchClass = PitchClassByName(name);
    if (!pitchClass) return std::nullopt;
    ParsedNote result;
    result.note = 12 * (static_cast<int>(octave) + 2) + *pitchClass;
    if (text.size() == 3) {
        if (text[1] == '#') result.accidental = 1;
        if (text[1] == 'b') result.accidental = 2;
    }
    return result;
}

namespace {

constexpr std::string_view kUnicodeFlat = "\u266D";   // ♭
constexpr std::string_view kUnicodeSharp = "\u266F";  // ♯

// The name with the music sign accidentals written as "b" and "#"; empty when it has none.
std::string PlainAccidentalsOrEmpty(std::string_view name) {
    if (name.find("\xE2\x99") == std::string_view::npos) return {};
    std::string plain;
    for (std::size_t at = 0; at < name.size();) {
        if (name.substr(at).starts_with(kUnicodeFlat)) {
            plain += 'b';
            at += kUnicodeFlat.size();
        } else if (name.substr(at).starts_with(kUnicodeSharp)) {
            plain += '#';
            at += kUnicodeSharp.size();
        } else {
            plain += name[at++];
        }
    }
    return plain;
}

// A suffix with its additions in parentheses, "7(b9)" or "(add9)": the parentheses left
// out. A number alone in parentheses is a count, never an addition, so it stays.
std::string WithoutParentheses(std::string_view suffix) {
    const std::size_t open = suffix.find('(');
    const std::size_t close = suffix.find(')');
    if (open == std::string_view::npos || close != suffix.size() - 1 || close <= open + 1) {
        return {};
    }
    const std::string_view inside = suffix.substr(open + 1, close - open - 1);
    if (inside.find_first_not_of("0123456789") == std::string_view::npos) return {};
    if (inside.find_first_of("()") != std::string_view::npos) return {};
    std::string plain(suffix.substr(0, open));
    plain += inside;
    return plain;
}

const ChordTypeRow* FindWrittenType(std::string_view suffix) {
    if (const ChordTypeRow* type = FindChordType(suffix)) return type;
    const std::string plain = WithoutParentheses(suffix);
    return plain.empty() ? nullptr : FindChordType(plain);
}

}  // namespace

std::string WithPlainAccidentals(std::string_view name) {
    std::string plain = PlainAccidentalsOrEmpty(name);
    return plain.empty() ? std::string(name) : plain;
}

bool IsChordSpelling(std::string_view name) {
    return ParseChordName(name, "3").has_value();
}

std::optional<ParsedChord> ParseChordName(std::string_view name, std::string_view octaveRegister) {
    if (name.empty()) return std::nullopt;
    if (const std::string plain = PlainAccidentalsOrEmpty(name); !plain.empty()) {
        return ParseChordName(plain, octaveRegister);
    }
    if (name == "N.C." || name == "NC") {
        std::string c(1, 'C');
        c.append(octaveRegister);
        const std::optional<ParsedNote> note = ParseNote(c);
        if (!note) return std::nullopt;
        return ParsedChord{note->note, &kNoChordType, -1};
    }
    std::string rootText(name.substr(0, 1));
    if (name.size() >= 2 && (name[1] == 'b' || name[1] == '#')) rootText += name[1];
    const std::optional<ParsedNote> root = ParseNote(rootText + std::string(octaveRegister));
    if (!root) return std::nullopt;
    const std::string_view suffix = name.substr(root->accidental != 0 ? 2 : 1);
    if (const ChordTypeRow* type = FindWrittenType(suffix)) {
        return ParsedChord{root->note, type, -1};
    }
    // An alias may hold a "/" itself (m/maj7), so the slash is only looked for when the
    // whole suffix is not a chord type.
    const std::size_t slash = suffix.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const ChordTypeRow* type = FindWrittenType(suffix.substr(0, slash));
    const std::optional<int> bass = BassPitchClass(suffix.substr(slash + 1));
    if (type == nullptr || !bass) return std::nullopt;
    return ParsedChord{root->note, type, *bass};
}

std::string ClosestChordName(std::string_view name) {
    if (name.empty()) return {};
    if (const std::string plain = PlainAccidentalsOrEmpty(name); !plain.empty()) {
        return ClosestChordName(plain);
    }
    // Charts write a raised tension with "+" ("C7+9"): the same chord with "#" is no guess.
    if (name.size() > 2) {
        std::string sharpened(name);
        for (std::size_t at = 2; at + 1 < sharpened.size(); ++at) {
            const bool digit = std::isdigit(static_cast<unsigned char>(sharpened[at + 1])) != 0;
            if (sharpened[at] == '+' && digit) sharpened[at] = '#';
        }
        if (sharpened != name && ParseChordName(sharpened, "3")) return sharpened;
    }
    const std::size_t rootLength = name.size() >= 2 && (name[1] == 'b' || name[1] == '#') ? 2 : 1;
    const std::string root(name.substr(0, rootLength));
    if (!ParseNote(root + "3")) return {};
    std::string_view suffix = name.substr(rootLength);
    std::string_view bass;
    const std::size_t slash = suffix.rfind('/');
    if (slash != std::string_view::npos && BassPitchClass(suffix.substr(slash + 1))) {
        bass = suffix.substr(slash);
        suffix = suffix.substr(0, slash);
    }
    // A short suffix is close to almost anything at a distance of two.
    const std::size_t allowed = suffix.size() <= 3 ? 1 : 2;
    std::string_view best;
    std::size_t bestDistance = allowed + 1;
    std::size_t bestKept = 0;
    // Among spellings equally far away, the one that keeps the most of what was
    // written: "mj7" is "maj7" missing a letter rather than "m7" with one too many.
    const auto consider = [&](std::string_view written, std::string_view spelling) {
        const std::size_t distance = EditDistance(suffix, written);
        const std::size_t kept = CommonSubsequenceLength(suffix, written);
        if (distance < bestDistance || (distance == bestDistance && kept > bestKept)) {
            bestDistance = distance;
            bestKept = kept;
            best = spelling;
        }
    };
    for (const ChordTypeRow& type : kChordTypes) {
        if (!type.suffix.empty()) consider(type.suffix, type.spelling);
    }
    for (const ChordSuffixAlias& alias : kChordSuffixAliases) {
        if (const ChordTypeRow* type = FindChordType(alias.suffix)) {
            consider(alias.written, type->spelling);
        }
    }
    // A spelling that shares nothing with what was written is a guess, not a hint.
    if (bestDistance > allowed || bestKept == 0) return {};
    std::string closest = root + std::string(best) + std::string(bass);
    if (closest == name || !ParseChordName(closest, "3")) return {};
    return closest;
}
