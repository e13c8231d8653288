/*
 * Maps ticks through a piecewise-linear stretch of each quarter note. The first eighth is
 * stretched out to the swung off-beat and the second eighth is compressed to fill the rest, so
 * ticks keep their order. The single-metre path works out one bar's moves once, while the
 * metre-map path swings each tick in its own run.
 */
#include "render/Swing.h"

#include <vector>

#include "cmdfile/Grid.h"

namespace {

constexpr int kEighthTicks = kTicksPerQuarter / 2;
// A triplet eighth after the beat: the most any swing delays it.
constexpr int kMaxDelayTicks = kTicksPerQuarter * 2 / 3 - kEighthTicks;

}  // namespace

int SwungOffBeat(int percent) {
    // Rounded to the nearest tick: at 60 percent, 48 + (16 x 60 + 50) / 100 = 58; at 100 percent
    // the result is 64, the triplet eighth.
    return kEighthTicks + (kMaxDelayTicks * percent + 50) / 100;
}

int SwingTick(int tick, int percent, const Metre& metre, int barOrigin) {
    if (percent <= 0 || metre.IsCompound() || tick < barOrigin) return tick;
    const int bar = metre.TicksPerBar();
    const int inBar = (tick - barOrigin) % bar;
    const int quarterStart = inBar / kTicksPerQuarter * kTicksPerQuarter;
    // A quarter that would run past the end of the bar, such as 5/8's last eighth, stays straight.
    if (quarterStart + kTicksPerQuarter > bar) return tick;
    const int within = inBar - quarterStart;
    const int offBeat = SwungOffBeat(percent);
    int moved = 0;
    if (within <= kEighthTicks) {
        // Rounded to the nearest tick. At 100 percent, a sixteenth at 24 goes to (24 x 64 + 24) /
        // 48 = 32, and a tick at 72 goes to 64 + (24 x 32 + 24) / 48 = 80.
        moved = (within * offBeat + kEighthTicks / 2) / kEighthTicks;
    } else {
        moved =
            offBeat + ((within - kEighthTicks) * (kTicksPerQuarter - offBeat) + kEighthTicks / 2) /
                          kEighthTicks;
    }
    return tick - within + moved;
}

void ApplySwing(EventList& events, int percent, const Metre& metre) {
    if (percent <= 0 || metre.IsCompound()) return;
    // Every bar moves its ticks alike: the move of each tick of one bar, worked out once.
    const int bar = metre.TicksPerBar();
    std::vector<int> moves(static_cast<std::size_t>(bar));
    for (int tick = 0; tick < bar; ++tick) {
        moves[static_cast<std::size_t>(tick)] = SwingTick(tick, percent, metre) - tick;
    }
    for (NoteEvent& event : events) {
        // Negative ticks are left alone, because their remainder would be negative and would index
        // before the start of the table.
        if (event.tick >= 0) event.tick += moves[static_cast<std::size_t>(event.tick % bar)];
    }
}

int SwingTick(int tick, int percent, const MetreMap& metres) {
    const MetreRun& run = metres.RunAt(tick);
    return SwingTick(tick, percent, run.metre, static_cast<int>(run.start));
}

void ApplySwing(EventList& events, int percent, const MetreMap& metres) {
    if (percent <= 0) return;
    if (metres.Single()) {
        ApplySwing(events, percent, metres.Runs().front().metre);
        return;
    }
    for (NoteEvent& event : events) event.tick = SwingTick(event.tick, percent, metres);
}
