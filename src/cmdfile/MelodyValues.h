#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The values of a melody line ("M:4,0,-1"; whitespace already removed). False when the
// line does not start with "M:" or an item is not a whole number; `values` then holds the
// items read before it, and `refused`, when given, the item that was not a number. A
// value below 0 means the note has no melody value.
bool ReadMelodyValues(std::string_view melodyLine, std::vector<int>& values,
                      std::string* refused = nullptr);

// The k-th value, or -1 when the line has fewer values.
int MelodyValueAt(const std::vector<int>& values, std::size_t k);
