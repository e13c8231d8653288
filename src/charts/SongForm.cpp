/*
 * Walks the written bars with one cursor and turns their form marks into the bar indices in the
 * order they are played. PlayingOrder tracks the start bar and pass number of the current repeat.
 * It asks EndingEnd where an ending's bars stop, so that an ending it skips is stepped over as a
 * whole. A D.C. or D.S. jump sets a jumped state in which repeats are no longer taken; in that
 * state Fine ends the order, or the first coda sign moves the cursor to the next coda sign.
 */
#include "charts/SongForm.h"

namespace {

// The bars from `at` to the end of the ending that starts there.
std::size_t EndingEnd(const std::vector<FormMarks>& bars, std::size_t at, bool& leadsBack) {
    // Stops at the first repeat end, which is included and sets leadsBack, or just before the next
    // bar that starts an ending. Example: endings start at bars 4 and 6 and bar 5 ends the repeat;
    // from 4 this returns 6 with leadsBack set.
    leadsBack = false;
    for (std::size_t i = at; i < bars.size(); ++i) {
        if (bars[i].repeatEnd) {
            leadsBack = true;
            return i + 1;
        }
        if (i + 1 < bars.size() && bars[i + 1].ending > 0) return i + 1;
    }
    return bars.size();
}

}  // namespace

std::vector<std::size_t> PlayingOrder(const std::vector<FormMarks>& bars) {
    std::vector<std::size_t> order;
    std::size_t start = 0;
    int pass = 1;
    bool jumped = false;
    bool inCoda = false;  // the coda reached by the jump plays its own repeats again
    bool toCoda = false;
    std::size_t i = 0;
    // The cap also ends a form whose marks would otherwise loop without end.
    while (i < bars.size() && order.size() < kMostChartBars) {
        const FormMarks& bar = bars[i];
        // Going back to the start bar must not reset the pass count, or the repeat would never
        // finish.
        if (bar.repeatStart && i != start) {
            start = i;
            pass = 1;
        }
        if (bar.ending > 0) {
            bool leadsBack = false;
            const std::size_t end = EndingEnd(bars, i, leadsBack);
            // Before a jump, the ending numbered for this pass plays, and so does a final ending
            // numbered below the pass. After a jump, only an ending that does not lead back plays.
            const bool play =
                jumped ? !leadsBack : bar.ending == pass || (!leadsBack && bar.ending < pass);
            if (!play) {
                i = end;
                continue;
            }
        }
        order.push_back(i);
        if (jumped && bar.fine && !toCoda) break;
        // Passing the first coda sign after an al Coda jump moves the cursor to the next coda
        // sign; if there is none, playing stops.
        if (jumped && toCoda && bar.coda) {
            std::size_t next = i + 1;
            while (next < bars.size() && !bars[next].coda) ++next;
            if (next >= bars.size()) break;
            toCoda = false;
            jumped = false;
            inCoda = true;
            start = next;
            pass = 1;
            i = next;
            continue;
        }
        if (bar.repeatEnd && !jumped) {
            if (pass < bar.repeatTimes) {
                ++pass;
                i = start;
                continue;
            }
            // After the last pass, a later repeat end with no start sign goes back to the bar
            // after this one.
            start = i + 1;
            pass = 1;
        }
        if (bar.jump != Jump::None && !jumped && !inCoda) {
            jumped = true;
            toCoda = bar.toCoda;
            std::size_t to = 0;
            if (bar.jump == Jump::DalSegno) {
                while (to < bars.size() && !bars[to].segno) ++to;
                // A D.S. with no segno in the chart goes to the top, as D.C. does.
                if (to >= bars.size()) to = 0;
            }
            i = to;
            continue;
        }
        ++i;
    }
    return order;
}
