/*
 * Builds the drum part as a list of timed notes from fixed one-bar tables, each holding one string
 * of step characters per kit key. DrumPart lists the whole bars of the piece from the metre runs.
 * It then picks for each bar its metre's groove or, every fillEvery bars, that metre's fill.
 * BarShapes converts each table only once into hits ordered by step. The opening crash, the crash
 * after each fill and the closing crash and kick are placed from the chord timeline's first bar,
 * end and last strike.
 */
#include "render/Drums.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// clang-format off
constexpr DrumLine kRock[] = {
    {kClosedHat, "x.x.x.x.x.x.x.x."},
    {kSnare,     "....X.......X..."},
    {kKick,      "X.......X.x....."},
};
constexpr DrumLine kPop[] = {
    {kClosedHat, "xoxoxoxoxoxoxoxo"},
    {kSnare,     "....X.......X..."},
    {kKick,      "X.....x.X......."},
};
constexpr DrumLine kFunk[] = {
    {kClosedHat, "xoxoxoxoxoxoxoxo"},
    {kSnare,     "....X..o.o..X..o"},
    {kKick,      "X.x.......x..x.."},
};
constexpr DrumLine kDisco[] = {
    {kClosedHat, "x...x...x...x..."},
    {kOpenHat,   "..x...x...x...x."},
    {kSnare,     "....X.......X..."},
    {kKick,      "X...X...X...X..."},
};
// The off-beat eighths are written straight; the swing moves them.
constexpr DrumLine kSwing[] = {
    {kRide,     "x...x.x.x...x.x."},
    {kPedalHat, "....x.......x..."},
    {kKick,     "o.......o......."},
};
constexpr DrumLine kShuffle[] = {
    {kClosedHat, "x.x.x.x.x.x.x.x."},
    {kSnare,     "....X.......X..."},
    {kKick,      "X.....x.X.....x."},
};
constexpr DrumLine kBossa[] = {
    {kClosedHat, "x.x.x.x.x.x.x.x."},
    {kSideStick, "x..x..x...x..x.."},
    {kKick,      "X..xX..xX..xX..x"},
};
constexpr DrumLine kSamba[] = {
    {kMaracas,   "xoxxxoxxxoxxxoxx"},
    {kSnare,     "o.x.o..xo.x.o..x"},
    {kKick,      "X..xX..xX..xX..x"},
};
// One drop: the bass drum and rim together on the third beat only.
constexpr DrumLine kReggae[] = {
    {kClosedHat, "x.x.x.x.x.x.x.x."},
    {kSideStick, "........X......."},
    {kKick,      "........X......."},
};
constexpr DrumLine kWaltz[] = {
    {kClosedHat, "x...x...x..."},
    {kSnare,     "....o...o..."},
    {kKick,      "X..........."},
};
constexpr DrumLine kBallad68[] = {
    {kClosedHat, "x.x.x.x.x.x."},
    {kSnare,     "......X....."},
    {kKick,      "X.........o."},
};
constexpr DrumLine kFill44[] = {
    {kClosedHat,  "x.x.x.x........."},
    {kKick,       "X.....x........."},
    {kSnare,      "........xxxx...."},
    {kHighTom,    "............x..."},
    {kHighMidTom, ".............x.."},
    {kLowTom,     "..............x."},
    {kLowFloorTom,"...............X"},
};
constexpr DrumLine kFill34[] = {
    {kClosedHat,  "x.x........."},
    {kKick,       "X..........."},
    {kSnare,      "....xxxx...."},
    {kHighTom,    "........x..."},
    {kHighMidTom, ".........x.."},
    {kLowTom,     "..........x."},
    {kLowFloorTom,"...........X"},
};
constexpr DrumLine kFill68[] = {
    {kClosedHat,  "x.x.x......."},
    {kKick,       "X..........."},
    {kSnare,      "......xxx..."},
    {kHighTom,    ".........x.."},
    {kLowTom,     "..........x."},
    {kLowFloorTom,"...........X"},
};
// clang-format on

constexpr int kAccent = 20;

// Every line of every bar fills its metre's bar exactly.
template <std::size_t N>
constexpr bool Fits(const DrumLine (&lines)[N], std::size_t steps) {
    for (const DrumLine& line : lines) {
        if (line.steps.size() != steps) return false;
    }
    return true;
}
// Checked at compile time: every line of a table has the step count of its metre's tables, 16 for
// the four-beat ones and 12 for the others.
static_assert(Fits(kRock, 16) && Fits(kPop, 16) && Fits(kFunk, 16) && Fits(kDisco, 16) &&
              Fits(kSwing, 16) && Fits(kShuffle, 16) && Fits(kBossa, 16) && Fits(kSamba, 16) &&
              Fits(kReggae, 16) && Fits(kFill44, 16));
static_assert(Fits(kWaltz, 12) && Fits(kBallad68, 12) && Fits(kFill34, 12) && Fits(kFill68, 12));

// A bar's hits in the order of their steps, lines in the bar's order on a shared step:
// worked out once per bar shape, then laid at each bar, which keeps the part in order
// of its starts as it is built.
struct Hit {
    // Ticks from the bar's start, the step times kDrumStepTicks; step 4 is 96.
    int offset;
    int key;
    // Never 0, as silent steps give no hit.
    int level;
};

// Reads each line in table order and keeps every step whose character has a non-zero velocity. The
// stable sort by offset then keeps hits on one step in the order of their lines, so the hi-hat
// written above the snare comes first.
std::vector<Hit> OrderedHits(std::span<const DrumLine> bar, int velocity) {
    std::vector<Hit> hits;
    for (const DrumLine& line : bar) {
        for (std::size_t step = 0; step < line.steps.size(); ++step) {
            const int level = StepVelocity(line.steps[step], velocity);
            if (level != 0)
                hits.push_back({static_cast<int>(step) * kDrumStepTicks, line.key, level});
        }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.offset < b.offset; });
    return hits;
}

// The ordered hits of each bar shape a part plays (a groove and a fill per metre).
class BarShapes {
public:
    explicit BarShapes(int velocity) : velocity_(velocity) {}

    // A table is found by the address of its first line, so each constant table is converted once
    // per part at this velocity.
    const std::vector<Hit>& Of(std::span<const DrumLine> bar) {
        for (const Shape& shape : shapes_) {
            if (shape.lines == bar.data()) return shape.hits;
        }
        shapes_.push_back({bar.data(), OrderedHits(bar, velocity_)});
        return shapes_.back().hits;
    }

private:
    struct Shape {
        const DrumLine* lines;
        std::vector<Hit> hits;
    };
    int velocity_;
    std::vector<Shape> shapes_;
};

// As the hits are ordered, the first one at or past `until` ends the bar. Each hit lasts one step,
// cut at `until`: with until 100, a hit on 90 ends at 100 instead of 114.
void AddBar(PartNotes& notes, const std::vector<Hit>& hits, int barTick, int until) {
    for (const Hit& hit : hits) {
        const int on = barTick + hit.offset;
        if (on >= until) break;
        notes.push_back({on, std::min(on + kDrumStepTicks, until), hit.key, hit.level});
    }
}

}  // namespace

// Every pattern but None has a table; None gives an empty span and with it no drum part.
std::span<const DrumLine> PatternBar(DrumPattern pattern) {
    switch (pattern) {
        case DrumPattern::Rock:
            return kRock;
        case DrumPattern::Pop:
            return kPop;
        case DrumPattern::Funk:
            return kFunk;
        case DrumPattern::Disco:
            return kDisco;
        case DrumPattern::Swing:
            return kSwing;
        case DrumPattern::Shuffle:
            return kShuffle;
        case DrumPattern::Bossa:
            return kBossa;
        case DrumPattern::Samba:
            return kSamba;
        case DrumPattern::Reggae:
            return kReggae;
        case DrumPattern::Waltz:
            return kWaltz;
        case DrumPattern::Ballad68:
            return kBallad68;
        case DrumPattern::None:
            break;
    }
    return {};
}

// Any metre other than 3/4 and 6/8 gets the 16-step fill.
std::span<const DrumLine> FillBar(const Metre& metre) {
    if (metre == Metre{3, 4}) return kFill34;
    if (metre == Metre{6, 8}) return kFill68;
    return kFill44;
}

// At velocity 100, 'x' gives 100, 'X' 120 and 'o' 50. At 115 'X' is held to 127, and at 1 'o'
// stays 1, so a soft hit never turns silent.
int StepVelocity(char step, int velocity) {
    switch (step) {
        case 'x':
            return velocity;
        case 'X':
            return std::min(127, velocity + kAccent);
        case 'o':
            return std::max(1, velocity / 2);
        default:
            return 0;
    }
}

PartNotes DrumPart(DrumPattern pattern, const ChordTimeline& timeline, const Metre& metre,
                   int fillEvery, int velocity) {
    // The whole piece plays in one metre, through a map built from that metre alone.
    return DrumPart(pattern, timeline, MetreMap(metre), fillEvery, velocity);
}

PartNotes DrumPart(DrumPattern pattern, const ChordTimeline& timeline, const MetreMap& metres,
                   int fillEvery, int velocity) {
    PartNotes notes;
    // With no pattern, or no strike with a chord, there are no drums at all.
    if (PatternBar(pattern).empty() || timeline.strikes.empty()) return notes;
    // The bars of the piece: where each starts, and its metre.
    struct Bar {
        int tick;
        const Metre* metre;
    };
    std::vector<Bar> barList;
    const std::vector<MetreRun>& runs = metres.Runs();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // The first run's bars start at the piece's first bar; each later run starts at its own
        // tick. Only whole bars that end by the next run's start and by the piece's end are
        // listed.
        const int start = r == 0 ? timeline.firstBarTick : static_cast<int>(runs[r].start);
        const std::int64_t end = r + 1 < runs.size() ? runs[r + 1].start : timeline.endTick;
        const int barTicks = runs[r].metre.TicksPerBar();
        for (std::int64_t tick = start;
             tick + barTicks <= std::min<std::int64_t>(end, timeline.endTick); tick += barTicks) {
            barList.push_back({static_cast<int>(tick), &runs[r].metre});
        }
    }
    // The ending hit is the last chord's strike: the groove stops there.
    const int ending = timeline.strikes.back().on;
    const int until = std::min(ending, timeline.endTick);
    // The last bar that starts at or before the ending hit; neither that bar nor any later one
    // plays a fill.
    int endingBar = 0;
    while (endingBar + 1 < static_cast<int>(barList.size()) &&
           barList[static_cast<std::size_t>(endingBar) + 1].tick <= ending) {
        ++endingBar;
    }
    // The last bar's length sets how long the ending crash rings; with no whole bar listed, the
    // last run's metre is used.
    const int lastBarTicks = barList.empty() ? metres.Runs().back().metre.TicksPerBar()
                                             : barList.back().metre->TicksPerBar();
    BarShapes shapes(velocity);
    // A crash and the busiest bar (samba's) a bar, and the ending hit.
    notes.reserve(barList.size() * 33 + 2);
    bool crashNext = true;
    for (int bar = 0; bar < static_cast<int>(barList.size()); ++bar) {
        const int barTick = barList[static_cast<std::size_t>(bar)].tick;
        const Metre& metre = *barList[static_cast<std::size_t>(bar)].metre;
        // Bars at or after the ending hit, or past the piece's end, play nothing.
        if (barTick >= until) break;
        // Where PatternInMetre names a pattern for this bar's metre, that one plays; otherwise the
        // chosen pattern plays as written.
        const std::span<const DrumLine> groove =
            PatternBar(PatternInMetre(pattern, metre).value_or(pattern));
        // The first bar laid, and the bar after each fill, open with a two-step crash cut at
        // `until`.
        if (crashNext) {
            notes.push_back({barTick, std::min(barTick + 2 * kDrumStepTicks, until), kCrash,
                             StepVelocity('X', velocity)});
            crashNext = false;
        }
        // Counting bars from 1, fillEvery 4 makes bars 4, 8 and 12 (indexes 3, 7 and 11) fills,
        // unless one is the ending hit's bar or later.
        const bool fill = fillEvery > 0 && (bar + 1) % fillEvery == 0 && bar < endingBar;
        AddBar(notes, shapes.Of(fill ? FillBar(metre) : groove), barTick, until);
        crashNext = fill;
    }
    // The ending crash rings half a bar past the hit, or to the last strike's release if that is
    // later, but never past the piece's end. The kick under it lasts at most two steps.
    const int hitEnd =
        std::min(timeline.endTick, std::max(ending + lastBarTicks / 2, timeline.lastOff));
    const int accent = StepVelocity('X', velocity);
    notes.push_back({ending, hitEnd, kCrash, accent});
    notes.push_back({ending, std::min(hitEnd, ending + 2 * kDrumStepTicks), kKick, accent});
    // Bars are laid in order, so the part already is, unless a bar's pattern ran on past
    // the bar's end.
    const auto earlier = [](const PartNote& a, const PartNote& b) { return a.on < b.on; };
    // The stable sort keeps each crash ahead of the hits pushed after it at the same tick, and the
    // ending crash ahead of its kick.
    if (!std::is_sorted(notes.begin(), notes.end(), earlier)) {
        std::stable_sort(notes.begin(), notes.end(), earlier);
    }
    return notes;
}
