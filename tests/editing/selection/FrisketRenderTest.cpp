/*
 * Checks how paths are rendered into the mask byte of a picture, where 0 is selected and 255 is
 * not. Tests append paths to the document's queue, call Render, and compare mask bytes with
 * figures worked out by hand. Rendering combines with the mask already there, so FillMask and an
 * emptied queue start each new case. They cover anti-aliased and hard edges, both fill rules,
 * inverted paths, clipping and feathering. The last tests go through undo, once with the paths
 * alone recorded and once with the mask's pixels.
 */
#include "editing/selection/FrisketRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brushes/engine/output/LayerPng.h"
#include "document/DocumentFixture.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"

namespace {

// Cuts off towards zero instead of rounding. 2.25 is exact, at 147456.
constexpr SInt32 F(double v) { return SInt32(v * 65536); }

frisket* Polygon(std::vector<std::pair<double, double>> pts, UInt16 flags = kFrisketRendered) {
    std::vector<BPoint> p;
    for (auto [x, y] : pts) p.push_back({F(x), F(y)});
    frisket* f = make_polygon_frisket(p.data(), short(p.size()));
    f->flags = flags;
    return f;
}

// Runs round the corners in either direction, which is what the non-zero fill rule looks at.
frisket* Rect4(double l, double t, double r, double b, bool clockwise = true,
               UInt16 flags = kFrisketRendered) {
    if (clockwise) return Polygon({{l, t}, {r, t}, {r, b}, {l, b}}, flags);
    return Polygon({{l, t}, {l, b}, {r, b}, {r, t}}, flags);
}

class Rendering : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(24, 24, 0xFF336699);
        // A setting shared by all pictures. Tests switch it off, so TearDown switches it on again.
        set_selection_antialiased(true);
    }
    void TearDown() override {
        free_frisket_queue(&doc->friskets);
        dispose_picture(doc);
        set_selection_antialiased(true);
        DocumentTest::TearDown();
    }
    // Takes x before y, while Get takes the row first.
    UInt8 Mask(int x, int y) { return UInt8(Get(doc->pd, y, x) >> 24); }
    // The mask bytes of a block of rows, as text, for hand-worked figures.
    std::string Rows(int left, int top, int right, int bottom) {
        // Right and bottom are exclusive. Each row ends with a bar, so one string comparison
        // covers a whole block.
        std::string s;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) s += std::to_string(Mask(x, y)) + " ";
            s += "| ";
        }
        return s;
    }
    // Inserts after the last link, so paths are rendered in the order they were added.
    void Add(frisket* f) { insqueue(doc->friskets.previous, &f->link); }
    Rect Render() {
        Rect changed;
        render_frisket_queue(doc, &doc->friskets, &changed);
        return changed;
    }
    // Sets every mask byte and puts the document's one colour back with it.
    void FillMask(UInt8 m) {
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) Put(doc->pd, y, x, UInt32(m) << 24 | 0x336699);
    }
    // The mask as grey for a person to look at.
    void Keep(const char* name) {
        picture_database grey;
        picture_database::new_database(grey, nullptr, doc->width, doc->height, 0, 0, false, 0, 255);
        // Multiplying by 0x010101 repeats the byte in all three colour channels and leaves the top
        // byte 0.
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) Put(grey, y, x, Mask(x, y) * 0x010101u);
        keep_plane_png(grey, doc->height, doc->width, name);
    }
    // Undo with the selection code's services, paths freed by it.
    void InstallUndo() {
        // Starts from the services already installed and changes one entry, so the fixture's
        // others remain.
        DocumentServices d = document_services();
        d.free_frisket_queue = free_frisket_queue;
        install_document_services(&d);
        // An empty table goes in first, and the selection code then adds its entries to it.
        UndoServices none{};
        install_undo_services(&none);
        install_selection_undo_services();
    }
    void RemoveUndo() {
        // Both queues are emptied while the undo services are still installed.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
    }
    canvas* doc = nullptr;
};

TEST_F(Rendering, WholePixelSquareSelectsExactlyItsPixels) {
    set_selection_antialiased(false);
    Add(Rect4(2, 3, 12, 13));
    const Rect r = Render();
    int selected = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Left and top are inside, right and bottom are not, which gives 10 * 10 pixels.
            const bool in = x >= 2 && x < 12 && y >= 3 && y < 13;
            EXPECT_EQ(Mask(x, y), in ? 0 : 255) << x << "," << y;
            selected += in;
        }
    EXPECT_EQ(selected, 100);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 13);
    EXPECT_EQ(r.right, 12);
    EXPECT_EQ(doc->mask_rect.bottom, 13);
    // The expected colour has no mask bits, so this holds whether or not the pixel is selected.
    EXPECT_EQ(Get(doc->pd, 5, 5) & 0xFFFFFF, 0x336699u);  // the colour stays
    Keep("selection-hard");
}

TEST_F(Rendering, QuarterPixelSquareGivesSixteenthsAtItsEdges) {
    // Sub-samples 9 to 24 both ways: edge pixels hold 3, 4 or 1 columns of them, and each
    // counted sample takes 16 off the byte.
    for (UInt16 rule : {UInt16(0), UInt16(kFrisketWinding)}) {
        FillMask(255);
        free_frisket_queue(&doc->friskets);
        Add(Rect4(2.25, 2.25, 6.25, 6.25, true, UInt16(kFrisketRendered | rule)));
        Render();
        // The corner counts 3 * 3 samples, 255 - 144 = 111; the top edge 12, giving 63; the right
        // edge 4, giving 191; the last corner 1, giving 239. A full pixel's 16 samples would take
        // off 256, and it stops at 0.
        EXPECT_EQ(Rows(2, 2, 7, 7),
                  "111 63 63 63 207 | 63 0 0 0 191 | 63 0 0 0 191 | 63 0 0 0 191 | "
                  "207 191 191 191 239 | ")
            << rule;
    }
    Keep("selection-anti-aliased");
    FillMask(255);
    set_selection_antialiased(false);  // more than 8 of 16 samples, or nothing
    // The top left corner, with 9 samples, is now fully selected, while the right and bottom
    // edges, with at most 4, drop out.
    Render();
    EXPECT_EQ(Rows(2, 2, 7, 7),
              "0 0 0 0 255 | 0 0 0 0 255 | 0 0 0 0 255 | 0 0 0 0 255 | "
              "255 255 255 255 255 | ");
}

TEST_F(Rendering, PartialCoverageOverAPartlySelectedMaskStaysUnsigned) {
    FillMask(128);
    Add(Rect4(2.25, 2.25, 6.25, 6.25));
    Render();
    // 12 samples: e = 63, 128 * 63 / 255 rounds to 32; 9 samples: e = 111 gives 56.
    EXPECT_EQ(Mask(3, 2), 32);
    EXPECT_EQ(Mask(2, 2), 56);
    // One sample: e = 239, and 128 * 239 / 255 rounds to 120.
    EXPECT_EQ(Mask(6, 6), 120);
}

TEST_F(Rendering, HolesAndTheTwoFillRules) {
    for (bool winding : {false, true}) {
        for (bool opposite : {true, false}) {
            FillMask(255);
            free_frisket_queue(&doc->friskets);
            frisket* f = Rect4(2, 2, 18, 18, true, UInt16(kFrisketRendered |
                                                          (winding ? kFrisketWinding : 0)));
            // Its flags are 0, as it is drawn through its parent. At (10, 10) both outlines
            // surround the pixel: turning the same way they add up to 2, in opposite ways to 0.
            // The even-odd rule sees two crossings either way and leaves the hole open.
            add_frisket_hole(f, Rect4(6, 6, 14, 14, !opposite, 0));
            frisket_bounds(f);
            Add(f);
            Render();
            EXPECT_EQ(Mask(3, 3), 0);
            // Only the non-zero rule fills a hole that turns the same way as its path.
            EXPECT_EQ(Mask(10, 10), winding && !opposite ? 0 : 255)
                << winding << opposite;
            if (winding && opposite) Keep("selection-hole");
        }
    }
}

TEST_F(Rendering, InvertedPathsTakeTheirInsideOut) {
    Add(Rect4(4, 4, 8, 8, true, kFrisketRendered | kFrisketInverted));
    Render();
    EXPECT_EQ(Mask(5, 5), 255);  // nothing to take out of
    // With everything selected, the inverted path has something to remove: its inside becomes 255
    // and the rest stays 0.
    FillMask(0);
    Render();
    EXPECT_EQ(Mask(5, 5), 255);
    EXPECT_EQ(Mask(9, 5), 0);
    FillMask(0);
    free_frisket_queue(&doc->friskets);
    Add(Rect4(4.25, 4, 8, 8, true, kFrisketRendered | kFrisketInverted));
    Render();
    // 12 of 16 samples: the selected part shrinks to s * (1 - a).
    EXPECT_EQ(Mask(4, 5), 255 - (63 * 255 + 127) / 255);
}

TEST_F(Rendering, OnlyRenderedPathsOfTheCurrentFormAreDrawn) {
    Add(Rect4(1, 1, 3, 3, true, kFrisketRendered | kFrisketRepresentative));
    Add(Rect4(5, 1, 7, 3, true, kFrisketRendered | kFrisketControlPoints));
    // Lacks kFrisketRendered, the third reason for a path to be passed over.
    Add(Rect4(9, 1, 11, 3, true, 0));
    frisket* g = new_frisket_group();
    add_frisket_hole(g, Rect4(13, 1, 15, 3));
    Add(g);
    const Rect r = Render();
    EXPECT_EQ(Mask(2, 2), 255);
    EXPECT_EQ(Mask(6, 2), 255);
    EXPECT_EQ(Mask(10, 2), 255);
    EXPECT_EQ(Mask(14, 2), 0);  // a closed group is rendered through
    // The paths passed over do not widen the changed rectangle either.
    EXPECT_EQ(r.left, 13);
}

TEST_F(Rendering, PathsBeyondThePictureRenderTheirPartInside) {
    Add(Rect4(20, 20, 40, 40));
    const Rect r = Render();
    EXPECT_EQ(Mask(23, 23), 0);
    EXPECT_EQ(Mask(19, 23), 255);
    // The changed rectangle stops at the picture's edge and not at the path's 40.
    EXPECT_EQ(r.bottom, 24);
    EXPECT_EQ(r.right, 24);
}

TEST_F(Rendering, RectanglesAndOvalsFillTheirInteriorFastToTheSameBytes) {
    std::vector<std::pair<double, double>> oval;
    // Forty steps of 0.157 make 6.28, just short of a full turn, so the first point is not
    // repeated.
    for (int i = 0; i < 40; ++i)
        oval.emplace_back(11.3 + 8.6 * std::cos(i * 0.157), 12.1 + 7.3 * std::sin(i * 0.157));
    for (bool hard : {false, true}) {
        set_selection_antialiased(!hard);
        for (auto [kind, points] :
             {std::pair{101, std::vector<std::pair<double, double>>{
                                 {2.25, 2.6}, {19.4, 2.6}, {19.4, 21.1}, {2.25, 21.1}}},
              std::pair{102, oval}}) {
            FillMask(255);
            free_frisket_queue(&doc->friskets);
            Add(Polygon(points));
            Render();
            const std::string plain = Rows(0, 0, 24, 24);
            FillMask(255);
            // The same path is rendered again with nothing but its kind changed, so a difference
            // in the bytes can come from the interior fill alone.
            frisket_of(doc->friskets.next)->shape_kind = UInt16(kind);
            Render();
            EXPECT_EQ(Rows(0, 0, 24, 24), plain) << kind << hard;
        }
    }
}

TEST_F(Rendering, PositionsPastEightThousandPixelsStayInPlace) {
    canvas* wide = make_picture(4, 8300, "/tmp/wide.lmv", 0xFF000000, false);
    canvas::main_buffer = wide;
    // In quarter-pixel samples 8200 is 32800, more than the 32767 that the whole part of a signed
    // 16.16 number can hold.
    frisket* f = Rect4(8200, 1, 8210, 3);
    Rect changed;
    render_frisket(wide, f, false, &changed);
    EXPECT_EQ(Get(wide->pd, 2, 8205) >> 24, 0u);
    EXPECT_EQ(Get(wide->pd, 2, 8195) >> 24, 255u);
    EXPECT_EQ(changed.left, 8200);
    freefrisket(f);
    dispose_picture(wide);
    // The fixture's document becomes current again once the wide one is gone.
    canvas::main_buffer = doc;
}

TEST_F(Rendering, APathsFeatherSoftensOnlyItsOwnEdge) {
    Add(Rect4(2, 2, 6, 6));
    frisket* soft = Rect4(12, 4, 20, 20);
    // A radius of 2 in 16.16, which makes the window 2 + 1 + 2 = 5 values wide.
    soft->feather_radius = F(2);
    Add(soft);
    const Rect r = Render();
    EXPECT_EQ(Mask(2, 2), 0);  // the hard square stays hard
    EXPECT_EQ(Mask(1, 2), 255);
    // A 5-value window once each way: the corner sees 3 x 3 of 25 selected.
    EXPECT_EQ(Mask(12, 4), 163);  // 9 of the 25 values selected
    EXPECT_EQ(Mask(16, 12), 0);
    // Across the left edge at column 12 the window takes in one more selected column at each step,
    // and each takes 51 off: none at column 9, three at 12, all five at 14.
    EXPECT_EQ(Rows(9, 12, 16, 13), "255 204 153 102 51 0 0 | ");
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 24);  // the feathered area, clipped to the picture
    Keep("selection-feathered");
}

TEST_F(Rendering, UndoRendersTheRestoredPaths) {
    InstallUndo();
    Add(Rect4(2, 2, 6, 6));
    Render();
    // Recorded before the paths are replaced. It keeps paths and no pixels, so the undo has to
    // render the mask from them.
    save_frisket_only_undo(doc, 27);
    free_frisket_queue(&doc->friskets);
    Add(Rect4(10, 10, 14, 14));
    render_friskets(doc);
    // The old square is gone from the mask as well, so render_friskets does more than add the new
    // path.
    EXPECT_EQ(Mask(3, 3), 255);
    EXPECT_EQ(Mask(11, 11), 0);
    undo(false);
    EXPECT_EQ(Mask(3, 3), 0);
    EXPECT_EQ(Mask(11, 11), 255);
    // The recorded path replaces the current one and is not added to it.
    EXPECT_EQ(countqueue(&doc->friskets), 1);
    RemoveUndo();
}

// A step that kept the mask's pixels brings back the mask as it was, painted beyond its paths
// or not: the paths come back with it, and the ants are traced from it.
TEST_F(Rendering, UndoKeepsTheMaskThatCameBackWithThePixels) {
    InstallUndo();
    Add(Rect4(2, 2, 6, 6));
    Render();
    Put(doc->pd, 20, 20, 0x336699);  // painted into the mask, outside the path
    doc->mask_rect = {0, 0, doc->height, doc->width};
    Rect whole{0, 0, doc->height, doc->width};
    // The step is opened before the mask and the paths change and closed by done_with_undo, so
    // both changes belong to it.
    save_selection_undo(doc, &whole, 1);
    touch_tile(doc->pd, 0, 0, true);
    FillMask(255);  // the selection dropped
    free_frisket_queue(&doc->friskets);
    done_with_undo();
    undo(false);
    EXPECT_EQ(countqueue(&doc->friskets), 1);
    EXPECT_EQ(Mask(3, 3), 0);
    // No path covers this pixel, so rendering the paths again could not have brought it back; it
    // comes from the saved mask.
    EXPECT_EQ(Mask(20, 20), 0);
    EXPECT_EQ(Mask(12, 12), 255);
    // The outline is traced from the restored mask as part of the undo, with edges to show for it.
    EXPECT_EQ(doc->selection_flags[kSelMarqueeTraced], 1);
    EXPECT_FALSE(emptyqueue(&doc->marquee_edges));
    RemoveUndo();
}

}  // namespace
