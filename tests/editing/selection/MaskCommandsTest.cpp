/*
 * Drives the channel, layer mask and selection commands on a 60 x 40 document and checks pixel
 * values, undo steps, alerts and script text. Commands find their target through the current
 * document, its selected mask entry and its current layer, so the fixture installs these along
 * with the document, undo and script services. Mask entries are rebuilt by commands and must be
 * fetched again afterwards, while the masks behind them stay. Pixel bytes and channel bytes run in
 * opposite senses: 0 is selected in a pixel's top byte, and 255 is selected in a channel in its
 * normal view.
 */
#include "editing/selection/MaskCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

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
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

// Just the address of this byte is used, to give the document an edit area that is not null.
char gEditArea;

// A current 60 x 40 document with a view and the channel commands' scripts registered.
class MaskCommands : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        // Finalising first lets init_tiles start from a new tile manager instead of one that an
        // earlier test has used.
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        install_channel_undo_services();
        install_mask_undo_services();
        // Copied after the two installs above, so that what they put in the table is kept when the
        // changed table is installed again.
        UndoServices u = undo_services();
        u.layers_changed = mask_list_reset;
        u.dispose_user_mask = dispose_user_mask;
        u.destroy_layer_mask = [](layer_mask* m) { dispose_layer_mask(m); };
        install_undo_services(&u);
        // Height comes before width here: 40 rows of 60 columns.
        doc = make_picture(40, 60, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 40, 60};
        canvas::main_buffer = doc;
        mask_list_reset();
        clear_script_handlers();
        install_mask_command_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        // The undo records may hold masks of their own, so both queues are emptied while the undo
        // services that dispose of masks are still installed.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        // Cleared before the picture is disposed of, since the address does not lead to a real
        // edit area.
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    UInt8 Mask(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        // The top byte of the pixel: 0 is fully selected and 255 not selected at all.
        return UInt8(v >> 24);
    }
    // Reads at the mask's own coordinates. A canvas channel matches the document, but a layer mask
    // starts at its full rectangle, so callers subtract that rectangle's left and top.
    UInt8 Value(user_mask* m, int x, int y) {
        UInt8 v = 0;
        get_mask_span_packed(m, short(y), short(x), 1, &v);
        return v;
    }
    int Channels() {
        int n = 0;
        // The list ends where the nth entry is null. Entries of other kinds are passed over
        // without being counted.
        for (short i = 0; mask_entry* e = get_nth_mask(doc, i); ++i) n += e->kind == kMaskCanvasChannel;
        return n;
    }
    // A 20 x 16 image layer at (30, 10), opaque red with a half-clear left half.
    layer* Layer() {
        layer* l = make_picture_scrap(16, 20, 0x00FF0000);
        l->bounds = {10, 30, 26, 50};
        l->origin_h = 30;
        l->origin_v = 10;
        std::vector<UInt32> row(20);
        for (int x = 0; x < 20; ++x) row[size_t(x)] = x < 10 ? 0x80FF0000u : 0x00FF0000u;
        for (short y = 0; y < 16; ++y) RIP_pb_put(l->pd, y, 0, 20, row.data());
        doc->AppendChild(l);
        set_floating_picture(doc, l);
        // The entry list has to be rebuilt before entries that belong to the new layer can be
        // looked up.
        mask_list_reset();
        return l;
    }
    // Takes layer coordinates: the layer starts at column 30 and row 10, so document (45, 13) is
    // (15, 3) here. The result is transparency, with 0 opaque.
    UInt8 Alpha(layer* l, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(l->pd, short(y), short(x), 1, &v);
        return UInt8(v >> 24);
    }
    // A line through its handler into a token and back to text, "(refused)" when the line is not
    // taken and "(failed)" when the token is not read back.
    static std::string RoundTrip(script_handler handler, const std::string& line) {
        session_channel* w = token_start(0, 1);
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        std::vector<UInt8> bytes;
        // Reading the command word first moves the cursor past it, so the handler starts at the
        // arguments. A line without a readable word is refused before the handler runs.
        const bool taken = getid(&p, word, false) && handler(kScriptTextToToken, w, nullptr, &p, false);
        // The bytes are copied out here because the channel is ended and freed below.
        if (taken) bytes = written_bytes(w);
        // A refused line may leave an error behind, which must not carry over into the next round
        // trip.
        clear_script_text_error();
        token_end(w);
        session_free(w);
        if (!taken) return "(refused)";
        return Written(handler, bytes);
    }
    // The token's bytes read as the playback reads them, written back as text.
    static std::string Written(script_handler handler, const std::vector<UInt8>& bytes) {
        session_channel c{};
        c.buffer = NewHandle(Size(bytes.size()));
        if (!bytes.empty()) std::memcpy(*c.buffer, bytes.data(), bytes.size());
        c.cursor = *c.buffer;
        // The whole token is in the buffer from the start, so the readable size, the room and the
        // capacity are all its byte count.
        c.readable = c.room = c.capacity = SInt32(bytes.size());
        c.flags = kChannelLastChunk | kChannelHoldsChunk;
        token_header h{};
        char out[512] = {};
        // The handlers write their text to this global stream. It points into a local buffer for
        // the length of the call and is set back to null afterwards.
        ochan = fmemopen(out, sizeof out, "w");
        // A nonzero result means that the 8 header bytes could not be read, and then the handler
        // is not called at all.
        const bool ok = !session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) &&
                        handler(kScriptTokenToText, &c, &h, nullptr, false);
        // Closing flushes the stream, so the text is complete only after this line.
        std::fclose(ochan);
        ochan = nullptr;
        session_term(&c);
        return ok ? out : "(failed)";
    }
    canvas* doc = nullptr;
};

}  // namespace

TEST_F(MaskCommands, TheCombinersFollowTheirPerPixelRules) {
    // s the selection byte, c the channel value, v view_masked.
    struct Case {
        short op;
        UInt8 s, c;
        bool v;
        UInt8 load, save;
    } cases[] = {
        {kMaskReplace, 10, 200, false, 55, 245},   {kMaskReplace, 10, 200, true, 200, 10},
        {kMaskAdd, 100, 30, false, 70, 155},        {kMaskAdd, 100, 230, true, 75, 75},
        {kMaskAdd, 20, 30, false, 0, 235},          {kMaskSubtract, 100, 200, false, 255, 45},
        {kMaskSubtract, 100, 200, true, 155, 255},  {kMaskIntersect, 128, 128, true, 192, 192},
        {kMaskIntersect, 0, 77, false, 178, 77},    {kMaskIntersect, 255, 77, false, 255, 0},
    };
    // Loading writes into the selection byte and saving into the channel byte. Adding on load
    // lowers the selection byte by the channel's selected amount: 100 - 30 = 70, and 20 - 30 stops
    // at 0. With view_masked the channel's sense is reversed, so 230 counts as 25 and gives 100 -
    // 25 = 75. Subtracting raises the byte instead: 100 + 200 stops at 255.
    for (const Case& k : cases) {
        EXPECT_EQ(load_combine(k.s, k.c, k.v, k.op), k.load) << k.op << " " << int(k.s) << " " << int(k.c);
        EXPECT_EQ(save_combine(k.s, k.c, k.v, k.op), k.save) << k.op << " " << int(k.s) << " " << int(k.c);
    }
    // Half selected meets half a channel: 255 - (128 * 127 + 127) / 255 rounds down to 191.
    EXPECT_EQ(load_combine(128, 128, false, kMaskIntersect), 191);
    EXPECT_EQ(load_combine(9, 9, false, 7), 9);
}

TEST_F(MaskCommands, LoadAndSaveWalkEveryTileOfAWidePictureByThePixelRules) {
    // 1000 x 250: five picture tiles across, two channel tiles of four each, two rows of tiles.
    canvas* wide = make_picture(250, 1000, "", 0x00FFFFFF, false);
    ASSERT_NE(wide, nullptr);
    // The commands work on the current document, so the wide picture takes that place, with a
    // fresh entry list, until the end of the test.
    canvas::main_buffer = wide;
    mask_list_reset();
    user_mask* m = new_user_mask(wide, wide, nullptr);
    ASSERT_NE(m, nullptr);
    unsigned char name[] = "\x04Wide";
    mask_entry* e = new_mask(wide, wide, kMaskCanvasChannel, name, m);
    ASSERT_NE(e, nullptr);
    // Both patterns change from pixel to pixel and from row to row, so a tile read from the wrong
    // place shows up. At (240, 0) the channel holds 1680 & 0xFF = 144 and the selection 760 & 0xFF
    // = 248.
    auto value_at = [](int x, int y) { return UInt8((x * 7 + y * 13) & 0xFF); };
    auto selection_at = [](int x, int y) { return UInt8((x * 3 + y * 5 + 40) & 0xFF); };
    std::vector<UInt8> values(1000);
    std::vector<UInt32> pixels(1000);
    // Puts the channel and the selection back to their known patterns. Each load changes the
    // selection and each save changes the channel, so this has to run before every one of them.
    auto fill = [&] {
        for (short y = 0; y < 250; ++y) {
            for (int x = 0; x < 1000; ++x) {
                values[size_t(x)] = value_at(x, y);
                pixels[size_t(x)] = UInt32(selection_at(x, y)) << 24 | 0x00FFFFFF;
            }
            RIP_pb_put_mask_packed(m->pixels, y, 0, 1000, values.data());
            RIP_pb_put(wide->pd, y, 0, 1000, pixels.data());
        }
    };
    // Both sides of every tile edge, and the last column and row.
    const int xs[] = {0, 239, 240, 479, 480, 959, 960, 961, 999}, ys[] = {0, 239, 240, 249};
    for (bool masked : {false, true}) {
        m->view_masked = masked ? 1 : 0;
        for (short op : {kMaskReplace, kMaskAdd, kMaskSubtract, kMaskIntersect}) {
            fill();
            load_mask_to_selection(wide, e, op);
            // Without this refill the save would start from the selection that the load has just
            // changed.
            fill();
            save_mask_from_selection(wide, e, op, nullptr);
            for (int y : ys)
                for (int x : xs) {
                    // Replace empties the selection before the channel comes in.
                    const UInt8 s = selection_at(x, y), c = value_at(x, y);
                    UInt32 now = 0;
                    RIP_pb_get(wide->pd, short(y), short(x), 1, &now);
                    EXPECT_EQ(UInt8(now >> 24), selection_at(x, y)) << "the save changed the selection at " << x;
                    EXPECT_EQ(Value(m, x, y), save_combine(s, c, masked, op)) << op << " at " << x << ", " << y;
                }
            // The load's own result, read before the second fill.
            fill();
            load_mask_to_selection(wide, e, op);
            for (int y : ys)
                for (int x : xs) {
                    const UInt8 s = op == kMaskReplace ? 255 : selection_at(x, y);
                    UInt32 now = 0;
                    RIP_pb_get(wide->pd, short(y), short(x), 1, &now);
                    EXPECT_EQ(UInt8(now >> 24), load_combine(s, value_at(x, y), masked, op)) << op << " at " << x << ", " << y;
                    // Loading may touch the top byte alone; the colour below it stays white.
                    EXPECT_EQ(now & 0xFFFFFF, 0xFFFFFFu) << "the colour at " << x;
                }
        }
    }
    // The undo records belong to this picture and have to go before it does.
    dispose_undo_queue(&wide->undo_queue);
    dispose_undo_queue(&wide->redo_queue);
    delete_all_friskets(wide);
    dispose_picture(wide);
    // TearDown expects the fixture's document to be current again, and the entry list still
    // describes the wide picture until it is reset.
    canvas::main_buffer = doc;
    mask_list_reset();
}

TEST_F(MaskCommands, SavedSelectionLoadsBackBySubtractingAndUndoes) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 40}, 0, false));
    // Without an entry the selection is saved into a new channel.
    save_mask_from_selection(doc, nullptr, kMaskReplace, nullptr);
    ASSERT_EQ(Channels(), 1);
    mask_entry* e = get_scripted_mask(kMaskCanvasChannel, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Value(e->mask, 25, 15), 255);  // selected amount
    EXPECT_EQ(Value(e->mask, 5, 5), 0);
    EXPECT_EQ(std::string(e->name).substr(std::string(e->name).size() - 2), " 1");
    // A wider selection less the channel leaves a frame.
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 10, 35, 50}, 0, false));
    load_mask_to_selection(doc, e, kMaskSubtract);
    // The channel covers columns 20 to 39 and rows 10 to 29, the selection columns 10 to 49 and
    // rows 5 to 34. So (25, 15) is taken out, (12, 7) stays in the frame, and (2, 2) was never
    // selected.
    EXPECT_EQ(Mask(25, 15), 255);
    EXPECT_EQ(Mask(12, 7), 0);
    EXPECT_EQ(Mask(2, 2), 255);
    // The loaded selection lives in the pixels alone: the rectangle's path is gone, yet the
    // selection still counts as active.
    EXPECT_TRUE(emptyqueue(&doc->friskets));
    EXPECT_NE(doc->selection_flags[kSelSelectionActive], 0);
    undo(false);
    EXPECT_EQ(Mask(25, 15), 0);
    // Undoing the save removes the channel again.
    undo(false);
    // The second undo already reaches the save, so the rectangle selected between the two commands
    // has no step of its own.
    EXPECT_EQ(Channels(), 0);
    redo();
    EXPECT_EQ(Channels(), 1);
}

TEST_F(MaskCommands, ChannelsAreMadeAndDeletedWithUndo) {
    do_new_mask();
    do_new_mask();
    ASSERT_EQ(Channels(), 2);
    // Scripted indices count from 1 within one kind, so this is the channel made last, which is
    // also the selected one that the delete below removes.
    mask_entry* second = get_scripted_mask(kMaskCanvasChannel, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->selected);
    EXPECT_TRUE(mask_is_visible(second));
    do_delete_mask();
    EXPECT_EQ(Channels(), 1);
    undo(false);
    EXPECT_EQ(Channels(), 2);
    // Fetched again, because the undo has rebuilt the entries. The channel returns to its old
    // place with its old number.
    const std::string name = std::string(get_scripted_mask(kMaskCanvasChannel, 2)->name);
    EXPECT_EQ(name.substr(name.size() - 2), " 2");
}

TEST_F(MaskCommands, LayerMasksAreMadeAppliedAndDeletedWithUndo) {
    layer* l = Layer();
    new_layer_mask();
    ASSERT_NE(l->mask, nullptr);
    EXPECT_EQ(l->mask->outside_value, 255);
    ASSERT_NE(get_scripted_mask(kMaskLayerMask, 1), nullptr);
    // A white mask turns full opacity into 254.
    layer_mask_apply();
    EXPECT_EQ(l->mask, nullptr);
    // The opacities are multiplied and shifted right by 8 instead of being divided by 255. For an
    // opaque pixel under a white mask, (255 * 255) >> 8 is 254, which leaves a transparency of 1.
    EXPECT_EQ(Alpha(l, 15, 3), 1);
    EXPECT_EQ(Alpha(l, 5, 3), 129);  // 255 - ((255 * 127) >> 8)
    // One undo brings back both the mask and the pixels that applying it has changed.
    undo(false);
    ASSERT_NE(l->mask, nullptr);
    EXPECT_EQ(Alpha(l, 15, 3), 0);
    layer_mask_delete();
    EXPECT_EQ(l->mask, nullptr);
    undo(false);
    EXPECT_NE(l->mask, nullptr);
    // After the deletion has been undone, the next step back is the creation of the mask.
    undo(false);
    EXPECT_EQ(l->mask, nullptr);
}

// A shape layer, which the menu offers it for, takes a layer mask, turns it off and on and
// gives it up, each step undone.
TEST_F(MaskCommands, AShapeLayerTakesALayerMaskAndGivesItUp) {
    auto* sh = new shape;
    sh->bounds = {10, 30, 26, 50};
    doc->AppendChild(sh);
    set_floating_picture(doc, sh);
    new_layer_mask();
    ASSERT_NE(sh->mask, nullptr);
    EXPECT_EQ(sh->mask->outside_value, 255);
    layer_mask_enable();
    EXPECT_EQ(sh->mask->enabled, 0);
    layer_mask_enable();
    layer_mask_delete();
    EXPECT_EQ(sh->mask, nullptr);
    undo(false);
    EXPECT_NE(sh->mask, nullptr);
    // This undo already takes back the creation, so switching the mask off and on has left no
    // steps in between.
    undo(false);
    EXPECT_EQ(sh->mask, nullptr);
    set_floating_picture(doc, nullptr);
    dispose_undo_queue(&doc->undo_queue);
    dispose_undo_queue(&doc->redo_queue);
}

// A layer drawn from its own record (here a watercolour layer) or a reference layer becomes an
// image layer, asked, before its mask is applied; refused, the mask stays and nothing changes.
TEST_F(MaskCommands, ApplyingTheMaskOfALayerThatIsNoImageAsksToCommitItFirst) {
    static int asked;
    static bool commits;
    struct Case {
        const char* what;
        short kind;
        UInt8 ref_kind;
    } const cases[] = {{"watercolour", kCruiserWatercolor, 0}, {"reference", kCruiserPicture, 1}};
    // The service table is shared by all tests, so the original is kept here and installed again
    // at the end.
    const SelectionServices kept = selection_services();
    SelectionServices s = kept;
    s.commit_current_layer = [](canvas* c) {
        ++asked;
        if (commits) {  // stands for the image layer the commit makes
            c->floating_picture->kind = kCruiserPicture;
            static_cast<layer*>(c->floating_picture)->ref_kind = 0;
        }
        return commits;
    };
    install_selection_services(&s);
    for (const Case& k : cases)
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (commit ? " committed" : " refused"));
            asked = 0;
            commits = commit;
            layer* l = Layer();
            new_layer_mask();
            ASSERT_NE(l->mask, nullptr);
            // The kind changes once the mask exists, so applying the mask is the first command
            // that meets a layer which is not a plain image.
            l->kind = k.kind;
            l->ref_kind = k.ref_kind;
            layer_mask_apply();
            EXPECT_EQ(asked, 1);
            // When the commit is refused, the mask stays and the opaque pixel keeps transparency
            // 0. When it goes through, the mask is used up and the pixel gets the 1 that a white
            // mask leaves.
            EXPECT_EQ(l->mask == nullptr, commit);
            EXPECT_EQ(Alpha(l, 15, 3), commit ? 1 : 0);
            // The layer is taken out of the document by hand. It must leave the document's list,
            // the current-layer pointer and the undo records before it is disposed of, or one of
            // them would still refer to freed memory.
            remqueue(&l->link);
            l->link = {nullptr, nullptr};
            set_floating_picture(doc, nullptr);
            dispose_undo_queue(&doc->undo_queue);
            dispose_cruiser(l);
        }
    install_selection_services(&kept);
}

// Each change of a layer mask tells the layer list, whose row shows the mask's thumbnail.
TEST_F(MaskCommands, LayerMaskChangesRedrawTheLayerList) {
    static std::vector<short> told;
    DocumentServices s = document_services();
    // Just the category is recorded. The rest of the table is copied from the installed services,
    // so the commands otherwise run as usual.
    s.update_void_dispatcher = [](short category, bool) { told.push_back(category); };
    install_document_services(&s);
    Layer();
    const struct {
        const char* what;
        void (*act)();
    } changes[] = {{"made", new_layer_mask}, {"applied", layer_mask_apply}, {"made again", new_layer_mask},
                   {"deleted", layer_mask_delete}};
    for (const auto& c : changes) {
        // Emptied before each command, so that an earlier notice cannot pass for this one.
        // Applying uses the mask up, which is why a second one is made before the deletion.
        told.clear();
        c.act();
        EXPECT_NE(std::find(told.begin(), told.end(), short(192)), told.end()) << c.what;
    }
}

TEST_F(MaskCommands, AMaskFromTransparencyTakesItAndLeavesTheLayerOpaque) {
    layer* l = Layer();
    new_layer_mask_from_trans(nullptr);
    ASSERT_NE(l->mask, nullptr);
    mask_entry* e = get_scripted_mask(kMaskLayerMask, 1);
    ASSERT_NE(e, nullptr);
    // Mask values at document positions: 255 - t inside the layer.
    const Rect f = l->mask->GetFullRect();
    // Document column 35 is layer column 5, in the half-clear part: 255 - 128 = 127. Column 45 is
    // opaque and gives 255.
    EXPECT_EQ(Value(l->mask, 35 - f.left, 12 - f.top), 255 - 0x80);
    EXPECT_EQ(Value(l->mask, 45 - f.left, 12 - f.top), 255);
    // The transparency has moved into the mask, so the pixel itself becomes opaque. Otherwise it
    // would count twice.
    EXPECT_EQ(Alpha(l, 5, 2), 0);
    undo(false);
    EXPECT_EQ(l->mask, nullptr);
    EXPECT_EQ(Alpha(l, 5, 2), 0x80);
    // A script on a layer that has a mask keeps it.
    new_layer_mask();
    layer_mask* kept = l->mask;
    new_layer_mask_from_trans(nullptr);
    new_layer_mask();
    // Comparing the pointers shows that neither command replaced the existing mask with an equal
    // one.
    EXPECT_EQ(l->mask, kept);
}

TEST_F(MaskCommands, InvertingAChannelTwiceRestoresItAndClearEmptiesTheSelection) {
    do_new_mask();
    mask_entry* e = doc->selected_mask;
    ASSERT_NE(e, nullptr);
    invert_this_mask(e, true);
    EXPECT_EQ(Value(e->mask, 3, 3), 255);
    invert_this_mask(e, true);
    EXPECT_EQ(Value(e->mask, 3, 3), 0);
    // Each inversion is a step of its own, so one undo leads back to the channel inverted once.
    undo(false);
    EXPECT_EQ(Value(e->mask, 3, 3), 255);
    // With a selection only the selected part changes.
    ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 10, 10}, 0, false));
    invert_this_mask(e, true);
    // Inside the 10 x 10 selection 255 turns into 0, while (30, 30) lies outside and keeps its
    // 255.
    EXPECT_EQ(Value(e->mask, 3, 3), 0);
    EXPECT_EQ(Value(e->mask, 30, 30), 255);
    // Clear Mask with the document entry selected empties the selection.
    select_mask(doc, get_nth_mask(doc, 0));
    invert_the_mask(true);
    // With the document entry selected, the inversion works on the selection: the selected corner
    // becomes 255 and the rest 0.
    EXPECT_EQ(Mask(3, 3), 255);
    EXPECT_EQ(Mask(30, 30), 0);
    clear_the_mask(true);
    EXPECT_EQ(Mask(30, 30), 255);
    undo(false);
    EXPECT_EQ(Mask(30, 30), 0);
}

// Clear Mask on a channel is one undo step: undone, the channel has its values back.
TEST_F(MaskCommands, ClearingAChannelIsUndone) {
    do_new_mask();
    mask_entry* e = doc->selected_mask;
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(Value(e->mask, 3, 3), 0);
    // Counted after the channel was made, so that its own step is not taken for the one that
    // clearing adds.
    const int records = countqueue(&doc->undo_queue);
    clear_this_mask(e, true);
    // Clearing fills the channel with 255, not with 0, the value a new channel starts with.
    EXPECT_EQ(Value(e->mask, 3, 3), 255);
    EXPECT_EQ(countqueue(&doc->undo_queue), records + 1);
    undo(false);
    EXPECT_EQ(Value(e->mask, 3, 3), 0);
}

// Invert Mask shows its progress under its own title, and a cancel takes back what it did so
// far, leaving the mask and the undo steps as they were.
short gProgressTitle = 0;
int gProgressShown = 0, gProgressEnded = 0;

TEST_F(MaskCommands, ACancelledInvertLeavesTheMaskAsItWas) {
    DocumentServices s = document_services();
    s.get_index_string = [](unsigned char* out, short list, short index) {
        // Strings from other lists may be asked for as well, and they must not overwrite the
        // title's index. The zero length byte hands back an empty string.
        if (list == 1) gProgressTitle = index;
        out[0] = 0;
    };
    s.wk_start = [](const unsigned char*) { ++gProgressShown; };
    s.wk_fraction = [](float) { return true; };  // the user cancels at once
    s.wk_done = [] { ++gProgressEnded; };
    install_document_services(&s);
    do_new_mask();
    mask_entry* channel = doc->selected_mask;
    ASSERT_NE(channel, nullptr);
    struct Case {
        const char* what;
        mask_entry* entry;
    } const cases[] = {{"channel", channel}, {"document", get_nth_mask(doc, 0)}};
    for (const Case& c : cases) {
        gProgressTitle = 0;
        gProgressShown = gProgressEnded = 0;
        // Taken inside the loop, since making the channel has already left a step.
        const int records = countqueue(&doc->undo_queue);
        invert_this_mask(c.entry, true);
        EXPECT_EQ(gProgressTitle, 393) << c.what;
        EXPECT_EQ(gProgressShown, 1) << c.what;
        // The progress display is closed on a cancel too, so starts and ends stay paired.
        EXPECT_EQ(gProgressEnded, 1) << c.what;
        EXPECT_EQ(Value(channel->mask, 3, 3), 0) << c.what;
        // The picture was made with a top byte of 0, so an untouched selection reads 0 here, just
        // as the untouched channel does.
        EXPECT_EQ(Mask(3, 3), 0) << c.what;
        EXPECT_EQ(countqueue(&doc->undo_queue), records) << c.what;
        // The abort flag must be clear again afterwards, or the next command could take itself for
        // cancelled.
        EXPECT_FALSE(aborted) << c.what;
    }
}

// Clear Mask on a layer's transparency clears an image layer's, and leaves a reference layer,
// whose pixels come from its own levels, and the undo steps as they were.
TEST_F(MaskCommands, ClearingTheTransparencyOfAReferenceLayerDoesNothing) {
    struct Case {
        const char* what;
        UInt8 ref_kind;
        bool clears;
    } const cases[] = {{"image layer", 0, true}, {"reference layer", 2, false}};
    for (const Case& c : cases) {
        layer* l = Layer();
        l->ref_kind = c.ref_kind;
        // Nothing but the kind is filled in: the command finds the layer through the document's
        // current layer, not through the entry.
        mask_entry transparency{};
        transparency.kind = kMaskFloaterTransparency;
        const int records = countqueue(&doc->undo_queue);
        clear_this_mask(&transparency, true);
        EXPECT_EQ(Alpha(l, 5, 3) != 0x80, c.clears) << c.what;
        // Clearing the image layer takes one undo step. The refused clear must not leave an empty
        // one behind.
        EXPECT_EQ(countqueue(&doc->undo_queue), records + (c.clears ? 1 : 0)) << c.what;
        l->ref_kind = 0;
    }
}

TEST_F(MaskCommands, ScriptLinesBecomeTokensAndBadTokensAreRefused) {
    // A layer mask recorded as text stays a layer mask.
    EXPECT_EQ(RoundTrip(proc_select_mask, "select_mask mask_type 4 index 1"),
              "select_mask mask_type 4 index 1\n");
    // Values out of range are pulled to the nearest limit instead of being refused: type 9 becomes
    // 4 and index 99 becomes 32.
    EXPECT_EQ(RoundTrip(proc_select_mask, "select_mask mask_type 9 index 99"),
              "select_mask mask_type 4 index 32\n");
    EXPECT_EQ(RoundTrip(proc_mask_attributes, "mask_attributes \"Alpha 1\" mask_type 4 index 1 red 255 green 0 blue 0 "
                                     "opacity -1 visibility 1 viewMasked 1 enabled 0"),
              "mask_attributes \"Alpha 1\" mask_type 4 index 1 red 255 green 0 blue 0 opacity -1 visibility 1 "
              "viewMasked 1 enabled 0\n");
    EXPECT_EQ(RoundTrip(proc_save_selection, "save_selection mask_type 2 index 0 op 0 record_name_code 1 \"Edge\""),
              "save_selection mask_type 2 index 0 op 0 record_name_code 1 \"Edge\"\n");
    EXPECT_EQ(RoundTrip(proc_load_selection, "load_selection mask_type 2 index 1 op 2"),
              "load_selection mask_type 2 index 1 op 2\n");
    EXPECT_EQ(RoundTrip(proc_apply_layer_mask, "apply_layer_mask"),
              "apply_layer_mask\n");
    EXPECT_EQ(RoundTrip(proc_copy_mask, "copy_mask src_mask_type 4 index 1 dest_mask_type 2 index 0"),
              "copy_mask src_mask_type 4 index 1 dest_mask_type 2 index 0\n");
    EXPECT_EQ(RoundTrip(proc_copy_mask_to_floater, "copy_mask_to_floater"), "copy_mask_to_floater\n");
    EXPECT_EQ(RoundTrip(proc_load_selection_from_layer, "load_selection_from_layer op 3"),
              "load_selection_from_layer op 3\n");
    // This is the accepted line from above without its name: a name code of 1 calls for a name to
    // follow.
    EXPECT_EQ(RoundTrip(proc_save_selection, "save_selection mask_type 2 index 0 op 0 record_name_code 1"),
              "(refused)");
    // Tokens of the wrong length or with a field out of range are refused.
    const std::vector<UInt8> short_load{1, 15, 0, 0, 0, 0, 0, 12, 0, 2, 0, 1};
    const std::vector<UInt8> bad_op{1, 15, 0, 0, 0, 0, 0, 14, 0, 2, 0, 1, 0, 9};
    const std::vector<UInt8> long_invert{0, 143, 0, 0, 0, 0, 0, 10, 0, 0};
    const std::vector<UInt8> nameless{1, 34, 0, 0, 0, 0, 0, 24, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<UInt8> long_name{1, 34, 0, 0, 0, 0, 0, 26, 0, 2, 0, 1, 0, 0, 0, 0,
                                       0, 0, 0, 1, 0, 0, 0, 1, 9, 65};
    // These bytes go straight to the reading half, with no text line before them, so the refusal
    // comes from the token reader itself.
    EXPECT_EQ(Written(proc_load_selection, short_load), "(failed)");
    EXPECT_EQ(Written(proc_load_selection, bad_op), "(failed)");
    EXPECT_EQ(Written(proc_invert_mask, long_invert), "(failed)");
    EXPECT_EQ(Written(proc_mask_attributes, nameless), "(failed)");
    EXPECT_EQ(Written(proc_mask_attributes, long_name), "(failed)");
}

TEST_F(MaskCommands, ADuplicatedChannelIsACopyThatUndoTakesAway) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 40}, 0, false));
    save_mask_from_selection(doc, nullptr, kMaskReplace, nullptr);
    mask_entry* source = get_scripted_mask(kMaskCanvasChannel, 1);
    ASSERT_NE(source, nullptr);
    // Colour and opacity are set to values that a new channel would not have by chance, so the
    // copy can be seen to carry them.
    source->mask->color = 0xFF00FF00u;
    source->mask->opacity = 0x4000;
    select_mask(doc, source);
    do_duplicate_mask(true, nullptr);
    ASSERT_EQ(Channels(), 2);
    mask_entry* copy = get_scripted_mask(kMaskCanvasChannel, 2);
    EXPECT_EQ(Value(copy->mask, 25, 15), 255);
    EXPECT_EQ(Value(copy->mask, 5, 5), 0);
    EXPECT_EQ(copy->mask->color, 0xFF00FF00u);
    EXPECT_EQ(copy->mask->opacity, 0x4000);
    // Undo removes the copy and leaves the source with its values.
    undo(false);
    EXPECT_EQ(Channels(), 1);
    EXPECT_EQ(Value(get_scripted_mask(kMaskCanvasChannel, 1)->mask, 25, 15), 255);
    // Onto a channel that exists: its values and display settings, undone together.
    // (Entries are made afresh by each command: the channels stay.)
    do_selection_none(doc);
    // The selection has been dropped just before this; with one in place the inversion below would
    // change just the selected part.
    do_new_mask();
    // The mask is held instead of its entry, as the entries are rebuilt by the commands that
    // follow.
    user_mask* target = get_scripted_mask(kMaskCanvasChannel, 2)->mask;
    // Filled with 255 so that the source's 0 at (5, 5) shows when it arrives.
    invert_this_mask(get_scripted_mask(kMaskCanvasChannel, 2), true);
    select_mask(doc, get_scripted_mask(kMaskCanvasChannel, 1));
    do_duplicate_mask(false, get_scripted_mask(kMaskCanvasChannel, 2));
    EXPECT_EQ(Value(target, 5, 5), 0);
    EXPECT_EQ(target->opacity, 0x4000);
    undo(false);
    EXPECT_EQ(Value(target, 5, 5), 255);
    // Nothing onto itself.
    select_mask(doc, get_scripted_mask(kMaskCanvasChannel, 2));
    do_duplicate_mask(false, get_scripted_mask(kMaskCanvasChannel, 2));
    // Duplicating a channel onto itself must not clear or alter it, so the value is still the one
    // that the undo brought back.
    EXPECT_EQ(Value(target, 5, 5), 255);
}

TEST_F(MaskCommands, ALayerMaskPartlyOffTheDocumentDuplicatesInsideItsClippedArea) {
    layer* l = Layer();
    l->bounds = {30, 45, 46, 65};  // partly off the right and bottom edges
    l->origin_h = 45;
    l->origin_v = 30;
    new_layer_mask_from_trans(nullptr);
    mask_entry* e = get_scripted_mask(kMaskLayerMask, 1);
    ASSERT_NE(e, nullptr);
    select_mask(doc, e);
    // Read before the command, as the entries are rebuilt by it.
    const UInt8 view = e->mask->view_masked;
    do_duplicate_mask(true, nullptr);
    mask_entry* copy = get_scripted_mask(kMaskCanvasChannel, 1);
    ASSERT_NE(copy, nullptr);
    // Canvas channels use document coordinates. Column 47 is layer column 2, in the half-clear
    // part, and 57 is layer column 12, in the opaque one. The last row inside the document is 39.
    EXPECT_EQ(Value(copy->mask, 47, 32), 255 - 0x80);  // the half-clear left half
    EXPECT_EQ(Value(copy->mask, 57, 39), 255);
    EXPECT_EQ(Value(copy->mask, 10, 10), 255);  // outside the layer
    EXPECT_EQ(copy->mask->view_masked, view);
}

TEST_F(MaskCommands, AChannelBecomesTheLayersTransparencyWithUndo) {
    layer* l = Layer();
    ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 20, 60}, 0, false));
    save_mask_from_selection(doc, nullptr, kMaskReplace, nullptr);
    select_mask(doc, get_scripted_mask(kMaskCanvasChannel, 1));
    do_copy_to_floater_mask();
    // Layer row 5 lies on document row 15 (selected: 255), row 12 on row 22 (not: 0).
    EXPECT_EQ(Alpha(l, 15, 5), 255);
    EXPECT_EQ(Alpha(l, 15, 12), 0);
    undo(false);
    EXPECT_EQ(Alpha(l, 15, 5), 0);
    // Undo brings back the old uneven transparency, not merely an opaque layer.
    EXPECT_EQ(Alpha(l, 5, 5), 0x80);
}

TEST_F(MaskCommands, ALayersOwnChannelSavesWithUndoAndInvertsOnlyWhereSelected) {
    layer* l = Layer();
    user_mask* m = new_user_mask(doc, l, nullptr);
    ASSERT_NE(m, nullptr);
    // The channel was made directly and not by a command, so the list has to be reset before its
    // entry can be found.
    mask_list_reset();
    mask_entry* e = get_scripted_mask(kMaskLayerChannel, 1);
    ASSERT_NE(e, nullptr);
    // Saved from the layer's transparency: 255 - t.
    save_mask_from_selection(doc, e, kMaskReplace, nullptr);
    // This channel uses the layer's own coordinates, so (5, 5) is document (35, 15).
    EXPECT_EQ(Value(m, 5, 5), 255 - 0x80);
    EXPECT_EQ(Value(m, 15, 5), 255);
    undo(false);
    EXPECT_EQ(Value(m, 5, 5), 0);
    EXPECT_EQ(Value(m, 15, 5), 0);
    // Document columns 30 to 39 selected: the channel's left half.
    ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 40, 40}, 0, false));
    invert_this_mask(e, true);
    EXPECT_EQ(Value(m, 5, 5), 255);
    // Layer column 15 is document column 45, outside the selection that ends before column 40, so
    // its value is left alone.
    EXPECT_EQ(Value(m, 15, 5), 0);
    undo(false);
    EXPECT_EQ(Value(m, 5, 5), 0);
}

TEST_F(MaskCommands, ChannelSettingsChangeAsOneUndoStep) {
    do_new_mask();
    mask_entry* e = doc->selected_mask;
    ASSERT_NE(e, nullptr);
    const std::string old_name = std::string(e->mask->name);
    // The length byte is written in octal because a hexadecimal escape would run on into the
    // letters E, d and e, which are hexadecimal digits too.
    const unsigned char name[] = "\004Edge";
    change_mask_attributes(doc, e, name, 0xFF0000FFu, 0x2000, true);
    EXPECT_EQ(std::string(e->mask->name), "Edge");
    EXPECT_EQ(Value(e->mask, 3, 3), 255);  // shown the other way round
    EXPECT_EQ(e->mask->view_masked, 1);
    // The newest step is remembered by its address, so that the repeated call can be shown to add
    // none.
    const undo_stack_entry* step = newest_entry(&doc->undo_queue);
    // The same settings again make no step.
    change_mask_attributes(doc, e, name, 0xFF0000FFu, 0x2000, true);
    EXPECT_EQ(newest_entry(&doc->undo_queue), step);
    undo(false);
    // Undo rebuilds the entries, so the old pointer must not be used any more.
    e = get_scripted_mask(kMaskCanvasChannel, 1);
    EXPECT_EQ(std::string(e->mask->name), old_name);
    EXPECT_EQ(std::string(e->name), old_name);
    EXPECT_EQ(e->mask->view_masked, 0);
    EXPECT_EQ(e->mask->opacity, 0x8000);
    EXPECT_EQ(Value(e->mask, 3, 3), 0);
    // The mask itself outlives the redo, whereas its entry may not; the last two checks therefore
    // go through the mask.
    user_mask* m = e->mask;
    redo();
    EXPECT_EQ(m->color, 0xFF0000FFu);
    EXPECT_EQ(Value(m, 3, 3), 255);
}

// A layer mask's settings step exchanges its mode and name too, and its enabled flag, but never
// inverts its values: only a channel's are shown the other way round.
TEST_F(MaskCommands, ALayerMasksSettingsStepExchangesModeAndNameWithoutInverting) {
    Layer();
    new_layer_mask_from_trans(nullptr);
    mask_entry* e = get_scripted_mask(kMaskLayerMask, 1);
    ASSERT_NE(e, nullptr);
    auto* m = static_cast<layer_mask*>(e->mask);
    const std::string old_name = std::string(m->name);
    const UInt8 old_mode = m->view_masked, old_enabled = m->enabled;
    const UInt8 value = Value(m, 3, 3);
    // The step is opened and closed while the mask still has its old settings. Undo exchanges the
    // stored settings with whatever the mask holds at that moment, so the changes made by hand
    // below are what redo brings back.
    ASSERT_TRUE(open_mask_attributes_undo(doc, e));
    done_with_undo();
    m->view_masked = UInt8(!old_mode);
    m->name = TKVStringUTF8("Other");
    m->enabled = UInt8(!old_enabled);
    undo(false);
    EXPECT_EQ(m->view_masked, old_mode);
    EXPECT_EQ(std::string(m->name), old_name);
    EXPECT_EQ(m->enabled, old_enabled);
    EXPECT_EQ(Value(m, 3, 3), value);
    redo();
    EXPECT_EQ(m->view_masked, UInt8(!old_mode));
    EXPECT_EQ(std::string(m->name), "Other");
    EXPECT_EQ(Value(m, 3, 3), value);
}

TEST_F(MaskCommands, WithoutAnUndoStepNothingIsMadeOrLost) {
    static short shown = 0;
    DocumentServices s = document_services();
    s.stop_alert = [](short n) -> short {
        shown = n;
        return 1;
    };
    install_document_services(&s);
    // Made while undo still works, so that the refused deletion below has a channel to act on.
    do_new_mask();
    // With undo off, no step can be opened. The commands then show alert 249 and stop before they
    // change anything.
    doc->undo_off = 1;
    do_new_mask();
    EXPECT_EQ(shown, 249);
    EXPECT_EQ(Channels(), 1);
    // Reset so that the deletion has to raise its own alert.
    shown = 0;
    do_delete_mask();
    EXPECT_EQ(shown, 249);
    EXPECT_EQ(Channels(), 1);
    layer* l = Layer();
    new_layer_mask();
    EXPECT_EQ(l->mask, nullptr);
    // Switched back on so that the document is torn down in its usual state.
    doc->undo_off = 0;
}

TEST_F(MaskCommands, SavingIntoALayerMaskThatIsNotSelectedKeepsItForUndo) {
    // The layer reaches far above the document: its mask's rows over the document lie in the
    // mask's second tile row.
    layer* l = make_picture_scrap(260, 20, 0x00FF0000);
    l->bounds = {-250, 30, 10, 50};
    l->origin_h = 30;
    l->origin_v = -250;
    doc->AppendChild(l);
    set_floating_picture(doc, l);
    mask_list_reset();
    new_layer_mask();
    ASSERT_NE(l->mask, nullptr);
    // Selecting the document entry makes sure that the mask saved into is not the selected one.
    select_mask(doc, get_nth_mask(doc, 0));
    // The whole document is selected, so every mask row that lies over it is written by the save.
    ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 40, 60}, 0, false));
    save_mask_from_selection(doc, get_scripted_mask(kMaskLayerMask, 1), kMaskReplace, nullptr);
    const Rect f = l->mask->GetFullRect();
    // Document row 5 is layer row 255. The white mask held 255 there, so a 0 shows that the save
    // has reached this tile, and the undo below must bring the 255 back.
    EXPECT_EQ(Value(l->mask, 35 - f.left, 5 - f.top), 0);
    undo(false);
    EXPECT_EQ(Value(l->mask, 35 - f.left, 5 - f.top), 255);
}
