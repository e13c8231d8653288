/*
 * Checks the text helpers against tables of inputs and expected results: integer and decimal
 * parsing with ranges, splitting on any delimiter, whitespace folding, leading-integer reading,
 * line splitting, joining, timestamps and display escaping. Each table-driven test loops over its
 * rows and streams the input into the failure message, so a failing row can be found. The tests
 * share no state. IsSpace is the reference for which bytes count as blank in NormaliseSpaces.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "util/TextUtil.h"

using namespace testsupport;

// Only an optional single leading minus and digits pass, and the range is inclusive; "2147483648"
// fails even with max at the int limit, because it cannot fit in an int.
TEST(ParseInt, AcceptsOnlyPlainDigitsInRange) {
    const struct {
        const char* text;
        int min, max;
        bool accepted;
        int value;
    } cases[] = {
        {"007", 0, 10, true, 7},
        {"-3", -6, 6, true, -3},
        {"-3", 0, 6, false, 0},
        {"+3", 0, 6, false, 0},
        {" 3", 0, 6, false, 0},
        {"3 ", 0, 6, false, 0},
        {"", 0, 6, false, 0},
        {"-", -6, 6, false, 0},
        {"1.5", 0, 6, false, 0},
        {"12345678901", 0, 100000, false, 0},
        {"100000", 0, 100000, true, 100000},
        {"100001", 0, 100000, false, 0},
        {"0", 1, 127, false, 0},
        {"2147483648", -1, 2147483647, false, 0},
        {"--1", -6, 6, false, 0},
        {"1-", -6, 6, false, 0},
    };
    for (const auto& c : cases) {
        // Starting from 99 shows that a rejected text still writes 0 to the output, and an
        // accepted one writes the parsed number.
        int value = 99;
        EXPECT_EQ(ParseInt(c.text, c.min, c.max, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

// With the range 0.1 to 1.0, "0.05" and "1.01" fail on range alone, while exponents, a second
// point or a bare "." fail on form.
TEST(ParseDouble, AcceptsDigitsAndOnePoint) {
    const struct {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        {"0.45", true, 0.45}, {".5", true, 0.5},     {"1.", true, 1.0},    {"1", true, 1.0},
        {"0.05", false, 0.0}, {"1.0.0", false, 0.0}, {".", false, 0.0},    {"", false, 0.0},
        {"1e-1", false, 0.0}, {"-0.5", false, 0.0},  {" 0.5", false, 0.0}, {"1.01", false, 0.0},
    };
    for (const auto& c : cases) {
        double value = 99.0;
        EXPECT_EQ(ParseDouble(c.text, 0.1, 1.0, value), c.accepted) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
    }
    // A minus sign is accepted once the range allows negatives, so "-0.5" above failed only on
    // range.
    double value = 0.0;
    EXPECT_TRUE(ParseDouble("-0.5", -1.0, 1.0, value));
    EXPECT_DOUBLE_EQ(value, -0.5);
}

// Every delimiter character starts a new piece and empty pieces stay, but a trailing empty piece
// is dropped; so "," yields one empty piece and "" yields none.
TEST(SplitAny, KeepsEmptyPiecesExceptTheLast) {
    const struct {
        const char* text;
        const char* delimiters;
        std::vector<std::string> pieces;
    } cases[] = {
        {"+AutoMelody = 1", "=", {"+AutoMelody ", " 1"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {"", ",", {}},
        {",", ",", {""}},
        {"a=b,c", ",=", {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitAny(c.text, c.delimiters), c.pieces) << '"' << c.text << '"';
    }
}

// As these rows show, option 1 strips leading blanks, 2 strips trailing ones, 4 removes all, and 8
// with 1 and 2 folds runs into one space; even option 0 turns each blank byte, tab included, into
// a space.
TEST(NormaliseSpaces, FoldsWhitespaceByOption) {
    const std::string text = "  a \t b  ";
    const struct {
        unsigned options;
        std::string result;
    } cases[] = {
        {11, "a b"}, {4, "ab"}, {2, "  a   b"}, {1, "a   b  "}, {3, "a   b"}, {0, "  a   b  "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormaliseSpaces(text, c.options), c.result) << "option " << c.options;
    }
    // Text made only of blanks becomes empty under every option tried here that strips leading
    // blanks or removes them all.
    for (unsigned options : {1u, 3u, 4u, 11u}) {
        EXPECT_EQ(NormaliseSpaces(" \t\r\n\v\f", options), "") << "option " << options;
    }
    EXPECT_EQ(NormaliseSpaces("", 11), "");
}

TEST(NormaliseSpaces, TreatsEveryByteAsIsSpaceDoes) {
    // Going through all 256 byte values, including those that become negative as char, keeps
    // NormaliseSpaces in step with IsSpace for every byte.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const std::string text = std::string("x") + c + "y";
        const bool blank = IsSpace(c);
        EXPECT_EQ(NormaliseSpaces(text, kRemoveAll), blank ? "xy" : text) << code;
        EXPECT_EQ(NormaliseSpaces(text, 0), blank ? "x y" : text) << code;
        EXPECT_EQ(NormaliseSpaces(std::string("x") + c, kStripTrailing),
                  blank ? "x" : std::string("x") + c)
            << code;
    }
}

// Leading blanks and a sign are allowed and reading stops at the first non-digit; having no digits
// or overflowing an int fails, and the value is checked only on success.
TEST(ReadLeadingInt, ReadsLikeTheStandardConversion) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"8x", true, 8},  {" 1", true, 1},   {"+1", true, 1},
        {"-1", true, -1}, {"1abc", true, 1}, {"abc", false, 0},
        {"", false, 0},   {"-", false, 0},   {"99999999999", false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(ReadLeadingInt(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

// A byte order mark at the start is dropped, and a carriage return is removed only before a line
// end; a final newline adds no empty line.
TEST(SplitTextLines, DropsLineEndsCarriageReturnsAndByteOrderMark) {
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},     {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}}, {"\xEF\xBB\xBF+Velocity=80\n", {"+Velocity=80"}},
        {"\n\n", {"", ""}},         {"", {}},
        {"x\ry\n", {"x\ry"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.content), c.lines);
}

TEST(Join, SeparatesItemsWithCommaAndBlankAndEndsLines) {
    EXPECT_EQ(JoinWithCommas({"C", "Am", "F"}), "C, Am, F");
    EXPECT_EQ(JoinWithCommas({}), "");
    EXPECT_EQ(JoinNumbers({4, -1, 0}), "4, -1, 0");
    EXPECT_EQ(JoinLines({"one", "", "three"}), "one\n\nthree\n");
    EXPECT_EQ(JoinLines({}), "");
}

TEST(MakeTimestamp, IsTwelveDigits) {
    const std::string stamp = MakeTimestamp();
    ASSERT_EQ(stamp.size(), 12u);
    for (char c : stamp) EXPECT_TRUE(c >= '0' && c <= '9') << stamp;
    const int month = std::stoi(stamp.substr(2, 2));
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
}

// Control bytes, DEL and UTF-8 encoded C1 characters become lowercase \xNN per byte; a newline
// stays, other UTF-8 stays, and each line over kMaxShownLineBytes is cut and given "...".
TEST(ShownText, EscapesControlCharactersAndCutsLongLines) {
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"Invalid chord name: C\x1b]0;X\a\x1b[2J", "Invalid chord name: C\\x1b]0;X\\x07\\x1b[2J"},
        {"two\nlines\r\n", "two\nlines\\x0d\n"},
        {"tab\there, del\x7f", "tab\\x09here, del\\x7f"},
        {"C1 \xC2\x9B"
         "31m and \xC3\xA9",
         "C1 \\xc2\\x9b31m and \xC3\xA9"},
        {"plain text", "plain text"},
        {std::string(kMaxShownLineBytes, 'a') + "b\nnext",
         std::string(kMaxShownLineBytes, 'a') + "...\nnext"},
        // A character across the cut stays whole.
        {std::string(kMaxShownLineBytes - 1, 'a') + "\xC3\xA9" + "z",
         std::string(kMaxShownLineBytes - 1, 'a') + "\xC3\xA9..."},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownText(c.message), c.shown) << c.message;
}
