#include "render/WrittenFileRules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/EventOrder.h"
#include "render/SmfWriter.h"

namespace {

constexpr std::int32_t kMaxTick = static_cast<std::int32_t>(kMaxDelta);

struct KeyState {
    bool sounding = false;
    int offsToDrop = 0;  // note-offs of notes already ended by a re-strike
    // Note-offs that came before their note-on, oldest at `heldFirst`: rare, so the list
    // is only emptied once every held note-off has been used.
    std::vector<std::int32_t> heldOffTicks;
    std::size_t heldFirst = 0;
};

// Field by field: a plain copy of the struct reads its last four bytes from offset 7,
// across the two words the event was just stored as, which stalls on every copy.
void CopyEvent(NoteEvent& to, const NoteEvent& from) {
    to.tick = from.tick;
    to.strikeIndex = from.strikeIndex;
    to.key = from.key;
    to.status = from.status;
    to.velocity = from.velocity;
}

NoteEvent MakeOff(const NoteEvent& on, std::int32_t tick) {
    NoteEvent off = on;
    off.tick = tick;
    off.status = static_cast<std::uint8_t>(kNoteOff | (on.status & 0x0F));
    off.velocity = 0;
    return off;
}

// Tick within range, key within 0..127, a plain note-on or note-off status and a velocity
// the status allows. Clamping keeps the order of a sorted list.
void Normalise(NoteEvent& event) {
    event.tick = std::clamp(event.tick, 0, kMaxTick);
    while (event.key > 127) event.key = static_cast<std::uint8_t>(event.key - 12);
    event.status =
        static_cast<std::uint8_t>((IsNoteOn(event) ? kNoteOn : kNoteOff) | (event.status & 0x0F));
    if (IsNoteOn(event)) {
        event.velocity = static_cast<std::uint8_t>(std::clamp<int>(event.velocity, 1, 127));
    } else {
        event.velocity = std::min<std::uint8_t>(event.velocity, 127);
    }
}

// Normalise for an event given the note-on or note-off it takes by its place. Its last
// word is built whole, key, status and velocity in one: stored byte by byte, the copies
// of the event that follow would read back a word made of three stores, which stalls.
NoteEvent Relabelled(const NoteEvent& event, bool on) {
    static_assert(sizeof(NoteEvent) == 3 * sizeof(std::uint32_t) && offsetof(NoteEvent, key) == 8 &&
                  offsetof(NoteEvent, status) == 9 && offsetof(NoteEvent, velocity) == 10);
    std::uint32_t key = event.key;
    while (key > 127) key -= 12;
    const std::uint32_t status = (on ? kNoteOn : kNoteOff) | (event.status & 0x0Fu);
    const std::uint32_t velocity = on ? std::clamp<std::uint32_t>(event.velocity, 1, 127)
                                      : std::min<std::uint32_t>(event.velocity, 127);
    std::uint32_t last = 0;
    if constexpr (std::endian::native == std::endian::little) {
        last = key | status << 8 | velocity << 16;
    } else {
        last = key << 24 | status << 16 | velocity << 8;
    }
    const std::array<std::uint32_t, 3> words{
        static_cast<std::uint32_t>(std::clamp(event.tick, 0, kMaxTick)),
        static_cast<std::uint32_t>(event.strikeIndex), last};
    return std::bit_cast<NoteEvent>(words);
}

// Writes the pairing of a list sorted by tick over the list itself. An ended note's
// extra note-off is only dropped after the note-off added for it, so the written list
// can run ahead of the one read; it then moves to a list of its own.
class PairingWriter {
public:
    explicit PairingWriter(EventList& events) : events_(events) {}

    // With `relabel`, every key's events first become note-on and note-off by turns in
    // list order, by the key as the event had it, as RepairPairing does.
    void Run(bool relabel) {
        std::array<bool, 256> relabelSounding{};
        for (read_ = 0; read_ < events_.size(); ++read_) {
            const NoteEvent& read = events_[read_];
            if (!relabel) {
                Pair(read);
                continue;
            }
            bool& sounding = relabelSounding[read.key];
            const bool on = !sounding;
            sounding = on;
            Pair(Relabelled(read, on));
        }
        if (moved_) {
            events_ = std::move(spill_);
        } else {
            events_.resize(written_);
        }
        const std::int32_t endTick = events_.empty() ? 0 : events_.back().tick;
        for (std::size_t key = 0; key < keys_.size(); ++key) {
            if (keys_[key].sounding) events_.push_back(MakeOff(lastOn_[key], endTick));
        }
    }

private:
    // Events go by value here and below: an address taken anywhere (the spill's) would
    // keep the event in memory, where its relabelled status byte stalls every 8-byte
    // copy of it that follows.
    void Pair(const NoteEvent event) {
        KeyState& key = keys_[event.key];
        if (IsNoteOn(event)) {
            if (key.heldFirst < key.heldOffTicks.size()) {
                const std::int32_t offTick = key.heldOffTicks[key.heldFirst++];
                if (key.heldFirst == key.heldOffTicks.size()) {
                    key.heldOffTicks.clear();
                    key.heldFirst = 0;
                }
                if (offTick == event.tick) {
                    Emit(event);
                    Emit(MakeOff(event, event.tick));
                }
                return;
            }
            if (key.sounding) {
                Emit(MakeOff(lastOn_[event.key], event.tick));
                ++key.offsToDrop;
            }
            Emit(event);
            key.sounding = true;
            CopyEvent(lastOn_[event.key], event);
        } else if (!key.sounding) {
            key.heldOffTicks.push_back(event.tick);
        } else if (key.offsToDrop > 0) {
            --key.offsToDrop;
        } else {
            Emit(event);
            key.sounding = false;
        }
    }

    // The slot of the event being read is free: a copy of it is in hand. The common case
    // is inline; the spill is rare.
    void Emit(const NoteEvent event) {
        if (!moved_ && written_ <= read_) {
            CopyEvent(events_[written_++], event);
            return;
        }
        Spill(event);
    }

    [[gnu::noinline]] void Spill(const NoteEvent event) {
        if (!moved_) {
            spill_.reserve(events_.size() + events_.size() / 8 + 16);
            spill_.assign(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(written_));
            moved_ = true;
        }
        spill_.push_back(event);
        ++written_;
    }

    EventList& events_;
    EventList spill_;
    bool moved_ = false;
    std::size_t read_ = 0;
    std::size_t written_ = 0;
    std::array<KeyState, 128> keys_{};
    std::array<NoteEvent, 128> lastOn_{};
};

}  // namespace

void EnforceWrittenFileRules(EventList& events) {
    bool sorted = true;
    for (std::size_t i = 0; i < events.size(); ++i) {
        Normalise(events[i]);
        if (i > 0 && events[i].tick < events[i - 1].tick) sorted = false;
    }
    // The passes before this one usually leave the list in order already.
    if (!sorted) SortByTick(events);
    PairingWriter(events).Run(false);
}

void RepairPairingAndWrittenFileRules(EventList& events) {
    SortByTick(events);
    PairingWriter(events).Run(true);
}
