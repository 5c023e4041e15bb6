#include "effects/preview/DialogPreview.h"

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/compositing/TestLayers.h"
#include "editing/selection/MaskRestore.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/qd/QDPorts.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFFu;

void invert_row(void* context, const Rect&, short, UInt32* pixels, short count) {
    if (context) ++*static_cast<int*>(context);
    for (short i = 0; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
}

// A 60 x 80 document of a horizontal ramp (blue = column, green = row) with the preview ended
// after each test.
class Preview : public CompositeDocumentTest {
protected:
    void SetUp() override {
        CompositeDocumentTest::SetUp();
        InstallRecorder();
        doc = Current(60, 80, 0);
        for (short y = 0; y < 60; ++y)
            for (short x = 0; x < 80; ++x) Put(doc->pd, y, x, Ramp(y, x));
    }
    void TearDown() override {
        preview_term();
        preview_set_dropper(nullptr, nullptr);
        CompositeDocumentTest::TearDown();
    }
    static UInt32 Ramp(int y, int x) { return UInt32(y) << 8 | UInt32(x) | 0x00400000u; }
    static UInt32 Shown(int y, int x) {
        const PreviewState s = preview_state();
        return s.shown[size_t(y) * s.columns + size_t(x)] & 0x00FFFFFFu;
    }
    // Starts a preview of area in a rows x columns rectangle at (10, 20) of no dialog.
    void Start(Rect area, short rows, short columns, picture* p = nullptr, bool modmask = true,
               bool colorMask = false) {
        const Rect r{10, 20, short(10 + rows), short(20 + columns)};
        ASSERT_TRUE(preview_init(nullptr, p ? p : doc, &area, &r, modmask, colorMask, false));
    }
    // The effect written the way an effect dialog writes it: all rows, then the end.
    void WriteInverted(short rows = -1) {
        UInt32* row = preview_write_start();
        ASSERT_NE(row, nullptr);
        Rect visible;
        picture* p = nullptr;
        preview_clip_rect(&p, &visible, false);
        const short height = rows < 0 ? short(visible.bottom - visible.top) : rows;
        for (short y = 0; y < height; ++y) {
            invert_row(nullptr, visible, y, row, short(visible.right - visible.left));
            row += preview_write_next_scan(row, short(visible.right - visible.left));
        }
        preview_write_end(row, height);
    }
};

TEST_F(Preview, VisiblePartIsCentredAndPannedWithinTheArea) {
    struct Case {
        Rect area;
        short columns;
        short xoff;          // after init
        short pan;           // mouse moved right by
        short xoff_after;    // after the pan, clamped
    } cases[] = {
        {{0, 0, 50, 400}, 100, 150, 10, 140},   // dragging right shows what lies left
        {{0, 0, 50, 400}, 100, 150, 500, 0},    // clamped at the area's left edge
        {{0, 0, 50, 400}, 100, 150, -500, 300},  // and at its right: area width − preview width
        {{0, 0, 50, 80}, 100, 0, -20, 0},        // narrower than the preview: nothing to pan
    };
    layer* wide = make_test_layer(0x00102030, 0, 0xFFFF, {0, 0, 50, 400});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        Start(c.area, 40, c.columns, wide);
        EXPECT_EQ(preview_state().xoff, c.xoff);
        preview_pan(c.pan, 0);
        EXPECT_EQ(preview_state().xoff, c.xoff_after);
        Rect visible;
        picture* p = nullptr;
        preview_clip_rect(&p, &visible, false);
        EXPECT_EQ(p, wide);
        EXPECT_EQ(visible.left, c.xoff_after);
        EXPECT_EQ(visible.right - visible.left, std::min<int>(c.columns, c.area.right));
        preview_term();
    }
    dispose_picture(wide);
}

TEST_F(Preview, RowsAndColumnsTheEffectDoesNotWriteAreWhite) {
    // An area 30 wide in a preview 50 wide: each row white from pixel 30; the effect writes 12
    // of the 20 rows it could, the rest turn white.
    Start({0, 0, 60, 30}, 20, 50);
    WriteInverted(12);
    const PreviewState s = preview_state();
    EXPECT_EQ(s.work[5 * 50 + 29] & 0xFFFFFF, Ramp(5 + 20, 29) ^ 0xFFFFFF);
    EXPECT_EQ(s.work[5 * 50 + 30], kWhite);
    EXPECT_EQ(s.work[5 * 50 + 49], kWhite);
    EXPECT_EQ(s.work[11 * 50 + 0] & 0xFFFFFF, Ramp(11 + 20, 0) ^ 0xFFFFFF);
    for (int y = 12; y < 20; ++y) EXPECT_EQ(s.work[size_t(y) * 50 + 3], kWhite) << y;
}

TEST_F(Preview, ShownPixelsAreTheEffectThroughTheSelection) {
    // Selected left of column 30, half selected at 30, not selected from 31; a layer of one
    // colour covers rows 0 to 9 above the canvas.
    doc->selection_flags[kSelDrawModeOn] = 1;
    for (short y = 0; y < 60; ++y)
        for (short x = 0; x < 80; ++x)
            Put(doc->pd, y, x, Ramp(y, x) | (x < 30 ? 0u : x == 30 ? 0x80000000u : 0xFF000000u));
    add_test_layer(doc, 0x00123456, 0, 0xFFFF, {0, 0, 10, 80});
    Start({0, 0, 60, 80}, 60, 80);
    WriteInverted();
    EXPECT_EQ(Shown(20, 10), Ramp(20, 10) ^ 0xFFFFFF);   // selected: the effect
    EXPECT_EQ(Shown(20, 40), Ramp(20, 40));              // not selected: as it was
    const UInt32 soft = Shown(20, 30) & 0xFF, inverted = (Ramp(20, 30) ^ 0xFFFFFF) & 0xFF;
    EXPECT_GT(soft, Ramp(20, 30) & 0xFF);
    EXPECT_LT(soft, inverted);
    EXPECT_EQ(Shown(5, 10), 0x123456u);  // the layer above still covers the canvas

    // The layer previewed: its own colour inverted where selected, the canvas shows beside it.
    preview_term();
    layer* l = static_cast<layer*>(cruiser::FromLink(doc->children.next));
    Start({0, 0, 10, 80}, 10, 80, l);
    WriteInverted();
    EXPECT_EQ(Shown(5, 10), 0x123456u ^ 0xFFFFFFu);
    EXPECT_EQ(Shown(5, 40), 0x123456u);
    // Without the selection flag passed, the effect shows everywhere.
    preview_term();
    Start({0, 0, 10, 80}, 10, 80, l, false);
    WriteInverted();
    EXPECT_EQ(Shown(5, 40), 0x123456u ^ 0xFFFFFFu);
}

TEST_F(Preview, EverySelectionLevelBlendsAsTheWrittenEffectWould) {
    // A document 256 wide whose column x is selected to level x: the preview of the canvas,
    // and of a layer over it, equals the effect written through the selection's restore.
    canvas* wide = Current(4, 256, 0);
    wide->selection_flags[kSelDrawModeOn] = 1;
    for (short x = 0; x < 256; ++x)
        for (short y = 0; y < 4; ++y) Put(wide->pd, y, x, UInt32(x) << 24 | Ramp(y * 50, x));
    layer* l = add_test_layer(wide, 0x00A05010, 0, 0xFFFF, {2, 0, 4, 256});
    const Rect area{0, 0, 2, 256};
    const Rect r{0, 0, 2, 256};
    for (picture* p : {static_cast<picture*>(wide), static_cast<picture*>(l)}) {
        ASSERT_TRUE(preview_init(nullptr, p, &area, &r, true, false, false));
        WriteInverted();
        const short v = p == wide ? 0 : 2;
        std::vector<UInt32> saved(256), values(256), mask(256);
        RIP_pb_get(p->pd, short(v - p->origin_v), 0, 256, saved.data());
        RIP_pb_get(wide->pd, v, 0, 256, mask.data());
        for (int x = 0; x < 256; ++x) values[size_t(x)] = saved[size_t(x)] ^ 0xFFFFFF;
        mask_restore(values.data(), saved.data(), mask.data(), 256);
        for (int x = 0; x < 256; ++x) EXPECT_EQ(Shown(0, x), values[size_t(x)] & 0xFFFFFF) << x;
        preview_term();
    }
    dispose_picture(wide);
    canvas::main_buffer = doc;
}

TEST_F(Preview, AnAreaBeyondThePictureReadsNothingOutsideIt) {
    // A hostile area reaching past every edge: only the document's own pixels come in, white
    // stands for the rest, and the composited view gives the window colour there.
    Start({-30, -30, 90, 110}, 120, 140, nullptr, true, false);
    ASSERT_NE(preview_write_start(), nullptr);
    const PreviewState s = preview_state();
    EXPECT_EQ(s.work[0], kWhite);
    EXPECT_EQ(s.work[size_t(30) * 140 + 30] & 0xFFFFFF, Ramp(0, 0));
    EXPECT_EQ(s.work[size_t(89) * 140 + 109] & 0xFFFFFF, Ramp(59, 79));
    EXPECT_EQ(s.work[size_t(90) * 140 + 110], kWhite);
    preview_write_end(nullptr, 120);
    EXPECT_EQ(Shown(30, 30), Ramp(0, 0));
}

TEST_F(Preview, ASelectedChannelIsShownAsItsValues) {
    // With a channel selected and no colour mask, the shown map is the work map unchanged.
    user_mask* m = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(m, nullptr);
    std::vector<UInt32> row(80);
    for (int x = 0; x < 80; ++x) row[size_t(x)] = UInt32(x * 3) << 24;
    for (short y = 0; y < 60; ++y) put_mask_span(m, y, 0, 80, row.data(), 3);
    mask_entry entry;
    entry.kind = kMaskLayerChannel;
    entry.layer = doc;
    entry.mask = m;
    doc->selected_mask = &entry;
    Start({0, 0, 60, 80}, 60, 80);
    WriteInverted();
    const PreviewState s = preview_state();
    for (int i : {0, 7 * 80 + 11, 59 * 80 + 79}) EXPECT_EQ(s.shown[i], s.work[i]) << i;
    EXPECT_EQ(s.work[7 * 80 + 11] >> 24, 33u);
    // Panned, the values show as grey levels.
    preview_pan(0, 0);
    EXPECT_EQ(Shown(7, 11), 33u * 0x010101u);
    // Into component 0 the values go over the document's own image.
    preview_mask_component(0);
    preview_write_start();
    EXPECT_EQ(preview_state().work[7 * 80 + 11], (Ramp(7, 11) & 0xFFFFFF00u) | 33u);
    doc->selected_mask = nullptr;
    delete_user_mask(doc, m);
}

TEST_F(Preview, ASlowEffectIsRenderedAStripAtATime) {
    Start({0, 0, 60, 80}, 60, 80);
    int rows = 0;
    preview_write_start();
    preview_write_end(nullptr, 60);  // the source shown before the effect
    preview_set_effect(invert_row, &rows);
    EXPECT_TRUE(preview_rendering());
    EXPECT_EQ(preview_render_rows(25), 25);
    EXPECT_EQ(rows, 25);
    EXPECT_EQ(Shown(24, 5), Ramp(24, 5) ^ 0xFFFFFF);
    EXPECT_EQ(Shown(25, 5), Ramp(25, 5));  // not reached yet: still the source
    EXPECT_TRUE(preview_rendering());
    EXPECT_EQ(preview_render_rows(100), 35);
    EXPECT_FALSE(preview_rendering());
    EXPECT_EQ(Shown(59, 79), Ramp(59, 79) ^ 0xFFFFFF);
    EXPECT_EQ(preview_render_rows(10), 0);
    // A pan stops the rendering; the next one starts from the top.
    preview_pan(0, 0);
    EXPECT_FALSE(preview_rendering());
    preview_refresh();
    EXPECT_EQ(preview_render_rows(1), 1);
    EXPECT_EQ(rows, 61);
}

TEST_F(Preview, CursorDropperAndPixelsFollowThePoint) {
    Start({0, 0, 60, 80}, 60, 80);
    WriteInverted();
    EventRecord e{};
    e.where = {30, 40};  // inside (10, 20, 70, 100)
    preview_null_event(&e);
    e.modifiers = cmdKey;
    preview_null_event(&e);  // the Command key means nothing until the dialog takes colours
    UInt32 picked = 0;
    preview_set_dropper([](void* c, UInt32 colour) { *static_cast<UInt32*>(c) = colour; }, &picked);
    preview_null_event(&e);
    e.where = {5, 5};
    preview_null_event(&e);
    EXPECT_EQ(calls.cursors, (std::vector<int>{kPreviewHandCursor, kPreviewHandCursor,
                                               kPreviewDropperCursor, kPreviewArrowCursor}));
    // A Command-click picks the shown pixel; outside the preview nothing is picked.
    e.where = {30, 40};
    EXPECT_TRUE(preview_click(&e));
    EXPECT_EQ(picked, Ramp(20, 20) ^ 0xFFFFFF);
    UInt32 pixel = 0xDEADBEEF;
    EXPECT_FALSE(preview_get_pixel({5, 5}, &pixel));
    EXPECT_EQ(pixel, 0xDEADBEEFu);
    e.where = {5, 5};
    EXPECT_FALSE(preview_click(&e));
    EXPECT_TRUE(preview_get_pixel({69, 99}, &pixel));
    EXPECT_EQ(pixel & 0xFFFFFF, Ramp(59, 79) ^ 0xFFFFFF);
}

TEST_F(Preview, SwitchedOffItDoesNothingAndDrawsGrey) {
    const Rect bounds{100, 100, 200, 260};
    DialogRef dialog = NewDialogWithItems(&bounds, "Effect", documentProc,
                                          {{{10, 10, 60, 90}, userItem, "", 0}}, true);
    ASSERT_NE(dialog, nullptr);
    const Rect r{10, 10, 60, 90};
    const Rect area{0, 0, 60, 80};
    ASSERT_TRUE(preview_init(dialog, nullptr, &area, &r, true, false, false));
    EXPECT_FALSE(preview_shown());
    EXPECT_EQ(preview_write_start(), nullptr);
    picture* p = doc;
    preview_clip_rect(&p, nullptr, false);
    EXPECT_EQ(p, nullptr);
    EventRecord e{};
    e.where = {120, 130};
    EXPECT_FALSE(preview_click(&e));
    preview_null_event(&e);
    EXPECT_TRUE(calls.cursors.empty());
    EXPECT_EQ(preview_term(), nullptr);
    draw_preview();
    PixMapHandle port = GetPortPixMap(GetDialogPort(dialog));
    EXPECT_EQ(GetPixel32(*port, 30, 30) & 0xFFFFFF, 0x808080u);

    // On, it draws the displayed map there; ended, grey again.
    ASSERT_TRUE(preview_init(dialog, doc, &area, &r, true, false, false));
    EXPECT_TRUE(preview_shown());
    WriteInverted();
    draw_preview();
    // The area is 10 rows taller than the preview: its middle 50 rows show.
    EXPECT_EQ(GetPixel32(*port, 30, 30) & 0xFFFFFF, Ramp(25, 20) ^ 0xFFFFFF);
    EXPECT_EQ(preview_term(), doc);
    draw_preview();
    EXPECT_EQ(GetPixel32(*port, 30, 30) & 0xFFFFFF, 0x808080u);
    DisposeDialog(dialog);
}

}  // namespace
