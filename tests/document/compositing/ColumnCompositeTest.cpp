/*
 * Checks that the compositor's column entries give the same pixels as its row entries: for a plain
 * stack, below a floater, with impasto lighting and for depth. Each test builds a small document,
 * composites it by rows into a grid and holds the columns against that grid. Row calls share state
 * within a pass, which composite_start begins. Top bytes are masked off where the entries may
 * differ in them, and the one case where the shading itself differs is worked out separately.
 */
#include <vector>

#include "document/DocumentFixture.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/compositing/TestLayers.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

using Grid = std::vector<std::vector<UInt32>>;

class ColumnComposite : public CompositeDocumentTest {
protected:
    void Make(short h, short w, UInt32 colour) {
        doc = make_picture(h, w, "/tmp/column_composite.lmv", colour, false);
    }
    // Needs the document from Make, whose size it uses. The depth plane starts flat, so only
    // pixels raised afterwards make slopes to light.
    void Light() {
        picture_database::new_database(doc->dd, doc, doc->width, doc->height, Zoziruva::kNoDepth, 0,
                                       false, 0, 0);
        doc->impasto_on = 1;
        doc->impasto_map = new emap_impasto;
    }
    // A small stack of several families, clipped and partly transparent.
    cruiser* Stack() {
        add_test_layer(doc, 0x00C04020, 4, 0xFFFF, Rect{0, 0, doc->height, doc->width});
        layer* screen = add_test_layer(doc, 0x00306090, 12, 0x8000, Rect{1, 2, 4, 5});
        // Layer coordinates: with the layer's corner at row 1, column 2, this half-clear pixel
        // lies at row 2, column 3 of the document.
        Put(screen->pd, 1, 1, 0x80306090);
        layer* floater = add_test_layer(doc, 0x00000000, 0, 0xFFFF, Rect{2, 1, 5, 3});
        // Lies above the floater, so a composite below the floater must leave it out.
        add_test_layer(doc, 0x00FFFFFF, 17, 0xC000, Rect{0, 3, 3, 6});
        return floater;
    }
    // Every row of the document through one row entry, top to bottom.
    template <typename RowFn>
    Grid Rows(RowFn row_fn) {
        // The rows then run downwards in a single pass, because lighting a row uses the depth of
        // the row above it.
        composite_start();
        Grid g(size_t(doc->height), std::vector<UInt32>(size_t(doc->width)));
        for (short r = 0; r < doc->height; ++r) row_fn(r, g[size_t(r)].data());
        return g;
    }
    // Compares every column twice, from row 0 and from row 2. The later start shows that the first
    // pixel of a column is still lit against the row above it and not treated as the top of the
    // document.
    template <typename ColumnFn>
    void ExpectColumnsMatch(const Grid& rows, ColumnFn column_fn, UInt32 compare_mask = ~0u) {
        for (short x = 0; x < doc->width; ++x)
            for (short top : {short(0), short(2)}) {
                const short n = short(doc->height - top);
                // Filled with a marker colour, so that a pixel the entry fails to write is
                // noticed.
                std::vector<UInt32> col(size_t(n), 0x12345678);
                column_fn(top, x, n, col.data());
                for (short i = 0; i < n; ++i)
                    EXPECT_EQ(col[size_t(i)] & compare_mask,
                              rows[size_t(top + i)][size_t(x)] & compare_mask)
                        << "column " << x << " from row " << top << " pixel " << i;
            }
    }
};

TEST_F(ColumnComposite, ColumnsAreTheRowsPixels) {
    Make(6, 7, 0x00FF0080);
    cruiser* floater = Stack();
    // With no floater given, the whole stack is composited.
    const Grid below_all = Rows([&](short r, UInt32* out) {
        pb_get_composited_below_floater(doc, nullptr, r, 0, doc->width, out);
    });
    ExpectColumnsMatch(below_all, [&](short r, short x, short n, UInt32* out) {
        pb_get_column_composited(doc, r, x, n, out, false);
    });
    // The main entry gives the same colours (its top bytes follow its own switches).
    const Grid main_rows = Rows([&](short r, UInt32* out) {
        pb_get_composited(doc, r, 0, doc->width, out, false, false, false);
    });
    ExpectColumnsMatch(
        main_rows,
        [&](short r, short x, short n, UInt32* out) {
            pb_get_column_composited(doc, r, x, n, out, false);
        },
        0xFFFFFF);
    const Grid below = Rows([&](short r, UInt32* out) {
        pb_get_composited_below_floater(doc, floater, r, 0, doc->width, out);
    });
    ExpectColumnsMatch(below, [&](short r, short x, short n, UInt32* out) {
        pb_get_column_composited_below_floater(doc, floater, r, x, n, out);
    });
}

TEST_F(ColumnComposite, LitColumnsAreTheLitRowsPixels) {
    Make(5, 6, 0x00808080);
    Light();
    Put(doc->dd, 1, 2, Zoziruva::kNoDepth + 1024);
    Put(doc->dd, 2, 3, Zoziruva::kNoDepth + 3072);
    // This corner and the opposite one have slopes at the document's edge, where neighbours are
    // missing.
    Put(doc->dd, 0, 0, Zoziruva::kNoDepth + 2048);
    Put(doc->dd, 4, 5, Zoziruva::kNoDepth + 512);
    // A layer with depth of its own keeps the coverage whole: column and row shading agree.
    layer* l = add_test_layer(doc, 0x00C04020, 0, 0xFFFF, Rect{1, 1, 4, 5});
    // Width comes before height here, unlike in make_picture: the bounds are 4 columns by 3 rows.
    picture_database::new_database(l->dd, l, 4, 3, Zoziruva::kNoDepth + 700, 0, false, 0, 0);
    // The layer's depth is added to the canvas's, so (1, 2) rises to kNoDepth + 1724 and the
    // layer's own edges become slopes too.
    l->composite_depth = Zoziruva::kDepthAdd;
    const Grid rows = Rows([&](short r, UInt32* out) {
        pb_get_composited(doc, r, 0, doc->width, out, false, false, false);
    });
    ExpectColumnsMatch(
        rows,
        [&](short r, short x, short n, UInt32* out) {
            pb_get_column_composited(doc, r, x, n, out, false);
        },
        0xFFFFFF);
    ExpectColumnsMatch(
        rows,
        [&](short r, short x, short n, UInt32* out) {
            pb_get_column_composited_below_floater(doc, nullptr, r, x, n, out);
        },
        0xFFFFFF);
    // The depth column is the depth rows' pixels.
    std::vector<UInt32> depth_row(6), depth_col(5);
    pb_get_column_depth_composited(doc, nullptr, 0, 3, 5, depth_col.data());
    for (short r = 0; r < 5; ++r) {
        pb_get_depth_composited(doc, nullptr, r, 0, 6, depth_row.data());
        EXPECT_EQ(depth_col[size_t(r)], depth_row[3]) << r;
    }
    // A column between two rows of a pass leaves no stale depth row behind for the next row.
    std::vector<UInt32> row(6), col(5);
    composite_start();
    // Row 2 needs row 1 as its row above, and the column call in between reads depths of its own.
    // The result must equal row 2 of the uninterrupted pass.
    pb_get_composited(doc, 1, 0, 6, row.data(), false, false, false);
    pb_get_column_composited(doc, 0, 4, 5, col.data(), false);
    pb_get_composited(doc, 2, 0, 6, row.data(), false, false, false);
    EXPECT_EQ(row, rows[2]);
}

TEST_F(ColumnComposite, PartlyCoveredDepthMixesBelowAFloaterAndShadesWholeOtherwise) {
    Make(3, 3, 0x00808080);
    Light();
    Put(doc->dd, 1, 2, Zoziruva::kNoDepth + 4096);
    // A layer without depth lowers the coverage to its transparency byte, 0x80.
    layer* l = add_test_layer(doc, 0x80808080, 0, 0xFFFF, Rect{0, 0, 3, 3});
    // Without its own mask the layer shows its pixels whole, and their grey is the canvas's, so
    // any change of colour comes from the lighting alone.
    l->layer_flags[kLayerOwnMaskUsed] = 0;
    const Grid rows = Rows(
        [&](short r, UInt32* out) { pb_get_composited_below_floater(doc, nullptr, r, 0, 3, out); });
    ExpectColumnsMatch(rows, [&](short r, short x, short n, UInt32* out) {
        pb_get_column_composited_below_floater(doc, nullptr, r, x, n, out);
    });
    // Guards the match above: two unlit results would agree as well.
    ASSERT_NE(rows[1][2], 0x00808080u);  // lit, half way
    // The plain column takes the whole shade: the normal of (1, 2), 4096 above its neighbours.
    CEmap& map = *doc->impasto_map;
    short n[2];
    // Only (1, 2) is raised, so both neighbours passed here are flat and their order does not
    // matter.
    map.compute_normals(Zoziruva::kNoDepth + 4096, Zoziruva::kNoDepth, Zoziruva::kNoDepth, n);
    std::vector<UInt32> col(3);
    pb_get_column_composited(doc, 0, 2, 3, col.data(), false);
    EXPECT_EQ(col[1], map.render_shaded(n, 0x00808080));
    // The entry below a floater mixes the shade in by the coverage of 0x80, about half, so the two
    // results must differ.
    EXPECT_NE(col[1], rows[1][2]);
    // Row 0 is above the raised pixel and its own neighbours to the left and above are flat, so it
    // keeps the plain grey.
    EXPECT_EQ(col[0], 0x00808080u);
}

}  // namespace
