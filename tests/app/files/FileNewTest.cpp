// File > New as the program runs it: picked from the menu bar on the screen window, answered in
// the new-picture dialog, or played as a script command; the document of the asked size,
// resolution and paper colour opens in its window.
#include <gtest/gtest.h>

#include "app/workspace/NewPictureDialog.h"
#include "app/workspace/PreferenceRecords.h"
#include "tests/app/startup/ProgramWindowFixture.h"

namespace {

class FileNew : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        new_picture_width_unit = new_picture_height_unit = new_picture_resol_unit = 1;
        new_picture_paper_color = 0xFF336699;
        // The dialog shows sizes in the preferences' unit.
        prefs.units = 1;
    }
    static void ExpectDocument(canvas* c, short width, short height, float resolution) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->width, width);
        EXPECT_EQ(c->height, height);
        EXPECT_FLOAT_EQ(c->resolution, resolution);
        EXPECT_EQ(c->paper_color, 0x336699u);
        ASSERT_TRUE(IsValidWindowPtr(c->window));
        EXPECT_TRUE(IsWindowVisible(c->window));
        EXPECT_EQ(canvas::main_buffer, c);
    }
};

TEST_F(FileNew, APickInTheMenuBarAndTheDialogMakeTheDocumentInItsWindow) {
    DialogAnswerer answers;
    answers.PickMenuItem("File", {"New..."});
    Answer dialog;
    dialog.kind = AskKind::Dialog;
    dialog.itemTexts = {{3, "300"}, {4, "200"}, {5, "150"}};
    dialog.button = 1;
    answers.Then(dialog);
    ClickFileMenu();
    EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
    ASSERT_EQ(buffers.size(), 1u);
    ExpectDocument(buffers.back(), 300, 200, 150.0f);
    EXPECT_EQ(new_picture_width, 300);
    EXPECT_EQ(new_picture_height, 200);
    // The window is on the screen with its paper.
    Settle();
    ScreenPixels shot;
    ASSERT_TRUE(GrabScreen(&shot));
    Rect content;
    GetWindowBounds(buffers.back()->window, kWindowContentRgn, &content);
    EXPECT_EQ(shot.at(content.left + 150, content.top + 100), 0x336699u);

    // The dialog refuses a size outside the pictures the program makes: OK does nothing then,
    // and Cancel makes nothing.
    DialogAnswerer refused;
    Answer big;
    big.kind = AskKind::Dialog;
    big.itemTexts = {{3, "20000"}};
    big.button = 1;
    refused.Then(big).PressButton(AskKind::Dialog, 2);
    TKVStringUTF8 name;
    EXPECT_FALSE(new_picture_size(name));
    EXPECT_EQ(new_picture_width, 300);
}

TEST_F(FileNew, APlayedNewCommandMakesTheDocumentInItsWindow) {
    const std::vector<UInt8> t = ToToken(
        "new width 320 height 240 resolution 96 width_unit 1 height_unit 1 resolution_unit 1 "
        "paper_color red 51 green 102 blue 153");
    ASSERT_FALSE(t.empty());
    ASSERT_TRUE(Run(t, kScriptPlay));
    ASSERT_EQ(buffers.size(), 1u);
    ExpectDocument(buffers.back(), 320, 240, 96.0f);
    const std::vector<UInt8> t3 = ToToken(
        "new_3 \"Study\" width 100 height 50 resolution 72 width_unit 1 height_unit 1 "
        "resolution_unit 1 paper_color red 51 green 102 blue 153 movie 0 frames 1");
    ASSERT_TRUE(Run(t3, kScriptPlay));
    ASSERT_EQ(buffers.size(), 2u);
    ExpectDocument(buffers.back(), 100, 50, 72.0f);
    // Named by the program's numbering, as File > New names it: never the recorded name, and
    // never the name of the window already open.
    const std::string first = buffers.front()->getFileName().StrGet();
    const std::string second = buffers.back()->getFileName().StrGet();
    EXPECT_EQ(first.rfind("Untitled-", 0), 0u) << first;
    EXPECT_EQ(second.rfind("Untitled-", 0), 0u) << second;
    EXPECT_NE(second, first);
}

}  // namespace
