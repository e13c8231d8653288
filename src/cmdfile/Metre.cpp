/*
 * Converts time signatures and tempos between file text and numbers, and draws the ruler bar of
 * each metre. MetreOfRulerBar recognises a bar by drawing candidate bars with RulerBar and
 * comparing them, so recognition follows the drawing. Tempos travel as whole hundredths of a beat
 * per minute.
 */
#include "cmdfile/Metre.h"

#include <cstddef>

#include "util/TextUtil.h"

namespace {

constexpr int kMinTempo = 20;
constexpr int kMaxTempo = 400;

bool IsMetreUnit(int unit) {
    for (const int allowed : kMetreUnits) {
        if (unit == allowed) return true;
    }
    return false;
}

}  // namespace

std::optional<Metre> ReadMetre(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    Metre metre;
    if (!ParseInt(text.substr(0, slash), 1, kMaxMetreBeats, metre.beats)) return std::nullopt;
    if (!ParseInt(text.substr(slash + 1), 2, 16, metre.unit) || !IsMetreUnit(metre.unit)) {
        return std::nullopt;
    }
    return metre;
}

std::string MetreText(const Metre& metre) {
    return std::to_string(metre.beats) + "/" + std::to_string(metre.unit);
}

std::string RulerBar(const Metre& metre, bool oldForm) {
    const int columns = metre.ColumnsPerBar();
    const int beat = metre.ColumnsPerBeat();
    std::string bar(static_cast<std::size_t>(columns), ' ');
    for (int column = 0; column < columns; ++column) {
        char& mark = bar[static_cast<std::size_t>(column)];
        if (oldForm) {
            // Old form in 4/4 has 32 columns and a beat of 8, so '|' lands on columns 7, 15, 23
            // and 31 before the ends become '[' and ']'.
            mark = (column + 1) % beat == 0 ? '|' : '.';
        } else if (column % 2 == 0) {
            mark = column % beat == 0 ? '|' : '.';
        }
    }
    if (oldForm) {
        bar.front() = '[';
        bar.back() = ']';
    } else {
        bar.front() = '$';
    }
    return bar;
}

std::optional<Metre> MetreOfRulerBar(std::string_view bar) {
    for (const int unit : kMetreUnits) {
        for (int beats = 1; beats <= kMaxMetreBeats; ++beats) {
            const Metre metre{beats, unit};
            // Only metres of the bar's width are drawn, units are tried as 2, 4, 8, 16 with beats
            // rising, and the first match wins.
            if (static_cast<std::size_t>(metre.ColumnsPerBar()) != bar.size()) continue;
            if (bar == RulerBar(metre) || bar == RulerBar(metre, true)) return metre;
        }
    }
    return std::nullopt;
}

std::optional<int> ReadTempo(std::string_view text) {
    double value = 0.0;
    if (!ParseDouble(text, kMinTempo, kMaxTempo, value)) return std::nullopt;
    const std::size_t point = text.find('.');
    if (point != std::string_view::npos && text.size() - point - 1 > 2) return std::nullopt;
    int hundredths = 0;
    const std::string_view whole = text.substr(0, point);
    // The whole part is parsed again as an int so the hundredths are exact, free of floating-point
    // rounding.
    if (!ParseInt(whole, kMinTempo, kMaxTempo, hundredths)) return std::nullopt;
    hundredths *= 100;
    if (point != std::string_view::npos) {
        std::string fraction(text.substr(point + 1));
        // Padding to two digits makes "92.5" 9200 + 50 = 9250 and "60.25" 6025.
        fraction.resize(2, '0');
        hundredths += (fraction[0] - '0') * 10 + (fraction[1] - '0');
    }
    return hundredths;
}

std::string TempoText(int hundredths) {
    std::string text = std::to_string(hundredths / 100);
    const int fraction = hundredths % 100;
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

int MicrosecondsPerQuarter(int hundredths) {
    // The constant is 60 seconds in microseconds times 100 hundredths, and adding half the divisor
    // rounds to nearest: 12000 gives 500000 and 9250 gives 648649.
    const long long scaled = 6'000'000'000LL;
    return static_cast<int>((scaled + hundredths / 2) / hundredths);
}
