// What a classic palette window does with its events: its window object redraws the palette,
// hands a press to the object under the mouse that takes clicks, sets the cursor from the object
// under it, closes, drags (a snapped group together with shift) and collapses. One palette
// object at a time has the keyboard focus. Palette windows snap to the screens' edges and to
// each other while they move, and the property bar and the brush selector bar dock at the top
// of the main screen. Main thread only.
#pragma once

#include "palettes/classic/PaletteObject.h"
#include "window/objects/WindowObjects.h"

// The window object of a palette window.
class compiled_interface_object : public WindoidObject {
public:
    explicit compiled_interface_object(palette* p);
    void update_event(EventRecord* event) override;
    void mouse_down_event(EventRecord* event) override;
    void track_cursor(EventRecord* event) override;
    void go_away() override;
    void drag(EventRecord* event) override;
    void zoom(bool zoomOut) override;
    palette* owner() const { return palette_; }
    // Whether the window was shown before it last changed (the shown flag is the base's).
    bool previous_shown = false;
    // Show-all may bring the window back (set when it is made).
    bool restorable = true;

private:
    palette* palette_;
};
// Makes the palette window's object, attaches it and lets the window snap while it moves; the
// palette's own table keeps it (nothing without a window).
void attach_palette_window(palette* p);
void detach_palette_window(palette* p);
compiled_interface_object* palette_window_object(const palette* p);

// A press (its point local to the palette window): the palette's own objects first, from the
// last to the first, then the shown page's; the first that takes clicks and holds the point
// is asked. The focus is given up when nothing took it.
void palette_mouse_down(palette* p, EventRecord* event);
// The mouse wheel at a point of the screen: over a palette's window it is the palette's (the
// object under the point, a list, scrolls by it) and true comes back, even when nothing there
// scrolls; false off the palettes, where it is the document's.
bool palette_mouse_wheel(Point global, long delta);
bool check_handles_option_key(palette* p, EventRecord* event);

// The palette's page (0: none) shown, its objects shown and the others' hidden, the window
// taking the page's size; nothing for a page the palette does not have. A page taller than the
// one before comes in front of the palettes it may now reach over.
void change_palette_state(palette* p, short page, bool toFront);
// The window takes the current page's size again after the page grew or shrank, kept on the
// screen, and in front of the other palettes when it grew.
void fit_palette_to_page(palette* p);
// The zoom box: collapses or expands the shown page (or the palette).
void temp_switch_palette_states(palette* p);
// Lights (on) or clears the highlight mark of every object of the page with the number.
void update_hilite(palette_state* s, short number, short split, bool on, bool redraw);
void update_palette_title(palette* p);
// The window's content top-left, global.
void get_palette_location(const palette* p, Point& out);

// --- Keyboard focus -------------------------------------------------------------------------
palette_obj* get_obj_with_focus();
void set_obj_with_focus(palette_obj* object);
// Ends the editing of the focus object (a field commits, a slider runs its command) and clears
// the focus.
void deactivate_obj_with_focus();
// Clears the focus without ending anything (an object that goes away).
void forget_obj_with_focus();
// A key for the focus object; false when there is none.
bool palette_focus_key(EventRecord& event);
// The caret of the focus field blinks.
void palette_focus_idle();
// The keyboard script the focus will give back (0: none).
extern short g_nKeyScript;

// --- Snapping and docking -------------------------------------------------------------------
constexpr short kSnapDistance = 16;
constexpr int kMaxSnapGroup = 25;
constexpr short kDockedBarHeight = 36;
// A property-bar page taller than the bar holds further rows this far apart.
constexpr short kBarRowPitch = 28;
constexpr short kUndockedBarWidth = 900;

// r (a window's structure, global) moved onto the nearest screen edge or visible palette (other
// than self) within 16 pixels on each axis; always true.
bool rect_snap_to(Rect& r, const palette* self = nullptr);
// One candidate: o a screen (inside) or another palette's structure.
void snap_rect_to_rect(const Rect& r, const Rect& o, short& bestH, short& bestV, short& dh, short& dv,
                       bool inside);
// The palettes snapped together with p, p first (at most 25).
void compute_palettes_already_snapped_to(palette* p, palette* group[kMaxSnapGroup], int& count);
bool palettes_are_snapped_together(const palette* a, const palette* b);
// Docks or undocks the property bar and the brush selector bar at the top of the main screen.
void adjust_docking_windows();
// The frame around a palette window's content and the gap kept between windows.
struct PaletteFrame {
    short left = 0, right = 0, top = 0, bottom = 0;
    short gap_h = 1, gap_v = 1;
};
PaletteFrame palette_frame(const palette* p);
