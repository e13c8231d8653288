#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Voices chord after chord, each against the one before it. Linear in the piece: every
// chord is a choice among a few inversions and octaves.
class ChordVoicer {
public:
    ChordVoicer() = default;
    // `registerC` is the key of the register's C; `bassPlaysRoot` says that a bass
    // note below the chord already sounds its root, so a chord of six or seven tones
    // may leave the root out.
    ChordVoicer(VoicingMode mode, int registerC, bool bassPlaysRoot);

    // The keys of `chord` (its root in any octave; only the pitch classes count).
    // After a rest of a bar or more a voicing nearer the window's centre is taken when
    // it moves no more than the led one.
    VoicedChord Voice(const ParsedChord& chord, bool afterLongRest);

private:
    // What a chord's layout depends on besides the keys before it.
    struct ChordKey {
        const ChordTypeRow* type = nullptr;
        int rootClass = 0;
        int bassClass = -1;
        bool afterLongRest = false;
        bool hasPrevious = false;
        bool operator==(const ChordKey&) const = default;
    };
    struct RecentChange {
        bool used = false;
        ChordKey chord;
        VoicedKeys from;
        VoicedChord voiced;
    };

    VoicedChord LayOut(const ParsedChord& chord, bool afterLongRest) const;

    VoicingMode mode_ = VoicingMode::Close;
    int registerC_ = 60;
    bool bassPlaysRoot_ = false;
    VoicingWindow window_;
    VoicedKeys previous_;
    bool hasPrevious_ = false;
    std::array<RecentChange, 64> recent_{};
};

// The distance measure voice leading minimises: for every key of each chord, the
// distance to the nearest key of the other, summed.
int VoiceMotion(std::span<const int> from, std::span<const int> to);
