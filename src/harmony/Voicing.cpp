#include "harmony/Voicing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

// The keys a window reaches above and below the register's C, per mode. The close
// window is a little over an octave, so a tune keeps to about an octave of the keyboard
// however long it runs; drop2 opens the chord by an octave and gets that much more room;
// a shell's three tones keep to about an octave like a close chord; spread lays its upper
// tones an octave and more above a bass in the register.
struct WindowShape {
    int below;
    int above;
};
constexpr WindowShape WindowShapeOf(VoicingMode mode) {
    switch (mode) {
        case VoicingMode::Close:
            return {-3, 11};
        case VoicingMode::Drop2:
            return {-8, 12};
        case VoicingMode::Shell:
            return {-3, 12};
        case VoicingMode::Spread:
            return {12, 33};
        case VoicingMode::Root:
            break;
    }
    return {0, 24};
}

// Pitch classes as a bit set, so a chord's tones are each counted once.
using ToneSet = std::uint16_t;

constexpr ToneSet Bit(int pitchClass) {
    return static_cast<ToneSet>(1u << static_cast<unsigned>(((pitchClass % 12) + 12) % 12));
}
bool Has(ToneSet set, int pitchClass) {
    return (set & Bit(pitchClass)) != 0;
}
int CountTones(ToneSet set) {
    int count = 0;
    for (int pc = 0; pc < 12; ++pc) count += Has(set, pc) ? 1 : 0;
    return count;
}

// The tones of the chord type relative to its root, the root included.
ToneSet RelativeTones(const ParsedChord& chord) {
    ToneSet set = Bit(0);
    for (const int interval : chord.Intervals()) set |= Bit(interval);
    return set;
}

// The two tones a shell keeps above its bass: the 3rd (the 4th or 2nd of a sus chord,
// the 5th of a power chord) and the 7th (the 6th of a sixth chord, for a triad the
// fifth that names it).
ToneSet ShellTones(ToneSet relative) {
    ToneSet shell = 0;
    for (const int third : {4, 3, 5, 2, 7}) {
        if (Has(relative, third)) {
            shell |= Bit(third);
            break;
        }
    }
    for (const int seventh : {10, 11, 9, 8, 6, 7}) {
        if (Has(relative, seventh) && !Has(shell, seventh)) {
            shell |= Bit(seventh);
            break;
        }
    }
    return shell;
}

// A chord of six or seven tones is too thick to voice closely: its perfect 5th goes
// first, then the root if a bass already plays it. The 3rd, 7th and the tones that name
// the chord stay.
ToneSet ThinnedTones(ToneSet relative, bool bassPlaysRoot) {
    if (CountTones(relative) >= 6 && Has(relative, 7)) relative &= static_cast<ToneSet>(~Bit(7));
    if (CountTones(relative) >= 6 && bassPlaysRoot) relative &= static_cast<ToneSet>(~Bit(0));
    return relative;
}

// Relative tones moved onto the root: absolute pitch classes.
ToneSet Transpose(ToneSet relative, int rootClass) {
    ToneSet set = 0;
    for (int pc = 0; pc < 12; ++pc) {
        if (Has(relative, pc)) set |= Bit(pc + rootClass);
    }
    return set;
}

// The pitch classes of a set, ascending.
SmallList<12> ClassesOf(ToneSet set) {
    SmallList<12> classes;
    for (int pc = 0; pc < 12; ++pc) {
        if (Has(set, pc)) classes.Push(pc);
    }
    return classes;
}

// The highest key at or below `key` with the pitch class.
int KeyAtOrBelow(int key, int pitchClass) {
    return key - (((key - pitchClass) % 12) + 12) % 12;
}

// One way to lay out a chord, with what the choice between them reads.
struct Candidate {
    VoicedKeys keys;  // ascending
    int motion = 0;
    int topMove = 0;
    int centreDistance = 0;
    int position = 0;  // the sum of the keys: lower is smaller
};

int Top(const VoicedKeys& keys) {
    return keys.values[keys.count - 1];
}

// Every close stack of `tones`: each tone in turn lowest, at every key from `low` to
// `high` that has its pitch class, the others each placed at the next key above.
template <typename Visit>
void ForEachCloseStack(const SmallList<12>& tones, int low, int high, Visit&& visit) {
    for (std::size_t first = 0; first < tones.count; ++first) {
        for (int lowest = KeyAtOrBelow(high, tones.values[first]); lowest >= low; lowest -= 12) {
            VoicedKeys stack;
            int key = lowest;
            stack.Push(key);
            for (std::size_t step = 1; step < tones.count; ++step) {
                const int pc = tones.values[(first + step) % tones.count];
                key += 1 + ((((pc - key - 1) % 12) + 12) % 12);
                stack.Push(key);
            }
            visit(stack);
        }
    }
}

// The second voice from the top an octave lower: the close chord opened.
VoicedKeys DropSecond(const VoicedKeys& stack) {
    VoicedKeys dropped = stack;
    if (dropped.count >= 3) {
        dropped.values[dropped.count - 2] -= 12;
        std::sort(dropped.values.begin(), dropped.values.begin() + dropped.count);
    }
    return dropped;
}

bool Inside(const VoicedKeys& keys, int low, int high) {
    return keys.count > 0 && keys.values[0] >= low && Top(keys) <= high && keys.values[0] >= 0 &&
           Top(keys) <= 127;
}

bool SameKeys(const VoicedKeys& a, const VoicedKeys& b) {
    return a.count == b.count &&
           std::equal(a.values.begin(), a.values.begin() + a.count, b.values.begin());
}

VoicedKeys WithBassBelow(const VoicedKeys& upper, int bassKey) {
    VoicedKeys keys;
    keys.Push(bassKey);
    for (const int key : upper.View()) keys.Push(key);
    return keys;
}

}  // namespace

std::optional<VoicingMode> FindVoicingMode(std::string_view name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const VoicingModeName& row : kVoicingModes) {
        if (name.size() == row.name.size() &&
            std::equal(name.begin(), name.end(), row.name.begin(),
                       [&](char a, char b) { return lower(a) == b; })) {
            return row.mode;
        }
    }
    return std::nullopt;
}

std::string_view VoicingModeText(VoicingMode mode) {
    for (const VoicingModeName& row : kVoicingModes) {
        if (row.mode == mode) return row.name;
    }
    return kVoicingModes[0].name;
}

VoicingWindow WindowOfRegister(VoicingMode mode, int registerC) {
    const WindowShape shape = WindowShapeOf(mode);
    VoicingWindow window{registerC + shape.below, registerC + shape.above};
    // The top registers: the window slides down so that every chord still fits.
    if (window.high > 127) {
        window.low -= window.high - 127;
        window.high = 127;
    }
    if (window.low < 0) {
        window.high -= window.low;
        window.low = 0;
    }
    return window;
}

int VoiceMotion(std::span<const int> from, std::span<const int> to) {
    auto nearest = [](int key, std::span<const int> keys) {
        int best = std::numeric_limits<int>::max();
        for (const int other : keys) best = std::min(best, std::abs(other - key));
        return best;
    };
    int total = 0;
    for (const int key : from) total += nearest(key, to);
    for (const int key : to) total += nearest(key, from);
    return total;
}

ChordVoicer::ChordVoicer(VoicingMode mode, int registerC, bool bassPlaysRoot)
    : mode_(mode),
      registerC_(registerC),
      bassPlaysRoot_(bassPlaysRoot),
      window_(WindowOfRegister(mode, registerC)) {}

VoicedChord ChordVoicer::Voice(const ParsedChord& chord, bool afterLongRest) {
    // Songs go round the same changes again and again: a change already voiced from the
    // same keys is voiced the same way, without weighing the layouts again.
    const ChordKey key{chord.type, ((chord.rootNote % 12) + 12) % 12, chord.bassPitchClass,
                       afterLongRest && hasPrevious_, hasPrevious_};
    std::size_t hash = static_cast<std::size_t>(key.rootClass * 31 + key.bassClass + 1) ^
                       reinterpret_cast<std::uintptr_t>(key.type) ^ (key.afterLongRest ? 7u : 0u);
    if (hasPrevious_) {
        for (const int k : previous_.View()) hash = hash * 131 + static_cast<std::size_t>(k);
    }
    // Two places a change may sit in, so that two changes of one song rarely push each
    // other out.
    const std::size_t first = ((hash * 0x9E3779B97F4A7C15ull) >> 58) & ~std::size_t{1};
    for (std::size_t way = first; way < first + 2; ++way) {
        const RecentChange& seen = recent_[way];
        if (seen.used && seen.chord == key && SameKeys(seen.from, previous_)) {
            previous_ = seen.voiced.keys;
            hasPrevious_ = true;
            return seen.voiced;
        }
    }
    // The newer of the two stays in front; the older gives way.
    recent_[first + 1] = recent_[first];
    RecentChange& fresh = recent_[first];
    fresh.used = true;
    fresh.chord = key;
    fresh.from = previous_;
    fresh.voiced = LayOut(chord, afterLongRest);
    previous_ = fresh.voiced.keys;
    hasPrevious_ = true;
    return fresh.voiced;
}

VoicedChord ChordVoicer::LayOut(const ParsedChord& chord, bool afterLongRest) const {
    const int rootClass = ((chord.rootNote % 12) + 12) % 12;
    const bool slash = chord.HasBass();
    const int bassClass = slash ? chord.bassPitchClass : rootClass;
    const ToneSet relative = RelativeTones(chord);

    // The tones laid out by the window, and the one kept below them, if any.
    ToneSet upper = 0;
    bool bassBelow = slash;
    switch (mode_) {
        case VoicingMode::Shell:
            // The three tones lead like a close chord, so the hand barely moves; only a
            // slash chord's named bass is held at the bottom.
            upper = Transpose(static_cast<ToneSet>(ShellTones(relative) | Bit(0)), rootClass);
            break;
        case VoicingMode::Spread:
            upper = Transpose(ThinnedTones(relative, true), rootClass);
            bassBelow = true;
            break;
        default:
            upper = Transpose(ThinnedTones(relative, bassPlaysRoot_), rootClass);
            break;
    }
    if (bassBelow) upper &= static_cast<ToneSet>(~Bit(bassClass));
    // A slash chord on one of its own tones with nothing else left: the bass alone.
    if (upper == 0) upper = Bit(rootClass);
    const SmallList<12> tones = ClassesOf(upper);

    const int centre = window_.low + window_.high;
    Candidate best;
    bool found = false;
    auto consider = [&](const VoicedKeys& stack) {
        VoicedKeys upperKeys = mode_ == VoicingMode::Drop2 ? DropSecond(stack) : stack;
        if (!Inside(upperKeys, window_.low, window_.high)) return;
        VoicedKeys keys = upperKeys;
        if (bassBelow) {
            int bass = KeyAtOrBelow(upperKeys.values[0] - 1, bassClass);
            // Spread keeps its bass in the register, an octave and more below the rest.
            if (mode_ == VoicingMode::Spread) {
                bass = registerC_ + bassClass;
                while (bass + 12 > upperKeys.values[0]) bass -= 12;
            }
            if (bass < 0) return;
            keys = WithBassBelow(upperKeys, bass);
        }
        Candidate c;
        c.keys = keys;
        c.position = 0;
        for (const int key : keys.View()) c.position += key;
        c.centreDistance = std::abs(upperKeys.values[0] + Top(upperKeys) - centre);
        if (hasPrevious_) {
            c.motion = VoiceMotion(previous_.View(), keys.View());
            c.topMove = std::abs(Top(keys) - Top(previous_));
        }
        auto rank = [&](const Candidate& x) {
            if (!hasPrevious_) return std::array<int, 4>{x.centreDistance, x.position, 0, 0};
            if (afterLongRest) {
                return std::array<int, 4>{x.motion, x.centreDistance, x.topMove, x.position};
            }
            return std::array<int, 4>{x.motion, x.topMove, x.position, 0};
        };
        if (!found || rank(c) < rank(best)) {
            best = c;
            found = true;
        }
    };
    // Drop2 opens a close stack that may start up to an octave above the window.
    const int stackHigh = mode_ == VoicingMode::Drop2 ? window_.high + 12 : window_.high;
    ForEachCloseStack(tones, window_.low, stackHigh, consider);
    if (!found) {
        // No layout fits (a window pressed against the top of the keyboard): the
        // close stack nearest the register's C.
        ForEachCloseStack(tones, 0, 127, [&](const VoicedKeys& stack) {
            if (found || stack.values[0] < registerC_ || Top(stack) > 127) return;
            best.keys = stack;
            found = true;
        });
        if (!found) best.keys.Push(rootClass + 60);
    }

    VoicedChord voiced;
    voiced.keys = best.keys;

    const int lowest = voiced.keys.values[0];
    if (bassBelow) {
        voiced.rootKey = lowest;
    } else {
        voiced.rootKey = KeyAtOrBelow(lowest - 1, rootClass);
        for (const int key : voiced.keys.View()) {
            if (key % 12 == rootClass) {
                voiced.rootKey = key;
                break;
            }
        }
        if (voiced.rootKey < 0) voiced.rootKey += 12;
    }
    voiced.bassNote = KeyAtOrBelow(std::min(registerC_ - 1, lowest - 1), bassClass);
    return voiced;
}
