// Palette tooltips: while the pointer rests over a classic palette, a small help window beside
// it shows the name of the object under it (a tool icon shows the tool its stack has chosen).
// One tooltip window at a time is the global one. Whether tooltips are on is a byte of the
// preference record, read and written through the services. Main thread only.
#pragma once

#include <string>

#include "palettes/classic/PaletteObject.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

class TKVStringUTF8;

struct PaletteToolTipServices {
    // The preference record's tooltip byte, and storing it with the record written back.
    bool (*tool_tips_on)() = nullptr;
    void (*set_tool_tips_on)(bool on) = nullptr;
    // The menu bar is in its modal state (no tooltip then).
    bool (*modal_menus)() = nullptr;
    // The display name of a stored name (Pascal, room for 256), in place: a key of the string
    // tables becomes its text; any other name stays.
    void (*display_name)(unsigned char* text) = nullptr;
};
void install_palette_tool_tip_services(const PaletteToolTipServices* services);

bool get_tool_tips_on();
void set_tool_tips_on(bool on);
void toggle_tooltips();

// The tooltip window for the object under the point (local to the palette's window), or null;
// its text is the object's display name, never its stored key.
WindowRef show_tool_tip(palette* p, Point local);
// The text of one object (Pascal, room for 256), left unchanged when it has none. A tool icon
// names the tool shown in its place; a member of a stack that is not shown gives none.
void object_tool_tip(palette_obj* object, unsigned char* text, Point local);
void get_object_tool_tip(palette_obj* object, unsigned char* text, Point local);
// A non-empty candidate replaces the text, "(none)" empties it; false for an empty candidate.
bool is_valid_tool_tip(unsigned char* text, const unsigned char* candidate);
// The window of the text (its lines split at carriage returns) below (20 pixels unless told) and
// right (5 unless told) of the point, local to the window, kept on one screen; null in the modal
// menu state or on failure.
constexpr short kToolTipBelowPointer = 20, kToolTipBesidePointer = 5, kToolTipLineHeight = 13;
WindowRef create_tool_tip(const TKVStringUTF8& text, Point local, WindowRef window,
                          short below = kToolTipBelowPointer, short beside = kToolTipBesidePointer);
// The rectangle such a window takes (global), for the text and point.
Rect tool_tip_rect(const unsigned char* text, Point global, short below = kToolTipBelowPointer,
                   short beside = kToolTipBesidePointer);

WindowRef get_global_tool_tip();
// Kept only while no global tooltip is set.
void set_global_tool_tip(WindowRef window);
void dispose_global_tool_tip();
// The text the global tooltip shows (UTF-8; empty without one).
const std::string& global_tool_tip_text();

// Lines of a text whose lines end in carriage returns: the count (1 for an empty text), the n-th
// (from 1, empty past the last) and the widest of the first `count` in the current font.
short CountLines(const unsigned char* text);
void MultiLineString(unsigned char* line, const unsigned char* text, short n);
short MultiLineStringWidth(const unsigned char* text, short count);

// The pointer's rest over a palette window (the event's point local to it): after more than 10 ticks
// within 5 pixels the tooltip shows; a move away or a press takes it down.
void CPI_update_tooltip(palette* p, EventRecord* event);
bool mouse_position_is_close(Point a, Point b);
// A rest is being timed (the idle loop then comes back soon).
bool tool_tip_timing();
