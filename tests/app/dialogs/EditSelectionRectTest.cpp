// A rectangle selection retyped in the numeric dialog becomes the selection.
#include <gtest/gtest.h>

#include <vector>

#include "app/dialogs/SelectionRectDialog.h"
#include "app/files/FileCommands.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "tests/support/platform/Answerer.h"
#include "tests/app/startup/ProgramWindowFixture.h"
#include "window/document/DocumentCreation.h"

namespace {

class EditSelectionRect : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        const new_picture_request r{100, 80, 72.0, 1, 1, 1, 0xFFFFFFFF, 0};
        doc = file_command_services().new_file(r, nullptr);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
    }
    void TearDown() override {
        // This fixture's documents are closed without the selection's document services, which
        // free a closed document's paths in the program.
        if (doc && doc->friskets.next) free_frisket_queue(&doc->friskets);
        // The paths the selection's undo steps keep go with them, whichever services an earlier
        // test left installed.
        const DocumentServices kept = document_services();
        DocumentServices s = kept;
        s.free_frisket_queue = free_frisket_queue;
        install_document_services(&s);
        close_all_documents(false);
        install_document_services(&kept);
        ProgramWindowTest::TearDown();
    }
    std::vector<short> Selection() const {
        const Rect& s = doc->selection_rect;
        return {s.top, s.left, s.bottom, s.right};
    }
    canvas* doc = nullptr;
};

}  // namespace

TEST_F(EditSelectionRect, TheTypedRectangleBecomesTheSelectionAndACancelKeepsIt) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 50, 80}, 0, true));
    {
        // The dialog opens on the size: top, left, height and width.
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{3, "5"}, {4, "6"}, {5, "30"}, {6, "40"}}, 1));
        EXPECT_TRUE(edit_rectangular_selection(doc));
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(Selection(), (std::vector<short>{5, 6, 35, 46}));
    bool is_rect = false;
    EXPECT_TRUE(is_selection(doc, &is_rect));
    EXPECT_TRUE(is_rect);
    EXPECT_TRUE(in_a_selection(doc, Point{20, 40}, nullptr));
    EXPECT_FALSE(in_a_selection(doc, Point{45, 70}, nullptr));
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 2);
        EXPECT_FALSE(edit_rectangular_selection(doc));
    }
    EXPECT_EQ(Selection(), (std::vector<short>{5, 6, 35, 46}));
    // With no plain rectangle selected no dialog opens.
    do_selection_none(doc);
    DialogAnswerer answers;
    EXPECT_FALSE(edit_rectangular_selection(doc));
    EXPECT_TRUE(answers.asked().empty());
}
