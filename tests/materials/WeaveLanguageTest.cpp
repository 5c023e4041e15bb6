/*
 * Feeds pattern texts of the weave language to the expander and checks the text, error code or
 * notes that come back. The helper expand resets the pattern state, sets an alphabet and only then
 * expands, so a case never depends on the alphabet an earlier one left. Tables pair a text with
 * its expected outcome and cover results, errors and length limits. The last two tests call the
 * lower functions directly: the mapping of characters to indexes, and the getpat calls that hand
 * back a block or null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "materials/WeaveLanguage.h"
#include "platform/core/MacMemory.h"

namespace {

// The alphabet is state kept outside expand_pattern, so it has to be set before the call; ranges
// and wrapping runs are counted along it.
PatternOutcome expand(const std::string& text, const char* alphabet = kShaftAlphabet) {
    initpats();
    sequence_definition(alphabet);
    return expand_pattern(text.c_str());
}

// Appends whole copies until n is reached and cuts the surplus, so n need not be a multiple of the
// length. An empty s with n above zero would never end.
std::string repeated(const std::string& s, size_t n) {
    std::string r;
    while (r.size() < n) r += s;
    r.resize(n);
    return r;
}

struct Case {
    const char* text;
    std::string result;
};

TEST(WeaveLanguage, ExpandsEveryOperator) {
    // Some results worked out: "6<3" runs up past 8 and wraps to 1, giving 678123; "1234#5" turns
    // by 5 modulo 4, so one character moves to the front; "1234|" leaves out both end characters
    // on the way back, so a repeat does not double them.
    const Case cases[] = {
        {"1-8 -> 400", repeated("12345678", 400)},
        {"8-1", "87654321"},
        {"1<8", "12345678"},
        {"1>8", "18"},
        {"6<3", "678123"},
        {"6<'3", "67812345678123"},
        {"1 -8", "12345678"},
        {"1- 8", "18"},
        {"1234|", "123432"},
        {"12|", "12"},
        {"1234,5678|", "12345678765432"},
        {"1234#1", "4123"},
        {"1234#5", "4123"},
        {"1234`", "4321"},
        {"[12 2 34 1]", "112234"},
        {"[1234 2 5678 1]", "112233445678"},
        {"12:135", "135246"},
        {"1<>4", "1234"},
        {"15<>48", "12343218765678"},
        {"4><1", "4321"},
        {"12~345", "132415"},
        {"abcdef perm 21", "badcfe"},
        {"123 pbox 876", "876"},
        {"12 block 23", "11222"},
        {"1{3}", std::string("1") + char(0x83)},
        {"ABC", "abc"},
        {"12*3", "121212"},
        {"((1-4) rep 2), 8", "123412348"},
        // Concat binds tighter than repeat.
        {"1 rep 2,1", repeated("1", 21)},
        {"1 upto 4", "1234"},
        {"1 UPTO' 2", "1234567812"},
    };
    for (const Case& c : cases) {
        const PatternOutcome r = expand(c.text);
        EXPECT_TRUE(r.ok) << c.text << " failed with " << r.error;
        EXPECT_EQ(r.text, c.result) << c.text;
    }
}

TEST(WeaveLanguage, ReportsEveryError) {
    // The bounds show in pairs: a count of 0 or 1024 after the arrow is an error here, while 1023
    // is accepted in the limits test below.
    const struct {
        const char* text;
        short error;
    } table[] = {
        {"", kPatEmpty},
        {"   ", kPatEmpty},
        {"1234 5678", kPatManyOperands},
        {"1234,", kPatNoLeftWhenReduced},
        {"()", kPatEmptyParens},
        {"(12 34)", kPatManyInParens},
        {"(1234", kPatUnclosed},
        {"1234)", kPatSurplusClose},
        {"1 - 8", kPatEqualDash},
        {"12 block ab", kPatBlockCount},
        {"1234*2x", kPatRepeatNotNumber},
        {"1234*0", kPatRepeatRange},
        {"1234*1020", kPatRepeatRange},
        {"12->0", kPatCountNotNumber},
        {"12->1024", kPatCountNotNumber},
        {"12#x", kPatCountNotNumber},
        {"[12 200]", kPatBracketCount},
        {"[12]", kPatBracketNoCount},
        {"[12 3", kPatBracketChar},
        {"[12\t3]", kPatBracketChar},
        {"-8", kPatNoLeftOperand},
        {"|", kPatNoLeftOperand},
        {"9 pbox 12", kPatPboxPosition},
        {"1|", kPatShortPalindrome},
        {"[12 0] -> 5", kPatEmptyOperand},
        {"[12 0] rev", kPatEmptyOperand},
        {"12$", kPatUnknownChar},
    };
    for (const auto& c : table) {
        const PatternOutcome r = expand(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
    EXPECT_EQ(expand("12$").bad_char, '$');
}

TEST(WeaveLanguage, KeepsEveryResultWithinItsLimit) {
    // Cut results are kept, with the note of their operator.
    const struct {
        const char* text;
        size_t length;
        short note;
    } table[] = {
        {"1-8 -> 1023", 1020, 0},
        {"(1-8->1000),(1-8->1000)", 1020, 0},
        {"1-8*200", 1020, kPatRepeatLong},
        {"(1-8->800)~(1-8->800)", 1020, kPatInterleaveLong},
        {"(1-8->600):12", 1020, kPatTemplateLong},
        {"(1-8->800)|", 1020, kPatPalindromeLong},
        {"1<z", 1020, kPatUpLong},
        {"1>z", 1020, kPatDownLong},
    };
    for (const auto& c : table) {
        const PatternOutcome r = expand(c.text);
        ASSERT_TRUE(r.ok) << c.text << " " << r.error;
        EXPECT_EQ(r.text.size(), c.length) << c.text;
        // A note of 0 in the table means that the notes are not looked at for that text.
        if (c.note) {
            ASSERT_FALSE(r.notes.empty()) << c.text;
            EXPECT_EQ(r.notes.front(), c.note) << c.text;
        }
    }
}

TEST(WeaveLanguage, RefusesTextsPastItsSpaces) {
    EXPECT_EQ(expand(std::string(256, '1')).error, kPatWordLong);
    EXPECT_TRUE(expand(std::string(255, '1')).ok);
    std::string many;
    // 300 pairs of digit and comma and a last digit make 601 tokens, each word far below the 255
    // characters allowed.
    for (int i = 0; i < 300; ++i) many += "1,";
    many += "1";
    EXPECT_EQ(expand(many).error, kPatTokenSpace);
    EXPECT_EQ(expand(std::string(250, '(') + "1").error, kPatFrameSpace);
    // Twelve results of 1,000 characters pass the 10,000 bytes of string space.
    std::string big = "(1-8->1000)";
    for (int i = 0; i < 11; ++i) big += ",(1-8->1000)";
    EXPECT_EQ(expand(big).error, kPatStringSpace);
    std::string bracket = "[";
    for (int i = 0; i < 40; ++i) bracket += "12345678 1 ";
    EXPECT_EQ(expand(bracket + "]").error, kPatBracketLong);
}

TEST(WeaveLanguage, ColoursAndCasesMapAlike) {
    EXPECT_EQ(expand("K -> 3", ".KWROYLGCBPM").text, "kkk");
    std::string a = "kwr", b = "KWR";
    sequence_definition(".KWROYLGCBPM");
    // The bytes are overwritten with their indexes, and a length is passed because these arrays
    // have no terminator.
    UInt8 ia[3], ib[3];
    std::memcpy(ia, a.data(), 3);
    std::memcpy(ib, b.data(), 3);
    string_to_index(ia, 3);
    string_to_index(ib, 3);
    EXPECT_EQ(0, std::memcmp(ia, ib, 3));
    // The leading dot of the alphabet takes no index: K is 0, W is 1 and R is 2, while the dot
    // itself maps to 255 like a character that is absent.
    EXPECT_EQ(ia[0], 0);
    EXPECT_EQ(ia[2], 2);
    UInt8 dot[2] = {'.', 'z'};
    string_to_index(dot, 2);
    EXPECT_EQ(dot[0], 255);
    EXPECT_EQ(dot[1], 255);
}

TEST(WeaveLanguage, BlocksAndAlertsFollowTheOutcome) {
    std::vector<std::pair<short, short>> seen;
    // The alert handler captures nothing, so it reaches the local vector through this static
    // pointer. The handler is removed at the end, before the vector dies.
    static std::vector<std::pair<short, short>>* g = nullptr;
    g = &seen;
    install_pattern_alert([](short context, short message, char) { g->push_back({context, message}); });
    initpats();
    sequence_definition(kShaftAlphabet);
    char* p = getpat("1-4");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "1234");
    // The block returned by getpat belongs to the caller, who has to dispose of it.
    DisposePtr(p);
    EXPECT_EQ(getpat("(1"), nullptr);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(getpat_with_alerts("(1", 40), nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(short(40), short(kPatUnclosed)));
    install_pattern_alert(nullptr);
}

}  // namespace
