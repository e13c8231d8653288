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

std::optional<ParsedChord> ParseChordName(std::string_view name, std::string_view octaveRegister) {
    if (name.empty()) return std::nullopt;
    std::string rootText(name.substr(0, 1));
    if (name.size() >= 2 && (name[1] == 'b' || name[1] == '#')) rootText += name[1];
    const std::optional<ParsedNote> root = ParseNote(rootText + std::string(octaveRegister));
    if (!root) return std::nullopt;
    const std::string_view suffix = name.substr(root->accidental != 0 ? 2 : 1);
    if (const ChordTypeRow* type = FindChordType(suffix)) return ParsedChord{root->note, type, -1};
    // An alias may hold a "/" itself (m/maj7), so the slash is only looked for when the
    // whole suffix is not a chord type.
    const std::size_t slash = suffix.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const ChordTypeRow* type = FindChordType(suffix.substr(0, slash));
    const std::optional<int> bass = BassPitchClass(suffix.substr(slash + 1));
    if (type == nullptr || !bass) return std::nullopt;
    return ParsedChord{root->note, type, *bass};
}

std::string ClosestChordName(std::string_view name) {
    if (name.empty()) return {};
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
