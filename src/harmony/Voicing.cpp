#include "harmony/Voicing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>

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

// How the chooser weighs a layout. A change costs its motion (VoiceMotion) and the leap
// of its top note, which the ear follows most; where those are equal the lower layout is
// taken. After a long rest the top note's leap is not heard, and a chord near the
// window's centre is worth a little motion. The first chord is placed in the middle of
// the window.
constexpr std::int32_t kMotionWeight = 8;
constexpr std::int32_t kLeapWeight = 8;
constexpr std::int32_t kRestMotionWeight = 8;
constexpr std::int32_t kRestCentreWeight = 4;
constexpr std::int32_t kFirstCentreWeight = 1000;
// Far more than any mode's window holds.
constexpr std::size_t kMaxLayouts = 64;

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

std::size_t ChordVoicer::ChordId(const ParsedChord& chord) {
    const int rootClass = ((chord.rootNote % 12) + 12) % 12;
    const int bassClass = chord.HasBass() ? chord.bassPitchClass : -1;
    // A piece names a handful of chords; the last few looked up are the likeliest.
    for (std::size_t back = 0; back < chords_.size() && back < 8; ++back) {
        const std::size_t id = chords_.size() - 1 - back;
        const ChordLayouts& known = chords_[id];
        if (known.type == chord.type && known.rootClass == rootClass &&
            known.bassClass == bassClass) {
            return id;
        }
    }
    const std::uint32_t key = static_cast<std::uint32_t>(ChordTypeIndex(*chord.type)) * 12 * 13 +
                              static_cast<std::uint32_t>(rootClass * 13 + bassClass + 1);
    if (const auto found = chordIds_.find(key); found != chordIds_.end()) return found->second;
    chords_.push_back({chord.type, rootClass, bassClass, LayOut(chord)});
    chordIds_.emplace(key, chords_.size() - 1);
    return chords_.size() - 1;
}

std::vector<ChordVoicer::Layout> ChordVoicer::LayOut(const ParsedChord& chord) const {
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
    std::vector<Layout> layouts;
    auto finish = [&](const VoicedKeys& keys, int centreDistance) {
        Layout layout;
        layout.voiced.keys = keys;
        layout.centreDistance = centreDistance;
        VoicedChord& voiced = layout.voiced;
        const int lowest = keys.values[0];
        if (bassBelow) {
            voiced.rootKey = lowest;
        } else {
            voiced.rootKey = KeyAtOrBelow(lowest - 1, rootClass);
            for (const int key : keys.View()) {
                if (key % 12 == rootClass) {
                    voiced.rootKey = key;
                    break;
                }
            }
            if (voiced.rootKey < 0) voiced.rootKey += 12;
        }
        voiced.bassNote = KeyAtOrBelow(std::min(registerC_ - 1, lowest - 1), bassClass);
        layouts.push_back(layout);
    };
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
        finish(keys, std::abs(upperKeys.values[0] + Top(upperKeys) - centre));
    };
    // Drop2 opens a close stack that may start up to an octave above the window.
    const int stackHigh = mode_ == VoicingMode::Drop2 ? window_.high + 12 : window_.high;
    ForEachCloseStack(tones, window_.low, stackHigh, consider);
    if (layouts.empty()) {
        // No layout fits (a window pressed against the top of the keyboard): the
        // close stack nearest the register's C.
        bool found = false;
        ForEachCloseStack(tones, 0, 127, [&](const VoicedKeys& stack) {
            if (found || stack.values[0] < registerC_ || Top(stack) > 127) return;
            finish(stack, 0);
            found = true;
        });
        if (!found) {
            VoicedKeys alone;
            alone.Push(rootClass + 60);
            finish(alone, 0);
        }
    }
    // Lower layouts first: where everything else is equal the lower one is taken.
    auto position = [](const Layout& layout) {
        int sum = 0;
        for (const int key : layout.voiced.keys.View()) sum += key;
        return sum;
    };
    std::stable_sort(layouts.begin(), layouts.end(),
                     [&](const Layout& a, const Layout& b) { return position(a) < position(b); });
    if (layouts.size() > kMaxLayouts) layouts.resize(kMaxLayouts);
    return layouts;
}

void ChordVoicer::Plan(std::span<const VoicingRequest> strikes) {
    strikeNode_.assign(strikes.size(), -1);
    nodeChord_.clear();
    nodeLayout_.clear();
    std::vector<bool> nodeAfterRest;
    for (std::size_t strike = 0; strike < strikes.size(); ++strike) {
        const VoicingRequest& request = strikes[strike];
        if (request.chord == nullptr) continue;
        const auto id = static_cast<std::uint32_t>(ChordId(*request.chord));
        // A chord struck again stays where it is.
        if (nodeChord_.empty() || nodeChord_.back() != id) {
            nodeChord_.push_back(id);
            nodeAfterRest.push_back(request.afterLongRest);
        }
        strikeNode_[strike] = static_cast<std::int32_t>(nodeChord_.size() - 1);
    }
    if (nodeChord_.empty()) return;

    // What a change costs, per pair of layouts: the same few changes come round again
    // and again, so each is weighed once.
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> changeCosts;
    auto costsOf = [&](std::uint32_t from, std::uint32_t to,
                       bool afterRest) -> const std::vector<std::int32_t>& {
        const std::uint64_t key =
            (std::uint64_t{from} << 33) | (std::uint64_t{to} << 1) | (afterRest ? 1u : 0u);
        auto found = changeCosts.find(key);
        if (found != changeCosts.end()) return found->second;
        const std::vector<Layout>& a = chords_[from].layouts;
        const std::vector<Layout>& b = chords_[to].layouts;
        std::vector<std::int32_t> costs(a.size() * b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            for (std::size_t j = 0; j < b.size(); ++j) {
                const VoicedKeys& x = a[i].voiced.keys;
                const VoicedKeys& y = b[j].voiced.keys;
                const int motion = VoiceMotion(x.View(), y.View());
                const int leap = std::abs(Top(x) - Top(y));
                costs[i * b.size() + j] =
                    afterRest ? kRestMotionWeight * motion + kRestCentreWeight * b[j].centreDistance
                              : kMotionWeight * motion + kLeapWeight * leap;
            }
        }
        return changeCosts.emplace(key, std::move(costs)).first->second;
    };

    // Forward: the least cost of reaching each layout of each change, and the layout of
    // the change before it that reaches it so.
    std::vector<std::uint32_t> offset(nodeChord_.size() + 1, 0);
    for (std::size_t n = 0; n < nodeChord_.size(); ++n) {
        offset[n + 1] =
            offset[n] + static_cast<std::uint32_t>(chords_[nodeChord_[n]].layouts.size());
    }
    std::vector<std::uint16_t> cameFrom(offset.back(), 0);
    std::vector<std::int64_t> reach;
    std::vector<std::int64_t> next;
    for (const Layout& layout : chords_[nodeChord_[0]].layouts) {
        reach.push_back(std::int64_t{kFirstCentreWeight} * layout.centreDistance);
    }
    for (std::size_t n = 1; n < nodeChord_.size(); ++n) {
        const std::size_t from = nodeChord_[n - 1];
        const std::size_t to = nodeChord_[n];
        const std::size_t width = chords_[to].layouts.size();
        const std::vector<std::int32_t>& costs = costsOf(
            static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), nodeAfterRest[n]);
        next.assign(width, std::numeric_limits<std::int64_t>::max());
        for (std::size_t i = 0; i < reach.size(); ++i) {
            const std::int32_t* row = costs.data() + i * width;
            for (std::size_t j = 0; j < width; ++j) {
                const std::int64_t total = reach[i] + row[j];
                if (total < next[j]) {
                    next[j] = total;
                    cameFrom[offset[n] + j] = static_cast<std::uint16_t>(i);
                }
            }
        }
        reach.swap(next);
    }
    // Songs go round: the last chord is chosen as if the first came after it, so that
    // the last time round ends the way the others did.
    if (nodeChord_.size() > 1) {
        const std::size_t last = nodeChord_.back();
        const std::size_t first = nodeChord_.front();
        const std::size_t width = chords_[first].layouts.size();
        const std::vector<std::int32_t>& costs =
            costsOf(static_cast<std::uint32_t>(last), static_cast<std::uint32_t>(first), false);
        for (std::size_t i = 0; i < reach.size(); ++i) {
            reach[i] +=
                *std::min_element(costs.begin() + static_cast<std::ptrdiff_t>(i * width),
                                  costs.begin() + static_cast<std::ptrdiff_t>((i + 1) * width));
        }
    }
    // Back: the cheapest last layout, and the ones that led to it.
    nodeLayout_.assign(nodeChord_.size(), 0);
    nodeLayout_.back() =
        static_cast<std::uint16_t>(std::min_element(reach.begin(), reach.end()) - reach.begin());
    for (std::size_t n = nodeChord_.size() - 1; n > 0; --n) {
        nodeLayout_[n - 1] = cameFrom[offset[n] + nodeLayout_[n]];
    }
}

const VoicedChord* ChordVoicer::Voiced(std::size_t strike) const {
    if (strike >= strikeNode_.size() || strikeNode_[strike] < 0) return nullptr;
    const auto node = static_cast<std::size_t>(strikeNode_[strike]);
    return &chords_[nodeChord_[node]].layouts[nodeLayout_[node]].voiced;
}
