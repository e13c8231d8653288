#include "FuzzTargets.h"

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/CommandFile.h"
#include "midiimport/ChordImport.h"
#include "midiimport/MidiImport.h"
#include "midiimport/MidiReader.h"
#include "render/RenderDriver.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Fixed seeds keep a crash reproducible from its input alone.
void SeedEngines() {
    GlobalRandom().seed(1);
    KeyRandom().seed(2);
    RhythmRandom().seed(3);
}

const std::vector<std::string>& ValidCommandFile() {
    static const std::vector<std::string> lines = {
        "# VORLAX Command File:",
        "+Velocity=80",
        "+AutoMelody=0",
        "",
        "$ . . . | . . . | . . . | . . . ",
        "+###+###+#######+###############",
        "C, Am, F, G",
    };
    return lines;
}

}  // namespace

int FuzzCommandFile(const std::uint8_t* data, std::size_t size) {
    CommandFile file("");
    SeedEngines();
    if (file.Parse(SplitTextLines(AsText(data, size))) == kStatusOk) {
        const Bytes bytes = RenderMidiBytes(file);
        if (bytes.size() < 14) __builtin_trap();
    }
    return 0;
}

namespace {

// The whole import of the bytes, as -m runs it with and without --analyse: what it
// writes must read back as a command file, under a +TrackName line as a new file has.
void ImportWhole(std::span<const std::uint8_t> bytes, bool analyse) {
    ImportOptions options;
    options.analyse = analyse;
    options.verbose = true;
    const ImportOutcome outcome = ImportMidi(bytes, options);
    if (outcome.code != kStatusOk) {
        if (outcome.failure.empty() || !outcome.music.empty()) __builtin_trap();
        return;
    }
    if (outcome.music.empty()) __builtin_trap();
    std::vector<std::string> lines;
    if (!outcome.trackName.empty()) lines = {"+TrackName=" + outcome.trackName, ""};
    lines.insert(lines.end(), outcome.music.begin(), outcome.music.end());
    CommandFile check("");
    SeedEngines();
    if (check.Parse(lines) != kStatusOk) __builtin_trap();
}

}  // namespace

int FuzzMidiImport(const std::uint8_t* data, std::size_t size) {
    ImportWhole(std::span<const std::uint8_t>(data, size), false);
    ImportWhole(std::span<const std::uint8_t>(data, size), true);
    std::ostringstream console;
    const std::optional<std::vector<MidiNoteEvent>> events =
        ReadMidiNotes(std::span<const std::uint8_t>(data, size), console);
    if (!events) return 0;
    const std::vector<ChordGroup> groups = GroupChords(PairNotes(*events));
    if (!FitsImportLength(groups)) return 0;
    std::vector<std::string> names;
    for (const ChordGroup& group : groups) {
        std::optional<std::string> name = NameChord(group.notes);
        if (!name) return 0;
        names.push_back(std::move(*name));
    }
    std::vector<std::string> lines;
    AppendMusicData(groups, names, lines);
    if (!lines.empty()) {
        // What the import writes must read back as a command file.
        CommandFile check("");
        SeedEngines();
        if (check.Parse(lines) != kStatusOk) __builtin_trap();
    }
    return 0;
}

int FuzzSetParameter(const std::uint8_t* data, std::size_t size) {
    CommandFile original("");
    SeedEngines();
    if (original.Parse(ValidCommandFile()) != kStatusOk) __builtin_trap();
    std::vector<std::string> edited = ValidCommandFile();
    if (original.SetParameter(edited, AsText(data, size)) != kStatusOk) return 0;
    CommandFile check("");
    SeedEngines();
    if (check.Parse(edited) == kStatusOk) {
        const Bytes bytes = RenderMidiBytes(check);
        if (bytes.size() < 14) __builtin_trap();
    }
    return 0;
}
