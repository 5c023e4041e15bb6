// The menu commands whose handlers run an operation of a subsystem above the command table: each
// subsystem's start-up installs it under the name and types the handler calls, so the command is
// offered and its pick does what it names (a shape becomes an image layer that undo gives back,
// the document becomes a pattern and stops being one, the shape marquee goes and comes back).
#include <gtest/gtest.h>

#include <string>

#include "app/hosts/CloneHost.h"
#include "app/hosts/LayerCommit.h"
#include "app/hosts/MaterialsHost.h"
#include "app/hosts/SelectionHost.h"
#include "commands/handlers/CommandHandlers.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapeRaster.h"
#include "editing/shapes/ShapeWalker.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/panels/ShapeAttributes.h"
#include "tests/app/hosts/EngineStartup.h"

namespace {

using namespace shape_maker;

shape* Filled(shape* s, UInt32 colour) {
    s->flags |= kShapeFilled;
    s->fill_color = colour;
    s->fill_opacity = 0xFFFF;
    shape_bounds(s);
    return s;
}

TEST(MenuCommandOperations, EachCommandsOperationIsInstalledByItsSubsystem) {
    const struct Case {
        const char* command;
        CMDHandler handler;
        void (*install)();
    } cases[] = {
        {"Window > Show Toolbox", CMDToggleToolsPalette, install_palette_layouts},
        {"Window > Show Property Bar", CMDToggleControlsPalette, install_palette_layouts},
        {"Window > Show Brush Selector", CMDToggleBrushesPalette, install_palette_layouts},
        {"Window > Show Sketch Pad", CMDToggleSketchPad, install_palette_layouts},
        {"Select > Layer Content", CMDSelectLayerOrGroupContent, install_selection_host},
        {"Shapes > Convert To Layer", CMDConvertToFloater, install_layer_commit},
        {"Shapes > Show Shape Marquee", CMDToggleShapeMarquee, install_shape_attribute_scripts},
        {"Other > Insert Script Delay", CMDScriptInsertDelay, install_clone_host},
        {"Weaves > Get Color Set", CMDGetWeaveColorSet, install_material_services},
        {"Weaves > Put Color Set", CMDPutColorSetInWeave, install_material_services},
        {"Patterns > Define Pattern", CMDDefinePattern, install_clone_host},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        legacy_operations::clear();
        EXPECT_FALSE(handler_installed(c.handler));
        c.install();
        EXPECT_TRUE(handler_installed(c.handler));
    }
    legacy_operations::clear();
}

class MenuCommandDocument : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        DocumentServices services{};
        install_selection_document_services(services);
        install_document_services(&services);
        ASSERT_TRUE(init_render_shape());
        legacy_operations::clear();
        doc = Doc(200, 200, 0x00FFFFFF);
    }
    void TearDown() override {
        legacy_operations::clear();
        if (doc->friskets.next) free_frisket_queue(&doc->friskets);
        UndoTest::TearDown();
    }
    // A selected group named "Group" of one image layer, at the top of the document.
    cruiser_group* SelectedGroup() {
        cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group"));
        if (!g) return nullptr;
        doc->AppendChild(g);
        layer* member = make_picture_scrap(50, 50, 0x00112233);
        member->bounds = Rect{0, 0, 50, 50};
        g->AppendChild(member);
        g->selected = 1;
        return g;
    }
    cruiser* At(int i) {
        queue* q = doc->children.next;
        while (i-- > 0 && q != &doc->children) q = q->next;
        return q == &doc->children ? nullptr : cruiser::FromLink(q);
    }
    canvas* doc = nullptr;
};

// Select All Layers marks every layer the list shows and makes the top one the active layer; a
// closed group's members have no rows and stay as they were.
TEST_F(MenuCommandDocument, SelectAllLayersSelectsEveryShownLayer) {
    install_selection_host();
    layer* bottom = make_picture_scrap(20, 20, 0x00112233);
    bottom->bounds = Rect{0, 0, 20, 20};
    doc->AppendChild(bottom);
    cruiser_group* g = SelectedGroup();
    ASSERT_NE(g, nullptr);
    g->selected = 0;
    g->group_open = 0;
    CMDSelectAllLayers(CMDParams(1, 1, true));
    EXPECT_TRUE(bottom->selected);
    EXPECT_TRUE(g->selected);
    EXPECT_FALSE(cruiser::FromLink(g->children.next)->selected);
    EXPECT_EQ(doc->floating_picture, g);
}

// The selected shape with paint becomes an image layer in its place, in one undo step; a shape
// with nothing to paint stays a shape.
TEST_F(MenuCommandDocument, ConvertToLayerMakesTheSelectedShapesImageLayersUndoably) {
    install_layer_commit();
    shape* s = Filled(Polygon({{40, 40}, {80, 40}, {80, 80}, {40, 80}}), 0x00336699);
    s->name = TKVStringUTF8("Square");
    s->selected = 1;
    doc->AppendChild(s);
    shape* bare = Polygon({{5, 5}, {9, 5}, {9, 9}});
    bare->selected = 1;
    doc->AppendChild(bare);
    doc->floating_picture = s;
    CMDConvertToFloater(CMDParams{});
    ASSERT_EQ(countqueue(&doc->children), 2);
    ASSERT_EQ(At(0)->kind, kCruiserPicture);
    EXPECT_EQ(std::string(At(0)->name.StrGet()), "Square");
    EXPECT_EQ(At(1), bare);
    EXPECT_TRUE(doc->changed);
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    undo(false);
    EXPECT_EQ(At(0), s);
    EXPECT_EQ(At(0)->kind, kCruiserShape);
}

// A selected group collapses into one image layer of its members, which undo takes apart again.
TEST_F(MenuCommandDocument, ConvertToLayerCollapsesASelectedGroup) {
    install_layer_commit();
    cruiser_group* g = SelectedGroup();
    ASSERT_NE(g, nullptr);
    doc->floating_picture = g;
    CMDConvertToFloater(CMDParams{});
    ASSERT_EQ(countqueue(&doc->children), 1);
    EXPECT_EQ(At(0)->kind, kCruiserPicture);
    EXPECT_EQ(std::string(At(0)->name.StrGet()), "Group");
    undo(false);
    EXPECT_EQ(At(0), g);
}

// A group converted with other layers is one step: one undo gives back the group and the shape.
TEST_F(MenuCommandDocument, ConvertToLayerOfAGroupAndAShapeIsOneStep) {
    install_layer_commit();
    cruiser_group* g = SelectedGroup();
    ASSERT_NE(g, nullptr);
    shape* s = Filled(Polygon({{40, 40}, {80, 40}, {80, 80}, {40, 80}}), 0x00336699);
    s->selected = 1;
    doc->AppendChild(s);
    doc->floating_picture = s;
    CMDConvertToFloater(CMDParams{});
    ASSERT_EQ(countqueue(&doc->children), 2);
    EXPECT_EQ(At(0)->kind, kCruiserPicture);
    EXPECT_EQ(At(1)->kind, kCruiserPicture);
    undo(false);
    EXPECT_EQ(At(0), g);
    EXPECT_EQ(At(1), s);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

// Define Pattern makes the document a pattern, and a second pick makes it an ordinary one again.
TEST_F(MenuCommandDocument, DefinePatternTogglesTheDocumentsPattern) {
    // The pattern's clone points live in the brush engine.
    ASSERT_TRUE(start_brush_engine_for_tests());
    install_clone_host();
    doc->pattern_flag = 0;
    CMDDefinePattern(CMDParams{});
    EXPECT_EQ(doc->pattern_flag, 1);
    CMDDefinePattern(CMDParams{});
    EXPECT_EQ(doc->pattern_flag, 0);
    end_brush_engine_for_tests();
}

// The shape marquee is shown at first; the command (a menu pick) hides it, and the menus' state
// follows, and a second pick shows it again.
TEST_F(MenuCommandDocument, ShowShapeMarqueeTogglesTheMarquee) {
    install_shape_attribute_scripts();
    const bool was = display_shape_marquee;
    display_shape_marquee = true;
    CMDToggleShapeMarquee(CMDParams(1, 1, true));
    EXPECT_FALSE(display_shape_marquee);
    EXPECT_FALSE(query_operation("display_shape_marquee", true));
    CMDToggleShapeMarquee(CMDParams(1, 1, true));
    EXPECT_TRUE(query_operation("display_shape_marquee", false));
    display_shape_marquee = was;
}

}  // namespace
