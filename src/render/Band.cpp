#include "render/Band.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <vector>

#include "cmdfile/BandSettings.h"
#include "cmdfile/Grid.h"
#include "render/Bass.h"
#include "render/ChordTimeline.h"
#include "render/Drums.h"
#include "render/Humanisation.h"
#include "render/MetreMap.h"
#include "render/SmfWriter.h"
#include "render/Swing.h"
#include "render/WrittenFileRules.h"
#include "util/Memory.h"

namespace {

// What the bass and drums of one quarter note come to at most, lists and their copies
// together: the busiest groove (samba) strikes eight notes a quarter, each held as a
// note, two events and the bytes written, with room for the lists to grow.
constexpr std::size_t kBandBytesPerQuarter = 640;

bool HasWrittenMelody(const MusicData& music) {
    return std::any_of(music.blocks.begin(), music.blocks.end(),
                       [](const MusicBlock& block) { return !block.melody.empty(); });
}

// Repair and the written-file rules, as the chord part's passes end.
void FinishPart(EventList& events, const Parameters& params) {
    if (params.startOffsetActive || params.endOffsetActive) {
        RepairPairingAndWrittenFileRules(events);
    } else {
        EnforceWrittenFileRules(events);
    }
}

void SetChannel(EventList& events, std::uint8_t channel) {
    for (NoteEvent& event : events) {
        event.status = static_cast<std::uint8_t>((event.status & 0xF0) | channel);
    }
}

// The notes of a bass or drum part as events, humanised like the chords: the start
// offset and velocity of each note-on, then the end offset of its note-off. The first
// note counts as the piece's first strike and the last as its last, so a trim keeps them
// inside the piece; drums never leave the piece's bars.
EventList HumanisedEvents(const PartNotes& notes, const Parameters& params, Random& random,
                          int lowest, int highest) {
    const int last = std::max(0, static_cast<int>(notes.size()) - 1);
    const Humaniser humaniser(params, last, random);
    const int variation = params.RandVelVariation;
    EventList events;
    ReserveLarge(events, notes.size() * 2);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PartNote& note = notes[i];
        const int index = static_cast<int>(i);
        int on = note.on + humaniser.StartOffset(index);
        int level = note.velocity - variation / 2;
        if (variation != 0) level += random.Int(0, variation);
        int off = note.off + humaniser.EndOffset(index);
        on = std::clamp(on, lowest, highest);
        off = std::clamp(std::max(off, on), lowest, highest);
        const auto key = static_cast<std::uint8_t>(note.key);
        events.push_back(
            {on, index, key, kNoteOn, static_cast<std::uint8_t>(std::clamp(level, 1, 127))});
        events.push_back({off, index, key, kNoteOff, 0});
    }
    // The written-file rules that finish the part sort it by tick.
    return events;
}

ParsedFile WithoutMelody(const ParsedFile& file) {
    ParsedFile copy = file;
    copy.params.AutoMelody = false;
    copy.params.AllMelodyNotes = false;
    for (MusicBlock& block : copy.music.blocks) block.melody.clear();
    return copy;
}

// Byte by byte: inserting a brace list makes GCC 12 warn of overflows that cannot happen.
void Put(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) out.push_back(byte);
}

// A track chunk: its name, its program, its events and the end of the track, written in
// place at the end of `file` (a band's long piece holds a million events).
void AppendTrack(Bytes& file, std::string_view name, const Bytes& leading, const EventList& events,
                 int program, std::uint8_t channel) {
    constexpr std::size_t kMaxEventBytes = 7;
    const std::size_t start = file.size();
    file.resize(start + 8 + 8 + name.size() + leading.size() + 3 + kMaxEventBytes * events.size() +
                4);
    std::uint8_t* const chunk = file.data() + start;
    std::uint8_t* out = chunk + 8;
    *out++ = 0x00;
    *out++ = 0xFF;
    *out++ = 0x03;
    out = PutDelta(out, static_cast<std::uint32_t>(name.size()));
    out = std::copy(name.begin(), name.end(), out);
    out = std::copy(leading.begin(), leading.end(), out);
    if (program >= 0) {
        *out++ = 0x00;
        *out++ = static_cast<std::uint8_t>(0xC0 | channel);
        *out++ = static_cast<std::uint8_t>(program);
    }
    std::int32_t previous = 0;
    for (const NoteEvent& event : events) {
        assert(event.tick >= previous);
        out = PutDelta(out, static_cast<std::uint32_t>(event.tick - previous));
        *out++ = event.status;
        *out++ = event.key;
        *out++ = event.velocity;
        previous = event.tick;
    }
    constexpr std::uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
    out = std::copy(std::begin(kEndOfTrack), std::end(kEndOfTrack), out);
    const std::size_t length = static_cast<std::size_t>(out - chunk) - 8;
    const std::uint8_t type[] = {'M', 'T', 'r', 'k'};
    std::copy(std::begin(type), std::end(type), chunk);
    for (int shift = 24, at = 4; shift >= 0; shift -= 8, ++at) {
        chunk[at] = static_cast<std::uint8_t>((length >> shift) & 0xFF);
    }
    file.resize(start + 8 + length);
}

// The chord part as a render without the band writes it.
RenderedEvents ChordPart(const ParsedFile& file, Random& random) {
    RenderedEvents rendered = BuildEvents(file, random);
    ApplyPostPasses(rendered.events, file.params);
    return rendered;
}

}  // namespace

RenderedEvents RenderBand(const ParsedFile& file, Random& random) {
    const Parameters& params = file.params;
    const bool ownMelody = params.MelodyTrack && (params.AutoMelody || params.AllMelodyNotes ||
                                                  HasWrittenMelody(file.music));
    RenderedEvents rendered;
    BandPart melody{"Melody", kMelodyChannel, params.MelodyProgram, {}};
    if (ownMelody) {
        rendered = ChordPart(WithoutMelody(file), random);
        ParsedFile melodyFile = file;
        melodyFile.params.melodyOnly = true;
        RenderedEvents drawn = BuildEvents(melodyFile, random);
        FinishPart(drawn.events, params);
        rendered.melodyFileText = std::move(drawn.melodyFileText);
        melody.events = std::move(drawn.events);
    } else {
        rendered = ChordPart(file, random);
    }

    const ChordTimeline timeline = BuildChordTimeline(file);
    const MetreMap metre(file, PieceStartBar(params));
    // The bass and drums are built from the chart's length, not from the input's size
    // that warmed the heap for the chords: warm it for them too.
    const auto quarters = static_cast<std::size_t>(
        std::max(0, timeline.endTick - timeline.firstBarTick) / kTicksPerQuarter);
    ExpectHeapUse(quarters * kBandBytesPerQuarter);
    std::vector<BandPart>& parts = rendered.band.parts;
    if (params.Bass > 0) {
        const PartNotes notes =
            BassLine(static_cast<BassMode>(params.Bass), timeline, metre, params.BassVelocity);
        BandPart bass{"Bass", kBassChannel, params.BassProgram, {}};
        bass.events = HumanisedEvents(notes, params, random, 0, static_cast<int>(kMaxDelta));
        parts.push_back(std::move(bass));
    }
    if (ownMelody) parts.push_back(std::move(melody));
    if (params.Drums > 0) {
        const PartNotes notes = DrumPart(static_cast<DrumPattern>(params.Drums), timeline, metre,
                                         params.DrumFill, params.DrumsVelocity);
        BandPart drums{"Drums", kDrumsChannel, params.DrumsProgram, {}};
        drums.events =
            HumanisedEvents(notes, params, random, timeline.firstBarTick, timeline.endTick);
        parts.push_back(std::move(drums));
    }
    for (BandPart& part : parts) {
        if (part.channel != kMelodyChannel) FinishPart(part.events, params);
        ApplySwing(part.events, params.swingPercent, metre);
        SetChannel(part.events, part.channel);
    }
    ApplySwing(rendered.events, params.swingPercent, metre);
    rendered.band.markers.reserve(timeline.changes.size());
    for (const ChordChange& change : timeline.changes) {
        rendered.band.markers.push_back(
            {SwingTick(change.tick, params.swingPercent, metre), change.chord->name});
    }
    return rendered;
}

Bytes EncodeBandSmf(const RenderedEvents& rendered, const Parameters& params) {
    const std::size_t trackCount = 2 + rendered.band.parts.size();
    // The whole file's room at once: the tracks are then written without moving.
    std::size_t most = 64 + params.TrackName.size() + rendered.events.size() * 7;
    for (const ChordMarker& marker : rendered.band.markers) most += 8 + marker.name.size();
    for (const BandPart& part : rendered.band.parts) most += 32 + part.events.size() * 7;
    Bytes file;
    ReserveLarge(file, most);
    Put(file, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(trackCount), 0,
               static_cast<std::uint8_t>(kTicksPerQuarter)});
    Bytes timing;
    // A marker is its delta (at most four bytes), FF 06, its length and its name.
    std::size_t markerBytes = 0;
    for (const ChordMarker& marker : rendered.band.markers) markerBytes += 10 + marker.name.size();
    timing.reserve(64 + markerBytes);
    AppendTiming(timing, {params.TimeSignature, params.Tempo});
    // The song's later tempos, metres and keys, each before the chord markers of its tick.
    const std::vector<TimedMeta> changes =
        ChangeEvents(rendered.tempoChanges, rendered.metreChanges, rendered.keyChanges);
    auto change = changes.begin();
    std::int32_t previous = 0;
    const auto writeChangesUpTo = [&](std::int32_t tick) {
        for (; change != changes.end() && change->tick <= tick; ++change) {
            AppendDelta(timing, static_cast<std::uint32_t>(change->tick - previous));
            timing.insert(timing.end(), change->bytes.begin(), change->bytes.end());
            previous = change->tick;
        }
    };
    for (const ChordMarker& marker : rendered.band.markers) {
        writeChangesUpTo(marker.tick);
        AppendDelta(timing, static_cast<std::uint32_t>(marker.tick - previous));
        AppendMarkerEvent(timing, marker.name);
        previous = marker.tick;
    }
    writeChangesUpTo(std::numeric_limits<std::int32_t>::max());
    AppendTrack(file, params.TrackName, timing, {}, -1, 0);
    AppendTrack(file, "Chords", {}, rendered.events, params.Program, kChordsChannel);
    for (const BandPart& part : rendered.band.parts) {
        AppendTrack(file, part.name, {}, part.events, part.program, part.channel);
    }
    return file;
}

EventList MergedBandEvents(const RenderedEvents& rendered) {
    EventList merged = rendered.events;
    for (const BandPart& part : rendered.band.parts) {
        merged.insert(merged.end(), part.events.begin(), part.events.end());
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.tick < b.tick; });
    return merged;
}

EventList PreviewBandEvents(const RenderedEvents& rendered, const Parameters& params) {
    EventList programs;
    auto add = [&](int program, std::uint8_t channel) {
        if (program < 0) return;
        programs.push_back({0, 0, static_cast<std::uint8_t>(program),
                            static_cast<std::uint8_t>(kProgramChange | channel), 0});
    };
    add(params.Program, kChordsChannel);
    for (const BandPart& part : rendered.band.parts) add(part.program, part.channel);
    EventList merged = MergedBandEvents(rendered);
    merged.insert(merged.begin(), programs.begin(), programs.end());
    return merged;
}
