/*
 * Finds rows of the parameter table by number or by exact name, builds the message a refused value
 * gives, and narrows parsed bias numbers to bytes for storage.
 */
#include "cmdfile/ParameterTable.h"

#include <cassert>

namespace parametertable {

std::vector<std::uint8_t> SmallNumbers(const std::vector<int>& numbers) {
    std::vector<std::uint8_t> values;
    for (int number : numbers) values.push_back(static_cast<std::uint8_t>(number));
    return values;
}

}  // namespace parametertable

std::string_view ParameterName(int number) {
    assert(number >= 0 && number < static_cast<int>(kParameterCount));
    return kParameters[static_cast<std::size_t>(number)].name;
}

std::optional<int> FindParameter(std::string_view name) {
    // A linear scan in table order, so the returned index is the parameter number and the first
    // row with the name wins.
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (kParameters[i].name == name) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string RefusalText(const ParameterRow& row) {
    // Only the chord-type weight rows have an empty message here, so they get the generic text
    // with their range, 0-100000.
    if (!row.message.empty()) return std::string(row.message);
    return "Invalid +" + std::string(row.name) + " value (range " + std::to_string(row.min) + "-" +
           std::to_string(row.max) + ").";
}
