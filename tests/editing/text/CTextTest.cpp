#include "editing/text/CText.h"

#include <gtest/gtest.h>

namespace {

// A character beyond U+FFFF is kept as its surrogate pair, and the caret and deletion step over
// it whole, never leaving half of it.
TEST(CText, CharactersBeyondTheBasicPlaneAreKeptAndSteppedOverWhole) {
    CText t;
    for (UInt32 c : {UInt32('a'), UInt32(0x1F600), UInt32(0xE9), UInt32(0xD800)}) t.InsertCharacter(c);
    EXPECT_EQ(t.characters, (std::u16string{u'a', 0xD83D, 0xDE00, 0xE9, 0xFFFD}));
    EXPECT_EQ(t.caret, 5u);
    t.MoveCaret(28, false);
    t.MoveCaret(28, false);
    EXPECT_EQ(t.caret, 3u);
    t.MoveCaret(28, true);
    EXPECT_EQ(t.caret, 1u);
    EXPECT_EQ(t.anchor, 3u);
    t.MoveCaret(29, false);
    EXPECT_EQ(t.caret, 3u);
    t.DeleteCharacter();
    EXPECT_EQ(t.characters, (std::u16string{u'a', 0xE9, 0xFFFD}));
    EXPECT_EQ(t.caret, 1u);
}

}  // namespace

namespace {

// The fill and shadow colours are the text's own, changed in place through the addresses
// handed out; slant and width ratio read as the text holds them.
TEST(CText, FillsAreItsOwnAndSlantAndRatioReadBack) {
    CText t;
    EXPECT_EQ(t.GetFill(), &t.fill);
    EXPECT_EQ(t.GetShadowFill(), &t.shadowFill);
    EXPECT_NE(t.GetFill(), t.GetShadowFill());
    t.GetFill()->Put(0x00112233u);
    EXPECT_EQ(t.fill.Get(), 0x00112233u);
    EXPECT_DOUBLE_EQ(t.GetRatio(), 1.0);
    t.slant = 0.25f;
    t.ratio = 1.5f;
    EXPECT_DOUBLE_EQ(t.GetSlant(), 0.25);
    EXPECT_DOUBLE_EQ(t.GetRatio(), 1.5);
}

}  // namespace
