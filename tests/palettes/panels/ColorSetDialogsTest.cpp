// The colour set's searches and dialogs: the nearest entry (the first of equal distances), the
// name search (the shortest name holding the text, case-sensitive), Find Color answered by
// name and by colour, and the swatch-size dialog kept on OK, taken back on Cancel, with typed
// sizes outside 4 to 64 ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "palettes/PaletteFixture.h"
#include "palettes/panels/ColorSetDialogs.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

void make_set(const std::vector<std::pair<UInt32, std::string>>& entries, short width = 16, short height = 16) {
    ParsedColorSet set;
    set.layout.width = width, set.layout.height = height;
    for (const auto& [c, name] : entries) {
        ParsedColorSet::Entry e;
        e.color = c;
        e.alt_color = 0xFFFFFFFF;
        e.name = name;
        set.entries.push_back(e);
    }
    ASSERT_TRUE(replace_color_set(set));
}

TEST(ColorSetDialogs, SearchesFindTheNearestAndTheShortestName) {
    make_set({{0xFF0000, "Dark red"}, {0xFFFF00, "red"}, {0xFF0000, "Red"}, {0x000000, "Redder red"}});
    bool exact = false;
    // Orange: 16384 from red, 16129 from yellow.
    EXPECT_EQ(lookup_color2(0xFF8000, &exact), 1);
    EXPECT_FALSE(exact);
    // Two entries at distance 0: the first.
    EXPECT_EQ(lookup_color2(0xFF0000, &exact), 0);
    EXPECT_TRUE(exact);
    EXPECT_EQ(find_color_by_name("red"), 1);
    EXPECT_EQ(find_color_by_name("Red"), 2);
    EXPECT_EQ(find_color_by_name(""), 1);
    EXPECT_EQ(find_color_by_name("blue"), -1);
    make_set({});
    EXPECT_EQ(lookup_color2(0xFF0000, &exact), -1);
    EXPECT_FALSE(exact);
}

// The dialogs as the program's resources lay them out.
class ColorSetDialogBoxes : public PaletteFixture {
protected:
    void SetUp() override {
        PaletteFixture::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override {
        CloseAllResFiles();
        PaletteFixture::TearDown();
    }
};

TEST_F(ColorSetDialogBoxes, FindColorMakesTheFoundEntryCurrentAndShowsIt) {
    make_set({{0x112233, "Moss green"}, {0x445566, "Slate"}, {0x778899, "Green"}});
    color_set_selected_entry() = -1;
    make_primary_active(true);
    {
        DialogAnswerer answers;
        // Typed into the name field (which searches by name), searched, then OK.
        answers.Then(TypedAnswer({{5, "Gre"}}, 1, {6}));
        find_color();
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        // OK waits for a match; the search goes by the current colour at first.
        const std::vector<std::string>& shown = answers.asked()[0].lines;
        EXPECT_NE(std::find(shown.begin(), shown.end(), "1 button \"OK\" (disabled)"), shown.end());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "4 radio button \"Find the current color\" [x]"), shown.end());
    }
    EXPECT_EQ(fore_rgb_color & 0xFFFFFF, 0x778899u);
    EXPECT_EQ(color_set_selected_entry(), 2);
    {
        // By the active colour: the nearest entry.
        set_color_rgb(0x404050, false);
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {6}));
        find_color();
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(fore_rgb_color & 0xFFFFFF, 0x445566u);
    EXPECT_EQ(color_set_selected_entry(), 1);
    {
        // OK before a match does nothing; Cancel leaves the colour.
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{5, "Nothing"}}, 2, {6, 1}));
        find_color();
    }
    EXPECT_EQ(fore_rgb_color & 0xFFFFFF, 0x445566u);
}

TEST_F(ColorSetDialogBoxes, SwatchSizeKeptOnOkAndTakenBackOnCancel) {
    make_set({{0x010203, "A"}}, 16, 24);
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{6, "20"}, {8, "99"}}, 1));
        customize_swatch_size();
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(color_set_layout().width, 20);
    EXPECT_EQ(color_set_layout().height, 24);  // 99 is no size
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{6, "4"}, {8, "64"}}, 2, {3}));
        customize_swatch_size();
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(color_set_layout().width, 20);
    EXPECT_EQ(color_set_layout().height, 24);
}

}  // namespace
