#include "tools/text/TextTool.h"

#include <new>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/text/CText.h"
#include "editing/text/FontMenu.h"
#include "editing/text/TextScripts.h"
#include "editing/text/TextSettings.h"
#include "painting-aids/grids/GridSnapping.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/PointSelection.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/rulers/Rulers.h"

namespace Vexlo::Lumivar::Tools {

namespace {
// Window pixels around a handle of the text's rectangle that still press it.
constexpr int kHandleReach = 4;
}  // namespace

void CTextTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    canvas* doc = event.canvas_;
    if (!doc || !event.area) return;
    // An option-click picks up the colour under it, as the dropper does, and is taken.
    if (DropperDownIfOptionKey(event)) return;
    // The handles of the text's rectangle and the points of its path are taken first: a
    // command-drag of a corner turns the text.
    if (CText* t = text_tool_target(doc)) {
        Point at = event.winPoint;
        long d[2] = {0, 0};
        event.area->window_point_to_picture_fixed(&at, d);
        const TextTrack track = text_mouse_track(doc, GetWindowPort(event.window));
        const int handle = text_handle_at(doc, t->GetLayer(), event.winPoint, kHandleReach);
        if (handle >= 0) {
            text_handle_down(t->GetLayer(), Vector2D(float(d[0] / 65536.0), float(d[1] / 65536.0)), handle,
                             event.modifiers, track,
                             text_mouse_track(doc, GetWindowPort(event.window), snap_to_shown_guides));
            return;
        }
        if (t->GetCurveMode() != 0 && t->MoveCPDown(event.winPoint, event.modifiers, track)) return;
    }
    // A command-click picks shapes, as the shape selection tool would.
    if (event.modifiers & cmdKey) {
        shapes_pointer_down(event);
        return;
    }
    // A shown grid snapped to takes the point alone; the guides, while shown, are asked only
    // without it.
    Point w = event.winPoint;
    const bool toGrid = grid_tracing && grid_snapping;
    if (!toGrid) snap_drag_point(*event.area, &w, true);
    long f[2] = {0, 0};
    event.area->window_point_to_picture_fixed(&w, f);
    if (toGrid) snap_point_to_grid(f);
    const Vector2D point(float(f[0] / 65536.0), float(f[1] / 65536.0));
    // The press is followed to its release inside the text box.
    if (CText* t = text_tool_target(doc);
        t && t->SelectionDown(point, event.modifiers, GetWindowPort(event.window)))
        return;
    // The font, size and justification shown at the click are put back where making the text
    // moved them (taking an empty text away, or loading the new one, reloads the controls):
    // the justification then goes to the new text too, as a step of its own.
    const short font = text_settings.font_index, align = text_settings.align;
    const Fixed size = text_settings.point_size;
    // Editing the layer before ends here: left empty, it goes.
    if (!create_text_layer(doc, Fixed(f[0]), Fixed(f[1]))) return;
    if (text_settings.font_index != font) set_font_index(UInt32(font));
    if (text_settings.point_size != size) text_slider_set(kTextPointSize, size);
    if (text_settings.align != align) set_text_align(align);
    // What is typed next is the text's: the controls leave its shadow.
    set_text_settings_for(0);
    CTool::OnMouseUp(event);
}

void register_text_tool() {
    CToolSelector::RegisterToolClass(15, [] { return static_cast<CTool*>(new (std::nothrow) CTextTool); });
    install_text_scripts();
}

void CTextTool::OnTrackCursor(const DocEvent& event) { TrackShapeHover(event); }

bool CTextTool::ChangePaletteState() {
    CTool::ChangePaletteState();
    stuff_font_menu();
    return true;
}

}  // namespace Vexlo::Lumivar::Tools
