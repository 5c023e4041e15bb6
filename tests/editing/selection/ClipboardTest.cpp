/*
 * Exercises copy, cut, clear, paste and their script forms on a small document, then the exchange
 * of pictures and text with the system clipboard. A copy leaves a layer in the global
 * scrap_cruiser, which belongs to no document; paste and the PNG encoder read it from there, and a
 * picture from another program replaces it. The top byte of a pixel is selection in a document and
 * transparency in a layer, and in both 0 means selected or opaque. Services are installed
 * globally, so the fixture sets them up before any document exists and removes them after the last
 * is disposed.
 */
#include "editing/selection/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/dnd/Scrap.h"
#include "platform/qd/PNGImages.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/ClipboardTesting.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

// Only the address is used, to give documents a non-null edit area. It must not be dereferenced as
// one, so TearDown sets edit_area back to null before disposing of a document.
char gEditArea;
std::vector<canvas*> g_windows;  // documents given a window by Paste into New Image

// Answers in Pascal form, a length byte and then the text without a NUL: item 357 of list 1 gives
// 9 and "Clipboard". An unlisted item gives length 0.
void strings(unsigned char* out, short list, short item) {
    const char* text = "";
    if (list == 1 && item == 6) text = "Untitled";
    if (list == 1 && item == 357) text = "Clipboard";
    if (list == 400 && item == 115) text = "Floating Selection";
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

// Within 40 x 30 the largest parts are 39 * 5 = 195 and 29 * 7 = 203, so neither spills out of its
// byte and no two pixels share a colour. The top byte is left 0: colour_at(4, 5) is 0x142333.
UInt32 colour_at(int x, int y) { return UInt32(x * 5) << 16 | UInt32(y * 7) << 8 | 0x33; }

std::vector<UInt8> png_of(int w, int h, bool alpha, UInt32 (*pixel)(int, int)) {
    std::vector<UInt8> png;
    EncodePNG(w, h, alpha, [&](int y, UInt32* row) {
        for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
    }, png);
    return png;
}

// A current 40 x 30 document with a view and a gradient of colours; the clipboard's services
// give new documents their windows and white paper.
class Clipboard : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        s.get_index_string = strings;
        // Notes the alert's number and answers 1 at once, so no test waits for a person.
        s.stop_alert = [](short n) {
            alerts.push_back(n);
            return short(1);
        };
        install_document_services(&s);
        ClipboardServices c;
        c.new_picture_paper_color = [] { return UInt32(0x00FFFFFF); };
        c.next_untitled_index = [] { return short(3); };
        // Does what opening a window must do for the tests: the new document becomes current, and
        // it is remembered so that TearDown can dispose of it.
        c.make_edit_window = [](canvas* d) {
            d->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
            canvas::main_buffer = d;
            g_windows.push_back(d);
            return true;
        };
        c.view_centre = [](canvas*, Fixed centre[2]) {
            // Fixed has 16 fraction bits, so 0x8000 is a half and 0x4000 a quarter. The two
            // fractions let the paste test see one coordinate round up and the other down.
            centre[0] = Fixed(200 << 16) + 0x8000;  // 200.5
            centre[1] = Fixed(100 << 16) + 0x4000;  // 100.25
        };
        install_clipboard_services(&c);
        doc = make_picture(30, 40, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 30, 40};
        // Paper is neither white nor in the gradient, whose blue is 0x33 throughout, so a cleared
        // pixel cannot pass for an untouched one.
        doc->paper_color = 0x00F0E0D0;
        canvas::main_buffer = doc;
        for (short y = 0; y < 30; ++y)
            for (short x = 0; x < 40; ++x) {
                // A top byte of 255 leaves the pixel unselected, so the document starts with
                // nothing selected.
                const UInt32 v = 0xFF000000u | colour_at(x, y);
                RIP_pb_put(doc->pd, y, x, 1, &v);
            }
        clear_script_handlers();
        install_selection_scripts();
        install_clipboard_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        alerts.clear();
    }
    void TearDown() override {
        // The scrap is in no document's list, so disposing of the documents would not free it, and
        // the next test would start with a scrap.
        dispose_cruiser(scrap_cruiser);
        scrap_cruiser = nullptr;
        private_scrap_write = false;
        clear_script_handlers();
        terminate_script_tables();
        for (canvas* w : g_windows) {
            // The window address is not a real edit area, so it is taken away before disposal.
            w->edit_area = nullptr;
            dispose_picture(w);
        }
        g_windows.clear();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        install_clipboard_services(nullptr);
        install_document_services(nullptr);
        // Tiles go only after the documents whose pixels were made with them.
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // A new channel of the document holding one value (in the top byte of value), selected in
    // the channel list.
    user_mask* SelectedChannel(UInt32 value) {
        user_mask* m = new_user_mask(doc, doc, nullptr);
        if (!m) return nullptr;
        const std::vector<UInt32> row(40, value);
        for (short y = 0; y < 30; ++y) put_mask_span(m, y, 0, 40, row.data(), 3);
        // The list is reset after the channel is added and before its entry is looked up, so the
        // lookup is made against a list that includes it.
        mask_list_reset();
        select_mask(doc, find_mask_entry_from_user_mask(m));
        return m;
    }
    // Drops the top byte, so two results compare equal when the colours agree even if the
    // selection has changed between them.
    std::vector<UInt32> Colours(picture* p) {
        std::vector<UInt32> v(size_t(p->width * p->height));
        for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, v.data() + y * p->width);
        for (UInt32& c : v) c &= 0x00FFFFFF;
        return v;
    }
    UInt32 At(picture* p, short y, short x) {
        UInt32 v = 0;
        RIP_pb_get(p->pd, y, x, 1, &v);
        return v;
    }
    // Gives null both when there is no scrap and when the scrap is not a layer, so tests check it
    // before use.
    layer* Scrap() { return dynamic_cast<layer*>(scrap_cruiser); }
    // Static because the alert service is a lambda without captures and could not reach a member
    // of the fixture object.
    static std::vector<short> alerts;
    canvas* doc = nullptr;
};
std::vector<short> Clipboard::alerts;

}  // namespace

TEST_F(Clipboard, CopyOfARectangleTakesTheMaskAsTransparencyAndNoPaths) {
    // Rect runs top, left, bottom, right: rows 5 to 14 and columns 4 to 23, hence a scrap 20 wide
    // and 10 high.
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 4, 15, 24}, 0, false));
    const std::vector<UInt32> before = Colours(doc);
    ASSERT_TRUE(copy());
    layer* s = Scrap();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 20);
    EXPECT_EQ(s->height, 10);
    EXPECT_EQ(s->bounds.left, 4);
    EXPECT_EQ(s->origin_h, 4);
    EXPECT_EQ(s->origin_v, 5);
    EXPECT_EQ(s->opacity, 0xFFFF);
    EXPECT_TRUE(emptyqueue(&s->friskets));
    EXPECT_EQ(At(s, 0, 0), colour_at(4, 5));  // selected: opaque
    // Row 9, column 19 of the scrap came from column 4 + 19 = 23 and row 5 + 9 = 14.
    EXPECT_EQ(At(s, 9, 19), colour_at(23, 14));
    EXPECT_TRUE(private_scrap_write);
    EXPECT_EQ(Colours(doc), before);
    EXPECT_EQ(scrap_cruiser->link.next, nullptr);  // in no document
}

TEST_F(Clipboard, CopyOfAPathSelectionCarriesItsPathsToTheScrapsOrigin) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 4, 15, 24}, 0, false));
    doc->selection_state = 0;  // the path, not a plain rectangle
    ASSERT_TRUE(copy());
    ASSERT_FALSE(emptyqueue(&Scrap()->friskets));
    frisket* p = frisket_of(Scrap()->friskets.next);
    frisket_bounds(p);
    // The rectangle began at (4, 5) in the document. Its path must move by the same amount as the
    // pixels, so that its least corner is now 0, 0.
    EXPECT_EQ(p->bounds.min_x, 0);
    EXPECT_EQ(p->bounds.min_y, 0);
}

TEST_F(Clipboard, CopyFromALayerWithAPixelSelectionMakesWhatIsOutsideTransparent) {
    layer* l = make_picture_scrap(30, 40, 0x00123456);  // opaque everywhere
    l->bounds = {0, 0, 30, 40};
    doc->AppendChild(l);
    set_floating_picture(doc, l);
    for (short y = 0; y < 30; ++y)
        for (short x = 0; x < 40; ++x) {
            // The selection lies in the document's top byte, while the colours to be copied come
            // from the floating layer.
            const UInt32 m = (x >= 10 && x < 20 && y >= 10 && y < 20) ? 0 : 255;
            const UInt32 v = (At(doc, y, x) & 0x00FFFFFF) | m << 24;
            RIP_pb_put(doc->pd, y, x, 1, &v);
        }
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    // The mask rectangle is two pixels larger on each side than the selected square, so the scrap
    // has a border that was copied but not selected. That border must come out transparent.
    doc->mask_rect = {8, 8, 22, 22};
    ASSERT_TRUE(copy());
    layer* s = Scrap();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bounds.top, 8);
    EXPECT_EQ(At(s, 5, 5), 0x00123456u);       // (13, 13): inside
    EXPECT_EQ(At(s, 0, 0) >> 24, 255u);        // (8, 8): outside, transparent
}

TEST_F(Clipboard, ClearAndCutLeavePaperAndUndoBringsThePixelsBack) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 4, 15, 24}, 0, false));
    const std::vector<UInt32> before = Colours(doc);
    clear(doc, true);
    // At takes the row first: row 6, column 5 is inside the rectangle, and row 2, column 2
    // outside.
    EXPECT_EQ(At(doc, 6, 5) & 0x00FFFFFF, 0x00F0E0D0u);
    EXPECT_EQ(At(doc, 2, 2) & 0x00FFFFFF, colour_at(2, 2));
    EXPECT_NE(doc->selection_flags[kSelSelectionActive], 0);  // Clear keeps the selection
    EXPECT_EQ(scrap_cruiser, nullptr);
    undo(false);
    EXPECT_EQ(Colours(doc), before);

    // Works on the selection that Clear left behind and undo did not disturb; no new one is made
    // here.
    cut();
    ASSERT_NE(Scrap(), nullptr);
    EXPECT_EQ(At(Scrap(), 1, 1), colour_at(5, 6));
    EXPECT_EQ(At(doc, 6, 5) & 0x00FFFFFF, 0x00F0E0D0u);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 0);  // Cut removes it
    undo(false);
    EXPECT_EQ(Colours(doc), before);
}

// Points a shape tool has selected are what Clear takes when no pixels are selected, whichever
// layer is current; selected pixels still go first.
TEST_F(Clipboard, ClearTakesSelectedPointsWhenNoPixelsAreSelected) {
    // The services are lambdas without captures, so what they share with the test is static. It is
    // set again below because statics keep their values if the test runs twice in one process.
    static int cleared = 0;
    static bool points = false;
    cleared = 0;
    points = false;
    // Starts from the installed services and changes two of them, so the rest of the fixture's set
    // stays in force. TearDown removes the whole set.
    ClipboardServices c = clipboard_services();
    c.clear_shape = [](canvas*, short) { ++cleared; };
    c.points_to_clear = [](short) { return points; };
    install_clipboard_services(&c);
    const std::vector<UInt32> before = Colours(doc);
    clear(doc, true);
    EXPECT_EQ(cleared, 0) << "no points selected";
    points = true;
    clear(doc, true);
    EXPECT_EQ(cleared, 1) << "points selected, no layer current";
    // The shape service took the clear, so no pixel of the document may have changed.
    EXPECT_EQ(Colours(doc), before);
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 4, 15, 24}, 0, false));
    clear(doc, true);
    EXPECT_EQ(cleared, 1) << "pixels selected";
    EXPECT_EQ(At(doc, 6, 5) & 0x00FFFFFF, 0x00F0E0D0u);
}

// Clear of selected points records the tool it cleared them under, and plays back under that
// tool whatever tool is current then: the brush would take the whole shape away.
TEST_F(Clipboard, ARecordedClearOfPointsPlaysUnderItsOwnTool) {
    static short current = 0;
    static std::vector<short> cleared_under;
    cleared_under.clear();
    ClipboardServices c = clipboard_services();
    c.clear_shape = [](canvas*, short tool) { cleared_under.push_back(tool); };
    c.points_to_clear = [](short tool) { return tool == 18; };
    install_clipboard_services(&c);
    // TearDown does not put the selection services back, so they are saved here and installed
    // again at the end of the test.
    const SelectionServices saved = selection_services();
    SelectionServices sel = saved;
    sel.current_tool = [] { return current; };
    install_selection_services(&sel);

    current = 18;
    // The clear below is both recorded and carried out, which is why cleared_under already holds
    // one 18 before the playback adds the second.
    session_channel* rec = Recording();
    clear(doc, true);
    // The bytes are taken before the token is ended and the session freed.
    const std::vector<UInt8> recorded = written_bytes(rec);
    token_end(rec);
    session_free(rec);
    EXPECT_EQ(ToText(recorded), "clear tool 18\n");
    current = 4;
    ASSERT_TRUE(Run(recorded, kScriptPlay));
    EXPECT_EQ(cleared_under, (std::vector<short>{18, 18}));
    // A bare clear, as older scripts hold it, plays under the tool current then.
    ASSERT_TRUE(Run(ToToken("clear"), kScriptPlay));
    // Tool 4 has no points by the service above, so the shape service is not called and the count
    // stays at 2.
    EXPECT_EQ(cleared_under.size(), 2u) << "no points selected under the brush, no shape current";
    install_selection_services(&saved);
}

// With a channel selected in the list, Clear is aimed at the channel, so the document's colours
// must stay as they were.
TEST_F(Clipboard, ClearOfAChannelClearsItWhatEverTheSelection) {
    user_mask* m = SelectedChannel(0xFF000000u);
    ASSERT_NE(m, nullptr);
    const std::vector<UInt32> before = Colours(doc);
    clear(doc, true);
    std::vector<UInt32> row(40);
    get_mask_span(m, 29, 0, 40, row.data(), 3);
    EXPECT_EQ(row[39] >> 24, 255u);
    EXPECT_EQ(Colours(doc), before);
}

// A cleared channel can be had back: Clear is one undo step for it.
TEST_F(Clipboard, ClearOfAChannelIsUndone) {
    // Undo brings channel values back through the channel services start-up installs.
    const UndoServices saved = undo_services();
    install_channel_undo_services();
    install_mask_undo_services();
    user_mask* m = SelectedChannel(0x80000000u);
    ASSERT_NE(m, nullptr);
    std::vector<UInt32> row(40);
    clear(doc, true);
    get_mask_span(m, 29, 0, 40, row.data(), 3);
    // Row 29, column 39 is the far corner. It goes from 0x80 to 255 with the clear and back to
    // 0x80 with one undo, so both steps reach the end of the plane.
    EXPECT_EQ(row[39] >> 24, 255u);
    undo(false);
    get_mask_span(m, 29, 0, 40, row.data(), 3);
    EXPECT_EQ(row[39] >> 24, 0x80u);
    install_undo_services(&saved);
}

TEST_F(Clipboard, ClearSelmaskRectChangesOnlyThePartInsideThePicture) {
    layer* l = make_picture_scrap(10, 10, 0x00112233);
    // Clipped to the 10 x 10 picture this is rows 0 to 2 and columns 5 to 9. There the top byte
    // becomes 255 and the colour bits stay. Row 3 is untouched because the bottom edge is
    // exclusive.
    clear_selmask_rect(l, Rect{-5, 5, 3, 40}, false);
    EXPECT_EQ(At(l, 0, 5), 0xFF112233u);
    EXPECT_EQ(At(l, 2, 9), 0xFF112233u);
    EXPECT_EQ(At(l, 3, 5), 0x00112233u);
    EXPECT_EQ(At(l, 0, 4), 0x00112233u);
    // The layer was never added to a document, so the test frees it.
    dispose_picture_scrap(l);
}

TEST_F(Clipboard, PasteCentresInTheViewAndPasteInPlaceKeepsTheBounds) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 21, 31}, 0, false));
    ASSERT_TRUE(copy());
    // A 31 x 21 scrap in a view centred on (200.5, 100.25): left 201 - 15, top 100 - 10.
    ASSERT_TRUE(paste(false, 0, 0));
    cruiser* n = doc->floating_picture;
    ASSERT_NE(n, nullptr);
    // 200.5 rounds to 201 and 31 / 2 is 15, giving 186; 100.25 rounds to 100 and 21 / 2 is 10,
    // giving 90.
    EXPECT_EQ(n->bounds.left, 186);
    EXPECT_EQ(n->bounds.top, 90);
    EXPECT_EQ(n->bounds.right - n->bounds.left, 31);
    EXPECT_NE(n->selected, 0);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 0);
    // The recorded form lands where it was asked to.
    ASSERT_TRUE(paste(true, -3, 4));
    EXPECT_EQ(doc->floating_picture->bounds.left, -3);
    EXPECT_EQ(doc->floating_picture->bounds.top, 4);
    auto* l = dynamic_cast<layer*>(doc->floating_picture);
    UInt32 v = 0;
    // Turns a document position into a place in the layer's own plane by taking off its origin.
    // The 2 and 3 are the row and column from the pasted corner, so the colour expected is that of
    // (3, 2).
    RIP_pb_get(l->pd, short(4 - l->origin_v + 2), short(-3 - l->origin_h + 3), 1, &v);
    EXPECT_EQ(v & 0x00FFFFFF, colour_at(3, 2));
    // Undo takes the pasted layers out; the scrap can be pasted again.
    undo(false);
    // There were two pastes, each its own undo step, so the list of children is empty only after
    // the second undo.
    undo(false);
    EXPECT_TRUE(emptyqueue(&doc->children));
    EXPECT_NE(scrap_cruiser, nullptr);
}

TEST_F(Clipboard, PasteWithoutAScrapDoesNothing) {
    // Both forms report failure by their result and leave the document without a new layer.
    EXPECT_FALSE(paste(false, 0, 0));
    EXPECT_FALSE(paste_into_new_picture());
    EXPECT_TRUE(emptyqueue(&doc->children));
}

TEST_F(Clipboard, PasteHandsAnotherProgramsVectorArtToItsReader) {
    static std::string g_handed;
    static bool g_read = true;
    ClipboardServices c = clipboard_services();
    c.paste_vector_art = [](const UInt8* data, size_t size) {
        g_handed.assign(reinterpret_cast<const char*>(data), size);
        // The reader's answer becomes the result of paste, as the two halves of the test show.
        return g_read;
    };
    install_clipboard_services(&c);
    const std::string art = "%!PS-Adobe-2.0 EPSF-1.2\r";
    scrap_vector_art.assign(art.begin(), art.end());
    EXPECT_TRUE(paste(false, 0, 0));
    EXPECT_EQ(g_handed, art);
    g_read = false;  // nothing could read it: no paste
    EXPECT_FALSE(paste(false, 0, 0));
    EXPECT_TRUE(emptyqueue(&doc->children));
    // The art is held in a global that TearDown does not empty, and a later paste without a scrap
    // would find it.
    scrap_vector_art.clear();
    g_read = true;
}

TEST_F(Clipboard, PasteIntoNewImageLaysTheScrapOverPaperAndSelectsItsOpaquePixels) {
    for (short y = 0; y < 30; ++y)
        for (short x = 0; x < 40; ++x) {
            const UInt32 m = (x < 20) ? 0 : 255;  // the left half selected
            const UInt32 v = (At(doc, y, x) & 0x00FFFFFF) | m << 24;
            RIP_pb_put(doc->pd, y, x, 1, &v);
        }
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    // The rectangle covers the whole document, so the scrap keeps its full 40 x 30 size and its
    // right half is transparent, not cut off.
    doc->mask_rect = {0, 0, 30, 40};
    ASSERT_TRUE(copy());
    ASSERT_TRUE(paste_into_new_picture());
    canvas* m = canvas::main_buffer;
    ASSERT_NE(m, doc);
    EXPECT_EQ(m->width, 40);
    EXPECT_EQ(m->height, 30);
    // The comparison includes the top byte: 0 here means selected, and 255 on the next line means
    // not selected.
    EXPECT_EQ(At(m, 3, 5), colour_at(5, 3));              // opaque: the scrap's colour, selected
    EXPECT_EQ(At(m, 3, 30), 0xFF000000u | 0x00FFFFFFu);  // transparent: paper, not selected
    // The paper comes from the service for new pictures, not from the 0x00F0E0D0 of the document
    // copied from.
    EXPECT_EQ(m->paper_color, 0x00FFFFFFu);
}

TEST_F(Clipboard, TheKeeperRendersTheScrapOpaqueOverWhiteOrWithItsTransparency) {
    layer* s = make_picture_scrap(2, 3, 0x00000000);
    // Opaque red, fully transparent green and opaque dark blue. In a layer 0 is opaque, while in
    // the PNG rows read back 255 is, so the top byte is turned round on the way out.
    const UInt32 px[3] = {0x00FF0000u, 0xFF00FF00u, 0x00000080u};
    RIP_pb_put(s->pd, 0, 0, 3, px);
    std::vector<UInt8> png;
    ASSERT_TRUE(encode_scrap_png(s, false, png));
    std::vector<UInt32> got;
    // The limits are 10 for a side and 0 for the pixel count, and a count limit of 0 does not stop
    // this picture of 6 pixels.
    ASSERT_EQ(ReadPNGRowsFromMemory(png.data(), png.size(), 10, 0, [](int w, int h) { return w == 3 && h == 2; },
                                    [&](int y, const UInt32* row) {
                                        if (y == 0) got.assign(row, row + 3);
                                    }),
              PNGReadResult::Read);
    // Without transparency the green pixel gives way entirely to white; with it, below, its alpha
    // is 0.
    EXPECT_EQ(got, (std::vector<UInt32>{0xFFFF0000u, 0xFFFFFFFFu, 0xFF000080u}));
    ASSERT_TRUE(encode_scrap_png(s, true, png));
    ASSERT_EQ(ReadPNGRowsFromMemory(png.data(), png.size(), 10, 0, [](int, int) { return true; },
                                    [&](int y, const UInt32* row) {
                                        if (y == 0) got.assign(row, row + 3);
                                    }),
              PNGReadResult::Read);
    EXPECT_EQ(got[1] >> 24, 0u);
    EXPECT_EQ(got[2], 0xFF000080u);
    dispose_picture_scrap(s);
}

TEST_F(Clipboard, AClipboardPictureBecomesAFlatScrapOverWhite) {
    const std::vector<UInt8> png = png_of(3, 2, true, [](int x, int) -> UInt32 {
        return x == 0 ? 0xFF102030u : x == 1 ? 0x00000000u : 0x80000000u;
    });
    layer* s = read_scrap_png(png.data(), png.size());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bounds.right, 3);
    EXPECT_EQ(s->bounds.bottom, 2);
    EXPECT_EQ(std::string(s->name), "Clipboard");
    EXPECT_EQ(At(s, 1, 0), 0x00102030u);
    EXPECT_EQ(At(s, 1, 1), 0x00FFFFFFu);
    // Black at alpha 128 over white leaves 255 - 128 = 127, or 0x7F, in each colour, and the top
    // byte is 0 because the scrap is flat.
    EXPECT_EQ(At(s, 1, 2), 0x007F7F7Fu);
    dispose_picture_scrap(s);
}

TEST_F(Clipboard, AClipboardPictureIsRefusedFromItsHeaderWhenTooLargeAndWhenDamaged) {
    // An image header claiming 32,768 pixels a side, or 8,001 x 8,000, is refused before any
    // row; 8,000 x 8,000 and a one-pixel-high picture (too small for a scrap) are tried.
    struct Case {
        int w, h;
        bool accepted_header;
    };
    for (const Case& c : {Case{32768, 2, false}, Case{2, 32768, false}, Case{8001, 8000, false},
                          Case{8000, 8000, true}}) {
        // A real 2 x 2 picture gets a false size in its header, so huge sizes can be tried without
        // making huge images.
        std::vector<UInt8> png = png_of(2, 2, false, [](int, int) { return 0xFF000000u; });
        // IHDR's width and height, big-endian, then its CRC made good.
        auto put32 = [&](size_t at, UInt32 v) {
            for (int i = 0; i < 4; ++i) png[at + size_t(i)] = UInt8(v >> (24 - 8 * i));
        };
        // The 8-byte signature, 4-byte length and 4-byte type come first, so the width is at 16
        // and the height at 20.
        put32(16, UInt32(c.w));
        put32(20, UInt32(c.h));
        UInt32 crc = 0xFFFFFFFFu;
        // The CRC covers the chunk's type and its 13 data bytes, 12 to 28, and is stored at 29.
        // Without a matching one the header could be refused as damaged and the size limits would
        // not be tested.
        for (size_t i = 12; i < 29; ++i) {
            crc ^= png[i];
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        put32(29, ~crc);
        bool began = false;
        const PNGReadResult r = ReadPNGRowsFromMemory(
            png.data(), png.size(), int(kLargestClipboardSide), kLargestClipboardPixels,
            [&](int, int) {
                // The size callback notes that the header passed and then declines, so no row is
                // read even for the accepted size.
                began = true;
                return false;
            },
            [](int, const UInt32*) {});
        // 32768 x 2 is only 65,536 pixels, so it is refused for its side. 8001 x 8000 is
        // 64,008,000 pixels and refused, while 64,000,000 is accepted.
        EXPECT_EQ(r == PNGReadResult::TooLarge, !c.accepted_header) << c.w << " x " << c.h;
        EXPECT_FALSE(began && !c.accepted_header);
        // Even the accepted size yields no scrap, since the data behind the header holds just a 2
        // x 2 picture.
        EXPECT_EQ(read_scrap_png(png.data(), png.size()), nullptr);
    }
    const std::vector<UInt8> flat = png_of(5, 1, false, [](int, int) { return 0xFF000000u; });
    EXPECT_EQ(read_scrap_png(flat.data(), flat.size()), nullptr);
    std::vector<UInt8> cut = png_of(5, 5, false, [](int, int) { return 0xFF000000u; });
    cut.resize(cut.size() / 2);
    EXPECT_EQ(read_scrap_png(cut.data(), cut.size()), nullptr);
}

TEST_F(Clipboard, ScriptLinesBecomeTokensAndComeBackAsText) {
    struct Case {
        script_handler handler;
        short token;
        const char* line;
        const char* text;
    };
    // Each line is turned into a token and back into text. Refused are unknown words, a tool
    // number of 35, and a left of 40000, which is beyond the 32767 a short can hold; a negative
    // left must survive the trip.
    for (const Case& c : {Case{proc_copy, kCopyToken, "copy", "copy\n"},
                          Case{proc_cut, kCutToken, "cut", "cut\n"},
                          Case{proc_clear, kClearToken, "clear", "clear\n"},
                          Case{proc_clear, kClearToken, "clear tool 18", "clear tool 18\n"},
                          Case{proc_clear, kClearToken, "clear tool 35", "(refused)"},
                          Case{proc_clear, kClearToken, "clear all", "(refused)"},
                          Case{proc_copy_merged, kCopyMergedToken, "copy_merged", "copy_merged\n"},
                          Case{proc_copy_merged, kCopyMergedToken, "copy_merged all", "(refused)"},
                          Case{proc_paste, kPasteToken, "paste", "paste\n"},
                          Case{proc_paste, kPasteToken, "paste left -3 top 7", "paste left -3 top 7\n"},
                          Case{proc_paste, kPasteToken, "paste left 40000 top 7", "(refused)"},
                          Case{proc_paste_into_picture, kPasteIntoPictureToken, "paste_into_new_picture",
                               "paste_into_new_picture\n"},
                          Case{proc_copy, kCopyToken, "copy now", "(refused)"}})
        EXPECT_EQ(round_trip_script_line(c.handler, c.token, c.line), c.text) << c.line;
}

// Copy Merged has its own token, registered with the others and played back as the command.
TEST_F(Clipboard, CopyMergedIsRecordedAndPlaysBack) {
    const token_table_entry* e = script_token_entry(kCopyMergedToken);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->handler, proc_copy_merged);
    EXPECT_FALSE(e->requirements & kTokenReserved);
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 4, 15, 24}, 0, false));
    session_channel* c = Recording();
    ASSERT_TRUE(copy_merged());
    const std::vector<UInt8> bytes = written_bytes(c);
    token_end(c);
    session_free(c);
    // The token is its 8-byte header and nothing more, with the token number in the first two
    // bytes, high byte first.
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], kCopyMergedToken);
    // The scrap made while recording is removed, so the one found after playback must come from
    // the playback.
    dispose_cruiser(scrap_cruiser);
    scrap_cruiser = nullptr;
    token_header h{kCopyMergedToken, 0, 8};
    EXPECT_TRUE(proc_copy_merged(kScriptPlay, nullptr, &h, nullptr, false));
    ASSERT_NE(Scrap(), nullptr);
    EXPECT_EQ(Scrap()->width, 20);
    EXPECT_EQ(At(Scrap(), 0, 0) & 0x00FFFFFF, colour_at(4, 5));
}

TEST_F(Clipboard, AnotherProgramsPictureReplacesTheScrapOnlyOnceItHoldsTheClipboard) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // Offering data to other programs needs the platform application running, which the fixture
    // does not start; it is ended again on the last line.
    ASSERT_TRUE(PlatformStartApplication(argc, argv));
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 4, 15, 24}, 0, false));
    ASSERT_TRUE(copy());
    cruiser* ours = scrap_cruiser;
    EXPECT_EQ(TestClipboardFormats(), (std::vector<std::string>{"image/png"}));
    // Looking while the clipboard is ours keeps our scrap, with its kind and planes.
    update_private_scrap();
    EXPECT_EQ(scrap_cruiser, ours);
    // Another program asks for the picture: the keeper makes it from the scrap as it is now.
    std::vector<UInt8> png;
    ASSERT_TRUE(TestClipboardData("image/png", png));
    // copy set this flag, and handing over the rendered picture clears it. The scrap itself stays
    // ours, as the next look shows.
    EXPECT_FALSE(private_scrap_write);
    update_private_scrap();
    EXPECT_EQ(scrap_cruiser, ours);
    // Another program copies a picture: the next look makes it the scrap, once.
    TestPutForeignClipboard("image/png", png_of(6, 4, false, [](int x, int y) { return 0xFF000000u | colour_at(x, y); }));
    update_private_scrap();
    layer* s = Scrap();
    ASSERT_NE(s, nullptr);
    // The new scrap may take the old one's memory: its size tells them apart.
    EXPECT_EQ(s->bounds.right, 6);
    EXPECT_EQ(At(s, 3, 2), colour_at(2, 3));
    update_private_scrap();
    // The same pointer shows that a second look does not read the foreign picture again.
    EXPECT_EQ(Scrap(), s);
    // Text from another program leaves no scrap.
    TestPutForeignClipboard("text/plain", {'h', 'i'});
    update_private_scrap();
    EXPECT_EQ(scrap_cruiser, nullptr);
    // The size counts the two characters and no terminating NUL.
    EXPECT_EQ(read_text_scrap_size(), 2);
    ClearCurrentScrap();
    PlatformEndApplication();
}

// The text tool's copy replaces the whole clipboard: vector art left from an earlier copy is
// gone, and the text comes back as a NUL-terminated copy.
TEST_F(Clipboard, TextForTheTextToolReplacesWhatTheClipboardHeld) {
    ScrapRef board = nullptr;
    ASSERT_EQ(GetCurrentScrap(&board), noErr);
    ClearCurrentScrap();
    const UInt8 art[] = {1, 2, 3};
    ASSERT_EQ(PutScrapFlavor(board, kScrapFlavorTypeVectorArt, kScrapFlavorMaskNone, Size(sizeof art), art), noErr);
    write_text_scrap("hi");
    Size size = 0;
    // noTypeErr shows that the vector art went with the earlier contents; writing text does not
    // merely add a flavour beside it.
    EXPECT_EQ(GetScrapFlavorSize(board, kScrapFlavorTypeVectorArt, &size), noTypeErr);
    Handle text = read_text_scrap();
    ASSERT_NE(text, nullptr);
    // Two characters and the NUL that the read adds. The handle belongs to the caller, who
    // disposes of it.
    EXPECT_EQ(GetHandleSize(text), 3);
    EXPECT_STREQ(*text, "hi");
    DisposeHandle(text);
    ClearCurrentScrap();
    EXPECT_EQ(read_text_scrap(), nullptr);
}
