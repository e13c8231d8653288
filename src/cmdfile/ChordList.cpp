#include "cmdfile/ChordList.h"

void ChordList::Append(const NamedChord& chord, std::size_t count) {
    if (count == 0) return;
    std::uint32_t index = 0;
    // Lists mostly repeat the chord before: that needs no lookup.
    if (!entries_.empty() && distinct_[entries_.back()].name == chord.name) {
        index = entries_.back();
    } else {
        const auto [found, added] =
            byName_.try_emplace(chord.name, static_cast<std::uint32_t>(distinct_.size()));
        if (added) distinct_.push_back(chord);
        index = found->second;
    }
    entries_.insert(entries_.end(), count, index);
}
