// Selected layers copied into another document, as a layer drag released over its window does.
#include "window/document/LayerCopy.h"

#include <gtest/gtest.h>

#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "window/frame/FrameFixture.h"

namespace {

// Puts layers straight into a document's list, so a test can set up both documents before the copy
// and compare their layer and undo counts after it.
class LayerCopy : public FrameTest {
protected:
    // An image layer over r of c, on top of its list.
    static layer* AddLayer(canvas* c, Rect r, bool selected) {
        layer* l = make_floating_picture(c, &r, 0xFF000000);
        if (!l) return nullptr;
        l->bounds = r;
        l->selected = selected ? 1 : 0;
        // The list runs from bottom to top, so linking after its last entry puts the layer on top.
        // No undo step is recorded this way, which the undo counts in the tests rely on.
        insqueue(c->children.previous, &l->link);
        return l;
    }
    static long Count(canvas* c) { return countqueue(&c->children); }
    // Needs at least one layer, since an empty list has no layer link to convert.
    static cruiser* Top(canvas* c) { return cruiser::FromLink(c->children.previous); }
};

}  // namespace

TEST_F(LayerCopy, SelectedLayersArriveOnTopAtTheirPlaceEachOneUndoStep) {
    canvas* from = NewDocument(200, 150);
    canvas* to = NewDocument(300, 200);
    ASSERT_TRUE(from && to);
    layer* a = AddLayer(from, {10, 20, 40, 60}, true);
    ASSERT_NE(AddLayer(from, {50, 50, 70, 90}, false), nullptr);
    layer* b = AddLayer(from, {80, 30, 100, 50}, true);
    // Selected beforehand, so that the test can see the copy clear the destination's old
    // selection.
    layer* own = AddLayer(to, {0, 0, 30, 30}, true);
    ASSERT_TRUE(a && b && own);
    canvas::main_buffer = from;
    copy_all_selected_floaters(from, to);
    // One layer of its own plus two copies; the unselected source layer stays behind.
    ASSERT_EQ(Count(to), 3);
    EXPECT_FALSE(own->selected);
    cruiser* top = Top(to);
    // The arrival is a new layer, not b moved over. Rect starts with top and left, so b at {80,
    // 30, ...} must show up with left 30 and top 80.
    EXPECT_NE(top, b);
    EXPECT_TRUE(top->selected);
    EXPECT_EQ(to->floating_picture, top);
    EXPECT_EQ(top->bounds.left, 30);
    EXPECT_EQ(top->bounds.top, 80);
    EXPECT_EQ(Count(from), 3);
    // Two steps for two copies, all in the destination; the source keeps its three layers and
    // records nothing.
    EXPECT_EQ(countqueue(&to->undo_queue), 2);
    EXPECT_EQ(countqueue(&from->undo_queue), 0);
    // Undone in the destination, the copies go one step at a time.
    canvas::main_buffer = to;
    undo(false);
    EXPECT_EQ(Count(to), 2);
    undo(false);
    EXPECT_EQ(Count(to), 1);
    EXPECT_EQ(Top(to), own);
}

TEST_F(LayerCopy, TheSameDocumentOrNoneCopiesNothing) {
    canvas* doc = NewDocument(200, 150);
    ASSERT_NE(doc, nullptr);
    // The layer is selected, so a call that wrongly went ahead would raise the count above 1 or
    // leave an undo step.
    ASSERT_NE(AddLayer(doc, {10, 20, 40, 60}, true), nullptr);
    canvas::main_buffer = doc;
    copy_all_selected_floaters(doc, doc);
    copy_all_selected_floaters(doc, nullptr);
    copy_all_selected_floaters(nullptr, doc);
    EXPECT_EQ(Count(doc), 1);
    EXPECT_EQ(countqueue(&doc->undo_queue), 0);
}
