#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "harmony/ChordTypes.h"
#include "harmony/ChordVocabulary.h"

// How the keys of a chord are laid out on the keyboard. Root stacks the chord on its
// root in the register (the intervals as the chord table lists them); every other mode
// chooses, chord by chord, the inversion and octave that move least from the chord that
// sounded before, inside a window around the register.

enum class VoicingMode : std::uint8_t { Root, Close, Drop2, Shell, Spread };

struct VoicingModeName {
    std::string_view name;
    VoicingMode mode;
};

inline constexpr VoicingModeName kVoicingModes[] = {{"root", VoicingMode::Root},
                                                    {"close", VoicingMode::Close},
                                                    {"drop2", VoicingMode::Drop2},
                                                    {"shell", VoicingMode::Shell},
                                                    {"spread", VoicingMode::Spread}};

// The mode a +Voicing value names, in any letter case.
std::optional<VoicingMode> FindVoicingMode(std::string_view name);
std::string_view VoicingModeText(VoicingMode mode);

// The tones of the largest chord and a bass below them.
using VoicedKeys = SmallList<16>;

struct VoicedChord {
    VoicedKeys keys;   // ascending, the slash bass (when there is one) first
    int rootKey = 0;   // what a root-only strike sounds: the slash bass or the root
    int bassNote = 0;  // the extra bass note: the root or slash bass below every key
};

// The lowest and highest key a voiced chord's tones may take (a slash bass and the bass
// of spread go below it), around the register's C and slid down at the top of the keyboard.
struct VoicingWindow {
    int low = 0;
    int high = 0;
};
VoicingWindow WindowOfRegister(VoicingMode mode, int registerC);

// One strike of a piece as the voicer sees it.
struct VoicingRequest {
    const ParsedChord* chord = nullptr;  // null: the strike sounds no chord to lay out
    bool afterLongRest = false;          // a bar or more of silence comes before it
};

// Lays out the chords of a whole piece at once, like a pianist who reads ahead: among
// every inversion and octave of every chord inside the window, the sequence whose keys
// move least in all (each move weighed with how far the top note leaps, every chord
// with how far it strays from the window's centre), found by dynamic programming over
// the chords. Linear in the piece: a chord has a few layouts, and a change the song
// makes again costs nothing to weigh again.
class ChordVoicer {
public:
    ChordVoicer() = default;
    // `registerC` is the key of the register's C; `bassPlaysRoot` says that a bass
    // note below the chord already sounds its root, so a chord of six or seven tones
    // may leave the root out.
    ChordVoicer(VoicingMode mode, int registerC, bool bassPlaysRoot);

    // Chooses the layout of every strike (its chord's root in any octave; only the
    // pitch classes count). The first chord sits in the middle of the window; after a
    // rest of a bar or more the leading may start afresh nearer the middle.
    void Plan(std::span<const VoicingRequest> strikes);

    // The layout planned for a strike; nothing for a strike planned without a chord.
    const VoicedChord* Voiced(std::size_t strike) const;

private:
    struct Layout {
        VoicedChord voiced;
        int centreDistance = 0;
    };
    struct ChordLayouts {
        const ChordTypeRow* type = nullptr;
        int rootClass = 0;
        int bassClass = -1;
        std::vector<Layout> layouts;
    };

    std::size_t ChordId(const ParsedChord& chord);
    std::vector<Layout> LayOut(const ParsedChord& chord) const;

    VoicingMode mode_ = VoicingMode::Close;
    int registerC_ = 60;
    bool bassPlaysRoot_ = false;
    VoicingWindow window_;
    std::vector<ChordLayouts> chords_;  // every distinct chord of the piece
    std::unordered_map<std::uint32_t, std::size_t> chordIds_;
    std::vector<std::int32_t> strikeNode_;   // per strike: its chord change, or -1
    std::vector<std::uint32_t> nodeChord_;   // per change: the chord
    std::vector<std::uint16_t> nodeLayout_;  // per change: the layout chosen
};

// The distance measure voice leading minimises: for every key of each chord, the
// distance to the nearest key of the other, summed.
int VoiceMotion(std::span<const int> from, std::span<const int> to);
