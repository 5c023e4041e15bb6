/*
 * Draws theme controls into small pixel ports and compares chosen pixels with expected colours,
 * along with the rectangles, colours and error codes the theme calls return. Most button cases are
 * table rows: Check draws a row on its own port, then reads back that row's probes. The remaining
 * tests call the theme functions directly, because they look at bounds, returned colours,
 * callbacks or one drawing laid over another. The drawing calls take no port argument, so a
 * QDTestPort is constructed before them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/qd/QDRects.h"
#include "platform/ui/Appearance.h"
#include "tests/platform/qd/QDTestPort.h"

namespace {

// Colours are 0xRRGGBB. kW is both the untouched port and the light edge or interior of some
// controls, so a white probe outside the bounds means nothing was drawn there. kFrameOff and
// kPressed share a value; the probe's position tells which one is meant. Black ink is written as
// plain 0 in the tables.
constexpr UInt32 kW = 0xFFFFFF, kFrame = 0x505050, kFrameOff = 0xA8A8A8, kFace = 0xE0E0E0,
                 kFaceOff = 0xF0F0F0, kPressed = 0xA8A8A8, kShade = 0xB4B4B4, kFocus = 0x5B8BD8,
                 kInkOff = 0x808080;

struct Probe {
    // Horizontal comes first here, the reverse of Rect, which runs top, left, bottom, right, and
    // of Point, which is v then h.
    short h, v;
    UInt32 rgb;
};

struct Case {
    const char* what;
    ThemeButtonKind kind;
    // Filled in the order state, value, adornment.
    ThemeButtonDrawInfo info;
    Rect bounds;
    std::vector<Probe> probes;
};

// The ASSERT leaves only this function: a failed draw skips the remaining rows, but the calling
// test carries on after Check. A wrong pixel is reported and the next probe still runs.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A new port per row keeps one case's pixels from satisfying another's probes. It is 64
        // wide and 24 high, so bounds, rings and probes in the tables must fit inside that.
        QDTestPort port(64, 24);
        ASSERT_EQ(DrawThemeButton(&c.bounds, c.kind, &c.info), noErr) << c.what;
        for (const Probe& p : c.probes)
            EXPECT_EQ(port.at(p.h, p.v), p.rgb) << c.what << " at " << p.h << "," << p.v;
    }
}

TEST(ThemeDrawing, PushAndBevelButtonsInEveryState) {
    // Right and bottom are exclusive, so the button covers columns 2 to 41 and rows 2 to 21; (41,
    // 21) is its last pixel and (42, 12) is already outside.
    const Rect b{2, 2, 22, 42};
    // Inside the one-pixel frame an active button has a white edge at top left and a shaded one at
    // row 20 and column 40; pressed, it is a single flat colour. The default adornment thickens
    // the frame inwards, moving the white corner from (3, 3) to (4, 4). Focus goes outwards
    // instead: two pixels, at 0 and 1 on the left and up to column 43 on the right, leaving column
    // 44 white.
    Check({
        {"push active", kThemePushButton, {kThemeStateActive, 0, 0}, b,
         {{1, 1, kW}, {2, 2, kFrame}, {41, 21, kFrame}, {3, 3, kW}, {22, 12, kFace}, {22, 20, kShade},
          {40, 12, kShade}, {42, 12, kW}}},
        {"push pressed", kThemePushButton, {kThemeStatePressed, 0, 0}, b,
         {{2, 2, kFrame}, {3, 3, kPressed}, {22, 12, kPressed}, {22, 20, kPressed}}},
        {"push inactive", kThemePushButton, {kThemeStateInactive, 0, 0}, b,
         {{2, 2, kFrameOff}, {3, 3, kFaceOff}, {22, 12, kFaceOff}}},
        // The lower half of a pair of arrows held has no meaning for a push button.
        {"push pressed down", kThemePushButton, {kThemeStatePressedDown, 0, 0}, b,
         {{3, 3, kW}, {22, 12, kFace}}},
        {"push default", kThemePushButton, {kThemeStateActive, 0, kThemeAdornmentDefault}, b,
         {{2, 2, kFrame}, {3, 3, kFrame}, {4, 4, kW}, {22, 12, kFace}}},
        {"push focused", kThemePushButton, {kThemeStateActive, 0, kThemeAdornmentFocus}, b,
         {{0, 0, kFocus}, {1, 1, kFocus}, {2, 2, kFrame}, {43, 22, kFocus}, {44, 12, kW}}},
        {"small bevel off", kThemeSmallBevelButton, {kThemeStateActive, kThemeButtonOff, 0}, b,
         {{2, 2, kFrame}, {3, 3, kW}, {22, 12, kFace}}},
        {"small bevel on", kThemeSmallBevelButton, {kThemeStateActive, kThemeButtonOn, 0}, b,
         {{2, 2, kFrame}, {3, 3, kShade}, {22, 12, kShade}}},
        {"bevel on pressed", kThemeBevelButton, {kThemeStatePressed, kThemeButtonOn, 0}, b,
         {{22, 12, kPressed}}},
        // A push button is never drawn on.
        {"push on", kThemePushButton, {kThemeStateActive, kThemeButtonOn, 0}, b, {{22, 12, kFace}}},
    });
}

TEST(ThemeDrawing, CheckBoxesAndRadiosCarryTheirMarks) {
    // The mark is centred vertically: (20 - 14) / 2 = 3 gives the top row, and it sits against the
    // left edge.
    const Rect b{0, 0, 20, 60};  // the 14-pixel mark square is {3, 0, 17, 14}
    // Small marks are 12 pixels, so their top is (20 - 12) / 2 = 4 and their last pixel (11, 15).
    // Right-to-left puts the square against the right edge, from 60 - 14 = 46 to 59. The focus
    // ring surrounds the mark square, not the whole bounds: with the square ending at column 17,
    // the ring reaches 19 and 20 stays white. A mixed mark is a bar on rows 9 and 10. The radio's
    // corner (0, 3) stays white because its outline is round.
    Check({
        {"check off", kThemeCheckBox, {kThemeStateActive, kThemeButtonOff, 0}, b,
         {{0, 3, kFrame}, {13, 16, kFrame}, {0, 2, kW}, {1, 4, kW}, {3, 10, kW}, {14, 10, kW}}},
        {"check on", kThemeCheckBox, {kThemeStateActive, kThemeButtonOn, 0}, b,
         {{3, 10, 0}, {5, 13, 0}, {10, 7, 0}, {1, 4, kW}, {10, 12, kW}}},
        {"check mixed", kThemeCheckBox, {kThemeStateActive, kThemeButtonMixed, 0}, b,
         {{5, 9, 0}, {10, 10, 0}, {5, 8, kW}, {5, 11, kW}}},
        {"check on inactive", kThemeCheckBox, {kThemeStateInactive, kThemeButtonOn, 0}, b,
         {{0, 3, kFrameOff}, {3, 10, kInkOff}, {1, 4, kFaceOff}}},
        {"check pressed", kThemeCheckBox, {kThemeStatePressed, kThemeButtonOff, 0}, b,
         {{1, 4, kPressed}, {0, 3, kFrame}}},
        {"small check on", kThemeSmallCheckBox, {kThemeStateActive, kThemeButtonOn, 0}, b,
         {{0, 4, kFrame}, {11, 15, kFrame}, {0, 3, kW}, {12, 10, kW}}},
        {"check on the right", kThemeCheckBox,
         {kThemeStateActive, kThemeButtonOff, kThemeAdornmentRightToLeft}, b,
         {{46, 3, kFrame}, {59, 16, kFrame}, {0, 3, kW}}},
        {"check focused", kThemeCheckBox, {kThemeStateActive, kThemeButtonOff, kThemeAdornmentFocus},
         Rect{4, 4, 24, 60},  // square {7, 4, 21, 18}
         {{2, 5, kFocus}, {3, 6, kFocus}, {4, 7, kFrame}, {19, 5, kFocus}, {20, 5, kW}}},
        {"radio off", kThemeRadioButton, {kThemeStateActive, kThemeButtonOff, 0}, b,
         {{0, 3, kW}, {7, 10, kW}, {7, 3, kFrame}, {0, 10, kFrame}}},
        {"radio on", kThemeRadioButton, {kThemeStateActive, kThemeButtonOn, 0}, b,
         {{0, 3, kW}, {7, 10, 0}, {7, 5, kW}, {7, 3, kFrame}}},
        {"radio mixed", kThemeRadioButton, {kThemeStateActive, kThemeButtonMixed, 0}, b,
         {{6, 9, 0}, {6, 10, 0}, {6, 11, kW}}},
        {"radio on inactive", kThemeSmallRadioButton, {kThemeStateInactive, kThemeButtonOn, 0}, b,
         {{6, 10, kInkOff}, {6, 4, kFrameOff}}},
    });
}

TEST(ThemeDrawing, DisclosureTrianglesAndPopUpArrowsPoint) {
    const Rect t{0, 0, 11, 11};
    // A triangle is probed at the ends of its base, at its tip and just beyond, which fixes both
    // direction and size. Pointing right, the base is column 3 from row 0 to 10 and the tip is (8,
    // 5). The pop-up's two arrows share column 51, nine in from the right edge at 60, with tips at
    // rows 6 and 13 and a gap of face between them.
    Check({
        {"right", kThemeDisclosureButton, {kThemeStateActive, kThemeDisclosureRight, 0}, t,
         {{3, 0, kFrame}, {3, 10, kFrame}, {8, 5, kFrame}, {9, 5, kW}, {8, 4, kW}, {2, 5, kW}}},
        {"down", kThemeDisclosureButton, {kThemeStatePressed, kThemeDisclosureDown, 0}, t,
         {{0, 3, 0}, {10, 3, 0}, {5, 8, 0}, {5, 9, kW}, {0, 4, kW}}},
        {"left inactive", kThemeDisclosureButton, {kThemeStateInactive, kThemeDisclosureLeft, 0}, t,
         {{7, 0, kFrameOff}, {2, 5, kFrameOff}, {1, 5, kW}, {8, 5, kW}}},
        {"pop-up button", kThemePopupButton, {kThemeStateActive, 0, 0}, Rect{0, 0, 20, 60},
         {{51, 6, 0}, {49, 8, 0}, {53, 8, 0}, {49, 11, 0}, {51, 13, 0}, {51, 9, kFace},
          {48, 8, kFace}, {0, 0, kFrame}}},
        {"arrow down", kThemeArrowButton, {kThemeStateActive, 0, 0}, Rect{0, 0, 20, 20},
         {{8, 9, 0}, {12, 9, 0}, {10, 11, 0}, {10, 12, kFace}, {7, 9, kFace}}},
        {"arrow up inactive", kThemeArrowButton, {kThemeStateInactive, 0, kThemeAdornmentArrowUpArrow},
         Rect{0, 0, 20, 20}, {{10, 9, kInkOff}, {8, 11, kInkOff}, {10, 12, kFaceOff}}},
    });
    QDTestPort port;
    ThemeButtonDrawInfo info{kThemeStateActive, 0, 0};
    const Rect r{0, 0, 4, 4};
    // An unknown kind must be refused before anything is painted, so the corner pixel inside the
    // bounds keeps the port's white.
    EXPECT_EQ(DrawThemeButton(&r, 77, &info), paramErr);
    EXPECT_EQ(port.at(0, 0), kW);
}

// No port is made here: the content bounds are worked out from the rectangle, kind and info alone.
TEST(ThemeDrawing, ButtonContentLeavesRoomForTheMark) {
    const Rect b{0, 0, 20, 100};
    ThemeButtonDrawInfo info{kThemeStateActive, 0, 0};
    Rect c;
    ASSERT_EQ(GetThemeButtonContentBounds(&b, kThemeCheckBox, &info, &c), noErr);
    // 14 pixels of mark plus a gap of 4.
    EXPECT_EQ(c.left, 18);
    EXPECT_EQ(c.right, 100);
    info.adornment = kThemeAdornmentRightToLeft;
    GetThemeButtonContentBounds(&b, kThemeSmallRadioButton, &info, &c);
    EXPECT_EQ(c.left, 0);
    // The mark is now on the right, so the room comes off that side: 100 - 12 - 4 = 84.
    EXPECT_EQ(c.right, 84);
    // The right-to-left adornment is still set from the step above, yet the pop-up keeps its 18
    // pixels for the arrows at the right: 100 - 18 = 82.
    GetThemeButtonContentBounds(&b, kThemePopupButton, &info, &c);
    EXPECT_EQ(c.right, 82);
}

TEST(ThemeDrawing, FramesFocusRingsAndGrowBoxes) {
    {
        QDTestPort port(24, 12);
        const Rect r{2, 2, 10, 20};
        ASSERT_EQ(DrawThemeEditTextFrame(&r, kThemeStateActive), noErr);
        // The frame lies one pixel outside the rectangle passed in, at (1, 1) and (20, 10), and
        // leaves the interior from (2, 2) alone.
        EXPECT_EQ(port.at(1, 1), 0x808080u);
        EXPECT_EQ(port.at(20, 10), 0x808080u);
        EXPECT_EQ(port.at(2, 2), kW);
        EXPECT_EQ(port.at(0, 0), kW);
        // Drawn over the active frame on the same port, so the corner must change colour.
        DrawThemeEditTextFrame(&r, kThemeStateInactive);
        EXPECT_EQ(port.at(1, 1), kFrameOff);
    }
    {
        QDTestPort port(24, 14);
        const Rect r{4, 4, 10, 20};
        RGBColor red{0xFFFF, 0, 0}, fore;
        // Set a pen colour unlike the ring's, so that a routine failing to restore it would show
        // up below.
        RGBForeColor(&red);
        ASSERT_EQ(DrawThemeFocusRect(&r, true), noErr);
        // The ring is two pixels wide and wholly outside the rectangle: 2 and 3 are coloured,
        // while 1 and 4 are not.
        EXPECT_EQ(port.at(2, 2), kFocus);
        EXPECT_EQ(port.at(3, 3), kFocus);
        EXPECT_EQ(port.at(21, 11), kFocus);
        EXPECT_EQ(port.at(4, 4), kW);
        EXPECT_EQ(port.at(1, 1), kW);
        GetForeColor(&fore);  // the caller's pen colour comes back
        EXPECT_EQ(fore.red, 0xFFFF);
        EXPECT_EQ(fore.green, 0);
        // Passing false takes the ring away by painting the same pixels white again.
        DrawThemeFocusRect(&r, false);
        EXPECT_EQ(port.at(2, 2), kW);
        EXPECT_EQ(port.at(21, 11), kW);
    }
    {
        QDTestPort port(32, 32);
        // The point is the corner the box grows away from. Growing right and down from (0, 0), the
        // full-size box covers 0 to 14 both ways, so 15 is untouched.
        ASSERT_EQ(DrawThemeStandaloneGrowBox(Point{0, 0}, kThemeGrowRight | kThemeGrowDown, false,
                                             kThemeStateActive),
                  noErr);
        // The grip lines are diagonals on which h + v is constant: 24 through (10, 14), (12, 12)
        // and (14, 10), then 20 and 16. (7, 14) sums to 21 and falls between two lines.
        for (const Probe& p : {Probe{0, 0, kFace}, Probe{14, 14, kFace}, Probe{10, 14, 0x808080},
                               Probe{14, 10, 0x808080}, Probe{12, 12, 0x808080},
                               Probe{6, 14, 0x808080}, Probe{2, 14, 0x808080},
                               Probe{7, 14, kFace}, Probe{15, 15, kW}, Probe{15, 0, kW}})
            EXPECT_EQ(port.at(p.h, p.v), p.rgb) << p.h << "," << p.v;
        Rect b;
        // Growing left and up makes the point the exclusive bottom right corner, and the small box
        // is 11 pixels, so it starts at 20 - 11 = 9.
        GetThemeStandaloneGrowBoxBounds(Point{20, 20}, kThemeGrowLeft | kThemeGrowUp, true, &b);
        const Rect want{9, 9, 20, 20};
        EXPECT_TRUE(EqualRect(&b, &want));
        DrawThemeStandaloneGrowBox(Point{20, 20}, kThemeGrowLeft | kThemeGrowUp, true,
                                   kThemeStateInactive);
        EXPECT_EQ(port.at(9, 9), kFace);
        // The first box ended at 14, so this pixel can only come from the second one.
        EXPECT_EQ(port.at(19, 16), kFrameOff);
        EXPECT_EQ(port.at(20, 20), kW);
    }
}

TEST(ThemeDrawing, BrushesAndTextColoursAsColours) {
    struct Row {
        ThemeBrush brush;
        UInt16 red;
    };
    // Components are 16 bits wide, with the 8-bit value repeated in both bytes: the frame's 0x50
    // becomes 0x5050. These brushes are greys, so blue is compared with the red value.
    for (const Row& r : {Row{kThemeBrushButtonFrameActive, 0x5050}, Row{kThemeBrushButtonFaceActive, 0xE0E0},
                         Row{kThemeBrushDialogBackgroundActive, 0xE8E8}, Row{kThemeBrushWhite, 0xFFFF}}) {
        RGBColor c{1, 1, 1};
        EXPECT_EQ(GetThemeBrushAsColor(r.brush, 32, true, &c), noErr) << r.brush;
        EXPECT_EQ(c.red, r.red) << r.brush;
        EXPECT_EQ(c.blue, r.red) << r.brush;
    }
    // Starting from 1 rather than 0 shows that the failing call really writes to the colour.
    RGBColor c{1, 1, 1};
    EXPECT_EQ(GetThemeBrushAsColor(999, 32, true, &c), paramErr);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(GetThemeTextColor(kThemeTextColorPushButtonInactive, 32, true, &c), noErr);
    EXPECT_EQ(c.green, 0x7F7F);
    EXPECT_EQ(GetThemeTextColor(kThemeTextColorWhite, 32, true, &c), noErr);
    EXPECT_EQ(c.green, 0xFFFF);
    EXPECT_EQ(GetThemeTextColor(555, 32, true, &c), paramErr);
}

// The caller's erase procedure paints under the whole drawn area (the focus ring's too) before
// the button, and its label procedure draws inside the content bounds after the face; both get
// the caller's data. An unknown kind calls neither.
TEST(ThemeDrawing, TheEraseAndLabelProceduresFrameTheButtonsDrawing) {
    // Collects what the two procedures receive. They capture nothing, so this reaches them only
    // through the data pointer. The kind starts at 99 so that a label procedure that never ran
    // can't pass for a push button.
    struct Seen {
        Rect erased{0, 0, 0, 0}, labelled{0, 0, 0, 0};
        int erases = 0, labels = 0;
        ThemeButtonKind kind = 99;
    } seen;
    // The plus sign turns the lambda into a plain function pointer, which works only while it
    // captures nothing.
    auto erase = +[](const Rect* r, void* data, SInt16 depth, Boolean colour) {
        auto* s = static_cast<Seen*>(data);
        s->erased = *r, ++s->erases;
        EXPECT_EQ(depth, 32);
        EXPECT_TRUE(colour);
        // Red occurs nowhere in the button's own colours, so any left showing would mark
        // background the face didn't cover.
        const RGBColor red{0xFFFF, 0, 0};
        RGBForeColor(&red);
        PaintRect(r);
    };
    auto label = +[](const Rect* r, ThemeButtonKind kind, const ThemeButtonDrawInfo*, void* data, SInt16, Boolean) {
        auto* s = static_cast<Seen*>(data);
        s->labelled = *r, s->kind = kind, ++s->labels;
        const RGBColor blue{0, 0, 0xFFFF};
        RGBForeColor(&blue);
        // A 2 by 2 dot set two pixels into the content, leaving the face visible around it.
        Rect dot{short(r->top + 2), short(r->left + 2), short(r->top + 4), short(r->left + 4)};
        PaintRect(&dot);
    };
    QDTestPort port(64, 24);
    const Rect b{4, 4, 20, 40};
    const ThemeButtonDrawInfo focused{kThemeStateActive, 0, kThemeAdornmentFocus};
    ASSERT_EQ(DrawThemeButton(&b, kThemePushButton, &focused, nullptr, erase, label, &seen), noErr);
    EXPECT_EQ(seen.erases, 1);
    // The button's top is 4 and its right is 40, giving 4 - 3 = 1 and 40 + 3 = 43.
    EXPECT_EQ(seen.erased.top, 1);  // the ring's area, 3 outside
    EXPECT_EQ(seen.erased.right, 43);
    EXPECT_EQ(port.at(0, 0), kW);            // outside the erased area
    EXPECT_EQ(port.at(44, 12), kW);
    EXPECT_EQ(port.at(22, 12), kFace);       // the face over the erased background
    EXPECT_EQ(seen.labels, 1);
    EXPECT_EQ(seen.kind, kThemePushButton);
    Rect content{0, 0, 0, 0};
    GetThemeButtonContentBounds(&b, kThemePushButton, &focused, &content);
    EXPECT_EQ(seen.labelled.top, content.top);
    EXPECT_EQ(seen.labelled.left, content.left);
    EXPECT_EQ(port.at(short(content.left + 2), short(content.top + 2)), 0x0000FFu);  // the label over the face
    // The same record is passed again, so both counts must still be 1 afterwards.
    EXPECT_EQ(DrawThemeButton(&b, ThemeButtonKind(11), &focused, nullptr, erase, label, &seen), paramErr);
    EXPECT_EQ(seen.erases, 1);
    EXPECT_EQ(seen.labels, 1);
}

// Little arrows are two faces, the held half pressed; a list header is flat, shaded while it
// is the sort column with its arrow at the right; a placard is a framed flat face.
TEST(ThemeDrawing, LittleArrowsListHeadersAndPlacards) {
    // The arrows cover rows 2 to 21, split into two faces at row 12, where the lower one's frame
    // begins; their centre column is 8.
    const Rect arrows{2, 2, 22, 15}, header{2, 2, 18, 60};
    // The header has its frame along the bottom at row 17 and the right at column 59. Its sort
    // arrow is centred on column 51, which shows plain face while the header is off.
    Check({
        {"arrows active", kThemeIncDecButton, {kThemeStateActive, 0, 0}, arrows,
         {{2, 2, kFrame}, {8, 12, kFrame}, {3, 3, kW}, {8, 6, 0x000000}, {8, 17, 0x000000}, {5, 16, kFace}}},
        {"upper arrow held", kThemeIncDecButton, {kThemeStatePressedUp, 0, 0}, arrows,
         {{4, 5, kPressed}, {5, 16, kFace}}},
        {"lower arrow held", kThemeIncDecButton, {kThemeStatePressedDown, 0, 0}, arrows,
         {{4, 5, kFace}, {5, 16, kPressed}}},
        {"header", kThemeListHeaderButton, {kThemeStateActive, kThemeButtonOff, 0}, header,
         {{20, 8, kFace}, {20, 17, kFrame}, {59, 8, kFrame}, {51, 10, kFace}, {60, 8, kW}}},
        {"sorted header", kThemeListHeaderButton, {kThemeStateActive, kThemeButtonOn, 0}, header,
         {{20, 8, kShade}, {51, 9, 0x000000}, {51, 11, 0x000000}}},
    });
    Rect content{0, 0, 0, 0};
    const ThemeButtonDrawInfo on{kThemeStateActive, kThemeButtonOn, 0};
    ASSERT_EQ(GetThemeButtonContentBounds(&header, kThemeListHeaderButton, &on, &content), noErr);
    // The sort arrow takes 16 pixels: 60 - 16 = 44.
    EXPECT_EQ(content.right, 44);  // clear of the sort arrow
    QDTestPort port(64, 24);
    const Rect placard{2, 2, 18, 40};
    ASSERT_EQ(DrawThemePlacard(&placard, kThemeStateActive), noErr);
    EXPECT_EQ(port.at(2, 2), kFrame);
    EXPECT_EQ(port.at(3, 3), kW);
    EXPECT_EQ(port.at(20, 10), kFace);
    EXPECT_EQ(port.at(41, 10), kW);
    // Repainting the same rectangle must replace both the frame and the face of the active
    // placard.
    ASSERT_EQ(DrawThemePlacard(&placard, kThemeStateInactive), noErr);
    EXPECT_EQ(port.at(2, 2), kFrameOff);
    EXPECT_EQ(port.at(20, 10), kFaceOff);
}

}  // namespace
