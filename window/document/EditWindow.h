// The document side of every mouse event in a document window: clicks, releases, moves, cursor
// requests and redraws, each as a document event, go to the Brush Creator when it owns the
// window, to the space-bar tools, to the rulers in their bands, or to the current tool. The
// redraw of a document's edit area (the grey surround, the picture and what is drawn over it)
// is cut short by pending input and leaves the rest of the area invalid for a later update.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/qd/QDRects.h"

class canvas;
class cruiser_group;
class DocEvent;
class LmvrEditArea;

void EDI__mouse_down_event(const DocEvent& event);
// The release that ends a click, after any tracking; always ends with the tool's StopAction.
void EDI__mouse_up_event(const DocEvent& event);
// A move over the window or while the button is held.
void EDI__null_event(const DocEvent& event);
void EDI__track_cursor(const DocEvent& event);
// The space bar held: the magnifier, the page rotation, the pattern shift or the hand tool take
// the click, or the cursor; true when they did.
bool HandleSpaceKey(const DocEvent& event);
bool TrackSpaceKey(const DocEvent& event);

// Redraws the area with its overlays; false when the picture was interrupted (its undrawn
// part stays invalid and the overlays wait for the next update).
bool update_canvas(LmvrEditArea& area);
// What is drawn over the picture after it: the layer adjuster's indicators and handles, the
// tools' aids, control points and selection handles, the rulers.
void draw_view_aids(LmvrEditArea& area);

// The selection indicators of the selected layers of a group, in exclusive-or so that a second
// call erases them: handles for shapes and text, corner brackets for other layers.
void display_floater_selection_indicators(LmvrEditArea& area, cruiser_group* group);
// A handle: the outline of the 7 x 7 square about (h, v). Brackets: two 7-pixel strokes at each
// corner, 2 pixels outside the bounds (right and bottom exclusive).
void display_handle(short h, short v);
void display_boundingbox(Point topLeft, Point topRight, Point bottomLeft, Point bottomRight);

// Where clicks (forClicks) or cursor tracking go to the tools, in window coordinates: the
// window's bounds less the scroll-bar bands and the pads, less the ruler bands when shown.
Rect edit_rectangle(const LmvrEditArea& area, bool forClicks);

// The zone of a picture rectangle that a window point is in: 0 outside (or an empty rectangle),
// 1 to 8 near a corner or side clockwise from the top left, 9 inside near no edge.
short point_near_rect(LmvrEditArea& area, Point windowPoint, const Rect& pictureRect,
                      short tolerance);
// A window point of a drag moved onto the document's guides where they exist and are shown;
// guides have no positions of their own yet, so the point stays.
void snap_to_guides(canvas* c, Point* windowPoint);

// The cursor a brush shows while painting: the ghost's when the preferences ask for the ghost,
// else the painting cursor of the preference (an index outside 0 to 8 is reset to 0 in the
// record), tinted with the preferences' cursor colour.
void set_painting_cursor();
// The painting cursors by preference index.
extern short paint_cursors[9];

// The last pointer position given to the info palette, 16.16 picture coordinates.
extern long last_mouse_pt[2];

// What the handlers call in the tools and the subsystems above them; installed at start-up.
// Unset entries mean "nothing there" (no tool, no navigator, no rulers ...).
struct EditWindowServices {
    // The current tool: its ghost erased (also invalidating when asked), whether a redraw may be
    // cut short (and no script plays back in full), its operations.
    void (*erase_ghost)(LmvrEditArea* area) = nullptr;
    void (*erase_ghost_inval)(LmvrEditArea* area) = nullptr;
    bool (*draw_abortable)() = nullptr;
    short (*current_tool)() = nullptr;
    bool (*tool_active)() = nullptr;
    void (*tool_mouse_down)(const DocEvent& event) = nullptr;
    void (*tool_mouse_up)(const DocEvent& event) = nullptr;
    void (*tool_mouse_move)(const DocEvent& event) = nullptr;
    void (*tool_track_cursor)(const DocEvent& event) = nullptr;
    void (*tool_stop_action)() = nullptr;
    // Temporary tools.
    bool (*enter_tool)(short id) = nullptr;
    void (*leave_tool)() = nullptr;
    void (*set_cursor)(int id) = nullptr;
    void (*set_color_cursor)(int id, unsigned long tint) = nullptr;
    // The preference record's painting-cursor index, brush-ghost switch and cursor colour.
    SInt16* (*painting_cursor_index)() = nullptr;
    bool (*brush_ghost_preferred)() = nullptr;
    unsigned long (*cursor_color)() = nullptr;
    // The drop-down selectors' list, the navigator, the palettes' keyboard focus and the zoom
    // field of the document window.
    void (*hide_selector_popup)() = nullptr;
    bool (*navigator_open)() = nullptr;
    void (*close_navigator)() = nullptr;
    bool (*palette_has_focus)() = nullptr;
    void (*deactivate_obj_with_focus)() = nullptr;
    void (*commit_edit_window_scale)() = nullptr;
    // Rulers and the menus after a ruler click.
    void (*ruler_hit)(const DocEvent& event) = nullptr;
    void (*menu_update)() = nullptr;
    // The space-bar tools.
    void (*mag_tool_hit)(const DocEvent& event, bool zoomOut) = nullptr;
    void (*rotate_page_hit)(const DocEvent& event) = nullptr;
    void (*pattern_shift_down)(const DocEvent& event) = nullptr;
    // The Brush Creator's list of brushes used.
    void (*track_current_brush)() = nullptr;
    // The dropper and the selection adjustment while they drag.
    bool (*droppering)() = nullptr;
    void (*dropper_up)(const DocEvent& event) = nullptr;
    void (*dropper_move)(const DocEvent& event) = nullptr;
    bool (*frisket_adjusting)() = nullptr;
    void (*end_frisket_adjust)(LmvrEditArea& area) = nullptr;
    void (*frisket_adjust_move)(const DocEvent& event) = nullptr;
    // The edit area's control: a modal dialog is up (clicks then go to the dialog's filter),
    // brush strokes are drawn freehand (the brush tool then tracks the pen itself), the area's
    // brush ghost is shown.
    bool (*modal_dialog_up)() = nullptr;
    bool (*freehand_strokes)() = nullptr;
    bool (*ghost_visible)(LmvrEditArea& area) = nullptr;
    // The brush tool's press took hold of a point (a clone point) rather than starting a stroke:
    // the control then follows the held mouse itself, move by move, to the release.
    bool (*brush_holds_point)() = nullptr;
    // Drawn over the picture after a redraw, in this order: the mosaic's selected tiles, the
    // tessellation and the annotations; for the current document the shapes' control points
    // while the current tool shows them, and the selection's handles (which needs an active
    // selection) while the selection adjuster is current.
    void (*draw_picture_aids)(LmvrEditArea& area) = nullptr;
    bool (*tool_shows_control_points)() = nullptr;
    void (*redraw_control_points)(LmvrEditArea& area) = nullptr;
    void (*show_selection_handles)(LmvrEditArea& area) = nullptr;
    // The layer adjuster's handles of the current layer, drawn after a redraw painted over them.
    void (*show_layer_handles)(LmvrEditArea& area) = nullptr;
    // The layer indicators: a layer is being moved; the layer and the shape marquees shown.
    bool (*layer_moving)() = nullptr;
    bool (*item_marquee_shown)() = nullptr;
    bool (*shape_marquee_shown)() = nullptr;
    // The info palette's pointer position and the tool tip.
    void (*info_mouse_point)(Point picturePoint) = nullptr;
    void (*remove_tool_tip)() = nullptr;
};
void install_edit_window_services(const EditWindowServices* services);
const EditWindowServices& edit_window_services();

// Tool ids the handlers test.
enum : short {
    kEditBrushTool = 1,
    kEditLayerAdjuster = 2,
    kEditSelectionAdjuster = 10,
    kEditTextTool = 15,
    kEditDropper = 29,
    kEditPaintBucket = 30,
    kEditHandTool = 32,
};
