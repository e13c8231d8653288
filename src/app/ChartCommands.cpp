/*
 * Reads a chart from a file or standard input, tells an iReal Pro link text from a zipped MusicXML
 * (.mxl) or a plain MusicXML score, and writes the chosen songs as command files.
 * ImportChartCommand first settles every output: one named file, or one file per playlist song
 * through PlanPlaylist. It then checks all of them for a collision with the input, an existing
 * file and writability, and only after that writes them. Notes about each chart go to standard
 * error, prefixed with the file name when several files are written. Planned entries point into
 * the local IRealBook, which must outlive them.
 */
#include "app/ChartCommands.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "charts/ChartLayout.h"
#include "charts/IReal.h"
#include "charts/MusicXml.h"
#include "charts/Mxl.h"

namespace {

// Shown when an output already exists; the trailing -o shows the switch that allows overwriting.
constexpr std::string_view kChartExample = "VORLAX.exe -x mychart.txt mysong.txt -o";

Failure NoChart() {
    return {kStatusInvalidChart,
            "No chart found in the input: it holds no iReal Pro link (irealb:// or "
            "irealbook://) and is no MusicXML score."};
}

// An output file name and a non-owning pointer to its song inside the book, valid only while that
// book and its song vector stay unchanged.
struct Planned {
    std::string fileName;
    const Chart* chart = nullptr;
};

// Each song of a playlist under its title, in the output's folder with the output's
// extension; a title met before gets " 2", " 3", ...
std::vector<Planned> PlanPlaylist(const IRealBook& book, const std::string& outputName) {
    // Names are checked for duplicates without the extension, so the titles "Blues", "Blues 2",
    // "Blues" become "Blues", "Blues 2" and "Blues 3" (the third finds "Blues 2" taken). With
    // output "out/list.txt" these land as "out/Blues.txt" and so on.
    const std::filesystem::path output(outputName);
    const std::filesystem::path folder = output.parent_path();
    const std::string extension =
        output.has_extension() ? output.extension().string() : std::string(".txt");
    std::vector<Planned> planned;
    std::set<std::string> taken;
    for (const Chart& chart : book.songs) {
        const std::string title = SafeFileTitle(chart.title);
        std::string name = title;
        for (int copy = 2; taken.contains(name); ++copy) name = title + " " + std::to_string(copy);
        taken.insert(name);
        planned.push_back({(folder / (name + extension)).string(), &chart});
    }
    return planned;
}

// For example "an iReal Pro chart" with playlist "Jazz" gives "an iReal Pro chart of the playlist
// \"Jazz\""; with no playlist the text is unchanged.
std::string SourceText(std::string text, const std::string& playlist) {
    if (!playlist.empty()) text += " of the playlist \"" + playlist + "\"";
    return text;
}

}  // namespace

std::optional<Failure> ImportChartCommand(const std::string& chartName,
                                          const std::string& outputName, bool overwrite, int song,
                                          bool band) {
    std::string content;
    if (chartName == kStandardStreamName) {
        const StandardInput& input = ReadStandardInput();
        if (auto failed = InputFailure(input.result)) return failed;
        content = input.text;
    } else if (auto failed = ReadInputFile(chartName, content)) {
        return failed;
    }
    IRealBook book;
    std::string source = "an iReal Pro chart";
    // The link test comes before the zip test. An unpacked .mxl leaves its XML in `content`, which
    // then falls through to the MusicXML reading below.
    if (HoldsIRealLink(content)) {
        book = ReadIRealText(content);
    } else if (LooksLikeZip(content)) {
        MxlScore unpacked = ReadMxl(content);
        if (!unpacked.ok) {
            return Failure{
                kStatusInvalidChart,
                "The compressed MusicXML file (.mxl) cannot be read: " + unpacked.reason + "."};
        }
        content = std::move(unpacked.text);
        if (!LooksLikeMusicXml(content)) {
            return Failure{kStatusInvalidChart,
                           "The compressed MusicXML file (.mxl) holds no MusicXML score."};
        }
    }
    // This also runs when link text yielded no songs, so such content is still tried as MusicXML
    // before NoChart.
    if (book.songs.empty() && LooksLikeMusicXml(content)) {
        MusicXmlChart score = ReadMusicXml(content);
        if (!score.readable) {
            return Failure{kStatusInvalidChart,
                           "The MusicXML score cannot be read: it is not well-formed XML."};
        }
        // A score of "N.C." alone would be written as a file with no chord to play.
        if (!HasChord(score.chart)) {
            return Failure{kStatusInvalidChart, "The MusicXML score has no chord symbols to read."};
        }
        book.songs.push_back(std::move(score.chart));
        source = "a MusicXML score";
    }
    if (book.songs.empty()) return NoChart();
    const auto count = static_cast<int>(book.songs.size());
    // `song` counts from 1 and 0 means all, so only the upper bound needs checking here: --song 3
    // on two songs gives "--song 3: the input holds 2 songs."
    if (song > count) {
        return Failure{kStatusInvalidChart, "--song " + std::to_string(song) +
                                                ": the input holds " + std::to_string(count) +
                                                (count == 1 ? " song." : " songs.")};
    }
    std::vector<Planned> planned;
    if (song > 0) {
        // The check above keeps song - 1 inside the vector.
        planned.push_back({outputName, &book.songs[static_cast<std::size_t>(song - 1)]});
    } else if (count == 1) {
        planned.push_back({outputName, &book.songs.front()});
    } else {
        // Several songs need one file each, which standard output cannot provide.
        if (outputName == kStandardStreamName) {
            return Failure{kStatusInvalidChart,
                           "The playlist holds " + std::to_string(count) +
                               " songs, written one command file each: give an output file "
                               "name, or pick one song with --song N."};
        }
        planned = PlanPlaylist(book, outputName);
    }
    // Every output is checked before the first is written.
    for (const Planned& plan : planned) {
        // Standard output can neither collide with the input nor already exist.
        if (plan.fileName == kStandardStreamName) continue;
        // Input from standard input has no file name to compare against.
        if (chartName != kStandardStreamName && SameInputAndOutput(chartName, plan.fileName)) {
            return Failure{kStatusOutputsCollide,
                           "Input and output filenames must not be the same: " + plan.fileName};
        }
        if (auto refused = RefuseExistingOutput(plan.fileName, overwrite, kChartExample)) {
            return refused;
        }
        if (auto refused = RefuseUnwritableOutput(plan.fileName)) return refused;
    }
    // A write failure returns at once, leaving the files written before it in place.
    for (const Planned& plan : planned) {
        const std::vector<std::string> lines =
            ChartCommandLines(*plan.chart, SourceText(source, book.playlist), band);
        if (auto failed = WriteOutputLines(plan.fileName, lines)) return failed;
        const std::vector<std::string> notes = ChartNotes(*plan.chart, band);
        // A single output needs no prefix: its notes can only belong to it.
        const std::string prefix = planned.size() > 1 ? plan.fileName + ": " : std::string();
        for (const std::string& note : notes) std::cerr << prefix << note << "\n";
    }
    std::cerr << std::flush;
    return std::nullopt;
}
