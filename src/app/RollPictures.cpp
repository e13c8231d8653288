#include "app/RollPictures.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>

#include "midiimport/SmfTracks.h"
#include "render/Melody.h"
#include "render/MetreMap.h"
#include "render/RenderDriver.h"

namespace {

struct Strike {
    const NamedChord* chord = nullptr;  // none when the list has run out
    int melodyValue = -1;
};

// The strikes as the render walks the note-position lines, each with the chord it
// strikes (CompleteChordList) and its "M:" value: the k-th note of a line takes the k-th.
std::vector<Strike> WalkStrikes(const MusicData& music) {
    const std::vector<int> strikeChords = CompleteChordList(music);
    std::vector<Strike> strikes;
    strikes.reserve(strikeChords.size());
    for (const MusicBlock& block : music.blocks) {
        if (block.noteLine == 0) continue;
        std::size_t notesInLine = 0;
        bool sounding = false;
        for (const char c : block.strikes) {
            if (c != '+' && c != '#') {
                sounding = false;
                continue;
            }
            // A "#" sustains a sounding strike; after a rest it strikes again, unless no
            // chord has sounded yet.
            if (c == '#' && (sounding || strikes.empty())) continue;
            const int index = strikeChords[strikes.size()];
            strikes.push_back({index < 0 ? nullptr : &music.chords[static_cast<std::size_t>(index)],
                               MelodyValueAt(block.melody, notesInLine++)});
            sounding = true;
        }
    }
    return strikes;
}

bool PlaysMelody(const Parameters& params, const Strike& strike) {
    if (strike.melodyValue >= 0) return true;
    if (!params.AutoMelody && !params.AllMelodyNotes) return false;
    return strike.chord != nullptr &&
           !MelodyTonePools(strike.chord->chord.Suffix(), params.melodyPoolsWidened).empty();
}

}  // namespace

std::vector<bool> MelodyStrikes(const ParsedFile& file) {
    std::vector<bool> melody;
    for (const Strike& strike : WalkStrikes(file.music))
        melody.push_back(PlaysMelody(file.params, strike));
    return melody;
}

RollPicture PictureOfRender(const ParsedFile& file, const EventList& events) {
    RollPicture picture;
    picture.title = file.params.TrackName;
    // A render whose notes may start early begins one bar late: that bar is drawn, as
    // the file holds it, but the piece is as long as its music.
    for (const MusicBlock& block : file.music.blocks) {
        if (block.noteLine != 0) picture.musicBars += block.bars;
    }
    const std::vector<Strike> strikes = WalkStrikes(file.music);
    std::vector<bool> melody;
    melody.reserve(strikes.size());
    // A band's melody has its own track: its chords then play as chords.
    for (const Strike& strike : strikes) {
        melody.push_back(!file.params.MelodyTrack && PlaysMelody(file.params, strike));
    }
    picture.notes = PairRollNotes(events, melody);

    // A name stands where its strike first sounds, after offsets, stagger or arpeggio.
    std::vector<int> firstTick(strikes.size(), std::numeric_limits<int>::max());
    for (const NoteEvent& event : events) {
        // The chord part alone: a band's other parts count their notes in their own way.
        if (!IsNoteOn(event) || event.velocity == 0 || event.strikeIndex < 0 ||
            (event.status & 0x0F) != 0) {
            continue;
        }
        const auto index = static_cast<std::size_t>(event.strikeIndex);
        if (index < firstTick.size()) firstTick[index] = std::min(firstTick[index], event.tick);
    }
    for (std::size_t i = 0; i < strikes.size(); ++i) {
        if (firstTick[i] == std::numeric_limits<int>::max()) continue;
        const NamedChord* chord = strikes[i].chord;
        picture.chords.push_back({firstTick[i], chord != nullptr ? chord->name : std::string()});
    }
    std::stable_sort(picture.chords.begin(), picture.chords.end(),
                     [](const RollChord& a, const RollChord& b) { return a.tick < b.tick; });
    // The form's marks where their bars start, bars of each section as long as its metre.
    const int startBar = PieceStartBar(file.params);
    const MetreMap metres(file, startBar);
    // A song whose first section sets its metre starts in that one.
    picture.metre = metres.Runs().front().metre;
    for (std::size_t run = 1; run < metres.Runs().size(); ++run) {
        const std::int64_t tick = metres.Runs()[run].start;
        if (tick > std::numeric_limits<int>::max() / 2) break;
        picture.metreChanges.push_back({static_cast<int>(tick), metres.Runs()[run].metre});
    }
    for (const FormMark& mark : file.music.formMarks) {
        const std::int64_t tick = metres.BarTick(mark.bar + startBar);
        if (tick > std::numeric_limits<int>::max() / 2) break;
        picture.marks.push_back(
            {static_cast<int>(tick), static_cast<RollMarkKind>(mark.kind), mark.text});
    }
    return picture;
}

std::optional<RollPicture> PictureOfMidi(std::span<const std::uint8_t> midi, std::string title,
                                         const std::vector<ImportedChord>& chords) {
    const std::optional<SmfFile> smf = ReadSmf(midi);
    if (!smf) return std::nullopt;
    // The tracks' notes merged in time order; at one time the earlier track comes first.
    std::vector<SmfNote> events;
    for (const SmfTrack& track : smf->tracks) {
        events.insert(events.end(), track.notes.begin(), track.notes.end());
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const SmfNote& a, const SmfNote& b) { return a.tick < b.tick; });

    RollPicture picture;
    picture.title = std::move(title);
    // Bars as the import writes them: of the file's first metre, when a command file can
    // hold it.
    if (const std::optional<Metre> first = smf->tempo.FirstMetre()) {
        picture.metre = ReadMetre(MetreText(*first)).value_or(Metre{});
    }
    // Every start is drawn as played, paired with the first later stop of its key; one
    // never stopped lasts to the end of the file.
    std::array<std::deque<std::size_t>, 128> open;
    std::uint32_t lastTick = 0;
    constexpr std::uint32_t kTickCeiling = std::numeric_limits<int>::max() / 2;
    for (const SmfNote& event : events) {
        const std::uint32_t tick = std::min(event.tick, kTickCeiling);
        lastTick = std::max(lastTick, tick);
        if (event.key >= open.size()) continue;
        std::deque<std::size_t>& waiting = open[event.key];
        if (event.start) {
            waiting.push_back(picture.notes.size());
            picture.notes.push_back({static_cast<int>(tick), -1, event.key, event.velocity, false});
        } else if (!waiting.empty()) {
            picture.notes[waiting.front()].endTick = static_cast<int>(tick);
            waiting.pop_front();
        }
    }
    for (RollNote& note : picture.notes) {
        if (note.endTick < 0) note.endTick = std::max(static_cast<int>(lastTick), note.startTick);
    }
    for (const ImportedChord& chord : chords) {
        picture.chords.push_back(
            {static_cast<int>(std::min(chord.tick, kTickCeiling)), chord.name});
    }
    return picture;
}

std::string RollPageName(const std::string& fileName, int page, int pages) {
    if (pages <= 1) return fileName;
    const std::size_t slash = fileName.rfind('/');
    std::size_t dot = fileName.rfind('.');
    // A dot that starts the name (".svg") or stands in a folder's name is no extension.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= nameStart) dot = fileName.size();
    return fileName.substr(0, dot) + "-" + std::to_string(page) + fileName.substr(dot);
}
