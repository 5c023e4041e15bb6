/*
 * Hit-tests the pointer against the two points in global_grid_definition and, on a press, moves
 * the handle found until the button is released. getPGridMouseState chooses a handle number,
 * cursor_of turns it into a cursor and apply writes the picture point back into the shared
 * definition. OnMouseDown runs its own tracking loop, so the whole drag happens inside that one
 * call. Opening the palette page refreshes its grid controls and rebuilds the presets menu.
 */
#include "tools/view/PerspectiveGridTool.h"

#include <cstdlib>
#include <new>

#include "document/canvas/Canvas.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridPresets.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

bool (*perspective_grid_tracing)() = nullptr;

namespace {

constexpr int kTolerance = 10;
constexpr int kPointCursor = 216, kVerticalCursor = 119, kHorizontalCursor = 118, kNoneCursor = 160;

bool near(int a, int b) { return std::abs(a - b) <= kTolerance; }

int cursor_of(short handle) {
    switch (handle) {
        case 1:
        case 2: return kPointCursor;
        case 3:
        case 5: return kVerticalCursor;
        case 4: return kHorizontalCursor;
        default: return kNoneCursor;
    }
}

// The handle moved to the picture point p.
void apply(short handle, Point p) {
    // In each point the _a field is the vertical coordinate and the _b field the horizontal one.
    // Handles 3 to 5 write one coordinate and leave the other alone.
    grid_def& g = global_grid_definition;
    switch (handle) {
        case 1:
            g.point2_a = p.v;
            g.point2_b = p.h;
            break;
        case 2:
            g.point1_a = p.v;
            g.point1_b = p.h;
            break;
        case 3: g.point2_a = p.v; break;
        case 4: g.point2_b = p.h; break;
        case 5: g.point1_a = p.v; break;
        default: break;
    }
}

}  // namespace

short getPGridMouseState(const DocEvent& event) {
    const grid_def& g = global_grid_definition;
    if (!g.perspective_shown || !perspective_grid_tracing || !perspective_grid_tracing()) return 6;
    const int v = event.docPoint.y, h = event.docPoint.x;
    const bool second = g.drawing_option != 0;
    // Whole points are tested before single coordinates, since a pointer near a point is also near
    // its lines and would otherwise get 3, 4 or 5. The second point comes first, so it wins where
    // the two overlap.
    if (near(v, g.point2_a) && near(h, g.point2_b) && second) return 1;
    if (near(v, g.point1_a) && near(h, g.point1_b)) return 2;
    if (near(v, g.point2_a)) return 3;
    if (near(h, g.point2_b) && second) return 4;
    if (near(v, g.point1_a)) return 5;
    return 6;
}

void CPerspectiveGridTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    // The handle is settled once, at the press: the drag keeps it even when the pointer crosses
    // another one.
    const short handle = getPGridMouseState(event);
    GrafPtr port = event.window ? GetWindowPort(event.window) : nullptr;
    Point last = Point(event.winPoint);
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = kMouseTrackingMouseUp;
        if (TrackMouseLocation(port, &where, &result) != noErr || result == kMouseTrackingMouseUp ||
            result == kMouseTrackingUserCancelled)
            break;
        if (where.h == last.h && where.v == last.v) continue;
        last = where;
        CCursor::set_cursor(cursor_of(handle));
        // With no handle the loop still runs to the release, changing nothing but the cursor.
        if (handle == 6 || !event.area) continue;
        Point w = where, p = where;
        event.area->window_point_to_picture_point(&w, &p);
        apply(handle, p);
        // The grid is drawn over the picture: the view is drawn again with the point moved.
        if (event.canvas_) event.canvas_->Invalidate();
    }
}

void CPerspectiveGridTool::OnTrackCursor(const DocEvent& event) {
    CCursor::set_cursor(cursor_of(getPGridMouseState(event)));
}

void register_perspective_grid_tool() {
    CToolSelector::RegisterToolClass(kPerspectiveGridTool, [] {
        return static_cast<CTool*>(new (std::nothrow) CPerspectiveGridTool);
    });
}

void init_perspective_grid_palette() {
    if (PB_update_grid_controls) PB_update_grid_controls();
    PB_build_grid_preset_menu();
}

bool CPerspectiveGridTool::ChangePaletteState() {
    CTool::ChangePaletteState();
    init_perspective_grid_palette();
    return true;
}

}  // namespace Vexlo::Lumivar::Tools
