// The preview control: a small picture centred and not panned, a wide one panned on its wide
// axis only and stopped at its edges (a drag that moves nothing draws nothing), and the
// temporary files numbered from 1, created exclusively in the folder.
#include "palettes/classic/PreviewControl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "platform/events/EventTestSupport.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class Recording : public CPreviewCtrl {
public:
    Recording() {
        view_rect = Rect{10, 20, 110, 220};  // 200 x 100 at (20, 10)
        view_width = 200;
        view_height = 100;
    }
    void DrawPreview(PixMapHandle, const Rect& s, const Rect& d) override {
        source = s;
        destination = d;
        ++draws;
    }
    // Without a dialog UpdatePreview draws nothing: the rectangles as it would pass them.
    void UpdatePreview() override {
        Rect s, d;
        PreviewRects(s, d);
        DrawPreview(nullptr, s, d);
    }
    Rect source{}, destination{};
    int draws = 0;
};

std::vector<short> R(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST(PreviewControl, ASmallPictureIsCentredAndTakesNoClick) {
    Recording c;
    c.SetImageInfo(100, 50);
    EXPECT_FALSE(c.bIsHandEnabled());
    EXPECT_FALSE(c.OnMouseDown(60, 40));
    c.UpdatePreview();
    EXPECT_EQ(R(c.source), (std::vector<short>{0, 0, 100, 50}));
    EXPECT_EQ(R(c.destination), (std::vector<short>{70, 35, 170, 85}));
}

TEST(PreviewControl, AWidePicturePansAcrossOnlyAndStopsAtItsEdges) {
    Recording c;
    c.SetImageInfo(600, 80);
    ASSERT_TRUE(c.bIsHandEnabled());
    EXPECT_FALSE(c.OnMouseDown(5, 40));  // outside the view
    ASSERT_TRUE(c.OnMouseDown(100, 50));
    // Far to the right and down: the left edge of the picture reaches the view's, no further;
    // vertically the picture stays centred.
    c.OnMouseMove(900, 300);
    EXPECT_EQ(c.center_h, 300);
    EXPECT_EQ(c.center_v, 50);
    EXPECT_EQ(R(c.source), (std::vector<short>{0, 0, 200, 80}));
    EXPECT_EQ(R(c.destination), (std::vector<short>{20, 20, 220, 100}));
    const int draws = c.draws;
    c.OnMouseMove(950, 320);  // past the edge: nothing moves, nothing is drawn
    EXPECT_EQ(c.draws, draws);
    c.OnMouseMove(-2000, 0);
    EXPECT_EQ(c.center_h, 200 - 300);
    EXPECT_EQ(R(c.source), (std::vector<short>{400, 0, 600, 80}));
    c.OnMouseUp();
    EXPECT_FALSE(c.dragging);
}

// The hand takes a press on the view's edges too, and none beside them.
TEST(PreviewControl, TheHandTakesPressesWithinTheViewAndOnItsEdges) {
    const struct {
        short h, v;
        bool taken;
    } cases[] = {{20, 10, true},   {220, 50, true},  {120, 110, true}, {220, 110, true},
                 {220, 300, false}, {500, 110, false}, {19, 50, false}, {120, 111, false}};
    for (const auto& c : cases) {
        Recording r;
        r.SetImageInfo(600, 400);
        EXPECT_EQ(r.OnMouseDown(c.h, c.v), c.taken) << c.h << ", " << c.v;
        EXPECT_EQ(r.dragging, c.taken) << c.h << ", " << c.v;
    }
}

TEST(PreviewControl, TemporaryFilesTakeTheNextFreeNumberAndNeverOpenAnExistingOne) {
    TestTempFolder folder;
    std::ofstream(folder / "PreviewTmpFile1.tmp") << "kept";
    // A planted link is passed by, not followed.
    ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / "PreviewTmpFile2.tmp").c_str()), 0);
    std::string path;
    ASSERT_EQ(CPreviewCtrl::GetTempFileIn(folder.path(), path), noErr);
    EXPECT_EQ(path, folder / "PreviewTmpFile3.tmp");
    struct stat st{};
    EXPECT_NE(lstat((folder / "elsewhere").c_str(), &st), 0);
    std::ifstream kept(folder / "PreviewTmpFile1.tmp");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(CPreviewCtrl::GetTempFileIn(folder / "missing", path), ioErr);
}

// A large picture in a dialog's item panned by the hand: a press, a drag to the left and the
// release, injected, move the picture's centre with the pointer and draw it at each step.
class PreviewInDialog : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override {
        CloseAllResFiles();
        EventsFixture::TearDown();
    }
};

class DrawnPreview : public CPreviewCtrl {
public:
    void DrawPreview(PixMapHandle dest, const Rect& s, const Rect&) override {
        if (dest) sources.push_back(s);
    }
    std::vector<Rect> sources;
};

TEST_F(PreviewInDialog, TheHandPansALargePictureWithThePointer) {
    DialogRef d = GetNewDialog(3101, nullptr, reinterpret_cast<WindowRef>(-1));
    ASSERT_NE(d, nullptr);
    ShowWindow(GetDialogWindow(d));
    DrawnPreview c;
    c.SetParentCtrl(d, 10);
    EXPECT_EQ(c.view_width, 320);
    EXPECT_EQ(c.view_height, 178);
    c.SetImageInfo(1600, 1200);
    c.UpdatePreview();
    ASSERT_EQ(c.sources.size(), 1u);
    EXPECT_EQ(R(c.sources[0]), (std::vector<short>{640, 511, 960, 689}));
    const Rect content = ContentOf(GetDialogWindow(d));
    const Point down{short(content.top + 100), short(content.left + 170)};
    FeedMouse(kEventMouseDown, down.h, down.v);
    FeedMouse(kEventMouseDragged, short(down.h - 40), short(down.v - 10));
    FeedMouse(kEventMouseDragged, short(down.h - 100), short(down.v - 30));
    FeedMouse(kEventMouseUp, short(down.h - 100), short(down.v - 30));
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
    EXPECT_TRUE(c.DoPreviewMouse(&e));
    EXPECT_FALSE(c.dragging);
    EXPECT_EQ(c.center_h, 160 - 100);
    EXPECT_EQ(c.center_v, 89 - 30);
    ASSERT_GE(c.sources.size(), 2u);
    // The picture follows the hand: its part in view moved right and down by the drag.
    EXPECT_EQ(R(c.sources.back()), (std::vector<short>{740, 541, 1060, 719}));
    // A click outside the view is not taken.
    FeedMouse(kEventMouseDown, short(content.left + 2), short(content.top + 2));
    FeedMouse(kEventMouseUp, short(content.left + 2), short(content.top + 2));
    ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
    EXPECT_FALSE(c.DoPreviewMouse(&e));
    DisposeDialog(d);
}

}  // namespace
