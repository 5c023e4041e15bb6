#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "UndoFixture.h"
#include "document/undo/UndoStore.h"
#include "platform/core/Ticks.h"
#include "tests/support/platform/TickClock.h"

namespace {

using UndoPool = UndoTest;

// Opens n kind-29 records in doc, each one tick older than the next.
void Open(canvas* doc, int n, UInt32 first_tick) {
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(init_other_undo(doc, kUndoNothing, short(i), false));
        newest_entry(&doc->undo_queue)->tick = first_tick + UInt32(i);
    }
}

TEST_F(UndoPool, OneLevelReusesTheOnlyRecordAcrossDocuments) {
    redo_max_undo_vector(1);
    canvas* a = Doc();
    Open(a, 1, 1);
    undo_stack_entry* only = Newest(a);
    canvas* b = Doc();
    Open(b, 1, 2);
    EXPECT_EQ(Newest(b), only);
    EXPECT_TRUE(emptyqueue(&a->undo_queue));
    EXPECT_EQ(Count(&b->undo_queue), 1);
}

TEST_F(UndoPool, TheOldestRecordOfAnyListIsReusedFirst) {
    canvas* a = Doc();
    Open(a, 16, 100);
    canvas* b = Doc();
    Open(b, 16, 10);  // older ticks although opened later
    undo_stack_entry* oldest = undo_entry_of(b->undo_queue.previous);
    EXPECT_EQ(undo_steps_in_use(), kUndoPoolSize);
    undo_stack_entry* e = alloc_undo_stack_entry();
    EXPECT_EQ(e, oldest);
    EXPECT_EQ(Count(&b->undo_queue), 15);
    EXPECT_EQ(Count(&a->undo_queue), 16);
    dispose_undo_stack_entry(e);
}

// Setting the levels makes no pool (start-up sets them before any document is open, and the
// pool's records are over a megabyte), and the levels set before it is made hold for it.
TEST_F(UndoPool, LevelsSetBeforeThePoolIsMadeHoldForIt) {
    dispose_undo_vector();
    redo_max_undo_vector(2);
    EXPECT_EQ(undo_vector, nullptr);
    EXPECT_EQ(undo_steps_in_use(), 0);
    EXPECT_FALSE(dispose_oldest_undo());
    canvas* a = Doc();
    Open(a, 3, 1);
    ASSERT_NE(undo_vector, nullptr);
    EXPECT_EQ(max_undo_vector, 2);
    EXPECT_EQ(undo_steps_in_use(), 2);
    EXPECT_EQ(Count(&a->undo_queue), 2);
}

// Opens one step of n records in doc, one tick apart from first_tick, under meta-undo group g.
void OpenStep(canvas* doc, int n, UInt32 first_tick, long g) {
    doc->setMetaUndoGroup(g);
    Open(doc, n, first_tick);
    doc->setMetaUndoGroup(0);
}

// The levels count steps (one meta-undo group of records is one), and the oldest step goes whole
// once a new one would pass them; a record joining the newest step frees nothing.
TEST_F(UndoPool, LevelsCountStepsAndTheOldestStepGoesWhole) {
    redo_max_undo_vector(3);
    canvas* a = Doc();
    canvas* b = Doc();
    OpenStep(a, 5, 10, 7);  // a flip over five layers
    OpenStep(b, 1, 20, 0);
    OpenStep(a, 4, 30, 8);
    EXPECT_EQ(undo_steps_in_use(), 3);
    EXPECT_EQ(Count(&a->undo_queue), 9);
    OpenStep(a, 3, 40, 8);  // joins the newest step
    EXPECT_EQ(Count(&a->undo_queue), 12);
    EXPECT_EQ(undo_steps_in_use(), 3);

    OpenStep(b, 1, 50, 0);  // a fourth step: the five-record one goes, nothing else
    EXPECT_EQ(undo_steps_in_use(), 3);
    EXPECT_EQ(Count(&a->undo_queue), 7);
    EXPECT_EQ(Count(&b->undo_queue), 2);
    for (queue* q = a->undo_queue.next; q != &a->undo_queue; q = q->next)
        EXPECT_EQ(undo_entry_of(q)->group, 8);

    redo_max_undo_vector(1);  // fewer levels free the oldest steps whole
    EXPECT_EQ(undo_steps_in_use(), 1);
    EXPECT_TRUE(emptyqueue(&a->undo_queue));
    EXPECT_EQ(Count(&b->undo_queue), 1);
    EXPECT_EQ(Count(&undo_free_list), kUndoRecordCount - 1);
}

// A step bigger than the free records takes them from older steps first, and from itself (its
// oldest record) only once it holds them all.
TEST_F(UndoPool, AStepOfMoreRecordsThanAreFreeTakesOlderStepsFirst) {
    redo_max_undo_vector(2);
    canvas* a = Doc();
    OpenStep(a, 3, 1, 4);
    OpenStep(a, kUndoRecordCount + 3, 10, 9);
    ASSERT_EQ(Count(&a->undo_queue), kUndoRecordCount);
    for (queue* q = a->undo_queue.next; q != &a->undo_queue; q = q->next)
        EXPECT_EQ(undo_entry_of(q)->group, 9);
    EXPECT_EQ(undo_entry_of(a->undo_queue.previous)->tick, 13u);  // its own oldest three went
}

// The tile store's request frees the oldest step whole, but a step holding its list's newest
// record may still be filling and loses only the record asked for.
TEST_F(UndoPool, AMemoryRequestFreesAWholeStepButOnlyARecordOfTheNewest) {
    TestSetTickCount(100);  // every record below is older than now
    canvas* a = Doc();
    OpenStep(a, 3, 1, 5);
    OpenStep(a, 3, 10, 6);
    for (queue* q = a->undo_queue.next; q != &a->undo_queue; q = q->next)
        undo_entry_of(q)->target_layer = reinterpret_cast<picture*>(a);  // only compared
    EXPECT_TRUE(dispose_oldest_undo());
    EXPECT_EQ(Count(&a->undo_queue), 3);
    EXPECT_TRUE(dispose_oldest_undo());
    EXPECT_EQ(Count(&a->undo_queue), 2);
    for (queue* q = a->undo_queue.next; q != &a->undo_queue; q = q->next)
        undo_entry_of(q)->target_layer = nullptr;
    TestUseRealClock();
}

TEST_F(UndoPool, ShrinkingFreesTheOldestAndBadLevelsChangeNothing) {
    canvas* a = Doc();
    Open(a, 32, 1);
    redo_max_undo_vector(1);
    EXPECT_EQ(max_undo_vector, 1);
    ASSERT_EQ(Count(&a->undo_queue), 1);
    EXPECT_EQ(Newest(a)->name_token, 31);  // the newest stays
    EXPECT_EQ(Count(&undo_free_list), kUndoRecordCount - 1);

    redo_max_undo_vector(4);
    EXPECT_EQ(max_undo_vector, 4);
    Open(a, 4, 100);
    EXPECT_EQ(Count(&a->undo_queue), 4);
    for (short bad : {short(0), short(33), short(-1)}) {
        redo_max_undo_vector(bad);
        EXPECT_EQ(max_undo_vector, 4);
    }
}

TEST_F(UndoPool, SettingsLevelsAreClampedAndBelowOneCountsAsMissing) {
    struct Case {
        int stored;  // -1: no record
        short levels;
    };
    for (Case c : {Case{-1, 32}, Case{0, 32}, Case{1, 1}, Case{7, 7}, Case{32, 32}, Case{33, 32},
                   Case{255, 32}}) {
        const UInt8 byte = UInt8(c.stored);
        EXPECT_EQ(undo_levels_from_setting(c.stored < 0 ? nullptr : &byte, c.stored < 0 ? 0 : 1),
                  c.levels)
            << c.stored;
    }
    // A record of another size than its one byte is none.
    const UInt8 two[2] = {10, 0};
    EXPECT_EQ(undo_levels_from_setting(two, 2), 32);
}

TEST_F(UndoPool, APoolWithoutLevelsNeverHandsOutItsListHead) {
    dispose_undo_vector();
    max_undo_vector = 0;  // as a settings value of 0 used to leave it
    undo_stack_entry* e = alloc_undo_stack_entry();
    EXPECT_NE(reinterpret_cast<queue*>(e), &undo_free_list);
    EXPECT_GE(e, undo_vector);
    EXPECT_LT(e, undo_vector + kUndoRecordCount);
    EXPECT_GE(max_undo_vector, 1);
    dispose_undo_stack_entry(e);
}

TEST_F(UndoPool, ReclaimTakesTheOldestUnprotectedRecordWithATarget) {
    canvas* a = Doc();
    Open(a, 3, 0);
    undo_stack_entry* oldest = undo_entry_of(a->undo_queue.previous);
    undo_stack_entry* middle = undo_entry_of(oldest->link.previous);
    undo_stack_entry* newest = Newest(a);
    oldest->is_protected = 1;
    middle->target_layer = nullptr;
    middle->tick = 0;            // tick counts start at 1: both are older than now
    newest->tick = TickCount();  // opened in this tick
    EXPECT_FALSE(dispose_oldest_undo());
    oldest->is_protected = 0;
    EXPECT_TRUE(dispose_oldest_undo());
    EXPECT_EQ(Count(&a->undo_queue), 2);
    EXPECT_EQ(undo_entry_of(a->undo_queue.previous), middle);
}

TEST_F(UndoPool, NothingIsReclaimedWithoutAPool) {
    dispose_undo_vector();
    EXPECT_FALSE(dispose_oldest_undo());
}

TEST_F(UndoPool, DisposingAPluginLimitClearsIt) {
    canvas* a = Doc();
    Open(a, 2, 1);
    undo_plugin_limit = Newest(a);
    redo_plugin_limit = undo_entry_of(a->undo_queue.previous);
    undo_stack_entry* e = Newest(a);
    remqueue(&e->link);
    dispose_undo_stack_entry(e);
    EXPECT_EQ(undo_plugin_limit, nullptr);
    EXPECT_NE(redo_plugin_limit, nullptr);
    redo_plugin_limit = nullptr;
}

TEST_F(UndoPool, EnableStateFollowsTheCurrentDocument) {
    canvas* a = Doc();
    EXPECT_FALSE(check_last_undo(kUndoNothing, 0));
    Open(a, 1, 1);
    EXPECT_TRUE(g_UndoState.getValue());
    EXPECT_FALSE(g_RedoState.getValue());
    EXPECT_TRUE(check_last_undo(kUndoNothing, 0));
    EXPECT_FALSE(check_last_undo(kUndoNothing, 1));
    EXPECT_EQ(get_undo_checkpoint(), Newest(a));
    undo_stack_entry* e = Newest(a);
    remqueue(&e->link);
    insqueue(&a->redo_queue, &e->link);
    update_undo_redo_state();
    EXPECT_FALSE(g_UndoState.getValue());
    EXPECT_TRUE(g_RedoState.getValue());
    EXPECT_EQ(get_undo_checkpoint(), a);
}

// The tile store asks for undo records back when its paging file is full, and gets the slot of
// the oldest record's saved tile.
TEST_F(UndoPool, AFullPagingFileReclaimsTheOldestRecord) {
    canvas* a = Doc();
    ASSERT_TRUE(init_undo(a, false, 1, nullptr));
    undo_stack_entry* e = Newest(a);
    e->tick = 0;  // older than any tick count
    ASSERT_TRUE(e->ud.valid());
    ITile* t = RIP_load_tile(e->ud, 0, 0, true, false);
    ASSERT_NE(t, nullptr);
    t->RGetData()[1] = 1;
    // The record's tile takes the only usable slot of the paging file.
    TestSetPagingFileLimit(2 * kTileBytes);
    ASSERT_TRUE(pool->write_tile(t, e->ud->GetTileControl(0)));
    RIP_SetFreeMemoryRequestCallback(dispose_oldest_undo);

    IPictureDatabase* db = Make(240, 240);
    ITile* u = db->load_tile(0, 0, true, false);
    u->RGetData()[1] = 2;
    EXPECT_TRUE(pool->write_tile(u, db->GetTileControl(0)));
    EXPECT_FALSE(pool->GetTempFileOverflow());
    EXPECT_TRUE(emptyqueue(&a->undo_queue));
    EXPECT_FALSE(g_UndoState.getValue());
}

}  // namespace
