/*
 * Drives a Form through Run with scripted standard input, then compares the exact text it prints
 * and the answers its prompts hold afterwards. RunWithInput swaps the buffers of std::cin and
 * std::cout around Run. Each expected string is therefore kTitle followed by question lines and
 * messages, with no echo of what was typed.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/Form.h"

namespace {

// Runs the form with `input` as standard input and returns what it wrote, without the
// clear-screen sequence a terminal would get.
std::string RunWithInput(Form& form, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    // rdbuf returns the buffer it replaces. Both old buffers are put back before in and out are
    // destroyed, so later code never reads or writes through freed buffers.
    std::streambuf* const oldIn = std::cin.rdbuf(in.rdbuf());
    std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
    form.Run();
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    // Reading to the end of the input sets flags on std::cin itself, not on its buffer, so
    // swapping the buffer back would leave them set.
    std::cin.clear();
    std::string text = out.str();
    const std::string clear = "\x1b[2J\x1b[H";
    if (text.rfind(clear, 0) == 0) text.erase(0, clear.size());
    return text;
}

const std::string kTitle = "\nNumbers\n\n      (To quit the form enter /q)\n\n";

TEST(FormRun, FormWithoutQuestionsCompletesAtOnce) {
    Form form;
    // Prompt 0 supplies the heading in kTitle and is not asked as a question. This form therefore
    // has no questions: Run prints the heading and calls onComplete once.
    form.AddText(0, "Numbers", 0, 256, "");
    int completed = 0;
    form.onComplete = [&] { ++completed; };
    EXPECT_EQ(RunWithInput(form, ""), kTitle);
    EXPECT_EQ(completed, 1);
}

TEST(FormRun, TestsTheKindBeforeTheValidatorAndKeepsWhatTheValidatorLeaves) {
    Form form;
    form.AddText(0, "Numbers", 0, 256, "");
    form.AddInteger(1, "Count", 1, 10, "3");
    form.AddReal(2, "Ratio", 0.5, 2.0, "");
    form.AddConfirm(3, "Go on");
    std::vector<std::string> seen;
    form.validator = [&](Prompt& prompt, std::string& answer) {
        seen.push_back(std::to_string(prompt.id) + ":" + answer);
        if (answer == "7") {
            std::cout << "      Not seven.\n";
            return false;
        }
        if (prompt.id == 1) answer = "0" + answer;
        return true;
    };
    std::vector<std::string> answers;
    form.onComplete = [&] {
        for (const Prompt& prompt : form.prompts) answers.push_back(prompt.answer);
    };

    // Trace: 11 fails the 1-10 range before the validator sees it. 7 passes the range, but the
    // validator refuses it. " 4 " reaches the validator trimmed and is stored as 04. /b returns to
    // Count, where Enter takes the shown 04, and the validator turns it into 004. 2.5 fails the
    // 0.5-2 range, and 1.5 passes.
    const std::string out = RunWithInput(form, "11\n7\n  4 \n/b\n\n2.5\n1.5\ny\n");
    EXPECT_EQ(out, kTitle + "   1. Count <3>?       Input must be in range 1 - 10.\n" +
                       "   1. Count <3>?       Not seven.\n" + "   1. Count <3>?    2. Ratio? " +
                       "   1. Count <04>?    2. Ratio? " +
                       "      Input must be in range 0.5 - 2.\n" + "   2. Ratio?    3. Go on? ");
    // "04" came back as the shown answer and was validated again; Confirm skips it.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:7", "1:4", "1:04", "2:1.5"}));
    EXPECT_EQ(answers, (std::vector<std::string>{"", "004", "1.5", ""}));
}

}  // namespace
