/*
 * Checks how layer objects are released and how the current layer is tracked. The disposal tests
 * lean on use_count and TestAllocatedBytes: letting go of a shared picture lowers its count and
 * the last holder frees it, while a group or compound shape takes along what it alone holds. The
 * later tests follow the active object, which is kept both in cruiser::active_cruiser and in the
 * document's floating_picture, and then look at nesting and ids.
 */
#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"

namespace {

using LayerObjects = DocumentTest;

TEST_F(LayerObjects, SharedPictureSurvivesUntilItsLastHolderLetsGo) {
    layer* p = make_picture_scrap(10, 10, 0);
    ASSERT_NE(p, nullptr);
    // Measured once the picture exists, so the last release must bring the total below this.
    const Size before = TestAllocatedBytes();
    p->use_count = 3;
    p->Dispose();
    p->Dispose();
    EXPECT_EQ(p->use_count, 1);
    EXPECT_EQ(TestAllocatedBytes(), before);  // nothing freed yet
    EXPECT_TRUE(p->pd.valid());
    dispose_picture(p);
    EXPECT_LT(TestAllocatedBytes(), before);
}

TEST_F(LayerObjects, GroupTakesItsSubtreeButASharedChildOnlyLosesAHolder) {
    auto* outer = new cruiser_group;
    outer->kind = kCruiserGroup;
    auto* inner = new cruiser_group;
    inner->kind = kCruiserGroup;
    outer->AppendChild(inner);
    inner->AppendChild(new shape);
    inner->AppendChild(new text_cruiser);
    layer* shared = make_picture_scrap(5, 5, 0);
    // One holder is the group and the other is this test, which keeps shared alive to be read
    // after the group has gone.
    shared->use_count = 2;
    outer->AppendChild(shared);

    dispose_cruiser(outer);
    EXPECT_EQ(shared->use_count, 1);
    EXPECT_EQ(shared->link.next, nullptr);  // unlinked from the group that went away
    dispose_picture_scrap(shared);
}

TEST_F(LayerObjects, FloatingLayerReleasesItsReferenceSourceAndOnlyIt) {
    layer* source = make_picture_scrap(8, 8, 0);
    source->use_count = 3;  // held by two transformed layers and its owner
    layer* floating = make_picture_scrap(8, 8, 0);
    floating->is_floating = 1;
    floating->ref_kind = 1;
    floating->ref_picture = source;
    layer* anchored = make_picture_scrap(8, 8, 0);
    anchored->ref_kind = 1;  // not floating: the source is not its to release
    anchored->ref_picture = source;
    dispose_picture(floating);
    EXPECT_EQ(source->use_count, 2);
    dispose_picture(anchored);
    EXPECT_EQ(source->use_count, 2);
    // anchored released nothing, so the count is set to 1 by hand; from 2, the dispose below would
    // only count down and free nothing.
    source->use_count = 1;
    dispose_picture(source);
}

TEST_F(LayerObjects, CompoundMembersGoWithTheirShape) {
    // Static because a local struct cannot use the function's ordinary variables.
    static int destroyed = 0;
    struct Counted : shape {
        ~Counted() override { ++destroyed; }
    };
    auto* s = new shape;
    auto* inner = new Counted;
    insqueue(s->members.previous, &inner->link);
    insqueue(inner->members.previous, &(new Counted)->link);
    insqueue(s->members.previous, &(new Counted)->link);
    // A static total would carry over if the test ran again in the same process.
    destroyed = 0;
    dispose_cruiser(s);
    // inner, the member inside it and the second direct member make 3; s is a plain shape and is
    // not counted.
    EXPECT_EQ(destroyed, 3);
}

// There is no value to compare: the test passes if all three calls return.
TEST_F(LayerObjects, NullIsNothingToDispose) {
    dispose_cruiser(nullptr);
    dispose_picture(nullptr);
    dispose_picture_scrap(nullptr);
}

TEST_F(LayerObjects, EmbeddedCloneSourceRefreshesItsCategoryWhenItGoes) {
    // The recorder has to be in place before the dispose, or the category update would not reach
    // calls.categories.
    InstallRecorder();
    layer* l = make_picture_scrap(4, 4, 0);
    l->flags |= kCruiserCloneSource;
    dispose_picture(l);
    EXPECT_EQ(calls.categories, std::vector<short>{kCloneSourceUpdateCategory});
    // Cleared so that the layer without the flag is judged alone.
    calls.categories.clear();
    dispose_picture(make_picture_scrap(4, 4, 0));
    EXPECT_TRUE(calls.categories.empty());
}

TEST_F(LayerObjects, CachedRenderingGoesWithItsObject) {
    auto* s = new shape;
    const Size before = TestAllocatedBytes();
    s->cached_picture = make_picture_scrap(300, 300, 0);
    ASSERT_GT(TestAllocatedBytes(), before);
    dispose_cruiser(s);
    // s is gone as well, yet the total equals the one taken while it existed, so the figure covers
    // the picture's memory and not the shape object.
    EXPECT_EQ(TestAllocatedBytes(), before);
}

TEST_F(LayerObjects, CacheIsDirtyWhileThereIsNoCachedRendering) {
    text_cruiser t;
    EXPECT_TRUE(t.GetCacheDirty());
    EXPECT_EQ(t.cache_dirty, 1);
    // The stored flag alone does not decide the answer: without a cached picture, GetCacheDirty
    // reports true even after this.
    t.SetCacheDirty(false);
    EXPECT_TRUE(t.GetCacheDirty());  // still nothing cached
}

TEST_F(LayerObjects, ActiveObjectAndTheDocumentsCurrentLayer) {
    canvas* c = Current(20, 20);
    auto* l = make_picture_scrap(5, 5, 0);
    c->AppendChild(l);
    set_active_cruiser(l);
    EXPECT_EQ(c->floating_picture, l);
    set_active_cruiser(c);
    EXPECT_EQ(cruiser::active_cruiser, c);
    EXPECT_EQ(c->floating_picture, nullptr);
    // Only the document's field changes here, so c stays the active object until
    // reset_active_cruiser takes the layer from that field.
    c->floating_picture = l;
    reset_active_cruiser();
    EXPECT_EQ(cruiser::active_cruiser, l);
    dispose_picture(c);
}

// The document keeps copies of its current layer's transparency settings; making the document
// itself current, by null or by naming it, takes them back, and making a layer current leaves
// them to the caller that copies the layer's own.
TEST_F(LayerObjects, TheDocumentMadeCurrentDropsItsCopiesOfALayersTransparencySettings) {
    canvas* c = Current(20, 20);
    auto* l = make_picture_scrap(5, 5, 0);
    c->AppendChild(l);
    for (const bool by_name : {false, true}) {
        SCOPED_TRACE(by_name ? "the document named" : "none");
        // Set again on each pass, as a pass ends with both cleared.
        c->mask_used = c->mask_inverted = 1;
        set_floating_picture(c, l);
        EXPECT_EQ(c->floating_picture, l);
        EXPECT_EQ(l->selected, 1);
        EXPECT_EQ(c->mask_used, 1);
        EXPECT_EQ(c->mask_inverted, 1);
        set_floating_picture(c, by_name ? static_cast<cruiser*>(c) : nullptr);
        EXPECT_EQ(c->floating_picture, nullptr);
        EXPECT_EQ(cruiser::active_cruiser, c);
        EXPECT_EQ(c->mask_used, 0);
        EXPECT_EQ(c->mask_inverted, 0);
    }
    dispose_picture(c);
}

TEST_F(LayerObjects, TopLevelMeansDirectChild) {
    cruiser_group g;
    auto* sub = new cruiser_group;
    sub->kind = kCruiserGroup;
    auto* grandchild = new shape;
    sub->AppendChild(grandchild);
    g.AppendChild(sub);
    EXPECT_TRUE(at_top_level(&g, sub));
    // grandchild is in g's tree, but its parent is sub, so being somewhere below g is not enough.
    EXPECT_FALSE(at_top_level(&g, grandchild));
}

TEST_F(LayerObjects, UniqueIdsAreDecimalAndDistinct) {
    shape a, b;
    EXPECT_NE(std::string(a.unique_id), std::string(b.unique_id));
    // npos means that no character other than 0 to 9 was found.
    EXPECT_EQ(std::string(a.unique_id).find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
