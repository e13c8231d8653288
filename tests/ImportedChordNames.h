#pragma once

#include <sstream>
#include <string>
#include <vector>

// The chord names of an imported command file, in order.
inline std::vector<std::string> ChordNamesOf(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream lines(text);
    std::string line;
    std::string previous;
    while (std::getline(lines, line)) {
        // A chord line follows a note-position line.
        if (!previous.empty() && (previous.front() == '+' || previous.front() == ' ') &&
            previous.find('#') != std::string::npos) {
            std::istringstream items(line);
            std::string item;
            while (std::getline(items, item, ',')) {
                item.erase(0, item.find_first_not_of(' '));
                names.push_back(item);
            }
        }
        previous = line;
    }
    return names;
}
