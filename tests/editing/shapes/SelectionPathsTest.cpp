#include "editing/shapes/SelectionPaths.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "document/layers/LayerPaths.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeWalker.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

using namespace shape_maker;

// A document of three layers: 0 a triangle, 1 an open group holding two triangles and a shape
// with a hole, 2 a closed group holding a triangle.
class SelectionPaths : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        doc = Current(100, 100, 0x00FFFFFF);
        first = Polygon({{1, 1}, {9, 1}, {9, 9}});
        doc->AppendChild(first);
        open = make_empty_cruiser_group(nullptr, TKVStringUTF8("Open"));
        open->group_open = 1;
        doc->AppendChild(open);
        for (int i = 0; i < 2; ++i) open->AppendChild(Polygon({{20, 20}, {30, 20}, {30, 30}}));
        holed = WithMember(Oval(50, 50, 20, 20), Oval(50, 50, 5, 5));
        open->AppendChild(holed);
        closed = make_empty_cruiser_group(nullptr, TKVStringUTF8("Closed"));
        doc->AppendChild(closed);
        hidden = Polygon({{60, 60}, {70, 60}, {70, 70}});
        closed->AppendChild(hidden);
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    cruiser* Child(cruiser_group* g, int k) {
        queue* q = g->children.next;
        while (k-- > 0) q = q->next;
        return cruiser::FromLink(q);
    }
    // Which layers are selected, as letters of their places: "f o0 o1 h c c0 ".
    std::string Selected() {
        std::string out;
        const std::pair<cruiser*, const char*> all[] = {{first, "f"}, {open, "o"}, {Child(open, 0), "o0"},
                                                        {Child(open, 1), "o1"}, {holed, "h"}, {closed, "c"},
                                                        {hidden, "c0"}};
        for (const auto& [c, name] : all)
            if (c->selected) out += std::string(name) + (c == doc->floating_picture ? "# " : " ");
        return out;
    }
    canvas* doc = nullptr;
    shape* first = nullptr;
    cruiser_group* open = nullptr;
    shape* holed = nullptr;
    cruiser_group* closed = nullptr;
    shape* hidden = nullptr;
};

// Each selection writes its path, and reading the path back after deselecting everything
// restores the same layers and the same current layer.
TEST_F(SelectionPaths, ItemPathsNameTheSelectedLayersAndPutThemBack) {
    struct Case {
        std::vector<std::pair<int, int>> selected;  // (top index, member index or -1)
        int current;                                // index into selected, or -1
        const char* path;
        const char* read;  // what reading it selects; the first selected becomes current
    };
    const Case cases[] = {
        {{}, -1, "~~", ""},
        {{{1, -1}}, 0, "(1#)~~", "o# "},
        {{{1, 2}}, -1, "(1*(2))~", "h# "},
        {{{0, -1}, {1, 0}, {1, 2}}, 1, "(0,1*(0#,2))~~", "f o0# h "},
        // A closed group's members are not named, only the group when it is selected itself.
        {{{2, 0}}, -1, "~~", ""},
        {{{2, -1}, {2, 0}}, 0, "(2#)~~", "c# "},
    };
    for (const Case& k : cases) {
        clear_all_selected(doc);
        set_floating_picture(doc, nullptr);
        std::vector<cruiser*> picked;
        for (auto [top, member] : k.selected) {
            cruiser* c = Child(doc, top);
            if (member >= 0) c = Child(static_cast<cruiser_group*>(c), member);
            c->selected = 1;
            picked.push_back(c);
        }
        if (k.current >= 0) set_floating_picture(doc, picked[size_t(k.current)]);
        const std::string path = create_item_selection_path(doc);
        EXPECT_EQ(path, k.path);
        EXPECT_EQ(path.size() % 2, 0u);
        ASSERT_TRUE(interpret_item_selection_path(doc, path, false)) << path;
        EXPECT_EQ(Selected(), k.read) << path;
    }
    EXPECT_TRUE(calls.alerts.empty());
    // With all_cpts every point of a selected shape is selected.
    ASSERT_TRUE(interpret_item_selection_path(doc, "(1*(2))~", true));
    EXPECT_EQ(create_full_selection_path(doc), "(1*(2{all+}[0*{all+}]))~");
}

// The selected points of every shape, members and groups included, are named and put back.
TEST_F(SelectionPaths, FullPathsNamePointsAndMembersAndPutThemBack) {
    EXPECT_EQ(create_full_selection_path(doc), "~~");
    shape_points(first)[1].flags |= kCPSelected;
    first->selected = 1;
    shape* member = member_shape(holed->members.next);
    shape_points(member)[2].flags |= kCPSelected | kCPSegmentSelected;
    // The closed group is descended too.
    shape_points(hidden)[0].flags |= kCPSegmentSelected;
    const std::string path = create_full_selection_path(doc);
    EXPECT_EQ(path, "(0{010},1*(2*[0*{0030}]),2*(0*{200}))~");

    shape_points(first)[0].flags |= kCPSelected;
    ASSERT_TRUE(interpret_full_selection_path(doc, path));
    EXPECT_EQ(create_full_selection_path(doc), path);
    EXPECT_FALSE(shape_points(first)[0].flags & kCPSelected);
    ASSERT_TRUE(interpret_full_selection_path(doc, "(0{all})~"));
    EXPECT_EQ(create_full_selection_path(doc), "(0{111})~~");
    EXPECT_TRUE(interpret_full_selection_path(doc, "~~"));
    EXPECT_EQ(create_full_selection_path(doc), "~~");
}

// Damaged paths are refused with the alert for a text that cannot be read (551) or one that
// does not fit the document (552).
TEST_F(SelectionPaths, DamagedPathsAreRefusedWithTheirAlerts) {
    struct Case {
        int kind;  // 0 item, 1 full, 2 specific
        const char* path;
        short alert;
    };
    const Case cases[] = {
        {0, "(5)~", 552},         {0, "(1x)~", 551},        {0, "(0", 551},          {0, "(0)~x", 551},
        {0, "(0(1))~", 552},      {0, "(1*(3))~", 552},     {0, "(99999999999)~", 552}, {0, "", 551},
        {1, "(0{0101})~", 552},   {1, "(0{01x})~", 551},    {1, "(1*(2*[3]))~", 552}, {1, "(0{01", 551},
        {1, "(1*(2[0{all+)~", 551}, {2, "(0,1)~", 551},     {2, "(3)~", 552},        {2, "(0*(0))~", 552},
        {2, "@~", 552},           {2, "(1*)~", 551},        {2, "()~", 551},
    };
    for (const Case& k : cases) {
        calls.alerts.clear();
        bool ok = true;
        if (k.kind == 0) ok = interpret_item_selection_path(doc, k.path, false);
        else if (k.kind == 1) ok = interpret_full_selection_path(doc, k.path);
        else ok = interpret_single_selection_path(k.path) != nullptr;
        EXPECT_FALSE(ok) << k.path;
        EXPECT_EQ(calls.alerts, std::vector<short>{k.alert}) << k.path;
    }
}

// A layer's own path leads back to it at any depth, the canvas included.
TEST_F(SelectionPaths, SpecificPathsLeadBackToTheirLayer) {
    EXPECT_EQ(create_specific_selection_path(Child(open, 1)), "(1*(1))~");
    EXPECT_EQ(create_specific_selection_path(first), "(0)~");
    EXPECT_EQ(create_specific_selection_path(doc), "^~");
    for (cruiser* c : {static_cast<cruiser*>(doc), static_cast<cruiser*>(first), Child(open, 1),
                       static_cast<cruiser*>(holed), static_cast<cruiser*>(hidden)})
        EXPECT_EQ(interpret_single_selection_path(create_specific_selection_path(c)), c);
    EXPECT_EQ(interpret_single_selection_path("(1*(1), 2)~"), nullptr);
    EXPECT_EQ(interpret_single_selection_path("(2*(0))~"), hidden);
}

}  // namespace
