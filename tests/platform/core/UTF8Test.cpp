/*
 * Tests the measuring, counting, stepping, encoding and decoding of UTF-8. Malformed bytes do not
 * stop the work: they have sequence length 0, and counting and stepping take each as a character
 * of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/UTF8.h"

namespace {

// Points into s without copying, so the string must outlive the pointer.
const UInt8* bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.data()); }

TEST(UTF8, SequenceLengthAcceptsOnlyWellFormedSequences) {
    struct Case {
        std::string text;
        int length;
    } cases[] = {
        {"A", 1},
        {"\xC3\xA9", 2},          // é
        {"\xE2\x82\xAC", 3},      // €
        {"\xF0\x9F\x98\x80", 4},  // U+1F600
        {"\xC3", 0},              // cut short
        {"\xE2\x82", 0},          // cut short
        {"\x80", 0},              // lone continuation
        {"\xC0\xAF", 0},          // overlong
        {"\xE0\x80\xAF", 0},      // overlong
        {"\xED\xA0\x80", 0},      // surrogate
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"\xC3\x41", 0},          // lead without continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTF8SequenceLength(bytes(c.text), bytes(c.text) + c.text.size()), c.length)
            << testing::PrintToString(c.text);
}

// Limits and boundaries are byte offsets. In two euro signs, 6 bytes, a limit of 5 falls inside
// the second and goes back to 3.
TEST(UTF8, CountsAndBoundariesNeverSplitACharacter) {
    struct Case {
        std::string text;
        size_t chars;
        size_t limit;
        size_t boundary;
    } cases[] = {
        {"abc", 3, 2, 2},
        {"a\xC3\xA9", 2, 2, 1},  // the cut would fall inside é
        {"a\xC3\xA9", 2, 3, 3},
        {"\xE2\x82\xAC\xE2\x82\xAC", 2, 5, 3},
        {"\xF0\x9F\x98\x80!", 2, 3, 0},
        {"ab\xC3", 3, 2, 2},  // ends inside a character: the lead stands alone
        {"\x80\x80\x80", 3, 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UTF8CountChars(bytes(c.text), c.text.size()), c.chars)
            << testing::PrintToString(c.text);
        EXPECT_EQ(UTF8BoundaryAtOrBelow(bytes(c.text), c.text.size(), c.limit), c.boundary)
            << testing::PrintToString(c.text);
    }
}

TEST(UTF8, StepsBackOverWholeCharacters) {
    // Characters start at 0, 1, 3, 6 and 7 of the 11 bytes. The stray 0x80 at 6 is a step of its
    // own and must not be joined to the euro sign before it.
    std::string t = "a\xC3\xA9\xE2\x82\xAC\x80\xF0\x9F\x98\x80";
    size_t pos = t.size();
    std::vector<size_t> starts;
    while (pos > 0) starts.push_back(pos = UTF8PreviousBoundary(bytes(t), pos));
    EXPECT_EQ(starts, (std::vector<size_t>{7, 6, 3, 1, 0}));
}

TEST(UTF8, EncodesAndDecodesScalarValues) {
    // These take 1, 2, 3, 4 and 4 bytes, so each encoded length is covered.
    for (UInt32 cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u, 0x10FFFFu}) {
        UInt8 out[4];
        int n = UTF8Encode(cp, out);
        ASSERT_GT(n, 0);
        UInt32 back = 0;
        EXPECT_EQ(UTF8Decode(out, out + n, back), n);
        EXPECT_EQ(back, cp);
    }
    UInt8 out[4];
    // 0xD800 is the first surrogate and 0x110000 the first value past the range; neither has an
    // encoding.
    EXPECT_EQ(UTF8Encode(0xD800, out), 0);
    EXPECT_EQ(UTF8Encode(0x110000, out), 0);
}

}  // namespace
