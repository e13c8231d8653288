/*
 * Benchmarks, with Google Benchmark, for each stage a user can run: parsing a command file,
 * rendering it under several parameter sets, the rhythm and chord generators, importing the chords
 * of a rendered MIDI file, and importing a generated four-track MIDI file in memory. Each
 * benchmark builds its input once from a number of bars given by `range(0)`, then times only the
 * work inside its loop. Every run seeds its generator with 1, so the inputs are the same from run
 * to run. Items processed count bars, or notes and chords where a benchmark says so, so the
 * reported rate grows with the size of the piece.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "cmdfile/Parse.h"
#include "midiimport/MidiImport.h"
#include "render/RenderDriver.h"
#include "util/Memory.h"
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

// Timed with the program's own heap settings, so the figures are what a user gets.
[[maybe_unused]] const bool kProgramHeap = (UseProgramHeapSettings(), true);

// A command file of `bars` bars, four strikes a bar on four-bar lines.
std::vector<std::string> MakeCommandFile(int bars, const std::vector<std::string>& parameters,
                                         const std::string& barChords = "C, Am, F, G") {
    // Thirty-two characters: four groups of eight, each starting with '+'. One copy is one bar of
    // the notes line.
    static const std::string kBar = "+#######+#######+#######+#######";
    std::vector<std::string> lines = {"# benchmark"};
    lines.insert(lines.end(), parameters.begin(), parameters.end());
    lines.emplace_back("");
    // Bars go in groups of four to a line. For 10 bars the groups are 4, 4 and 2, since `count` is
    // min(4, 10 - 8) = 2 for the last one.
    for (int bar = 0; bar < bars; bar += 4) {
        const int count = std::min(4, bars - bar);
        std::string ruler, notes, chords;
        for (int k = 0; k < count; ++k) {
            ruler += kRuler;
            notes += kBar;
            // With count 2 and the default chords, this gives "C, Am, F, G, C, Am, F, G": one
            // chord list per bar, joined by ", ".
            chords += (k == 0 ? "" : ", ") + barChords;
        }
        lines.push_back(ruler);
        lines.push_back(notes);
        lines.push_back(chords);
    }
    return lines;
}

std::string ScratchFile(const std::string& name) {
    // The name is fixed, so each run overwrites the files of the one before it in the system's
    // temporary folder.
    return (std::filesystem::temp_directory_path() / ("vorlax_bench_" + name)).string();
}

void BM_Parse(benchmark::State& state) {
    const auto lines = MakeCommandFile(static_cast<int>(state.range(0)), {});
    // The generator is made once, outside the loop, so later iterations draw on from where the
    // earlier ones left it.
    Random random(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseCommandFile(lines, {}, random));
    }
    // One item is one bar, so the reported rate is bars per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RenderBenchmark(benchmark::State& state, const std::vector<std::string>& parameters,
                     const std::string& barChords = "C, Am, F, G") {
    const auto lines = MakeCommandFile(static_cast<int>(state.range(0)), parameters, barChords);
    Random random(1);
    for (auto _ : state) {
        // The parse sits inside the loop, so the render figures include parsing. A parse error
        // ends the benchmark with its text rather than timing nothing.
        const Expected<ParsedFile> file = ParseCommandFile(lines, {}, random);
        if (!file) {
            state.SkipWithError(file.error().text.c_str());
            break;
        }
        // DoNotOptimize keeps the encoded bytes, so the compiler cannot drop the render as unused.
        benchmark::DoNotOptimize(EncodeRender(RenderEvents(*file, random), file->params));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RenderHumanised(benchmark::State& state) {
    RenderBenchmark(state,
                    {"+RandVelVariation=20", "+RandNoteStartOffset=8", "+RandNoteEndOffset=8"});
}
void BM_RenderArpeggiatorGate200(benchmark::State& state) {
    RenderBenchmark(state, {"+Arpeggiator=5", "+ArpGatePercent=200", "+ArpTime=32"});
}
void BM_RenderStagger(benchmark::State& state) {
    RenderBenchmark(state, {"+NoteStagger=-6"});
}
void BM_RenderFunkStrum(benchmark::State& state) {
    RenderBenchmark(state, {"+FunkStrum=3"});
}
void BM_RenderRandomChords(benchmark::State& state) {
    RenderBenchmark(state, {"+RandomChordReplacementKey=C"}, "?C, ?Am, ?F, ?G");
}
// The band of bench/band_speed.sh: walking bass, swing drums, swung and humanised.
void BM_RenderBand(benchmark::State& state) {
    RenderBenchmark(state, {"+Bass=walking", "+Drums=swing", "+Swing=66", "+RandVelVariation=20",
                            "+RandNoteStartOffset=8", "+RandNoteEndOffset=8"});
}

void GeneratorBenchmark(benchmark::State& state, bool chords) {
    const std::string input = ScratchFile("in.txt");
    const std::string output = ScratchFile("out.txt");
    // The input is written once, before timing. Each iteration reads it again and writes the same
    // output path.
    WriteLinesAtomically(input, MakeCommandFile(static_cast<int>(state.range(0)), {}));
    Random random(1);
    for (auto _ : state) {
        const std::optional<Failure> failed = chords
                                                  ? AutoChordsCommand(input, output, true, random)
                                                  : AutoRhythmCommand(input, output, true, random);
        if (failed) {
            state.SkipWithError(failed->text.c_str());
            break;
        }
    }
    // Both files are removed after the loop, also when a failure ended it early.
    std::remove(input.c_str());
    std::remove(output.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AutoRhythm(benchmark::State& state) {
    GeneratorBenchmark(state, false);
}
void BM_AutoChords(benchmark::State& state) {
    GeneratorBenchmark(state, true);
}

// Chords of a MIDI file rendered from `range(0)` bars of four chords each.
void BM_ImportMidiChords(benchmark::State& state) {
    const std::string midi = ScratchFile("in.mid");
    const std::string output = ScratchFile("imported.txt");
    Random random(1);
    {
        const Expected<ParsedFile> file =
            ParseCommandFile(MakeCommandFile(static_cast<int>(state.range(0)), {}), {}, random);
        // When the parse fails, no MIDI file is written, and the failure surfaces from the import
        // in the loop instead.
        if (file) WriteAtomically(midi, EncodeRender(RenderEvents(*file, random), file->params));
    }
    for (auto _ : state) {
        // Cleared before every import, so each iteration starts with no output from the one before
        // it.
        std::remove(output.c_str());
        if (const std::optional<Failure> failed =
                ImportMidiCommand(midi, output, false, {}, random)) {
            state.SkipWithError(failed->text.c_str());
            break;
        }
    }
    std::remove(midi.c_str());
    std::remove(output.c_str());
    // Four chords a bar, so items are chords.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}

// Writes a MIDI variable-length number: seven bits a byte, most significant first, with the top
// bit set on all but the last byte. For 200, the groups are 0x48 and then 0x81, reversed to 0x81
// 0x48. A value of 0 gives the single byte 0x00.
void AppendVarLength(Bytes& out, std::uint32_t value) {
    Bytes groups = {static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) groups.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
    out.insert(out.end(), groups.rbegin(), groups.rend());
}

// A format 1 file of `bars` bars at 96 ticks per quarter note: a piano striking a triad
// on beats 1 and 3 with a melody note on every beat above it, a bass on beats 1 and 3,
// drums on every beat: 16 notes a bar, C, Am, F, G a bar each.
Bytes BandFile(int bars) {
    struct Message {
        std::uint32_t tick;
        std::uint8_t status, key, velocity;
    };
    // Chosen by bar % 4: the key of each bar's root, and the semitone step from the root to the
    // triad's middle note.
    constexpr std::uint8_t kRoots[] = {48, 45, 41, 43};
    constexpr int kThirds[] = {4, 3, 4, 4};
    std::vector<std::vector<Message>> tracks(4);
    // Each note becomes a note-on at `start` with velocity 80 and a note-off (status 0x80) at
    // `end` on the same key and channel.
    const auto note = [&tracks](std::size_t track, std::uint32_t start, std::uint32_t end,
                                std::uint8_t channel, int key) {
        const auto k = static_cast<std::uint8_t>(key);
        tracks[track].push_back({start, static_cast<std::uint8_t>(0x90 | channel), k, 80});
        tracks[track].push_back({end, static_cast<std::uint8_t>(0x80 | channel), k, 0});
    };
    for (int bar = 0; bar < bars; ++bar) {
        const int root = kRoots[bar % 4];
        const int third = kThirds[bar % 4];
        for (std::uint32_t half = 0; half < 2; ++half) {
            // A bar is 4 × 96 = 384 ticks and a half bar 192. Bar 2, second half: 768 + 192 = 960.
            const std::uint32_t at = static_cast<std::uint32_t>(bar) * 384 + half * 192;
            // Root 48 with step 4 gives the keys 60, 64 and 67.
            for (const int interval : {12, 12 + third, 19})
                note(0, at, at + 180, 0, root + interval);
            note(1, at, at + 190, 1, root - 12);
        }
        for (std::uint32_t beat = 0; beat < 4; ++beat) {
            const std::uint32_t at = static_cast<std::uint32_t>(bar) * 384 + beat * 96;
            note(2, at, at + 90, 2, root + 24 + (beat % 2 == 0 ? 7 : 9));
            // Channel 9 is the General MIDI percussion channel.
            note(3, at, at + 10, 9, beat % 2 == 0 ? 36 : 38);
        }
    }
    // Header chunk: length 6, format 1 and a track count of 4, matching `tracks`, with 96 as the
    // division, all written big-endian.
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0, 96};
    for (std::vector<Message>& messages : tracks) {
        // A stable sort keeps messages with equal ticks in the order they were added.
        std::stable_sort(messages.begin(), messages.end(),
                         [](const Message& a, const Message& b) { return a.tick < b.tick; });
        Bytes body;
        std::uint32_t previous = 0;
        for (const Message& message : messages) {
            // Each event is stored as the tick gap since the previous one.
            AppendVarLength(body, message.tick - previous);
            body.insert(body.end(), {message.status, message.key, message.velocity});
            previous = message.tick;
        }
        // End-of-track meta event at delta 0. Every track chunk must end with it.
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        const auto length = static_cast<std::uint32_t>(body.size());
        // The chunk length is big-endian over four bytes and counts only the body, not the 'MTrk'
        // tag or the length itself.
        file.insert(file.end(),
                    {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(length >> 24),
                     static_cast<std::uint8_t>(length >> 16),
                     static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

// The chords of a multi-track file through the harmony analysis, in memory; 150 bars is
// a five-minute song at 120 beats a minute.
void BM_ImportBand(benchmark::State& state) {
    // Built outside the loop, so only ImportMidi is timed.
    const Bytes file = BandFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ImportOutcome outcome = ImportMidi(file, {});
        if (outcome.code != kStatusOk) state.SkipWithError(outcome.failure.c_str());
        benchmark::DoNotOptimize(outcome.music.data());
    }
    // Sixteen notes a bar, so items are notes.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 16);
}

}  // namespace

// Each Arg is one bar count to run, and results are reported in milliseconds.
BENCHMARK(BM_ImportBand)->Arg(150)->Arg(1500)->Arg(15000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderHumanised)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderArpeggiatorGate200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderStagger)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFunkStrum)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRandomChords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBand)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoRhythm)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoChords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportMidiChords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
