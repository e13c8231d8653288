/*
 * Renders a command file with its previews (piano-roll SVG pages, a WAV sound, a MusicXML score),
 * plays a render aloud, or imports a MIDI file with its piano roll. A render is loaded and
 * length-checked, then taken and turned into pages, sound and score in memory. CheckTargets and
 * CheckSoundFont then refuse bad names before WriteRenderFiles writes every file. Target holds
 * pointers into vectors and strings of the caller, so those must not grow or be reassigned once
 * the targets are built.
 */
#include "app/Preview.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "app/RollPictures.h"
#include "midiimport/MidiReader.h"
#include "render/Band.h"
#include "render/MusicXmlScore.h"
#include "render/PianoRoll.h"
#include "util/Random.h"

namespace {

// Shown after "Output file already exists", one per kind of output, so the hint matches the file
// refused.
constexpr std::string_view kRollExistsExample =
    "VORLAX.exe midicmds.txt MyMIDIFile.mid --roll MyMIDIFile.svg -o";
constexpr std::string_view kWavExistsExample = "VORLAX.exe midicmds.txt MyMIDIFile.wav -o";
constexpr std::string_view kScoreExistsExample = "VORLAX.exe midicmds.txt MyScore.musicxml -o";

// `name` points at a string owned by the caller; the pointer only stays good while that string is
// not moved.
struct Target {
    const std::string* name;
    std::string_view existsExample;
};

// Refusals that need no rendering: an output that is one of the files read (the command
// file or MIDI file, the soundfont), names that clash, then for each output a folder that
// cannot take it or a file already there.
std::optional<Failure> CheckTargets(const std::vector<std::string>& inputs,
                                    const std::vector<std::string>& otherOutputs,
                                    const std::vector<Target>& targets, bool overwrite) {
    // Empty inputs are skipped: standard input is passed as an empty name, and so is the soundfont
    // slot when no WAV is made.
    const auto readByTheRun = [&inputs](const std::string& output) {
        return std::any_of(inputs.begin(), inputs.end(), [&](const std::string& input) {
            return !input.empty() && ResolveToSamePath(output, input);
        });
    };
    // Names in otherOutputs are only checked against the inputs here and for clashes below, never
    // for writability or an existing file; their caller does that.
    for (const std::string& output : otherOutputs) {
        if (readByTheRun(output)) return InputIsOutput();
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string& name = *targets[i].name;
        if (readByTheRun(name)) return InputIsOutput();
        bool clash =
            std::any_of(otherOutputs.begin(), otherOutputs.end(),
                        [&](const std::string& other) { return ResolveToSamePath(name, other); });
        // Each target is compared only with those before it, so a clash such as "--wav a.wav --wav
        // ./a.wav" is found once and reported under the later name.
        for (std::size_t j = 0; j < i; ++j) {
            clash = clash || ResolveToSamePath(name, *targets[j].name);
        }
        if (clash) {
            return Failure{kStatusOutputsCollide,
                           "Two outputs have the same name: " + name +
                               "\nEach file written needs a name of its own."};
        }
    }
    // The folder and existing-file checks run only after every name check has passed, so a clash
    // is reported before an existing file.
    for (const Target& target : targets) {
        if (auto refused = RefuseUnwritableOutput(*target.name)) return refused;
        if (auto refused = RefuseExistingOutput(*target.name, overwrite, target.existsExample)) {
            return refused;
        }
    }
    return std::nullopt;
}

// The files of a picture's pages (none without a picture).
std::vector<std::string> RollPageNames(const std::string& rollFile, std::size_t pages) {
    // With zero pages (no --roll, so nothing drawn) the loop never runs and the list is empty.
    std::vector<std::string> names;
    for (std::size_t page = 1; page <= pages; ++page) {
        names.push_back(RollPageName(rollFile, static_cast<int>(page), static_cast<int>(pages)));
    }
    return names;
}

// Build support, then existence, then content, in that order; a missing file and a file that is
// not a soundfont give the same status.
std::optional<Failure> CheckSoundFont(const PreviewOptions& preview) {
    if (!AudioPreviewAvailable()) {
        return Failure{kStatusAudioUnavailable, "WAV output is not available in this build."};
    }
    if (!FileExists(preview.soundFont)) {
        std::string text = "Soundfont not found: " + preview.soundFont;
        // The install hint is given only when the default soundfont was used, not one named with
        // --soundfont.
        if (!preview.soundFontGiven) {
            text +=
                "\nInstall the General MIDI soundfont (Debian: fluid-soundfont-gm) or name "
                "one with --soundfont FILE.";
        }
        return Failure{kStatusSoundFontMissing, std::move(text)};
    }
    if (!LooksLikeSoundFont(preview.soundFont)) {
        std::string text = "Not a soundfont: " + preview.soundFont;
        if (InspectPath(preview.soundFont) != PathKind::kRegular) {
            text +=
                "\nnote: a soundfont is read from a regular file, not a FIFO, device or folder.";
        }
        return Failure{kStatusSoundFontMissing, std::move(text)};
    }
    return std::nullopt;
}

}  // namespace

// Only the last four characters are lowered and compared: "a.WAV" and ".wav" give true, "wav"
// (three characters) gives false.
bool IsWavName(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string ending = fileName.substr(fileName.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".wav";
}

std::optional<Failure> RenderWithPreview(const std::string& inputName,
                                         const std::string& outputName, bool overwrite,
                                         const PreviewOptions& preview, Random& random) {
    // A MusicXML name wins, so soundOnly and scoreOnly are never both true.
    const bool scoreOnly = IsMusicXmlName(outputName);
    const bool soundOnly = !scoreOnly && IsWavName(outputName);
    // Without any preview the plain render path runs, with no lock and none of the checks below.
    if (!soundOnly && !scoreOnly && preview.rollFile.empty() && preview.wavFiles.empty() &&
        !preview.soundFontGiven && preview.scoreFile.empty()) {
        return RenderCommand(inputName, outputName, overwrite, random);
    }
    // Filled by the load and handed to WriteRenderFiles at the end, so the write works against the
    // same command file the run read.
    LockedFile lock;
    const Expected<ParsedFile> parsed = LoadCommandFile(inputName, {}, random, &lock);
    if (!parsed) return parsed.error();
    if (auto tooLong = CheckPieceLength(*parsed)) return tooLong;

    // A copy, so that a WAV output name can be put first, ahead of the --wav files.
    std::vector<std::string> wavFiles = preview.wavFiles;
    if (soundOnly) wavFiles.insert(wavFiles.begin(), outputName);
    // --soundfont with no WAV output at all is refused rather than ignored.
    if (preview.soundFontGiven && wavFiles.empty()) {
        return Failure{kStatusAudioFailed,
                       OptionForm(*FindOptionRow("--soundfont"), "applies to WAV output")};
    }

    // The MIDI output is checked for an existing file here; CheckTargets checks it only as an
    // input clash or a name clash.
    if (!soundOnly && !scoreOnly) {
        if (auto refused = RefuseExistingRender(outputName, overwrite)) return refused;
    }
    // Everything is made in memory first: the picture's pages are named by its length,
    // and a sound the synthesizer cannot make stops the render before its first file is
    // written.
    const RenderTake take = TakeRender(*parsed, inputName, random);
    std::vector<std::string> pages;
    // With a band on, the picture is drawn from the parts merged into one list of events.
    if (!preview.rollFile.empty()) {
        pages = DrawPianoRollPages(PictureOfRender(*parsed, parsed->params.bandOn
                                                                ? MergedBandEvents(take.rendered)
                                                                : take.rendered.events));
    }
    const std::vector<std::string> pageNames = RollPageNames(preview.rollFile, pages.size());

    // From here on wavFiles, scoreFile and pageNames are not changed, so the pointers taken into
    // them stay valid until WriteRenderFiles.
    std::vector<Target> targets;
    std::vector<std::string> otherOutputs;
    std::string scoreFile = preview.scoreFile;
    if (scoreOnly) scoreFile = outputName;
    if (soundOnly) {
        targets.push_back({&wavFiles.front(), kWavExistsExample});
    } else if (scoreOnly) {
        targets.push_back({&scoreFile, kScoreExistsExample});
    } else {
        otherOutputs.push_back(outputName);
    }
    // When the output is the WAV it is already the first target, so the --wav files start at index
    // 1.
    for (std::size_t i = soundOnly ? 1 : 0; i < wavFiles.size(); ++i) {
        targets.push_back({&wavFiles[i], kWavExistsExample});
    }
    for (const std::string& name : pageNames) targets.push_back({&name, kRollExistsExample});
    if (!scoreOnly && !scoreFile.empty()) targets.push_back({&scoreFile, kScoreExistsExample});
    // The soundfont counts as an input only when a WAV is made; otherwise an output may share its
    // name.
    const std::vector<std::string> inputs = {
        inputName == kStandardStreamName ? std::string() : inputName,
        wavFiles.empty() ? std::string() : preview.soundFont};
    if (auto refused = CheckTargets(inputs, otherOutputs, targets, overwrite)) return refused;
    // Checked after the targets, so a name clash is reported before a missing soundfont.
    if (!wavFiles.empty()) {
        if (auto refused = CheckSoundFont(preview)) return refused;
    }

    // One synthesis serves every WAV name: "out.wav --wav b.wav" writes the same bytes to both
    // files.
    Bytes wav;
    if (!wavFiles.empty()) {
        const bool band = parsed->params.bandOn;
        WavResult result = SynthesiseWav(
            band ? PreviewBandEvents(take.rendered, parsed->params) : take.rendered.events,
            parsed->params.Program, preview.soundFont, parsed->params.Tempo);
        if (!result.error.empty()) return Failure{kStatusAudioFailed, std::move(result.error)};
        wav = std::move(result.wav);
    }
    const std::string score =
        scoreFile.empty() ? std::string() : MusicXmlScoreOf(*parsed, take.rendered);

    std::vector<RenderExtra> extras;
    // AsText views `wav`, which lives until this function returns, after the writes are done.
    for (const std::string& wavFile : wavFiles) extras.push_back({wavFile, AsText(wav)});
    for (std::size_t i = 0; i < pages.size(); ++i) extras.push_back({pageNames[i], pages[i]});
    if (!scoreFile.empty()) extras.push_back({scoreFile, score});
    // An empty name tells WriteRenderFiles to write no MIDI file when the render's own output is
    // the WAV or the score.
    return WriteRenderFiles(*parsed, inputName, take,
                            soundOnly || scoreOnly ? std::string() : outputName, extras, &lock);
}

// Nothing is written, so no targets are checked and no lock is taken; only the soundfont must
// pass.
std::optional<Failure> PlayRender(const std::string& inputName, const PreviewOptions& preview,
                                  bool loop, Random& random) {
    const Expected<ParsedFile> parsed = LoadCommandFile(inputName, {}, random);
    if (!parsed) return parsed.error();
    if (auto tooLong = CheckPieceLength(*parsed)) return tooLong;
    if (auto refused = CheckSoundFont(preview)) return refused;
    const RenderTake take = TakeRender(*parsed, inputName, random);
    const PlayOutcome outcome =
        PlaySound(parsed->params.bandOn ? PreviewBandEvents(take.rendered, parsed->params)
                                        : take.rendered.events,
                  parsed->params.Program, preview.soundFont, parsed->params.Tempo, loop);
    if (outcome.noOutput) {
        // Standard input has no name to repeat, so the hint shows "song.txt" in its place.
        const std::string shown = inputName == kStandardStreamName ? "song.txt" : inputName;
        return Failure{kStatusNoSoundOutput,
                       "No sound output could be opened to play the piece.\n"
                       "note: PulseAudio, PipeWire and ALSA were tried; is a sound card or a sound "
                       "server there?\nnote: a WAV file can be written instead: vorlax " +
                           shown + " song.wav"};
    }
    if (!outcome.error.empty()) return Failure{kStatusAudioFailed, outcome.error};
    return std::nullopt;
}

std::optional<Failure> ImportWithPreview(const std::string& midiName, const std::string& outputName,
                                         bool append, const ImportOptions& options,
                                         const PreviewOptions& preview, Random& random) {
    // Without --roll the plain import runs and none of the checks below apply.
    if (preview.rollFile.empty()) {
        return ImportMidiCommand(midiName, outputName, append, options, random);
    }
    // The pages' names depend on their count, known only once drawn, so this first check uses the
    // --roll name before the MIDI file is read.
    const std::vector<std::string> inputs = {midiName == kStandardStreamName ? "" : midiName};
    if (auto refused =
            CheckTargets(inputs, {outputName}, {{&preview.rollFile, kRollExistsExample}}, append)) {
        return refused;
    }
    const Expected<MidiImport> import =
        PrepareMidiImport(midiName, outputName, append, options, random);
    if (!import) return import.error();
    const std::optional<RollPicture> picture = PictureOfMidi(
        import->midi, std::filesystem::path(midiName).filename().string(), import->chords);
    if (!picture) return Failure{kStatusInvalidMidiFile, std::string(kInvalidMidiFileText)};
    // A long piece's pages are named once it is drawn; nothing is written yet.
    const std::vector<std::string> pages = DrawPianoRollPages(*picture);
    const std::vector<std::string> pageNames = RollPageNames(preview.rollFile, pages.size());
    // The check is repeated only for more than one page; a single page relies on the check above
    // made with the --roll name.
    if (pages.size() > 1) {
        std::vector<Target> targets;
        for (const std::string& name : pageNames) targets.push_back({&name, kRollExistsExample});
        if (auto refused = CheckTargets(inputs, {outputName}, targets, append)) return refused;
    }
    // The imported lines are written first, then each page in order; the first failure is returned
    // at once.
    if (auto failed = WriteImportedLines(outputName, *import)) return failed;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (auto failed = WriteAtomically(pageNames[i], pages[i])) return failed;
    }
    // The import's diagnostics are printed only once every file has been written.
    std::cerr << ShownText(import->diagnostics) << std::flush;
    return std::nullopt;
}
