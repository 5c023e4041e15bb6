/*
 * Exercises the picture suite's function table against a small real document, with expected values
 * worked out from the fixture's geometry. The fixture builds a grey document with two image layers
 * and a dynamic layer above them, installs undo hooks, and fetches the table through the basic
 * suite as a plug-in would. Tests then write pixels through one call and read them back through
 * others, or compare the result with a direct call to the compositor. Undo tests depend on an
 * order: paint undo is started, the rectangle is touched, the pixels are written, and then undo is
 * asked for. The hooks and the current document are globals, so TearDown has to put them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/PictureSuite.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"
#include "tools/stroke/StrokeDrawing.h"

namespace {

// The engine's undo hooks as the program installs them: the newest record of the document.
picture* g_drawing_buffer = nullptr;
// The result tells whether a drawing undo is under way, while *undo separately carries the newest
// record's colour database. *undo can therefore be null although the function returns true, when
// the queue holds no record. A buffer that isn't a canvas, or a canvas with undo switched off,
// gives false and null.
bool undo_db(picture* buffer, IPictureDatabase** undo) {
    canvas* doc = dynamic_cast<canvas*>(buffer);
    *undo = nullptr;
    if (!doc || doc->undo_off) return false;
    if (undo_stack_entry* e = newest_entry(&doc->undo_queue)) *undo = e->ud;
    return main_drawing_undo != nullptr;
}
// Planes 0 to 3 pick one of the databases held by the newest record. The has_ flags are checked
// first because a record need not hold the last three; a plane it doesn't hold, or an unknown
// number, gives null.
IPictureDatabase* undo_plane(picture* buffer, SInt16 plane) {
    canvas* doc = dynamic_cast<canvas*>(buffer);
    undo_stack_entry* e = doc ? newest_entry(&doc->undo_queue) : nullptr;
    if (!e) return nullptr;
    switch (plane) {
        case 0: return e->ud;
        case 1: return e->has_uwd ? e->uwd.get() : nullptr;
        case 2: return e->has_udd ? e->udd.get() : nullptr;
        case 3: return e->has_ufd ? e->ufd.get() : nullptr;
        default: return nullptr;
    }
}

class PictureSuite : public ::testing::Test {
protected:
    void SetUp() override {
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
        InstallMipServices();  // as start-up does, for the samplers
        ASSERT_TRUE(init_cubic_tables());
        CompositeServices cs;
        cs.pb_get_tmap_neighborhood = pb_get_tmap_neighborhood;
        install_composite_services(&cs);
        gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
        // A plug-in finds the suite through the basic suite of its message.
        const void* suite = nullptr;
        ASSERT_EQ(gBasicSuite.AcquireSuite("ZVT Picture Suite", 2, &suite), kNoErr);
        s = static_cast<const ZVTPictureSuite*>(suite);
        // 60 rows by 100 columns, height first. The grey fill is what later tests expect wherever
        // nothing was painted on the document.
        doc = make_picture(60, 100, TKVStringUTF8("suite"), 0xFF808080u, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        doc->paper_color = 0xFFF0E0D0u;
        // Two image layers and a dynamic layer above them.
        ASSERT_TRUE(composite_init());
        low = make_picture_scrap(30, 40, 0xFF000000u);
        ASSERT_NE(low, nullptr);
        // Top, left, bottom, right: the layer covers document rows 10 to 39 and columns 20 to 59.
        // Its own pixel (0, 0) thus lies at document row 10, column 20, and the tests use this
        // offset when they pass negative layer columns.
        low->bounds = Rect{10, 20, 40, 60};
        low->origin_v = 10;
        low->origin_h = 20;
        low->opacity = 0xFFFF;
        low->layer_flags[kLayerOwnMaskUsed] = 1;
        doc->AppendChild(low);
        // A second image layer, clear, over the whole document.
        high = make_picture_scrap(60, 100, 0xFF000000u);
        ASSERT_NE(high, nullptr);
        high->bounds = Rect{0, 0, 60, 100};
        high->opacity = 0xFFFF;
        high->layer_flags[kLayerOwnMaskUsed] = 1;
        doc->AppendChild(high);
        lens = pf_allocate();
        ASSERT_TRUE(make_plugin_floater_picture(lens, 60, 100));
        lens->bounds = Rect{0, 0, 60, 100};
        lens->plugin_canvas = doc;
        // The base picture is smaller than the dynamic layer, 20 by 30 against 60 by 100, so a
        // base tile asked for at the layer's size has to be clipped.
        lens->plugin_picture = make_picture_scrap(20, 30, 0xFF112233u);
        doc->AppendChild(lens);
        // Both tables are copied whole before any member is replaced, and TearDown writes the
        // copies back. A hook replaced before this point would leak into later tests.
        saved_func = glbFunc;
        saved_lumivar = glbLumivar;
        // The lambda adapts the engine's result to the bool the hook returns. It captures nothing,
        // so that it can be stored as a plain function pointer.
        glbFunc.touch_tile = [](IPictureDatabase* db, SInt16 c, SInt16 r, bool save, IPictureDatabase* copy) {
            return touch_tile(db, c, r, save, copy) != 0;
        };
        glbFunc.get_undo_database = undo_db;
        glbFunc.get_undo_plane = undo_plane;
        g_drawing_buffer = doc;
        // The table holds the address of the variable and not the document itself, so a later
        // change of the variable is seen through the table.
        glbLumivar.main_drawing_buffer = &g_drawing_buffer;
        glbLumivar.main_drawing_undo = &main_drawing_undo;
    }
    void TearDown() override {
        glbFunc = saved_func;
        glbLumivar = saved_lumivar;
        // Cleared before the document is disposed of, because it may point at a record in the
        // document's undo queue.
        main_drawing_undo = nullptr;
        if (doc) dispose_picture(doc);
        canvas::main_buffer = nullptr;
        RIP_SetPictureAccess(nullptr);
        install_composite_services(nullptr);
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    // Reads a row into a buffer with one guard word before and after it, and checks both guards on
    // every call. For a count of 4 it allocates 6 words and passes the address of the second. The
    // count must not be negative. Words the suite leaves alone come back as 0xABABABAB, and the
    // error code is dropped unless err is given.
    std::vector<UInt32> Row(void* p, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count,
                            AIErr* err = nullptr) {
        std::vector<UInt32> out(size_t(count) + 2, 0xABABABABu);  // a guard word each side
        const AIErr e = s->GetPictureRow(p, plane, row, column, count, out.data() + 1);
        if (err) *err = e;
        EXPECT_EQ(out.front(), 0xABABABABu);
        EXPECT_EQ(out.back(), 0xABABABABu);
        return std::vector<UInt32>(out.begin() + 1, out.end() - 1);
    }
    ResFileRefNum file = kResFileNotOpened;
    const ZVTPictureSuite* s = nullptr;
    canvas* doc = nullptr;
    layer* low = nullptr;
    layer* high = nullptr;
    cruiser_plugin* lens = nullptr;
    LumivarGlobalFunctions saved_func{};
    LumivarGlobalContext saved_lumivar{};
};

TEST_F(PictureSuite, CurrentObjectsAndSizesAnswerFromTheDocument) {
    EXPECT_EQ(s->GetCompositeRow, &zvtGetCompositeRow);
    EXPECT_EQ(s->GetPictureRow, &zvtGetPictureRow);
    void* out = nullptr;
    EXPECT_EQ(s->GetCurrentCanvas(&out), kNoErr);
    EXPECT_EQ(out, doc);
    EXPECT_EQ(s->GetCurrentPicture(&out), kNoErr);
    EXPECT_EQ(out, doc);
    // A floating picture takes the place of the document as the current picture. It is taken away
    // again below, so that the remaining checks run on the plain document.
    doc->floating_picture = low;
    EXPECT_EQ(s->GetCurrentPicture(&out), kNoErr);
    EXPECT_EQ(out, low);
    doc->floating_picture = nullptr;
    // The fixture makes a document without a window, so there is none to answer with.
    EXPECT_EQ(s->GetCurrentWindow(&out), kNoDocumentErr);
    EXPECT_EQ(s->GetFloaterResultPicture(lens, &out), kNoErr);
    EXPECT_EQ(out, lens);
    EXPECT_EQ(s->GetFloaterBasePicture(lens, &out), kNoErr);
    EXPECT_EQ(out, lens->plugin_picture);
    // An image layer has no base picture. The refusal also clears the output, which still held the
    // base picture from the call before.
    EXPECT_EQ(s->GetFloaterBasePicture(low, &out), kBadParameterErr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s->GetFloaterResultPicture(nullptr, &out), kBadParameterErr);
    int16_t h = 0, w = 0;
    EXPECT_EQ(s->GetPictureSize(low, &h, &w), kNoErr);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(s->GetPictureSize(nullptr, &h, &w), kNoDocumentErr);
    uint8_t bytes = 0;
    for (ZVTPlaneType plane : {0, 1, 3, 4, 5}) {
        EXPECT_EQ(s->GetPicturePixelSize(low, plane, &bytes), kNoErr);
        EXPECT_EQ(bytes, 4);
    }
    // Plane 2 reports one byte a pixel, although the row, column and tile calls pass its values in
    // 32-bit words like those of the other planes.
    EXPECT_EQ(s->GetPicturePixelSize(low, 2, &bytes), kNoErr);
    EXPECT_EQ(bytes, 1);
    uint32_t paper = 0;
    EXPECT_EQ(s->GetPaperColor(&paper), kNoErr);
    EXPECT_EQ(paper, 0xFFF0E0D0u);
    EXPECT_EQ(s->TouchCanvas(), kNoErr);
    EXPECT_TRUE(bool(doc->changed));
    // Nothing to undo: refused, nothing changed.
    EXPECT_EQ(s->Undo(), kNoDocumentErr);
    EXPECT_EQ(s->Redo(), kNoDocumentErr);
    // With no current document the getters fail and null the output. The pointer is put back at
    // the end of the test.
    canvas::main_buffer = nullptr;
    EXPECT_EQ(s->GetCurrentCanvas(&out), kNoDocumentErr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s->GetPaperColor(&paper), kNoDocumentErr);
    EXPECT_EQ(s->Undo(), kNoDocumentErr);
    canvas::main_buffer = doc;
}

TEST_F(PictureSuite, EveryPlaneReadsAndWritesByRowColumnTileAndPixel) {
    // Colour: a row written reads back by row, column, tile and pixel.
    const std::vector<UInt32> five{1, 2, 3, 4, 5};
    // Row 3, columns 2 to 6 now hold 1 to 5; the reads below all look at this run.
    EXPECT_EQ(s->PutPictureRow(low, 0, 3, 2, 5, five.data()), kNoErr);
    EXPECT_EQ(Row(low, 0, 3, 2, 5), five);
    UInt32 column[3] = {};
    // Arguments are row, column, count: rows 2 to 4 of column 4. The middle word is row 3, column
    // 4, which holds 3.
    EXPECT_EQ(s->GetPictureColumn(low, 0, 2, 4, 3, column), kNoErr);
    EXPECT_EQ(column[1], 3u);
    UInt32 tile_pixels[6] = {};
    // Top, left, bottom, right, with the last two exclusive: two rows of three pixels, so index 2
    // is row 3, column 4.
    PictureTile tile{3, 2, 5, 5, {}, tile_pixels};
    EXPECT_EQ(s->GetPictureTile(low, 0, &tile), kNoErr);
    EXPECT_EQ(tile_pixels[0], 1u);
    EXPECT_EQ(tile_pixels[2], 3u);
    uint32_t px = 0;
    // Single-pixel calls take the column before the row, the reverse of the row and column calls.
    // Column 6 of row 3 holds 5.
    EXPECT_EQ(s->GetPicturePixel(low, 0, &px, 6, 3), kNoErr);
    EXPECT_EQ(px, 5u);
    const UInt32 down[2] = {0xFF0000AAu, 0xFF0000BBu};
    EXPECT_EQ(s->PutPictureColumn(low, 0, 0, 0, 2, down), kNoErr);
    EXPECT_EQ(Row(low, 0, 1, 0, 1)[0], 0xFF0000BBu);
    const UInt32 put_tile[4] = {1, 2, 3, 4};
    // Two by two pixels stored row after row, so row 21 receives the 3 and the 4. The cast is
    // needed because the tile struct has one non-const pointer for both reading and writing.
    PictureTile square{20, 30, 22, 32, {}, const_cast<uint32_t*>(put_tile)};
    EXPECT_EQ(s->PutPictureTile(low, 0, &square), kNoErr);
    EXPECT_EQ(Row(low, 0, 21, 30, 2), (std::vector<UInt32>{3, 4}));

    // Plane 2 reads the colour plane by rows, refuses rows written and ignores columns.
    EXPECT_EQ(Row(low, 2, 3, 2, 2), (std::vector<UInt32>{1, 2}));
    EXPECT_EQ(s->PutPictureRow(low, 2, 3, 2, 5, five.data()), kNotImplementedErr);
    // The column call reports success without filling the buffer, so a caller can't tell from the
    // result that nothing was read; the sevens show it.
    UInt32 untouched[2] = {7, 7};
    EXPECT_EQ(s->GetPictureColumn(low, 2, 0, 0, 2, untouched), kNoErr);
    EXPECT_EQ(untouched[0], 7u);
    EXPECT_EQ(s->GetPicturePixel(low, 2, &px, 0, 0), kNotImplementedErr);
    // Unlike the column call, the refused pixel read does write its output and sets it to zero.
    EXPECT_EQ(px, 0u);

    // Plane 3 is zeros until the temporary plane exists, then empty pixels, and kept.
    EXPECT_EQ(Row(low, 3, 0, 0, 3), (std::vector<UInt32>(3, 0u)));
    EXPECT_EQ(s->AllocateTempLayer(low, 1), kNoErr);
    EXPECT_EQ(Row(low, 3, 0, 0, 3), (std::vector<UInt32>(3, 0xFF000000u)));
    EXPECT_EQ(low->fd.flag, 1);
    EXPECT_EQ(s->PutPictureRow(low, 3, 1, 1, 1, &down[0]), kNoErr);
    EXPECT_EQ(s->GetPicturePixel(low, 3, &px, 1, 1), kNoErr);
    EXPECT_EQ(px, 0xFF0000AAu);
    // Asking again with 0 while the plane exists must not clear it: the pixel written above is
    // still there. After the plane is disposed of, the same place reads as zero again.
    EXPECT_EQ(s->AllocateTempLayer(low, 0), kNoErr);
    EXPECT_EQ(Row(low, 3, 1, 1, 1)[0], 0xFF0000AAu);
    EXPECT_EQ(s->DisposeTempLayer(low), kNoErr);
    EXPECT_EQ(Row(low, 3, 1, 1, 1)[0], 0u);

    // Plane 5: the document seen from the layer's position, empty outside; read only.
    const std::vector<UInt32> seen = Row(low, 5, 0, -25, 8);
    EXPECT_EQ(seen[0], 0xFF000000u);
    EXPECT_EQ(seen[4], 0xFF000000u);
    EXPECT_EQ(seen[5], 0xFF808080u);
    EXPECT_EQ(s->PutPictureRow(low, 5, 0, 0, 1, five.data()), kBadParameterErr);
    EXPECT_EQ(s->PutPictureColumn(low, 5, 0, 0, 1, five.data()), kBadParameterErr);
    EXPECT_EQ(s->GetPictureTile(low, 5, &tile), kNotImplementedErr);
    EXPECT_EQ(s->PutPictureTile(low, 5, &tile), kBadParameterErr);
    // Layer column -21 maps to document column -1, one pixel outside.
    EXPECT_EQ(s->GetPicturePixel(low, 5, &px, -21, 0), kNoErr);
    EXPECT_EQ(px, 0xFF000000u);
    EXPECT_EQ(s->GetPicturePixel(low, 5, &px, 0, 0), kNoErr);
    EXPECT_EQ(px, 0xFF808080u);

    // Depth and water planes exist on the document.
    const UInt32 deep = 0x12345678u;
    // The document starts without a depth plane, so the test makes one of the document's own size
    // before writing to plane 4.
    picture_database::new_database(doc->dd, doc, doc->width, doc->height, 0, 0, false, 0.0, 0.0);
    ASSERT_TRUE(doc->dd.valid());
    EXPECT_EQ(s->PutPictureRow(doc, 4, 5, 5, 1, &deep), kNoErr);
    EXPECT_EQ(s->GetPicturePixel(doc, 4, &px, 5, 5), kNoErr);
    EXPECT_EQ(px, deep);
    EXPECT_EQ(Row(doc, 4, 5, 5, 1)[0], deep);
    EXPECT_EQ(s->PutPictureColumn(doc, 4, 5, 6, 1, &deep), kNoErr);
    EXPECT_EQ(Row(doc, 4, 5, 6, 1)[0], deep);
}

TEST_F(PictureSuite, BadPlanesCountsAndRectanglesTouchNothingOutsideTheBuffers) {
    AIErr e = 0;
    // Rows far outside, a count running past the edge, an unknown plane: guards hold.
    Row(low, 0, -5, 0, 4, &e);
    EXPECT_EQ(e, kNoErr);
    // The layer is 40 wide, so columns 40 to 44 of this read lie outside. The check is on Row's
    // guard words; the error code is deliberately left unexamined.
    Row(low, 0, 0, 35, 10, &e);
    Row(low, 6, 0, 0, 4, &e);
    EXPECT_EQ(e, kNoErr);
    Row(low, 5, 29000, 29000, 4, &e);
    EXPECT_EQ(s->GetPictureRow(low, 0, 0, 0, 4, nullptr), kBadParameterErr);
    EXPECT_EQ(s->PutPictureRow(low, 0, 0, 0, 4, nullptr), kBadParameterErr);
    EXPECT_EQ(s->GetPictureColumn(low, 0, 0, 0, 4, nullptr), kBadParameterErr);
    EXPECT_EQ(s->GetPictureRow(low, 0, 0, 0, -3, nullptr), kBadParameterErr);
    UInt32 big[4] = {};
    // Far larger than the layer and without a pixel buffer, so the null pointer has to be noticed
    // before any copying starts.
    PictureTile outside{-100, -100, 200, 200, {}, nullptr};
    EXPECT_EQ(s->GetPictureTile(low, 0, &outside), kBadParameterErr);
    EXPECT_EQ(s->GetPictureTile(low, 0, nullptr), kBadParameterErr);
    PictureTile narrow{-3, 38, 1, 42, {}, big};  // 4 rows of 4, partly outside the layer
    // Sixteen pixels plus a guard word at each end. The tile is pointed at this buffer before its
    // first use, because big has room for just one of the four rows.
    std::vector<UInt32> sixteen(18, 0xCDCDCDCDu);
    narrow.pixels = sixteen.data() + 1;
    EXPECT_EQ(s->GetPictureTile(low, 0, &narrow), kNoErr);
    EXPECT_EQ(sixteen.front(), 0xCDCDCDCDu);
    EXPECT_EQ(sixteen.back(), 0xCDCDCDCDu);
    EXPECT_EQ(s->PutPictureTile(low, 0, &narrow), kNoErr);
    // The rectangle sticks out on all four sides of the 20 by 30 base picture. The buffer has 600
    // words, enough for the clipped rectangle but far too few for the 105 by 105 asked for, so
    // clipping has to happen before the copy.
    PictureTile base{-5, -5, 100, 100, {}, nullptr};
    std::vector<UInt32> base_pixels(size_t(20) * 30, 0);
    base.pixels = base_pixels.data();
    EXPECT_EQ(s->GetBaseTile(lens, &base), kNoErr);
    // Clipped to the base picture and written back.
    EXPECT_EQ(base.top, 0);
    EXPECT_EQ(base.left, 0);
    EXPECT_EQ(base.bottom, 20);
    EXPECT_EQ(base.right, 30);
    // The last of the 20 x 30 pixels, which shows that the clipped rows are packed 30 words apart.
    EXPECT_EQ(base_pixels[599], 0xFF112233u);
    EXPECT_EQ(s->GetBaseTile(low, &base), kBadParameterErr);
    picture* kept = lens->plugin_picture;
    // A dynamic layer whose base picture is gone is a different failure from a layer of the wrong
    // kind: kCantErr here, kBadParameterErr above. The pointer is restored straight after.
    lens->plugin_picture = nullptr;
    EXPECT_EQ(s->GetBaseTile(lens, &base), kCantErr);
    lens->plugin_picture = kept;
    uint32_t px = 1;
    // An unknown plane is not an error; the output keeps the 1 it was given.
    EXPECT_EQ(s->GetPicturePixel(low, 9, &px, 0, 0), kNoErr);
    EXPECT_EQ(px, 1u);
    EXPECT_EQ(s->GetPicturePixelInterp(low, 5, &px, 0, 0), kNotImplementedErr);
}

TEST_F(PictureSuite, CompositesBelowADynamicLayerMatchTheCompositor) {
    // In a layer's pixels a top byte of 0 is opaque and 0xFF is empty, so this is solid red.
    const UInt32 red = 0x00FF0000u;
    for (int16_t r = 0; r < 30; ++r)
        for (int16_t c = 0; c < 40; ++c) s->PutPictureRow(low, 0, r, c, 1, &red);
    std::vector<UInt32> direct(100), suite(100);
    // Rows 0 and 59 miss the red layer, which covers rows 10 to 39, while row 15 crosses it. Row
    // 15 has to stay last, because the checks further down read the contents of direct and suite
    // as that row.
    for (int16_t row : {0, 59, 15}) {
        // The compositor is called directly here, so the test starts the composite itself before
        // each direct read.
        composite_start();
        pb_get_composited_below_floater(doc, lens, row, 0, 100, direct.data());
        EXPECT_EQ(s->GetCompositeRow(lens, row, 0, 100, suite.data()), kNoErr);
        EXPECT_EQ(suite, direct) << row;
    }
    std::vector<UInt32> col(60), col_direct(60);
    composite_start();
    pb_get_column_composited_below_floater(doc, lens, 0, 30, 60, col_direct.data());
    EXPECT_EQ(s->GetCompositeColumn(lens, 0, 30, 60, col.data()), kNoErr);
    EXPECT_EQ(col, col_direct);
    // Left of the document: filled white and skipped.
    UInt32 ten[10] = {};
    // Columns -5 to 4: the first five lie outside the document and index 5 is column 0, which must
    // equal the first pixel of row 15 held in direct.
    EXPECT_EQ(s->GetCompositeRow(lens, 15, -5, 10, ten), kNoErr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ten[i], 0xFFFFFFFFu);
    EXPECT_EQ(ten[5], direct[0]);
    EXPECT_EQ(s->GetCompositeColumn(lens, 0, 100, 10, ten), kBadParameterErr);
    EXPECT_EQ(ten[0], 0xFFFFFFFFu);
    // One past the last row, and on the next line one past the last column: a start beyond the
    // document is refused, whereas the start left of it above was accepted.
    EXPECT_EQ(s->GetCompositeRow(lens, 60, 0, 10, ten), kBadParameterErr);
    EXPECT_EQ(s->GetCompositeRow(lens, 0, 100, 10, ten), kBadParameterErr);
    EXPECT_EQ(s->GetCompositeRow(lens, 0, 0, 10, nullptr), kBadParameterErr);
    // The tile covers rows 14 and 15, columns 20 to 22, which is six pixels; the last two words
    // are guards. Column 20 is the red layer's left edge, so all six are red. The top byte is
    // masked off since just the colour is compared.
    UInt32 six[8] = {0, 0, 0, 0, 0, 0, 0xEEu, 0xEEu};
    PictureTile t{14, 20, 16, 23, {}, six};
    EXPECT_EQ(s->GetCompositeTile(lens, &t), kNoErr);
    EXPECT_EQ(six[0] & 0xFFFFFF, red);
    EXPECT_EQ(six[5] & 0xFFFFFF, red);
    EXPECT_EQ(six[6], 0xEEu);
    uint32_t px = 0;
    EXPECT_EQ(s->GetCompositePixel(lens, &px, 25, 15), kNoErr);
    EXPECT_EQ(px, suite[25]);
    // Positions are 16.16 fixed point, so adding 0x8000 gives 25.5 and 15.5. The surrounding
    // pixels are all red, so any weighting of them must give red as well.
    EXPECT_EQ(s->GetCompositePixelInterp(lens, &px, (25 << 16) + 0x8000, (15 << 16) + 0x8000), kNoErr);
    EXPECT_EQ(px & 0xFFFFFF, red);
}

TEST_F(PictureSuite, InterpolatedColourOfALayerFadesTowardsWhiteAtItsEmptyPixels) {
    const UInt32 black = 0x00000001u;  // dark and opaque
    // Darkens columns 0 and 1 of row 5 and leaves the rest of the layer empty. The sample at x 2.0
    // is on the border between dark column 1 and empty column 2, and y 5.5 is the middle of row 5.
    for (int16_t c = 0; c < 2; ++c) s->PutPictureRow(low, 0, 5, c, 1, &black);
    uint32_t px = 0;
    // Half-way between a dark pixel and empty ones: far lighter than the dark pixel.
    EXPECT_EQ(s->GetPicturePixelInterp(low, 0, &px, (2 << 16), (5 << 16) + 0x8000), kNoErr);
    EXPECT_GT(px & 0xFF, 0x40u);
    EXPECT_GT((px >> 8) & 0xFF, 0x40u);
}

TEST_F(PictureSuite, CoordinatesRoundTripThroughTheViewAtZoomAndRotation) {
    int32_t h = 5 << 16, v = 7 << 16;
    EXPECT_EQ(s->PictureFixedToWindowFixed(nullptr, &h, &v), kNoDocumentErr);
    struct Case {
        Fixed scale;
        // Matrix entries are 16.16 as well: 0x10000 is 1 and 46341 is about 0.7071, the sine and
        // cosine of 45 degrees.
        Fixed matrix[4];
    } cases[] = {{0x20000, {0x10000, 0, 0, 0x10000}},        // zoom 2
                 {0x8000, {0, -0x10000, 0x10000, 0}},        // half, a quarter turn
                 {0x18000, {46341, -46341, 46341, 46341}}};  // 1.5, an eighth turn
    for (const Case& c : cases) {
        doc->view_scale = c.scale;
        std::copy(std::begin(c.matrix), std::end(c.matrix), doc->view_matrix);
        // The anchors are the middle of the 100 by 60 document and the middle of the 400 by 300
        // view.
        doc->picture_anchor = CFixedPoint2{50 << 16, 30 << 16};
        doc->window_anchor = CFixedPoint2{200 << 16, 150 << 16};
        doc->view_rect = Rect{0, 0, 300, 400};
        // Has to follow the changes to scale, matrix and anchors, since the transforms are built
        // from them.
        doc->BuildTransforms();
        h = (12 << 16) + 0x4000;
        v = (40 << 16) + 0x8000;
        int32_t wh = h, wv = v;
        EXPECT_EQ(s->PictureFixedToWindowFixed(doc, &wh, &wv), kNoErr);
        // Guards against a conversion that does nothing, which would pass the round trip below
        // unnoticed.
        EXPECT_NE(wh, h);
        EXPECT_EQ(s->WindowFixedToPictureFixed(doc, &wh, &wv), kNoErr);
        // 64 in 16.16 is 1/1024 of a pixel, room for the rounding of two fixed-point transforms.
        // The whole-pixel points further down may be off by one.
        EXPECT_NEAR(wh, h, 64);
        EXPECT_NEAR(wv, v, 64);
        const ZVTPoint p{40, 12};
        ZVTPoint w{}, back{};
        EXPECT_EQ(s->PicturePointToWindowPoint(doc, &p, &w), kNoErr);
        EXPECT_EQ(s->WindowPointToPicturePoint(doc, &w, &back), kNoErr);
        EXPECT_NEAR(back.h, p.h, 1);
        EXPECT_NEAR(back.v, p.v, 1);
        PFloaterRect r{};
        int32_t centre[2] = {};
        int32_t scale = 0;
        EXPECT_EQ(s->GetViewport(doc, &r, centre, &scale), kNoErr);
        EXPECT_EQ(scale, c.scale);
        EXPECT_EQ(centre[0], 50 << 16);
        // The view can reach beyond the document, but the rectangle returned stays within its 60
        // rows and 100 columns.
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, 60);
        EXPECT_LE(r.right, 100);
    }
    EXPECT_EQ(s->GetViewport(nullptr, nullptr, nullptr, nullptr), kNoDocumentErr);
}

TEST_F(PictureSuite, TouchedTilesAreSavedForUndoOnlyWhilePaintUndoIsOn) {
    const UInt32 green = 0xFF00FF00u;
    UInt32 before = 0;
    s->GetPictureRow(low, 0, 2, 2, 1, &before);
    // Covers the pixel at row 2, column 2 that the test paints and reads back.
    const PFloaterRect r{0, 0, 10, 10};
    // Without paint undo the change stays after undo.
    EXPECT_EQ(s->TouchRect(&r, low, 0), kNoErr);
    EXPECT_FALSE(picture_suite_paint_undo());
    EXPECT_EQ(s->StartPaintUndo(low), kNoErr);
    ASSERT_TRUE(picture_suite_paint_undo());
    // Kinds whose plane this layer doesn't have, and the number 7, must still succeed.
    for (int16_t kind : {0, 1, 2, 3, 4, 7}) EXPECT_EQ(s->TouchRect(&r, low, kind), kNoErr) << kind;
    // The write comes after the touch, since touching is what saves the old tile. Undo must bring
    // back the earlier value, and redo the green.
    EXPECT_EQ(s->PutPictureRow(low, 0, 2, 2, 1, &green), kNoErr);
    EXPECT_EQ(Row(low, 0, 2, 2, 1)[0], green);
    EXPECT_EQ(s->Undo(), kNoErr);
    EXPECT_EQ(Row(low, 0, 2, 2, 1)[0], before);
    EXPECT_EQ(s->Redo(), kNoErr);
    EXPECT_EQ(Row(low, 0, 2, 2, 1)[0], green);
    EXPECT_EQ(s->TouchRect(nullptr, low, 0), kBadParameterErr);
}

// Outside a stroke no drawing buffer is set: touching readies it, so a plug-in painting from a
// menu pick is undone too. The paint-undo flag is the record opened, as a stroke's is, for the
// layer and for the document alike.
TEST_F(PictureSuite, PaintingOutsideAStrokeIsSavedIntoTheRecordThePaintUndoOpened) {
    // A failing ASSERT returns from the test at once, so the clearing sits in a destructor, which
    // runs on that path too.
    struct DrawingBufferCleared {
        ~DrawingBufferCleared() { clear_drawing_buffer(); }
    } cleared;
    // Replaces the fixture's own variable, which always holds the document, by one that starts out
    // empty in each round. TearDown restores the table.
    glbLumivar.main_drawing_buffer = &main_drawing_buffer_picture;  // the program's own
    const UInt32 green = 0xFF00FF00u;
    for (picture* target : {static_cast<picture*>(low), static_cast<picture*>(doc)}) {
        clear_drawing_buffer();
        UInt32 before = 0;
        s->GetPictureRow(target, 0, 2, 2, 1, &before);
        // Null asks for the record of the document itself, while a layer is passed as it is.
        EXPECT_EQ(s->StartPaintUndo(target == doc ? nullptr : target), kNoErr);
        ASSERT_NE(newest_entry(&doc->undo_queue), nullptr);
        EXPECT_EQ(main_drawing_undo, static_cast<void*>(newest_entry(&doc->undo_queue)));
        const PFloaterRect r{0, 0, 10, 10};
        EXPECT_EQ(s->TouchRect(&r, target, 0), kNoErr);
        // The drawing buffer becomes the document even when the touched picture is one of its
        // layers.
        EXPECT_EQ(main_drawing_buffer_picture, doc);
        EXPECT_EQ(s->PutPictureRow(target, 0, 2, 2, 1, &green), kNoErr);
        EXPECT_EQ(s->Undo(), kNoErr);
        EXPECT_EQ(Row(target, 0, 2, 2, 1)[0], before) << (target == doc ? "document" : "layer");
    }
}

TEST_F(PictureSuite, TilesOfPlane2CarryTheSelectedChannelInTheTopByte) {
    UInt32 pixels[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    PictureTile tile{2, 3, 4, 5, {}, pixels};
    // No channel selected: nothing is read or written.
    EXPECT_EQ(s->GetPictureTile(doc, 2, &tile), kNoErr);
    EXPECT_EQ(pixels[0], 0x11111111u);
    // The name is a Pascal string written as two literals because a hex escape takes as many hex
    // digits as follow: joined, the A of Alpha would become part of the number.
    user_mask* channel = new_user_mask(doc, doc, reinterpret_cast<const unsigned char*>("\x05" "Alpha"));
    ASSERT_NE(channel, nullptr);
    doc->selected_mask = new_mask(doc, doc, kMaskCanvasChannel, reinterpret_cast<const unsigned char*>("\x05" "Alpha"), channel);
    ASSERT_NE(doc->selected_mask, nullptr);
    const UInt32 values[4] = {0x80000000u, 0xFF000000u, 0x01000000u, 0x00000000u};
    std::copy(values, values + 4, pixels);
    EXPECT_EQ(s->PutPictureTile(doc, 2, &tile), kNoErr);
    // The buffer is refilled with a zero top byte before reading back, so a read that wrote
    // nothing would show up against the first three values.
    std::fill(pixels, pixels + 4, 0x00ABCDEFu);
    EXPECT_EQ(s->GetPictureTile(doc, 2, &tile), kNoErr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixels[i] >> 24, values[i] >> 24) << i;
    dispose_mask_params(doc);
    // Cleared after the mask parameters are disposed of and before TearDown disposes of the
    // document.
    doc->selected_mask = nullptr;
}

TEST_F(PictureSuite, DepthTouchedOnTheDocumentIsSavedWithItsColour) {
    picture_database::new_database(doc->dd, doc, doc->width, doc->height, 0, 0, false, 0.0, 0.0);
    ASSERT_TRUE(doc->dd.valid());
    const UInt32 deep = 0x00000040u, grey = 0x00102030u;
    EXPECT_EQ(s->StartPaintUndo(nullptr), kNoErr);
    ASSERT_TRUE(picture_suite_paint_undo());
    const PFloaterRect r{5, 5, 6, 6};
    // Depth alone is touched, for the single pixel at row 5, column 5, yet both depth and colour
    // are overwritten next. The undo must restore both, so the touch of plane 4 has to save the
    // colour too.
    EXPECT_EQ(s->TouchRect(&r, doc, 4), kNoErr);
    EXPECT_EQ(s->PutPictureRow(doc, 4, 5, 5, 1, &deep), kNoErr);
    EXPECT_EQ(s->PutPictureRow(doc, 0, 5, 5, 1, &grey), kNoErr);
    EXPECT_EQ(s->Undo(), kNoErr);
    EXPECT_EQ(Row(doc, 0, 5, 5, 1)[0], 0xFF808080u);
    EXPECT_EQ(Row(doc, 4, 5, 5, 1)[0], 0u);
}

}  // namespace

// The run read gives at every position the value the one-position read gives: over a layer (its
// empty pixels read as white) and over the document (read as they are), at places inside, across
// the tile seams of the store, and beyond the edges where the read clamps.
TEST_F(PictureSuite, RunOfInterpolatedColourReadsMatchOnePositionAtATime) {
    layer* wide = make_picture_scrap(300, 500, 0xFF000000u);  // two tiles down, three across
    ASSERT_NE(wide, nullptr);
    doc->AppendChild(wide);
    std::vector<UInt32> row(500);
    // Below row 200, pixels whose row and column add up to a multiple of three are left empty,
    // such as column 0 of row 201. The others get scattered colours, so that reading a wrong
    // neighbour changes the result; the mask clears the top byte and makes them opaque.
    for (int16_t y = 0; y < 300; ++y) {
        for (int x = 0; x < 500; ++x)
            // Every third pixel of a band left empty, the rest varied and opaque.
            row[size_t(x)] = (x + y) % 3 == 0 && y > 200
                                 ? 0xFF000000u
                                 : (UInt32(x * 7 + y * 13) * 2654435761u) & 0x00FFFFFF;
        ASSERT_EQ(s->PutPictureRow(wide, 0, y, 0, 500, row.data()), kNoErr);
    }
    // The two runs beyond the edges each cross the border. The one at the left and top goes from x
    // -5.5 to 10.1, and the one at the right and bottom ends at x 507.65, y 304.25 in a picture of
    // 500 by 300.
    struct Case {
        const char* what;
        void* picture;
        double x0, y0, dx, dy;  // the run's first place and its step, in pixels
        int count;
    } cases[] = {
        {"inside one tile", wide, 10.3, 20.7, 0.61, 0.13, 60},
        {"across the seams between tiles", wide, 225.2, 232.9, 0.77, 0.29, 80},
        {"empty pixels of the band", wide, 300.4, 230.5, 0.5, 0.9, 70},
        {"beyond the left and top edges", wide, -5.5, -3.25, 0.4, 0.3, 40},
        {"beyond the right and bottom edges", wide, 490.1, 290.6, 0.45, 0.35, 40},
        {"crowded in one square", wide, 250.0, 120.0, 0.01, 0.02, 30},
        {"the document", doc, 1.2, 50.3, 1.3, 0.2, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> h, v;
        for (int i = 0; i < c.count; ++i) {
            // Positions become 16.16 and are cut towards zero: 10.3 becomes 675020 and -5.5
            // becomes -360448. Both kinds of read get the same converted numbers, so this rounding
            // can't cause a difference.
            h.push_back(int32_t((c.x0 + i * c.dx) * 65536));
            v.push_back(int32_t((c.y0 + i * c.dy) * 65536));
        }
        std::vector<uint32_t> run(h.size(), 0xABABABABu);
        ASSERT_EQ(s->GetPicturePixelsInterp(c.picture, 0, int16_t(h.size()), h.data(), v.data(),
                                            run.data()),
                  kNoErr);
        for (size_t i = 0; i < h.size(); ++i) {
            uint32_t one = 0;
            ASSERT_EQ(s->GetPicturePixelInterp(c.picture, 0, &one, h[i], v[i]), kNoErr);
            EXPECT_EQ(run[i], one) << "at " << i;
        }
    }
    // Other planes answer each position as the one-position read does.
    int32_t h = 5 << 16, v = 7 << 16;
    // Both outputs start with the same pattern, so they also compare equal if neither call writes
    // to its output.
    uint32_t one = 0xABABABABu, run = one;
    s->GetPicturePixelInterp(wide, 1, &one, h, v);
    s->GetPicturePixelsInterp(wide, 1, 1, &h, &v, &run);
    EXPECT_EQ(run, one);
    EXPECT_EQ(s->GetPicturePixelsInterp(wide, 0, 1, nullptr, &v, &run), kBadParameterErr);
}
