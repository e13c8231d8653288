#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cmdfile/ChordList.h"

namespace {

std::vector<std::string> Names(auto first, auto last) {
    std::vector<std::string> names;
    for (; first != last; ++first) names.push_back(first->name);
    return names;
}

}  // namespace

// The list says its iterator is random access: every operation that promises works, so
// a standard algorithm that relies on it (backwards, by jumps, by index) reads the list
// as it is.
TEST(ChordList, ItsIteratorDoesEverythingARandomAccessIteratorDoes) {
    ChordList list;
    for (const char* name : {"C", "G", "C", "Am", "F"}) list.push_back({name, ParsedChord{}});
    const auto begin = list.begin();
    const auto end = list.end();

    EXPECT_EQ(end - begin, 5);
    EXPECT_EQ(begin[3].name, "Am");
    EXPECT_EQ((begin + 4)->name, "F");
    EXPECT_EQ((2 + begin)->name, "C");
    EXPECT_EQ((end - 1)->name, "F");
    EXPECT_EQ(std::prev(end, 2)->name, "Am");
    auto it = end;
    EXPECT_EQ((--it)->name, "F");
    EXPECT_EQ((it--)->name, "F");
    EXPECT_EQ(it->name, "Am");
    it -= 2;
    EXPECT_EQ(it->name, "G");
    it += 3;
    EXPECT_EQ(it->name, "F");
    EXPECT_TRUE(begin < it && it <= end && end > begin && begin >= begin);

    EXPECT_EQ(Names(std::make_reverse_iterator(end), std::make_reverse_iterator(begin)),
              (std::vector<std::string>{"F", "Am", "C", "G", "C"}));
    EXPECT_EQ(Names(begin, end), (std::vector<std::string>{"C", "G", "C", "Am", "F"}));
    const auto lastC =
        std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(begin),
                     [](const NamedChord& c) { return c.name == "C"; });
    EXPECT_EQ(lastC.base() - 1 - begin, 2);
}
