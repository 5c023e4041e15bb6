/*
 * Drives get_sel_rect, the dialog that takes a selection rectangle either as top, left and size or
 * as four corners. The fixture builds a canvas with a window and publishes it through
 * canvas::main_buffer. Each test that expects the dialog queues its replies in a DialogAnswerer
 * before the call, because the dialog runs to its end inside get_sel_rect. The result then comes
 * back three ways: the return value, the Rect and the mode flag, while the answerer records what
 * was asked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SourceTree.h"
#include "app/dialogs/SelectionRectDialog.h"
#include "document/canvas/Canvas.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// A 100 × 80 document in a window, shown at 100 %.
class SelectionRect : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        doc = std::make_unique<canvas>();
        doc->width = 100;
        doc->height = 80;
        // The scale is 16.16 fixed point: 0x10000 is 1.0, and the 0x20000 used further down is
        // 2.0.
        doc->view_scale = 0x10000;
        const Rect bounds{50, 50, 250, 250};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
        doc->window = window;
        canvas::main_buffer = doc.get();
    }
    void TearDown() override {
        // main_buffer is a raw pointer to what doc owns, so it is cleared before doc.reset()
        // destroys the canvas. The canvas likewise drops its window before the window is disposed
        // of.
        canvas::main_buffer = nullptr;
        doc->window = nullptr;
        DisposeWindow(window);
        doc.reset();
        CloseAllResFiles();
        WMResetForTests();
    }
    static Answer Typed(std::vector<std::pair<short, std::string>> texts, short button,
                        std::vector<short> clicks = {}) {
        return TypedAnswer(std::move(texts), button, std::move(clicks));
    }
    std::unique_ptr<canvas> doc;
    WindowRef window = nullptr;
};

}  // namespace

TEST_F(SelectionRect, TheRectangleIsTypedAsItsSizeOrItsCorners) {
    struct Case {
        const char* name;
        bool size_mode;
        std::vector<std::pair<short, std::string>> texts;
        std::vector<short> clicks;
        Rect expected;
        bool expected_mode;
    };
    // Items 3 to 6 are top, left and then either height and width or bottom and right. In the size
    // case 10 + 30 gives bottom 40 and 20 + 40 gives right 60. In the switched case the starting
    // size is 30 by 40, so fields left unconverted would give {1, 2, 30, 40} instead.
    const Case cases[] = {
        {"size", true, {{3, "10"}, {4, "20"}, {5, "30"}, {6, "40"}}, {}, {10, 20, 40, 60}, true},
        {"corners", false, {{3, "5"}, {4, "6"}, {5, "70"}, {6, "90"}}, {}, {5, 6, 70, 90}, false},
        // Switching to corners shows the bottom and right of the size the dialog started with.
        {"switched", true, {}, {8}, {1, 2, 31, 42}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answers;
        answers.Then(Typed(c.texts, 1, c.clicks));
        Rect r{1, 2, 31, 42};
        bool mode = c.size_mode;
        ASSERT_TRUE(get_sel_rect(&r, &mode));
        // Compared as vectors so that a mismatch prints all four sides at once.
        EXPECT_EQ((std::vector<short>{r.top, r.left, r.bottom, r.right}),
                  (std::vector<short>{c.expected.top, c.expected.left, c.expected.bottom,
                                      c.expected.right}));
        EXPECT_EQ(mode, c.expected_mode);
        EXPECT_TRUE(answers.failures().empty());
    }
}

TEST_F(SelectionRect, AnEmptyOrOutsideRectangleKeepsTheDialogOpen) {
    Rect r{0, 0, 10, 10};
    bool mode = false;
    {
        // Bottom equal to top: no message, the dialog stays until cancelled.
        DialogAnswerer answers;
        answers.Then(Typed({{3, "10"}, {4, "0"}, {5, "10"}, {6, "20"}}, 1)).PressButton(AskKind::Dialog, 2);
        EXPECT_FALSE(get_sel_rect(&r, &mode));
        // The same dialog counts twice: once for the refused OK, once for the Cancel that ends it.
        EXPECT_EQ(answers.asked().size(), 2u);
        EXPECT_EQ(answers.pending(), 0u);
    }
    {
        // At 100 % the right side may not reach the picture's right bound.
        DialogAnswerer answers;
        answers.Then(Typed({{3, "0"}, {4, "0"}, {5, "10"}, {6, "100"}}, 1))
            .PressButton(AskKind::Alert, 1)
            .PressButton(AskKind::Dialog, 2);
        EXPECT_FALSE(get_sel_rect(&r, &mode));
        // Dialog, alert, dialog again. This must be an ASSERT because the next line indexes the
        // list.
        ASSERT_EQ(answers.asked().size(), 3u);
        EXPECT_EQ(answers.asked()[1].title, "stop alert 140");
    }
    // Zoomed in, a screen pixel covers less than a picture pixel: the bound itself is allowed.
    doc->view_scale = 0x20000;
    DialogAnswerer answers;
    // The same numbers that were refused above; only the scale differs.
    answers.Then(Typed({{3, "0"}, {4, "0"}, {5, "10"}, {6, "100"}}, 1));
    EXPECT_TRUE(get_sel_rect(&r, &mode));
    EXPECT_EQ((std::vector<short>{r.top, r.left, r.bottom, r.right}),
              (std::vector<short>{0, 0, 10, 100}));
    EXPECT_TRUE(answers.failures().empty());
}

TEST_F(SelectionRect, WithoutADocumentWindowNoDialogOpens) {
    canvas::main_buffer = nullptr;
    // No reply is queued, since none should be needed.
    DialogAnswerer answers;
    Rect r{0, 0, 10, 10};
    bool mode = true;
    EXPECT_FALSE(get_sel_rect(&r, &mode));
    EXPECT_TRUE(answers.asked().empty());
}
