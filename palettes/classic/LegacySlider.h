// The older dialogs' slider: a horizontal bar between two arrows, a draggable indicator, a title
// on its left and a value readout on its right, bound in place to the caller's 32-bit value
// (almost always 16.16). The caller owns each record and calls these functions from its own
// dialog loop; callers read and write `disabled`, `user_data`, `filter_proc` and `increment`
// directly. Main thread only: a held arrow repeats inside the mouse tracking, without a timer.
#pragma once

#include "core/Queue.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

typedef void (*slider_action_proc)();
// Writes the readout as a Pascal string of at most 255 characters into a 256-byte buffer; the
// slider always passes true.
typedef void (*slider_report_proc)(long value, unsigned char* text, bool flag);
// (user datum, area, draw, h, v, Pascal text, 0xRRGGBB) -> width; with a null datum and a null
// area it only measures.
typedef short (*slider_bgdraw_proc)(void* user, const Rect* area, bool draw, short h, short v,
                                    const unsigned char* text, UInt32 colour);
// (old value, proposed value) -> the value to take.
typedef long (*slider_filter_proc)(long oldValue, long newValue);

struct slider {
    queue link{nullptr, nullptr};  // in `sliders`
    WindowRef window = nullptr;
    Rect bar_rect{0, 0, 0, 0};    // between the arrows, in the window's local coordinates
    Rect frame_rect{0, 0, 0, 0};  // the whole slider, arrows included
    Rect indicator_rect{0, 0, 0, 0};
    UInt8 has_title = 0;
    UInt8 use_picture = 0;
    short picture_id = 0;
    unsigned char title[32] = {0};  // Pascal, at most 31 characters
    short indicator_pos = 0;        // pixels from the bar's left end, 0 ... track_length
    short track_length = 0;
    UInt8 show_readout = 0;
    SInt32 min_value = 0, max_value = 0, value_range = 0;
    SInt32* value_ptr = nullptr;
    SInt32 increment = 0;
    slider_action_proc action_proc = nullptr;
    slider_report_proc report_proc = nullptr;
    SInt32 last_reported = 0;
    void* user_data = nullptr;
    slider_bgdraw_proc bgdrawproc = nullptr;
    short readout_chars = 4;
    UInt8 disabled = 0;
    slider_filter_proc filter_proc = nullptr;

    static RGBColor GetBlack();
    static RGBColor GetLiteGray();
};

// Every live slider, in the order made; made empty on first use.
extern queue* sliders;
void compute_slider_screens();
extern short cWidth;  // the width of "M" in the slider font, measured at each creation
extern UInt8 left_inverted, right_inverted;
extern short slider_space;

// Null when memory is exhausted. title: a C string, or null for none.
slider* make_slider(const Rect* r, long min, long max, SInt32* value, WindowRef window,
                    slider_action_proc action, const char* title, slider_report_proc report,
                    long increment, bool showReadout);
// In a dialog's window, always with a readout.
slider* make_slider(const Rect* r, long min, long max, SInt32* value, DialogRef dialog,
                    slider_action_proc action, const char* title, slider_report_proc report,
                    long increment);
void dispose_slider(slider* s);  // accepts null
void draw_slider(slider* s);
// rect: the clip (null for all); pos the indicator's position.
void draw_slider_partial(slider* s, const Rect* rect, short pos);
void draw_legacy_slider(slider* s, const Rect* clip, short pos);
void draw_slider_title(slider* s);
void draw_readout(slider* s);
// Clamps; with a filter and useFilter the filter decides; redraws what changed. No action.
void set_slider(slider* s, long value, bool useFilter);
// Clamps and stores, nothing drawn.
void set_slider_value(slider* s, long value);
// Follows the mouse from a press at a local point that pt_in_slider took, until the release.
short track_slider(slider* s, Point* where);
// Steps once and repeats while the arrow is held; returns the flag's state.
UInt8 track_slider_arrow(slider* s, UInt8* flag);
void track_slider_increment(slider* s, bool left);
void update_slider(slider* s, short pos);
void change_indicator(slider* s, short newPos);
void redo_indicator(slider* s);
bool pt_in_slider(Point p, const slider* s);
void set_slider_title(slider* s, const unsigned char* title);
void inval_slider(slider* s);
void set_slider_window(slider* s, WindowRef window);
void set_slider_bgdrawproc(slider* s, slider_bgdraw_proc proc);
void setSliderFont();
// The indicator's position for a value (clamped to the track).
short slider_position_of(const slider* s, long value);
// The value at a position of the indicator.
long slider_value_at(const slider* s, short pos);

// Dialog layout: font 3 size 9 is the slider font, font 4 size 9 the 9-point numeric font.
void slider_space_ind(short list, short index, short font, short size);
short slider_space_string(const unsigned char* text, short font, short size);
void apply_slider_space(Rect* r, WindowRef window, short titleSpace, short readoutSpace);

// The bounds of a dialog's item.
Rect dialog_item_box(DialogRef d, short item);
// A colour well in the current port: the box painted in 0xRRGGBB and framed in black.
void draw_colour_swatch(const Rect& box, UInt32 rgb);
// The readout of a 16.16 fraction as a percentage with two decimals ("12.50").
void report_slider_percent(long value, unsigned char* text, bool flag);
// A slider of 0 to 1 (16.16) in steps of a percent over a dialog's item, titled with a Pascal
// label and read out by report_slider_percent, leaving room on the left for the title and on
// the right for the widest readout. Null when memory is exhausted.
slider* make_dialog_percent_slider(DialogRef d, short item, const unsigned char* label, SInt32* value);

double TicksToEventTime(long ticks);
bool IsGraphite();

// Readouts of 16.16 values.
void f41_report_proc(long value, unsigned char* text, bool flag);
void f42_report_proc(long value, unsigned char* text, bool flag);
void f43_report_proc(long value, unsigned char* text, bool flag);
void integer_pixels_report_proc(long value, unsigned char* text, bool flag);
void percent_report_proc(long value, unsigned char* text, bool flag);
void trimmed_percent_report_proc(long value, unsigned char* text, bool flag);
// "%4.Nf"-style text with the user's decimal point, leading blanks removed, as a Pascal string.
void fixed_decimal_text(double value, const char* format, unsigned char* text);
// A percentage in tenths as six characters, blanks in front and the user's decimal point
// ("100.0%", " 50.0%", "  5.0%"), held within 0 to 999.9%; and the readout of a 16.16 fraction
// of 1.0 in that form.
void tenths_percent_text(long tenths, unsigned char* text);
void tenths_percent_report_proc(long value, unsigned char* text, bool flag);
void strip_leading_blanks(char* s);

struct DocSliderServices;
// The document windows' zoom sliders get this slider.
void fill_doc_slider_services(DocSliderServices& s);
