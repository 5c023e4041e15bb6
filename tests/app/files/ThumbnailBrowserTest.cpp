#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/files/OpenFileArea.h"
#include "app/files/ThumbnailBrowser.h"
#include "app/hosts/DocumentWindowServices.h"
#include "fileio/documents/FileKinds.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/nav/Navigation.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// A 1024 × 768 screen with a 22-pixel menu bar: the browser takes 7 columns of 4 rows, its
// content at (59, 50).
constexpr short kScreenLeft = 59, kScreenTop = 50;

class ThumbnailBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_document_file_kinds();
        const std::vector<char> gif = {'G', 'I', 'F', '8', '9', 'a', 100, 0, 50, 0};
        for (const std::string& name : names)
            std::ofstream(folder / name, std::ios::binary).write(gif.data(), std::streamsize(gif.size()));
        std::ofstream(folder / "notes.txt") << "not a picture";
    }
    void TearDown() override {
        install_file_kind_services(nullptr);
        CloseAllResFiles();
        WMResetForTests();
    }
    // A press and release at the middle of the grid's cell (row, column), queued.
    static void click_cell(short row, short column) {
        const Point at{short(kScreenTop + 1 + row * 161 + 80), short(kScreenLeft + 1 + column * 127 + 63)};
        PostEventRecord(EventRecord{mouseDown, 0, UInt32(TickCount()), at, 0});
        PostEventRecord(EventRecord{mouseUp, 0, UInt32(TickCount()), at, 0});
    }
    static void key(char c) {
        PostEventRecord(EventRecord{keyDown, UInt64(UInt8(c)), UInt32(TickCount()), {0, 0}, 0});
    }
    TestTempFolder folder;
    // Sorted: B.gif, a.gif, then the long name.
    const std::vector<std::string> names = {std::string(240, 'x') + ".gif", "a.gif", "B.gif"};
};

}  // namespace

// The preview keeps its proportions: its longer side fills the box inset by a pixel, the other
// is centred.
TEST(ThumbnailBrowserGeometry, ThePreviewFillsItsBoxAlongItsLongerSide) {
    const Rect p{10, 20, 130, 140};
    struct Case {
        short w, h;
        Rect expected;
    } cases[] = {
        {200, 100, {41, 21, 101, 139}},  // 118 wide, 60 tall, 30 below the inset box's top
        {100, 200, {11, 51, 129, 111}},
        {64, 64, {11, 21, 131, 139}},  // 120 tall from the inset top: the label covers the rest
        {0, 0, {11, 21, 129, 139}},
    };
    for (const Case& c : cases) {
        const Rect b = browse_preview_box(p, c.w, c.h);
        EXPECT_EQ((std::vector<short>{b.top, b.left, b.bottom, b.right}),
                  (std::vector<short>{c.expected.top, c.expected.left, c.expected.bottom, c.expected.right}))
            << c.w << " x " << c.h;
    }
    short w = 0, h = 0;
    get_browse_size(&w, &h);
    EXPECT_EQ(w, 127);
    EXPECT_EQ(h, 161);
}

// The grid lists the pictures by name byte by byte; Return with nothing selected does nothing,
// Escape cancels; a double click on a file chooses it, its long name whole.
TEST_F(ThumbnailBrowser, TheGridIsSortedAndADoubleClickChoosesTheWholeName) {
    {
        DialogAnswerer answers;
        answers.AnswerByInput(AskKind::Dialog);
        key('\r');
        key(27);
        std::string name = "left";
        EXPECT_FALSE(thumbnail_browser(folder.path(), &name, false));
        EXPECT_TRUE(name.empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].detail, "dialog 61");
        EXPECT_TRUE(answers.failures().empty());
    }
    {
        DialogAnswerer answers;
        answers.AnswerByInput(AskKind::Dialog);
        click_cell(0, 2);
        click_cell(0, 2);
        std::string name;
        EXPECT_TRUE(thumbnail_browser(folder.path(), &name, false));
        EXPECT_EQ(name, names[0]);
        EXPECT_EQ(thumbnail_browser_dialog(), nullptr);
    }
    {
        // A click selects; Return opens it.
        DialogAnswerer answers;
        answers.AnswerByInput(AskKind::Dialog);
        click_cell(0, 0);
        key('\r');
        std::string name;
        EXPECT_TRUE(thumbnail_browser(folder.path(), &name, false));
        EXPECT_EQ(name, "B.gif");
    }
    {
        // A double click on an empty cell chooses nothing; with native only nothing is listed,
        // and Open stays disabled.
        DialogAnswerer answers;
        answers.AnswerByInput(AskKind::Dialog);
        click_cell(0, 4);
        click_cell(0, 4);
        key(27);
        std::string name;
        EXPECT_FALSE(thumbnail_browser(folder.path(), &name, false));
        answers.PressButton(AskKind::Dialog, 1);
        EXPECT_FALSE(thumbnail_browser(folder.path(), &name, true));
        ASSERT_EQ(answers.failures().size(), 1u);
        EXPECT_NE(answers.failures()[0].find("item 1 cannot be chosen"), std::string::npos);
    }
}

// The Open dialog's Browse button shows the folder the dialog shows; the file double-clicked in
// the grid is what the Open dialog chooses.
TEST_F(ThumbnailBrowser, TheOpenDialogsBrowseButtonChoosesTheFileDoubleClicked) {
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreateGetFileDialog(nullptr, nullptr, open_area_events, nullptr, nullptr, nullptr,
                                     &dialog),
              noErr);
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.path().c_str()), &ref, nullptr), noErr);
    AEDesc where;
    ASSERT_EQ(AECreateDesc(typeFSRef, &ref, sizeof ref, &where), noErr);
    ASSERT_EQ(NavCustomControl(dialog, kNavCtlSetLocation, &where), noErr);
    AEDisposeDesc(&where);
    reset_open_area(true);
    DialogAnswerer answers;
    // The area's third item is the Browse button.
    answers.Then(Answer{AskKind::GetFile, {}, {}, {}, 0, false, {}, {3}}).AnswerByInput(AskKind::Dialog);
    click_cell(0, 1);
    click_cell(0, 1);
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionOpen);
    NavReplyRecord reply;
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    long count = 0;
    AECountItems(&reply.selection, &count);
    ASSERT_EQ(count, 1);
    FSRef chosen;
    AEGetNthPtr(&reply.selection, 1, typeFSRef, nullptr, nullptr, &chosen, sizeof chosen, nullptr);
    EXPECT_EQ(std::string(chosen.path), folder / "a.gif");
    NavDisposeReply(&reply);
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[1].detail, "dialog 61");
    EXPECT_NE(answers.asked()[1].outcome.find("accepted by custom item 3"), std::string::npos)
        << answers.asked()[1].outcome;
    EXPECT_TRUE(answers.failures().empty());
    NavDialogDispose(dialog);
}
