/*
 * Runs undo and redo on small documents and compares pixels, layer order, settings and the two
 * record queues after each step. The usual path is to open a record, change the document as the
 * real operation would, close the record with done_with_undo, then call undo(false) and redo(). A
 * record exchanges what it holds with the document, so one record serves both directions and moves
 * between undo_queue and redo_queue. Code outside undo is reached through hooks in UndoServices
 * and DocumentServices; here these are lambdas without captures, which report through static or
 * global variables.
 */
#include <cstdint>
#include <string>

#include "UndoFixture.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/WetLayers.h"
#include "document/layers/Grouping.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoPerform.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"

namespace {

// Paint does a complete stroke, from saving the tile to closing the record, so that one call is
// one undo step. Tests that need an open record, or several touches in one record, spell the steps
// out instead.
class Performing : public UndoTest {
protected:
    // A pixel change of doc's tile (0, 0) after saving it, as a brush stroke makes one.
    void Paint(canvas* doc, picture* target, UInt32 v, short token = 1) {
        // A Rect is top, left, bottom, right. Ten rows and ten columns from the corner include
        // pixel (5, 5), the one that changes below.
        Rect r{0, 0, 10, 10};
        if (target == doc)
            save_for_undo(doc, &r, token);
        else
            save_floating_for_undo(doc, target, &r, token);
        // The save has to come first: touch_tile with a true last argument reports an error when
        // there is no record to save the tile in. done_with_undo then closes the record, so the
        // next Paint starts a step of its own.
        touch_tile(target->pd, 0, 0, true);
        Put(target->pd, 5, 5, v);
        done_with_undo();
    }
};

TEST_F(Performing, APixelChangeIsUndoneAndRedone) {
    for (bool paged : {false, true}) {
        canvas* doc = Doc(300, 300, 0x11);
        if (paged) {
            ASSERT_TRUE(pool->open_temp_file(false));
        } else {
            pool->close_temp_file();
            ASSERT_FALSE(RIP_GetTempFileOpen());
        }
        Rect r{0, 0, 10, 10};
        save_for_undo(doc, &r, 1);
        // With the temp file open the record shares the document's tiles until it is closed,
        // otherwise it does not. Both ways must give the same pixels back, hence the two passes.
        EXPECT_EQ(Newest(doc)->tiles_aliased, paged ? 1 : 0);
        touch_tile(doc->pd, 0, 0, true);
        Put(doc->pd, 5, 5, 0x22);
        done_with_undo();  // shared tiles get their own copies
        EXPECT_EQ(undo_errors_in_operation, 0);
        undo(false);
        EXPECT_EQ(Get(doc->pd, 5, 5), 0x11u) << paged;
        // Tiles are 240 pixels on a side, so pixel (299, 299) lies in tile (1, 1), outside the
        // saved rectangle. It shows that the exchange leaves the tiles that were not saved as they
        // are.
        EXPECT_EQ(Get(doc->pd, 299, 299), 0x11u);
        EXPECT_TRUE(emptyqueue(&doc->undo_queue));
        EXPECT_TRUE(g_RedoState.getValue());
        redo();
        EXPECT_EQ(Get(doc->pd, 5, 5), 0x22u) << paged;
        EXPECT_TRUE(g_UndoState.getValue());
        EXPECT_FALSE(g_RedoState.getValue());
        EXPECT_TRUE(bool(doc->changed));
    }
}

// Both touches fall in one record. The first saves the tile with 0x11; if the second saved it
// again, the record would hold 0x22 and undo would stop halfway.
TEST_F(Performing, ATileSavedTwiceKeepsItsFirstState) {
    canvas* doc = Doc(240, 240, 0x11);
    Rect r{0, 0, 10, 10};
    save_for_undo(doc, &r, 1);
    touch_tile(doc->pd, 0, 0, true);
    Put(doc->pd, 1, 1, 0x22);
    touch_tile(doc->pd, 0, 0, true);
    Put(doc->pd, 1, 1, 0x33);
    // The record is still open here, as done_with_undo has not been called. undo has to close it
    // itself before it can play it back.
    undo(false);
    EXPECT_EQ(Get(doc->pd, 1, 1), 0x11u);
}

TEST_F(Performing, TouchingWithoutARecordCountsAnError) {
    canvas* doc = Doc();
    // The counter is global, so it is set to zero before the one error expected here. With the
    // last argument false the same touch asks for no saving and returns 0.
    undo_errors_in_operation = 0;
    EXPECT_EQ(touch_tile(doc->pd, 0, 0, true), 1);
    EXPECT_EQ(undo_errors_in_operation, 1);
    EXPECT_EQ(touch_tile(doc->pd, 0, 0, false), 0);
}

TEST_F(Performing, AnEmptyRectangleSavesNoTile) {
    canvas* doc = Doc(240, 240, 0x11);
    // The rectangle begins at row and column 300 of a 240 x 240 document, so nothing of it is left
    // inside. The record is opened all the same, with tile 0 not marked as saved.
    Rect outside{300, 300, 400, 400};
    save_for_undo(doc, &outside, 1);
    ASSERT_NE(Newest(doc), nullptr);
    EXPECT_FALSE(Newest(doc)->ud->GetTileControl(0)->IsUndone());
}

TEST_F(Performing, WithUndoOffNothingOpensAndRedoStays) {
    canvas* doc = Doc();
    Paint(doc, doc, 0x22);
    undo(false);
    // One record waits in redo_queue as a probe. The three ways to open a record must return false
    // and leave it there; had they cleared redo before looking at undo_off, the count would be 0.
    doc->undo_off = 1;
    EXPECT_FALSE(init_undo(doc, false, 1, nullptr));
    EXPECT_FALSE(init_other_undo(doc, kUndoLayerOpacity, 98, false));
    EXPECT_FALSE(init_operations_undo(1, doc));
    EXPECT_EQ(Count(&doc->redo_queue), 1);
    doc->undo_off = 0;
    EXPECT_TRUE(init_other_undo(doc, kUndoNothing, 1, false));
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));  // a new record ends every redo
}

TEST_F(Performing, ALayerResizedMeanwhileGetsItsDatabasesAndSizeBack) {
    canvas* doc = Doc(300, 300);
    layer* l = Layer(doc, 100, 100, 0x11);
    Paint(doc, l, 0x22);
    picture_database before = l->pd;
    // The layer grows after the record was made.
    picture_database bigger;
    // new_database takes the width before the height, so this is 200 wide and 150 high, the size
    // given to the layer below.
    picture_database::new_database(bigger, l, 200, 150, l->pd);
    l->pd = bigger;
    l->width = 200;
    l->height = 150;
    // The record was made for a database of 100 x 100, while the layer now has one of 200 x 150.
    // Size and database must be exchanged together, or the layer's width and height would not
    // describe its pixels.
    undo(false);
    EXPECT_EQ(l->width, 100);
    EXPECT_EQ(l->height, 100);
    EXPECT_EQ(Get(l->pd, 5, 5), 0x11u);
    redo();
    EXPECT_EQ(l->width, 200);
    // The comparison of pointers shows that redo puts back the very database that undo took away,
    // not a copy with the same pixels.
    EXPECT_EQ(l->pd.get(), bigger.get());
}

TEST_F(Performing, AGroupIsOneStepBothWays) {
    canvas* doc = Doc(240, 240, 0x11);
    layer* l = Layer(doc, 100, 100, 0x11);
    {
        // Records opened while this object lives carry its group number, and the end of the block
        // ends the group. The braces are therefore part of the test.
        CMetaUndo group(doc, std::wstring(L"Canvas"), std::wstring(L"Source Image"));
        Paint(doc, doc, 0x22);
        Paint(doc, l, 0x33);
        Paint(doc, doc, 0x44);
    }
    Paint(doc, doc, 0x55);  // after the group: not grouped
    EXPECT_EQ(Newest(doc)->group, 0);
    // The first undo takes back just the ungrouped stroke, from 0x55 to 0x44. The second takes the
    // three grouped records, newest first: the document goes 0x44, 0x22, 0x11 and the layer 0x33,
    // 0x11. In any other order the document could end at 0x22.
    undo(false);
    EXPECT_EQ(Get(doc->pd, 5, 5), 0x44u);
    EXPECT_EQ(Count(&doc->undo_queue), 3);
    undo(false);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(Get(doc->pd, 5, 5), 0x11u);
    EXPECT_EQ(Get(l->pd, 5, 5), 0x11u);
    // Redo plays the group oldest first, so the document passes 0x22 and ends at 0x44.
    redo();
    EXPECT_EQ(Count(&doc->undo_queue), 3);
    EXPECT_EQ(Get(doc->pd, 5, 5), 0x44u);
    EXPECT_EQ(Get(l->pd, 5, 5), 0x33u);
}

TEST_F(Performing, UngroupedRecordsGoOneAtATime) {
    canvas* doc = Doc(240, 240, 0x11);
    // Both strokes use the token 1 and directly follow each other, yet they stay two steps. It is
    // the group number that joins records, not an equal token.
    Paint(doc, doc, 0x22);
    Paint(doc, doc, 0x33);
    undo(false);
    EXPECT_EQ(Get(doc->pd, 5, 5), 0x22u);
    EXPECT_EQ(Count(&doc->undo_queue), 1);
}

TEST_F(Performing, NestedGroupsKeepTheOuterNumberAndName) {
    MetaUndoNames names{};
    // The table hook returns the key itself, so the names expected below are the keys passed to
    // CMetaUndo. The list hook returns 600 characters whatever it is asked for, which serves the
    // constructor that takes a number.
    names.table_string = [](const std::wstring&, const std::wstring& key) { return key; };
    names.list_string = [](short, short) { return std::wstring(600, L'x'); };
    install_meta_undo_names(&names);
    canvas* doc = Doc();
    {
        CMetaUndo outer(doc, std::wstring(L"T"), std::wstring(L"Outer"));
        const long number = doc->getMetaUndoGroup();
        ASSERT_NE(number, 0);
        ASSERT_TRUE(init_other_undo(doc, kUndoNothing, 1, false));
        {
            CMetaUndo inner(doc, std::wstring(L"T"), std::wstring(L"Inner"));
            // An inner group takes over the outer number. With a number of its own, the records of
            // one command would fall apart into several undo steps.
            EXPECT_EQ(doc->getMetaUndoGroup(), number);
            ASSERT_TRUE(init_other_undo(doc, kUndoNothing, 2, false));
        }
        EXPECT_EQ(doc->getMetaUndoGroup(), number);
        {
            // This group also lies inside the outer one. Its name does not fit, and the name
            // written before must survive the attempt.
            CMetaUndo tooLong(doc, 5);  // a name of 600 characters is not written
        }
    }
    EXPECT_EQ(doc->getMetaUndoGroup(), 0);
    undo_stack_entry* e = Newest(doc);
    // name_text holds 32-bit units, so the first five are converted one by one to compare them
    // with a wide string.
    const std::wstring name(e->name_text, e->name_text + 5);
    EXPECT_EQ(name, L"Outer");
    // The newest record comes first in the queue, so link.next leads to the older one, opened
    // before the inner group existed. Both must carry the outer name.
    EXPECT_EQ(undo_entry_of(e->link.next)->name_text[0], UInt32('O'));
    install_meta_undo_names(nullptr);
}

TEST_F(Performing, LayerInsertionUndoneAndRedoneKeepsTheSameObjectInPlace) {
    canvas* doc = Doc();
    layer* below = Layer(doc, 10, 10, 0);
    layer* added = Layer(doc, 10, 10, 0);
    layer* above = Layer(doc, 10, 10, 0);
    ASSERT_TRUE(init_other_undo(doc, kUndoLayerAdded, 31, false));
    // init_other_undo is not told which layer the record is about, so the test stores it in the
    // field that undo reads for this kind.
    Newest(doc)->saved_neighbour = added;
    undo(false);
    EXPECT_EQ(Count(&doc->children), 2);
    // Undo turns the record into its opposite: taking the added layer out leaves a removal for
    // redo to reverse, and redo turns the kind back. The layer object must survive in between, as
    // the pointer comparisons below require.
    EXPECT_EQ(undo_entry_of(doc->redo_queue.next)->kind, kUndoLayerRemoved);
    redo();
    EXPECT_EQ(Newest(doc)->kind, kUndoLayerAdded);
    EXPECT_EQ(cruiser::FromLink(below->link.next), added);
    EXPECT_EQ(cruiser::FromLink(added->link.next), above);
    EXPECT_EQ(doc->floating_picture, added);
}

// Follows the child list through one operation. It starts as a, b; inserting n gives a, b, n;
// deleting a gives b, n; moving b to the end gives n, b. The shifts 3, 4 and 1, 1 leave b at 4, 5.
// Undo must take the changes back from the last to the first to arrive at a, b with b at 0, 0, and
// redo must replay them from the first.
TEST_F(Performing, ChangeRecordsWalkBackwardAndForward) {
    canvas* doc = Doc();
    layer* a = Layer(doc, 10, 10, 0);
    layer* b = Layer(doc, 10, 10, 0);
    ASSERT_TRUE(init_operations_undo(94, doc));
    // Within one operation: a new layer, a deletion, a move and two translations.
    layer* n = make_picture_scrap(10, 10, 0);
    doc->AppendChild(n);
    // Called after the layer is in the list, with its parent and the document.
    ASSERT_TRUE(add_undo_insert(n, doc, doc));
    // Also takes the layer out of the list: nothing else here unlinks a, and the list is n, b
    // afterwards.
    ASSERT_TRUE(add_undo_delete(a, doc));
    // Notes where b stands now, so it must come before the remqueue. Unlike the deletion, it
    // leaves the moving to the caller.
    ASSERT_TRUE(add_undo_move(b));
    remqueue(&b->link);
    doc->AppendChild(b);
    // Notes the shift only; the origin is changed by the lines that follow. The second call with
    // 1, 1 adds to the first, and undo has to take back the sum.
    ASSERT_TRUE(add_undo_trans(b, 3, 4));
    b->origin_h = short(b->origin_h + 3);
    b->origin_v = short(b->origin_v + 4);
    ASSERT_TRUE(add_undo_trans(b, 1, 1));
    b->origin_h = short(b->origin_h + 1);
    b->origin_v = short(b->origin_v + 1);
    done_with_undo();
    // Now: n, b.
    undo(false);
    ASSERT_EQ(Count(&doc->children), 2);
    EXPECT_EQ(cruiser::FromLink(doc->children.next), a);
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), b);
    EXPECT_EQ(b->origin_h, 0);
    EXPECT_EQ(b->origin_v, 0);
    redo();
    ASSERT_EQ(Count(&doc->children), 2);
    EXPECT_EQ(cruiser::FromLink(doc->children.next), n);
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), b);
    EXPECT_EQ(b->origin_h, 4);
    // The deleted layer is held by the record and freed with it.
    dispose_undo_queue(&doc->undo_queue);
}

TEST_F(Performing, SettingsAreExchanged) {
    canvas* doc = Doc();
    layer* l = Layer(doc, 10, 10, 0);
    l->opacity = 100;
    ASSERT_TRUE(init_other_undo(doc, kUndoLayerOpacity, 98, false));
    Newest(doc)->saved_neighbour = l;
    // The record holds 100 while the layer goes to 40. Undo swaps them, leaving 40 in the record,
    // and that is the value redo brings back.
    Newest(doc)->saved_short_a = SInt16(l->opacity);
    l->opacity = 40;
    undo(false);
    EXPECT_EQ(l->opacity, 100);
    redo();
    EXPECT_EQ(l->opacity, 40);
}

TEST_F(Performing, ALayerMaskCopyThatCannotBeMadeLeavesNoRecord) {
    canvas* doc = Doc();
    layer* l = Layer(doc, 10, 10, 0);
    layer_mask* mask = reinterpret_cast<layer_mask*>(0x1000);  // never touched
    l->mask = mask;
    RIP_dispose_database(l->pd);  // nothing to copy
    EXPECT_FALSE(init_layer_mask_undo(doc, l, 1));
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(l->mask, mask);
    // A failed start must give its record back. If it were lost, the free list would be one short
    // of kUndoRecordCount, and repeated failures would use up the pool.
    EXPECT_EQ(Count(&undo_free_list), kUndoRecordCount);
    // The made-up address is taken off again before TearDown disposes of the document and its
    // layers.
    l->mask = nullptr;
}

TEST_F(Performing, ALayerMaskRecordExchangesMaskAndPixels) {
    canvas* doc = Doc();
    layer* l = Layer(doc, 10, 10, 0x11);
    ASSERT_TRUE(init_layer_mask_undo(doc, l, 1));
    // No touch_tile is needed before this change, because the record took a copy of the layer's
    // pixels when it was opened.
    Put(l->pd, 2, 2, 0x22);  // the mask is applied
    undo(false);
    EXPECT_EQ(Get(l->pd, 2, 2), 0x11u);
    redo();
    EXPECT_EQ(Get(l->pd, 2, 2), 0x22u);
    // A record whose copy is gone exchanges the mask only.
    undo_stack_entry* e = Newest(doc);
    // With the copy gone there is nothing to exchange the pixels with. Undo must still go through
    // and leave 0x22, not give the layer an empty database.
    RIP_dispose_database(e->mask_layer_pixels);
    undo(false);
    EXPECT_EQ(Get(l->pd, 2, 2), 0x22u);
}

TEST_F(Performing, AMaskPaintingRecordLeavesTheLayersMaskWhenItGoes) {
    static int destroyed = 0;
    // A static is initialized once per process, so it is set again here in case the test is
    // repeated. It is static because the hook below cannot capture a local.
    destroyed = 0;
    UndoServices s = undo_services();
    s.destroy_layer_mask = [](layer_mask*) { ++destroyed; };
    install_undo_services(&s);
    canvas* doc = Doc();
    layer* l = Layer(doc, 10, 10, 0x11);
    layer_mask* mask = reinterpret_cast<layer_mask*>(0x1000);  // never touched
    l->mask = mask;
    ASSERT_TRUE(init_layer_mask_undo(doc, l, 1));
    undo_stack_entry* e = Newest(doc);
    // The record is taken out of the queue first, so that undo_queue keeps no link to an entry
    // that has been disposed.
    remqueue(&e->link);
    dispose_undo_stack_entry(e);
    // While the record and the layer hold the same mask, disposing of the record must not destroy
    // it, or the layer would be left with a dead pointer.
    EXPECT_EQ(destroyed, 0);  // the layer still paints on it
    EXPECT_EQ(l->mask, mask);
    l->mask = nullptr;
}

TEST_F(Performing, CheckpointsUndoWhatCameAfter) {
    canvas* doc = Doc(240, 240, 0x11);
    EXPECT_FALSE(revert_to_undo_checkpoint(nullptr));
    // Taken before there is any record, yet reverting to it works below, while a null pointer is
    // refused. A checkpoint on an empty queue is thus a real value and not null.
    void* start = get_undo_checkpoint();
    Paint(doc, doc, 0x22);
    void* middle = get_undo_checkpoint();
    Paint(doc, doc, 0x33);
    // Returns false because no record is newer than this checkpoint. The result tells whether
    // anything was undone.
    EXPECT_FALSE(revert_to_undo_checkpoint(get_undo_checkpoint()));  // the newest: nothing
    EXPECT_TRUE(revert_to_undo_checkpoint(middle));
    EXPECT_EQ(Get(doc->pd, 5, 5), 0x22u);
    EXPECT_TRUE(revert_to_undo_checkpoint(start));
    EXPECT_EQ(Get(doc->pd, 5, 5), 0x11u);
    // What a revert takes back is not offered for redo, unlike what undo(false) takes back.
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));
}

TEST_F(Performing, UndoWithNothingToUndoStillClosesTheOpenRecord) {
    int underpaintings = 0;
    // The hook cannot capture the local counter, so it reaches it through this static pointer,
    // which is set anew on each run.
    static int* counter = nullptr;
    counter = &underpaintings;
    UndoServices s{};
    s.reset_underpainting = [] { ++*counter; };
    install_undo_services(&s);
    Doc();
    undo(false);
    // The undo queue is empty, so the call of the hook can come only from the closing step, which
    // must run before undo finds that it has nothing to do.
    EXPECT_EQ(underpaintings, 1);
}

// A pixel record of a dynamic layer's original makes the current dynamic layer compute its
// pixels again over what came back (in its own coordinates); any other layer current leaves it.
TEST_F(Performing, UndoingADynamicLayersOriginalRendersTheLayerAgain) {
    static std::vector<Rect> rendered;
    static int stale = 0;
    UndoServices s{};
    s.plugin_render = [](cruiser*, const Rect* r) { rendered.push_back(*r); };
    s.inval_marquee_bits = [] { ++stale; };
    install_undo_services(&s);
    for (const bool pluginCurrent : {true, false}) {
        SCOPED_TRACE(pluginCurrent ? "the dynamic layer current" : "another layer current");
        canvas* doc = Doc(300, 300, 0x11);
        auto* plugin = new cruiser_plugin;
        plugin->plugin_flags = kPluginFromPicture;
        plugin->plugin_picture = make_picture_scrap(100, 100, 0x11);
        // The layer and its original share the same place in the document, 30 across and 20 down.
        // With both at 0, 0 a rectangle in document coordinates would look the same as one in the
        // layer's own, and the checks on rendered could not tell them apart.
        for (cruiser* c : {static_cast<cruiser*>(plugin), static_cast<cruiser*>(plugin->plugin_picture)}) {
            c->origin_h = 30;
            c->origin_v = 20;
        }
        doc->AppendChild(plugin);
        layer* other = Layer(doc, 10, 10, 0);
        doc->floating_picture = pluginCurrent ? static_cast<cruiser*>(plugin) : other;
        Paint(doc, plugin->plugin_picture, 0x22);
        // Painting may call the hooks too, so the counts begin just before the undo under test.
        rendered.clear();
        stale = 0;
        undo(false);
        EXPECT_EQ(Get(plugin->plugin_picture->pd, 5, 5), 0x11u);
        EXPECT_GT(stale, 0);  // the marching ants are drawn again
        if (pluginCurrent) {
            ASSERT_EQ(rendered.size(), 1u);
            EXPECT_EQ(rendered[0].top, 0);
            EXPECT_EQ(rendered[0].left, 0);
            // The rectangle must cover the ten painted rows and columns but may be larger, so only
            // a lower limit is checked.
            EXPECT_GE(rendered[0].bottom, 10);
            EXPECT_GE(rendered[0].right, 10);
        } else {
            EXPECT_TRUE(rendered.empty());
        }
        dispose_undo_queue(&doc->redo_queue);
    }
}

// A whole-canvas record of a dynamic layer made from a picture exchanges that original's
// colour with what the record keeps; a layer without one keeps its original as it is.
TEST_F(Performing, AWholeCanvasRecordExchangesADynamicLayersOriginal) {
    for (const bool fromPicture : {true, false}) {
        SCOPED_TRACE(fromPicture ? "made from a picture" : "without an original");
        canvas* doc = Doc(240, 240, 0x11);
        auto* plugin = new cruiser_plugin;
        plugin->plugin_flags = fromPicture ? UInt32(kPluginFromPicture) : 0u;
        plugin->plugin_picture = make_picture_scrap(50, 50, 0x33);
        picture_database::new_database(plugin->pd, plugin, 50, 50, 0x11, 0, false, 0, 0);
        plugin->width = plugin->height = 50;
        doc->AppendChild(plugin);
        ASSERT_TRUE(init_other_undo(doc, kUndoWholeCanvas, 134, false));
        // Builds the record by hand: each swap names a picture and holds the size, bounds and
        // databases to exchange with it.
        picture_data_swap* k = append_picture_swap(Newest(doc), doc, false);
        ASSERT_NE(k, nullptr);
        k->picture = plugin;
        k->height = k->width = 50;
        k->bounds = plugin->bounds;
        picture_database::new_database(k->color, plugin, 50, 50, 0x44, 0, false, 0, 0);
        // Filled just for a layer made from a picture. In the other pass it stays without a
        // database, and undo must then leave the original at 0x33.
        if (fromPicture)
            picture_database::new_database(k->plugin_color, plugin, 50, 50, 0x55, 0, false, 0, 0);
        done_with_undo();
        undo(false);
        // The layer has 0x11 and the record 0x44; the original has 0x33 and the record 0x55. Undo
        // swaps both pairs, and redo swaps them back.
        EXPECT_EQ(Get(plugin->pd, 5, 5), 0x44u);
        EXPECT_EQ(Get(plugin->plugin_picture->pd, 5, 5), fromPicture ? 0x55u : 0x33u);
        redo();
        EXPECT_EQ(Get(plugin->pd, 5, 5), 0x11u);
        EXPECT_EQ(Get(plugin->plugin_picture->pd, 5, 5), 0x33u);
        dispose_undo_queue(&doc->undo_queue);
    }
}

// The script commands: registered, converted both ways, recorded and played.
TEST_F(Performing, UndoAndRedoTokens) {
    const script_handler handlers[] = {proc_undo, proc_redo};
    // The handler table is shared by the whole program, so what earlier tests left is cleared
    // before these two are added. initialize_scripts comes after the adding, since it builds the
    // tables from the handlers present.
    clear_script_handlers();
    add_script_handlers(handlers, 2);
    ASSERT_TRUE(initialize_scripts());
    EXPECT_EQ(script_token_entry(kUndoToken)->handler, &proc_undo);
    EXPECT_EQ(script_token_entry(kUndoToken)->requirements, 66);
    EXPECT_EQ(script_token_entry(kRedoToken)->requirements, 2);
    EXPECT_EQ(script_keyword_handler("redo", nullptr), &proc_redo);

    session_channel* rec = token_start(0, 1);
    ASSERT_NE(rec, nullptr);
    // The flag makes this channel receive what the commands broadcast, so the undo and redo below
    // are recorded in it.
    rec->flags |= kChannelReceivesBroadcast;
    canvas* doc = Doc(240, 240, 0x11);
    Paint(doc, doc, 0x22);
    undo(false);
    redo();
    const UInt8* bytes = reinterpret_cast<UInt8*>(*rec->buffer);
    // capacity minus room is the number of bytes written. Two tokens of 8 bytes make 16, with each
    // code in the second byte of its token: offset 1 for undo and 8 + 1 = 9 for redo.
    ASSERT_EQ(rec->capacity - rec->room, 16);
    EXPECT_EQ(bytes[1], kUndoToken);
    EXPECT_EQ(bytes[9], kRedoToken);

    // Text to token and back.
    char line[] = "  \r";
    // The parser moves this pointer along the text, so it is kept apart from the array. Blanks up
    // to the carriage return mean no argument, which is accepted; the 3 in the second line is an
    // argument and is refused.
    char* p = line;
    session_channel* other = token_start(0, 1);
    EXPECT_TRUE(proc_undo(kScriptTextToToken, other, nullptr, &p, false));
    EXPECT_EQ(other->capacity - other->room, 8);
    char bad[] = " 3\r";
    p = bad;
    EXPECT_FALSE(proc_redo(kScriptTextToToken, other, nullptr, &p, false));
    // The refusal leaves an error behind, which is cleared so that it does not affect later steps.
    clear_script_text_error();
    char out[16] = {};
    // ochan is the global stream that the handlers print to. It is pointed at memory here; fclose
    // has to come before the comparison, because it flushes the text into out.
    ochan = fmemopen(out, sizeof out, "w");
    proc_undo(kScriptTokenToText, nullptr, nullptr, nullptr, false);
    proc_redo(kScriptTokenToText, nullptr, nullptr, nullptr, false);
    std::fclose(ochan);
    ochan = nullptr;
    EXPECT_STREQ(out, "undo\nredo\n");

    // Playing: undo, then redo only while there is something to redo.
    proc_undo(kScriptPlay, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(Get(doc->pd, 5, 5), 0x11u);
    proc_redo(kScriptPlay, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(Get(doc->pd, 5, 5), 0x22u);
    // There is nothing left to redo now. The command must do nothing, and the one record stays in
    // undo_queue.
    proc_redo(kScriptPlay, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(Count(&doc->undo_queue), 1);

    kill_all_sessions();
    clear_script_handlers();
    terminate_script_tables();
}

}  // namespace

namespace {

// Selection paths as plain list nodes: the selection code's copy and free are installed.
void FreePaths(queue* list) {
    // A list head that was not set up yet has a null next and is taken as empty. Each node is
    // unlinked before it is deleted, so the list is whole at every turn of the loop.
    while (list->next && !emptyqueue(list)) {
        queue* q = list->next;
        remqueue(q);
        delete q;
    }
}

// Lets selection paths be bare queue nodes without any geometry. Since undo copies and frees paths
// through hooks, the tests can count the nodes to see whether the paths came back.
class Whole : public Performing {
protected:
    void SetUp() override {
        Performing::SetUp();
        InstallRecorder();
        DocumentServices d = document_services();
        d.free_frisket_queue = FreePaths;
        install_document_services(&d);
        UndoServices s{};
        // Appends one new node for each node in from, so the count is kept. The original nodes
        // stay with the document, and the record owns the copies.
        s.copy_frisket_queue = [](queue* to, queue* from) {
            for (queue* q = from->next; q != from; q = q->next) insqueue(to->previous, new queue);
            return true;
        };
        install_undo_services(&s);
    }
};

TEST_F(Whole, AFlipOfTheCanvasIsExchangedWhole) {
    canvas* doc = Doc(240, 300, 0x11);
    Put(doc->pd, 0, 0, 0x22);
    insqueue(&doc->friskets, new queue);
    ASSERT_TRUE(init_other_undo(doc, kUndoWholeCanvas, 46, false));
    // Saves the whole picture, so the flip may change pixels without touch_tile. Columns 0 and 299
    // lie in different tiles, so the exchange is checked in more than one.
    save_flip_undo(doc);
    // The flip itself.
    Put(doc->pd, 0, 0, 0x11);
    Put(doc->pd, 0, 299, 0x22);
    undo(false);
    EXPECT_EQ(Get(doc->pd, 0, 0), 0x22u);
    EXPECT_EQ(Get(doc->pd, 0, 299), 0x11u);
    redo();
    EXPECT_EQ(Get(doc->pd, 0, 0), 0x11u);
    EXPECT_EQ(Get(doc->pd, 0, 299), 0x22u);
    FreePaths(&doc->friskets);
}

// The wet paint a flip's record keeps comes back with the state that spreads and dries it, and
// the flipped paint keeps its own when redone.
TEST_F(Whole, AFlipsUndoGivesTheWetPlaneItsState) {
    DocumentServices d = document_services();
    install_wet_media_document_services(d);
    install_document_services(&d);
    canvas* doc = Doc(240, 300, 0x11);
    // The wet plane needs the document's size: 300 wide and 240 high, with the width first,
    // whereas Doc takes the height first.
    picture_database::new_database(doc->fd, doc, 300, 240, 0, 0, false, 0, 0);
    ASSERT_TRUE(doc->fd.valid());
    Put(doc->fd, 3, 4, 0x00FF0000);
    ASSERT_TRUE(d.make_digital_wet(doc));
    DigitalWet* before = doc->digital_wet;
    ASSERT_TRUE(init_other_undo(doc, kUndoWholeCanvas, 46, false));
    save_flip_undo(doc);
    undo(false);
    ASSERT_NE(doc->digital_wet, nullptr);
    EXPECT_NE(doc->digital_wet, before);  // a copy: the redo record keeps the flipped state
    // The one wet pixel is in row 3, column 4. The rectangle therefore begins at left 4 and ends
    // at bottom 3 + 1 = 4, as the far edges lie one past the last pixel.
    EXPECT_EQ(doc->digital_wet->m_wetRect.left, 4);
    EXPECT_EQ(doc->digital_wet->m_wetRect.bottom, 4);
    redo();
    // Redo returns the very object made before the undo, so that object has to stay alive in the
    // record meanwhile.
    EXPECT_EQ(doc->digital_wet, before);
}

// After a whole-canvas record a selection held as a mask without paths is traced again, not
// cleared by rendering paths it does not have; paths are rendered into the mask.
TEST_F(Whole, AMaskOnlySelectionOutlivesAWholeCanvasUndo) {
    static int rendered = 0, traced = 0;
    UndoServices s = undo_services();
    s.render_friskets = [](canvas*) { ++rendered; };
    s.selection_restored = [](canvas*) { ++traced; };
    install_undo_services(&s);
    for (const bool mask_only : {true, false}) {
        SCOPED_TRACE(mask_only ? "a mask without paths" : "paths");
        canvas* doc = Doc(240, 300, 0x11);
        // undo takes no document and works on the current one, so the test makes sure that this is
        // doc.
        ASSERT_EQ(doc, canvas::main_buffer);
        doc->selection_flags[kSelMaskWithoutPaths] = mask_only;
        rendered = traced = 0;
        ASSERT_TRUE(init_other_undo(doc, kUndoWholeCanvas, 46, false));
        save_flip_undo(doc);
        undo(false);
        EXPECT_EQ(rendered, mask_only ? 0 : 1);
        EXPECT_EQ(traced, mask_only ? 1 : 0);
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
    }
}

TEST_F(Whole, SelectionPathsAreSavedAndPutBack) {
    canvas* doc = Doc();
    insqueue(&doc->friskets, new queue);
    doc->selection_state = 1;
    doc->selection_rect = {1, 2, 3, 4};
    save_frisket_only_undo(doc, 27);
    ASSERT_EQ(Newest(doc)->kind, kUndoSelectionOnly);
    // The record keeps copies of its own, so the document's nodes can be freed at once. The
    // cleared state, with no paths and selection_state 0, is what undo moves into the record and
    // what redo must bring back.
    FreePaths(&doc->friskets);  // the selection is cleared
    doc->selection_rect = {0, 0, 0, 0};
    doc->selection_state = 0;
    undo(false);
    EXPECT_EQ(Count(&doc->friskets), 1);
    EXPECT_EQ(doc->selection_rect.right, 4);
    EXPECT_EQ(doc->selection_state, 1);
    redo();
    EXPECT_EQ(Count(&doc->friskets), 0);
    EXPECT_EQ(doc->selection_state, 0);
    dispose_undo_queue(&doc->undo_queue);
}

// A selection's rectangle that a record brings back is shown at its place on the screen, and the
// path display follows the paths coming and going, for a pixel record and a selection record.
TEST_F(Whole, ASelectionRecordBringsBackItsRectangleOnScreenAndThePathDisplay) {
    static int refreshed = 0;
    UndoServices s = undo_services();
    s.refresh_path_list = [] { ++refreshed; };
    install_undo_services(&s);
    // Gives edit_area an address that is not null. The variable ends with the test, which is why
    // edit_area is set back to null at the end of each pass, before TearDown disposes of the
    // document.
    int area = 0;
    for (const bool pixels : {true, false}) {
        SCOPED_TRACE(pixels ? "a pixel record" : "a selection record");
        canvas* doc = Doc(240, 300, 0x11);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area);
        const Fixed upright[4] = {0x10000, 0, 0, 0x10000};
        const CFixedPoint2 origin{0, 0};
        // Fixed values have 16 fraction bits, so 0x20000 is 2 and the 0x10000 entries of the
        // matrix are 1, which means no rotation.
        doc->view_scale = 0x20000;
        doc->transforms.Init(&origin, &origin, 0x20000, upright);
        doc->view_rect = {0, 0, 1000, 1000};
        insqueue(&doc->friskets, new queue);
        doc->selection_state = 1;
        doc->selection_rect = {10, 20, 30, 40};
        if (pixels)
            save_selection_undo(doc, nullptr, 1);
        else
            save_frisket_only_undo(doc, 27);
        done_with_undo();
        FreePaths(&doc->friskets);
        doc->selection_state = 0;
        doc->selection_rect = {0, 0, 0, 0};
        refreshed = 0;
        undo(false);
        EXPECT_EQ(doc->selection_rect.right, 40);
        // The rectangle 10, 20, 30, 40 doubles to 20, 40, 60, 80, and the bottom and right then
        // grow by one to 61 and 81. Had undo restored only selection_rect, this one would not
        // match.
        const Rect& shown = doc->selection_screen_rect;
        // Twice the size on the screen; its far edges take in the last pixel's edge.
        EXPECT_EQ((std::vector<short>{shown.top, shown.left, shown.bottom, shown.right}),
                  (std::vector<short>{20, 40, 61, 81}));
        EXPECT_GT(refreshed, 0);  // the paths came back
        if (!pixels) {
            refreshed = 0;
            redo();
            EXPECT_GT(refreshed, 0);  // and went again
        }
        doc->edit_area = nullptr;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        FreePaths(&doc->friskets);
    }
}

// Paths put back with the pixels of their mask keep that mask: it is traced as it came back. A
// record of paths alone renders them, and into the picture whose paths they are.
TEST_F(Whole, RestoredPathsAreTracedOrRenderedInTheirOwnPicture) {
    // Remember which picture each hook was called with, not just that it was called, because the
    // layer's paths must not be drawn into the document.
    static picture* traced;
    static picture* rendered;
    static int whole_document_renders;
    UndoServices s = undo_services();
    s.retrace_selection = [](picture* p, canvas*) { traced = p; };
    s.render_picture_paths = [](picture* p) { rendered = p; };
    s.render_friskets = [](canvas*) { ++whole_document_renders; };
    install_undo_services(&s);
    struct Case {
        const char* name;
        bool with_pixels, layer_record, traces;
    };
    for (const Case& c : {Case{"paths alone", false, false, false},
                          Case{"the pixels and the paths", true, false, true},
                          Case{"a layer's paths", false, true, true}}) {
        SCOPED_TRACE(c.name);
        canvas* doc = Doc();
        layer* l = Layer(doc, 10, 10, 0);
        picture* owner = c.layer_record ? static_cast<picture*>(l) : doc;
        // A new layer's path list may not be set up yet. It is initialized only then, since doing
        // it again would lose any nodes already in the list.
        if (!owner->friskets.next) initqueue(&owner->friskets);
        insqueue(&owner->friskets, new queue);
        Rect whole{0, 0, doc->height, doc->width};
        if (c.with_pixels)
            save_selection_undo(doc, &whole, 1);
        else
            save_frisket_only_undo(doc, 27);
        undo_stack_entry* e = Newest(doc);
        ASSERT_TRUE(e);
        // save_frisket_only_undo makes a record of the document. For the last case it is turned
        // into a layer's record by hand: its copied paths are replaced by one new node, and the
        // layer is set as its target.
        if (c.layer_record) {  // as a layer's own record keeps them
            FreePaths(&e->saved_friskets);
            insqueue(&e->saved_friskets, new queue);
            e->target_layer = l;
            e->is_layer_record = 1;
        }
        done_with_undo();
        FreePaths(&owner->friskets);  // the selection dropped
        traced = rendered = nullptr;
        whole_document_renders = 0;
        undo(false);
        EXPECT_EQ(Count(&owner->friskets), 1);
        EXPECT_EQ(traced, c.traces ? owner : nullptr);
        // Either hook excludes the other: for each case one gets the owner and the other stays
        // null. Rendering after a trace would overwrite the mask that came back with the record.
        EXPECT_EQ(rendered, c.traces ? nullptr : owner);
        EXPECT_EQ(whole_document_renders, 0);
        EXPECT_EQ(owner->selection_flags[kSelMarqueeTraced], c.traces ? 1 : 0);
        FreePaths(&owner->friskets);
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
    }
}

}  // namespace

namespace {

move_note* Note(undo_stack_entry* e, cruiser* layer, queue* anchor) {
    auto* n = new move_note{{nullptr, nullptr}, layer, anchor};
    // Added at the end, so the notes stay in the order in which they were made. Undo depends on
    // that order when one layer's anchor is another noted layer.
    insqueue(e->layer_moves.previous, &n->link);
    return n;
}

std::vector<cruiser*> Children(cruiser_group* g) {
    std::vector<cruiser*> out;
    // The list is a ring through its head, so the walk ends on reaching the head again, and an
    // empty list gives an empty result.
    for (queue* q = g->children.next; q != &g->children; q = q->next)
        out.push_back(cruiser::FromLink(q));
    return out;
}

TEST_F(Performing, AGroupMadeOfLayersIsTakenApartAndMadeAgain) {
    canvas* doc = Doc();
    layer* x = Layer(doc, 10, 10, 0);
    layer* a = Layer(doc, 10, 10, 0);
    layer* b = Layer(doc, 10, 10, 0);
    ASSERT_TRUE(init_other_undo(doc, 13, 93, false));
    undo_stack_entry* e = Newest(doc);
    // The grouping: a and b into a new group after x.
    Note(e, a, a->link.previous);
    // Both notes are made before either layer is unlinked, so a is anchored on x and b on a. Undo
    // puts a back after x and then b after a, which gives x, a, b; b could not go first, as its
    // anchor would not be in the document's list yet.
    Note(e, b, b->link.previous);
    auto* g = new cruiser_group;
    g->kind = kCruiserGroup;
    remqueue(&a->link);
    remqueue(&b->link);
    g->AppendChild(a);
    g->AppendChild(b);
    insqueue(&x->link, &g->link);
    // The record has to know the group, because undo takes it out of the document and redo must
    // put the same object back after x.
    e->saved_layer = g;
    undo(false);
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{x, a, b}));
    // The members come out selected when the group is taken apart, and redo removes that selection
    // again as they go back in.
    EXPECT_TRUE(a->selected && b->selected);
    redo();
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{x, g}));
    EXPECT_EQ(Children(g), (std::vector<cruiser*>{a, b}));
    EXPECT_FALSE(a->selected);
}

TEST_F(Performing, DroppedLayersComeBackAndGoAgain) {
    canvas* doc = Doc();
    layer* x = Layer(doc, 10, 10, 0);
    layer* l = Layer(doc, 10, 10, 0);
    ASSERT_TRUE(init_other_undo(doc, 10, 89, false));
    undo_stack_entry* e = Newest(doc);
    Note(e, l, l->link.previous);
    remqueue(&l->link);
    // A dropped layer is in no child list, so the record's list is what keeps it reachable. Undo
    // moves it from there into the document, and redo moves it back.
    insqueue(e->removed_layers.previous, &l->link);  // held while dropped
    e->saved_neighbour = l;
    undo(false);
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{x, l}));
    EXPECT_EQ(doc->floating_picture, l);
    redo();
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{x}));
    EXPECT_EQ(Count(&Newest(doc)->removed_layers), 1);
    dispose_undo_queue(&doc->undo_queue);  // the dropped layer goes with its record
}

}  // namespace

// A channel as the selection code keeps one: its list link first, then its mask values.
struct user_mask {
    queue link{nullptr, nullptr};
    picture_database db;
};

namespace {

// Stands in for the selection code: undo asks the hook which channel is selected, and the hook
// answers from the static members below. A test sets them before it opens a record.
class Channels : public Performing {
protected:
    void SetUp() override {
        Performing::SetUp();
        UndoServices s{};
        s.selected_channel = [](canvas*, mask_entry*, short* type, Rect* full,
                                cruiser** owner) -> user_mask* {
            *type = selected_type;
            *full = selected_full;
            // The caller may pass no owner pointer when it does not need the layer.
            if (owner) *owner = selected_owner;
            return selected;
        };
        s.user_mask_database = [](user_mask* m) { return &m->db; };
        install_undo_services(&s);
    }
    void TearDown() override {
        // Static members outlive the test. Without this reset the next one would start with a
        // pointer to a user_mask that was a local variable here.
        selected = nullptr;
        selected_type = 2;
        selected_full = Rect{0, 0, 0, 0};
        selected_owner = nullptr;
        Performing::TearDown();
    }
    inline static user_mask* selected = nullptr;
    inline static short selected_type = 2;  // a channel; 4 is a layer mask
    inline static Rect selected_full{0, 0, 0, 0};
    inline static cruiser* selected_owner = nullptr;  // the layer of a layer's channel
};

// Painting a layer while a layer's channel is selected saves that channel only when it is the
// painted layer's own; with another layer's channel selected the layer's pixels are saved.
TEST_F(Channels, ALayersRecordTakesOnlyItsOwnChannel) {
    canvas* doc = Doc(240, 400, 0);
    layer* painted = Layer(doc, 100, 100, 0x11);
    layer* other = Layer(doc, 100, 100, 0x11);
    user_mask channel;
    // One 32-bit pixel holds four mask values side by side, so a mask for 100 columns needs a
    // database 25 wide and 100 high.
    picture_database::new_database(channel.db, doc, 25, 100, 0x44, 0, false, 0, 0);
    selected = &channel;
    selected_type = 3;
    for (cruiser* owner : {static_cast<cruiser*>(painted), static_cast<cruiser*>(other)}) {
        SCOPED_TRACE(owner == painted ? "its own channel" : "another layer's channel");
        selected_owner = owner;
        doc->floating_picture = painted;
        Rect r{0, 0, 10, 10};
        save_floating_for_undo_inner(doc, &r, true, 1);
        undo_stack_entry* e = Newest(doc);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->channel, owner == painted ? &channel : nullptr);
        // The change is made where the record should have saved it: in the channel, from 0x44,
        // when it belongs to the painted layer, otherwise in the layer's pixels, from 0x11. A
        // wrong choice shows up when undo does not bring that value back.
        picture_database& changed = owner == painted ? channel.db : painted->pd;
        touch_tile(changed, 0, 0, true);
        Put(changed, 5, 5, 0x22);
        done_with_undo();
        undo(false);
        EXPECT_EQ(Get(changed, 5, 5), owner == painted ? 0x44u : 0x11u);
        dispose_undo_queue(&doc->redo_queue);
    }
}

TEST_F(Channels, AChannelsMaskIsSavedAndPutBack) {
    canvas* doc = Doc(240, 400, 0);
    user_mask channel;
    // 400 columns at four values to a pixel make a width of 100; the height stays 240.
    picture_database::new_database(channel.db, doc, 100, 240, 0x11, 0, false, 0, 0);
    selected = &channel;
    Rect r{0, 0, 240, 400};
    save_for_undo_inner(doc, &r, true, 1);
    undo_stack_entry* e = Newest(doc);
    ASSERT_EQ(e->channel, &channel);
    // While a channel is selected the record saves the channel alone and none of the document's
    // other planes.
    EXPECT_FALSE(e->has_uwd || e->has_udd || e->has_ufd || e->has_utd);
    touch_tile(channel.db, 0, 0, true);
    Put(channel.db, 3, 3, 0x22);
    undo(false);
    EXPECT_EQ(Get(channel.db, 3, 3), 0x11u);
    redo();
    EXPECT_EQ(Get(channel.db, 3, 3), 0x22u);
}

// A layer mask may reach past the document's right and bottom edges (its layer hangs off the
// canvas); its record must still hold every tile of the mask, or those tiles' changes stay.
TEST_F(Channels, ALayerMaskReachingPastTheDocumentIsPutBackWhole) {
    canvas* doc = Doc(240, 400, 0);
    user_mask mask;  // 1920 x 480 values from the document's corner: two tile columns and rows
    picture_database::new_database(mask.db, doc, 480, 480, 0x11, 0, false, 0, 0);
    selected = &mask;
    selected_type = 4;
    selected_full = Rect{0, 0, 480, 1920};
    Rect r{0, 0, 240, 400};
    save_for_undo_inner(doc, &r, true, 1);
    ASSERT_EQ(Newest(doc)->channel, &mask);
    // 1920 values make 480 pixels, two tiles of 240, while the document's 400 columns need only
    // 100 pixels, which is one tile. Column 300 is in tile column 1, with row 3 in tile row 0 and
    // row 250 in tile row 1. A record sized by the document would have no room for these two
    // tiles.
    for (short row : {0, 1}) touch_tile(mask.db, 1, row, true);
    Put(mask.db, 3, 300, 0x22);
    Put(mask.db, 250, 300, 0x33);
    undo(false);
    EXPECT_EQ(Get(mask.db, 3, 300), 0x11u);
    EXPECT_EQ(Get(mask.db, 250, 300), 0x11u);
    redo();
    EXPECT_EQ(Get(mask.db, 3, 300), 0x22u);
    EXPECT_EQ(Get(mask.db, 250, 300), 0x33u);
}

TEST_F(Channels, EveryChannelKeepsItsPixelsWhileTheRecordHoldsTheOldDatabases) {
    canvas* doc = Doc(10, 10, 0);
    user_mask a, b;
    for (user_mask* m : {&a, &b}) {
        picture_database::new_database(m->db, doc, 10, 10, 0, 0, false, 0, 0);
        insqueue(doc->masks.previous, &m->link);
    }
    Put(a.db, 1, 1, 0x7F000000);
    picture_database before = a.db;
    ASSERT_TRUE(init_other_undo(doc, kUndoWholeCanvas, 45, false));
    save_user_masks_for_undo(doc);
    EXPECT_EQ(Count(&Newest(doc)->picture_swaps), 2);
    // The old database goes into the record and the channel gets a new one, which must start with
    // the same values. Otherwise an operation that reads the channel after saving would find it
    // empty.
    EXPECT_NE(a.db.get(), before.get());
    EXPECT_EQ(Get(a.db, 1, 1) >> 24, 0x7Fu);
    // Both channels are local variables, so they are unlinked before TearDown disposes of the
    // document, which must not reach them through its list.
    remqueue(&a.link);
    remqueue(&b.link);
    dispose_undo_queue(&doc->undo_queue);
}

TEST_F(Performing, ATransformSavesLayerAndDocumentAsOneNamedStep) {
    MetaUndoNames names{};
    names.list_string = [](short list, short index) {
        // Answers just for list 17 and index 44, the number given to save_transform_undo below, so
        // an R in the record proves that the name was looked up there.
        return list == 17 && index == 44 ? std::wstring(L"Rotate") : std::wstring();
    };
    install_meta_undo_names(&names);
    // With a paging file the records share their pictures' tiles until the step ends: the
    // document's record opening must not end the layer's.
    for (bool paged : {false, true}) {
        if (paged) {
            ASSERT_TRUE(pool->open_temp_file(false));
        } else {
            pool->close_temp_file();
        }
        canvas* doc = Doc(240, 240, 0x11);
        layer* l = Layer(doc, 100, 100, 0x11);
        doc->floating_picture = l;
        save_transform_undo(doc, nullptr, 44);
        // One call makes two records. The layer's is opened first, so it is the oldest in the
        // queue, reached through undo_queue.previous, and the document's is the newest.
        ASSERT_EQ(Count(&doc->undo_queue), 2);
        touch_tile(doc->pd, 0, 0, true);
        Put(doc->pd, 5, 5, 0x22);
        touch_tile(l->pd, 0, 0, true);
        Put(l->pd, 7, 7, 0x33);
        done_with_undo();
        undo_stack_entry* layerRecord = undo_entry_of(doc->undo_queue.previous);
        EXPECT_EQ(layerRecord->target_layer, l);
        EXPECT_EQ(layerRecord->group, Newest(doc)->group);
        EXPECT_EQ(layerRecord->name_text[0], UInt32('R'));
        // Closing the step must give the layer's record its own tiles as well, not just the
        // document's, which was opened last.
        EXPECT_EQ(layerRecord->tiles_aliased, 0);
        EXPECT_EQ(Newest(doc)->selection_saved, 1);
        // Both records carry the same group number, so a single undo empties the queue and
        // restores both pictures.
        undo(false);
        EXPECT_TRUE(emptyqueue(&doc->undo_queue));
        EXPECT_EQ(Get(doc->pd, 5, 5), 0x11u) << paged;
        EXPECT_EQ(Get(l->pd, 7, 7), 0x11u) << paged;
    }
    pool->close_temp_file();
    install_meta_undo_names(nullptr);
}

}  // namespace

namespace {

TEST_F(Performing, TheFirstLayerOfAListGoesBackInFront) {
    canvas* doc = Doc();
    layer* added = Layer(doc, 10, 10, 0);
    layer* above = Layer(doc, 10, 10, 0);
    ASSERT_TRUE(init_other_undo(doc, kUndoLayerAdded, 31, false));
    Newest(doc)->saved_neighbour = added;
    // No layer comes before the added one, so its place can only be told from the list itself.
    // Redo must put it ahead of the other layer rather than append it.
    undo(false);
    EXPECT_EQ(Count(&doc->children), 1);
    redo();
    EXPECT_EQ(cruiser::FromLink(doc->children.next), added);
    EXPECT_EQ(cruiser::FromLink(added->link.next), above);
}

}  // namespace

namespace {

// Records keep the low 16 bits of a group number, and 0 there means ungrouped.
TEST_F(Performing, GroupNumbersPastSixteenBitsStillGroup) {
    canvas* doc = Doc(240, 240, 0x11);
    const long saved = CMetaUndo::mGroupCount;
    CMetaUndo::mGroupCount = 65535;
    {
        CMetaUndo group(doc, 3);
        // The number after 65535 is 65536, whose low 16 bits are 0 and would read as ungrouped. It
        // is passed over, and 65537 is kept in a record as 65537 - 65536 = 1.
        EXPECT_EQ(doc->getMetaUndoGroup(), 65537);
        Paint(doc, doc, 0x22);
        Paint(doc, doc, 0x33);
    }
    EXPECT_EQ(Newest(doc)->group, 1);
    undo(false);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    // The counter is shared by all groups, so its earlier value is put back for the tests that
    // follow.
    CMetaUndo::mGroupCount = saved;
}

}  // namespace

namespace {
// The hook hands out this array itself, so undo can both read the point and write it back in
// place.
SInt32 gRubberLast[2] = {0, 0};
}  // namespace

// The point a straight-line sequence goes on from comes back with the stroke it undoes, on the
// canvas and on a layer alike, and goes forward again with redo.
TEST_F(Performing, TheStraightLineSequencesLastPointIsKeptInUndo) {
    UndoServices s = undo_services();
    s.rubberlast = [] { return gRubberLast; };
    install_undo_services(&s);
    for (bool onLayer : {false, true}) {
        canvas* doc = Doc(100, 100, 0x11);
        picture* target = onLayer ? static_cast<picture*>(Layer(doc, 50, 50, 0x11)) : doc;
        gRubberLast[0] = 10 << 16;
        gRubberLast[1] = 20 << 16;
        Paint(doc, target, 0x22);
        // Paint saved the point 10, 20 when it opened its record; this stands for the end of the
        // stroke at 30, 40. Undo swaps the two, so the record holds 30, 40 for redo.
        gRubberLast[0] = 30 << 16;
        gRubberLast[1] = 40 << 16;
        undo(false);
        EXPECT_EQ(gRubberLast[0], 10 << 16) << onLayer;
        EXPECT_EQ(gRubberLast[1], 20 << 16) << onLayer;
        redo();
        EXPECT_EQ(gRubberLast[0], 30 << 16) << onLayer;
        EXPECT_EQ(gRubberLast[1], 40 << 16) << onLayer;
    }
}

namespace {
// The value -1 means that the hook was not called since the last reset.
short gPathMode = -1;
int gDeselections = 0;
}  // namespace

// Undoing a layer lifted out of a selection brings the selection back in the mask: a
// rectangular one takes the mask's bounds and painting is limited through its inside, unless a
// drawing mode is on already or there is no selection in the mask.
TEST_F(Performing, UndoingALiftedLayerLimitsPaintingToTheSelectionAgain) {
    UndoServices s = undo_services();
    s.set_path_mode = [](short mode) { gPathMode = mode; };
    install_undo_services(&s);
    struct Case {
        const char* name;
        UInt8 traced, mask_only, mode_on, rectangle;
        bool follows;
    };
    for (const Case& c : {Case{"traced paths, a rectangle", 1, 0, 0, 1, true},
                          Case{"a mask without paths", 0, 1, 0, 0, true},
                          Case{"a drawing mode on", 1, 0, 1, 1, false},
                          Case{"no selection in the mask", 0, 0, 0, 1, false}}) {
        SCOPED_TRACE(c.name);
        canvas* doc = Doc();
        layer* lifted = Layer(doc, 10, 10, 0);
        ASSERT_TRUE(init_other_undo(doc, kUndoPixelsLayerAdded, 1, false));
        Newest(doc)->saved_neighbour = lifted;
        doc->selection_flags[kSelMarqueeTraced] = c.traced;
        doc->selection_flags[kSelMaskWithoutPaths] = c.mask_only;
        doc->selection_flags[kSelDrawModeOn] = c.mode_on;
        doc->selection_state = c.rectangle;
        doc->mask_rect = {1, 2, 30, 40};
        doc->selection_rect = {0, 0, 10, 10};
        gPathMode = -1;
        undo(false);
        EXPECT_EQ(Count(&doc->children), 0);
        EXPECT_EQ(gPathMode, c.follows ? 2 : -1);
        // Setting the mode and taking the rectangle are separate. Without paths the mode is set to
        // 2, but selection_state is 0 and the rectangle keeps its right edge at 10. For a
        // rectangle it takes over the mask's bounds, top 1 and right 40.
        const bool takes_mask = c.follows && c.rectangle;
        EXPECT_EQ(doc->selection_rect.right, takes_mask ? 40 : 10);
        EXPECT_EQ(doc->selection_rect.top, takes_mask ? 1 : 0);
        dispose_undo_queue(&doc->redo_queue);
    }
}

// Undoing an operation deselects every layer but the one it makes current, or keeps the
// selection of a text layer being edited; redoing it deselects nothing.
TEST_F(Performing, UndoingAnOperationDeselectsTheLayersButATextLayer) {
    UndoServices s = undo_services();
    // Clears every layer, the current one included. That l is still selected afterwards shows that
    // undo selects it again after this call and not before.
    s.deselect_all_layers = [] {
        ++gDeselections;
        for (queue* q = canvas::main_buffer->children.next; q != &canvas::main_buffer->children;
             q = q->next)
            cruiser::FromLink(q)->selected = 0;
    };
    install_undo_services(&s);
    for (const short current_kind : {short(kCruiserPicture), short(kCruiserText)}) {
        SCOPED_TRACE(current_kind);
        canvas* doc = Doc();
        layer* l = Layer(doc, 10, 10, 0);
        layer* other = Layer(doc, 10, 10, 0);
        doc->floating_picture = l;
        l->selected = other->selected = 1;
        ASSERT_TRUE(init_operations_undo(94, doc));
        ASSERT_TRUE(add_undo_trans(l, 3, 4));
        done_with_undo();
        // Changed after the record is closed, so that just the undo sees a text layer. The object
        // is still a plain picture layer, and its kind is set back before it is disposed.
        l->kind = current_kind;
        gDeselections = 0;
        undo(false);
        EXPECT_EQ(gDeselections, current_kind == kCruiserText ? 0 : 1);
        EXPECT_EQ(doc->floating_picture, l);
        EXPECT_TRUE(l->selected);
        EXPECT_EQ(other->selected, current_kind == kCruiserText ? 1 : 0);
        gDeselections = 0;
        redo();
        EXPECT_EQ(gDeselections, 0);
        l->kind = kCruiserPicture;
    }
}

// Undoing a resampling gives the document the selection rectangle of its size then, a layer
// its bounds as its rectangle, and a group the bounds of its members then.
TEST_F(Performing, UndoingAResamplingBringsBackTheRectanglesOfThatSize) {
    canvas* doc = Doc(240, 240, 0x11);
    auto* g = new cruiser_group;
    g->kind = kCruiserGroup;
    doc->AppendChild(g);
    layer* l = make_picture_scrap(20, 20, 0x11);
    g->AppendChild(l);
    l->bounds = {0, 0, 20, 20};
    compute_group_rect(g);
    ASSERT_TRUE(init_other_undo(doc, 22, 1, false));
    undo_stack_entry* e = Newest(doc);
    // Makes a swap such as a resampling leaves. Only the bounds may differ from the picture's
    // present state; height, width and origin are taken as they are, so the checks on rectangles
    // depend on the bounds alone.
    auto keep = [&](picture* p, const Rect& bounds) {
        picture_data_swap* s = new_picture_data_swap();
        s->resized = 1;
        s->picture = p;
        s->height = p->height;
        s->width = p->width;
        s->bounds = bounds;
        s->origin_h = p->origin_h;
        s->origin_v = p->origin_v;
        picture_database::new_database(s->color, p, p->width, p->height, p->pd);
        insqueue(e->picture_swaps.previous, &s->link);
        return s;
    };
    // The order of the swaps in the record is the order of these calls, first the document and
    // then the layer.
    keep(doc, doc->bounds)->selection_rect = {1, 2, 3, 4};  // as it was before
    keep(l, Rect{0, 0, 10, 10});                            // the layer was smaller
    done_with_undo();
    doc->selection_rect = {2, 4, 6, 8};
    undo(false);
    EXPECT_EQ(doc->selection_rect.right, 4);
    EXPECT_EQ(l->selection_rect.bottom, 10);
    // The record has no swap for the group. Its bounds must be computed again from its member
    // after that has changed, which gives 10 after undo and 20 after redo.
    EXPECT_EQ(g->bounds.bottom, 10);
    redo();
    EXPECT_EQ(doc->selection_rect.right, 8);
    EXPECT_EQ(l->selection_rect.bottom, 20);
    EXPECT_EQ(g->bounds.bottom, 20);
    dispose_undo_queue(&doc->undo_queue);
}

// A record of a shape's attributes exchanges them both ways.
TEST_F(Performing, AShapesAttributesAreExchanged) {
    canvas* doc = Doc();
    auto* sh = new shape;
    sh->kind = kCruiserShape;
    doc->AppendChild(sh);
    sh->stroke_width = 0x50000;
    sh->fill_color = 0x112233;
    ASSERT_TRUE(init_other_undo(doc, 32, 1, false));
    // Copies the attributes into the record that is open at this moment, so it has to come before
    // they are changed. From then on the two sets are swapped: width 0x50000 and colour 0x112233
    // against 0x10000 and 0x445566.
    ASSERT_TRUE(add_shape_attr_swap(sh));
    done_with_undo();
    sh->stroke_width = 0x10000;
    sh->fill_color = 0x445566;
    undo(false);
    EXPECT_EQ(sh->stroke_width, 0x50000);
    EXPECT_EQ(sh->fill_color, 0x112233u);
    redo();
    EXPECT_EQ(sh->stroke_width, 0x10000);
    EXPECT_EQ(sh->fill_color, 0x445566u);
    dispose_undo_queue(&doc->undo_queue);
}

namespace {
int gMasksMade = 0, gMasksApplied = 0, gMasksDestroyed = 0, gInvalidated = 0;
}  // namespace

// An applied layer mask is made again from the layer's transparency by undo and applied again
// by redo, the record keeping no mask that the layer's stands for; where none can be made, the
// record keeps the mask it holds.
TEST_F(Performing, AnAppliedLayerMaskIsMadeAgainAndAppliedAgain) {
    auto* const kept = reinterpret_cast<layer_mask*>(0x1000);  // the mask that was applied
    auto* const made = reinterpret_cast<layer_mask*>(0x2100);
    for (const bool can_make : {true, false}) {
        SCOPED_TRACE(can_make ? "a mask made" : "none made");
        UndoServices s = undo_services();
        s.layer_mask_from_transparency = [](canvas*, cruiser* l) {
            ++gMasksMade;
            // Each mask gets an address of its own, 0x2100 for the first and 0x2200 for the
            // second, so the test can tell which one is where. No memory lies behind them, and
            // they are compared but not read.
            l->mask = reinterpret_cast<layer_mask*>(std::uintptr_t(0x2000 + 0x100 * gMasksMade));
        };
        if (!can_make) s.layer_mask_from_transparency = nullptr;
        s.apply_layer_mask = [](cruiser* l) {
            EXPECT_TRUE(l->mask);
            ++gMasksApplied;
        };
        s.destroy_layer_mask = [](layer_mask*) { ++gMasksDestroyed; };
        install_undo_services(&s);
        gMasksMade = gMasksApplied = gMasksDestroyed = 0;
        canvas* doc = Doc();
        layer* l = Layer(doc, 10, 10, 0x11);
        ASSERT_TRUE(init_other_undo(doc, 38, 1, false));
        undo_stack_entry* e = Newest(doc);
        e->saved_layer = l;
        e->saved_layer_mask = kept;
        done_with_undo();
        undo(false);
        EXPECT_EQ(l->mask, can_make ? made : nullptr);
        EXPECT_EQ(gMasksDestroyed, can_make ? 1 : 0);  // applied already, it goes
        // With a mask made, undo destroys the applied one and empties the record. Redo applies
        // 0x2100 and moves it into the record, and the next undo makes 0x2200 and destroys 0x2100,
        // hence the counts of 2. With no mask made, the record keeps its own throughout and
        // nothing is applied or destroyed.
        EXPECT_EQ(e->saved_layer_mask, can_make ? nullptr : kept);
        redo();
        EXPECT_EQ(gMasksApplied, can_make ? 1 : 0);
        EXPECT_EQ(l->mask, nullptr);
        EXPECT_EQ(e->saved_layer_mask, can_make ? made : kept);
        undo(false);
        EXPECT_EQ(gMasksMade, can_make ? 2 : 0);
        EXPECT_EQ(gMasksDestroyed, can_make ? 2 : 0);
        // The made-up addresses are taken out of the layer and the record, so that disposing of
        // either does not treat them as masks.
        l->mask = nullptr;
        e->saved_layer_mask = nullptr;
        dispose_undo_queue(&doc->redo_queue);
    }
}

// A layer mask record redraws the layer also when it exchanges no pixels.
TEST_F(Performing, ALayerMaskRecordWithoutPixelsStillRedrawsTheLayer) {
    DocumentServices d = document_services();
    d.inval_back = [](canvas*, cruiser* above, Rect*, bool, bool) {
        if (!above) ++gInvalidated;  // the document's own area, not a layer's
    };
    install_document_services(&d);
    canvas* doc = Doc();
    layer* l = Layer(doc, 10, 10, 0x11);
    ASSERT_TRUE(init_layer_mask_undo(doc, l, 1));
    // Removes the pixel copy, so that just the mask is left to exchange. The redraw must not
    // depend on pixels having been swapped.
    RIP_dispose_database(Newest(doc)->mask_layer_pixels);
    done_with_undo();
    // Opening and closing the record may redraw as well, so the count begins at the undo.
    gInvalidated = 0;
    undo(false);
    EXPECT_EQ(gInvalidated, 1);
}
