// The rulers along the top and left of a document window's edit area, and the guides: their
// tick layout from the unit and the zoom, drawing, the presses that make, move, delete and edit
// guides or move the origin, and the snapping of points and dragged rectangles to guides and
// to ruler ticks.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
class LmvrEditArea;
class DocEvent;
struct guide_entry;

// Units: 1 pixels, 2 inches, 3 centimetres, 4 points, 5 picas; any other code measures pixels
// with a spacing of one.
enum : short { kRulerPixels = 1, kRulerInches, kRulerCentimetres, kRulerPoints, kRulerPicas };
constexpr short kRulerBand = 15;

// The resolution rulers measure with: a document's that is not positive reads as 72 dpi.
double ruler_resolution(const canvas* c);
double unit_pixels(short unit, double dpi);

// One ruler's ticks between window coordinates from and to with the origin at window
// coordinate origin: the major spacing m (units) and its picture (increment) and window
// (window_spacing) lengths, the sub-ticks of an interval and every tick and label.
struct RulerTick {
    int at;      // window coordinate
    int length;  // 0: a major tick across the whole ruler
};
struct RulerLabel {
    int at;  // the major tick's window coordinate
    std::string text;
};
struct RulerLayout {
    double major = 1;           // m
    double increment = 1;       // m in picture pixels at 100 %
    double window_spacing = 1;  // m in window pixels
    int sub_ticks = 1;          // N of the last interval
    double spacing = 1;         // m / N in picture pixels
    std::vector<RulerTick> ticks;
    std::vector<RulerLabel> labels;
    std::vector<int> half_labels;  // inches: half ticks that carry a "1/2"
};
// Only the spacing when from >= to.
RulerLayout layout_ruler(short unit, double dpi, Fixed scale, int from, int to, int origin,
                         int picture_extent);
// The snapping step below a major spacing x (picture pixels) at zoom z.
double compute_sub_increment(short unit, double x, double z);

// The three boxes of the rulers in window coordinates; empty when rulers are hidden.
struct RulerRects {
    Rect horizontal, vertical, corner;
};
RulerRects ruler_rects(const LmvrEditArea& area);

void draw_rulers(LmvrEditArea& area);
void draw_guides(const LmvrEditArea& area);
// A press in the rulers or the corner box while rulers are shown.
void ruler_hit(const DocEvent& event);

// Snapping, each doing nothing unless the document's snapping is on.
void snap_rect_to_guides(LmvrEditArea& area, Point* w, Rect dragged, short h_offset, short v_offset);
void snap_to_ruler_ticks(const LmvrEditArea& area, long* point);
// The window point of a drag snapped to the guides (only while they are shown, when asked),
// then (in picture space) to the ruler ticks.
void snap_drag_point(LmvrEditArea& area, Point* w, bool shown_guides_only = false);
// The window point snapped to the document's guides only while they are shown.
void snap_to_shown_guides(canvas* c, Point* w);

// The menu's toggles and the units.
void toggle_rulers();
void toggle_snap_to_rulers();
void toggle_guides(canvas* c);
void toggle_snap_to_guides(canvas* c);
void do_ruler_options_dialog();
void delete_all_guides(canvas* c);

// What the rulers call above them, installed at start-up; unset entries do nothing.
struct RulerServices {
    void (*set_cursor)(int id) = nullptr;
    void (*menu_update)() = nullptr;
    void (*update_menu_category)(short category, short value) = nullptr;
    // The guide's dialog: false when cancelled. The units dialog: the chosen unit, or the one
    // given when cancelled.
    bool (*guide_dialog)(canvas* c, guide_entry* g, bool vertical) = nullptr;
    short (*units_dialog)(canvas* c, short unit) = nullptr;
    void (*draw_corner)(const Rect& r) = nullptr;
};
void install_ruler_services(const RulerServices* services);

// The picture point of an event's window point, snapped to the guides and the ruler ticks while
// the document's snapping is on: what tools that place or drag a point call.
Point snapped_picture_point(const DocEvent& e);
