// Splits a text at any of a set of delimiter characters: runs of delimiters give no empty
// tokens, and every other character (spaces too) belongs to the tokens.
#pragma once

#include <string>
#include <vector>

namespace Vexlo::Lumivar::Framework::String {

template <typename Char>
class Tokenizer {
public:
    using Text = std::basic_string<Char>;

    Tokenizer(Text text, Text delimiters)
        : mText(std::move(text)), mDelimiters(std::move(delimiters)), mEnd(mText.size()) {}

    bool isDelimiter(Char ch) const { return mDelimiters.find(ch) != Text::npos; }

    // The next token; empty when only delimiters remain. The position stays on the delimiter
    // that ended it.
    Text getNextToken() {
        while (mPosition < mEnd && isDelimiter(mText[mPosition])) ++mPosition;
        const size_t start = mPosition;
        while (mPosition < mEnd && !isDelimiter(mText[mPosition])) ++mPosition;
        return mText.substr(start, mPosition - start);
    }

    // Every token from the start, the position kept; the number of tokens.
    size_t getTokens(std::vector<Text>& out) {
        const size_t kept = mPosition;
        mPosition = 0;
        out.clear();
        for (Text token = getNextToken(); !token.empty(); token = getNextToken())
            out.push_back(token);
        mPosition = kept;
        return out.size();
    }

private:
    Text mText;
    Text mDelimiters;
    size_t mPosition = 0;
    size_t mEnd;
};

}  // namespace Vexlo::Lumivar::Framework::String
