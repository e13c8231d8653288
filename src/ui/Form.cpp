/*
 * Builds and runs console questionnaires. The Add methods append prompts through AddText and then
 * set the kind and bounds. Run resets every answer to its default and walks the prompts from 1,
 * trimming each line and reading it as a command through ReadFormCommand. A line that is an answer
 * is tested by CheckAnswerKind and then by the validator. An accepted answer is stored in place
 * and raises lastAnswered, which ReadFormCommand uses to limit jumps, and leaving the last
 * question calls onComplete.
 */
#include "ui/Form.h"

#include <cctype>
#include <iostream>
#include <sstream>
#include <utility>

#include "ui/Console.h"
#include "util/TextUtil.h"

namespace {

// Six spaces: under a one-digit question such as "   1. ", every message lines up with the
// question text.
constexpr std::string_view kIndent = "      ";

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The stream's default form for a double: up to six significant digits, no trailing
// zeros, as 0.5 or 100.
std::string RealText(double value) {
    std::ostringstream text;
    // For example, 0.5 gives "0.5", 100.0 gives "100" and 1234567.0 gives "1.23457e+06".
    text << value;
    return text.str();
}

void AskQuestion(std::size_t number, const Prompt& prompt) {
    std::cout << "   " << number << ". " << prompt.text;
    // The current answer is shown in angle brackets because an empty line keeps it.
    if (!prompt.answer.empty()) std::cout << " <" << ShownText(prompt.answer) << ">";
    std::cout << "? ";
}

// True when the user confirms leaving the form, or when input has ended.
bool ConfirmQuit() {
    std::cout << kIndent << "Are you sure you want to quit (Y/N)? ";
    std::string line;
    if (!ReadLine(line)) return true;
    // The line is not trimmed, so only Y or YES in any case, without spaces, confirms.
    const std::string reply = UpperCase(std::move(line));
    return reply == "Y" || reply == "YES";
}

}  // namespace

Prompt MakeTextPrompt(std::int32_t id, std::string text, std::int32_t minLength,
                      std::int32_t maxLength, std::string defaultAnswer) {
    Prompt prompt;
    prompt.id = id;
    prompt.text = std::move(text);
    prompt.defaultAnswer = std::move(defaultAnswer);
    prompt.kind = PromptKind::Text;
    prompt.minLength = minLength;
    prompt.maxLength = maxLength;
    return prompt;
}

Prompt& Form::AddText(std::int32_t id, std::string text, std::int32_t minLength,
                      std::int32_t maxLength, std::string defaultAnswer) {
    // Every other Add method reuses this with length bounds 0..0 and then changes the kind, so
    // those bounds never apply to them.
    prompts.push_back(
        MakeTextPrompt(id, std::move(text), minLength, maxLength, std::move(defaultAnswer)));
    // The reference points into `prompts`, so a later Add may move it; adjust the prompt before
    // adding the next one.
    return prompts.back();
}

Prompt& Form::AddYesNo(std::int32_t id, std::string text, std::string defaultAnswer) {
    Prompt& prompt = AddText(id, std::move(text), 0, 0, std::move(defaultAnswer));
    prompt.kind = PromptKind::YesNo;
    return prompt;
}

Prompt& Form::AddConfirm(std::int32_t id, std::string text) {
    Prompt& prompt = AddText(id, std::move(text), 0, 0, "");
    prompt.kind = PromptKind::Confirm;
    return prompt;
}

Prompt& Form::AddInteger(std::int32_t id, std::string text, std::int32_t minInt,
                         std::int32_t maxInt, std::string defaultAnswer) {
    Prompt& prompt = AddText(id, std::move(text), 0, 0, std::move(defaultAnswer));
    prompt.kind = PromptKind::Integer;
    prompt.minInt = minInt;
    prompt.maxInt = maxInt;
    return prompt;
}

Prompt& Form::AddReal(std::int32_t id, std::string text, double minReal, double maxReal,
                      std::string defaultAnswer) {
    Prompt& prompt = AddText(id, std::move(text), 0, 0, std::move(defaultAnswer));
    prompt.kind = PromptKind::Real;
    prompt.minReal = minReal;
    prompt.maxReal = maxReal;
    return prompt;
}

std::optional<std::string> CheckAnswerKind(const Prompt& prompt, std::string& input) {
    switch (prompt.kind) {
        case PromptKind::Text: {
            // With bounds 5..256, "a.txt" (5 characters) passes and "a.tx" (4) is refused.
            const auto length = static_cast<long long>(input.size());
            if (length >= prompt.minLength && length <= prompt.maxLength) return std::nullopt;
            return std::string(kIndent) + "Input must be " + std::to_string(prompt.minLength) +
                   " to " + std::to_string(prompt.maxLength) + " characters.";
        }
        case PromptKind::Integer: {
            int value = 0;
            // Only the range test matters; the answer keeps its text as typed.
            if (ParseInt(input, prompt.minInt, prompt.maxInt, value)) return std::nullopt;
            return std::string(kIndent) + "Input must be in range " +
                   std::to_string(prompt.minInt) + " - " + std::to_string(prompt.maxInt) + ".";
        }
        case PromptKind::Real: {
            double value = 0.0;
            if (ParseDouble(input, prompt.minReal, prompt.maxReal, value)) return std::nullopt;
            return std::string(kIndent) + "Input must be in range " + RealText(prompt.minReal) +
                   " - " + RealText(prompt.maxReal) + ".";
        }
        case PromptKind::YesNo: {
            std::string upper = UpperCase(input);
            if (upper != "Y" && upper != "N") {
                return std::string(kIndent) + "Please specify Y or N.";
            }
            input = std::move(upper);
            return std::nullopt;
        }
        case PromptKind::Confirm:
            if (UpperCase(input) != "Y") return std::string(kIndent) + "Please enter Y to proceed.";
            // Cleared, so coming back to the question and pressing Enter gives an empty answer,
            // which is refused; Y must be typed each time.
            input.clear();
            return std::nullopt;
    }
    return std::nullopt;
}

FormCommand ReadFormCommand(std::string_view input, std::size_t promptCount,
                            std::uint32_t lastAnswered) {
    if (input.size() < 2 || input[0] != '/') return {FormCommand::Kind::Answer, 0, ""};
    if (input == "/q") return {FormCommand::Kind::Quit, 0, ""};
    if (input == "/b") return {FormCommand::Kind::Back, 0, ""};
    if (input == "/l") return {FormCommand::Kind::Last, 0, ""};
    int number = 0;
    // The number is read after the slash; "/x" is refused as invalid input.
    if (!ReadLeadingInt(input.substr(1), number)) {
        return {FormCommand::Kind::Refused, 0, std::string(kIndent) + "Invalid input."};
    }
    // A negative number is out of range like one past the last question.
    if (number < 1 || static_cast<std::size_t>(number) >= promptCount) {
        return {FormCommand::Kind::Refused, 0, std::string(kIndent) + "Invalid option."};
    }
    // With 10 prompts and lastAnswered 3, "/4" jumps, "/5" is refused here, and "/0" and "/10"
    // were refused above. Widening to 64 bits keeps lastAnswered + 1 from wrapping.
    if (static_cast<std::uint64_t>(number) > std::uint64_t{lastAnswered} + 1) {
        return {FormCommand::Kind::Refused, 0,
                std::string(kIndent) + "You cannot jump to this question yet."};
    }
    return {FormCommand::Kind::Jump, static_cast<std::size_t>(number), ""};
}

void Form::Run() {
    ClearScreen();
    // Answers restart from the defaults and lastAnswered from 0 on every run, so a second run
    // inherits neither the first run's answers nor its reach for jumps.
    for (Prompt& prompt : prompts) prompt.answer = prompt.defaultAnswer;
    lastAnswered = 0;
    std::cout << "\n" << prompts[0].text << "\n\n" << kIndent << "(To quit the form enter /q)\n\n";

    std::size_t i = 1;
    while (i < prompts.size()) {
        Prompt& prompt = prompts[i];
        AskQuestion(i, prompt);
        std::string line;
        // Input has ended: nobody can answer, so leave as a confirmed "/q" would, without
        // asking the quit question that could never be answered either.
        if (!ReadLine(line)) return;
        std::string input = NormaliseSpaces(line, kStripLeading | kStripTrailing);
        // An empty or all-space line takes the shown answer, which then passes the same checks as
        // a typed one.
        if (input.empty()) input = prompt.answer;

        const FormCommand command = ReadFormCommand(input, prompts.size(), lastAnswered);
        switch (command.kind) {
            case FormCommand::Kind::Answer:
                break;
            case FormCommand::Kind::Quit:
                if (ConfirmQuit()) return;
                continue;
            case FormCommand::Kind::Back:
                // Back stops at question 1, since prompt 0 is never asked.
                if (i > 1) --i;
                continue;
            case FormCommand::Kind::Last:
                // Goes to the first question past the furthest one answered; with lastAnswered 3,
                // that is question 4.
                i = std::size_t{lastAnswered} + 1;
                continue;
            case FormCommand::Kind::Jump:
                i = command.question;
                continue;
            case FormCommand::Kind::Refused:
                std::cout << ShownText(command.message) << "\n";
                continue;
        }

        if (const std::optional<std::string> refusal = CheckAnswerKind(prompt, input)) {
            std::cout << ShownText(*refusal) << "\n";
            continue;
        }
        // The validator may rewrite `input`; when it refuses, the same question is asked again.
        if (validator && prompt.kind != PromptKind::Confirm && !validator(prompt, input)) continue;
        prompt.answer = std::move(input);
        // lastAnswered only grows: after answering up to 5, going back to 2 and answering it
        // again, it stays 5, and "/l" still leads to 6.
        if (i > lastAnswered) lastAnswered = static_cast<std::uint32_t>(i);
        ++i;
    }
    // Reached only after the last question is accepted; quitting and the end of input return
    // earlier.
    if (onComplete) onComplete();
}
