#include "app/Commands.h"

#include <iostream>
#include <iterator>

#include "app/FilePolicy.h"
#include "app/Takes.h"
#include "generators/AutoChords.h"
#include "generators/AutoRhythm.h"
#include "generators/FunkGroove.h"
#include "generators/RandomMelodies.h"
#include "midiimport/MidiImport.h"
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

std::optional<Bytes> ReadInputBytes(const std::string& fileName) {
    if (!IsStandardStream(fileName)) return ReadBinaryFile(fileName);
    const std::string& content = StandardInputText();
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
    if (IsStandardStream(fileName)) return SplitTextLines(StandardInputText());
    if (!FileExists(fileName)) return kCannotOpenInput;
    return ReadTextFile(fileName).value_or(std::vector<std::string>{});
}

}  // namespace

Expected<ParsedFile> LoadCommandFile(const std::string& fileName, const ParseOptions& options,
                                     Random& random) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(fileName);
    if (!lines) return lines.error();
    return ParseCommandFile(*lines, options, random);
}

std::optional<Failure> RenderCommand(const std::string& inputName, const std::string& outputName,
                                     bool overwrite, Random& random,
                                     std::optional<std::uint64_t> takeSeed) {
    const Expected<ParsedFile> parsed = LoadCommandFile(inputName, {}, random);
    if (!parsed) return parsed.error();
    if (IsStandardStream(inputName) && !parsed->params.RandomChordReplacementKey.empty()) {
        return kNeedsRealFileForHistory;
    }
    if (auto refused = RefuseExistingRender(outputName, overwrite)) return refused;
    return WriteRender(*parsed, inputName, outputName, random, takeSeed);
}

std::optional<Failure> WriteRender(const ParsedFile& parsed, const std::string& inputName,
                                   const std::string& outputName, Random& random,
                                   std::optional<std::uint64_t> takeSeed) {
    return WriteRenderFiles(parsed, inputName, TakeRender(parsed, inputName, random, takeSeed),
                            outputName);
}

std::optional<Failure> RefuseExistingRender(const std::string& outputName, bool overwrite) {
    return RefuseExisting(outputName, overwrite, kRenderExample);
}

RenderTake TakeRender(const ParsedFile& parsed, const std::string& inputName, Random& random,
                      std::optional<std::uint64_t> takeSeed) {
    RenderTake take;
    // The melody file is named when the render starts, like the moment its melody is drawn;
    // the takes of one second would share that name without their seeds.
    if (parsed.params.AutoMelody) {
        // A command file read from standard input has its melody file in the current folder.
        take.melodyFileName =
            MelodyFileName(IsStandardStream(inputName) ? "stdin" : inputName, MakeTimestamp());
        if (takeSeed) take.melodyFileName = TakeFileName(take.melodyFileName, *takeSeed);
    }
    take.rendered = RenderEvents(parsed, random);
    if (parsed.params.AutoMelody) {
        take.melodyFileText = MelodyFileHeader(take.melodyFileName) + take.rendered.melodyFileText;
    }
    return take;
}

std::optional<Failure> WriteRenderFiles(const ParsedFile& parsed, const std::string& inputName,
                                        const RenderTake& take, const std::string& midiName,
                                        const std::vector<RenderExtra>& extras) {
    if (IsStandardStream(inputName) && !parsed.params.RandomChordReplacementKey.empty()) {
        return kNeedsRealFileForHistory;
    }
    if (!take.melodyFileName.empty()) {
        if (auto failed = WriteAtomically(take.melodyFileName, take.melodyFileText)) return failed;
    }
    if (!midiName.empty()) {
        if (auto failed = WriteOutput(midiName, EncodeRender(take.rendered, parsed.params))) {
            return failed;
        }
    }
    for (const RenderExtra& extra : extras) {
        if (auto failed = WriteAtomically(extra.fileName, extra.content)) return failed;
    }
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
                                         bool append, const ImportOptions& options,
                                         Random& random) {
    const Expected<MidiImport> import =
        PrepareMidiImport(midiName, outputName, append, options, random);
    if (!import) return import.error();
    if (auto failed = WriteOutputLines(outputName, import->lines)) return failed;
    std::cerr << import->diagnostics << std::flush;
    return std::nullopt;
}

Expected<MidiImport> PrepareMidiImport(const std::string& midiName, const std::string& outputName,
                                       bool append, const ImportOptions& options, Random& random) {
    std::optional<Bytes> midi = ReadInputBytes(midiName);
    if (!midi) return kCannotOpenInput;
    ImportOutcome outcome = ImportMidi(*midi, options);
    std::cerr << outcome.console << std::flush;
    if (outcome.code != kStatusOk) return Failure{outcome.code, std::move(outcome.failure)};
    if (auto refused = RefuseExisting(outputName, append, kImportExample, "append to this file")) {
        return *refused;
    }
    // A file that cannot be read is started afresh; standard output has nothing before.
    std::optional<std::vector<std::string>> existing;
    if (!IsStandardStream(outputName) && FileExists(outputName)) {
        existing = ReadTextFile(outputName).value_or(std::vector<std::string>{});
    }
    std::vector<std::string> lines = PlaceImportedMusic(outcome, std::move(existing), random);
    return MidiImport{std::move(*midi), std::move(lines), std::move(outcome.chords),
                      std::move(outcome.diagnostics)};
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

std::vector<ParseProblem> CheckCommandFile(const std::string& fileName) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(fileName);
    if (!lines) return {ParseProblem{0, 0, lines.error().text, {}}};
    std::vector<ParseProblem> problems;
    // The draws of a check are never heard: any engine reads the file the same way.
    Random scratch(0);
    ParseCommandFile(*lines, {.problems = &problems}, scratch);
    return problems;
}

std::optional<Failure> WriteOutputLines(const std::string& fileName,
                                        const std::vector<std::string>& lines) {
    return WriteOutput(fileName, JoinLines(lines));
}

const std::string& StandardInputText() {
    static const std::string text((std::istreambuf_iterator<char>(std::cin)),
                                  std::istreambuf_iterator<char>());
    return text;
}
