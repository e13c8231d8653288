#include "cmdfile/ChordList.h"

#include <optional>

namespace {

// Up to this many distinct chords a scan beats hashing the name.
constexpr std::size_t kFewChords = 16;

}  // namespace

std::optional<std::uint32_t> ChordList::FindAmongFew(const std::string& name) const {
    if (distinct_.size() > kFewChords) return std::nullopt;
    for (std::size_t i = 0; i < distinct_.size(); ++i) {
        if (distinct_[i].name == name) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

void ChordList::Append(const std::string& name, const ParsedChord& chord, std::size_t count) {
    if (count == 0) return;
    std::uint32_t index = 0;
    // Lists mostly repeat the chord before: that needs no lookup.
    if (!entries_.empty() && distinct_[entries_.back()].name == name) {
        index = entries_.back();
    } else if (const std::optional<std::uint32_t> few = FindAmongFew(name)) {
        index = *few;
    } else {
        const auto [found, added] =
            byName_.try_emplace(name, static_cast<std::uint32_t>(distinct_.size()));
        if (added) distinct_.push_back(NamedChord{name, chord});
        index = found->second;
    }
    if (count == 1) {
        entries_.push_back(index);
    } else {
        entries_.insert(entries_.end(), count, index);
    }
}
