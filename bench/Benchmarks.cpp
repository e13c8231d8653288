#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "cmdfile/Parse.h"
#include "render/RenderDriver.h"
#include "util/Random.h"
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
    Random random(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseCommandFile(lines, {}, random));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RenderBenchmark(benchmark::State& state, const std::vector<std::string>& parameters,
                     const std::string& barChords = "C, Am, F, G") {
    const auto lines = MakeCommandFile(static_cast<int>(state.range(0)), parameters, barChords);
    Random random(1);
    for (auto _ : state) {
        const Expected<ParsedFile> file = ParseCommandFile(lines, {}, random);
        if (!file) {
            state.SkipWithError(file.error().text.c_str());
            break;
        }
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

void GeneratorBenchmark(benchmark::State& state, bool chords) {
    const std::string input = ScratchFile("in.txt");
    const std::string output = ScratchFile("out.txt");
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
        if (file) WriteAtomically(midi, EncodeRender(RenderEvents(*file, random), file->params));
    }
    for (auto _ : state) {
        std::remove(output.c_str());
        if (const std::optional<Failure> failed = ImportMidiCommand(midi, output, false, random)) {
            state.SkipWithError(failed->text.c_str());
            break;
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
