/*
 * Mirrors the whole canvas, single layers and rectangular selections, then checks that pixels,
 * layer bounds, masks, channels and paths land where the arithmetic says and that undo restores
 * them. The fixture builds one document with undo and the flip commands installed; its helpers add
 * layers, read pixels relative to a layer's corner and turn script lines into token bytes and
 * back. A flip or an undo can leave a different layer object in the document, so tests fetch the
 * layer again after such a step instead of keeping the old pointer.
 */
#include "editing/fill/Flips.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Duplicate.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/fill/PaintBucket.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/TokenBytes.h"

namespace {

// Gives the document a non-null view pointer; nothing may be read through it.
char gEditArea;

// A current 40 x 60 document with a view, undo and the flips' script commands.
class Flipping : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        install_channel_undo_services();
        UndoServices u = undo_services();
        // Canvas flips move the paths too, so the undo services need a way to copy the path queue.
        u.copy_frisket_queue = copy_frisket_queue;
        install_undo_services(&u);
        // White with a top byte of 255, so the document starts with nothing selected.
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_flips();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        // The saved steps are released while the undo services are still installed, and only then
        // are the services taken away.
        dispose_undo_queue(&doc->undo_queue);
        install_undo_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // Takes a database rather than a picture so that a layer's other planes can be read the same
    // way as its colour.
    static UInt32 Get(picture_database& db, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(db, short(y), short(x), 1, &v);
        return v;
    }
    static void Put(picture_database& db, int x, int y, UInt32 v) { RIP_pb_put(db, short(y), short(x), 1, &v); }
    // The position is in document coordinates. The origin equals the top-left corner of the
    // bounds, so pixel (0, 0) of the plane is the layer's first visible pixel. The document takes
    // the layer as its child.
    layer* AddLayer(short left, short top, short w, short h) {
        layer* l = make_picture_scrap(h, w, 0x00000000);
        l->bounds = {top, left, short(top + h), short(left + w)};
        l->origin_h = left;
        l->origin_v = top;
        doc->AppendChild(l);
        return l;
    }
    // A layer's pixel at (x, y) from its top-left corner.
    static UInt32 At(layer* l, int x, int y) {
        // Bounds minus origin is where the visible part starts within the plane. It is 0 for a
        // layer from AddLayer but can differ for layers whose plane is larger than their bounds.
        return Get(l->pd, l->bounds.left - l->origin_h + x, l->bounds.top - l->origin_v + y);
    }
    // Returns the first child, or null when the document has none or the child is not a layer.
    layer* OnlyLayer() {
        return doc->HasChildren() ? dynamic_cast<layer*>(cruiser::FromLink(doc->children.next)) : nullptr;
    }
    int Channel(user_mask* m, int x, int y) {
        UInt8 v = 0;
        RIP_pb_get_mask_packed(m->pixels, short(y), short(x), 1, &v, false);
        return v;
    }
    // The bytes a line of script text becomes; none when the handler refuses it.
    static std::vector<UInt8> LineToToken(script_handler handler, const std::string& line) {
        session_channel* w = token_start(0, 1);
        // The line gets a carriage return as its end. getid then reads the command word and moves
        // the pointer past it, so the handler sees only the arguments.
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        // Stays empty unless the channel opens, the word is read and the handler accepts the line.
        // The bytes written are the buffer's capacity less the room left.
        std::vector<UInt8> out;
        if (w && getid(&p, word, false) && handler(kScriptTextToToken, w, nullptr, &p, false))
            out.assign(*w->buffer, *w->buffer + (w->capacity - w->room));
        // A refused line leaves a script error behind, which would otherwise carry over into the
        // next conversion.
        clear_script_text_error();
        token_end(w);
        session_free(w);
        return out;
    }
    // A channel reading the bytes; the handler is given the header and the channel.
    static bool Run(script_handler handler, const std::vector<UInt8>& bytes, short mode) {
        return run_token_bytes(handler, bytes, mode);
    }
    static std::string TokenToText(script_handler handler, const std::vector<UInt8>& bytes) {
        char out[256] = {};
        // Handlers print to the global ochan, so it is pointed at a memory stream over the local
        // buffer. Closing the stream flushes the text, so that must happen before the buffer is
        // read.
        ochan = fmemopen(out, sizeof out, "w");
        const bool ok = Run(handler, bytes, kScriptTokenToText);
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? out : "(failed)";
    }
    static bool Play(script_handler handler, const std::vector<UInt8>& bytes) {
        return Run(handler, bytes, kScriptPlay);
    }
    static constexpr short H = 40, W = 60;
    canvas* doc = nullptr;
};

TEST_F(Flipping, FlipCanvasMirrorsEverythingAndUndoes) {
    // Column 5 mirrors to 60 - 1 - 5 = 54. The selection byte is masked off in the checks because
    // only the colour moves.
    Put(doc->pd, 5, 3, 0x7F112233);  // a colour under a selected mask value
    // The layer covers columns 10 to 19. Mirrored, its left edge is 60 - 20 = 40 and its right
    // edge 60 - 10 = 50, and its first column becomes its last.
    layer* l = AddLayer(10, 4, 10, 6);
    Put(l->pd, 0, 0, 0xFF445566);
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    const UInt8 v = 200;
    RIP_pb_put_mask_packed(channel->pixels, 2, 1, 1, &v);
    // Path points are 16.16 fixed-point positions, not pixels, so they mirror as 60 - x without
    // the extra 1: the range 2 to 8 becomes 52 to 58.
    const BPoint tri[3] = {{2 << 16, 2 << 16}, {8 << 16, 2 << 16}, {2 << 16, 8 << 16}};
    frisket* path = make_polygon_frisket(tri, 3);
    path->flags = kFrisketRendered;
    // Inserting after the last link puts the path at the end of the document's queue. As it is the
    // only one, it can be read back as the first.
    insqueue(doc->friskets.previous, &path->link);

    do_flip_canvas_horizontal(false);
    EXPECT_EQ(Get(doc->pd, 54, 3) & 0x00FFFFFF, 0x112233u);
    layer* flipped = OnlyLayer();
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped->bounds.left, 40);
    EXPECT_EQ(flipped->bounds.right, 50);
    EXPECT_EQ(At(flipped, 9, 0), 0xFF445566u);
    // The channel pixel was written at row 2, column 1, and 59 - 1 = 58.
    EXPECT_EQ(Channel(channel, 58, 2), 200);
    frisket* p = frisket_of(doc->friskets.next);
    EXPECT_EQ(p->bounds.max_x, 58 << 16);
    EXPECT_EQ(p->bounds.min_x, 52 << 16);

    undo(false);
    EXPECT_EQ(Get(doc->pd, 5, 3) & 0x00FFFFFF, 0x112233u);
    layer* back = OnlyLayer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->bounds.left, 10);
    EXPECT_EQ(At(back, 0, 0), 0xFF445566u);
    EXPECT_EQ(Channel(channel, 1, 2), 200);
    EXPECT_EQ(frisket_of(doc->friskets.next)->bounds.min_x, 2 << 16);
}

TEST_F(Flipping, RotateHalfTurnIsOneUndoStep) {
    Put(doc->pd, 5, 3, 0xFF112233);
    Put(doc->pd, 0, 0, 0x00FFFFFF);  // a selected value, which stays where it is
    layer* l = AddLayer(10, 4, 10, 6);
    Put(l->pd, 0, 0, 0xFF445566);
    // Passing true to both calls joins them into a half turn, so the single undo below has to take
    // back both flips.
    do_flip_canvas_horizontal(true);
    do_flip_canvas_vertical(true);
    // The colour went from (5, 3) to (54, 36), while the selection value of 0 stayed at the
    // corner, and the opposite corner is still 255.
    EXPECT_EQ(Get(doc->pd, W - 1 - 5, H - 1 - 3), 0xFF112233u);
    EXPECT_EQ(Get(doc->pd, 0, 0) >> 24, 0u);
    EXPECT_EQ(Get(doc->pd, W - 1, H - 1) >> 24, 0xFFu);
    layer* turned = OnlyLayer();
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->bounds.left, 40);
    // The layer's rows 4 to 9 of 40 turn into 30 to 35, since 40 - 10 = 30. Its pixel (0, 0)
    // becomes (9, 5), the last one of a layer 10 by 6.
    EXPECT_EQ(turned->bounds.top, 30);
    EXPECT_EQ(At(turned, 9, 5), 0xFF445566u);
    undo(false);
    EXPECT_EQ(Get(doc->pd, 5, 3), 0xFF112233u);
    EXPECT_EQ(Get(doc->pd, W - 1 - 5, H - 1 - 3), 0xFFFFFFFFu);
    layer* back = OnlyLayer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->bounds.left, 10);
    EXPECT_EQ(back->bounds.top, 4);
    EXPECT_EQ(At(back, 0, 0), 0xFF445566u);
}

TEST_F(Flipping, ARectangularSelectionFlipsOnlyItsPixels) {
    // Rows 10 to 19 and columns 10 to 29 are selected, so mirroring happens about the middle of
    // this rectangle, not of the canvas.
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 10, 20, 30}, 0, false));
    const UInt32 before_mask = Get(doc->pd, 10, 10) >> 24;
    Put(doc->pd, 10, 15, (Get(doc->pd, 10, 15) & 0xFF000000) | 0x00AA0000);
    Put(doc->pd, 5, 15, (Get(doc->pd, 5, 15) & 0xFF000000) | 0x00BB0000);
    do_flip_vertical();
    do_flip_horizontal();
    // Row 15 goes to 10 + 19 - 15 = 14 and column 10 to 10 + 29 - 10 = 29.
    EXPECT_EQ(Get(doc->pd, 29, 14) & 0x00FFFFFF, 0xAA0000u);
    EXPECT_EQ(Get(doc->pd, 5, 15) & 0x00FFFFFF, 0xBB0000u) << "outside the rectangle";
    EXPECT_EQ(Get(doc->pd, 10, 10) >> 24, before_mask);
    // These were two separate commands, so one undo takes back only the horizontal flip: the
    // column returns to 10 and the row stays at 14.
    undo(false);
    EXPECT_EQ(Get(doc->pd, 10, 14) & 0x00FFFFFF, 0xAA0000u);
}

// A layer with a layer mask, flipped on its own or with the canvas: the mask mirrors with the
// pixels, undo gives the layer back with its own pixels and mask, and redo the mirrored ones.
TEST_F(Flipping, ALayerMaskFlipsWithItsLayerAndUndoGivesBothBack) {
    // The mask goes with the layer's copy, as in the program.
    const DuplicateServices before = duplicate_services();
    DuplicateServices copies = before;
    copies.copy_layer_mask = copy_layer_mask;
    install_duplicate_services(&copies);
    struct Case {
        const char* name;
        void (*flip)();
        // The layer spans columns 10 to 21. On its own it mirrors in place, so 10 and 21 swap;
        // with the canvas, they go to 59 - 10 = 49 and 59 - 21 = 38.
        int mirrored_x, hidden_x;  // where the layer's first and last columns land
    } cases[] = {{"layer", do_flip_horizontal, 21, 10},
                 {"canvas", [] { do_flip_canvas_horizontal(false); }, 49, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer* l = AddLayer(10, 0, 12, 4);
        Put(l->pd, 0, 1, 0x00112233);
        ASSERT_TRUE(initialize_layer_mask(l, l->bounds, l->bounds, 0));
        // Six shown columns, then six hidden ones. A mask that failed to mirror would show the
        // wrong half at both columns checked.
        const std::vector<UInt8> left_half{255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0};
        for (short y = 0; y < 4; ++y)
            RIP_pb_put_mask_packed(l->mask->pixels, y, 0, 12, left_half.data());
        layer_mask* const mask = l->mask;
        // Starts from 7, which is neither shown nor hidden, so a read that wrote nothing would
        // fail the checks. The column is given in document coordinates.
        auto shown = [](layer* m, int x) {
            UInt8 v = 7;
            m->mask->GetRow(1, short(x), 1, &v);
            return int(v);
        };
        ASSERT_EQ(shown(l, 10), 255);
        l->selected = 1;
        set_floating_picture(doc, l);
        c.flip();
        layer* f = OnlyLayer();
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->mask, nullptr);
        EXPECT_EQ(shown(f, c.mirrored_x), 255);
        EXPECT_EQ(shown(f, c.hidden_x), 0);

        undo(false);
        layer* back = OnlyLayer();
        // Undo has to bring back the original layer object with its original mask, not a copy that
        // looks the same.
        ASSERT_EQ(back, l);
        EXPECT_EQ(back->mask, mask);
        EXPECT_EQ(back->bounds.left, 10);
        EXPECT_EQ(At(back, 0, 1), 0x00112233u);
        EXPECT_EQ(shown(back, 10), 255);
        EXPECT_EQ(shown(back, 21), 0);

        redo();
        layer* again = OnlyLayer();
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again->mask, nullptr);
        // After redo the layer carries a mask of its own, so the original one is still distinct
        // from it.
        EXPECT_NE(again->mask, mask);
        EXPECT_EQ(shown(again, c.mirrored_x), 255);

        // Both queues are emptied before the next case, and the layer stops being current before
        // it is unlinked and disposed of, so nothing goes on pointing at it.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        set_floating_picture(doc, nullptr);
        remqueue(&again->link);
        dispose_picture(again);
    }
    // The fixture does not restore the duplicate services, so the test puts the earlier table back
    // itself.
    install_duplicate_services(&before);
}

TEST_F(Flipping, AnOddWideLayerKeepsItsMiddleColumn) {
    // Columns 10 to 20: the mirror line runs through column 15.
    layer* l = AddLayer(10, 0, 11, 3);
    Put(l->pd, 0, 1, 0xFF010203);
    Put(l->pd, 5, 1, 0xFF0A0B0C);
    l->selected = 1;
    set_floating_picture(doc, l);
    do_flip_horizontal();
    layer* f = OnlyLayer();
    ASSERT_NE(f, nullptr);
    // Eleven columns mirror in place, so the bounds do not move. Column 0 goes to 10 and column 5
    // to 10 - 5 = 5, which is itself.
    EXPECT_EQ(f->bounds.left, 10);
    EXPECT_EQ(At(f, 10, 1), 0xFF010203u);
    EXPECT_EQ(At(f, 5, 1), 0xFF0A0B0Cu);
}

// A current layer drawn from its own record (a dynamic, text, watercolour or liquid-ink layer,
// or a reference layer) is committed to an image layer (asked) before it flips; refused,
// nothing flips and no undo step is left.
TEST_F(Flipping, ALayerDrawnFromItsRecordIsCommittedBeforeItFlips) {
    // Static, so the hook below can use them without capturing anything. They keep their contents
    // from one kind to the next, which is why the list is cleared in the loop.
    static std::vector<bool> asked;
    static bool commits = false;
    struct Case {
        const char* what;
        short kind;
        UInt8 ref_kind;
    } const cases[] = {{"dynamic", kCruiserPlugin, 0},
                       {"text", kCruiserText, 0},
                       {"watercolour", kCruiserWatercolor, 0},
                       {"liquid ink", kCruiserLiquidInk, 0},
                       {"reference", kCruiserPicture, 1}};
    fill_commit_layer = [](canvas* c, bool ask) {
        asked.push_back(ask);
        if (commits) {  // stands for the image layer
            c->floating_picture->kind = kCruiserPicture;
            static_cast<layer*>(c->floating_picture)->ref_kind = 0;
        }
        return commits;
    };
    for (const Case& k : cases) {
        asked.clear();
        layer* l = AddLayer(10, 0, 6, 3);
        Put(l->pd, 0, 1, 0xFF010203);
        l->selected = 1;
        set_floating_picture(doc, l);
        // Refusal comes first because the undo queue must still be empty when it is checked; the
        // committed flip then adds the first step.
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (commit ? " committed" : " refused"));
            commits = commit;
            l = OnlyLayer();
            ASSERT_NE(l, nullptr);
            // The kind is set again on each pass, since a commit turns the layer into a plain
            // picture.
            l->kind = k.kind;
            l->ref_kind = k.ref_kind;
            do_flip_horizontal();
            layer* f = OnlyLayer();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->kind, commit ? kCruiserPicture : k.kind);
            // The layer is 6 wide, so column 0 lands in column 5 once flipped and stays at 0 when
            // the commit was refused.
            EXPECT_EQ(At(f, commit ? 5 : 0, 1), 0xFF010203u);
            // The queue is circular, so when empty its head points at itself; a null link also
            // counts as empty.
            EXPECT_EQ(doc->undo_queue.next != &doc->undo_queue && doc->undo_queue.next != nullptr,
                      commit);
        }
        // One question per attempt, both with asking allowed, shows that the flip neither skips
        // the commit nor tries it twice.
        EXPECT_EQ(asked, (std::vector<bool>{true, true})) << k.what;
        set_floating_picture(doc, nullptr);
        dispose_undo_queue(&doc->undo_queue);
        while (layer* gone = OnlyLayer()) {
            remqueue(&gone->link);
            dispose_cruiser(gone);
        }
    }
    // The hook outlives the test unless it is cleared here, as the fixture does not touch it.
    fill_commit_layer = nullptr;
}

// Every pixel of the colour, marker-wet and wet planes of a layer lying within larger planes
// lands at its mirror place, on both axes, odd sizes and a data offset included.
TEST_F(Flipping, FlipCanvasMirrorsEveryPixelOfALayersPlanes) {
    // The visible part is 7 by 5 in planes of 11 by 8, starting at column 2 and row 1. A flip that
    // mirrored the whole plane about its own middle without adjusting the origin would be off.
    constexpr short w = 7, h = 5, data_left = 2, data_top = 1;
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        layer* l = make_picture_scrap(h + 3, w + 4, 0x00000000);
        ASSERT_NE(l, nullptr);
        l->bounds = {4, 10, short(4 + h), short(10 + w)};
        // The origin is the bounds' corner less the data offset, so bounds minus origin gives back
        // 2 and 1.
        l->origin_h = short(10 - data_left);
        l->origin_v = short(4 - data_top);
        picture_database::new_database(l->td, l, l->width, l->height, l->pd);
        picture_database::new_database(l->fd, l, l->width, l->height, l->pd);
        doc->AppendChild(l);
        // Pointers to members let the same loops write and check the three planes.
        picture_database layer::*planes[] = {&layer::pd, &layer::td, &layer::fd};
        // Encodes plane, row and column in separate bytes, so a misplaced pixel tells where it
        // came from: plane 1, column 3, row 2 gives 0x80010203.
        auto value = [](int plane, int x, int y) { return UInt32(0x80000000u | plane << 16 | y << 8 | x); };
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE((l->*planes[i]).valid());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) Put(l->*planes[i], data_left + x, data_top + y, value(i, x, y));
        }
        horizontal ? do_flip_canvas_horizontal(false) : do_flip_canvas_vertical(false);
        layer* f = OnlyLayer();
        ASSERT_NE(f, nullptr);
        // The offset is worked out again from the flipped layer, because the flip is free to place
        // the data elsewhere in the plane.
        const int fl = f->bounds.left - f->origin_h, ft = f->bounds.top - f->origin_v;
        for (int i = 0; i < 3; ++i)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Within the layer, a canvas flip is a plain reversal of the index, since the
                    // move across the canvas is already in the bounds. With 7 columns, 0 goes to 6
                    // and 3 stays.
                    const int mx = horizontal ? w - 1 - x : x, my = horizontal ? y : h - 1 - y;
                    ASSERT_EQ(Get(f->*planes[i], fl + mx, ft + my), value(i, x, y)) << i << " " << x << "," << y;
                }
        undo(false);
        layer* back = OnlyLayer();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Get(back->pd, data_left + 1, data_top), value(0, 1, 0));
        dispose_undo_queue(&doc->undo_queue);
        remqueue(&back->link);
        // The layer is unlinked and its links cleared before disposal, so it no longer refers to
        // the document's queue.
        back->link = {nullptr, nullptr};
        dispose_cruiser(back);
    }
}

TEST_F(Flipping, TokensAreBareAndAnyOtherLengthIsRefused) {
    struct Case {
        script_handler handler;
        short token;
        const char* line;
    } cases[] = {{proc_flip_canvas_horizontal, kFlipCanvasHorizontalToken, "flip_canvas_horizontal"},
                 {proc_flip_canvas_vertical, kFlipCanvasVerticalToken, "flip_canvas_vertical"},
                 {proc_flip_horizontal, kFlipHorizontalToken, "flip_horizontal"},
                 {proc_flip_vertical, kFlipVerticalToken, "flip_vertical"}};
    for (const Case& c : cases) {
        const std::vector<UInt8> t = LineToToken(c.handler, c.line);
        // A bare token is just its 8-byte header, with the token number big-endian in the first
        // two bytes.
        ASSERT_EQ(t.size(), 8u) << c.line;
        EXPECT_EQ(t[0] << 8 | t[1], c.token);
        EXPECT_EQ(TokenToText(c.handler, t), std::string(c.line) + "\n");
        EXPECT_TRUE(LineToToken(c.handler, std::string(c.line) + " 3").empty());
        // Played, a token with more than its header is refused and does nothing.
        std::vector<UInt8> longer = t;
        // The low byte of the length field is raised to 10 and two bytes are added to match, so
        // the token agrees with its own length and is refused only for carrying more than a
        // header.
        longer[7] = 10;
        longer.insert(longer.end(), {0, 0});
        EXPECT_FALSE(Play(c.handler, longer)) << c.line;
    }
    // The refused tokens must not have left an undo step behind.
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

}  // namespace
