#include "app/Preview.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/RollPictures.h"
#include "cmdfile/ChordReplacement.h"
#include "midiimport/MidiReader.h"
#include "render/Melody.h"
#include "render/PianoRoll.h"
#include "render/RenderDriver.h"
#include "render/SmfWriter.h"

namespace {

struct OptionRow {
    std::string_view name;
    std::string_view example;  // a whole command line that uses it
    std::string_view appliesTo;
    bool onImport;  // -m takes it too
};

constexpr OptionRow kRoll = {"--roll", "VORLAX.exe song.txt song.mid --roll song.svg",
                             "a render and to -m", true};
constexpr OptionRow kWav = {"--wav", "VORLAX.exe song.txt song.mid --wav song.wav", "a render",
                            false};
constexpr OptionRow kSoundFont = {"--soundfont",
                                  "VORLAX.exe song.txt song.wav --soundfont mysounds.sf2",
                                  "a render with WAV output", false};

// The switches whose operations write neither MIDI nor a picture.
constexpr std::string_view kNoPreviewSwitches[] = {"-v",   "-version", "-w",  "-p",
                                                   "-rfg", "-ar",      "-ac", "-grm"};

constexpr std::string_view kRollExistsExample =
    "VORLAX.exe midicmds.txt MyMIDIFile.mid --roll MyMIDIFile.svg -o";
constexpr std::string_view kWavExistsExample = "VORLAX.exe midicmds.txt MyMIDIFile.wav -o";

std::string OptionForm(const OptionRow& row, std::string_view problem) {
    return "The " + std::string(row.name) + " option " + std::string(problem) + ", eg:\n\n    " +
           std::string(row.example) + "\n";
}

// The same file under two names ("a.svg", "./a.svg") counts as the same output.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code error;
    const auto resolve = [&error](const std::string& name) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    };
    const std::filesystem::path left = resolve(a);
    if (error) return false;
    const std::filesystem::path right = resolve(b);
    return !error && left == right;
}

// A name the output can be renamed to: no folder in the way, and its folder writable.
bool CanWrite(const std::string& fileName) {
    std::error_code error;
    if (std::filesystem::is_directory(fileName, error)) return false;
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (folder.empty()) folder = ".";
    return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
}

struct Target {
    const std::string* name;
    std::string_view existsExample;
};

// Refusals that need no rendering: names that clash, then for each output a folder that
// cannot take it or a file already there.
Status CheckTargets(CommandFile& file, const std::string& inputName,
                    const std::vector<std::string>& otherOutputs,
                    const std::vector<Target>& targets, bool overwrite) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string& name = *targets[i].name;
        if (SameFile(name, inputName)) {
            return file.Fail(kStatusOutputsCollide,
                             "Input and output filenames must not be the same.");
        }
        bool clash = std::any_of(otherOutputs.begin(), otherOutputs.end(),
                                 [&](const std::string& other) { return SameFile(name, other); });
        for (std::size_t j = 0; j < i; ++j) clash = clash || SameFile(name, *targets[j].name);
        if (clash) {
            return file.Fail(kStatusOutputsCollide,
                             "Two outputs have the same name: " + name +
                                 "\nEach file written needs a name of its own.");
        }
    }
    for (const Target& target : targets) {
        if (!CanWrite(*target.name)) {
            return file.Fail(kStatusWriteFailed, WriteFailedText(*target.name));
        }
        if (!overwrite && FileExists(*target.name)) {
            return file.Fail(kStatusOutputExists, OutputExistsText(target.existsExample));
        }
    }
    return kStatusOk;
}

Status CheckSoundFont(CommandFile& file, const PreviewOptions& preview) {
    if (!AudioPreviewAvailable()) {
        return file.Fail(kStatusAudioUnavailable, "WAV output is not available in this build.");
    }
    if (!FileExists(preview.soundFont)) {
        std::string text = "Soundfont not found: " + preview.soundFont;
        if (!preview.soundFontGiven) {
            text +=
                "\nInstall the General MIDI soundfont (Debian: fluid-soundfont-gm) or name "
                "one with --soundfont FILE.";
        }
        return file.Fail(kStatusSoundFontMissing, text);
    }
    if (!LooksLikeSoundFont(preview.soundFont)) {
        return file.Fail(kStatusSoundFontMissing, "Not a soundfont: " + preview.soundFont);
    }
    return kStatusOk;
}

Status WriteAll(CommandFile& file, const std::vector<std::string>& names, const Bytes& content) {
    for (const std::string& name : names) {
        if (!WriteFileAtomically(name, content)) {
            return file.Fail(kStatusWriteFailed, WriteFailedText(name));
        }
    }
    return kStatusOk;
}

Status WriteRoll(CommandFile& file, const std::string& rollFile, const RollPicture& picture) {
    if (rollFile.empty()) return kStatusOk;
    if (!WriteFileAtomically(rollFile, DrawPianoRoll(picture))) {
        return file.Fail(kStatusWriteFailed, WriteFailedText(rollFile));
    }
    return kStatusOk;
}

Status Synthesise(CommandFile& file, const std::vector<std::string>& wavFiles,
                  const PreviewOptions& preview, Bytes& wav) {
    if (wavFiles.empty()) return kStatusOk;
    WavResult result = SynthesiseWav(file.eventList, file.params.Program, preview.soundFont);
    if (!result.error.empty()) return file.Fail(kStatusAudioFailed, result.error);
    wav = std::move(result.wav);
    return kStatusOk;
}

// A render whose output is sound: everything a MIDI render writes but the MIDI file.
Status RenderSoundOnly(CommandFile& file, const std::vector<std::string>& wavFiles,
                       const PreviewOptions& preview) {
    const Parameters& params = file.params;
    const std::string melodyFileName =
        params.AutoMelody ? MelodyFileName(file.fileName, MakeTimestamp()) : std::string();
    RenderedEvents rendered = RenderEvents(file);
    file.eventList = std::move(rendered.events);
    file.lastStrikeIndex = rendered.lastStrikeIndex;
    Bytes wav;
    if (Status s = Synthesise(file, wavFiles, preview, wav)) return s;
    if (params.AutoMelody && !WriteFileAtomically(melodyFileName, MelodyFileHeader(melodyFileName) +
                                                                      rendered.melodyFileText)) {
        return file.Fail(kStatusWriteFailed, WriteFailedText(melodyFileName));
    }
    if (Status s = WriteAll(file, wavFiles, wav)) return s;
    if (Status s = WriteRoll(file, preview.rollFile, PictureOfRender(file))) return s;
    return SaveReplacementHistory(file);
}

}  // namespace

std::optional<std::string> TakePreviewOptions(std::vector<std::string>& args,
                                              PreviewOptions& options) {
    bool wavGiven = false;
    for (std::size_t i = 3; i < args.size();) {
        const OptionRow* row = nullptr;
        for (const OptionRow* candidate : {&kRoll, &kWav, &kSoundFont}) {
            if (args[i] == candidate->name) row = candidate;
        }
        if (row == nullptr) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].front() == '-') {
            return OptionForm(*row, "needs a file name");
        }
        const std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        const bool repeated = row == &kRoll  ? !options.rollFile.empty()
                              : row == &kWav ? wavGiven
                                             : options.soundFontGiven;
        if (repeated) return OptionForm(*row, "may be given once");
        const std::string& command = args[1];
        const bool noPreview =
            std::find(std::begin(kNoPreviewSwitches), std::end(kNoPreviewSwitches), command) !=
            std::end(kNoPreviewSwitches);
        if (noPreview || (command == "-m" && !row->onImport)) {
            return OptionForm(*row, "applies to " + std::string(row->appliesTo));
        }
        if (row == &kRoll) {
            options.rollFile = value;
        } else if (row == &kWav) {
            options.wavFiles.push_back(value);
            wavGiven = true;
        } else {
            options.soundFont = value;
            options.soundFontGiven = true;
        }
    }
    return std::nullopt;
}

bool IsWavName(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string ending = fileName.substr(fileName.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".wav";
}

Status RenderWithPreview(CommandFile& file, const std::string& outputName, bool overwrite,
                         const PreviewOptions& preview) {
    const bool soundOnly = IsWavName(outputName);
    std::vector<std::string> wavFiles = preview.wavFiles;
    if (soundOnly) wavFiles.insert(wavFiles.begin(), outputName);
    if (preview.soundFontGiven && wavFiles.empty()) {
        return file.Fail(kStatusAudioFailed, OptionForm(kSoundFont, "applies to WAV output"));
    }

    std::vector<Target> targets;
    std::vector<std::string> otherOutputs;
    if (soundOnly) {
        targets.push_back({&wavFiles.front(), kWavExistsExample});
    } else {
        if (Status s = OpenMidiFile(file, outputName, overwrite)) return s;
        otherOutputs.push_back(outputName);
    }
    for (std::size_t i = soundOnly ? 1 : 0; i < wavFiles.size(); ++i) {
        targets.push_back({&wavFiles[i], kWavExistsExample});
    }
    if (!preview.rollFile.empty()) targets.push_back({&preview.rollFile, kRollExistsExample});
    if (Status s = CheckTargets(file, file.fileName, otherOutputs, targets, overwrite)) return s;
    if (!wavFiles.empty()) {
        if (Status s = CheckSoundFont(file, preview)) return s;
    }

    if (soundOnly) return RenderSoundOnly(file, wavFiles, preview);
    if (Status s = file.CreateMidiFile(outputName, overwrite)) return s;
    Bytes wav;
    if (Status s = Synthesise(file, wavFiles, preview, wav)) return s;
    if (Status s = WriteAll(file, wavFiles, wav)) return s;
    return WriteRoll(file, preview.rollFile, PictureOfRender(file));
}

Status ImportWithPreview(CommandFile& file, const std::string& midiName,
                         const std::string& outputName, bool append,
                         const PreviewOptions& preview) {
    if (preview.rollFile.empty()) return file.ImportMidiChords(midiName, outputName, append);
    if (Status s = CheckTargets(file, midiName, {outputName},
                                {{&preview.rollFile, kRollExistsExample}}, append)) {
        return s;
    }
    if (Status s = file.ImportMidiChords(midiName, outputName, append)) return s;
    Bytes midi;
    if (!ReadFileBytes(midiName, midi)) {
        return file.Fail(kStatusCannotOpenInput, "Unable to open input file.");
    }
    std::optional<RollPicture> picture =
        PictureOfMidi(midi, std::filesystem::path(midiName).filename().string());
    if (!picture) return file.Fail(kStatusInvalidMidiFile, std::string(kInvalidMidiFileText));
    return WriteRoll(file, preview.rollFile, *picture);
}
