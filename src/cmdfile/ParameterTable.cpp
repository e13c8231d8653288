#include "cmdfile/ParameterTable.h"

#include <cassert>

std::string_view ParameterName(int number) {
    assert(number >= 0 && number < static_cast<int>(kParameterCount));
    return kParameters[number].name;
}

std::optional<int> FindParameter(std::string_view name) {
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (kParameters[i].name == name) return static_cast<int>(i);
    }
    return std::nullopt;
}
