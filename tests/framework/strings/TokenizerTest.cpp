/*
 * Checks that Tokenizer splits wide text at any character of a delimiter set, either all at once
 * into a vector or token by token, and that the first way does not move the place of the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/strings/Tokenizer.h"

using Vexlo::Lumivar::Framework::String::Tokenizer;

TEST(Tokenizer, SplitsAtAnyDelimiterWithoutEmptyTokensKeepingSpaces) {
    struct Case {
        std::wstring text;
        std::vector<std::wstring> tokens;
    };
    const Case cases[] = {
        {L"Red;;Green, Blue", {L"Red", L"Green", L" Blue"}},
        {L";;,:;", {}},
        {L"", {}},
        {L":one:", {L"one"}},
    };
    for (const Case& c : cases) {
        Tokenizer<wchar_t> t(c.text, L";:,");
        // The vector starts with an entry, so the comparison also shows that getTokens replaces
        // old contents instead of appending to them.
        std::vector<std::wstring> out{L"stale"};
        EXPECT_EQ(t.getTokens(out), c.tokens.size()) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(out, c.tokens);
    }
}

TEST(Tokenizer, StepsTokenByTokenAndGettingAllKeepsThePlace) {
    Tokenizer<wchar_t> t(L"a,b,c", L",");
    EXPECT_TRUE(t.isDelimiter(L','));
    EXPECT_FALSE(t.isDelimiter(L'a'));
    EXPECT_EQ(t.getNextToken(), L"a");
    std::vector<std::wstring> all;
    EXPECT_EQ(t.getTokens(all), 3u);
    EXPECT_EQ(t.getNextToken(), L"b");
    EXPECT_EQ(t.getNextToken(), L"c");
    EXPECT_EQ(t.getNextToken(), L"");
}
