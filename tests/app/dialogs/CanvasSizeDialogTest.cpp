// The Canvas Size dialog: a dialog that cannot be made says so and changes nothing.
#include "app/dialogs/CanvasSizeDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoFixture.h"
#include "editing/transform/CanvasSize.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class CanvasSizeDialog : public UndoTest {
protected:
    void TearDown() override {
        CloseAllResFiles();
        UndoTest::TearDown();
    }
};

TEST_F(CanvasSizeDialog, ADialogThatCannotBeMadeShowsItsAlertAndGivesNoMargins) {
    SetScreenSize(1024, 768, 22);
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    // A file over the program's holds the dialog's template pointing at an item list that is
    // nowhere, so the dialog cannot be made while the alert's template is still found.
    Handle shipped = GetResource(FOUR_CHAR_CODE("DLOG"), 163);
    ASSERT_NE(shipped, nullptr);
    ASSERT_GE(GetHandleSize(shipped), 20);
    std::vector<char> broken(*shipped, *shipped + GetHandleSize(shipped));
    WriteBigEndian16(broken.data() + 18, 32001);
    TestTempFolder tmp;
    const ResFileRefNum over = CreateResourceFileForTest(tmp.path(), "Broken.rsrc");
    ASSERT_NE(over, kResFileNotOpened);
    Handle h = NewHandle(Size(broken.size()));
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, broken.data(), broken.size());
    UseResFile(over);
    AddResource(h, FOUR_CHAR_CODE("DLOG"), 163, reinterpret_cast<ConstStr255Param>("\x06" "broken"));

    canvas* doc = Doc(8, 8, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    DialogAnswerer answers;
    answers.PressButton(AskKind::Alert, 1);
    CanvasMargins margins{};
    EXPECT_FALSE(canvas_size_dialog(doc, &margins));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "stop alert 217");
    CloseResFile(over);
}

}  // namespace
