/*
 * Checks how the selected part of a canvas or layer is lifted into a floating layer, and how that
 * layer is dropped back, undone and replayed from a script. The fixture builds a small document
 * whose colours and depths differ from place to place, so that a moved or lost pixel shows up. A
 * test sets up a selection as mask bytes, a path or a plain rectangle, calls float_selection, and
 * reads the result through doc->floating_picture. In the mask byte, the top one of a pixel, 0 is
 * fully selected or opaque and 255 is left out. Tiles, services and script tables must be in place
 * before the first float, and they go away after the document does.
 */
#include "editing/selection/FloatSelection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "document/canvas/Canvas.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/playback/Playback.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

// Lends its address to doc->edit_area, so that the field is not null. It is a single byte, so
// nothing may read an edit area through it.
char gEditArea;

// Answers as a Pascal string: a length byte, then the text with no terminating zero. "Layer %d"
// gives out[0] = 8 and nine bytes written in all.
void strings(unsigned char* out, short list, short item) {
    const char* text = "";
    if (list == 1 && item == kImageLayerNameItem) text = "Layer %d";
    if (list == 400 && item == kFloatingSelectionNameItem) text = "Floating Selection";
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

// A current 40 x 30 document with a view, a gradient of colours and a depth plane.
class Floating : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        // Starts as all nulls. The selection code fills in its own entries first, and the two set
        // afterwards replace whatever it put there.
        DocumentServices s{};
        install_selection_document_services(s);
        s.get_index_string = strings;
        // Gives a picture a depth plane of its own size, filled with the same flat 0x00010000 as
        // the canvas's plane below. A float from a canvas with depth can then carry the depth
        // along.
        s.create_impasto_db = [](picture* p) {
            picture_database::new_database(p->dd, p, p->width, p->height, 0x00010000, 0, false, 0, 0);
            return p->dd.valid();
        };
        install_document_services(&s);
        // Height comes before width here, while new_database takes width first; both describe 30
        // rows of 40 columns.
        doc = make_picture(30, 40, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 30, 40};
        // Its low byte is 0xD0 while the gradient's is 0x33 throughout, so a hole filled with
        // paper cannot be mistaken for an old pixel.
        doc->paper_color = 0x00F0E0D0;
        canvas::main_buffer = doc;
        for (short y = 0; y < 30; ++y)
            for (short x = 0; x < 40; ++x) {
                // Row 5, column 6 becomes 0xFF1E2333. The largest products are 39 * 5 = 195 and 29
                // * 7 = 203, so no channel spills into the next.
                const UInt32 v = 0xFF000000u | UInt32(x * 5) << 16 | UInt32(y * 7) << 8 | 0x33;
                RIP_pb_put(doc->pd, y, x, 1, &v);
            }
        picture_database::new_database(doc->dd, doc, 40, 30, 0x00010000, 0, false, 0, 0);
        // Row 3 alone gets a depth ramp; the other rows stay flat. Column 6 holds 0x00010000 |
        // 1006, which is 0x000103EE.
        for (short x = 0; x < 40; ++x) {
            const UInt32 d = 0x00010000u | UInt32(1000 + x);
            RIP_pb_put(doc->dd, 3, x, 1, &d);
        }
        clear_script_handlers();
        install_selection_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        // The global is cleared before the document it points to is disposed of.
        canvas::main_buffer = nullptr;
        // Points at a static byte, so it is taken off the document before dispose_picture sees it.
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        // Uninstalled after dispose_picture, so the services are still there while the document is
        // taken apart.
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // Copies a whole plane, row after row without gaps: the pixel at row y, column x lands at y *
    // w + x, so row 5, column 6 of the 40-wide document is element 206.
    std::vector<UInt32> Plane(picture_database& db, int w, int h) {
        std::vector<UInt32> v(size_t(w * h));
        for (short y = 0; y < h; ++y) RIP_pb_get(db, y, 0, short(w), v.data() + y * w);
        return v;
    }
    // The plane is indexed from the picture's own origin. With an origin of row 2, column 4,
    // document position (5, 6) reads plane position (3, 2).
    UInt32 At(picture* p, short y, short x) {  // document coordinates
        UInt32 v = 0;
        RIP_pb_get(p->pd, short(y - p->origin_v), short(x - p->origin_h), 1, &v);
        return v;
    }
    // A pixel selection: the mask bytes of the rectangle set to m.
    void Select(const Rect& r, UInt8 m) {
        for (short y = r.top; y < r.bottom; ++y)
            for (short x = r.left; x < r.right; ++x) {
                UInt32 v = 0;
                RIP_pb_get(doc->pd, y, x, 1, &v);
                // Replaces the mask byte and keeps the colour beneath it.
                v = (v & 0x00FFFFFF) | UInt32(m) << 24;
                RIP_pb_put(doc->pd, y, x, 1, &v);
            }
        // Both flags are needed because the mask was written by hand and no path describes it.
        doc->selection_flags[kSelSelectionActive] = 1;
        doc->selection_flags[kSelMaskWithoutPaths] = 1;
        // Holds the latest rectangle alone, so a test that calls this several times has to set the
        // union itself.
        doc->mask_rect = r;
    }
    // Null when nothing floats, and also when the floating picture is not a layer.
    layer* Floater() { return dynamic_cast<layer*>(doc->floating_picture); }
    canvas* doc = nullptr;
};

TEST_F(Floating, CutFromTheCanvasLeavesPaperAndUndoesPixelForPixel) {
    // Masks everything out first, so that the two calls after it decide what is selected.
    Select(Rect{0, 0, 30, 40}, 255);
    Select(Rect{2, 4, 10, 20}, 0);
    Select(Rect{2, 20, 10, 21}, 128);  // a feathered column
    // Covers the solid columns 4 to 19 and the feathered column 20; the last call left just that
    // one column here.
    doc->mask_rect = {2, 4, 10, 21};
    // Taken after the mask is painted, so the comparison after undo covers the mask bytes as well
    // as the colours.
    const std::vector<UInt32> colour = Plane(doc->pd, 40, 30);
    const std::vector<UInt32> depth = Plane(doc->dd, 40, 30);
    // Going by the tests here, the third argument takes the plain rectangle and the fourth copies
    // instead of cutting.
    ASSERT_TRUE(float_selection(doc, doc, false, false, false, true));
    layer* f = Floater();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->name), "Layer 1");
    EXPECT_EQ(f->bounds.top, 2);
    // The right edge is exclusive, so 21 shows that the half-selected column came along.
    EXPECT_EQ(f->bounds.right, 21);
    // The floater holds the colour, transparent where the mask leaves it out.
    EXPECT_EQ(At(f, 5, 6) & 0x00FFFFFF, colour[5 * 40 + 6] & 0x00FFFFFF);
    EXPECT_EQ(At(f, 5, 6) >> 24, 0u);
    EXPECT_EQ(At(f, 5, 20) >> 24, 128u);
    // Its depth is the canvas's, faded to the flat constant by the mask.
    ASSERT_TRUE(f->dd.valid());
    UInt32 d = 0;
    RIP_pb_get(f->dd, short(3 - f->origin_v), short(6 - f->origin_h), 1, &d);
    // Row 3 is the one with a ramp and column 6 is fully selected, so the depth arrives unfaded as
    // 0x000103EE.
    EXPECT_EQ(d, depth[3 * 40 + 6]);
    // The hole takes the paper colour; the half-selected column is half way there.
    EXPECT_EQ(At(doc, 5, 6), 0x00F0E0D0u);
    // Column 3 lies just left of the selection and must keep its whole word, mask byte included.
    EXPECT_EQ(At(doc, 5, 3), colour[5 * 40 + 3]);
    UInt32 depth_after = 0;
    RIP_pb_get(doc->dd, 3, 6, 1, &depth_after);
    // The cut flattens the canvas's depth where it was fully selected.
    EXPECT_EQ(depth_after, 0x00010000u);
    EXPECT_TRUE(bool(doc->changed));

    // One undo has to restore both planes and also take the new layer out of the document.
    undo(false);
    EXPECT_EQ(Plane(doc->pd, 40, 30), colour);
    EXPECT_EQ(Plane(doc->dd, 40, 30), depth);
    EXPECT_EQ(doc->floating_picture, nullptr);
    EXPECT_TRUE(emptyqueue(&doc->children));
}

TEST_F(Floating, CopyLeavesTheSourceAndTakesThePaths) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 5, 15, 25}, 0, false));
    const std::vector<UInt32> colour = Plane(doc->pd, 40, 30);
    // Cleared so that a change reported after the float can come from the float alone.
    doc->changed = false;
    ASSERT_TRUE(float_selection(doc, doc, false, true, false, true));
    layer* f = Floater();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Plane(doc->pd, 40, 30), colour);
    EXPECT_FALSE(bool(doc->changed));
    // The selection's path, in the floater's own coordinates.
    ASSERT_FALSE(emptyqueue(&f->friskets));
    frisket* p = frisket_of(f->friskets.next);
    frisket_bounds(p);
    // The rectangle is top, left, bottom, right, so its path starts at column 5. Moved by the
    // floater's origin, that is compared in 16.16 fixed point.
    EXPECT_EQ(p->bounds.min_x, Fixed(5 - f->origin_h) << 16);
    EXPECT_EQ(p->bounds.min_y, Fixed(5 - f->origin_v) << 16);
    // A second float from the canvas takes the next number.
    set_floating_picture(doc, nullptr);
    // The first floater is still a child of the document, merely no longer the floating one, which
    // is why the name moves on to Layer 2.
    ASSERT_TRUE(float_selection(doc, doc, false, true, false, true));
    EXPECT_EQ(std::string(Floater()->name), "Layer 2");
    // One undo for each float, the latest first.
    undo(false);
    undo(false);
    EXPECT_TRUE(emptyqueue(&doc->children));
}

TEST_F(Floating, RectangleFromALayerIsOpaqueAndLeavesItTransparent) {
    layer* l = make_picture_scrap(30, 40, 0xFF000000);
    l->bounds = {0, 0, 30, 40};
    doc->AppendChild(l);
    // Half transparent everywhere, so it shows whether a float keeps the layer's own mask or
    // replaces it.
    const UInt32 half = 0x80112233;
    for (short y = 0; y < 30; ++y)
        for (short x = 0; x < 40; ++x) RIP_pb_put(l->pd, y, x, 1, &half);
    ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 10, 10}, 0, false));
    doc->selection_rect = {0, 0, 10, 10};
    doc->selection_state = 1;
    doc->selection_flags[kSelDrawModeOn] = 0;  // the selection does not limit painting
    // The layer itself is current at first. The float makes its own layer current instead, and the
    // drop has to hand that place back to this one.
    set_floating_picture(doc, l);
    ASSERT_TRUE(float_selection(doc, l, true, false, false, true));
    layer* f = Floater();
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f, l);
    EXPECT_EQ(std::string(f->name), "Floating Selection");
    // The colour of 0x80112233 with the mask byte set to 0: a rectangle comes away opaque.
    EXPECT_EQ(At(f, 3, 3), 0x00112233u);
    // A layer is left with transparent black, not with paper colour as the canvas is.
    EXPECT_EQ(At(l, 3, 3), 0xFF000000u);
    EXPECT_EQ(At(l, 3, 12), half);
    // The floating selection is a child of the layer it was cut from, which is where the drop
    // returns it.
    EXPECT_EQ(find_tightest_enclosing_group(doc, f), l);
    // Dropped back, the floating selection's pixels are the layer's again.
    ASSERT_TRUE(drop_floater_on_layer(doc, f, false));
    EXPECT_EQ(doc->floating_picture, l);
    EXPECT_FALSE(l->HasChildren());
    // The pixel comes back opaque, as it floated, and not with its earlier 0x80.
    EXPECT_EQ(At(l, 3, 3) >> 24, 0u);
    // A selection that misses the layer floats nothing.
    l->bounds = {0, 0, 30, 40};
    // Lies wholly above and to the left of the layer, so the two have no pixel in common.
    doc->selection_rect = {-20, -20, -10, -10};
    EXPECT_FALSE(float_selection(doc, l, true, false, false, true));
}

// Dropped into its layer, a dye floating selection adds its density to the layer's (a grey
// over the same grey comes out darker); any other method moves the colour towards its own.
TEST_F(Floating, ADyeFloatingSelectionAddsItsDensityWhenDropped) {
    // The tables are shared by the whole process, so the earlier pointers are put back at the end.
    short* const kept_absorption = HostInfoStorage::absorption_table;
    unsigned char* const kept_density = HostInfoStorage::density_table;
    HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
    HostInfoStorage::density_table = Zoziruva::getDensityTable();
    // Method 1 is the dye; 0 stands for the others.
    for (const short method : {0, 1}) {
        SCOPED_TRACE(method);
        layer* l = make_picture_scrap(30, 40, 0x00808080);
        l->bounds = {0, 0, 30, 40};
        doc->AppendChild(l);
        ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 10, 10}, 0, false));
        doc->selection_rect = {0, 0, 10, 10};
        doc->selection_state = 1;
        doc->selection_flags[kSelDrawModeOn] = 0;
        set_floating_picture(doc, l);
        // A copy, so the same grey stays in the layer underneath and the drop lays 0x80 over 0x80.
        ASSERT_TRUE(float_selection(doc, l, true, true, false, true));
        layer* f = Floater();
        ASSERT_NE(f, nullptr);
        f->composite_method = method;
        ASSERT_TRUE(drop_floater_on_layer(doc, f, false));
        const UInt32 v = At(l, 3, 3) & 0xFF;
        // The dye must end clearly below the starting 0x80. The other method moves grey towards an
        // equal grey, which changes nothing.
        if (method == 1)
            EXPECT_LT(v, 0x70u);
        else
            EXPECT_EQ(v, 0x80u);
        set_floating_picture(doc, nullptr);
        // The layer is unlinked by hand, and the undo records that may refer to it are dropped
        // before it is freed. The next round then starts with a fresh layer.
        remqueue(&l->link);
        l->link = {nullptr, nullptr};
        dispose_undo_queue(&doc->undo_queue);
        dispose_picture_scrap(l);
    }
    HostInfoStorage::absorption_table = kept_absorption;
    HostInfoStorage::density_table = kept_density;
}

// A floater that cannot be made: the change is said to be unfinishable (alert 249, not the row
// buffers' 11), nothing floats and the document is as it was.
TEST_F(Floating, AFloaterThatCannotBeMadeIsToldAndLeavesTheDocument) {
    // Static because a lambda used as a plain function pointer cannot capture; hence it is also
    // cleared by hand.
    static std::vector<short> alerts;
    alerts.clear();
    // A copy of the whole table, so the original can be reinstalled after one entry is swapped.
    const DocumentServices kept = document_services();
    DocumentServices s = kept;
    s.stop_alert = [](short n) -> short {
        alerts.push_back(n);
        return 1;
    };
    install_document_services(&s);
    doc->selection_rect = {2, 3, 10, 12};
    const std::vector<UInt32> before = Plane(doc->pd, 40, 30);
    TestSetAllocationFailure("floating picture");
    const bool floated = float_selection(doc, doc, true, false, false, true);
    // The failure is lifted and the services restored before the first expectation, so neither
    // affects the checks.
    TestResetAllocationFailures();
    install_document_services(&kept);
    EXPECT_FALSE(floated);
    EXPECT_EQ(alerts, std::vector<short>{249});
    EXPECT_EQ(doc->floating_picture, nullptr);
    EXPECT_TRUE(emptyqueue(&doc->children));
    EXPECT_EQ(Plane(doc->pd, 40, 30), before);
}

// A played float follows the playback's mapping of the recorded rectangle, and the Layers list
// is scrolled to the new floater.
TEST_F(Floating, APlayedFloatIsMappedAndShownInTheLayersList) {
    static int scrolled;
    scrolled = 0;
    SelectionServices kept = selection_services();
    SelectionServices sel = kept;
    // Counts the calls and reports success, since the count is above zero after each increment.
    sel.flo_accomodate = [](canvas*) { return ++scrolled > 0; };
    install_selection_services(&sel);
    doc->selection_state = 1;
    doc->selection_flags[kSelSelectionActive] = 0;
    playback_state state{};
    state.mapping_active = true;
    // Scales of 2.0 and 1.0 in 16.16: the recorded right edge 8 plays as 16, while the bottom edge
    // stays 8.
    state.scale_x = 2 << 16;
    state.scale_y = 1 << 16;
    EXPECT_TRUE(play_script_line(proc_float, kFloatToken,
                                 "float_selection top 0 left 0 bottom 8 right 8 rectangular", &state));
    install_selection_services(&kept);
    ASSERT_NE(Floater(), nullptr);
    EXPECT_EQ(Floater()->bounds.right, 16);
    EXPECT_EQ(Floater()->bounds.bottom, 8);
    EXPECT_EQ(scrolled, 1);
}

TEST_F(Floating, ScriptTokenIsCheckedFieldByField) {
    // The round trip takes a line without its newline and gives it back with one, hence the
    // shortened copy passed in.
    const std::string line = "float_selection top 1 left 2 bottom 30 right 40 rectangular option\n";
    EXPECT_EQ(round_trip_script_line(proc_float, kFloatToken, line.substr(0, line.size() - 1)), line);
    EXPECT_EQ(round_trip_script_line(proc_float, kFloatToken, "float_selection top 1 left 2 bottom 3 right 4"),
              "float_selection top 1 left 2 bottom 3 right 4\n");
    // All four edges are required, while the words after them may be left out.
    EXPECT_EQ(round_trip_script_line(proc_float, kFloatToken, "float_selection top 1 left 2"), "(refused)");
    // 40000 does not fit a signed 16-bit coordinate and is held at its maximum.
    EXPECT_EQ(round_trip_script_line(proc_float, kFloatToken,
                                     "float_selection top 1 left 2 bottom 3 right 40000"),
              "float_selection top 1 left 2 bottom 3 right 32767\n");  // kept in range
    // A token of another length or with a flag other than 0 or 1 is refused.
    token_header h{kFloatToken, 0, 10};
    // Neither a channel nor a text is passed, so the refusal must come before either is used.
    EXPECT_FALSE(proc_float(kScriptTokenToText, nullptr, &h, nullptr, false));
    // Played on the document: the recorded rectangle stands for a missing selection.
    session_channel* w = token_start(0, 1);
    char* text = nullptr;
    std::string s = "float_selection top 0 left 0 bottom 8 right 8 rectangular\r";
    text = s.data();
    char word[64];
    // Reads the command word and moves text past it, so proc_float starts at the first field. The
    // pointer runs through s, which has to outlive the parsing.
    ASSERT_TRUE(getid(&text, word, false));
    ASSERT_TRUE(proc_float(kScriptTextToToken, w, nullptr, &text, false));
    token_end(w);
    // Read out before the session that holds it is freed.
    const short id = w->first_id;
    session_free(w);
    doc->selection_state = 1;
    // With no active selection, the float falls back on the rectangle in the token.
    doc->selection_flags[kSelSelectionActive] = 0;
    EXPECT_EQ(replay_script_token(proc_float, kFloatToken, id, kScriptPlay), "");
    ASSERT_NE(Floater(), nullptr);
    // No playback mapping is given here, so the edge stays at the recorded 8.
    EXPECT_EQ(Floater()->bounds.bottom, 8);
}

}  // namespace
