/*
 * Sets the cursor for the hovering tool and, while the command key is down, switches the tool
 * options palette to the layer page if layers are selected, or to the shape page if none are. The
 * page shown before is held in g_kept_page, so a value of 0 or more means the palette is switched.
 * The first event without the key puts that page back and resets the value to -1. While the key
 * stays down, further events return early, except under tool 18, which refreshes the palette each
 * time.
 */
#include "app/hosts/FloaterCursor.h"

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/text/CText.h"
#include "editing/text/TextPlacement.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerTraversal.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace {

constexpr UInt32 kCommandBit = 0x100;
constexpr long kToolOptionsPalette = 3;
constexpr short kLayerPage = 7, kShapePage = 14, kFillOnCategory = 302;
constexpr int kArrowCursor = 2, kTextCursor = 98, kQuickCurveCursor = 212, kShapeSelectionCursor = 144,
              kScissorsCursor = 145, kCornerCursor = 154;

// The tool options palette's page before the command key showed the layer's; -1: none kept.
short g_kept_page = -1;

bool over_text(const DocEvent& event) {
    canvas* doc = event.canvas_;
    cruiser* current = doc ? doc->floating_picture : nullptr;
    if (!current || current->kind != kCruiserText || !event.area) return false;
    const CText* text = static_cast<text_cruiser*>(current)->text;
    if (!text || !text->placement) return false;
    long p[2] = {0, 0};
    Point w = event.winPoint;
    // The conversion yields 16.16 fixed point, hence the division by 65536 before the text box
    // test: 98304 becomes 1.5.
    event.area->window_point_to_picture_fixed(&w, p);
    return text->placement->PointInsideTextBox(Vector2D(float(p[0] / 65536.0), float(p[1] / 65536.0)));
}

int tool_cursor(const DocEvent& event, short tool) {
    switch (tool) {
        case 6: case 11: case 12: return kQuickCurveCursor;
        case 13: case 14: case 18: return kArrowCursor;
        case 15: return over_text(event) ? kTextCursor : kArrowCursor;
        case 16: return kShapeSelectionCursor;
        case 17: return kScissorsCursor;
        case 20: return kCornerCursor;
        // -1 leaves the cursor as it is, since the caller sets only values of 0 or more.
        default: return -1;
    }
}

}  // namespace

void forget_floater_cursor_state() { g_kept_page = -1; }

void set_floater_cursor_and_palettes(const DocEvent& event) {
    using Vexlo::Lumivar::CCursor;
    using Vexlo::Lumivar::Tools::CToolSelector;
    const bool command = (event.modifiers & kCommandBit) != 0;
    const short tool = CToolSelector::CurrentTool();
    if (command && g_kept_page >= 0 && tool != 18) return;
    palette* options = CPaletteMgr::GetAt(kToolOptionsPalette);
    if (!command) {
        const int cursor = tool_cursor(event, tool);
        if (cursor >= 0) CCursor::set_cursor(cursor);
        if (g_kept_page >= 0) {
            if (options) change_palette_state(options, g_kept_page, false);
            g_kept_page = -1;
        }
        return;
    }
    if (tool != 16 && tool != 34) CCursor::set_cursor(kShapeSelectionCursor);
    // Stored only when nothing is kept yet: tool 18 comes here repeatedly with the palette already
    // switched, and storing that page would lose the one to return to.
    if (g_kept_page < 0 && options) g_kept_page = options->current_state_number;
    Rect bounds{0, 0, 0, 0};
    short count = 0;
    cruiser* first = nullptr;
    const bool selected = floating_picture_selection(&bounds, &count, &first) && count > 0;
    if (options) change_palette_state(options, selected ? kLayerPage : kShapePage, false);
    // The layer handed back in first supplies the values, however many are selected.
    if (first && first->kind == kCruiserShape) {
        const auto* s = static_cast<const shape*>(first);
        set_shape_linewidth(s->stroke_width);
        set_floater_opacity(s->fill_opacity);
        update_bool_dispatcher(kFillOnCategory, (s->flags & kShapeFilled) != 0, true);
    }
}
