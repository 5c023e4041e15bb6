#include <gtest/gtest.h>

#include "BrushLab/commands/BrushLabCommands.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/PictureSampling.h"
#include "tests/editing/resample/MipServices.h"
#include "editing/resample/PixelLoading.h"
#include "platform/ui/Menus.h"

namespace {

namespace B = Vexlo::Lumivar::BrushLab;
using B::CanvasBackground;

// The service lambdas capture nothing, so the tests steer and observe them through these
// variables. SetUp resets only the two counters.
bool gPickerAnswers = true;
UInt32 gPicked = 0x00123456;
int gRedraws = 0;
int gSettled = 0;
// The source document; the address of this variable serves as the window handle that stands for
// it.
canvas* gSource = nullptr;

class BrushLabBackground : public ::testing::Test {
protected:
    void SetUp() override {
        B::BackgroundServices s;
        s.choose_color = [](UInt32, UInt32& out, const unsigned char*) {
            // The colour is written even when the answer is a cancel, so a command that used it
            // regardless would be caught.
            out = gPicked;
            return gPickerAnswers;
        };
        // Only the address of gSource counts as a live window. Any other handle, such as the
        // address of gRedraws, gives null and plays a closed document.
        s.document_of = [](WindowRef w) { return w == reinterpret_cast<WindowRef>(&gSource) ? gSource : nullptr; };
        s.redraw = [](canvas*) { ++gRedraws; };
        // Stands for what lay over the old background: the refill must cover it.
        s.settle = [](canvas* doc) {
            ++gSettled;
            save_pixel_layer(doc, PictureLayerType(0), 0, 0, 0xFF00FF00);
        };
        B::install_background_services(&s);
        InstallMipServices();
        B::background_state() = B::BackgroundState{};
        B::SetBLUserColor(0x00FF0000);
        gRedraws = 0;
        gSettled = 0;
        // Height comes first: 30 rows by 40 columns.
        pad = make_picture(30, 40, "", 0xFFFFFFFF, false);
        ASSERT_NE(pad, nullptr);
    }
    void TearDown() override {
        B::install_background_services(nullptr);
        RemoveMipServices();
        dispose_picture(pad);
    }
    UInt32 At(short x, short y) { return load_pixel_layer(pad, PictureLayerType(0), x, y); }
    canvas* pad = nullptr;
};

TEST_F(BrushLabBackground, EachCommandPaintsItsBackgroundAndKeepsItForTheClear) {
    B::BrushLabCanvasMenu(B::kBLCheckerboard, pad);
    EXPECT_EQ(B::canvas_background(), CanvasBackground::kCheckerboard);
    EXPECT_EQ(At(0, 0), B::kBLCheckerA);
    // Ten pixels along one axis lands in a square of the other colour; ten along both, at (10,
    // 10), is back on the first.
    EXPECT_EQ(At(10, 0), B::kBLCheckerB);
    EXPECT_EQ(At(10, 10), B::kBLCheckerA);
    EXPECT_EQ(gRedraws, 1);
    // The Clear button refills with what is chosen.
    B::BrushLabCanvasMenu(B::kBLNone, pad);
    EXPECT_EQ(At(10, 0), 0xFFFFFFFFu);
    B::BrushLabCanvasMenu(B::kBLCheckerboard, pad);
    // Code -1 names no background: it repaints the one already chosen, here the checkerboard.
    B::BrushLabCanvasMenu(-1, pad);
    EXPECT_EQ(At(10, 0), B::kBLCheckerB);
    B::BrushLabCanvasMenu(B::kBLColor, pad);
    // The user colour 0x00FF0000 has a zero top byte; painted, it becomes opaque, 0xFFFF0000.
    EXPECT_EQ(At(5, 5), 0xFFFF0000u);
    EXPECT_EQ(pad->paper_color, 0xFFFF0000u);
    // Pattern without a pattern fill shows the colour.
    B::BrushLabCanvasMenu(B::kBLPattern, pad);
    EXPECT_EQ(B::canvas_background(), CanvasBackground::kPattern);
    EXPECT_EQ(B::background_state().fillWith, B::kBLFillPattern);
    EXPECT_EQ(At(5, 5), 0xFFFF0000u);
    // No canvas: nothing.
    B::BrushLabCanvasMenu(B::kBLCheckerboard, nullptr);
    EXPECT_EQ(B::canvas_background(), CanvasBackground::kPattern);
}

TEST_F(BrushLabBackground, AChosenColourWaitsWhileAnotherKindIsShown) {
    B::BrushLabCanvasMenu(B::kBLCheckerboard, pad);
    B::BrushLabCanvasMenu(B::kBLSelectColor, pad);
    EXPECT_EQ(B::GetBLUserColor(), 0x00123456u);
    EXPECT_EQ(At(10, 0), B::kBLCheckerB);
    B::BrushLabCanvasMenu(B::kBLColor, pad);
    EXPECT_EQ(At(10, 0), 0xFF123456u);
    // Shown as the colour: a new choice paints at once; a cancel changes nothing.
    gPicked = 0x00ABCDEF;
    B::BrushLabCanvasMenu(B::kBLSelectColor, pad);
    EXPECT_EQ(At(10, 0), 0xFFABCDEFu);
    gPickerAnswers = false;
    gPicked = 0x00000001;
    B::BrushLabCanvasMenu(B::kBLSelectColor, pad);
    EXPECT_EQ(B::GetBLUserColor(), 0x00ABCDEFu);
    EXPECT_EQ(At(10, 0), 0xFFABCDEFu);
    // SetUp leaves this switch alone, so it has to be set back for the tests that follow.
    gPickerAnswers = true;
    B::BrushLabCanvasMenu(B::kBLNone, pad);
    EXPECT_EQ(B::background_state().color, 0xFFFFFFFFu);
}

TEST_F(BrushLabBackground, AnotherDocumentIsScaledOntoThePadByNearestNeighbour) {
    gSource = make_picture(2, 4, "", 0xFF000000, false);
    ASSERT_NE(gSource, nullptr);
    // Each pixel carries its own place, the column in the second byte and the row in the lowest:
    // column 3, row 1 holds 0x0301.
    for (short x = 0; x < 4; ++x)
        for (short y = 0; y < 2; ++y) save_pixel_layer(gSource, PictureLayerType(0), x, y, 0xFF000000u | UInt32(x << 8 | y));
    B::background_state().imageDocument = reinterpret_cast<WindowRef>(&gSource);
    B::set_brushlab_fill(pad, B::kBLFillColor, CanvasBackground::kImage);
    EXPECT_EQ(B::canvas_background(), CanvasBackground::kImage);
    // 40 x 30 from 4 x 2: columns of 10, rows of 15.
    const UInt32 base = load_pixel_composited(gSource, 0, 0) & 0xFF000000u;
    EXPECT_EQ(At(0, 0) & 0xFFFF, 0x0000u);
    EXPECT_EQ(At(9, 14) & 0xFFFF, 0x0000u);
    // Pad column 10 reads source column 10 * 4 / 40 = 1 while row 14 reads row 14 * 2 / 30 = 0,
    // hence 0x0100. Column 39 and row 15 give 3 and 1.
    EXPECT_EQ(At(10, 14) & 0xFFFF, 0x0100u);
    EXPECT_EQ(At(39, 15) & 0xFFFF, 0x0301u);
    EXPECT_EQ(At(39, 29) & 0xFF000000u, base);
    // A closed document leaves the pad as it was.
    B::background_state().imageDocument = reinterpret_cast<WindowRef>(&gRedraws);
    // The checkerboard goes on first so that an untouched pad can be told from a repainted one.
    B::BrushLabCanvasMenu(B::kBLCheckerboard, pad);
    B::set_brushlab_fill(pad, B::kBLFillColor, CanvasBackground::kImage);
    EXPECT_EQ(At(10, 0), B::kBLCheckerB);
    dispose_picture(gSource);
    gSource = nullptr;
}

// The submenu's item picks its document: one closed since the menu was built, or past the
// items, leaves the pad as it was.
TEST_F(BrushLabBackground, ASubmenuItemMakesItsDocumentThePadsBackground) {
    gSource = make_picture(2, 4, "", 0xFF0000FF, false);
    ASSERT_NE(gSource, nullptr);
    // Items count from 1: item 1 is the closed window and item 2 the live document. Items 3 and 0
    // fall outside the list.
    B::background_state().imageWindows = {reinterpret_cast<WindowRef>(&gRedraws), reinterpret_cast<WindowRef>(&gSource)};
    B::BrushLabCanvasMenu(B::kBLCheckerboard, pad);
    for (short item : {short(1), short(3), short(0)}) {
        B::CMDSetBrushLabBackgroundImage(CMDParams(100, item, false));
        EXPECT_EQ(B::canvas_background(), CanvasBackground::kCheckerboard) << item;
        EXPECT_EQ(At(10, 0), B::kBLCheckerB) << item;
    }
    B::SetBrushLabBackgroundImage(2, pad);
    EXPECT_EQ(B::canvas_background(), CanvasBackground::kImage);
    EXPECT_EQ(B::background_state().imageItem, 2);
    EXPECT_EQ(At(10, 0), load_pixel_composited(gSource, 1, 0));
    dispose_picture(gSource);
    gSource = nullptr;
}

// Of the background-image submenu only the chosen document's item carries the check mark.
TEST_F(BrushLabBackground, OnlyTheChosenDocumentsItemIsChecked) {
    gSource = make_picture(2, 4, "", 0xFF0000FF, false);
    ASSERT_NE(gSource, nullptr);
    // The same window stands in all three places, so the mark has to follow the chosen item
    // number; matching by window would check every item.
    B::background_state().imageWindows = {reinterpret_cast<WindowRef>(&gSource), reinterpret_cast<WindowRef>(&gSource),
                                          reinterpret_cast<WindowRef>(&gSource)};
    constexpr MenuID kImages = 4321;
    static const unsigned char kTitle[] = {6, 'I', 'm', 'a', 'g', 'e', 's'}, kItem[] = {3, 'D', 'o', 'c'};
    MenuRef menu = NewMenu(kImages, kTitle);
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 3; ++i) AppendMenu(menu, kItem);
    InsertMenu(menu, 0);
    B::SetBrushLabBackgroundImage(2, pad);
    for (unsigned short item = 1; item <= 3; ++item) {
        CMDUpdateParams p;
        p.apply = true;
        p.menu = kImages;
        p.item = item;
        B::CMDSetBrushLabBackgroundImageUpdate(p);
        CharParameter mark = 0;
        GetItemMark(menu, item, &mark);
        EXPECT_EQ(mark != 0, item == 2) << item;
    }
    // DeleteMenu only takes the menu out of the menu list; DisposeMenu then releases it.
    DeleteMenu(kImages);
    DisposeMenu(menu);
    dispose_picture(gSource);
    gSource = nullptr;
}

// Every refill of the pad first settles what lies over it, then paints over that.
TEST_F(BrushLabBackground, ARefillSettlesTheLayersFirst) {
    const short codes[] = {B::kBLCheckerboard, B::kBLColor, B::kBLNone, -1};
    for (short code : codes) {
        gSettled = 0;
        B::BrushLabCanvasMenu(code, pad);
        EXPECT_EQ(gSettled, 1) << code;
        EXPECT_NE(At(0, 0), 0xFF00FF00u) << code;
    }
    gSettled = 0;
    B::set_brushlab_fill(nullptr, B::kBLFillColor, CanvasBackground::kNone);
    EXPECT_EQ(gSettled, 0);
}

}  // namespace
