/*
 * Runs the fill, soften and generate commands on a small tiled document and checks pixels, undo,
 * recorded tokens and script text against worked values. The fixture installs services whose
 * dialogs are lambdas, so a command that asks the user is answered from globals the test sets. A
 * document pixel is read back as one 32-bit value: colour in the low 24 bits and a selection byte
 * on top, where 0 is fully selected and 255 is unselected. Settings live in shared globals such as
 * fill_with, soften_amount and gf_using, which the setup resets before a test body runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/FillState.h"
#include "editing/fill/GenerateMask.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "editing/fill/Soften.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

// Only the address is used: cast to an edit-area pointer, it makes the document count as having a
// view. There is no edit area behind it to read.
char gEditArea;
// Laid out as 0x00RRGGBB, so the default is pure red. The fill and generate services both read it
// when called, so a test can change it between two commands.
UInt32 g_colour = 0x00FF0000;
bool g_preserve = false;
// Counts dialog openings across the three commands, which lets a test tell a command that asked
// from one that went ahead with its stored settings.
int g_dialogs = 0;
// True answers as OK, false as Cancel.
bool g_dialog_answer = true;

// A current 60 x 40 white document with a view, the fill, soften and generate commands bound
// as the program binds them, their dialogs answering from the test.
class FillCommands : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // The memory figure is fixed at 256 MB before the tile manager is built again, so the
        // manager starts under the same conditions in each test.
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        install_channel_undo_services();
        // Copying the table already in place and replacing one entry keeps the other undo
        // callbacks. Starting from an empty table would drop them.
        UndoServices u = undo_services();
        u.dispose_user_mask = dispose_user_mask;
        install_undo_services(&u);
        // Height comes before width here, so rows run 0 to 39 and columns 0 to 59. The top byte of
        // the fill value is 0, so the selection bytes start at 0.
        doc = make_picture(40, 60, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 40, 60};
        // Three different channel values, so a fill that swapped red and blue could not pass as
        // the paper colour.
        doc->paper_color = 0x00102030;
        canvas::main_buffer = doc;
        FillCommandServices f;
        f.current_colour = [] { return g_colour; };
        f.preserve_transparency = [] { return g_preserve; };
        f.set_preserve_transparency = [](bool on) { g_preserve = on; };
        // The settings are overwritten before the answer is given, even when the answer is Cancel.
        // A cancel test therefore proves that the command puts the earlier values back, not merely
        // that nobody touched them.
        f.dialog = [](picture*, const Rect&) {
            ++g_dialogs;
            fill_with = 3;
            fill_opacity = 0.25;
            return g_dialog_answer;
        };
        install_fill_command_services(&f);
        GenerateServices g;
        g.current_colour = [] { return g_colour; };
        g.dialog = [](bool) {
            ++g_dialogs;
            return g_dialog_answer;
        };
        install_generate_services(&g);
        // Radii are 16.16 fixed point: 0x20000 is 2.0, deliberately different from the 3.0 set
        // below, so a test can tell a radius that came from the dialog from the stored one.
        get_soften = [](Fixed* radius, bool* wraps) {
            ++g_dialogs;
            *radius = 0x20000;
            *wraps = true;
            return g_dialog_answer;
        };
        fill_with = 0;
        fill_opacity = 1.0;
        soften_amount = 0x30000;
        soften_wraps = false;
        gf_using = kGenerateLuminance;
        gf_inverted = false;
        g_dialogs = 0;
        g_colour = 0x00FF0000;
        g_dialog_answer = true;
        g_preserve = false;
        // Handlers left from before are cleared first, then the three commands are installed, and
        // only then are the script tables and the parser initialized.
        clear_script_handlers();
        install_fill_command();
        install_soften();
        install_generate_mask();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        install_fill_command_services(nullptr);
        install_generate_services(nullptr);
        get_soften = nullptr;
        clear_script_handlers();
        terminate_script_tables();
        // These globals can still point at the document or its buffers, so they are cleared before
        // it is disposed of and cannot dangle into the next test.
        canvas::main_buffer = nullptr;
        pb_picture = nullptr;
        pb_buffer = nullptr;
        fill_picture = nullptr;
        fill_with = 0;
        // The pointer refers to a plain char, so it is detached before the document is taken
        // apart.
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        // The redo list's removed channel is freed through the undo services.
        dispose_picture(doc);
        install_undo_services(nullptr);
        install_document_services(nullptr);
        // Tiles go last, once the document whose pixels live in them has been disposed of.
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // Callers pass x then y, while the raster call takes row then column. The whole 32-bit value
    // is returned, selection byte included; Colour and Mask split it.
    static UInt32 At(picture* p, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(p->pd, short(y), short(x), 1, &v);
        return v;
    }
    static void Put(picture* p, int x, int y, UInt32 v) { RIP_pb_put(p->pd, short(y), short(x), 1, &v); }
    UInt32 Colour(int x, int y) { return At(doc, x, y) & 0xFFFFFF; }
    UInt8 Mask(int x, int y) { return UInt8(At(doc, x, y) >> 24); }
    // Column x of the document painted with the colour, its selection byte kept.
    void PaintColumn(int x, UInt32 colour) {
        // The old top byte is put back with the new colour because a plain write would replace the
        // selection byte too.
        for (int y = 0; y < doc->height; ++y) Put(doc, x, y, (At(doc, x, y) & 0xFF000000u) | colour);
    }
    canvas* doc = nullptr;
};

// ---- Fill

TEST_F(FillCommands, AFillPaintsTheRectangularSelectionRecordsItselfAndUndoes) {
    // Rect is top, left, bottom, right, with the last two exclusive: rows 10 to 29 and columns 20
    // to 39 are selected. That makes columns 19 and 40 the nearest ones that must stay white.
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 40}, 0, false));
    fill_with = 0;
    // Source 0 is the current colour, red here. The recorder must see exactly one token, the form
    // that carries an opacity, even though the opacity is full.
    const auto tokens = RecordedTokens([] { do_fill(0, 1.0, true); });
    EXPECT_EQ(tokens, std::vector<short>{kOpacityFillToken});
    EXPECT_EQ(Colour(25, 15), 0xFF0000u);
    EXPECT_EQ(Colour(19, 15), 0xFFFFFFu);  // outside the selection
    EXPECT_EQ(Colour(40, 15), 0xFFFFFFu);
    undo(false);
    EXPECT_EQ(Colour(25, 15), 0xFFFFFFu);
}

TEST_F(FillCommands, TheDialogChoosesSourceAndOpacityAndCancelKeepsThem) {
    fill_with = 1;
    fill_opacity = 0.75;
    g_dialog_answer = false;
    // Negative source and opacity make the command ask. The dialog writes 3 and 0.25 before it
    // cancels, so finding 1 and 0.75 afterwards shows that both were restored.
    do_fill(-1, -1.0, true);
    EXPECT_EQ(g_dialogs, 1);
    EXPECT_EQ(fill_with, 1);
    EXPECT_DOUBLE_EQ(fill_opacity, 0.75);
    EXPECT_EQ(Colour(5, 5), 0xFFFFFFu);
    // OK: the paper colour at a quarter over the whole document.
    g_dialog_answer = true;
    do_fill(-1, -1.0, true);
    EXPECT_EQ(fill_with, 3);
    const UInt32 c = Colour(5, 5);
    // A quarter of the way from white to the paper colour: red goes from 255 towards 16, giving
    // 255 - 59 = 196, and blue towards 48, giving 255 - 51 = 204. The margin of 2 leaves room for
    // rounding in the blend.
    EXPECT_NEAR(int(c >> 16), 0xFF - (0xFF - 0x10) / 4, 2);
    EXPECT_NEAR(int(c & 0xFF), 0xFF - (0xFF - 0x30) / 4, 2);
}

TEST_F(FillCommands, AFillThroughAPixelSelectionFollowsItsValues) {
    // The left half selected as pixels, half-selected in column 30.
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x)
            Put(doc, x, y, (At(doc, x, y) & 0xFFFFFF) | (UInt32(x < 30 ? 0 : x == 30 ? 128 : 255) << 24));
    // Writing selection bytes alone does not make a selection. The flags mark one as active and
    // held in pixels without paths, and the rectangle's exclusive right edge of 31 takes in the
    // half-selected column 30.
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->mask_rect = {0, 0, 40, 31};
    g_colour = 0;
    do_fill(0, 1.0, false);
    EXPECT_EQ(Colour(10, 10), 0u);
    // A selection byte of 128 lets about half of the black through, so white drops to around 127.
    EXPECT_NEAR(int(Colour(30, 10) >> 16), 127, 2);
    EXPECT_EQ(Colour(31, 10), 0xFFFFFFu);
    EXPECT_EQ(Mask(10, 10), 0);  // the selection itself is left
}

// The dialog's preview drawn into the document shows what OK fills, through the selection, and
// leaves the picture exactly as it was when it ends; nothing is saved for undo meanwhile.
TEST_F(FillCommands, TheDocumentPreviewShowsTheFillAndPutsThePictureBack) {
    // The blue ramp, x * 4, reaches 236 at column 59 and never wraps, so the starting colour
    // varies across the selected part and a wrongly restored column would show.
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x)
            Put(doc, x, y, UInt32((x * 4) & 0xFF) | (UInt32(x < 30 ? 0 : x == 30 ? 128 : 255) << 24));
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->mask_rect = {0, 0, 40, 31};
    std::vector<UInt32> before;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) before.push_back(At(doc, x, y));
    const auto all = [&] {
        std::vector<UInt32> v;
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) v.push_back(At(doc, x, y));
        return v;
    };
    const int steps = undo_steps_in_use();
    // The preview below is started with true and later compared with a fill at opacity 1.0, so
    // this half opacity is expected not to affect what it shows.
    fill_opacity = 0.5;
    const Rect area{0, 0, 40, 60};
    ASSERT_TRUE(fill_document_preview_start(doc, area, true));
    EXPECT_TRUE(fill_document_preview_on());
    fill_document_preview_show();
    const std::vector<UInt32> shown = all();
    // Shown again after a change of source: drawn over the kept pixels, not over the last preview.
    g_colour = 0x0000FF00;
    // Column 30 is what makes this strict: half selected, it would hold a trace of green, or a
    // double dose of red, if one preview were drawn over another.
    fill_document_preview_show();
    g_colour = 0x00FF0000;
    fill_document_preview_show();
    EXPECT_EQ(all(), shown);
    // Showing the preview three times must not use up an undo step, since nothing has been
    // committed yet.
    EXPECT_EQ(undo_steps_in_use(), steps);
    fill_document_preview_end();
    EXPECT_FALSE(fill_document_preview_on());
    // Compared exactly, with no margin: the preview has to keep the original pixels, because
    // reversing a blend would lose low bits.
    EXPECT_EQ(all(), before);
    do_fill(0, 1.0, false);
    const std::vector<UInt32> filled = all();
    for (size_t i = 0; i < filled.size(); ++i) {
        // The selection byte must match exactly, while the colour channels may differ by 2, as
        // preview and fill may round a blend differently.
        ASSERT_EQ(filled[i] >> 24, shown[i] >> 24) << i;
        for (int shift : {0, 8, 16}) ASSERT_NEAR(int(filled[i] >> shift & 0xFF), int(shown[i] >> shift & 0xFF), 2) << i;
    }
    EXPECT_NE(filled, before);
    // Nothing can be previewed without a document, nor over an empty area: the second rectangle
    // has top and bottom both at 5, so it has no rows.
    EXPECT_FALSE(fill_document_preview_start(nullptr, area, true));
    EXPECT_FALSE(fill_document_preview_start(doc, Rect{5, 5, 5, 9}, true));
}

// With the weave as the source the preview shows the weave, as the fill then paints it.
TEST_F(FillCommands, TheDocumentPreviewShowsTheWeave) {
    fill_weave.start = [](const Rect&) { return true; };
    // Supplies one run of a row. Columns divisible by 3 get one colour and the rest another, and
    // odd rows add 1 to blue, so a wrong row or column offset changes the values read back.
    fill_weave.get = [](SInt16 row, SInt16 column, SInt16 count, UInt32* out) {
        for (SInt16 i = 0; i < count; ++i)
            out[i] = UInt32((column + i) % 3 == 0 ? 0x00AA2200 : 0x000055CC) + UInt32(row & 1);
    };
    fill_weave.end = [] {};
    const SInt16 kept = fill_with;
    fill_with = kFillWithWeave;
    // This grey is in neither weave colour, so paint taken from the paper by mistake would be
    // noticed.
    doc->paper_color = 0x00777777;
    fill_opacity = 1.0;
    const Rect area{0, 0, 40, 60};
    ASSERT_TRUE(fill_document_preview_start(doc, area, false));
    fill_document_preview_show();
    std::vector<UInt32> shown;
    for (int x = 0; x < 6; ++x) shown.push_back(Colour(x, 3));
    fill_document_preview_end();
    // A negative source with a real opacity keeps fill_with and does not ask. Had the dialog run,
    // it would have changed the source to 3 and painted paper colour.
    do_fill(-1, 1.0, false);
    std::vector<UInt32> filled;
    for (int x = 0; x < 6; ++x) filled.push_back(Colour(x, 3));
    EXPECT_EQ(shown, filled);
    // Row 3 is odd, so each colour is one higher than its base: 0xAA2200 becomes 0xAA2201 in
    // columns 0 and 3, and 0x55CC becomes 0x55CD in the others.
    EXPECT_EQ(shown, (std::vector<UInt32>{0xAA2201, 0x55CD, 0x55CD, 0xAA2201, 0x55CD, 0x55CD}));
    fill_with = kept;
    // The fixture does not reset the weave hooks, so the test has to remove its own before the
    // next one runs.
    fill_weave = FillWeaveHooks{};
}

TEST_F(FillCommands, ALayerLargerThanTheDocumentIsFilledOnlyOverIt) {
    layer* l = make_picture_scrap(50, 80, 0x00000000);
    ASSERT_NE(l, nullptr);
    // With the origin at (-10, -5), document pixel (x, y) is layer pixel (x + 10, y + 5). The
    // document's last pixel, (59, 39), is therefore (69, 44) in the layer.
    l->origin_h = -10;
    l->origin_v = -5;
    l->bounds = {-5, -10, 45, 70};
    doc->AppendChild(l);
    // Once this is the current layer, the fill paints its pixels instead of the document's.
    set_floating_picture(doc, l);
    g_colour = 0x0000FF;
    do_fill(0, 1.0, false);
    EXPECT_EQ(At(l, 10, 5) & 0xFFFFFF, 0x0000FFu);   // the document's corner
    EXPECT_EQ(At(l, 69, 44) & 0xFFFFFF, 0x0000FFu);  // its far corner
    // Layer pixel (5, 2) lies at (-5, -3) in document terms and (75, 47) at (65, 42), so both are
    // off the canvas.
    EXPECT_EQ(At(l, 5, 2), 0u);                       // off the document: untouched
    EXPECT_EQ(At(l, 75, 47), 0u);
    set_floating_picture(doc, nullptr);
}

TEST_F(FillCommands, PlayedFillTokensSetTheSourceAndOpacityTheyCarry) {
    fill_opacity = 0.5;
    // The handlers differ in what their tokens carry: this one sets only the source, fill_3 also
    // brings the opacity back to 1, and the third sets both.
    EXPECT_TRUE(play_script_line(proc_fill, kFillToken, "fill with 3", nullptr));
    EXPECT_EQ(fill_with, 3);
    EXPECT_DOUBLE_EQ(fill_opacity, 0.5);  // "fill" keeps the opacity
    EXPECT_TRUE(play_script_line(proc_lumivar3_fill, kFill3Token, "fill_3 with 0", nullptr));
    EXPECT_EQ(fill_with, 0);
    EXPECT_DOUBLE_EQ(fill_opacity, 1.0);
    EXPECT_EQ(Colour(5, 5), 0xFF0000u);
    EXPECT_TRUE(play_script_line(proc_lv3_fill_with_opacity, kOpacityFillToken, "opac_fill_3 with 3 opacity 1", nullptr));
    EXPECT_EQ(Colour(5, 5), 0x102030u);
    // Sources past the four paint the current colour.
    EXPECT_TRUE(play_script_line(proc_fill, kFillToken, "fill with 20", nullptr));
    EXPECT_EQ(Colour(5, 5), 0xFF0000u);
    // One undo takes back only the last played fill, leaving the paper colour from the one before,
    // so played fills are separate undo steps.
    undo(false);
    EXPECT_EQ(Colour(5, 5), 0x102030u);
}

TEST_F(FillCommands, FillScriptLinesRoundTripWithinTheirRanges) {
    struct Case {
        script_handler handler;
        short token;
        const char* line;
        const char* text;
    };
    // Text is turned into a token and back. The plain fill accepts sources up to 20 and takes 0
    // when none is given, whereas fill_3 needs a source and accepts up to 255. An opacity of 7 is
    // brought down to 1 rather than refused, but a missing opacity is refused.
    const Case cases[] = {
        {proc_fill, kFillToken, "fill with 3", "fill with 3\n"},
        {proc_fill, kFillToken, "fill", "fill with 0\n"},
        {proc_fill, kFillToken, "fill with 21", "(refused)"},
        {proc_lumivar3_fill, kFill3Token, "fill_3 with 255", "fill_3 with 255\n"},
        {proc_lumivar3_fill, kFill3Token, "fill_3 with 256", "(refused)"},
        {proc_lumivar3_fill, kFill3Token, "fill_3", "(refused)"},
        {proc_lv3_fill_with_opacity, kOpacityFillToken, "opac_fill_3 with 1 opacity 0.5",
         "opac_fill_3 with 1 opacity  0.50000\n"},
        {proc_lv3_fill_with_opacity, kOpacityFillToken, "opac_fill_3 with 1 opacity 7",
         "opac_fill_3 with 1 opacity  1.00000\n"},
        {proc_lv3_fill_with_opacity, kOpacityFillToken, "opac_fill_3 with 1", "(refused)"},
    };
    for (const Case& c : cases) EXPECT_EQ(round_trip_script_line(c.handler, c.token, c.line), c.text) << c.line;
}

TEST_F(FillCommands, TheCheckerboardsFirstCellIsOnePixelNarrower) {
    picture* p = make_picture_scrap(16, 16, 0);
    ASSERT_NE(p, nullptr);
    // With cells of 8 the first one covers only 0 to 6, as if the index were (x + 1) / 8: 7 gives
    // 1, 14 still gives 1 and 15 gives 2. Rows count the same way, so at (7, 7) both indexes are
    // odd and the first colour returns.
    fill_with_checkerboard(p, 0, 0xAAAAAAAA, 0xBBBBBBBB, 8);
    EXPECT_EQ(At(p, 0, 0), 0xAAAAAAAAu);
    EXPECT_EQ(At(p, 6, 0), 0xAAAAAAAAu);
    EXPECT_EQ(At(p, 7, 0), 0xBBBBBBBBu);
    EXPECT_EQ(At(p, 14, 0), 0xBBBBBBBBu);
    EXPECT_EQ(At(p, 15, 0), 0xAAAAAAAAu);
    EXPECT_EQ(At(p, 7, 7), 0xAAAAAAAAu);
    EXPECT_EQ(At(p, 0, 7), 0xBBBBBBBBu);
    fill_with_checkerboard(nullptr, 0, 0, 0, 8);  // nothing, and no crash
    dispose_picture(p);
}

// ---- Super Soften

TEST_F(FillCommands, SoftenIsLimitedToAThirdOfTheRectangle) {
    PaintColumn(30, 0);
    // Seven rows, 10 to 16, by forty columns: the shorter side is what limits the radius of 10.
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 0, 17, 40}, 0, false));
    soften_amount = 10 << 16;  // C = 7 / 3 = 2: one pass of five
    // True means run with the stored settings and no dialog. A radius of 2 averages five pixels,
    // from x - 2 to x + 2.
    soften_selection(true);
    EXPECT_EQ(Colour(30, 12), 0xCCCCCCu);  // 255 * 4 / 5
    EXPECT_EQ(Colour(28, 12), 0xCCCCCCu);
    // Column 27 averages columns 25 to 29 and just misses the black one, while column 28 reaches
    // 30 with its last pixel.
    EXPECT_EQ(Colour(27, 12), 0xFFFFFFu);
    EXPECT_EQ(Colour(30, 30), 0u);  // outside the selection
    EXPECT_EQ(Mask(30, 12), 0);
}

TEST_F(FillCommands, WrappingReadsTheOppositeEdgeAndTheMaskBytePassesThrough) {
    PaintColumn(0, 0);
    // White pixels with an odd selection byte: if that byte were averaged along with the colour,
    // it would not come back as 0x5A.
    for (int y = 0; y < doc->height; ++y) Put(doc, 59, y, 0x5AFFFFFF);
    soften_amount = 2 << 16;
    soften_wraps = false;
    soften_selection(true);
    // Left of the edge, columns -2 and -1 repeat column 0, so three of the five pixels are black:
    // 255 * 2 / 5 = 102, or 0x66.
    EXPECT_EQ(Colour(0, 20), 0x666666u);   // the edge repeated: 3 of 5 black
    EXPECT_EQ(Colour(59, 20), 0xFFFFFFu);  // far from the black column
    EXPECT_EQ(Mask(59, 20), 0x5A);
    // The first result is undone so that the wrapped run starts from the same hard black column.
    undo(false);
    EXPECT_EQ(Colour(0, 20), 0u);
    soften_wraps = true;
    soften_selection(true);
    // Wrapped, the five pixels are columns 58, 59, 0, 1 and 2, with only one black: 255 * 4 / 5 =
    // 204, or 0xCC.
    EXPECT_EQ(Colour(0, 20), 0xCCCCCCu);   // 1 of 5 black, read round the edge
    EXPECT_EQ(Colour(59, 20), 0xCCCCCCu);  // reaches column 0 round the edge
    EXPECT_EQ(Colour(58, 20), 0xCCCCCCu);
    // Column 57 averages 55 to 59, so it stops one short of wrapping round to the black column.
    EXPECT_EQ(Colour(57, 20), 0xFFFFFFu);
    EXPECT_EQ(Mask(59, 20), 0x5A);
}

// The area held in memory gives the plane's own run-by-run passes exactly, wrapping or not,
// through a soft selection on the document and on a layer that lies partly off it.
TEST_F(FillCommands, SoftenInMemoryMatchesThePassesRunByRun) {
    layer* l = make_picture_scrap(30, 50, 0x00000000);
    ASSERT_NE(l, nullptr);
    // At (25, -6) the layer spans columns 25 to 74 and rows -6 to 23, past the document's right
    // and top edges.
    l->origin_h = 25;
    l->origin_v = -6;
    l->bounds = {-6, 25, 24, 75};
    doc->AppendChild(l);
    // The pattern depends only on the coordinates, so the two runs being compared start from
    // identical pixels, yet neighbours differ enough to expose a shifted window.
    auto noise = [](int x, int y) { return UInt32((x * 37 + y * 91) * 2654435761u) >> 8; };
    // Rewrites both planes before a run. The document's selection byte climbs by 6 a column and
    // stays at 255 from column 43 on. The layer uses the noise with its coordinates swapped, so
    // mixing up the two pictures would show.
    auto fresh = [&] {
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x)
                Put(doc, x, y, (UInt32(std::min(255, x * 6)) << 24) | (noise(x, y) & 0xFFFFFF));
        for (int y = 0; y < l->height; ++y)
            for (int x = 0; x < l->width; ++x) Put(l, x, y, (UInt32(y * 8) << 24) | (noise(y, x) & 0xFFFFFF));
    };
    auto plane = [](picture* p) {
        std::vector<UInt32> v;
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) v.push_back(At(p, x, y));
        return v;
    };
    for (bool weighed : {false, true})
        for (bool wraps : {false, true})
            for (picture* p : {static_cast<picture*>(doc), static_cast<picture*>(l)}) {
                // Turns the weighing by the selection ramp on or off, so both routines are
                // compared with and without it.
                doc->selection_flags[kSelDrawModeOn] = weighed;
                const Rect area{2, 3, SInt16(p->height - 1), SInt16(p->width - 4)};
                fresh();
                // Each routine gets its own copy because it takes the rectangle by pointer and may
                // change it. The checks after the runs require both copies to end up alike.
                Rect a = area, b = area;
                ASSERT_TRUE(soften(&a, 5 << 16, wraps, p));
                const std::vector<UInt32> in_memory = plane(p);
                fresh();
                ASSERT_TRUE(soften_by_runs(&b, 5 << 16, wraps, p));
                EXPECT_EQ(plane(p), in_memory) << "weighed " << weighed << " wraps " << wraps;
                EXPECT_EQ(a.top, b.top);
                EXPECT_EQ(a.right, b.right);
            }
    doc->selection_flags[kSelDrawModeOn] = 0;
}

TEST_F(FillCommands, SoftenAsksAndRecordsAndACancelChangesNothing) {
    PaintColumn(30, 0);
    g_dialog_answer = false;
    soften_selection(false);
    // Column 31 is next to the black one, so any softening would have darkened it.
    EXPECT_EQ(Colour(31, 5), 0xFFFFFFu);
    g_dialog_answer = true;
    const auto tokens = RecordedTokens([] { soften_selection(false); });
    EXPECT_EQ(tokens, std::vector<short>{kSoftenToken});
    // An accepted dialog leaves its radius and wrapping in the stored settings, replacing the 3.0
    // and false from the setup.
    EXPECT_EQ(soften_amount, 0x20000);
    EXPECT_TRUE(soften_wraps);
    EXPECT_EQ(Colour(31, 5), 0xCCCCCCu);
}

TEST_F(FillCommands, SoftenScriptLinesPutTheRadiusFirstInTextAndLastInTheToken) {
    EXPECT_EQ(round_trip_script_line(proc_super_soften, kSoftenToken, "super_soften radius 4.5 wraps 1"),
              "super_soften radius    4.500 wraps 1\n");
    // Text must give the radius first and keep it within range: 10001 is too large, and the same
    // words in the other order are not understood.
    EXPECT_EQ(round_trip_script_line(proc_super_soften, kSoftenToken, "super_soften radius 10001 wraps 0"), "(refused)");
    EXPECT_EQ(round_trip_script_line(proc_super_soften, kSoftenToken, "super_soften wraps 1 radius 3"), "(refused)");
    // The bytes are big-endian: token 127, then a 32-bit length of 14 covering the whole token,
    // then wraps as 1, then the radius 0x00048000, which is 4.5.
    EXPECT_EQ(ToText(std::vector<UInt8>{0, 127, 0, 0, 0, 0, 0, 14, 0, 1, 0, 4, 0x80, 0}),
              "super_soften radius    4.500 wraps 1\n");
    // A token of another length, or a negative radius, is refused.
    EXPECT_EQ(ToText(std::vector<UInt8>{0, 127, 0, 0, 0, 0, 0, 12, 0, 1, 0, 4}), "(failed)");
    // 0xFFFF0000 is -1.0 in 16.16 fixed point.
    EXPECT_EQ(ToText(std::vector<UInt8>{0, 127, 0, 0, 0, 0, 0, 14, 0, 1, 0xFF, 0xFF, 0, 0}), "(failed)");
    EXPECT_TRUE(play_script_line(proc_super_soften, kSoftenToken, "super_soften radius 2 wraps 0", nullptr));
    EXPECT_EQ(soften_amount, 0x20000);
}

// ---- Auto Select and Auto Mask

TEST_F(FillCommands, AutoSelectByLuminanceSelectsTheDarkAndInvertedTheLight) {
    PaintColumn(10, 0);
    // The mask value follows luminance, so the black column gets 0, which is selected, and white
    // gets 255. The argument 0 makes the command open its dialog.
    const auto tokens = RecordedTokens([] { do_generate_selection(0); });
    EXPECT_EQ(g_dialogs, 1);
    EXPECT_EQ(tokens, std::vector<short>{kGenerateToken});
    EXPECT_EQ(Mask(10, 5), 0);
    EXPECT_EQ(Mask(11, 5), 255);
    EXPECT_TRUE(is_selection(doc, nullptr));
    undo(false);
    EXPECT_EQ(Mask(11, 5), 0);  // the whole document as it was
    // Inverting swaps the two values: the black column goes to 255 and the white around it to 0,
    // so the light part becomes the selection.
    EXPECT_TRUE(play_script_line(proc_generate_mask, kGenerateToken, "generate_selection 4 inverted", nullptr));
    EXPECT_TRUE(gf_inverted);
    EXPECT_EQ(Mask(10, 5), 255);
    EXPECT_EQ(Mask(11, 5), 0);
}

TEST_F(FillCommands, AutoSelectOnALayerLeavesItsTransparentPartsUnselected) {
    layer* l = make_picture_scrap(10, 10, 0xFF000000);  // transparent black
    ASSERT_NE(l, nullptr);
    l->origin_h = 5;
    l->origin_v = 5;
    l->bounds = {5, 5, 15, 15};
    doc->AppendChild(l);
    set_floating_picture(doc, l);
    // The layer is black throughout, so luminance alone would select all of it. Only the
    // transparency in the top byte can make the three pixels read below differ.
    Put(l, 1, 1, 0x00000000);  // opaque black
    Put(l, 2, 1, 0x80000000);  // half transparent black
    do_generate_selection(1);
    // The layer starts at (5, 5), so its pixel (1, 1) is document pixel (6, 6). Opaque gives 0,
    // transparency of 0x80 carries over as 0x80, and full transparency gives 255.
    EXPECT_EQ(Mask(6, 6), 0);
    EXPECT_EQ(Mask(7, 6), 0x80);
    EXPECT_EQ(Mask(8, 6), 255);
    set_floating_picture(doc, nullptr);
}

TEST_F(FillCommands, ThePropertiesValuesAndTheirFallbacks) {
    gf_using = kGenerateColourDistance;
    EXPECT_EQ(gf_value(0x00102030, 0, 0, 0x102030), 0);
    // Distance is ten times the channel difference, capped at 255: blue one step away gives 10 and
    // ten steps give 100, while red 26 steps away would give 260 and stops at 255.
    EXPECT_EQ(gf_value(0x00102030, 0, 0, 0x102031), 10);
    EXPECT_EQ(gf_value(0x00102030, 0, 0, 0x10203A), 100);
    EXPECT_EQ(gf_value(0x00102030, 0, 0, 0x2A2030), 255);
    gf_using = kGenerateLuminance;
    EXPECT_EQ(gf_value(0x00FFFFFF, 0, 0, 0), 255);
    // Red counts for about 0.299 of luminance: 255 * 0.299 is 76 after rounding.
    EXPECT_EQ(gf_value(0x00FF0000, 0, 0, 0), 76);
    // Without a clone source the clone properties become luminance.
    for (SInt16 s : {kGenerateCloneDifference, kGenerateCloneSelection, kGenerateCloneLuminance}) {
        gf_using = s;
        gf_check_source();
        EXPECT_EQ(gf_using, kGenerateLuminance);
    }
    // Grain needs no clone source, so the check must leave it alone.
    gf_using = kGenerateGrain;
    gf_check_source();
    EXPECT_EQ(gf_using, kGenerateGrain);
}

TEST_F(FillCommands, AutoMaskMakesANewVisibleChannelAndUndoTakesItAway) {
    PaintColumn(10, 0);
    ASSERT_EQ(num_masks(doc), num_masks(doc));
    const short before = num_masks(doc);
    do_generate_mask(1);
    mask_entry* e = doc->selected_mask;
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->kind, kMaskCanvasChannel);
    EXPECT_TRUE(mask_is_visible(e));
    UInt32 v[2] = {0, 0};
    // Reads two pixels of row 5 from column 10: the black column gives 0 and the white one beside
    // it 255.
    get_mask_span(e->mask, 5, 10, 2, v, 0);
    EXPECT_EQ(v[0] & 0xFF, 0u);
    EXPECT_EQ(v[1] & 0xFF, 255u);
    // The result went into a channel, so the document must not have gained a selection as well.
    EXPECT_FALSE(is_selection(doc, nullptr));
    undo(false);
    mask_list_reset();
    EXPECT_EQ(num_masks(doc), before);
}

TEST_F(FillCommands, GenerateScriptLinesAreOneHandlerWithTwoKeywords) {
    EXPECT_EQ(round_trip_script_line(proc_generate_mask, kGenerateToken, "generate_selection 4 inverted"),
              "generate_selection 4 inverted\n");
    // The keyword's alternate picks the form.
    bool alternate = false;
    ASSERT_EQ(script_keyword_handler("generate_mask", &alternate), proc_generate_mask);
    EXPECT_TRUE(alternate);
    // The second 16-bit word picks the form, with 1 meaning generate_mask. After the length of 12
    // come the property, 6, and the inverted flag, 1.
    EXPECT_EQ(ToText(std::vector<UInt8>{0, 104, 0, 1, 0, 0, 0, 12, 0, 6, 0, 1}), "generate_mask 6 inverted\n");
    // Properties 7 and 0 lie just outside what the text form accepts.
    EXPECT_EQ(round_trip_script_line(proc_generate_mask, kGenerateToken, "generate_mask 7"), "(refused)");
    EXPECT_EQ(round_trip_script_line(proc_generate_mask, kGenerateToken, "generate_mask 0"), "(refused)");
    EXPECT_EQ(ToText(std::vector<UInt8>{0, 104, 0, 1, 0, 0, 0, 12, 0, 2, 0, 0}), "generate_mask 2\n");
    // The same limits hold for bytes: property 9 fails, and so does a token of 10 bytes, which has
    // no room for the inverted flag.
    EXPECT_EQ(ToText(std::vector<UInt8>{0, 104, 0, 0, 0, 0, 0, 12, 0, 9, 0, 0}), "(failed)");
    EXPECT_EQ(ToText(std::vector<UInt8>{0, 104, 0, 0, 0, 0, 0, 10, 0, 2}), "(failed)");
}

}  // namespace
