/*
 * Maps a bounded long value to a horizontal indicator position and back, draws both the track and
 * the readout, and follows the mouse while the indicator is dragged. The value itself belongs to
 * the caller: the slider holds a pointer to it, which must stay valid as long as the slider does.
 * Setting, dragging and creating the slider all clamp through clamp_value, so the stored value
 * stays in range. Other code gets the same functions through the services table filled at the end.
 */
#include "palettes/classic/ClassicSlider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "window/document/SavePortHelper.h"
#include "window/frame/DocSlider.h"

namespace {

// The indicator is placed by its left edge, so it travels the track's length less these 5 pixels;
// a 105-pixel track gives 100 pixels of travel.
constexpr short kIndicatorWidth = 5;

long clamp_value(const slider* s, long v) { return std::clamp(v, s->min, s->max); }

// Starts 4 pixels right of the track and is as wide as "1600%" plus 4, so a longer readout text
// would run past the part that is erased.
Rect readout_rect(const slider* s) {
    return Rect{s->outer.top, short(s->outer.right + 4), s->outer.bottom,
                short(s->outer.right + 4 + slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "1600%"),
                                                               kSliderFont, kSliderFontSize) + 4)};
}

}  // namespace

slider* make_slider(const Rect* r, long min, long max, SInt32* value, WindowRef window,
                    slider_change_proc change, const char* name, slider_report_proc report,
                    long step, bool finalChange) {
    // An empty range is refused because slider_position_of divides by max - min.
    if (!r || !value || !window || max <= min) return nullptr;
    auto* s = new slider;
    s->outer = *r;
    s->inner = Rect{short(r->top + 4), short(r->left + 1), short(r->bottom - 4), short(r->right - 1)};
    s->track_length = short(r->right - r->left);
    s->min = min;
    s->max = max;
    // At least 1, since slider_value_at divides by the step.
    s->step = std::max<long>(step, 1);
    s->value = value;
    s->window = window;
    s->change = change;
    s->report = report;
    s->final_change = finalChange;
    if (name) {
        // Cut to 31 characters, which with the length byte fill the 32-byte name.
        const size_t n = std::min<size_t>(std::strlen(name), sizeof s->name - 1);
        s->name[0] = UInt8(n);
        std::memcpy(s->name + 1, name, n);
    }
    *value = SInt32(clamp_value(s, *value));
    return s;
}

void dispose_slider(slider* s) { delete s; }

// With a 105-pixel track and a range of 0 to 200, value 50 gives t = 0.25 and lands 25 pixels
// right of inner.left.
short slider_position_of(const slider* s, long value) {
    const double span = std::max(1, s->track_length - kIndicatorWidth);
    const double t = double(clamp_value(s, value) - s->min) / double(s->max - s->min);
    return short(s->inner.left + std::lround(t * span));
}

// The inverse of slider_position_of, then rounded to a step. With range 0 to 110 and step 30, a
// raw 50 becomes 60, and a raw 110 rounds up to 120 and is clamped back to 110.
long slider_value_at(const slider* s, short h) {
    const double span = std::max(1, s->track_length - kIndicatorWidth);
    const double t = std::clamp(double(h - s->inner.left) / span, 0.0, 1.0);
    const long raw = s->min + std::lround(t * double(s->max - s->min));
    // Whole steps from the minimum; the ends stay reachable.
    const long stepped = s->min + std::lround(double(raw - s->min) / double(s->step)) * s->step;
    return clamp_value(s, stepped);
}

void slider_readout(const slider* s, char* out, bool withPercent) {
    unsigned char text[64] = {0};
    if (s->report) s->report(*s->value, text, withPercent);
    // The output buffer must hold 32 bytes: up to 31 characters and the closing zero.
    const size_t n = std::min<size_t>(text[0], 31);
    std::memcpy(out, text + 1, n);
    out[n] = 0;
}

void draw_slider(slider* s) {
    if (!s || !IsWindowVisible(s->window)) return;
    SavePortHelper port(s->window);
    EraseRect(&s->outer);
    const short mid = short((s->inner.top + s->inner.bottom) / 2);
    const Rect line{short(mid - 1), s->inner.left, short(mid + 1),
                    short(s->inner.left + s->track_length - 1)};
    FrameRect(&line);
    const short x = slider_position_of(s, *s->value);
    const Rect thumb{s->outer.top, x, s->outer.bottom, short(x + kIndicatorWidth)};
    PaintRect(&thumb);
    const Rect readout = readout_rect(s);
    // Erased apart from the track, as it lies outside outer; otherwise a shorter text would leave
    // digits of the longer one.
    EraseRect(&readout);
    unsigned char text[64] = {0};
    if (s->report) s->report(*s->value, text, true);
    TextFont(kSliderFont);
    TextSize(kSliderFontSize);
    MoveTo(short(readout.left + 1), short(readout.bottom - 2));
    DrawString(text);
}

bool pt_in_slider(const slider* s, Point p) {
    return s && p.h >= s->outer.left && p.h < s->outer.right && p.v >= s->outer.top &&
           p.v < s->outer.bottom;
}

void set_slider_value(slider* s, long value) {
    if (!s) return;
    *s->value = SInt32(clamp_value(s, value));
    draw_slider(s);
}

// With notify the change procedure runs even when the value stays the same.
void set_slider(slider* s, long value, bool notify) {
    set_slider_value(s, value);
    if (s && notify && s->change) s->change();
}

void offset_slider(slider* s, short dh, short dv) {
    if (!s) return;
    OffsetRect(&s->outer, dh, dv);
    OffsetRect(&s->inner, dh, dv);
}

// A press on the indicator drags it from where it was taken; a press beside it first brings the
// indicator's middle there. The snap procedure catches the value on its way.
void track_slider(slider* s, Point* start) {
    if (!s || !start) return;
    SavePortHelper port(s->window);
    // Kept so that the release can tell whether the drag changed anything.
    const long before = *s->value;
    const short at = slider_position_of(s, *s->value);
    const bool onIndicator = start->h >= at && start->h < at + kIndicatorWidth;
    // The distance from the indicator's left edge to the mouse, held for the whole drag; a press
    // beside it takes 5 / 2 = 2, which puts the middle under the mouse.
    const short grab = onIndicator ? short(start->h - at) : short(kIndicatorWidth / 2);
    auto follow = [s, grab](Point p) {
        long v = slider_value_at(s, short(p.h - grab));
        // The snap procedure sees the value already rounded to a step and may return one off the
        // steps, so its result is clamped again.
        if (s->snap) v = clamp_value(s, s->snap(*s->value, v));
        if (v == *s->value) return;
        *s->value = SInt32(v);
        draw_slider(s);
        if (!s->final_change && s->change) s->change();
    };
    if (!onIndicator) follow(*start);
    short last = start->h;
    for (;;) {
        Point p;
        MouseTrackingResult r;
        if (TrackMouseLocation(nullptr, &p, &r) != noErr) break;
        if (r == kMouseTrackingUserCancelled) break;
        // Only horizontal movement counts. The release position is followed too, before the loop
        // ends.
        if (p.h != last) follow(p);
        last = p.h;
        if (r == kMouseTrackingMouseUp) break;
    }
    // Dragging away and back to the starting value makes no call. A cancelled drag keeps the value
    // it reached and is reported like a release.
    if (s->final_change && *s->value != before && s->change) s->change();
}

short slider_space_string(const unsigned char* text, short font, short size) {
    if (!text) return 0;
    return QDTextWidthFor(font, size, 0, text + 1, text[0]);
}

void fill_doc_slider_services(DocSliderServices& s) {
    s.make_slider = make_slider;
    s.set_snap = [](slider* sl, long (*snap)(long, long)) { sl->snap = snap; };
    s.dispose_slider = dispose_slider;
    s.draw_slider = draw_slider;
    s.track_slider = track_slider;
    s.set_slider_value = set_slider_value;
    s.inner_rect = [](const slider* sl) { return sl->inner; };
    s.outer_rect = [](const slider* sl) { return sl->outer; };
    s.offset_slider = offset_slider;
    // Changes the travel used for positions and values; outer and inner stay as they are, and
    // nothing is redrawn.
    s.set_track_length = [](slider* sl, short length) { sl->track_length = length; };
    s.readout = slider_readout;
    s.space_string = slider_space_string;
}
