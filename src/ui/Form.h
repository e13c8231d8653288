#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numbered questionnaires on the console. Each answer is tested by its question's kind,
// then by the form's validator; the user may step back, jump to an earlier question or
// abandon the form, and answering the last question calls the completion action.

enum class PromptKind : std::uint8_t {
    Text = 0,     // length within minLength..maxLength
    Integer = 1,  // whole decimal number within minInt..maxInt
    Real = 2,     // decimal number within minReal..maxReal
    YesNo = 3,    // Y or N in either case, stored in upper case
    Confirm = 4,  // Y in either case, stored as the empty text
};

struct Prompt {
    std::int32_t id = 0;  // lets a validator tell questions apart
    std::string text;     // the question; for prompt 0, the form's title
    std::string answer;   // the default at the start of every run, then each accepted answer
    std::string defaultAnswer;
    PromptKind kind = PromptKind::Text;
    // Bounds of the other kinds stay 0.
    std::int32_t minLength = 0, maxLength = 0;
    std::int32_t minInt = 0, maxInt = 0;
    double minReal = 0.0, maxReal = 0.0;
};

Prompt MakeTextPrompt(std::int32_t id, std::string text, std::int32_t minLength,
                      std::int32_t maxLength, std::string defaultAnswer);

// Gets the prompt and the answer, both modifiable; false refuses the answer, and the
// validator then writes its own message.
using PromptValidator = std::function<bool(Prompt&, std::string&)>;

struct Form {
    // Prompt 0 is never asked: its text is the title. Questions are numbered by position.
    std::vector<Prompt> prompts;
    std::function<void()> onComplete;
    PromptValidator validator;       // may be empty; never consulted for Confirm questions
    std::uint32_t lastAnswered = 0;  // highest question answered in the current run

    Prompt& AddText(std::int32_t id, std::string text, std::int32_t minLength,
                    std::int32_t maxLength, std::string defaultAnswer);
    Prompt& AddYesNo(std::int32_t id, std::string text, std::string defaultAnswer);
    Prompt& AddConfirm(std::int32_t id, std::string text);
    Prompt& AddInteger(std::int32_t id, std::string text, std::int32_t minInt, std::int32_t maxInt,
                       std::string defaultAnswer);
    Prompt& AddReal(std::int32_t id, std::string text, double minReal, double maxReal,
                    std::string defaultAnswer);

    // Asks the questions from the defaults on a cleared screen until every one is
    // answered (then calls onComplete) or the user abandons the form. The end of
    // standard input abandons it silently, as a confirmed "/q" would.
    void Run();
};

// Tests an answer by the prompt's kind and turns it into its stored form (upper case for
// YesNo, empty for Confirm). Returns the message to show when the answer is refused.
std::optional<std::string> CheckAnswerKind(const Prompt& prompt, std::string& input);

// What an answer line (already trimmed) asks of a form.
struct FormCommand {
    enum class Kind { Answer, Quit, Back, Last, Jump, Refused };
    Kind kind = Kind::Answer;
    std::size_t question = 0;  // Jump: the question to ask next
    std::string message;       // Refused: what to tell the user
};

// Two or more characters starting with "/" are a command: "/q", "/b", "/l" exactly, or
// "/" and the number of a question already reached. A lone "/" is an answer.
FormCommand ReadFormCommand(std::string_view input, std::size_t promptCount,
                            std::uint32_t lastAnswered);
