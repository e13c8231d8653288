#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cmdfile/CommandFile.h"
#include "render/RenderDriver.h"
#include "util/TextUtil.h"

namespace {

// A command file of `bars` bars, four strikes a bar on four-bar lines.
std::vector<std::string> MakeCommandFile(int bars, const std::vector<std::string>& parameters,
                                         const std::string& barChords = "C, Am, F, G") {
    static const std::string kBar = "+#######+#######+#######+#######";
    std::vector<std::string> lines = {"# benchmark"};
    lines.insert(lines.end(), parameters.begin(), parameters.end());
    lines.emplace_back("");
    for (int bar = 0; bar < bars; bar += 4) {
        const int count = std::min(4, bars - bar);
        std::string ruler, notes, chords;
        for (int k = 0; k < count; ++k) {
            ruler += kRuler;
            notes += kBar;
            chords += (k == 0 ? "" : ", ") + barChords;
        }
        lines.push_back(ruler);
        lines.push_back(notes);
        lines.push_back(chords);
    }
    return lines;
}

std::string ScratchFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("vorlax_bench_" + name)).string();
}

void BM_Parse(benchmark::State& state) {
    const auto lines = MakeCommandFile(static_cast<int>(state.range(0)), {});
    for (auto _ : state) {
        CommandFile file("");
        benchmark::DoNotOptimize(file.Parse(lines));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RenderBenchmark(benchmark::State& state, const std::vector<std::string>& parameters,
                     const std::string& barChords = "C, Am, F, G") {
    const auto lines = MakeCommandFile(static_cast<int>(state.range(0)), parameters, barChords);
    for (auto _ : state) {
        CommandFile file("");
        if (file.Parse(lines) != kStatusOk) state.SkipWithError(file.statusText.c_str());
        benchmark::DoNotOptimize(RenderMidiBytes(file));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RenderHumanised(benchmark::State& state) {
    RenderBenchmark(state, {"+RandVelVariation=20", "+RandNoteStartOffset=8", "+RandNoteEndOffset=8"});
}
void BM_RenderArpeggiatorGate200(benchmark::State& state) {
    RenderBenchmark(state, {"+Arpeggiator=5", "+ArpGatePercent=200", "+ArpTime=32"});
}
void BM_RenderStagger(benchmark::State& state) { RenderBenchmark(state, {"+NoteStagger=-6"}); }
void BM_RenderFunkStrum(benchmark::State& state) { RenderBenchmark(state, {"+FunkStrum=3"}); }
void BM_RenderRandomChords(benchmark::State& state) {
    RenderBenchmark(state, {"+RandomChordReplacementKey=C"}, "?C, ?Am, ?F, ?G");
}

void GeneratorBenchmark(benchmark::State& state, bool chords) {
    const std::string input = ScratchFile("in.txt");
    const std::string output = ScratchFile("out.txt");
    WriteTextLines(MakeCommandFile(static_cast<int>(state.range(0)), {}), input);
    for (auto _ : state) {
        CommandFile file(input);
        file.autoChordsMode = chords;
        if (file.LoadAndParse() != kStatusOk) state.SkipWithError(file.statusText.c_str());
        const Status status = chords ? file.GenerateAutoChords(output, true)
                                     : file.GenerateAutoRhythm(output, true);
        if (status != kStatusOk) state.SkipWithError(file.statusText.c_str());
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AutoRhythm(benchmark::State& state) { GeneratorBenchmark(state, false); }
void BM_AutoChords(benchmark::State& state) { GeneratorBenchmark(state, true); }

// Chords of a MIDI file rendered from `range(0)` bars of four chords each.
void BM_ImportMidiChords(benchmark::State& state) {
    const std::string midi = ScratchFile("in.mid");
    const std::string output = ScratchFile("imported.txt");
    {
        CommandFile file("");
        file.Parse(MakeCommandFile(static_cast<int>(state.range(0)), {}));
        WriteFileAtomically(midi, RenderMidiBytes(file));
    }
    for (auto _ : state) {
        std::remove(output.c_str());
        CommandFile file(midi);
        if (file.ImportMidiChords(midi, output, false) != kStatusOk) {
            state.SkipWithError(file.statusText.c_str());
        }
    }
    std::remove(midi.c_str());
    std::remove(output.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}

}  // namespace

BENCHMARK(BM_Parse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderHumanised)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderArpeggiatorGate200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderStagger)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFunkStrum)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRandomChords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoRhythm)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoChords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportMidiChords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
