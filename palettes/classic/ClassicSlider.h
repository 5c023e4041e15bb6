// The classic slider: a horizontal track with an indicator and a readout to its right, bound
// to a long value that it keeps within its range. Dragging moves the value by whole steps from
// the minimum (a snap procedure may catch it on values of its own); the readout is the report
// procedure's text of the value.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

typedef void (*slider_change_proc)();
// Writes the value's text as a Pascal string (at most 31 characters).
typedef void (*slider_report_proc)(long value, unsigned char* text, bool withPercent);
typedef long (*slider_snap_proc)(long oldValue, long newValue);

struct slider {
    // outer: the track's rectangle; inner: the line the indicator runs on.
    Rect outer{0, 0, 0, 0};
    Rect inner{0, 0, 0, 0};
    short track_length = 0;
    long min = 0, max = 0, step = 1;
    SInt32* value = nullptr;
    WindowRef window = nullptr;
    slider_change_proc change = nullptr;
    slider_report_proc report = nullptr;
    slider_snap_proc snap = nullptr;
    // Set: the change procedure runs once on release; clear: on every move of the value.
    bool final_change = false;
    unsigned char name[32] = {0};
};

// The readout's font and size.
constexpr short kSliderFont = 4, kSliderFontSize = 9;

// Null when the value pointer or the window is missing or the range is empty.
slider* make_slider(const Rect* r, long min, long max, SInt32* value, WindowRef window,
                    slider_change_proc change, const char* name, slider_report_proc report,
                    long step, bool finalChange);
void dispose_slider(slider* s);  // accepts null
void draw_slider(slider* s);
// Follows the mouse from a press at a local point until the release.
void track_slider(slider* s, Point* start);
// Kept within the range, stored and the slider redrawn; the change procedure is not called.
void set_slider_value(slider* s, long value);
// As set_slider_value; with notify the change procedure runs after.
void set_slider(slider* s, long value, bool notify);
bool pt_in_slider(const slider* s, Point p);
void offset_slider(slider* s, short dh, short dv);
// The value whose indicator has its left edge at a local horizontal position, before snapping.
long slider_value_at(const slider* s, short h);
// The indicator's left edge for a value.
short slider_position_of(const slider* s, long value);
// The width of a readout text (Pascal string) in a font and size.
short slider_space_string(const unsigned char* text, short font, short size);
// The slider's readout as a C string (at most 31 characters).
void slider_readout(const slider* s, char* out, bool withPercent);

struct DocSliderServices;
// The document windows' zoom sliders get this slider.
void fill_doc_slider_services(DocSliderServices& s);
