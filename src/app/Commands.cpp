#include "app/Commands.h"

#include <iostream>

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
    return RefuseExistingOutput(outputName, overwrite, kRenderExample);
}

RenderTake TakeRender(const ParsedFile& parsed, const std::string& inputName, Random& random,
                      std::optional<std::uint64_t> takeSeed) {
    RenderTake take;
    // The melody file is named when the render starts, like the moment its melody is drawn;
    // the takes of one second would share that name without their seeds.
    if (parsed.params.AutoMelody) {
        take.melodyFileName = MelodyFileName(inputName, MakeTimestamp());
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
    if (!take.melodyFileName.empty()) {
        if (auto failed = WriteAtomically(take.melodyFileName, take.melodyFileText)) return failed;
    }
    if (!midiName.empty()) {
        if (auto failed = WriteAtomically(midiName, EncodeRender(take.rendered, parsed.params))) {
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
    if (auto refused = RefuseExistingOutput(outputName, overwrite, kRenderExample)) return refused;
    return WriteLinesAtomically(outputName, MakeFunkGroove(outputName, random));
}

std::optional<Failure> AutoRhythmCommand(const std::string& inputName,
                                         const std::string& outputName, bool overwrite,
                                         Random& random) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(inputName);
    if (!lines) return lines.error();
    const Expected<ParsedFile> parsed = ParseCommandFile(*lines, {}, random);
    if (!parsed) return parsed.error();
    if (auto refused = RefuseExistingOutput(outputName, overwrite, kAutoRhythmExample)) {
        return refused;
    }
    return WriteLinesAtomically(
        outputName, RewriteWithAutoRhythm(*lines, parsed->music,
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
    if (auto refused = RefuseExistingOutput(outputName, overwrite, kAutoChordsExample)) {
        return refused;
    }
    const Expected<std::vector<std::string>> rewritten =
        MakeAutoChordsLines(*lines, *parsed, random);
    if (!rewritten) return rewritten.error();
    return WriteLinesAtomically(outputName, *rewritten);
}

std::optional<Failure> RandomMelodiesCommand(const std::string& outputName, bool overwrite,
                                             Random& random) {
    if (auto refused = RefuseExistingOutput(outputName, overwrite, kRandomMelodiesExample)) {
        return refused;
    }
    return WriteAtomically(outputName, MakeRandomMelodiesText(MakeTimestamp(), random));
}

std::optional<Failure> ImportMidiCommand(const std::string& midiName, const std::string& outputName,
                                         bool append, const ImportOptions& options,
                                         Random& random) {
    const Expected<MidiImport> import =
        PrepareMidiImport(midiName, outputName, append, options, random);
    if (!import) return import.error();
    if (auto failed = WriteLinesAtomically(outputName, import->lines)) return failed;
    std::cerr << import->diagnostics << std::flush;
    return std::nullopt;
}

Expected<MidiImport> PrepareMidiImport(const std::string& midiName, const std::string& outputName,
                                       bool append, const ImportOptions& options, Random& random) {
    std::optional<Bytes> midi = ReadBinaryFile(midiName);
    if (!midi) return kCannotOpenInput;
    ImportOutcome outcome = ImportMidi(*midi, options);
    std::cout << outcome.console << std::flush;
    if (outcome.code != kStatusOk) return Failure{outcome.code, std::move(outcome.failure)};
    if (auto refused =
            RefuseExistingOutput(outputName, append, kImportExample, "append to this file")) {
        return *refused;
    }
    // A file that cannot be read is started afresh.
    std::optional<std::vector<std::string>> existing;
    if (FileExists(outputName)) {
        existing = ReadTextFile(outputName).value_or(std::vector<std::string>{});
    }
    std::vector<std::string> lines = PlaceImportedMusic(outcome, std::move(existing), random);
    return MidiImport{std::move(*midi), std::move(lines), std::move(outcome.chords),
                      std::move(outcome.diagnostics)};
}

std::optional<Failure> SetParameterCommand(const std::string& parameterText,
                                           const std::string& fileName, Random& random) {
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
