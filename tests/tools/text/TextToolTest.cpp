// The text tool's press: where a new text layer starts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/fonts/FontList.h"
#include "document/canvas/Guides.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/CText.h"
#include "editing/text/DTShape.h"
#include "editing/text/TextFonts.h"
#include "editing/text/TextScripts.h"
#include "editing/text/TextSettings.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridSnapping.h"
#include "tools/selector/ToolSelector.h"
#include "tools/text/TextTool.h"
#include "window/display/LiveEditAreaFixture.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

class TextToolPress : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        DocumentServices s = document_services();
        install_text_document_services(s);
        install_document_services(&s);
        if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
        MakeSharedDTBezierEvaluator();
        kept = the_font_list;
        fonts = std::make_unique<CFontList>(TFontList::GetFontList(), the_scan_converter);
        the_font_list = fonts.get();
        Open(120, 80);
    }
    void TearDown() override {
        grid_tracing = false;
        grid_snapping = true;
        global_grid_definition = kept_grid;
        text_settings = kept_settings;
        Close();
        fonts.reset();
        the_font_list = kept;
        LiveEditArea::TearDown();
    }
    // The text tool pressed at the picture point (x, y); where the new text starts.
    Vector2D Pressed(short x, short y) {
        Point p{y, x}, w{0, 0};
        area->picture_point_to_window_point(&p, &w);
        // A text selected before would be offered the press first.
        if (doc->floating_picture) doc->floating_picture->selected = 0;
        CTextTool tool;
        tool.OnMouseDown(DocEvent(window, WinPoint(w.h, w.v), true, 0));
        cruiser* c = doc->floating_picture;
        Vector2D at(-1, -1);
        if (c && c->kind == kCruiserText && static_cast<text_cruiser*>(c)->text)
            static_cast<text_cruiser*>(c)->text->GetCenter(at);
        return at;
    }
    CFontList* kept = nullptr;
    std::unique_ptr<CFontList> fonts;
    const grid_def kept_grid = global_grid_definition;
    const text_settings_values kept_settings = text_settings;
};

// Snapped to a shown grid the press takes the grid's point alone, a guide within reach left
// aside; with the grid off the guide takes it, but only while the guides are shown.
TEST_F(TextToolPress, TheGridOutranksTheGuides) {
    ASSERT_TRUE(add_guide_direct(doc, 20 << 16, true));
    doc->guide_info->option = 1;
    global_grid_definition.kind = 1;
    global_grid_definition.origin_x = global_grid_definition.origin_y = 0;
    global_grid_definition.spacing_x = global_grid_definition.spacing_y = 12;
    const struct {
        bool grid, guides_shown;
        short h, v;
    } cases[] = {{true, true, 12, 12}, {false, true, 20, 16}, {false, false, 16, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.grid) + " " + std::to_string(c.guides_shown));
        doc->guide_info->shown = c.guides_shown ? 1 : 0;
        grid_tracing = grid_snapping = c.grid;
        const Vector2D at = Pressed(16, 16);
        EXPECT_EQ(at.x, c.h);
        EXPECT_EQ(at.y, c.v);
    }
}

// A new text starts with the controls on the text itself, even when they were left on a
// shadow.
TEST_F(TextToolPress, ANewTextPutsTheControlsOnTheText) {
    set_text_settings_for(1);
    Pressed(30, 30);
    ASSERT_NE(doc->floating_picture, nullptr);
    EXPECT_EQ(doc->floating_picture->kind, kCruiserText);
    EXPECT_EQ(GetTextSettingsFor(), 0);
}

// Taking away an empty text loads the controls from the layers it leaves; the size and
// justification the controls showed at the click are put back, the justification on the new
// text too, as an undo step and a recorded change of its own.
TEST_F(TextToolPress, ANewTextKeepsTheControlsShownAtTheClick) {
    const UndoServices kept_undo = undo_services();
    UndoServices u = kept_undo;
    // As the program's palettes do: the controls follow the current layer.
    u.layers_changed = [] {
        if (canvas::main_buffer) update_text_state(canvas::main_buffer->floating_picture);
    };
    install_undo_services(&u);
    text_slider_set(kTextPointSize, 12 << 16);
    set_text_align(1);
    Pressed(20, 20);
    insert_text_character(doc, 'a');
    Pressed(60, 20);
    // Shown on the controls, not yet taken by the empty text.
    text_slider_set(kTextPointSize, 48 << 16);
    text_settings.align = 2;
    ASSERT_NE(doc->floating_picture, nullptr);
    doc->floating_picture->selected = 1;
    Point p{40, 90}, w{0, 0};
    area->picture_point_to_window_point(&p, &w);
    CTextTool tool;
    tool.OnMouseDown(DocEvent(window, WinPoint(w.h, w.v), true, 0));
    install_undo_services(&kept_undo);
    ASSERT_NE(doc->floating_picture, nullptr);
    ASSERT_EQ(doc->floating_picture->kind, kCruiserText);
    auto* made = static_cast<text_cruiser*>(doc->floating_picture);
    EXPECT_EQ(text_settings.point_size, Fixed(48 << 16));
    EXPECT_EQ(text_settings.align, 2);
    EXPECT_EQ(made->text->GetJustification(), 2);
    const undo_stack_entry* last = newest_entry(&doc->undo_queue);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->name_token, kTextParameterChangeToken);
}

}  // namespace
