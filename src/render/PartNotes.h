#pragma once

#include <cstdint>
#include <vector>

// A note of the bass or drums before humanisation: where it starts and ends, its key and
// the velocity the part gives it.
struct PartNote {
    std::int32_t on = 0;
    std::int32_t off = 0;
    int key = 0;
    int velocity = 0;

    bool operator==(const PartNote&) const = default;
};

using PartNotes = std::vector<PartNote>;
