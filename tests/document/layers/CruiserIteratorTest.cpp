/*
 * Walks small layer stacks with CruiserIterator and with the functions that visit, count or query
 * layers. The shared stack has a group between two single layers, and a walk is usually turned
 * into a string of names, so one comparison checks order, nesting and what is left out. An
 * iterator is started on a list of children with a choice of groups and direction, then stepped
 * with the matching next_item or prev_item until it gives null.
 */
#include <string>

#include "document/DocumentFixture.h"
#include "document/layers/CruiserIterator.h"

namespace {

// A canvas holding image layer A, group G (open, members B and C) and text layer T.
class Walk : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(50, 50);
        A = Named(make_picture_scrap(5, 5, 0), "A");
        G = Named(new cruiser_group, "G");
        G->kind = kCruiserGroup;
        G->group_open = 1;
        B = Named(new shape, "B");
        C = Named(make_picture_scrap(5, 5, 0), "C");
        T = Named(new text_cruiser, "T");
        doc->AppendChild(A);
        doc->AppendChild(G);
        G->AppendChild(B);
        G->AppendChild(C);
        doc->AppendChild(T);
    }
    void TearDown() override {
        // Disposing the canvas takes its whole stack along, so the layers are not disposed one by
        // one.
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    template <class T>
    static T* Named(T* c, const char* n) {
        c->name = TKVStringUTF8(n);
        return c;
    }
    // Names and levels of a whole walk.
    static std::string Run(CruiserIterator& it, bool forward) {
        std::string out;
        // forward must match the direction the iterator was started with, since it picks the call
        // used to step.
        while (cruiser* c = forward ? it.next_item() : it.prev_item())
            out += std::string(c->name) + std::to_string(c->nest_level) + " ";
        return out;
    }
    canvas* doc;
    cruiser *A, *B, *C, *T;
    cruiser_group* G;
};

TEST_F(Walk, BothDirectionsWithAndWithoutGroups) {
    CruiserIterator it(&doc->children, false, true);
    EXPECT_EQ(Run(it, true), "A1 B2 C2 T1 ");
    it.Start(&doc->children, true, true);
    EXPECT_EQ(Run(it, true), "A1 G1 B2 C2 T1 ");
    it.Start(&doc->children, false, false);
    // G is not in this list, which is why the last walk below still shows its level as 1.
    for (cruiser* c : {A, B, C, T}) c->nest_level = 9;  // backward walks leave items' levels
    EXPECT_EQ(Run(it, false), "T9 C9 B9 A9 ");
    it.Start(&doc->children, true, false);
    EXPECT_EQ(Run(it, false), "T9 G1 C9 B9 A9 ");
}

TEST_F(Walk, PictureWithLayersComesBeforeThemForwardAndAfterThemBackward) {
    auto* inner = Named(new shape, "S");
    // An image layer can hold children as well, and it is returned even when groups are left out.
    static_cast<cruiser_group*>(A)->AppendChild(inner);
    CruiserIterator it(&doc->children, false, true);
    EXPECT_EQ(Run(it, true), "A1 S2 B2 C2 T1 ");
    it.Start(&doc->children, false, false);
    inner->nest_level = 0;
    std::string names;
    while (cruiser* c = it.prev_item()) names += std::string(c->name);
    EXPECT_EQ(names, "TCBSA");
    it.Start(&doc->children, true, false);
    names.clear();
    while (cruiser* c = it.prev_item()) names += std::string(c->name);
    // With groups included, A comes both before and after its child S, while G comes once, ahead
    // of its members.
    EXPECT_EQ(names, "TGCBASA");
}

TEST_F(Walk, EmptyListEndsAtOnce) {
    cruiser_group empty;
    CruiserIterator it(&empty.children, true, true);
    EXPECT_EQ(it.next_item(), nullptr);
    it.Start(&empty.children, true, false);
    EXPECT_EQ(it.prev_item(), nullptr);
}

TEST_F(Walk, SixteenthLevelGroupEndsTheWalk) {
    cruiser_group root;
    cruiser_group* g = &root;
    // Nests 16 groups one inside the other, with a shape in the innermost. Neither the sixteenth
    // group nor the shape is returned.
    for (int i = 0; i < 16; ++i) {
        auto* sub = new cruiser_group;
        sub->kind = kCruiserGroup;
        g->AppendChild(sub);
        g = sub;
    }
    g->AppendChild(new shape);
    for (bool forward : {true, false}) {
        CruiserIterator it(&root.children, true, forward);
        // The limit of 100 below stops the loop if a walk does not end by itself.
        int n = 0;
        while ((forward ? it.next_item() : it.prev_item()) && n < 100) ++n;
        EXPECT_EQ(n, 15) << forward;  // groups of levels 1 to 15, then the end
    }
}

TEST_F(Walk, EnclosingGroups) {
    G->group_open = 0;
    CruiserIterator it(&doc->children, true, false);
    it.prev_item();  // T
    EXPECT_EQ(it.find_enclosing_group(doc), doc);
    it.prev_item();  // G
    it.prev_item();  // C
    // The walk gave T, G, C, so it now stands inside G, although G is closed.
    EXPECT_EQ(it.find_enclosing_group(doc), G);
    EXPECT_EQ(it.find_enclosing_closed_group(nullptr), G);
    EXPECT_EQ(it.real_find_enclosing_group(doc, C), G);
    // Given a group, the search answers with that group itself; a layer outside the document gives
    // null.
    EXPECT_EQ(it.real_find_enclosing_group(doc, G), G);
    shape stray;
    EXPECT_EQ(it.real_find_enclosing_group(doc, &stray), nullptr);
}

// The visitor receives only the layer, so the names gather here and must be cleared before each
// walk.
std::string gVisited;
void Visit(cruiser* c) { gVisited += std::string(c->name); }

TEST_F(Walk, VisitorsAndCounts) {
    gVisited.clear();
    for_all_floaters_in_group(doc, Visit);
    EXPECT_EQ(gVisited, "ABCT");
    gVisited.clear();
    for_all_floaters_including_group(doc, Visit);
    EXPECT_EQ(gVisited, "AGBCT");

    B->selected = 1;
    G->selected = 1;
    gVisited.clear();
    for_all_selected_floaters(Visit);  // open group: its selected members
    EXPECT_EQ(gVisited, "B");
    EXPECT_EQ(count_selected_floaters(doc), 2);  // the group and its member, separately
    G->group_open = 0;
    gVisited.clear();
    for_all_selected_floaters(Visit);  // closed group: one unit
    EXPECT_EQ(gVisited, "G");
    EXPECT_EQ(count_selected_floaters(doc), 1);
    gVisited.clear();
    // The closed group counts as one unit here too, so B and C are not visited.
    for_all_floaters(Visit);
    EXPECT_EQ(gVisited, "AGT");

    T->flags |= kCruiserHidden;
    // With T hidden, A, B and C remain: members of a closed group are counted and the group itself
    // is not.
    EXPECT_EQ(count_visible_floaters(doc), 3);
}

TEST_F(Walk, StackQueries) {
    EXPECT_TRUE(document_contains_shapes(doc));
    // The query goes by kind and not by class, as B is still a shape object.
    B->kind = kCruiserText;  // text layers are not shapes
    EXPECT_FALSE(document_contains_shapes(doc));
    G->group_open = 0;
    A->selected = 1;
    EXPECT_TRUE(asf_are_real_pictures(doc));
    G->selected = 1;
    EXPECT_FALSE(asf_are_real_pictures(doc));  // its members are not all image layers
    // G is deselected first, so that T alone causes the next false.
    G->selected = 0;
    T->selected = 1;
    EXPECT_FALSE(asf_are_real_pictures(doc));
}

}  // namespace
