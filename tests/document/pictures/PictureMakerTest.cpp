/*
 * Checks how documents, layers and floating pictures are made, and the operations that then
 * resize, fill, copy, measure, revert or dump them. Planes are stored in tiles of 240 x 240
 * pixels, which explains many of the expected sizes, and sides are given height first when a
 * picture is made. Most tests build pictures with known pixels, call one operation and read single
 * pixels or rectangles back. Cursor changes, alerts and redraw requests are seen through the calls
 * record, which InstallRecorder must set up first. Pictures are disposed of by the test that made
 * them.
 */
#include <fstream>
#include <sstream>

#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "tests/support/platform/TempFolder.h"

namespace {

using Pictures = DocumentTest;

TEST_F(Pictures, DocumentSidesFromOneTo16382) {
    struct Case {
        short h, w;
        bool made;
    } cases[] = {{1, 1, true},   {16382, 16382, true}, {16383, 10, false}, {10, 16383, false},
                 {0, 10, false}, {10, 0, false},       {-5, 10, false},    {1, 16382, true}};
    for (const Case& k : cases) {
        canvas* c = make_picture(k.h, k.w, "", 0, false);
        EXPECT_EQ(c != nullptr, k.made) << k.h << " x " << k.w;
        if (c) {
            // Tile counts round up: a side of 1 takes one tile and 16382 takes 69.
            EXPECT_EQ(c->pd->GetXTiles(), (k.w + 239) / 240);
            EXPECT_EQ(c->pd->GetYTiles(), (k.h + 239) / 240);
        }
        // Runs for the refused sizes as well, where c is null.
        dispose_picture(c);
    }
}

TEST_F(Pictures, NewDocumentStartsWithItsViewNamesAndRecords) {
    canvas* c = make_picture(301, 401, "/Users/a/Art/sky.lmv", 0x00FFFFFF, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->is_document, 1);
    EXPECT_EQ(c->selected, 1);
    EXPECT_EQ(std::string(c->name), "sky.lmv");
    EXPECT_EQ(std::string(c->getFileName()), "sky.lmv");
    EXPECT_EQ(std::string(c->getPathPOSIX()), "/Users/a/Art/");
    EXPECT_EQ(c->bounds.bottom, 301);
    EXPECT_EQ(c->bounds.right, 401);
    // Anchors are 16.16 fixed point: 401 / 2 gives 200 and 301 / 2 gives 150.
    EXPECT_EQ(c->picture_anchor.x, 200 << 16);  // halves toward zero
    EXPECT_EQ(c->picture_anchor.y, 150 << 16);
    EXPECT_EQ(c->view_scale, 0x10000);
    EXPECT_EQ(c->format_option_1, 256);
    EXPECT_EQ(c->format_option_2, 7);
    EXPECT_EQ(c->resolution, 72.0f);
    EXPECT_EQ(c->next_mask_number, 1);
    ASSERT_NE(c->ruler_info, nullptr);
    EXPECT_EQ(c->ruler_info->unit, 2);
    ASSERT_NE(c->guide_info, nullptr);
    EXPECT_TRUE(emptyqueue(&c->guide_info->horizontal));
    EXPECT_EQ(Get(c->pd, 300, 400), 0x00FFFFFFu);
    // The picture anchor is shown at the window anchor.
    Point p{150, 200}, w;
    c->_picture_point_to_window_point(&p, &w);
    EXPECT_EQ(w.h, 200);
    EXPECT_EQ(w.v, 200);
    dispose_picture(c);
}

TEST_F(Pictures, GivenPlaneIsSharedNotCopied) {
    picture_database db;
    picture_database::new_database(db, nullptr, 50, 40, 7, 0, false, 0, 0);
    canvas* c = make_picture_givendb(40, 50, "", db, 0, false);
    ASSERT_NE(c, nullptr);
    // Comparing the pointers, not the pixels, is what tells sharing from an equal copy.
    EXPECT_EQ(c->pd.get(), db.get());
    dispose_picture(c);
    EXPECT_TRUE(db.valid());  // the caller still holds it
}

TEST_F(Pictures, BusyCursorStaysForTheCallerAfterADocumentOrAGroupButNotAfterAScrap) {
    InstallRecorder();
    canvas* c = make_picture(10, 10, "", 0, true);
    EXPECT_EQ(calls.cursors, std::vector<int>{4});
    calls.cursors.clear();
    layer* s = make_picture_scrap(10, 10, 0);
    // The 4 puts up the busy cursor and the -1 gives it back. The document above left out the -1,
    // so its caller has to restore the cursor.
    EXPECT_EQ(calls.cursors, (std::vector<int>{4, -1}));
    EXPECT_EQ(s->width_unit, 2);
    EXPECT_EQ(s->resolution_unit_2, 1);
    EXPECT_EQ(s->is_document, 0);
    // A group is made in the midst of longer work, which gives the cursor back when it ends.
    calls.cursors.clear();
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(calls.cursors, std::vector<int>{4});
    dispose_cruiser(g);
    dispose_picture(c);
    dispose_picture_scrap(s);
}

TEST_F(Pictures, ScrapNeedsPositiveSides) {
    EXPECT_EQ(make_picture_scrap(0, 5, 0), nullptr);
    EXPECT_EQ(make_picture_scrap(5, -1, 0), nullptr);
    EXPECT_EQ(make_picture_scrap(nullptr, 5, 5, 0), nullptr);
    // This layer lives on the stack, so a failing call must not delete it.
    layer mine;
    EXPECT_EQ(make_picture_scrap(&mine, 0, 5, 0), nullptr);  // the layer stays the caller's
    EXPECT_FALSE(mine.pd.valid());
}

TEST_F(Pictures, FloatingPictureReachesBeyondTheCanvasByItsMargins) {
    canvas* c = make_picture(100, 200, "", 0, false);
    const Rect r{10, 20, 60, 80};
    layer* f = make_floating_picture(c, &r, 0xFF000000);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->is_floating, 1);
    // The margin of 50 comes on top of the area's own position: 20 + 50 = 70 across and 10 + 50 =
    // 60 down.
    EXPECT_EQ(f->data_left, 70);
    EXPECT_EQ(f->data_top, 60);
    // Union of the document and the area, 50 beyond each: 200 x 300, in whole tiles.
    EXPECT_EQ(f->height, 240);
    EXPECT_EQ(f->width, 480);
    const Rect off{-30, -40, 10, 10};
    layer* g = make_floating_picture(c, &off, 0);
    // An area starting above and left of the canvas sets the union's corner itself, so just the
    // margin of 50 remains on both sides.
    EXPECT_EQ(g->data_left, 50);
    EXPECT_EQ(g->data_top, 50);
    const Rect huge{0, -20000, 10, 20000};  // more than a plane can address with margins
    EXPECT_EQ(make_floating_picture(c, &huge, 0), nullptr);
    // Without a canvas there is no union and no margin: the layer is exactly the area, 60 - 10
    // rows by 80 - 20 columns, and is not marked floating.
    layer* plain = make_floating_picture(nullptr, &r, 0);
    EXPECT_EQ(plain->height, 50);
    EXPECT_EQ(plain->width, 60);
    EXPECT_EQ(plain->is_floating, 0);
    // The casts give the list one element type, since the layers and the canvas have different
    // pointer types.
    for (picture* p : {(picture*)f, (picture*)g, (picture*)plain, (picture*)c}) dispose_picture(p);
}

// A dropped picture becomes a layer when each side is 2 or more and it holds at most 16,000,000
// pixels, however tall it is.
TEST_F(Pictures, DroppedPictureSizesMadeIntoLayers) {
    struct Case {
        short rows, columns;
        bool made;
    } const cases[] = {{1, 50, false},     {50, 1, false},     {2, 2, true},
                       {4000, 4001, false}, {5000, 3200, true}, {6000, 2, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << " x " << k.columns);
        const Rect frame{0, 0, k.rows, k.columns};
        // Nothing is drawn between opening and closing, so the frame alone sets the layer's size.
        PicHandle pict = OpenPicture(&frame);
        ASSERT_NE(pict, nullptr);
        ClosePicture();
        layer* l = convert_PICT_to_floater(pict);
        EXPECT_EQ(l != nullptr, k.made);
        if (l) {
            EXPECT_EQ(l->height, k.rows);
            EXPECT_EQ(l->width, k.columns);
        }
        dispose_picture_scrap(l);
        // Converting does not take over the handle; it is still the test's to release.
        KillPicture(pict);
    }
}

// A floating layer of rows x 3 tiles over a 200 x 200 canvas, 260 beyond it left and right,
// with one pixel of content.
class Border : public Pictures {
protected:
    layer* Make(short origin_v, short rows = 3, int content_row = 300) {
        // Filled with top byte 0xFF, which counts as empty. The pixel put below has top byte 0 and
        // is the layer's sole content.
        layer* l = make_picture_scrap(short(rows * 240), 720, 0xFF000000);
        l->is_floating = 1;
        l->origin_h = -260;
        l->origin_v = origin_v;
        Put(l->pd, content_row, 300, 0x00112233);
        // Bounds are kept in canvas coordinates, so the origin is added to the pixel's place in
        // the plane.
        l->bounds = {short(origin_v + content_row), -260 + 300, short(origin_v + content_row + 1),
                     -260 + 301};
        return l;
    }
};

TEST_F(Border, TopOverhangDecidesRowsAddedOrRemoved) {
    // Each layer's bottom lies within its margins, so only the top changes.
    struct Case {
        // Fifty rows above the canvas are enough: 49 gains a tile row and becomes 289, which
        // stays. From 530, two rows of 240 can go because 50 are left. Content in plane row 300
        // lies in the second tile row, so just the first can be dropped.
        short origin_v, rows;
        int content_row, rows_after;
    } cases[] = {
        {-49, 2, 300, 3},   // 49 above: one row more
        {-289, 3, 300, 3},  // within the margins: nothing
        {-530, 4, 600, 2},  // 530 above: two rows go, both empty
        {-530, 4, 300, 3},  // only one row lies empty above the content
        {-530, 4, 10, 4},   // content in the top tile row: none
    };
    for (const Case& k : cases) {
        layer* l = Make(k.origin_v, k.rows, k.content_row);
        normalize_orphan_layer_border(l, 200, 200);
        EXPECT_EQ(l->pd->GetYTiles(), k.rows_after) << k.origin_v << " " << k.content_row;
        EXPECT_EQ(l->height, k.rows_after * 240);
        EXPECT_EQ(l->pd->GetXTiles(), 3);
        dispose_picture_scrap(l);
    }
}

TEST_F(Border, AddingRowsAtTheTopKeepsEverythingInPlaceOnTheCanvas) {
    layer* l = Make(-49, 2);
    l->mask_rect = {100, 100, 120, 120};
    const Rect bounds_before = l->bounds;
    normalize_orphan_layer_border(l, 200, 200);
    // The new tile row moves the origin up by 240 while plane rows move down by 240, and the two
    // cancel out on the canvas.
    EXPECT_EQ(l->origin_v, -49 - 240);
    EXPECT_EQ(l->data_top, bounds_before.top - l->origin_v);
    // The mask rectangle is in plane coordinates, so it shifts from 100 to 340; bounds are in
    // canvas coordinates and stay put.
    EXPECT_EQ(l->mask_rect.top, 340);
    EXPECT_EQ(l->bounds.top, bounds_before.top);
    // The content pixel sits at the same canvas place.
    EXPECT_EQ(Get(l->pd, 300 + 240, 300), 0x00112233u);
    dispose_picture_scrap(l);
}

TEST_F(Border, ReferenceLayersAndDocumentsAreLeftAlone) {
    layer* l = Make(-49);
    // The two exemptions are tried one at a time: first a reference layer that is floating, then
    // an ordinary layer that is not.
    l->ref_kind = 1;
    normalize_orphan_layer_border(l, 200, 200);
    EXPECT_EQ(l->pd->GetYTiles(), 3);
    l->ref_kind = 0;
    l->is_floating = 0;
    normalize_orphan_layer_border(l, 200, 200);
    EXPECT_EQ(l->pd->GetYTiles(), 3);
    dispose_picture_scrap(l);
}

TEST_F(Pictures, ContentBoundsFromColourOrDepth) {
    canvas* c = Current(500, 500);
    layer* l = make_picture_scrap(480, 480, 0xFF000000);
    l->origin_h = 10;
    l->origin_v = 20;
    Put(l->pd, 250, 300, 0x00000000);
    Put(l->pd, 260, 310, 0x80000000);
    recompute_mask_bounds(l, false);
    // Plane rows 250 to 260 plus origin 20 give 270 to 281, and columns 300 to 310 plus origin 10
    // give 310 to 321. Bottom and right are one past the last pixel. The half-covered pixel at
    // 260, 310 counts as content.
    EXPECT_EQ(l->bounds.top, 270);
    EXPECT_EQ(l->bounds.left, 310);
    EXPECT_EQ(l->bounds.bottom, 281);
    EXPECT_EQ(l->bounds.right, 321);

    // Colour uniform, depth holds content: bounds from the depth plane.
    layer* d = make_picture_scrap(480, 480, 0xFF000000);
    // The depth plane starts uniformly 0, so the two pixels set to 1 are its whole content. Its
    // tiles are searched across their borders: column 470 lies in the second tile.
    picture_database::new_database(d->dd, d, 480, 480, 0, 0, false, 0, 0);
    Put(d->dd, 5, 7, 1);
    Put(d->dd, 9, 470, 1);
    recompute_mask_bounds(d, false);
    EXPECT_EQ(d->bounds.top, 5);
    EXPECT_EQ(d->bounds.left, 7);
    EXPECT_EQ(d->bounds.bottom, 10);
    EXPECT_EQ(d->bounds.right, 471);

    // Nothing at all: the canvas, in data coordinates, clamped.
    layer* e = make_picture_scrap(100, 100, 0xFF000000);
    // The canvas is 500 x 500 but the layer's plane just 100 x 100, so the fallback stops at 100.
    recompute_mask_bounds(e, false);
    EXPECT_EQ(e->bounds.bottom, 100);
    EXPECT_EQ(e->bounds.right, 100);
    for (picture* p : {(picture*)l, (picture*)d, (picture*)e, (picture*)c}) dispose_picture(p);
}

TEST_F(Pictures, ChangedBoundsRedrawBothAreasWhileTheMarqueeShows) {
    InstallRecorder();
    marquee_on = true;
    canvas* c = Current(100, 100);
    layer* l = make_picture_scrap(100, 100, 0xFF000000);
    l->bounds = {0, 0, 10, 10};
    Put(l->pd, 50, 50, 0);
    recompute_mask_bounds(l, true);
    // The old area 0 to 10 and the new one 50 to 51 are joined into a single request, from 0 to
    // 51. Old bounds must be part of it, or the former marquee would stay on screen.
    ASSERT_EQ(calls.invalidated.size(), 1u);
    EXPECT_EQ(calls.invalidated[0].bottom, 51);
    EXPECT_EQ(calls.invalidated[0].top, 0);
    dispose_picture(l);
    dispose_picture(c);
}

TEST_F(Pictures, DatabaseBoundsShrinkToDifferingPixels) {
    picture_database db;
    picture_database::new_database(db, nullptr, 300, 300, 5, 0, false, 0, 0);
    Rect r{0, 0, 300, 300};
    // With the plane uniformly 5 there is nothing to find: the result is false and the rectangle
    // keeps its values.
    EXPECT_FALSE(find_database_bounds(db, r, -1));
    EXPECT_EQ(r.bottom, 300);
    Put(db, 250, 3, 6);
    Put(db, 17, 280, 0x01000005);  // differs only in the top byte
    EXPECT_TRUE(find_database_bounds(db, r, -1));
    // Each edge can come from a different pixel: top and right from (17, 280), left and bottom
    // from (250, 3).
    EXPECT_EQ(r.top, 17);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.bottom, 251);
    EXPECT_EQ(r.right, 281);
    Rect beyond{-100, -100, 5000, 5000};  // searched only where the plane is
    EXPECT_TRUE(find_database_bounds(db, beyond, -1));
    EXPECT_EQ(beyond.top, 17);
    EXPECT_EQ(beyond.right, 281);
    Rect colour_only{0, 0, 300, 300};
    // The mask picks the bits compared. Without the top byte, 0x01000005 equals the background 5,
    // so the pixel in row 17 no longer counts and the top moves to 250.
    EXPECT_TRUE(find_database_bounds(db, colour_only, 0x00FFFFFF));
    EXPECT_EQ(colour_only.top, 250);
}

TEST_F(Pictures, FillKeepsCoverageWhenNotWholePixelAndClearsWetPlanes) {
    layer* l = make_picture_scrap(20, 20, 0x80FF0000);
    const Rect r{2, 2, 5, 6};
    // With the whole-pixel flag off, the top byte 0x80 survives and just the colour changes; the
    // call with the flag on replaces all four bytes.
    fill_picture_rect(l, &r, 0x00123456, false, false);
    EXPECT_EQ(Get(l->pd, 2, 2), 0x80123456u);
    EXPECT_EQ(Get(l->pd, 4, 5), 0x80123456u);
    EXPECT_EQ(Get(l->pd, 5, 5), 0x80FF0000u);  // bottom and right are outside
    EXPECT_EQ(Get(l->pd, 4, 6), 0x80FF0000u);
    fill_picture_rect(l, &r, 0x00123456, true, false);
    EXPECT_EQ(Get(l->pd, 2, 2), 0x00123456u);

    l->kind = kCruiserLiquidInk;
    // The extra planes are made here by hand, because the fill also writes them, with values that
    // depend on the layer's kind.
    picture_database::new_database(l->dd, l, 20, 20, 0, 0, false, 0, 0);
    picture_database::new_database(l->wd, l, 20, 20, 0, 0, false, 0, 0);
    fill_picture_rect(l, &r, 0x00000000, true, false);
    EXPECT_EQ(Get(l->dd, 3, 3), 0xBF000000u);
    EXPECT_EQ(Get(l->wd, 3, 3), 0xFF000000u);
    l->kind = kCruiserWatercolor;
    // The same rectangle still holds the liquid ink values, so the zeros show that both planes
    // were written again.
    fill_picture_rect(l, &r, 0x00000000, true, false);
    EXPECT_EQ(Get(l->dd, 3, 3), 0u);
    EXPECT_EQ(Get(l->wd, 3, 3), 0u);
    // A rectangle reaching past the planes fills only what is there.
    const Rect big{-10, -10, 30000, 30000};
    fill_picture_rect(l, &big, 0x00ABCDEF, true, false);
    EXPECT_EQ(Get(l->pd, 0, 0), 0x00ABCDEFu);
    dispose_picture_scrap(l);
}

TEST_F(Pictures, BlitWithinOnePictureMovingDownMatchesACopyThroughABuffer) {
    layer* a = make_picture_scrap(50, 50, 0);
    layer* b = make_picture_scrap(50, 50, 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            // With x below 50, y * 100 + x differs for every pixel, so one copied from the wrong
            // place shows up.
            Put(a->pd, y, x, UInt32(y * 100 + x));
            Put(b->pd, y, x, UInt32(y * 100 + x));
        }
    layer* buffer = make_picture_scrap(50, 50, 0);
    const Rect src{10, 10, 30, 30};
    // Going through a separate picture cannot overwrite source pixels before they are read, which
    // makes b the reference.
    blit_pd(&src, 0, 0, 0xFFFFFFFF, b, buffer);
    const Rect all{0, 0, 20, 20};
    blit_pd(&all, 12, 11, 0xFFFFFFFF, buffer, b);
    // The target is 12 across and 11 down, one row below the source and overlapping it. Copying
    // from the top would overwrite row 11 before it was read.
    blit_pd(&src, 12, 11, 0xFFFFFFFF, a, a);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(Get(a->pd, y, x), Get(b->pd, y, x)) << y << "," << x;
    for (picture* p : {a, b, buffer}) dispose_picture_scrap(p);
}

TEST_F(Pictures, BlitMasksAndClipsToBothPictures) {
    layer* from = make_picture_scrap(10, 10, 0xAABBCCDD);
    layer* to = make_picture_scrap(10, 10, 0x11223344);
    const Rect src{0, 0, 10, 10};
    // The offsets are column, then row. Ten columns from -5 leave columns 0 to 4, and ten rows
    // from 7 leave rows 7 to 9. The mask keeps the target's top byte 0x11.
    blit_pd(&src, -5, 7, 0x00FFFFFF, from, to);
    EXPECT_EQ(Get(to->pd, 7, 0), 0x11BBCCDDu);
    EXPECT_EQ(Get(to->pd, 9, 4), 0x11BBCCDDu);
    EXPECT_EQ(Get(to->pd, 9, 5), 0x11223344u);  // the block was 5 wide after clipping
    EXPECT_EQ(Get(to->pd, 6, 0), 0x11223344u);
    dispose_picture_scrap(from);
    dispose_picture_scrap(to);
}

TEST_F(Pictures, RevertDropsLayersAndResizes) {
    InstallRecorder();
    canvas* c = Current(100, 100, 0x00FFFFFF);
    c->AppendChild(make_picture_scrap(10, 10, 0));
    c->selection_flags[kSelMarqueeTraced] = 1;
    EXPECT_EQ(revert_picture(100, 100, false), c);
    EXPECT_TRUE(c->HasChildren());  // same size, not full: layers stay
    // A new size drops the layers even though the last argument is false; the flag set above is
    // cleared as well.
    EXPECT_EQ(revert_picture(300, 500, false), c);
    EXPECT_FALSE(c->HasChildren());
    EXPECT_EQ(c->selection_flags[kSelMarqueeTraced], 0);
    EXPECT_EQ(c->width, 500);
    EXPECT_EQ(c->height, 300);
    // Width 500 needs three tile columns: 3 x 240 = 720.
    EXPECT_EQ(c->pd->GetXTiles(), 3);
    EXPECT_EQ(c->pd->GetConstValue(), 0x00FFFFFFu);  // modelled on the old plane
    EXPECT_EQ(cruiser::active_cruiser, c);
    dispose_picture(c);
}

TEST_F(Pictures, RevertToAnImpossibleSizeAlertsAndKeepsTheDocument) {
    InstallRecorder();
    canvas* c = Current(100, 100);
    // One above the largest side of 16382. The old plane has to survive the failure, so it must
    // not be given up before the new one is made.
    EXPECT_EQ(revert_picture(16383, 100, false), nullptr);
    EXPECT_EQ(calls.alerts, std::vector<short>{kRevertFailedAlert});
    EXPECT_EQ(c->height, 100);
    EXPECT_TRUE(c->pd.valid());
    dispose_picture(c);
}

TEST_F(Pictures, DumpWritesEachPlaneWithItsLabel) {
    TestTempFolder dir;
    const std::string path = dir.path() + "/dump.txt";
    layer* l = make_picture_scrap(10, 10, 0);
    picture_database::new_database(l->dd, l, 10, 10, 0, 0, false, 0, 0);
    ASSERT_TRUE(l->dump_to_text_file(path, "first", false, false));
    // The first call started the file and this one adds to it: the text still begins with the
    // first title below.
    ASSERT_TRUE(l->dump_to_text_file(path, "second", true, true));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // rfind with position 0 matches only at the very start, so this is a starts-with test.
    EXPECT_EQ(s.rfind("first\npd\n", 0), 0u);
    EXPECT_NE(s.find("\ndd\n"), std::string::npos);
    // The layer was given no such plane, so its label must be absent and not followed by an empty
    // section.
    EXPECT_EQ(s.find("\nfd\n"), std::string::npos);
    EXPECT_NE(s.find("second\npd\n"), std::string::npos);
    // The parent folder does not exist, so the file cannot be opened and the call reports it by
    // returning false.
    EXPECT_FALSE(l->dump_to_text_file(dir.path() + "/no/such/folder/x", "t", false, false));
    dispose_picture_scrap(l);
}

}  // namespace
