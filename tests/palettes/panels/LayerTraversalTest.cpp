#include <string>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentFixture.h"
#include "document/layers/LayerPaths.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/text/CText.h"
#include "editing/text/TextFonts.h"
#include "editing/text/TextSettings.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerTraversal.h"

namespace {

// A document whose stack, top first, is:
//   top (image)
//   closed (closed group): c1, c2
//   open (open group): o1, holder (image holding h1)
//   bottom (image)
class LayerTree : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(40, 40);
        bottom = Add(doc, "bottom");
        open = Group(doc, "open", true);
        holder = Add(open, "holder");
        h1 = Add(static_cast<cruiser_group*>(holder), "h1");
        o1 = Add(open, "o1");
        closed = Group(doc, "closed", false);
        c2 = Add(closed, "c2");
        c1 = Add(closed, "c1");
        top = Add(doc, "top");
    }
    void TearDown() override {
        dont_flo_reset = false;
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    cruiser* Add(cruiser_group* into, const char* name) {
        layer* l = make_picture_scrap(10, 10, 0xFF000000);
        l->name = TKVStringUTF8(name);
        l->bounds = Rect{0, 0, 10, 10};
        into->AppendChild(l);
        return l;
    }
    cruiser_group* Group(cruiser_group* into, const char* name, bool is_open) {
        cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8(name));
        g->group_open = is_open ? 1 : 0;
        into->AppendChild(g);
        return g;
    }
    static std::string Walk(bool deep) {
        static std::string seen;
        seen.clear();
        FloListVisitor v = [](cruiser_group*, cruiser* c, short index, short level, void*) -> short {
            seen += std::string(c->name) + ":" + std::to_string(index) + "/" +
                    std::to_string(level) + " ";
            return 1;
        };
        flo_list_traverse_init();
        deep ? flo_list_traverse_deep(canvas::main_buffer, v, 1, nullptr)
             : flo_list_traverse(canvas::main_buffer, v, 1, nullptr);
        return seen;
    }
    canvas* doc = nullptr;
    cruiser *top, *c1, *c2, *o1, *holder, *h1, *bottom;
    cruiser_group *closed, *open;
};

TEST_F(LayerTree, WalksGoTopFirstIntoOpenGroupsAndLayersHoldingLayers) {
    EXPECT_EQ(Walk(false),
              "top:0/1 closed:1/1 open:2/1 o1:3/2 holder:4/2 h1:5/3 bottom:6/1 ");
    EXPECT_EQ(Walk(true),
              "top:0/1 closed:1/1 c1:2/2 c2:3/2 open:4/1 o1:5/2 holder:6/2 h1:7/3 bottom:8/1 ");
    EXPECT_EQ(get_floating_picture_index(o1), 3);
    EXPECT_EQ(get_floating_picture_index(c1), 7);  // not shown: the number of shown items
    EXPECT_EQ(get_indexed_floating_picture(5), h1);
    EXPECT_EQ(get_indexed_floating_picture(7), doc);
    EXPECT_EQ(number_of_floating_pictures(doc), 7);
    EXPECT_EQ(containing_group_of(h1), holder);
    EXPECT_EQ(containing_group_of(c2), closed);
    EXPECT_EQ(containing_group_of(top), nullptr);
    EXPECT_EQ(outermost_enclosing_group(h1), open);
    EXPECT_EQ(outermost_enclosing_group(top), nullptr);
    EXPECT_EQ(find_layer(doc, kCruiserPicture, nullptr), top);
    EXPECT_EQ(find_layer(doc, 7, nullptr), nullptr);
}

// The shape under a point is the first, top of the stack first, whose outline passes within the
// shape preferences' hit distance (window pixels) of it; a hidden one only with their switch. A
// point inside a shape but far from its outline finds nothing.
Fixed gHitDistance = 0;
bool gHitHidden = false;
TEST_F(LayerTree, TheShapeUnderAPointIsFoundByItsOutline) {
    using namespace shape_maker;
    shape* square = Polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    doc->AppendChild(square);
    static char area;  // only whether the document is shown is read
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area);
    doc->view_scale = kOne;
    EXPECT_EQ(find_layer(doc, kCruiserShape, nullptr), square);
    const struct Case {
        double x, y;
        int distance;  // window pixels; 0: the preferences not installed
        bool hidden, search_hidden;
        bool found;
    } cases[] = {
        {20, 1, 0, false, false, true},    {20, 20, 0, false, false, false}, {20, 20, 25, false, false, true},
        {20, 45, 4, false, false, false},  {20, 45, 6, false, false, true},  {20, 1, 5, true, false, false},
        {20, 1, 5, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " within " << c.distance);
        legacy_operations::clear();
        if (c.distance) {
            gHitDistance = Fixed(c.distance << 16);
            gHitHidden = c.search_hidden;
            install_operation("shape_hit_distance", +[] { return gHitDistance; });
            install_operation("shape_hit_switch", +[] { return gHitHidden; });
        }
        square->flags = c.hidden ? square->flags | kCruiserHidden : square->flags & ~UInt32(kCruiserHidden);
        const BPoint p = Px(c.x, c.y);
        const long point[2] = {p.x, p.y};
        EXPECT_EQ(find_layer(doc, kCruiserShape, point), c.found ? square : nullptr);
    }
    legacy_operations::clear();
    doc->edit_area = nullptr;
}

TEST_F(LayerTree, AVisitorMayMoveItsItemAndStartAWalkOfItsOwn) {
    // Two visited items move out into another list, and every item is looked up by index
    // meanwhile: the walk still reaches every item below them with its own running index.
    static std::vector<short> indices;
    static cruiser_group* side;
    indices.clear();
    side = make_empty_cruiser_group(nullptr, TKVStringUTF8("side"));
    flo_list_traverse_init();
    flo_list_traverse(doc, [](cruiser_group*, cruiser* c, short index, short, void*) -> short {
        get_floating_picture_index(c);
        if (c->name == TKVStringUTF8("closed") || c->name == TKVStringUTF8("top")) {
            remqueue(&c->link);
            insqueue(&side->children, &c->link);
        }
        indices.push_back(index);
        return 1;
    }, 1, nullptr);
    EXPECT_EQ(indices, (std::vector<short>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(flo_list_traverse_term(), 7);
    dispose_cruiser(side);
}

TEST_F(LayerTree, TheLowestSelectedLayerIsFoundInsideGroups) {
    o1->selected = 1;
    h1->selected = 1;
    top->selected = 1;
    EXPECT_EQ(get_lowest_selected_floater(doc, top), h1);
    // Exactly one image layer selected: the current layer is the answer.
    o1->selected = h1->selected = 0;
    EXPECT_EQ(get_lowest_selected_floater(doc, bottom), bottom);
    // Nothing selected: the top row.
    top->selected = 0;
    EXPECT_EQ(get_lowest_selected_floater(doc, nullptr), top);
}

TEST_F(LayerTree, StatisticsCountClosedMembersAndTextKeepsTheOnlyFlags) {
    c1->selected = 1;
    c1->flags |= kCruiserLocked;
    auto* t = new text_cruiser;
    t->kind = kCruiserText;
    t->name = TKVStringUTF8("text");
    doc->AppendChild(t);
    t->selected = 1;
    SelectionStats s;
    ASSERT_TRUE(floating_selection_stats(&s));
    EXPECT_EQ(s.selected, 2);
    EXPECT_EQ(s.pictures, 1);
    EXPECT_EQ(s.texts, 1);
    EXPECT_TRUE(s.pictures_only);
    EXPECT_FALSE(s.all_writable);
    EXPECT_FALSE(GetAllLayersUnlocked());
    clear_all_selected(doc);
    EXPECT_FALSE(floating_selection_stats(&s));
    c1->flags &= ~kCruiserLocked;
    EXPECT_TRUE(GetAllLayersUnlocked());
}

TEST_F(LayerTree, SelectAllSkipsClosedMembersAndDeselectAllReachesThem) {
    select_all_floating_selections();
    EXPECT_TRUE(top->selected && o1->selected && h1->selected && bottom->selected);
    EXPECT_FALSE(c1->selected);
    EXPECT_EQ(doc->floating_picture, top);
    c1->selected = 1;
    deselect_all_floating_selections(doc);
    for (cruiser* c : {top, c1, c2, o1, holder, h1, bottom}) EXPECT_FALSE(c->selected);
}

TEST_F(LayerTree, GroupingKeepsTheStackingOrder) {
    // A (top), B (o1 inside the open group) and C (bottom) move into a new group.
    top->selected = o1->selected = bottom->selected = 1;
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("new"));
    Rect r{};
    EXPECT_EQ(group_selected_floating_pictures(g, &r), nullptr);  // nothing lay above top
    std::vector<cruiser*> members;
    for (queue* q = g->children.previous; q != &g->children; q = q->previous)
        members.push_back(cruiser::FromLink(q));
    EXPECT_EQ(members, (std::vector<cruiser*>{top, o1, bottom}));
    for (cruiser* c : members) EXPECT_FALSE(c->selected);
    doc->AppendChild(g);
    // The result is the item directly above the topmost selected one.
    h1->selected = 1;
    cruiser_group* g2 = make_empty_cruiser_group(nullptr, TKVStringUTF8("new2"));
    EXPECT_EQ(group_selected_floating_pictures(g2, &r), nullptr);  // h1 is the top of holder
    holder->selected = 1;
    cruiser_group* g3 = make_empty_cruiser_group(nullptr, TKVStringUTF8("new3"));
    EXPECT_EQ(group_selected_floating_pictures(g3, &r), nullptr);
    dispose_cruiser(g2);
    dispose_cruiser(g3);
}

TEST_F(LayerTree, PrivateLayersHaveIndicesButNoRows) {
    static_cast<layer*>(o1)->setPrivate(true);
    EXPECT_EQ(number_of_private_floating_pictures(doc), 1);
    EXPECT_EQ(number_of_displayable_elements(doc), 7);
    EXPECT_EQ(layer_palette_position_by_index(doc, 3), -1);
    EXPECT_EQ(layer_palette_position_by_index(doc, 4), 3);
    EXPECT_EQ(layer_palette_position_by_index(doc, 2), 2);
    EXPECT_EQ(layer_palette_position_by_index(nullptr, 4), 4);
}

TEST_F(LayerTree, ScrollingToTheActiveRowNeverStartsAboveTheList) {
    gFloListThumbSize = 32;
    gnFloListHeight = 38 * 4;  // four rows
    doc->floating_picture = top;
    doc->first_visible_row = 0;
    EXPECT_FALSE(flo_accomodate(doc));  // already shown
    doc->floating_picture = bottom;
    EXPECT_TRUE(flo_accomodate(doc));
    EXPECT_EQ(doc->first_visible_row, 4);  // 8 rows, the last four shown
    gnFloListHeight = 38 * 20;  // a page longer than the list
    doc->first_visible_row = 30;
    EXPECT_TRUE(flo_accomodate(doc));
    EXPECT_EQ(doc->first_visible_row, 0);
    // A list that shrank under its first row scrolls back.
    gnFloListHeight = 38 * 4;
    doc->first_visible_row = 6;
    init_flo_list();
    EXPECT_EQ(doc->first_visible_row, 4);
    doc->floating_picture = nullptr;
}

struct Enabled {
    std::vector<std::pair<short, bool>> calls;
} enabled;

TEST_F(LayerTree, ResettingThePaletteFollowsTheActiveLayersKind) {
    DocumentServices s{};
    s.enable_disable_objects_in_updt_cat = [](bool on, short category, bool) {
        enabled.calls.push_back({category, on});
    };
    install_document_services(&s);
    auto* l = static_cast<layer*>(top);
    l->composite_method = 5;
    l->opacity = 0x8000;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    doc->floating_picture = top;
    enabled.calls.clear();
    flo_reset(false);
    EXPECT_TRUE(sLayerSelected.getValue());
    EXPECT_EQ(algorithm, 5);
    EXPECT_EQ(last_update_value(186), 5);
    EXPECT_EQ(long(floater_opacity), 0x8000);
    EXPECT_EQ(local_item_mode, 3);
    ASSERT_EQ(enabled.calls.size(), 5u);
    for (auto& c : enabled.calls) EXPECT_TRUE(c.second);

    // A watercolour layer leaves Preserve Transparency off.
    top->kind = kCruiserWatercolor;
    enabled.calls.clear();
    flo_reset(false);
    EXPECT_EQ(enabled.calls.back(), (std::pair<short, bool>{279, false}));
    top->kind = kCruiserPicture;

    // A group shows neutral values; no layer at all does too.
    doc->floating_picture = open;
    flo_reset(false);
    EXPECT_EQ(algorithm, 0);
    EXPECT_EQ(long(floater_opacity), 0xFFFF);
    doc->floating_picture = nullptr;
    flo_reset(false);
    EXPECT_FALSE(sLayerSelected.getValue());

    // Held off, nothing is loaded.
    doc->floating_picture = top;
    dont_flo_reset = true;
    flo_reset(false);
    EXPECT_FALSE(sLayerSelected.getValue());
    doc->floating_picture = nullptr;
}

// Whatever the active layer, or none, the reset brings the brush caution icon and the property
// bar's shape controls up to date with it.
int gCautionRefreshes = 0;
TEST_F(LayerTree, ResettingThePaletteRefreshesTheCautionIconAndTheShapeControls) {
    install_operation("update_brush_caution_icon", +[] { ++gCautionRefreshes; });
    const Rect r{0, 0, 10, 10};
    shape* s = make_shape(doc, &r, kShapeRectangle, 4, -1);
    ASSERT_TRUE(s);
    s->flags |= kShapeFilled;
    doc->AppendChild(s);
    constexpr short kBarFill = 368;
    for (cruiser* active : {static_cast<cruiser*>(s), top, static_cast<cruiser*>(nullptr)}) {
        SCOPED_TRACE(active ? std::string(active == s ? "shape" : "image layer") : "no layer");
        doc->floating_picture = active;
        update_bool_dispatcher(kBarFill, false, false);
        gCautionRefreshes = 0;
        flo_reset(false);
        EXPECT_EQ(gCautionRefreshes, 1);
        // The shape's fill is shown; the other kinds leave the bar's last value alone.
        if (active == s) EXPECT_EQ(last_update_value(kBarFill), 1);
    }
    doc->floating_picture = nullptr;
    legacy_operations::clear();
}

// A text layer made active shows its own settings on the text controls.
TEST_F(LayerTree, ResettingThePaletteLoadsAnActiveTextLayersSettings) {
    TextFonts fonts;
    DocumentServices s{};
    install_text_document_services(s);
    install_document_services(&s);
    const text_settings_values kept = text_settings;
    text_cruiser* t = new_text(Fixed(10 << 16), Fixed(20 << 16), doc, nullptr);
    ASSERT_TRUE(t && t->text);
    t->text->SetPointSize(48.0f);
    t->text->SetJustification(2);
    text_settings.point_size = 24 << 16;
    text_settings.align = 0;
    doc->floating_picture = t;
    flo_reset(false);
    EXPECT_EQ(text_settings.point_size, 48 << 16);
    EXPECT_EQ(text_settings.align, 2);
    doc->floating_picture = nullptr;
    dispose_cruiser(t);
    text_settings = kept;
}

}  // namespace
