#include "generators/FunkGroove.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cmdfile/Grid.h"
#include "cmdfile/RandomGroove.h"
#include "util/Random.h"

namespace {

// The sound of the groove: funk strum on, no arpeggiator, no humanisation.
constexpr std::string_view kFixedParameterLines[] = {
    "+BassNote=0",
    "+Velocity=80",
    "+RandVelVariation=0",
    "+RandNoteStartOffset=0",
    "+RandNoteEndOffset=0",
    "+RandNoteOffsetTrim=1",
    "+NoteStagger=0",
    "+OctaveRegister=3",
    "+TransposeThreshold=11",
    "+Arpeggiator=0",
    "+ArpTime=16",
    "+ArpGatePercent=100",
    "+ArpOctaveSteps=1",
    "",
    "+FunkStrum=2",
    "+FunkStrumUpStrokeAttenuation=0.5",
    "+FunkStrumVelDeclineIncrement=8",
    "",
};

// Suspended chords only close the groove, the last bar never returns to the opening
// chord, and no chord is held over into the next bar.
bool IsRefusedChord(int bar, std::string_view chord, std::string_view previous) {
    const bool lastBar = bar == kFunkGrooveBars - 1;
    if (lastBar && chord == kFunkOpeningChord) return true;
    if (chord == previous) return true;
    return !lastBar && chord.find("sus") != std::string_view::npos;
}

std::string_view ChooseChord(int bar, std::string_view previous, Random& random) {
    if (bar == 0) return kFunkOpeningChord;
    std::string_view chord;
    do {
        chord = FunkChordPool[random.Index(FunkChordPool.size())];
    } while (IsRefusedChord(bar, chord, previous));
    return chord;
}

}  // namespace

std::vector<std::string> MakeFunkGroove(std::string_view outputName, Random& random) {
    std::vector<std::string> out;
    out.reserve(19 + 4 * kFunkGrooveBars);
    // A groove written to standard output has no file name to carry.
    out.push_back(outputName.empty()
                      ? std::string("+TrackName=Random Funk Groove")
                      : "+TrackName=Random Funk Groove (" + std::string(outputName) + ")");
    for (std::string_view line : kFixedParameterLines) out.emplace_back(line);

    std::string_view previous;
    for (int bar = 0; bar < kFunkGrooveBars; ++bar) {
        // Every groove line is one bar long.
        std::string groove = MakeRandomGrooveLine(1, random);
        const std::string_view chord = ChooseChord(bar, previous, random);
        previous = chord;
        const auto strikes = std::count(groove.begin(), groove.end(), '+');
        out.emplace_back(kRuler);
        out.push_back(std::move(groove));
        out.push_back(std::string(chord) + "(" + std::to_string(strikes) + ")");
        out.emplace_back();
    }
    return out;
}
