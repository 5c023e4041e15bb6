// How the current document is viewed: its zoom by steps, by the magnifier and by the mouse
// wheel, the view rotation with its snapping, and the wheel's brush and layer changes with
// modifier keys. The view state itself is the edit area's.
#pragma once

#include "platform/core/MacTypes.h"
#include "window/document/DocEvent.h"

class LmvrEditArea;
class canvas;
class cruiser;

constexpr Fixed kLargestScale = 0x100000;  // 16.0
constexpr Fixed kSmallestScale = 655;      // 1/100

// The zoom control's item, step + 7 (0..16); 11 without a document.
extern short zoom_index;
// A wheel resize of the brush: in progress, notches summed, the size circle on screen and its
// centre (window point).
extern bool gInBrushResizeScroll;
extern SInt32 gRadiusChange;
extern Rect gCircleR;
extern Point gCircleCentre;
// The magnifier's marquee.
extern bool mag_xor_on_screen;
extern Point start_mag_loc;
extern Point last_mag_loc;
extern Rect mag_xor_rect;
// The rotation slider's value, 16.16 radians from 0 to 2π.
extern Fixed fRotationAngle;

// The zoom control's steps -7..9; 1.0 for any other step.
Fixed convert_zoom(short step);

void zoom_window(long scale, LmvrEditArea* area, bool notify, const DocPoint* centre);
void set_zoom_factor(short index);
void zoom_respond_proc();
// The pop-up's item to check (zoom_index + 1).
short stuff_zoom_menu();
void update_zoom_menus();
// The view centred on the picture's middle.
void center_window(LmvrEditArea* area);

// One wheel event: the pointer's global position, the event's modifiers, the delta (positive
// away from the user).
void HandleMouseWheel(Point globalPoint, unsigned long modifiers, long delta);
void CompleteBrushResizeWheel();

void mag_tool_hit(const DocEvent& event, bool zoomIn);
void xor_mag_page(LmvrEditArea& area);
// The image rectangle less the ruler bands while the rulers are shown.
void clip_image_area(const LmvrEditArea& area, Rect* out);

void rotate_page_hit(const DocEvent& event);
void rotate_canvas(double radians);
// The rotation slider's value pointer.
Fixed* rotation_stuffer();
void rotation_changeproc();
void rot_angle_update_proc(bool notify);

// The view of an area is rotated by angle (16.16 radians): the matrix follows, each entry
// rounded away from zero.
void set_view_rotation(LmvrEditArea& area, Fixed angle);

// What zooming asks of the document window, the palettes, the tools, the brushes and the
// layers; installed at start-up. Unset entries: no zoom slider, nothing to refresh, no tool
// active, no brushing tool, no layers.
struct ZoomServices {
    // The area's zoom slider takes a value (it may clamp or snap it) and answers what it
    // holds; false when the area has none.
    bool (*set_scale_slider)(LmvrEditArea& area, Fixed value, bool notify, Fixed* held) = nullptr;
    void (*resize_window)(LmvrEditArea& area) = nullptr;
    void (*update_scroll_bars)(LmvrEditArea& area) = nullptr;
    void (*reset_standard_state)(LmvrEditArea& area) = nullptr;
    void (*invalidate_ghost)(LmvrEditArea& area) = nullptr;
    bool (*rulers_shown)(const LmvrEditArea& area) = nullptr;
    // Palette objects of an update category.
    void (*update_void)(short category) = nullptr;
    void (*update_short)(short category, short value) = nullptr;
    void (*update_fixed)(short category, Fixed value, bool notify) = nullptr;
    void (*redo_windows_menu)() = nullptr;
    void (*menu_update)() = nullptr;
    void (*set_cursor)(int id) = nullptr;
    // The current tool.
    bool (*tool_active)() = nullptr;
    bool (*tool_is_brushing)() = nullptr;
    void (*erase_tool_ghost)(LmvrEditArea* area) = nullptr;
    // The brush in effect (the substitute while one is lent): size in pixels and opacity 0..1.
    double (*brush_size)() = nullptr;
    void (*set_brush_size)(Fixed size) = nullptr;
    double (*brush_opacity)() = nullptr;
    void (*set_brush_opacity)(Fixed opacity) = nullptr;
    void (*rebuild_dab)() = nullptr;
    // Layers: the selected one (null for none), its neighbours toward the back (next) and the
    // front (previous), the first of the list, making one current (null: the canvas itself).
    cruiser* (*selected_layer)(canvas* c) = nullptr;
    cruiser* (*next_layer)(canvas* c, cruiser* layer) = nullptr;
    cruiser* (*previous_layer)(canvas* c, cruiser* layer) = nullptr;
    cruiser* (*first_layer)(canvas* c) = nullptr;
    void (*make_layer_current)(canvas* c, cruiser* layer) = nullptr;
    // The current layer's opacity (16.16, false without one) and setting it.
    bool (*layer_opacity)(canvas* c, Fixed* opacity) = nullptr;
    void (*set_layer_opacity)(canvas* c, Fixed opacity) = nullptr;
};
void install_zoom_services(const ZoomServices* services);
const ZoomServices& zoom_services();
