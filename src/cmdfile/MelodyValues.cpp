/*
 * Reads the comma-separated whole numbers of a melody line and looks them up by note index, with
 * -1 for an index past the end.
 */
#include "cmdfile/MelodyValues.h"

#include <climits>

#include "util/TextUtil.h"

bool ReadMelodyValues(std::string_view melodyLine, std::vector<int>& values, std::string* refused) {
    values.clear();
    // A line without "M:" fails with `values` empty and `refused` left untouched.
    if (melodyLine.substr(0, 2) != "M:") return false;
    for (const std::string& item : SplitAny(melodyLine.substr(2), ",")) {
        int value = 0;
        if (!ParseInt(item, INT_MIN, INT_MAX, value)) {
            if (refused != nullptr) *refused = item;
            return false;
        }
        values.push_back(value);
    }
    return true;
}

int MelodyValueAt(const std::vector<int>& values, std::size_t k) {
    return k < values.size() ? values[k] : -1;
}
