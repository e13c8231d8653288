#include "FuzzTargets.h"

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "charts/ChartLayout.h"
#include "charts/IReal.h"
#include "charts/MusicXml.h"
#include "charts/Mxl.h"
#include "cmdfile/Parse.h"
#include "generators/AutoChords.h"
#include "generators/AutoRhythm.h"
#include "midiimport/ChordImport.h"
#include "midiimport/MidiImport.h"
#include "midiimport/MidiReader.h"
#include "render/RenderDriver.h"
#include "render/WrittenFileCheck.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Fixed seeds keep a crash reproducible from its input alone.
constexpr std::uint32_t kParseSeed = 1;
constexpr std::uint32_t kRenderSeed = 2;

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

std::string RenderAndCheck(const ParsedFile& file) {
    Random random(kRenderSeed);
    const Bytes bytes = EncodeRender(RenderEvents(file, random), file.params);
    return file.params.bandOn ? rendertest::CheckWrittenBandFile(bytes)
                              : rendertest::CheckWrittenFile(bytes);
}

namespace {

// What -ar and -ac write from a command file must read again.
void RewritesReadBack(const std::vector<std::string>& lines, const ParsedFile& file) {
    Random random(kRenderSeed);
    const std::vector<std::string> rhythm =
        RewriteWithAutoRhythm(lines, file.music, AutoRhythmSettingsFrom(file.params), random);
    if (!ParseCommandFile(rhythm, {}, random)) __builtin_trap();
    Random chordsRandom(kRenderSeed);
    const Expected<ParsedFile> forChords =
        ParseCommandFile(lines, {.ignoreReplacementKey = true}, chordsRandom);
    if (!forChords) return;
    const Expected<std::vector<std::string>> chords =
        MakeAutoChordsLines(lines, *forChords, chordsRandom);
    if (chords && !ParseCommandFile(*chords, {.ignoreReplacementKey = true}, chordsRandom)) {
        __builtin_trap();
    }
}

}  // namespace

int FuzzCommandFile(const std::uint8_t* data, std::size_t size) {
    Random random(kParseSeed);
    const std::vector<std::string> lines = SplitTextLines(AsText(data, size));
    const Expected<ParsedFile> file = ParseCommandFile(lines, {}, random);
    if (!file) return 0;
    if (!RenderAndCheck(*file).empty()) __builtin_trap();
    // A render with "?" chords writes its lines back: they must read again too.
    if (file->chordsReplaced) {
        Random again(kParseSeed);
        if (!ParseCommandFile(file->lines, {}, again)) __builtin_trap();
    }
    RewritesReadBack(lines, *file);
    return 0;
}

namespace {

// What the import made of the bytes, as -m runs it.
ImportOutcome ImportAs(std::span<const std::uint8_t> bytes, bool analyse) {
    ImportOptions options;
    options.analyse = analyse;
    options.verbose = true;
    return ImportMidi(bytes, options);
}

// Everything of an outcome that the command file it writes holds.
bool WritesTheSame(const ImportOutcome& a, const ImportOutcome& b) {
    return a.code == b.code && a.failure.empty() == b.failure.empty() && a.music == b.music &&
           a.trackName == b.trackName && a.metre == b.metre &&
           a.tempoHundredths == b.tempoHundredths;
}

// A whole import: what it writes must read back as a command file, under a +TrackName
// line as a new file has. Gives the lines that read back.
std::vector<std::string> ReadsBack(const ImportOutcome& outcome) {
    if (outcome.code != kStatusOk) {
        if (outcome.failure.empty() || !outcome.music.empty()) __builtin_trap();
        return {};
    }
    if (outcome.music.empty()) __builtin_trap();
    Random random(kParseSeed);
    // The parse keeps the lines it read: megabytes of them need not be copied.
    Expected<ParsedFile> read =
        ParseCommandFile(PlaceImportedMusic(outcome, std::nullopt, random), {}, random);
    if (!read) __builtin_trap();
    // Every field written reads back as the value it was written from: the name (blanks
    // collapsed, as the reader stores it), the metre and the tempo.
    if (!outcome.trackName.empty() &&
        read->params.TrackName !=
            NormaliseSpaces(outcome.trackName, kStripLeading | kStripTrailing | kCollapse)) {
        __builtin_trap();
    }
    if (read->params.TimeSignature != outcome.metre) __builtin_trap();
    if (outcome.tempoHundredths != 0 && read->params.Tempo != outcome.tempoHundredths) {
        __builtin_trap();
    }
    // Lines with "?" chords replaced are not the lines that were read.
    if (read->chordsReplaced) return {};
    return std::move(read->lines);
}

}  // namespace

int FuzzMidiImport(const std::uint8_t* data, std::size_t size) {
    // With and without --analyse; most files take the analysis either way, and the same
    // music need not be read back twice. An import that went by the analysis already is
    // what --analyse gives: the analysis is not asked twice for it.
    const ImportOutcome plain = ImportAs(std::span<const std::uint8_t>(data, size), false);
    const std::vector<std::string> readBack = ReadsBack(plain);
    if (!plain.analysed) {
        const ImportOutcome analysed = ImportAs(std::span<const std::uint8_t>(data, size), true);
        if (!WritesTheSame(plain, analysed)) ReadsBack(analysed);
    }
    std::ostringstream console;
    const Expected<std::vector<ChordGroup>> groups =
        ReadChordGroups(std::span<const std::uint8_t>(data, size), console);
    if (!groups) return 0;
    Random random(kParseSeed);
    const Expected<std::vector<std::string>> lines = ImportChordLines(*groups, {}, random);
    if (!lines) return 0;
    // What the import writes must read back as a command file. Lines the whole import
    // wrote too have read back already, with the generator in the same state: neither
    // placing them nor finding where the music of no lines starts draws from it.
    if (*lines == readBack) return 0;
    if (!ParseCommandFile(*lines, {}, random)) __builtin_trap();
    return 0;
}

int FuzzSetParameter(const std::uint8_t* data, std::size_t size) {
    Random random(kParseSeed);
    const Expected<ParsedFile> original = ParseCommandFile(ValidCommandFile(), {}, random);
    if (!original) __builtin_trap();
    const Expected<std::vector<std::string>> edited =
        SetParameter(ValidCommandFile(), *original, AsText(data, size));
    if (!edited) return 0;
    const Expected<ParsedFile> check = ParseCommandFile(*edited, {}, random);
    if (check && !RenderAndCheck(*check).empty()) __builtin_trap();
    return 0;
}

int FuzzIRealChart(const std::uint8_t* data, std::size_t size) {
    const IRealBook book = ReadIRealText(AsText(data, size));
    for (const Chart& chart : book.songs) {
        if (chart.bars.empty() || chart.bars.size() > 4096) __builtin_trap();
        const std::vector<std::string> lines = ChartCommandLines(chart, book.playlist);
        Random random(kParseSeed);
        const Expected<ParsedFile> file = ParseCommandFile(lines, {}, random);
        if (!file) __builtin_trap();
        // The reader keeps only songs that strike a chord.
        if (!HasChord(chart) || !RenderAndCheck(*file).empty()) __builtin_trap();
        // With a band the drums must have a pattern for every metre the file holds.
        if (!ParseCommandFile(ChartCommandLines(chart, book.playlist, true), {}, random)) {
            __builtin_trap();
        }
    }
    return 0;
}

int FuzzMusicXml(const std::uint8_t* data, std::size_t size) {
    std::string text(AsText(data, size));
    if (LooksLikeZip(text)) {
        MxlScore unpacked = ReadMxl(text);
        if (!unpacked.ok) {
            if (unpacked.reason.empty() || !unpacked.text.empty()) __builtin_trap();
            return 0;
        }
        if (unpacked.text.size() > kMostMxlScoreBytes) __builtin_trap();
        text = std::move(unpacked.text);
    }
    const MusicXmlChart score = ReadMusicXml(text);
    if (!score.readable && !score.chart.bars.empty()) __builtin_trap();
    if (score.chart.bars.empty()) return 0;
    if (score.chart.bars.size() > 4096) __builtin_trap();
    // A score of "N.C." alone is refused before anything is written.
    if (!HasChord(score.chart)) return 0;
    Random random(kParseSeed);
    if (!ParseCommandFile(ChartCommandLines(score.chart, "a score"), {}, random)) {
        __builtin_trap();
    }
    return 0;
}
