/*
 * Table tests for the parsers behind the menu and the form. ReadMenuChoice turns a menu line into
 * an item, a quit or a refusal. ReadFormCommand tells slash commands from answers. CheckAnswerKind
 * applies a prompt's kind rule and may rewrite the answer. Each row holds one input and its
 * expected outcome, and every failed expectation is tagged with that input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/ConsoleUI.h"
#include "ui/Form.h"

namespace {

// With 3 items, only 0, 1 and 2 are choices. A leading space, a plus sign or trailing text still
// yields the leading number. A minus sign, no digits, or a number too large gives Invalid. Quit
// requires the line to be exactly /q or /Q, with no space on either side.
TEST(ReadMenuChoice, ReadsTheLeadingNumberOfTheLine) {
    const struct {
        const char* line;
        MenuChoice::Kind kind;
        std::size_t item;
    } cases[] = {
        {"1", MenuChoice::Kind::Item, 1},
        {" 1", MenuChoice::Kind::Item, 1},
        {"1abc", MenuChoice::Kind::Item, 1},
        {"+1", MenuChoice::Kind::Item, 1},
        {"0", MenuChoice::Kind::Item, 0},
        {"2", MenuChoice::Kind::Item, 2},
        {"3", MenuChoice::Kind::Invalid, 0},
        {"-1", MenuChoice::Kind::Invalid, 0},
        {"abc", MenuChoice::Kind::Invalid, 0},
        {"", MenuChoice::Kind::Invalid, 0},
        {"99999999999", MenuChoice::Kind::Invalid, 0},
        {"/q", MenuChoice::Kind::Quit, 0},
        {"/Q", MenuChoice::Kind::Quit, 0},
        {" /q", MenuChoice::Kind::Invalid, 0},
        {"/q ", MenuChoice::Kind::Invalid, 0},
    };
    for (const auto& c : cases) {
        const MenuChoice choice = ReadMenuChoice(c.line, 3);
        EXPECT_EQ(choice.kind, c.kind) << '"' << c.line << '"';
        EXPECT_EQ(choice.item, c.item) << '"' << c.line << '"';
    }
}

// Called below with 8 prompts and 3 answered, so jumps reach questions 1 to 4: the answered ones
// and the next. /5 to /7 exist but are not reached yet, while 0, 8 and negatives are out of range.
// Unknown letters, capitals and unreadably large numbers are invalid input. A bare / is an
// ordinary answer, and so is text with a slash later on.
TEST(ReadFormCommand, TellsCommandsFromAnswers) {
    // A form of prompt 0 and seven questions with questions 1 to 3 answered.
    const struct {
        const char* input;
        FormCommand::Kind kind;
        std::size_t question;
        const char* message;
    } cases[] = {
        {"/", FormCommand::Kind::Answer, 0, ""},
        {"C, Am", FormCommand::Kind::Answer, 0, ""},
        {"a/b", FormCommand::Kind::Answer, 0, ""},
        {"/q", FormCommand::Kind::Quit, 0, ""},
        {"/b", FormCommand::Kind::Back, 0, ""},
        {"/l", FormCommand::Kind::Last, 0, ""},
        {"/4", FormCommand::Kind::Jump, 4, ""},
        {"/1", FormCommand::Kind::Jump, 1, ""},
        {"/2abc", FormCommand::Kind::Jump, 2, ""},
        {"/ 3", FormCommand::Kind::Jump, 3, ""},
        {"/+3", FormCommand::Kind::Jump, 3, ""},
        {"/5", FormCommand::Kind::Refused, 0, "      You cannot jump to this question yet."},
        {"/7", FormCommand::Kind::Refused, 0, "      You cannot jump to this question yet."},
        {"/8", FormCommand::Kind::Refused, 0, "      Invalid option."},
        {"/0", FormCommand::Kind::Refused, 0, "      Invalid option."},
        {"/-1", FormCommand::Kind::Refused, 0, "      Invalid option."},
        {"/x", FormCommand::Kind::Refused, 0, "      Invalid input."},
        {"/Q", FormCommand::Kind::Refused, 0, "      Invalid input."},
        {"/B", FormCommand::Kind::Refused, 0, "      Invalid input."},
        {"/99999999999", FormCommand::Kind::Refused, 0, "      Invalid input."},
    };
    for (const auto& c : cases) {
        const FormCommand command = ReadFormCommand(c.input, 8, 3);
        EXPECT_EQ(command.kind, c.kind) << c.input;
        EXPECT_EQ(command.question, c.question) << c.input;
        EXPECT_EQ(command.message, c.message) << c.input;
    }
}

// Starts from a Text prompt of 5 to 256 characters and switches its kind. Other kinds get zero
// length bounds, Integer gets -6 to 6 and Real gets 0.5 to 100, so each row meets only its own
// kind's rule.
Prompt PromptOfKind(PromptKind kind) {
    Prompt prompt = MakeTextPrompt(1, "Question", 5, 256, "");
    prompt.kind = kind;
    if (kind != PromptKind::Text) prompt.minLength = prompt.maxLength = 0;
    if (kind == PromptKind::Integer) {
        prompt.minInt = -6;
        prompt.maxInt = 6;
    }
    if (kind == PromptKind::Real) {
        prompt.minReal = 0.5;
        prompt.maxReal = 100.0;
    }
    return prompt;
}

// No message means accepted, and the answer may be changed in place: a YesNo y becomes Y, and an
// accepted Confirm answer is cleared. +3 is refused as an Integer even though the menu takes +1.
// 1.2.3 gets the Real range message. An unknown kind such as 9 is accepted unchanged.
TEST(CheckAnswerKind, RefusesWithTheKindsMessageAndStoresAcceptedAnswers) {
    const char* const noMessage = nullptr;
    const struct {
        PromptKind kind;
        std::string input;
        const char* stored;   // the answer as kept when accepted
        const char* message;  // null when accepted
    } cases[] = {
        {PromptKind::Text, "", "", "      Input must be 5 to 256 characters."},
        {PromptKind::Text, "a.txt", "a.txt", noMessage},
        {PromptKind::Text, "a.tx", "a.tx", "      Input must be 5 to 256 characters."},
        {PromptKind::Text, std::string(257, 'x'), "", "      Input must be 5 to 256 characters."},
        {PromptKind::Integer, "-3", "-3", noMessage},
        {PromptKind::Integer, "7", "7", "      Input must be in range -6 - 6."},
        {PromptKind::Integer, "+3", "+3", "      Input must be in range -6 - 6."},
        {PromptKind::Real, ".5", ".5", noMessage},
        {PromptKind::Real, "100.", "100.", noMessage},
        {PromptKind::Real, "0.45", "0.45", "      Input must be in range 0.5 - 100."},
        {PromptKind::Real, "1.2.3", "1.2.3", "      Input must be in range 0.5 - 100."},
        {PromptKind::YesNo, "y", "Y", noMessage},
        {PromptKind::YesNo, "N", "N", noMessage},
        {PromptKind::YesNo, "yes", "yes", "      Please specify Y or N."},
        {PromptKind::YesNo, "", "", "      Please specify Y or N."},
        {PromptKind::Confirm, "y", "", noMessage},
        {PromptKind::Confirm, "Y", "", noMessage},
        {PromptKind::Confirm, "", "", "      Please enter Y to proceed."},
        {PromptKind::Confirm, "n", "n", "      Please enter Y to proceed."},
        {static_cast<PromptKind>(9), "anything", "anything", noMessage},
    };
    for (const auto& c : cases) {
        const Prompt prompt = PromptOfKind(c.kind);
        std::string input = c.input;
        const std::optional<std::string> message = CheckAnswerKind(prompt, input);
        // The stored answer is compared only for accepted rows; a refused row checks just its
        // message.
        if (c.message == nullptr) {
            EXPECT_FALSE(message.has_value()) << c.input << ": " << message.value_or("");
            EXPECT_EQ(input, c.stored) << c.input;
        } else {
            // value_or prints (accepted) in the failure output when a row meant to be refused was
            // accepted.
            EXPECT_EQ(message.value_or("(accepted)"), c.message) << c.input;
        }
    }
}

}  // namespace
