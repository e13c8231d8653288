#include "app/Commands.h"

#include <iostream>
#include <iterator>

#include "app/FilePolicy.h"
#include "generators/AutoChords.h"
#include "generators/AutoRhythm.h"
#include "generators/FunkGroove.h"
#include "generators/RandomMelodies.h"
#include "midiimport/ChordImport.h"
#include "render/Melody.h"
#include "render/RenderDriver.h"
#include "util/TextUtil.h"

namespace {

// The commands the refusal of an existing output shows as examples.
constexpr std::string_view kRenderExample = "VORLAX.exe midicmds.txt MyMIDIFile.mid -o";
constexpr std::string_view kAutoRhythmExample = "VORLAX.exe -ar mymidi.txt mymidi_rhythm.txt -o";
constexpr std::string_view kAutoChordsExample = "VORLAX.exe -ac mymidi.txt mymidi_ac.txt -o";
constexpr std::string_view kRandomMelodiesExample = "VORLAX.exe -grm generic_rand_melodies.txt -o";
constexpr std::string_view kImportExample = "VORLAX.exe -m mymidi.mid mymidi.txt -o";

const Failure kCannotOpenInput{kStatusCannotOpenInput, "Unable to open input file."};

const Failure kNeedsRealFileForHistory{
    kStatusCannotOpenInput,
    "A command file with \"?\" chords gets its chord history written back, so it must be a\n"
    "real file, not standard input (-)."};
const Failure kNeedsRealFileForSetParameter{
    kStatusCannotOpenInput,
    "The Set Parameter command rewrites the command file, so it must be a real file, not\n"
    "standard input (-)."};

// "-" as a file name stands for standard input or standard output.
bool IsStandardStream(const std::string& fileName) {
    return fileName == kStandardStreamName;
}

std::string ReadStandardInput() {
    return std::string((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
}

std::optional<Bytes> ReadInputBytes(const std::string& fileName) {
    if (!IsStandardStream(fileName)) return ReadBinaryFile(fileName);
    const std::string content = ReadStandardInput();
    return Bytes(content.begin(), content.end());
}

// Standard output gets the whole content in one write at the very end, so a failure
// never leaves part of it in a pipe.
std::optional<Failure> WriteOutput(const std::string& fileName, std::string_view content) {
    if (!IsStandardStream(fileName)) return WriteAtomically(fileName, content);
    std::cout.write(content.data(), static_cast<std::streamsize>(content.size()));
    std::cout.flush();
    if (!std::cout) return Failure{kStatusWriteFailed, "Unable to write output file: -"};
    return std::nullopt;
}

std::optional<Failure> WriteOutput(const std::string& fileName, const Bytes& content) {
    return WriteOutput(
        fileName, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::optional<Failure> WriteOutputLines(const std::string& fileName,
                                        const std::vector<std::string>& lines) {
    return WriteOutput(fileName, JoinLines(lines));
}

// Standard output never "already exists".
std::optional<Failure> RefuseExisting(const std::string& fileName, bool overwrite,
                                      std::string_view example,
                                      std::string_view action = "overwrite") {
    if (IsStandardStream(fileName)) return std::nullopt;
    return RefuseExistingOutput(fileName, overwrite, example, action);
}

// After a render of a file with "?" chords, the edited lines, with +SYS_RCRHistoryCount
// set, replace the command file; once the MIDI file is safely written.
std::optional<Failure> SaveReplacementHistory(const ParsedFile& parsed,
                                              const std::string& fileName) {
    if (parsed.params.RandomChordReplacementKey.empty()) return std::nullopt;
    const Expected<std::vector<std::string>> edited =
        SetParameter(parsed.lines, parsed,
                     "+SYS_RCRHistoryCount=" + std::to_string(parsed.params.SYS_RCRHistoryCount));
    if (!edited) return edited.error();
    return WriteLinesAtomically(fileName, *edited);
}

Expected<std::vector<std::string>> ReadCommandFile(const std::string& fileName) {
    if (IsStandardStream(fileName)) return SplitTextLines(ReadStandardInput());
    if (!FileExists(fileName)) return kCannotOpenInput;
    return ReadTextFile(fileName).value_or(std::vector<std::string>{});
}

// Every problem of the lines, read to the end.
std::vector<Diagnostic> CheckLines(const std::vector<std::string>& lines, Random& random) {
    std::vector<ParseProblem> problems;
    ParseCommandFile(lines, {.problems = &problems}, random);
    std::vector<Diagnostic> found;
    for (ParseProblem& problem : problems) {
        found.push_back(Diagnostic{problem.line, problem.column, std::move(problem.text), {}});
    }
    return found;
}

// A message that names its line already needs no location after it.
bool NamesItsLine(const std::string& message) {
    return message.starts_with("Line ") || message.find("(line ") != std::string::npos;
}

}  // namespace

Expected<ParsedFile> LoadCommandFile(const std::string& fileName, const ParseOptions& options,
                                     Random& random) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(fileName);
    if (!lines) return lines.error();
    return ParseCommandFile(*lines, options, random);
}

std::optional<Failure> RenderCommand(const std::string& inputName, const std::string& outputName,
                                     bool overwrite, Random& random, std::string* location) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(inputName);
    if (!lines) return lines.error();
    const Expected<ParsedFile> parsed = ParseCommandFile(*lines, {}, random);
    if (!parsed) {
        const Failure& failure = parsed.error();
        if (location == nullptr || NamesItsLine(failure.text)) return failure;
        // The first problem a full reading finds is the one that stopped this one.
        Random spare(0);
        const std::vector<Diagnostic> found = CheckLines(*lines, spare);
        if (!found.empty() && found.front().line != 0) {
            *location = inputName + ":" + std::to_string(found.front().line) + ":" +
                        std::to_string(found.front().column);
        }
        return failure;
    }
    if (IsStandardStream(inputName) && !parsed->params.RandomChordReplacementKey.empty()) {
        return kNeedsRealFileForHistory;
    }
    if (auto refused = RefuseExisting(outputName, overwrite, kRenderExample)) return refused;
    return WriteRender(*parsed, inputName, outputName, random);
}

std::optional<Failure> WriteRender(const ParsedFile& parsed, const std::string& inputName,
                                   const std::string& outputName, Random& random) {
    const Parameters& params = parsed.params;
    // The melody file is named when the render starts, like the moment its melody is drawn.
    // A command file read from standard input has its melody file in the current folder.
    const std::string melodyFileName =
        params.AutoMelody
            ? MelodyFileName(IsStandardStream(inputName) ? "stdin" : inputName, MakeTimestamp())
            : std::string();
    const RenderedEvents rendered = RenderEvents(parsed, random);
    if (params.AutoMelody) {
        const std::string melodyText = MelodyFileHeader(melodyFileName) + rendered.melodyFileText;
        if (auto failed = WriteAtomically(melodyFileName, melodyText)) return failed;
    }
    if (auto failed = WriteOutput(outputName, EncodeRender(rendered, params))) return failed;
    return SaveReplacementHistory(parsed, inputName);
}

std::optional<Failure> FunkGrooveCommand(const std::string& outputName, bool overwrite,
                                         Random& random) {
    if (auto refused = RefuseExisting(outputName, overwrite, kRenderExample)) return refused;
    return WriteOutputLines(outputName, MakeFunkGroove(outputName, random));
}

std::optional<Failure> AutoRhythmCommand(const std::string& inputName,
                                         const std::string& outputName, bool overwrite,
                                         Random& random) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(inputName);
    if (!lines) return lines.error();
    const Expected<ParsedFile> parsed = ParseCommandFile(*lines, {}, random);
    if (!parsed) return parsed.error();
    if (auto refused = RefuseExisting(outputName, overwrite, kAutoRhythmExample)) {
        return refused;
    }
    return WriteOutputLines(outputName,
                            RewriteWithAutoRhythm(*lines, parsed->music,
                                                  AutoRhythmSettingsFrom(parsed->params), random));
}

std::optional<Failure> AutoChordsCommand(const std::string& inputName,
                                         const std::string& outputName, bool overwrite,
                                         Random& random) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(inputName);
    if (!lines) return lines.error();
    const Expected<ParsedFile> parsed =
        ParseCommandFile(*lines, {.ignoreReplacementKey = true}, random);
    if (!parsed) return parsed.error();
    if (auto refused = RefuseExisting(outputName, overwrite, kAutoChordsExample)) {
        return refused;
    }
    const Expected<std::vector<std::string>> rewritten =
        MakeAutoChordsLines(*lines, *parsed, random);
    if (!rewritten) return rewritten.error();
    return WriteOutputLines(outputName, *rewritten);
}

std::optional<Failure> RandomMelodiesCommand(const std::string& outputName, bool overwrite,
                                             Random& random) {
    if (auto refused = RefuseExisting(outputName, overwrite, kRandomMelodiesExample)) {
        return refused;
    }
    return WriteOutput(outputName, MakeRandomMelodiesText(MakeTimestamp(), random));
}

std::optional<Failure> ImportMidiCommand(const std::string& midiName, const std::string& outputName,
                                         bool append, Random& random) {
    const std::optional<Bytes> midi = ReadInputBytes(midiName);
    if (!midi) return kCannotOpenInput;
    const Expected<std::vector<ChordGroup>> groups = ReadChordGroups(*midi, std::cerr);
    if (!groups) return groups.error();
    if (auto refused = RefuseExisting(outputName, append, kImportExample, "append to this file")) {
        return refused;
    }
    // A file that cannot be read is started afresh.
    std::vector<std::string> existing =
        IsStandardStream(outputName)
            ? std::vector<std::string>{}
            : ReadTextFile(outputName).value_or(std::vector<std::string>{});
    const Expected<std::vector<std::string>> lines =
        ImportChordLines(*groups, std::move(existing), random);
    if (!lines) return lines.error();
    return WriteOutputLines(outputName, *lines);
}

std::optional<Failure> SetParameterCommand(const std::string& parameterText,
                                           const std::string& fileName, Random& random) {
    if (IsStandardStream(fileName)) return kNeedsRealFileForSetParameter;
    const Expected<std::vector<std::string>> lines = ReadCommandFile(fileName);
    if (!lines) return lines.error();
    const Expected<ParsedFile> original = ParseCommandFile(*lines, {}, random);
    if (!original) return original.error();
    const Expected<std::vector<std::string>> edited =
        SetParameter(*lines, *original, parameterText);
    if (!edited) return edited.error();
    const Expected<ParsedFile> check = ParseCommandFile(*edited, {}, random);
    if (!check) return check.error();
    return WriteLinesAtomically(fileName, *edited);
}

std::vector<Diagnostic> CheckCommandFile(const std::string& fileName, Random& random) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(fileName);
    if (!lines) return {Diagnostic{0, 0, lines.error().text, {}}};
    return CheckLines(*lines, random);
}
