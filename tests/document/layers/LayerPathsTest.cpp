/*
 * Checks the text form of a layer selection in both directions: get_float_path writes the path of
 * what is selected, float_select_path selects from one. The fixture builds a small tree under a
 * plain group and collects alert numbers in a global list, so a test can compare both the
 * selection and the alerts. The last test goes through set_float_path, which takes no document and
 * so needs canvas::main_buffer set first.
 */
#include <gtest/gtest.h>

#include <vector>

#include <memory>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/LayerPaths.h"
#include "scripts/ScriptServices.h"

namespace {

// Global, so that the stop_alert lambda, which captures nothing, can reach it; SetUp empties it
// for each test.
std::vector<short> gAlerts;

// A group of three: back-most "b" (0), "m" a group holding "x" (front, 1) and "y" (back, 0)
// as number 2, and the front-most "f" (1).
class LayerPaths : public ::testing::Test {
protected:
    void SetUp() override {
        gAlerts.clear();
        ScriptServices s{};
        s.stop_alert = [](short n) { gAlerts.push_back(n); };
        install_script_services(&s);
        root.kind = kCruiserGroup;
        initqueue(&root.children);
        m = new cruiser_group;
        m->kind = kCruiserGroup;
        b = new cruiser;
        f = new cruiser;
        x = new cruiser;
        y = new cruiser;
        root.AppendChild(b);
        root.AppendChild(m);
        root.AppendChild(f);
        m->AppendChild(y);
        m->AppendChild(x);
    }
    void TearDown() override {
        // Each child is unlinked before it is disposed of, so the next pass reads a live head from
        // the ring.
        while (!emptyqueue(&root.children)) {
            cruiser* c = cruiser::FromLink(root.children.next);
            remqueue(&c->link);
            dispose_cruiser(c);
        }
        install_script_services(nullptr);
    }
    std::string PathOf() {
        // The buffer starts with other text, so only the return value tells whether a path was
        // written.
        char text[64] = "junk";
        return get_float_path(&root, text, sizeof text) ? text : "(none)";
    }

    cruiser_group root;
    cruiser_group* m;
    cruiser *b, *f, *x, *y;
};

TEST_F(LayerPaths, SelectedLayersWriteAPathThatSelectsThemAgain) {
    EXPECT_EQ(PathOf(), "(none)");
    b->selected = f->selected = 1;
    EXPECT_EQ(PathOf(), "/1,0");
    b->selected = f->selected = 0;
    // y is number 0 inside m, and m is number 2 in the root, which gives "/2/0".
    y->selected = 1;
    EXPECT_EQ(PathOf(), "/2/0");

    clear_all_selected(&root);
    ASSERT_TRUE(float_select_path(nullptr, &root, nullptr, "/2/1,0"));
    EXPECT_TRUE(x->selected && y->selected);
    EXPECT_FALSE(b->selected || f->selected);
    EXPECT_TRUE(m->group_open);
    ASSERT_TRUE(float_select_path(nullptr, &root, nullptr, "/0"));
    EXPECT_TRUE(b->selected);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(LayerPaths, AFaultyPathKeepsWhatItSelectedBeforeAndSaysWhy) {
    const struct {
        const char* path;
        std::vector<short> alerts;
    } cases[] = {
        {"1", {}},         // not a path
        {"/7", {245}},     // no such layer
        {"/1/0", {243}},   // the front-most layer is no group
        {"/1;0", {244}},   // an unexpected character
        {"/1,x", {}},      // "," without a number
    };
    for (const auto& c : cases) {
        gAlerts.clear();
        EXPECT_FALSE(float_select_path(nullptr, &root, nullptr, c.path)) << c.path;
        EXPECT_EQ(gAlerts, c.alerts) << c.path;
    }
    // The faulty paths above may have left layers selected, which would make the next check pass
    // by itself.
    clear_all_selected(&root);
    EXPECT_FALSE(float_select_path(nullptr, &root, nullptr, "/1,0,5"));
    EXPECT_TRUE(f->selected && b->selected);  // chosen before the fault
}

TEST_F(LayerPaths, SelectingByAPathReplacesTheSelectionAndMakesTheFirstLayerCurrent) {
    auto doc = std::make_unique<canvas>();
    cruiser* back = new cruiser;
    cruiser* front = new cruiser;
    doc->AppendChild(back);
    doc->AppendChild(front);
    canvas::main_buffer = doc.get();
    // The front layer is current beforehand, so finding back there afterwards shows that the path
    // changed it.
    set_floating_picture(doc.get(), front);
    ASSERT_TRUE(set_float_path("/0"));
    EXPECT_EQ(doc->floating_picture, back);
    EXPECT_TRUE(back->selected);
    EXPECT_FALSE(front->selected);
    ASSERT_TRUE(set_float_path(""));
    EXPECT_EQ(doc->floating_picture, nullptr);
    EXPECT_FALSE(back->selected || front->selected);
    // Both statics outlive doc, which is freed at the end of this test, and must not keep pointing
    // into it.
    canvas::main_buffer = nullptr;
    cruiser::active_cruiser = nullptr;
}

}  // namespace
