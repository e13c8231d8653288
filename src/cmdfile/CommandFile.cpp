/*
 * Supplies the few CommandFile members that need no subsystem of their own, plus the texts for
 * output-file failures. Constructing one reseeds the generator that GlobalRandom returns from the
 * device. ParseChord reads chord names in the file's OctaveRegister. Failures leave their message
 * in statusText and hand back the status code.
 */
#include "cmdfile/CommandFile.h"

#include <utility>

#include "util/Random.h"

CommandFile::CommandFile(std::string name) : fileName(std::move(name)) {
    ReseedFromDevice(GlobalRandom());
}

std::optional<ParsedChord> CommandFile::ParseChord(std::string_view name) const {
    return ParseChordName(name, params.OctaveRegister);
}

Status CommandFile::Fail(Status code, std::string text) {
    statusText = std::move(text);
    return code;
}

Status CommandFile::FailAtLine(Status code, int lineNumber, std::string_view text) {
    std::string message = "Line ";
    message += std::to_string(lineNumber);
    message += ": ";
    message += text;
    return Fail(code, std::move(message));
}

std::string OutputExistsText(std::string_view example) {
    std::string text = "Output file already exists. Use the -o switch to overwrite, eg:\n";
    text += example;
    return text;
}

std::string WriteFailedText(std::string_view fileName) {
    std::string text = "Unable to write output file: ";
    text += fileName;
    return text;
}
