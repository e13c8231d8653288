/*
 * Reads the chord part's note-position lines column by column and turns them into timed strikes,
 * pairing each strike with its chord by strike index from CompleteChordList. Columns become ticks
 * from a running count that starts after the piece's start bars. The strikes that have a chord
 * then give the list of chord changes, the last release and, from the total column count, the end
 * tick.
 */
#include "render/ChordTimeline.h"

#include "render/RenderDriver.h"

ChordTimeline BuildChordTimeline(const ParsedFile& file) {
    const std::vector<int> strikeChords = CompleteChordList(file.music);
    const Metre& metre = file.params.TimeSignature;
    ChordTimeline timeline;
    timeline.strikes.reserve(strikeChords.size());
    const int bar = PieceStartBar(file.params);
    timeline.firstBarTick = bar * metre.TicksPerBar();
    // Bars of a section in another metre are as long as its ruler says.
    std::int64_t blockStep = std::int64_t{metre.ColumnsPerBar()} * bar;
    // Counts every strike found, with a chord or without, so the count stays aligned with
    // strikeChords; a strike past the end of that list, or with a negative index, is dropped.
    std::size_t strike = 0;
    auto add = [&](int on, int off) {
        const int index = strike < strikeChords.size() ? strikeChords[strike] : -1;
        ++strike;
        if (index < 0) return;
        timeline.strikes.push_back({on, off, &file.music.chords[static_cast<std::size_t>(index)]});
    };
    for (const MusicBlock& block : file.music.blocks) {
        // A block whose noteLine is 0 adds neither strikes nor columns to the count.
        if (block.noteLine == 0) continue;
        const std::int64_t firstStep = blockStep;
        blockStep += std::int64_t{block.metre.value_or(metre).ColumnsPerBar()} * block.bars;
        auto tickOf = [&](std::size_t column) {
            return static_cast<int>(kTicksPerColumn *
                                    (firstStep + static_cast<std::int64_t>(column)));
        };
        const std::string& text = block.strikes;
        int startedAt = -1;
        bool anyStrike = false;
        for (std::size_t column = 0; column < text.size(); ++column) {
            const char c = text[column];
            const int tick = tickOf(column);
            // '+' starts a strike and closes any open one at this tick. '#' holds an open strike,
            // and starts one only once some strike has been read, so a hold before the piece's
            // first strike is ignored. Example from column 0: "+##.+#" gives strikes of columns 0
            // to 3 and 4 to 6.
            if (c == '+' || (c == '#' && startedAt < 0 && (anyStrike || strike > 0))) {
                if (startedAt >= 0) add(startedAt, tick);
                startedAt = tick;
                anyStrike = true;
            } else if (c != '#' && startedAt >= 0) {
                add(startedAt, tick);
                startedAt = -1;
            }
        }
        if (startedAt >= 0) add(startedAt, tickOf(text.size()));
    }
    // The end counts every column of every block with a note line, including those after the last
    // strike.
    timeline.endTick = static_cast<int>(kTicksPerColumn * blockStep);
    for (const TimedStrike& timed : timeline.strikes) {
        if (timeline.changes.empty() || timeline.changes.back().chord->name != timed.chord->name) {
            timeline.changes.push_back({timed.on, timed.chord});
        }
        timeline.lastOff = timed.off;
    }
    return timeline;
}

int BassPitchClass(const ParsedChord& chord) {
    // Without a slash bass the root is reduced to a pitch class 0 to 11.
    return chord.HasBass() ? chord.bassPitchClass : chord.rootNote % 12;
}
