/*
 * Checks pixel map creation and release, the temporary graphics device, rectangle helpers, the
 * vanishing animation and the handling of window update events. The map, device and rectangle
 * tests call plain functions and read back the resulting fields. The event tests attach a
 * draw-counting window object to a window, pass DoUpdateEvent a hand-built update event whose
 * message is the window pointer, then read the count. Edit state, tooltip switch, install folder
 * and attached objects outlive a single test, so each test puts back what it set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/hosts/PixelMaps.h"
#include "palettes/classic/PaletteToolTips.h"
#include "platform/ui/MacWindows.h"
#include "tests/SourceTree.h"
#include "tests/support/platform/TempFolder.h"
#include "window/objects/WindowObjects.h"

TEST(PixelMaps, MapsCarryTheirLayoutAndOwnTheirPixels) {
    PixMapHandle m = make_pixmap(3, 5);
    ASSERT_NE(m, nullptr);
    // The top bit of rowBytes marks a pixel map and the rest is the stride: 5 pixels of 4 bytes
    // give 20, or 0x14. Three such rows make the 60 bytes filled below.
    EXPECT_EQ((*m)->rowBytes, 0x8014);
    EXPECT_EQ((*m)->bounds.bottom, 3);
    EXPECT_EQ((*m)->bounds.right, 5);
    EXPECT_EQ((*m)->pixelFormat, kPixelFormatBGRA);
    EXPECT_EQ((*m)->cmpCount, 3);
    EXPECT_EQ((*m)->pmTable, nullptr);
    std::memset((*m)->baseAddr, 0xAB, 60);  // the whole buffer is the map's
    EXPECT_EQ(free_pixmap(m), 0);

    PixMapHandle g = make_pixmap_8(2, 5);
    ASSERT_NE(g, nullptr);
    // Rows of one-byte pixels are padded to an even length, so 5 columns take 6 bytes and two rows
    // take 12.
    EXPECT_EQ((*g)->rowBytes, 0x8006);
    EXPECT_EQ((*g)->pixelSize, 8);
    EXPECT_EQ((*g)->pixelType, 0);
    std::memset((*g)->baseAddr, 1, 12);
    ASSERT_NE((*g)->pmTable, nullptr);
    const ColorTable& t = **(*g)->pmTable;
    // ctSize holds the entry count less one. Each 8-bit level is repeated in both bytes of its
    // 16-bit channel, so 128 (0x80) becomes 0x8080.
    EXPECT_EQ(t.ctSize, 255);
    EXPECT_EQ(t.ctTable[128].value, 128);
    EXPECT_EQ(t.ctTable[128].rgb.red, 0x8080);
    EXPECT_EQ(t.ctTable[255].rgb.blue, 0xFFFF);
    free_pixmap(g);

    PixMapHandle e = make_empty_pixmap();
    EXPECT_EQ((*e)->rowBytes, 0x8000);
    EXPECT_EQ((*e)->baseAddr, nullptr);
    EXPECT_EQ((*e)->cmpCount, 4);
    unsigned long pixels[6] = {};
    dummy_up_pixmap(e, 2, 3, pixels);
    EXPECT_EQ((*e)->rowBytes, 0x800C);
    // Reshaping from 2 by 3 to 1 by 6 keeps the base address and recomputes only the stride: 6
    // pixels of 4 bytes are 24, or 0x18.
    adjust_pixmap(e, 1, 6);
    EXPECT_EQ((*e)->baseAddr, reinterpret_cast<Ptr>(pixels));
    EXPECT_EQ((*e)->rowBytes, 0x8018);
    free_pixmap(e);  // the caller's pixels stay
    EXPECT_EQ(free_pixmap(nullptr), 0);
    EXPECT_EQ(make_pixmap(-1, 4), nullptr);
}

TEST(PixelMaps, PrivateDeviceComesAndGoes) {
    GDHandle before = GetGDevice();
    GDHandle d = enter_mode();
    EXPECT_EQ(GetGDevice(), d);
    // The cast is needed because gdFlags is a signed short: 0xC001 as an int is positive and would
    // not equal the negative field.
    EXPECT_EQ((*d)->gdFlags, short(0xC001));
    EXPECT_EQ((**(*d)->gdPMap).rowBytes, 16000 | 0x8000);
    EXPECT_EQ((**(*d)->gdPMap).bounds.top, -4000);
    leave_mode(d);
    EXPECT_EQ(GetGDevice(), before);
}

TEST(PixelMaps, RectangleArithmetic) {
    Rect a{0, 0, 10, 10}, b{20, 20, 30, 30};
    // The result goes into the second rectangle. Here top becomes max(0, 20) = 20 and bottom
    // min(10, 30) = 10, so callers must test for an inverted result themselves.
    intersect_rect(&a, &b);
    EXPECT_GT(b.top, b.bottom);  // disjoint: left inverted as computed
    Rect m{5, 5, 8, 8};
    merge_rect(&a, &m);
    EXPECT_EQ(m.bottom, 10);
    EXPECT_EQ(m.left, 0);
    Rect r{0, 0, 10, 10};
    // The horizontal amount comes before the vertical one, as in offset_rect, although Rect itself
    // lists top before left.
    inset_rect(&r, 2, 3);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 8);
    inset_rect(&r, 20, 20);  // no emptying
    EXPECT_EQ(r.top, 23);
    Rect o{0, 0, 10, 10};
    offset_rect(&o, 5, -2);
    EXPECT_EQ(o.left, 5);
    EXPECT_EQ(o.top, -2);
    EXPECT_EQ(o.bottom, 8);
    Rect edge{0, 10, 10, 20};
    // Rectangles that only share an edge do not overlap: this one starts at column 10, where the
    // first ends.
    EXPECT_FALSE(rects_overlap(&a, &edge));
    Rect in{5, 9, 6, 12};
    EXPECT_TRUE(rects_overlap(&a, &in));

    Rect clip{0, -10, 100, 100}, twin{50, 40, 150, 150};
    const Rect limit{0, 0, 80, 80};
    // Every edge trimmed from the first rectangle moves the same edge of the second by the same
    // amount. Left goes from -10 to 0, so the twin's goes from 40 to 50; bottom and right lose 20,
    // so the twin's go from 150 to 130.
    parallel_clip_rect(&clip, &twin, &limit);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.bottom, 80);
    EXPECT_EQ(clip.right, 80);
    EXPECT_EQ(twin.top, 50);
    EXPECT_EQ(twin.left, 50);
    EXPECT_EQ(twin.bottom, 130);
    EXPECT_EQ(twin.right, 130);
}

namespace {
// Counts draw calls; the kind given decides whether DoUpdateEvent treats the window as an edit
// window.
struct Drawn : WindowObject {
    explicit Drawn(long kind) : WindowObject(kind) {}
    void draw(EventRecord*) override { ++draws; }
    int draws = 0;
};
}  // namespace

TEST(PixelMaps, UpdateOfABusyEditWindowIsPutOff) {
    Drawn edit(kWindowObjectEditWindow), palette(0);
    auto* w1 = reinterpret_cast<WindowRef>(0x1000);
    auto* w2 = reinterpret_cast<WindowRef>(0x2000);
    attach_object(w1, &edit);
    attach_object(w2, &palette);
    set_edit_null_active(true);
    EventRecord e{updateEvt, UInt64(reinterpret_cast<uintptr_t>(w1)), 0, {0, 0}, 0};
    // True reports that the update was put off; the tooltip test below gets false for updates that
    // were dealt with.
    EXPECT_TRUE(DoUpdateEvent(&e));
    EXPECT_EQ(edit.draws, 0);
    set_edit_null_active(false);
    // The objects live on this test's stack, so they must be detached before it returns.
    attach_object(w1, nullptr);
    attach_object(w2, nullptr);
}

// The vanishing animation plays from the program's own picture, and without it says so; either
// way no window is left.
TEST(PixelMaps, ThePoofPlaysFromTheProgramsPictureAndLeavesNoWindow) {
    TestTempFolder empty;
    const struct {
        std::string install;
        bool played;
    } cases[] = {{SourceTreePath("resources"), true}, {empty.path(), false}};
    for (const auto& c : cases) {
        ContentsManager::GetInstance().SetInstallFolder(c.install);
        WindowRef front = FrontWindow();
        EXPECT_EQ(ShowPoof(Point{200, 300}, 64), c.played) << c.install;
        EXPECT_EQ(FrontWindow(), front);
    }
    // The manager is a shared instance, so the last case's temporary folder must not stay set for
    // later tests.
    ContentsManager::GetInstance().SetInstallFolder("");
}

// A window's update takes the global tooltip down while tooltips are on; off, nothing shows one.
TEST(PixelMaps, AnUpdateTakesTheGlobalToolTipDown) {
    Drawn palette(0);
    Rect bounds{100, 100, 200, 200};
    WindowRef updated = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &updated), noErr);
    attach_object(updated, &palette);
    const bool wasOn = get_tool_tips_on();
    for (const bool on : {true, false}) {
        set_tool_tips_on(on);
        Rect at{10, 10, 30, 60};
        WindowRef tip = nullptr;
        ASSERT_EQ(CreateNewWindow(kOverlayWindowClass, 0, &at, &tip), noErr);
        set_global_tool_tip(tip);
        ASSERT_EQ(get_global_tool_tip(), tip);
        EventRecord e{updateEvt, UInt64(reinterpret_cast<uintptr_t>(updated)), 0, {0, 0}, 0};
        EXPECT_FALSE(DoUpdateEvent(&e));
        EXPECT_EQ(get_global_tool_tip() == nullptr, on) << on;
        // With tooltips off the update left the tip standing, so it is taken down here before the
        // next one is made.
        dispose_global_tool_tip();
    }
    // One draw per pass: the window is drawn whether tooltips are on or off.
    EXPECT_EQ(palette.draws, 2);
    // The tooltip's own update: the window is gone, not drawn.
    set_tool_tips_on(true);
    Rect at{10, 10, 30, 60};
    WindowRef tip = nullptr;
    ASSERT_EQ(CreateNewWindow(kOverlayWindowClass, 0, &at, &tip), noErr);
    set_global_tool_tip(tip);
    EventRecord own{updateEvt, UInt64(reinterpret_cast<uintptr_t>(tip)), 0, {0, 0}, 0};
    EXPECT_FALSE(DoUpdateEvent(&own));
    EXPECT_EQ(get_global_tool_tip(), nullptr);
    set_tool_tips_on(wasOn);
    attach_object(updated, nullptr);
    DisposeWindow(updated);
}
