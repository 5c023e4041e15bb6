#include "commands/legacy/LegacyOperations.h"
#include "palettes/panels/LayerStacking.h"
#include "editing/selection/Frisket.h"
#include "palettes/panels/LayersPanel.h"
#include "palettes/panels/Thumbnails.h"
#include "framework/FrameworkServices.h"
#include "window/picture/NativePicture.h"
#include "window/picture/PictureServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/layers/LayerPaths.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/SelectionPaths.h"
#include "palettes/classic/UpdateTable.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

// A current document of 100 x 100 with an undo pool and the commands' script handlers.
class Stacking : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        doc = make_picture(100, 100, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        dont_flo_reset = true;
        DocumentServices services{};
        services.get_index_string = [](unsigned char* out, short list, short index) {
            const char* text = list == 1 && index == kGroupNameItem ? "Group %d" : "";
            out[0] = UInt8(std::strlen(text));
            std::memcpy(out + 1, text, out[0]);
        };
        install_document_services(&services);
        clear_script_handlers();
        install_layer_stacking_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        dont_flo_reset = false;
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        dispose_undo_vector();
        max_undo_vector = 5;
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        drop_store_mask = false;
        ScriptLibraryFile::TearDown();
    }
    // An opaque image layer of one colour over r, on top of into's list.
    layer* Add(cruiser_group* into, const char* name, Rect r, UInt32 colour = 0x00000000) {
        layer* l = make_floating_picture(doc, &r, 0xFF000000);
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->bounds = r;
        l->opacity = 0xFFFF;
        l->layer_flags[kLayerOwnMaskUsed] = 1;
        l->name = TKVStringUTF8(name);
        for (short y = r.top; y < r.bottom; ++y)
            for (short x = r.left; x < r.right; ++x) {
                RIP_pb_put(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &colour);
            }
        into->AppendChild(l);
        return l;
    }
    cruiser_group* Group(cruiser_group* into, const char* name, bool open) {
        cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8(name));
        g->group_open = open ? 1 : 0;
        into->AppendChild(g);
        return g;
    }
    // The stack bottom first, a group's members in brackets.
    static std::string Order(cruiser_group* g) {
        std::string out;
        for (queue* q = g->children.next; q != &g->children; q = q->next) {
            cruiser* c = cruiser::FromLink(q);
            if (!out.empty()) out += " ";
            out += std::string(c->name);
            if (c->kind == kCruiserGroup) out += "[" + Order(static_cast<cruiser_group*>(c)) + "]";
        }
        return out;
    }
    void Select(std::initializer_list<cruiser*> items) {
        for (cruiser* c : items) c->selected = 1;
        set_floating_picture(doc, *items.begin());
    }
    // The tokens recorded while f runs: each token's number and flags word.
    template <class F>
    std::vector<std::pair<short, short>> Recorded(F f) {
        session_channel* c = Recording();
        f();
        std::vector<std::pair<short, short>> out;
        const std::vector<UInt8> bytes = written_bytes(c);
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const UInt8* b = bytes.data() + at;
            const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
            out.push_back({short(b[0] << 8 | b[1]), short(b[2] << 8 | b[3])});
            if (length < 8) break;
            at += size_t(length);
        }
        token_end(c);
        session_free(c);
        return out;
    }
    static bool Play(script_handler handler, short token, short flags) {
        token_header h{token, flags, 8};
        return handler(kScriptPlay, nullptr, &h, nullptr, false);
    }
    // A recording that begins with the version token, as the program's do.
    template <class F>
    static short RecordAfterVersion(F f) {
        session_channel* w = token_start(0, 1);
        rec_token_direct(w, 263);
        f(w);
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        return id;
    }
    // The token after the version token read by the handler in mode; what it wrote as text.
    static std::string ReplayAfterVersion(script_handler handler, short id, short mode) {
        session_channel* r = session_init(0, id, 1, nullptr);
        token_header h{};
        char out[512] = {};
        ochan = fmemopen(out, sizeof out, "w");
        const bool ok = r && !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader) &&
                        skip_token(r, &h) &&
                        !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader) &&
                        handler(mode, r, &h, nullptr, false);
        std::fclose(ochan);
        ochan = nullptr;
        if (r) {
            session_term(r);
            session_free(r);
        }
        return ok ? out : "(failed)";
    }
    canvas* doc = nullptr;
};

using Tokens = std::vector<std::pair<short, short>>;

TEST_F(Stacking, OneStepPassesTheLayersItDoesNotOverlap) {
    Add(doc, "a", {0, 0, 10, 10});
    cruiser* b = Add(doc, "b", {50, 50, 60, 60});
    Add(doc, "c", {0, 0, 10, 10});
    cruiser* d = Add(doc, "d", {80, 80, 90, 90});
    cruiser* a = cruiser::FromLink(doc->children.next);
    set_floating_picture(doc, a);
    // a overlaps c only: one step puts it right above c, past b.
    EXPECT_EQ(Recorded([] { forwards_btn_proc(); }), (Tokens{{95, 1}}));
    EXPECT_EQ(Order(doc), "b c a d");
    // d overlaps nothing below it: one step takes it to the bottom.
    back_one(d);
    EXPECT_EQ(Order(doc), "d b c a");
    // The top layer moving forward stays, yet opens its record and records its token.
    bring_to_front(b);
    EXPECT_EQ(Order(doc), "d c a b");
    const int records = countqueue(&doc->undo_queue);
    set_floating_picture(doc, b);
    EXPECT_EQ(Recorded([] { forwards_btn_proc(); }), (Tokens{{95, 1}}));
    EXPECT_EQ(countqueue(&doc->undo_queue), records + 1);
    EXPECT_EQ(Order(doc), "d c a b");
    send_to_back(a);
    EXPECT_EQ(Order(doc), "a d c b");
    // Undo walks every move back.
    for (int i = 0; i < 5; ++i) undo(false);
    EXPECT_EQ(Order(doc), "a b c d");
}

TEST_F(Stacking, GroupingTakesTheTopmostPlaceAndUndoAndUngroupPutTheLayersBack) {
    cruiser* a = Add(doc, "a", {0, 0, 10, 10});
    Add(doc, "b", {20, 20, 30, 30});
    cruiser* c = Add(doc, "c", {40, 50, 60, 70});
    Add(doc, "d", {0, 0, 5, 5});
    Select({a, c});
    EXPECT_EQ(Recorded([] { group_btn_proc(false); }), (Tokens{{93, 1}}));
    EXPECT_EQ(Order(doc), "b Group 1[a c] d");
    cruiser* g = doc->floating_picture;
    ASSERT_EQ(g->kind, kCruiserGroup);
    EXPECT_TRUE(g->selected);
    EXPECT_FALSE(g->group_open);
    EXPECT_EQ(g->bounds.top, 0);
    EXPECT_EQ(g->bounds.right, 70);
    EXPECT_EQ(g->origin_h, 0);
    undo(false);
    EXPECT_EQ(Order(doc), "a b c d");
    redo();
    EXPECT_EQ(Order(doc), "b Group 1[a c] d");

    // Ungrouping puts the members at the group's place in their order; the last is current.
    g->selected = 1;
    set_floating_picture(doc, g);
    EXPECT_EQ(Recorded([] { ungroup_btn_proc(); }), (Tokens{{93, 0}}));
    EXPECT_EQ(Order(doc), "b a c d");
    EXPECT_EQ(doc->floating_picture, c);
    undo(false);
    EXPECT_EQ(Order(doc), "b Group 1[a c] d");
    redo();
    EXPECT_EQ(Order(doc), "b a c d");
    // The group object lives on in the redo-less record; disposing the records frees it.
    dispose_undo_queue(&doc->undo_queue);
}

TEST_F(Stacking, AGroupSelectedInsideAnOpenGroupIsUngroupedInItsPlace) {
    cruiser_group* outer = Group(doc, "outer", true);
    Add(outer, "w", {0, 0, 5, 5});
    cruiser_group* inner = Group(outer, "inner", false);
    Add(inner, "x", {10, 20, 30, 40});
    cruiser* y = Add(inner, "y", {0, 0, 10, 10});
    Add(doc, "z", {0, 0, 5, 5});
    Select({inner});
    set_floating_picture(doc, inner);
    ungroup_btn_proc();
    EXPECT_EQ(Order(doc), "outer[w x y] z");
    EXPECT_EQ(doc->floating_picture, y);
    undo(false);
    EXPECT_EQ(Order(doc), "outer[w inner[x y]] z");
    dispose_undo_queue(&doc->undo_queue);
}

TEST_F(Stacking, GroupBoundsFollowTheirMembersAtEveryDepth) {
    cruiser_group* outer = Group(doc, "outer", true);
    cruiser_group* inner = Group(outer, "inner", true);
    Add(inner, "x", {10, 20, 30, 40});
    compute_group_rect(outer);
    EXPECT_EQ(inner->bounds.top, 10);
    EXPECT_EQ(inner->bounds.left, 20);
    EXPECT_EQ(inner->bounds.bottom, 30);
    EXPECT_EQ(inner->bounds.right, 40);
    EXPECT_EQ(inner->origin_h, 20);
    EXPECT_EQ(inner->origin_v, 10);
    EXPECT_EQ(outer->bounds.right, 40);
}

TEST_F(Stacking, AMoveOntoTheMovedGroupOrIntoItIsRefused) {
    Add(doc, "a", {0, 0, 10, 10});
    cruiser_group* g = Group(doc, "g", true);
    cruiser_group* inner = Group(g, "inner", true);
    cruiser* deep = Add(inner, "deep", {0, 0, 10, 10});
    cruiser* top = Add(doc, "top", {0, 0, 10, 10});
    const std::string before = Order(doc);
    const int records = countqueue(&doc->undo_queue);
    EXPECT_FALSE(do_floater_move(g, g));
    EXPECT_FALSE(do_floater_move(g, deep));
    EXPECT_FALSE(do_floater_move(g, inner));
    EXPECT_EQ(Order(doc), before);
    EXPECT_EQ(countqueue(&doc->undo_queue), records);
    // A move into another group is fine, and undoes.
    EXPECT_TRUE(do_floater_move(top, deep));
    EXPECT_EQ(Order(doc), "a g[inner[deep top]]");
    undo(false);
    EXPECT_EQ(Order(doc), before);

    // Played back, the refused move leaves the stack as it is.
    const std::string path_g = create_specific_selection_path(g);
    const std::string path_deep = create_specific_selection_path(deep);
    EXPECT_EQ(interpret_single_selection_path(path_deep), deep);
    session_channel* w = token_start(0, 1);
    handle_rec_floater_move(w, path_g, path_deep);
    token_end(w);
    const short id = w->first_id;
    session_free(w);
    EXPECT_NE(replay_script_token(proc_floater_move, 150, id, kScriptPlay), "(failed)");
    EXPECT_EQ(Order(doc), before);
}

TEST_F(Stacking, MovePathsSpanStringDataLinesAndMismatchedSizesAreRefused) {
    const std::string item(100, '1');
    EXPECT_EQ(round_trip_script_line(proc_floater_move, 150, "floater_move item_size 3"),
              "(refused)");  // the block lines are missing
    session_channel* w = token_start(0, 1);
    handle_rec_floater_move(w, "/" + item.substr(1), "/0");
    token_end(w);
    const short id = w->first_id;
    session_free(w);
    const std::string text = replay_script_token(proc_floater_move, 150, id, kScriptTokenToText);
    EXPECT_EQ(text, "floater_move item_size 100\n  string_data  /" + item.substr(1, 63) +
                        "\n  string_data  " + item.substr(64) +
                        "\n  floater_move2 to_size 2\n  string_data  /0\n");

    // A token whose two sizes do not add up to its length is refused.
    const std::vector<UInt8> bad{0, 150, 0, 0, 0, 0, 0, 20, 0, 0, 0, 9, 0, 0, 0, 0, '/', '1', '/', '2'};
    EXPECT_FALSE(Run(bad, kScriptPlay));
}

TEST_F(Stacking, HidingAGroupHidesEveryMemberAtEveryDepth) {
    cruiser_group* g = Group(doc, "g", false);
    cruiser* m = Add(g, "m", {0, 0, 10, 10});
    cruiser_group* inner = Group(g, "inner", false);
    cruiser* deep = Add(inner, "deep", {0, 0, 10, 10});
    do_floater_list_attributes(g, true, false);
    EXPECT_TRUE(g->group_open);
    EXPECT_TRUE(g->IsHidden() && m->IsHidden() && inner->IsHidden() && deep->IsHidden());
    // Played back by path.
    const short id = RecordAfterVersion([&](session_channel* w) {
        handle_rec_floater_list_attributes(w, create_specific_selection_path(g), false, true);
    });
    EXPECT_EQ(ReplayAfterVersion(proc_floater_list_attributes, id, kScriptTokenToText),
              "floater_list_attributes open 0 visible 1 item_size 4\n  string_data  (0)~\n");
    EXPECT_NE(ReplayAfterVersion(proc_floater_list_attributes, id, kScriptPlay), "(failed)");
    EXPECT_FALSE(g->group_open);
    EXPECT_FALSE(g->IsHidden() || m->IsHidden() || inner->IsHidden() || deep->IsHidden());
}

TEST_F(Stacking, CollapsingSelectedLayersGivesOneLayerNamedLikeTheTopmost) {
    cruiser* a = Add(doc, "a", {0, 0, 20, 20}, 0x00FF0000);
    cruiser* b = Add(doc, "b", {10, 10, 30, 30}, 0x000000FF);
    Add(doc, "c", {50, 50, 60, 60});
    Select({a, b});
    EXPECT_EQ(Recorded([] { collapse_btn_proc(); }), (Tokens{{136, 0}}));
    EXPECT_EQ(Order(doc), "b c");
    auto* merged = dynamic_cast<layer*>(doc->floating_picture);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->bounds.bottom, 30);
    auto pixel = [&](short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(merged->pd, short(y - merged->origin_v), short(x - merged->origin_h), 1, &v);
        return v;
    };
    EXPECT_EQ(pixel(5, 5), 0x00FF0000u);    // a alone
    EXPECT_EQ(pixel(15, 15) & 0xFFFF0000u, 0u);  // b over a
    EXPECT_GE(pixel(15, 15) & 0xFF, 0xFEu);
    EXPECT_EQ(pixel(25, 5) >> 24, 0xFFu);   // neither: clear
    undo(false);
    undo(false);
    EXPECT_EQ(Order(doc), "a b c");
}

// "trim" plays the Layers menu's Trim on the current layer and records itself again; the menu's
// Trim records it too. A trim that could not go ahead (no layer to trim, no undo step) records
// nothing.
TEST_F(Stacking, ATrimTokenPlaysTheTrimAndIsRecorded) {
    static int trims = 0;
    static bool went_ahead = true;
    trims = 0;
    went_ahead = true;
    install_operation("trim_btn_proc", +[] {
        ++trims;
        return went_ahead;
    });
    const token_table_entry* e = script_token_entry(134);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->handler, proc_trim);
    Select({Add(doc, "a", {0, 0, 20, 20}, 0x00FF0000)});
    EXPECT_EQ(Recorded([] { EXPECT_TRUE(Play(proc_trim, 134, 0)); }), (Tokens{{134, 0}}));
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(Recorded([] { trim_and_record(); }), (Tokens{{134, 0}}));
    EXPECT_EQ(trims, 2);
    went_ahead = false;
    EXPECT_EQ(Recorded([] { trim_and_record(); }), Tokens{});
    EXPECT_EQ(trims, 3);
}

// "floating_restore_frisket" rebuilds the current layer's mask from its paths, as one step that
// undoes; without a selected path it says so and changes nothing.
TEST_F(Stacking, ARestoreFrisketTokenRebuildsTheLayersMaskFromItsPaths) {
    static std::vector<short> alerts;
    alerts.clear();
    DocumentServices s = document_services();
    s.stop_alert = [](short n) -> short {
        alerts.push_back(n);
        return 1;
    };
    s.free_frisket_queue = free_frisket_queue;  // the layer's paths go with it
    install_document_services(&s);
    const token_table_entry* e = script_token_entry(101);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->handler, proc_floatwin_restore_frisket);
    layer* l = Add(doc, "a", {10, 10, 50, 50}, 0x80102030);  // half covered all over
    Select({l});
    auto top = [&](short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
        return v >> 24;
    };
    // No path: the alert, and nothing changes.
    EXPECT_EQ(Recorded([] { EXPECT_TRUE(Play(proc_floatwin_restore_frisket, 101, 0)); }), (Tokens{{101, 0}}));
    EXPECT_EQ(alerts, std::vector<short>{359});
    EXPECT_EQ(top(20, 20), 0x80u);
    // A selected path over the layer's left half, in its data coordinates.
    const SInt32 x0 = SInt32(10 - l->origin_h) << 16, x1 = SInt32(30 - l->origin_h) << 16;
    const SInt32 y0 = SInt32(10 - l->origin_v) << 16, y1 = SInt32(50 - l->origin_v) << 16;
    const BPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    frisket* f = make_polygon_frisket(corners, 4);
    ASSERT_NE(f, nullptr);
    f->flags = kFrisketSelected;
    if (!l->friskets.next) initqueue(&l->friskets);
    insqueue(l->friskets.previous, &f->link);
    EXPECT_TRUE(Play(proc_floatwin_restore_frisket, 101, 0));
    EXPECT_EQ(alerts.size(), 1u);
    const UInt32 inside = top(20, 30), outside = top(40, 30);
    EXPECT_NE(inside, 0x80u);
    EXPECT_NE(outside, 0x80u);
    EXPECT_NE(inside, outside) << "the path's inside and outside differ in the mask";
    undo(false);
    EXPECT_EQ(top(20, 30), 0x80u);
    EXPECT_EQ(top(40, 30), 0x80u);
}

TEST_F(Stacking, PlayedTokensReorderAsTheCommandsDid) {
    cruiser* a = Add(doc, "a", {0, 0, 10, 10});
    Add(doc, "b", {0, 0, 10, 10});
    Add(doc, "c", {0, 0, 10, 10});
    set_floating_picture(doc, a);
    EXPECT_TRUE(Play(proc_float_forward_backward, 95, 1));
    EXPECT_EQ(Order(doc), "b a c");
    EXPECT_TRUE(Play(proc_float_front_back, 94, 1));
    EXPECT_EQ(Order(doc), "b c a");
    EXPECT_TRUE(Play(proc_float_front_back, 94, 0));
    EXPECT_EQ(Order(doc), "a b c");
    a->selected = 1;
    cruiser::FromLink(doc->children.previous)->selected = 1;
    EXPECT_TRUE(Play(proc_float_group, 93, 1));
    EXPECT_EQ(Order(doc), "b Group 1[a c]");
    EXPECT_TRUE(Play(proc_float_open_close_group, 92, 1));
    EXPECT_TRUE(doc->floating_picture->group_open);
    EXPECT_TRUE(Play(proc_float_group, 93, 0));
    EXPECT_EQ(Order(doc), "b a c");
}

// Opening or closing a group, from the list or a script, and dropping all layers rebuild the
// channel list for the active layer: a mask listed for the layer that was active before goes.
TEST_F(Stacking, OpeningOrClosingAGroupRebuildsTheChannelList) {
    const struct Case {
        const char* how;
        void (*act)(cruiser_group* g);
    } cases[] = {
        {"the list's triangle", [](cruiser_group* g) { do_floater_list_attributes(g, g->group_open == 0, true); }},
        {"a played token",
         [](cruiser_group* g) { EXPECT_TRUE(Play(proc_float_open_close_group, 92, g->group_open == 0 ? 1 : 0)); }},
        // Drop All rebuilds it too (the drop itself is the selection's, here one that keeps the layers).
        {"dropping all", [](cruiser_group*) {
             install_operation("drop_all", +[](canvas*, bool) {});
             do_drop_all();
             legacy_operations::clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        cruiser_group* g = Group(doc, "g", false);
        layer* a = Add(g, "a", Rect{0, 0, 10, 10});
        ASSERT_TRUE(initialize_layer_mask(a, a->bounds, Rect{0, 0, 10, 10}, 255));
        set_floating_picture(doc, a);
        mask_list_reset();
        ASSERT_NE(find_mask_entry_from_user_mask(a->mask), nullptr);
        set_floating_picture(doc, g);
        c.act(g);
        EXPECT_EQ(find_mask_entry_from_user_mask(a->mask), nullptr);
        set_floating_picture(doc, nullptr);
        mask_list_reset();
        dispose_layer_mask(static_cast<cruiser*>(a));
        remqueue(&g->link);
        dispose_cruiser(g);
    }
}

// Grouping and ungrouping, from the buttons or a script, make another layer active: the channel
// list follows it.
TEST_F(Stacking, GroupingAndUngroupingRebuildTheChannelList) {
    for (bool played : {false, true}) {
        SCOPED_TRACE(played ? "played tokens" : "the buttons");
        clear_all_selected(doc);
        layer* a = Add(doc, "a", Rect{0, 0, 10, 10});
        ASSERT_TRUE(initialize_layer_mask(a, a->bounds, Rect{0, 0, 10, 10}, 255));
        Select({a});
        mask_list_reset();
        ASSERT_NE(find_mask_entry_from_user_mask(a->mask), nullptr);
        if (played)
            EXPECT_TRUE(Play(proc_float_group, 93, 1));
        else
            group_btn_proc(false);
        ASSERT_EQ(doc->floating_picture->kind, kCruiserGroup);
        EXPECT_EQ(find_mask_entry_from_user_mask(a->mask), nullptr) << "grouped";
        if (played)
            EXPECT_TRUE(Play(proc_float_group, 93, 0));
        else
            ungroup_btn_proc();
        ASSERT_EQ(doc->floating_picture, a);
        EXPECT_NE(find_mask_entry_from_user_mask(a->mask), nullptr) << "ungrouped";
        set_floating_picture(doc, nullptr);
        mask_list_reset();
        dispose_layer_mask(static_cast<cruiser*>(a));
    }
    dispose_undo_queue(&doc->undo_queue);
}

// Delete Layer deletes the selected layers, but never a locked one; with the active layer's mask
// the chosen channel it deletes that mask, unless told to delete the layer even so.
TEST_F(Stacking, DeleteLayerSparesALockedLayerAndTakesAChosenLayerMask) {
    const struct Case {
        const char* what;
        bool locked, mask_chosen, even_if_mask;
        bool layer_goes, mask_goes;
    } cases[] = {
        {"a layer", false, false, false, true, false},
        {"a locked layer", true, false, false, false, false},
        {"a layer whose mask is the channel", false, true, false, false, true},
        {"the same, the layer asked for", false, true, true, true, false},
    };
    // Layers and undo records free their masks as the program's do.
    DocumentServices services = document_services();
    services.dispose_layer_mask = [](cruiser* l) { dispose_layer_mask(l); };
    install_document_services(&services);
    const UndoServices kept = undo_services();
    UndoServices undo_with_masks = kept;
    undo_with_masks.destroy_layer_mask = [](layer_mask* m) { dispose_layer_mask(m); };
    install_undo_services(&undo_with_masks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a layer of its own, the others' (kept or in the undo records) left.
        clear_all_selected(doc);
        layer* a = Add(doc, "a", Rect{0, 0, 10, 10});
        ASSERT_TRUE(initialize_layer_mask(a, a->bounds, Rect{0, 0, 10, 10}, 255));
        if (c.locked) a->flags |= kCruiserLocked;
        Select({a});
        mask_list_reset();
        doc->selected_mask = c.mask_chosen ? find_mask_entry_from_user_mask(a->mask) : nullptr;
        const bool had = !emptyqueue(&doc->children) && cruiser::FromLink(doc->children.previous) == a;
        ASSERT_TRUE(had);
        delete_btn_proc(c.even_if_mask);
        const bool stays = !emptyqueue(&doc->children) && cruiser::FromLink(doc->children.previous) == a;
        EXPECT_EQ(!stays, c.layer_goes);
        if (stays) {
            EXPECT_EQ(a->mask == nullptr, c.mask_goes);
        }
        doc->selected_mask = nullptr;
        if (stays) a->flags &= ~kCruiserLocked;
    }
    // The records (and the layers and masks they keep) go while the masks' disposer is there.
    dispose_undo_queue(&doc->undo_queue);
    install_undo_services(&kept);
}

TEST_F(Stacking, DropWithMaskTogglesAndRecordsItsValue) {
    // The option's check mark is a menu's; the palette control of the same number (the brush's
    // dry rate) is left alone.
    constexpr short kDryRateControls = 45;
    update_short_dispatcher(kDryRateControls, 77, false);
    const Tokens recorded = Recorded([] { toggle_drop_with_mask(); });
    EXPECT_TRUE(drop_store_mask);
    EXPECT_EQ(recorded.size(), 1u);
    store_on_drop_changeproc(0, false);
    EXPECT_FALSE(drop_store_mask);
    EXPECT_EQ(last_update_value(kDryRateControls), 77);
}

// The framework Layers panel over the same document: its promises, keys, badges and tick.
class LayersPanel : public Stacking {
protected:
    void SetUp() override {
        Stacking::SetUp();
        // The panel's pictures are made and freed through the framework.
        Vexlo::Lumivar::Framework::FrameworkServices pictures{};
        add_picture_services(pictures);
        Vexlo::Lumivar::Framework::install_framework_services(&pictures);
        doc->thumbnails = CreateThumbnailContainer();
        bottom = Add(doc, "Bottom", Rect{10, 10, 40, 40}, 0x00FF0000);
        top = Add(doc, "Top", Rect{20, 20, 60, 60}, 0x000000FF);
        panel = Layers::getInstance();
        // The panel is the program's one: a change or a stroke an earlier test left it is
        // settled here, before this test's model and its ticks.
        panel->ResumeUpdates();
        panel->Tick();
    }
    void TearDown() override {
        Layers::finalize();
        Vexlo::Lumivar::Framework::install_framework_services(nullptr);
        delete doc->thumbnails;
        doc->thumbnails = nullptr;
        Stacking::TearDown();
    }
    std::vector<std::wstring> Keys() const {
        std::vector<std::wstring> out;
        for (const auto& p : panel->promises()) out.push_back(p.getKey());
        return out;
    }
    layer* bottom = nullptr;
    layer* top = nullptr;
    Layers* panel = nullptr;
};

TEST_F(LayersPanel, ListsTheCanvasFirstAndTheLastSelectedLayerIsCurrent) {
    bottom->selected = 1;
    top->selected = 1;
    top->flags |= kCruiserHidden;
    panel->Initialize();
    const std::vector<std::wstring> keys = Keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], Layers::keyOf(*doc));
    EXPECT_EQ(panel->layerOf(keys[1]), bottom);
    EXPECT_EQ(panel->layerOf(keys[2]), top);
    EXPECT_EQ(panel->currentLayer(), Layers::keyOf(*top));
    // The badges bind by name; each source holds its layer's visibility.
    auto* shown = dynamic_cast<Vexlo::Lumivar::Framework::DataSource<bool>*>(
        Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->find(
            std::string(Layers::kVisibilityPrefix) + w_to_utf8(keys[2])));
    ASSERT_EQ(shown, panel->VisibilityDataSource(keys[2]));
    EXPECT_FALSE(shown->getValue());
    EXPECT_TRUE(panel->VisibilityDataSource(keys[1])->getValue());
    EXPECT_EQ(panel->VisibilityDataSource(L"no such layer"), nullptr);
}

TEST_F(LayersPanel, TheBadgeAndTheLayerListHideAndShowTheSameLayer) {
    panel->Initialize();
    const std::wstring key = Layers::keyOf(*bottom);
    panel->ToggleVisibility(key);
    EXPECT_TRUE(bottom->IsHidden());
    EXPECT_FALSE(panel->VisibilityDataSource(key)->getValue());
    EXPECT_TRUE(doc->changed);
    // The classic list's show procedure reaches the badge too.
    set_visible_proc(bottom);
    EXPECT_TRUE(panel->VisibilityDataSource(key)->getValue());
    panel->ToggleVisibility(L"no such layer");
    EXPECT_FALSE(top->IsHidden());
}

TEST_F(LayersPanel, AnUnknownKeyStillBecomesTheCurrentLayer) {
    panel->Initialize();
    panel->SetActiveLayer(L"gone");
    EXPECT_EQ(panel->currentLayer(), L"gone");
    canvas::main_buffer = nullptr;
    panel->SetActiveLayer(Layers::keyOf(*top));
    EXPECT_EQ(panel->currentLayer(), L"gone");
    canvas::main_buffer = doc;
}

TEST_F(LayersPanel, TheTickRefreshesTheCanvasAndTheCurrentLayerOnlyOnceSomethingChangedAndNoStrokeRuns) {
    top->selected = 1;
    panel->Initialize();
    std::vector<NativePicture*> first;
    for (const auto& p : panel->promises()) first.push_back(p.getPicture());
    ASSERT_EQ(first.size(), 3u);
    for (NativePicture* p : first) ASSERT_NE(p, nullptr);
    EXPECT_EQ(first[0]->getWidth(), 256);
    panel->Tick();  // nothing changed
    for (const auto& p : panel->promises()) EXPECT_EQ(panel->holders(p.getKey()), 1);
    panel->UpdateLayerThumb(*top);
    panel->SuspendUpdates();
    panel->Tick();
    EXPECT_TRUE(panel->thumbnailsChanged());
    panel->ResumeUpdates();
    panel->Tick();
    EXPECT_FALSE(panel->thumbnailsChanged());
    const std::vector<std::wstring> keys = Keys();
    EXPECT_EQ(panel->holders(keys[0]), 0);
    EXPECT_EQ(panel->holders(keys[1]), 1);
    EXPECT_EQ(panel->holders(keys[2]), 0);
}

}  // namespace
