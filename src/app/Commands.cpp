#include "app/Commands.h"

#include <unistd.h>

#include <algorithm>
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
#include "util/Random.h"
#include "util/TextUtil.h"

namespace {

// The commands the refusal of an existing output shows as examples.
constexpr std::string_view kRenderExample = "VORLAX.exe midicmds.txt MyMIDIFile.mid -o";
constexpr std::string_view kAutoRhythmExample = "VORLAX.exe -ar mymidi.txt mymidi_rhythm.txt -o";
constexpr std::string_view kAutoChordsExample = "VORLAX.exe -ac mymidi.txt mymidi_ac.txt -o";
constexpr std::string_view kRandomMelodiesExample = "VORLAX.exe -grm generic_rand_melodies.txt -o";
constexpr std::string_view kImportExample = "VORLAX.exe -m mymidi.mid mymidi.txt -o";

// Functions, not constants: a Failure holds a string, which would be built before main.
Failure NeedsRealFileForHistory() {
    return {
        kStatusCannotOpenInput,
        "A command file with \"?\" chords gets its chord history written back, so it must be a\n"
        "real file, not standard input (-)."};
}
Failure NeedsRealFileForSetParameter() {
    return {kStatusCannotOpenInput,
            "The Set Parameter command rewrites the command file, so it must be a real file, not\n"
            "standard input (-)."};
}

// The refusal above for a named file that is no regular file: its content cannot be
// replaced, and reading it again would wait for another writer.
Failure NeedsRegularFile(Failure failure, const std::string& fileName) {
    failure.text += "\nnote: " + fileName + " is a FIFO or a device, not a regular file.";
    return failure;
}

// "-" as a file name stands for standard input or standard output.
bool IsStandardStream(const std::string& fileName) {
    return fileName == kStandardStreamName;
}

// The whole content of an input file, or of standard input for "-".
std::optional<Failure> ReadInput(const std::string& fileName, std::string& content) {
    if (!IsStandardStream(fileName)) return ReadInputFile(fileName, content);
    const StandardInput& input = ReadStandardInput();
    if (auto failed = InputFailure(input.result)) return failed;
    content = input.text;
    return std::nullopt;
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
    return WriteOutput(fileName, AsText(content));
}

// Standard output never "already exists".
std::optional<Failure> RefuseExisting(const std::string& fileName, bool overwrite,
                                      std::string_view example,
                                      std::string_view action = "overwrite") {
    if (IsStandardStream(fileName)) return std::nullopt;
    return RefuseExistingOutput(fileName, overwrite, example, action);
}

// The command file's new text after a render that replaced "?" chords: the edited lines
// with +SYS_RCRHistoryCount set, in the file's own line-end style. Nothing when the render
// replaced no "?" chord, so the file is left as it is.
Expected<std::optional<std::string>> ReplacementHistoryText(const ParsedFile& parsed,
                                                            const LockedFile* lock) {
    if (parsed.params.RandomChordReplacementKey.empty()) return std::optional<std::string>();
    const std::string_view original = lock ? std::string_view(lock->content()) : "";
    if (lock && parsed.lines == SplitTextLines(original)) return std::optional<std::string>();
    const Expected<std::vector<std::string>> edited =
        SetParameter(parsed.lines, parsed,
                     "+SYS_RCRHistoryCount=" + std::to_string(parsed.params.SYS_RCRHistoryCount));
    if (!edited) return edited.error();
    return std::optional<std::string>(JoinTextLinesLike(*edited, original));
}

Expected<std::vector<std::string>> ReadCommandFile(const std::string& fileName) {
    std::string content;
    if (auto failed = ReadInput(fileName, content)) return *failed;
    return CommandFileLines(content);
}

// A parse's failure told which file it is about; the parser knows only lines.
Expected<ParsedFile> PlacedInFile(Expected<ParsedFile> parsed, const std::string& fileName) {
    if (parsed) return parsed;
    Failure failure = parsed.error();
    failure.place.file = fileName;
    return failure;
}

}  // namespace

Expected<ParsedFile> LoadCommandFile(const std::string& fileName, const ParseOptions& options,
                                     Random& random, LockedFile* lock) {
    Expected<std::vector<std::string>> lines = [&]() -> Expected<std::vector<std::string>> {
        if (!lock || IsStandardStream(fileName)) return ReadCommandFile(fileName);
        if (auto failed = InputFailure(lock->Open(fileName))) return *failed;
        return CommandFileLines(lock->content());
    }();
    if (!lines) return lines.error();
    return PlacedInFile(ParseCommandFile(std::move(*lines), options, random), fileName);
}

std::optional<Failure> RenderCommand(const std::string& inputName, const std::string& outputName,
                                     bool overwrite, Random& random,
                                     std::optional<std::uint64_t> takeSeed) {
    LockedFile lock;
    Expected<ParsedFile> parsed = LoadCommandFile(inputName, {}, random, &lock);
    if (!parsed) return parsed.error();
    if (IsStandardStream(inputName) && !parsed->params.RandomChordReplacementKey.empty()) {
        return NeedsRealFileForHistory();
    }
    // Without a replacement key the command file is never written back: its text can go,
    // and the render's events reuse the memory it held.
    if (parsed->params.RandomChordReplacementKey.empty()) {
        std::vector<std::string>().swap(parsed->lines);
        lock.ReleaseContent();
    }
    if (auto refused = RefuseExistingRender(outputName, overwrite)) return refused;
    return WriteRender(*parsed, inputName, outputName, random, takeSeed, &lock);
}

std::optional<Failure> WriteRender(const ParsedFile& parsed, const std::string& inputName,
                                   const std::string& outputName, Random& random,
                                   std::optional<std::uint64_t> takeSeed, const LockedFile* lock) {
    if (auto tooLong = CheckPieceLength(parsed)) return tooLong;
    return WriteRenderFiles(parsed, inputName, TakeRender(parsed, inputName, random, takeSeed),
                            outputName, {}, lock);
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
    return take;
}

std::optional<Failure> WriteRenderFiles(const ParsedFile& parsed, const std::string& inputName,
                                        const RenderTake& take, const std::string& midiName,
                                        const std::vector<RenderExtra>& extras,
                                        const LockedFile* lock) {
    if (IsStandardStream(inputName) && !parsed.params.RandomChordReplacementKey.empty()) {
        return NeedsRealFileForHistory();
    }
    if (!parsed.params.RandomChordReplacementKey.empty() &&
        InspectPath(inputName) != PathKind::kRegular) {
        return NeedsRegularFile(NeedsRealFileForHistory(), inputName);
    }
    const Expected<std::optional<std::string>> history = ReplacementHistoryText(parsed, lock);
    if (!history) return history.error();
    std::vector<PendingWrite> writes;
    if (*history) writes.push_back({inputName, **history});
    const Bytes midi = midiName.empty() ? Bytes() : EncodeRender(take.rendered, parsed.params);
    // Standard output takes the MIDI file last, in one piece, once every file is written.
    const bool toStandardOutput = IsStandardStream(midiName);
    if (!midiName.empty() && !toStandardOutput) writes.push_back({midiName, AsText(midi)});
    for (const RenderExtra& extra : extras) writes.push_back({extra.fileName, extra.content});
    // With a history to write back, every file is written or none, so a command file that
    // cannot be rewritten is found out before the melody file is written.
    if (*history) {
        for (const PendingWrite& write : writes) {
            if (CheckWritable(write.path) != FileResult::kOk) return WriteFailed(write.path);
        }
    }
    if (!take.melodyFileName.empty()) {
        // An earlier melody file is never replaced: this one takes the next free number.
        std::string writtenName;
        const auto contentFor = [&take](const std::string& name) {
            return MelodyFileHeader(name) + take.rendered.melodyFileText;
        };
        // Beside a private command file, a private melody file.
        const unsigned mode = IsStandardStream(inputName) ? 0666 : PermissionsOf(inputName);
        if (WriteNewFile(take.melodyFileName, contentFor, writtenName, mode) != FileResult::kOk) {
            return WriteFailed(take.melodyFileName);
        }
    }
    if (*history) {
        if (auto failed = WriteFailure(WriteFilesTogether(writes, lock), inputName)) return failed;
    } else {
        for (const PendingWrite& write : writes) {
            if (auto failed = WriteAtomically(write.path, write.content)) return failed;
        }
    }
    if (toStandardOutput) return WriteOutput(midiName, midi);
    return std::nullopt;
}

std::optional<Failure> FunkGrooveCommand(const std::string& outputName, bool overwrite,
                                         Random& random, const std::string& style) {
    if (auto refused = RefuseExisting(outputName, overwrite, kRenderExample)) return refused;
    std::vector<std::string> lines =
        MakeFunkGroove(IsStandardStream(outputName) ? "" : outputName, random);
    if (!style.empty()) {
        // With the other parameters, before the blank line that opens the music.
        auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
            return line.starts_with('+') && line.find('=') != std::string::npos;
        });
        lines.insert(last.base(), "+Style=" + style);
    }
    return WriteOutputLines(outputName, lines);
}

std::optional<Failure> AutoRhythmCommand(const std::string& inputName,
                                         const std::string& outputName, bool overwrite,
                                         Random& random) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(inputName);
    if (!lines) return lines.error();
    // A song's form is kept: each written block gets its rhythm once, on its own lines.
    const Expected<ParsedFile> parsed = ParseCommandFile(*lines, {.asWritten = true}, random);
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
        ParseCommandFile(*lines, {.ignoreReplacementKey = true, .asWritten = true}, random);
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
    if (auto failed = WriteImportedLines(outputName, *import)) return failed;
    std::cerr << ShownText(import->diagnostics) << std::flush;
    return std::nullopt;
}

Expected<MidiImport> PrepareMidiImport(const std::string& midiName, const std::string& outputName,
                                       bool append, const ImportOptions& options, Random& random) {
    std::string midiText;
    if (auto failed = ReadInput(midiName, midiText)) return *failed;
    Bytes midi(midiText.begin(), midiText.end());
    ImportOutcome outcome = ImportMidi(midi, options);
    std::cerr << ShownText(outcome.console) << std::flush;
    if (outcome.code != kStatusOk) return Failure{outcome.code, std::move(outcome.failure)};
    if (auto refused = RefuseExisting(outputName, append, kImportExample, "append to this file")) {
        return *refused;
    }
    // An existing command file is updated under its lock; one that cannot be read is left
    // alone rather than started afresh over its content.
    std::unique_ptr<LockedFile> lock;
    std::optional<std::vector<std::string>> existing;
    const PathKind kind = InspectPath(outputName);
    // A descriptor named as the output (/dev/stdout) is written to, never read back.
    if (!IsStandardStream(outputName) && OpenDescriptorNamedBy(outputName) < 0 &&
        (kind == PathKind::kRegular || kind == PathKind::kDirectory)) {
        lock = std::make_unique<LockedFile>();
        if (lock->Open(outputName) != FileResult::kOk) return WriteFailed(outputName);
        Expected<std::vector<std::string>> lines = CommandFileLines(lock->content());
        if (!lines) return lines.error();
        existing = std::move(*lines);
    }
    std::vector<std::string> lines = PlaceImportedMusic(outcome, std::move(existing), random);
    return MidiImport{std::move(midi), std::move(lines), std::move(outcome.chords),
                      std::move(outcome.diagnostics), std::move(lock)};
}

std::optional<Failure> WriteImportedLines(const std::string& outputName, const MidiImport& import) {
    if (IsStandardStream(outputName)) return WriteOutputLines(outputName, import.lines);
    const std::string text = import.existing
                                 ? JoinTextLinesLike(import.lines, import.existing->content())
                                 : JoinTextLines(import.lines, TextStyle{});
    return WriteAtomically(outputName, text, import.existing.get());
}

std::optional<Failure> SetParameterCommand(const std::string& parameterText,
                                           const std::string& fileName, Random& random) {
    if (IsStandardStream(fileName)) return NeedsRealFileForSetParameter();
    if (InspectPath(fileName) == PathKind::kSpecial) {
        return NeedsRegularFile(NeedsRealFileForSetParameter(), fileName);
    }
    // Locked from reading to writing back, so that runs at once each see the other's edit.
    LockedFile lock;
    if (auto failed = InputFailure(lock.Open(fileName))) return failed;
    const Expected<std::vector<std::string>> read = CommandFileLines(lock.content());
    if (!read) return read.error();
    const std::vector<std::string>& lines = *read;
    const Expected<ParsedFile> original = ParseCommandFile(lines, {}, random);
    if (!original) return original.error();
    const Expected<std::vector<std::string>> edited = SetParameter(lines, *original, parameterText);
    if (!edited) return edited.error();
    const Expected<ParsedFile> check = ParseCommandFile(*edited, {}, random);
    if (!check) return check.error();
    return WriteAtomically(fileName, JoinTextLinesLike(*edited, lock.content()), &lock);
}

std::vector<Failure> CheckCommandFile(const std::string& fileName) {
    const Expected<std::vector<std::string>> lines = ReadCommandFile(fileName);
    if (!lines) {
        Failure unreadable = lines.error();
        unreadable.place = {fileName, 0, 0};
        return {unreadable};
    }
    std::vector<Failure> problems;
    // The draws of a check are never heard: any engine reads the file the same way.
    Random scratch(0);
    ParseCommandFile(*lines, {.problems = &problems}, scratch);
    for (Failure& problem : problems) problem.place.file = fileName;
    return problems;
}

std::optional<Failure> WriteOutputLines(const std::string& fileName,
                                        const std::vector<std::string>& lines) {
    return WriteOutput(fileName, JoinLines(lines));
}

const StandardInput& ReadStandardInput() {
    static const StandardInput input = [] {
        StandardInput read;
        read.result = ReadDescriptor(STDIN_FILENO, read.text);
        return read;
    }();
    return input;
}
