/*
 * Makes, draws and tracks the classic sliders and formats their readouts. A slider keeps its value
 * in the caller's variable and a pixel position beside it; slider_position_of and slider_value_at
 * convert between the two. A press goes through track_slider, which turns pointer positions into
 * values by update_slider or steps an arrow by set_slider, and both redraw through
 * change_indicator before the stored position moves. The sliders share one queue, the character
 * width and the two arrow flags, so each has to come from make_slider. The last part offers the
 * same sliders to the document window as a table of functions and builds percent sliders for
 * dialogs.
 */
#include "palettes/classic/LegacySlider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/FixMath.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "window/document/SavePortHelper.h"
#include "window/frame/DocSlider.h"

queue* sliders = nullptr;
// Width of 'M' in the slider font, measured whenever a slider is made with a window; readout and
// title areas are estimated from it.
short cWidth = 0;
// Whether each arrow is inverted on screen at this moment. They are shared by all sliders, and
// track_slider_arrow tells left from right by which one's address it is given.
UInt8 left_inverted = 0, right_inverted = 0;
// A running maximum: slider_space_ind can raise it but not lower it.
short slider_space = 0;

namespace {

const RGBColor kLiteGray{0xDDDD, 0xDDDD, 0xDDDD}, kUpperGray{0xAAAA, 0xAAAA, 0xAAAA},
    kMidGray{0x7777, 0x7777, 0x7777}, kWhite{0xFFFF, 0xFFFF, 0xFFFF}, kBlack{0, 0, 0};
// Chosen again at the start of each draw_legacy_slider, so a change of appearance shows at the
// next redraw.
RGBColor valueX_color{0x8787, 0xB9B9, 0xE7E7};

// The indicator: 'o' its outline, 'x' its body, 'h' the light along its top, '.' clear.
constexpr const char* kIndicatorArt[13] = {
    "ooooooooooo", "oxhhhhhhhxo", "oxhxxxxxxxo", "oxxxxxxxxxo", "oxxxxxxxxxo",
    "oxxxxxxxxxo", "oxxxxxxxxxo", ".oxxxxxxxo.", "..oxxxxxo..", "...oxxxo...",
    "....oxo....", ".....o.....", "...........",
};
using SliderImage = std::array<UInt32, 11 * 13>;

// The top byte marks a pixel as drawn. Clear pixels become 0, which draw_indicator skips, so the
// art's rows must stay 11 characters long and 13 in number.
constexpr SliderImage paint_indicator(UInt32 outline, UInt32 body, UInt32 light) {
    SliderImage out{};
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 11; ++x) {
            const char c = kIndicatorArt[y][x];
            out[size_t(y * 11 + x)] = c == 'o' ? 0xFF000000u | outline
                                      : c == 'x' ? 0xFF000000u | body
                                      : c == 'h' ? 0xFF000000u | light
                                                 : 0u;
        }
    return out;
}

}  // namespace

// 11 wide, 13 tall, 44 bytes a row; the masks are opaque where the image is drawn.
constexpr SliderImage aSlider_Blue = paint_indicator(0x23466F, 0x5E93D6, 0xD6E6FA);
constexpr SliderImage aSlider_Grph = paint_indicator(0x3E4650, 0x8A95A1, 0xE2E6EA);
constexpr SliderImage aSlider_Dsbl = paint_indicator(0x8C8C8C, 0xC6C6C6, 0xE6E6E6);
constexpr SliderImage aSlider_Mask = paint_indicator(0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
constexpr SliderImage aSlider_MaskDis = aSlider_Mask;

namespace {

// Restores the font to whichever port is current when it goes out of scope. Where a port helper is
// declared in the same scope, this must come after it, so that it is destroyed first.
struct SavedFont {
    SavedFont() {
        GrafPtr p = nullptr;
        GetPort(&p);
        if (p) font = p->txFont, size = p->txSize;
    }
    ~SavedFont() {
        TextFont(font);
        TextSize(size);
    }
    short font = 0, size = 0;
};

short x_of(const slider* s, short pos) {
    // Positions 0 and 1 share the bar's left pixel: with the bar at 20, positions 0, 1 and 2 give
    // 20, 20 and 21.
    return pos == 0 ? s->bar_rect.left : short(s->bar_rect.left + pos - 1);
}

void paint(const Rect& r, const RGBColor& c) {
    RGBForeColor(&c);
    PaintRect(&r);
}
void frame(const Rect& r, const RGBColor& c) {
    RGBForeColor(&c);
    FrameRect(&r);
}
Rect outset(const Rect& r, short by) {
    return Rect{short(r.top - by), short(r.left - by), short(r.bottom + by), short(r.right + by)};
}

short title_width(slider* s) {
    // With its draw argument false and no area, the background procedure is asked for the width of
    // the title alone. Otherwise the font is set on the current port, which the caller must have
    // chosen.
    if (s->bgdrawproc) return s->bgdrawproc(nullptr, nullptr, false, 0, 0, s->title, 0);
    setSliderFont();
    return StringWidth(s->title);
}

void draw_indicator(const slider* s, short pos) {
    const bool off = s->disabled;
    const SliderImage& image = off ? aSlider_Dsbl : IsGraphite() ? aSlider_Grph : aSlider_Blue;
    const SliderImage& mask = off ? aSlider_MaskDis : aSlider_Mask;
    const Rect dest{short(s->bar_rect.top - 3), short(s->bar_rect.left + pos - 4),
                    short(s->bar_rect.bottom + 3), short(s->bar_rect.left + pos + 6)};
    // The art is cut at the destination's edges: a bar 6 high gives 12 rows, and the thirteenth,
    // which is clear, is dropped.
    for (short y = 0; y < 13 && dest.top + y < dest.bottom; ++y)
        for (short x = 0; x < 11 && dest.left + x < dest.right; ++x) {
            const size_t i = size_t(y * 11 + x);
            if (!(mask[i] >> 24)) continue;
            const UInt32 c = image[i];
            // QuickDraw colours have 16 bits a channel; multiplying by 257 repeats the byte, so
            // 0xD6 becomes 0xD6D6.
            const RGBColor rgb{UInt16(((c >> 16) & 0xFF) * 257), UInt16(((c >> 8) & 0xFF) * 257),
                               UInt16((c & 0xFF) * 257)};
            SetCPixel(short(dest.left + x), short(dest.top + y), &rgb);
        }
    RGBForeColor(&kBlack);
}

// One-pixel columns narrowing by one row at each end every two columns, from x0 outward
// (step -1: pointing left).
void draw_arrow(const slider* s, short x0, short step) {
    // With top 0 and bottom 10 the first column covers rows 1 to 8, then come pairs covering 2 to
    // 7, 3 to 6 and 4 to 5. At k = 4 both ends are 5 and the loop stops, seven columns in all.
    const short top = s->frame_rect.top, bottom = s->frame_rect.bottom;
    auto column = [](short x, short from, short to) {
        if (from >= to) return false;
        MoveTo(x, from);
        // LineTo draws its end point too, so the line stops one short of the exclusive end.
        LineTo(x, short(to - 1));
        return true;
    };
    column(x0, short(top + 1), short(bottom - 1));
    for (short k = 1;; ++k) {
        const short from = short(top + 1 + k), to = short(bottom - 1 - k);
        if (!column(short(x0 + step * (2 * k - 1)), from, to)) break;
        column(short(x0 + step * 2 * k), from, to);
    }
}

// What a drag or an arrow step drew reaches the screen while the button is held, whether or not
// the slider has a change procedure that draws more.
void show_drawn(const slider* s) {
    if (s->window) QDFlushPortBuffer(GetWindowPort(s->window), nullptr);
}

void step_arrow(slider* s, bool left) {
    track_slider_increment(s, left);
    // The action runs after the value has changed and before the flush, so what it draws in this
    // window reaches the screen in the same step.
    if (s->action_proc) s->action_proc();
    show_drawn(s);
}

}  // namespace

void compute_slider_screens() {
    static queue head;
    // Sets up the queue once; later calls find the pointer set and do nothing.
    if (!sliders) sliders = initqueue(&head);
}

RGBColor slider::GetBlack() { return kBlack; }
RGBColor slider::GetLiteGray() { return kLiteGray; }

namespace {

short slider_font_size() {
    static short size = -1;
    // Read from the string list once and then cached. Text that is not a number, zero or a
    // negative number all end as 10.
    if (size < 0) {
        Str255 text{0};
        GetIndString(text, 16031, 17);
        const std::string digits(reinterpret_cast<char*>(text + 1), text[0]);
        size = short(std::clamp(std::atol(digits.c_str()), 0L, 127L));
        if (size == 0) size = 10;
    }
    return size;
}

}  // namespace

void setSliderFont() {
    TextFont(get_label_font());
    TextSize(slider_font_size());
}

short slider_position_of(const slider* s, long value) {
    // An empty range would divide by zero, so it puts the indicator at the start.
    if (!s || s->value_range == 0) return 0;
    // The fraction in doubles, held to a little past the track's ends before it becomes an
    // integer: a value far outside the range must land at an end, not overflow.
    const double f = std::trunc((double(value) - double(s->min_value)) / double(s->value_range) * 65536.0);
    const int64_t q = int64_t(std::clamp(f, -65536.0, 131072.0));
    // The fraction is in 65536ths and adding 0x8000 rounds to the nearest pixel. With range 0 to
    // 0x10000 and a track of 100, the value 0x8000 gives 3276800 + 32768, which shifts down to 50.
    const int64_t pos = ((q * (int64_t(s->track_length) * 65536)) / 65536 + 0x8000) >> 16;
    return short(std::clamp<int64_t>(pos, 0, s->track_length));
}

long slider_value_at(const slider* s, short pos) {
    if (!s || s->track_length <= 0) return s ? s->min_value : 0;
    // The inverse of slider_position_of, without rounding: position 33 of 100 over a range of
    // 0x10000 gives 21626, which converts back to 33. The intermediate is 64-bit so that range
    // times fraction can't overflow.
    const int64_t f = (int64_t(pos) << 16) / s->track_length;
    const int64_t v = int64_t(s->min_value) + (int64_t(s->value_range) * f) / 65536;
    return long(std::clamp<int64_t>(v, s->min_value, s->max_value));
}

slider* make_slider(const Rect* r, long min, long max, SInt32* value, WindowRef window,
                    slider_action_proc action, const char* title, slider_report_proc report,
                    long increment, bool showReadout) {
    if (!r) return nullptr;
    auto* s = new (std::nothrow) slider;
    if (!s) return nullptr;
    compute_slider_screens();
    // Inserting after the last link puts the new slider at the end of the queue.
    insqueue(sliders->previous, &s->link);
    s->window = window;
    // The given rectangle holds the arrows and the border too. A rectangle 16 high and 200 wide at
    // 0,0 gives a frame from 1,1 to 12,199, arrows 12 wide, a bar from 13 to 187 and a track of
    // 174 pixels.
    s->frame_rect = Rect{short(r->top + 1), short(r->left + 1), short(r->bottom - 4), short(r->right - 1)};
    const short arrow = short(s->frame_rect.bottom - s->frame_rect.top + 1);
    s->bar_rect = Rect{s->frame_rect.top, short(s->frame_rect.left + arrow), s->frame_rect.bottom,
                       short(s->frame_rect.right - arrow)};
    s->track_length = short(s->bar_rect.right - s->bar_rect.left);
    s->min_value = SInt32(min);
    s->max_value = SInt32(max);
    s->value_range = SInt32(max - min);
    s->value_ptr = value;
    s->action_proc = action;
    s->report_proc = report;
    s->increment = SInt32(increment);
    s->show_readout = showReadout;
    if (title) {
        // Stored as a Pascal string, so a title longer than 31 bytes is cut.
        const size_t n = std::min<size_t>(std::strlen(title), 31);
        s->title[0] = UInt8(n);
        std::memcpy(s->title + 1, title, n);
        s->has_title = 1;
    }
    // Without a value variable, min is read as a 16.16 pixel position and rounded: 0x28000 puts
    // the indicator at 3.
    s->indicator_pos = value ? slider_position_of(s, *value)
                             : short(std::clamp<long>((min + 0x8000) >> 16, 0, s->track_length));
    redo_indicator(s);
    // Text can be measured here because a window gives a port; without one cWidth keeps its former
    // value.
    if (window) {
        SavePortHelper port(window);
        SavedFont keep;
        setSliderFont();
        cWidth = CharWidth('M');
    }
    // The slider appears as soon as it is made, so its window must be ready for drawing by then.
    if (value) draw_slider(s);
    return s;
}

slider* make_slider(const Rect* r, long min, long max, SInt32* value, DialogRef dialog,
                    slider_action_proc action, const char* title, slider_report_proc report,
                    long increment) {
    return make_slider(r, min, max, value, dialog ? GetDialogWindow(dialog) : nullptr, action,
                       title, report, increment, true);
}

void dispose_slider(slider* s) {
    if (!s) return;
    // Unlinked first, because its neighbours in the queue would otherwise point into freed memory.
    remqueue(&s->link);
    delete s;
}

// The rectangle a press is tested against, smaller than the drawn indicator: 7 wide and reaching 2
// below the bar. It follows indicator_pos and has to be recomputed whenever that changes.
void redo_indicator(slider* s) {
    const short x = x_of(s, s->indicator_pos);
    s->indicator_rect = Rect{short(s->bar_rect.bottom - 4), short(x - 3), short(s->bar_rect.bottom + 2),
                             short(x + 4)};
}

void draw_slider(slider* s) {
    if (!s || !s->value_ptr) return;
    // Derived afresh from the caller's variable, so writing the variable and calling this is
    // enough to bring the slider up to date.
    s->indicator_pos = slider_position_of(s, *s->value_ptr);
    redo_indicator(s);
    draw_slider_partial(s, nullptr, s->indicator_pos);
}

void draw_slider_partial(slider* s, const Rect* rect, short pos) {
    if (!s || !s->window) return;
    draw_legacy_slider(s, rect, pos);
    if (s->has_title) draw_slider_title(s);
    RGBForeColor(&kBlack);
}

// Draws from the back forward: borders, track, value or picture, arrows, then the indicator, which
// overlaps the arrows at either end. A clip limits the horizontal span that is repainted and null
// means everything. The position is an argument because change_indicator draws the new place
// before storing it.
void draw_legacy_slider(slider* s, const Rect* clip, short pos) {
    if (!s || !s->window) return;
    SavePortHelper port(s->window);
    valueX_color = IsGraphite() ? RGBColor{0x6464, 0x7373, 0x8383} : RGBColor{0x8787, 0xB9B9, 0xE7E7};
    const Rect& f = s->frame_rect;
    const Rect& b = s->bar_rect;
    frame(outset(f, 3), kUpperGray);
    frame(outset(f, 2), s->disabled ? kUpperGray : kWhite);
    if (s->disabled) {
        paint(outset(f, 1), kUpperGray);
    } else {
        frame(outset(f, 1), valueX_color);
        // A partial draw paints the part of the frame it spans, left of the bar included: the
        // indicator at the first position reaches over it.
        paint(clip ? Rect{f.top, std::max(f.left, clip->left), f.bottom, std::min(f.right, clip->right)} : f,
              kLiteGray);
        if (s->use_picture) {
            // The bar shows the dialog's picture whole, whatever the value.
            Rect shown = b;
            if (clip) shown.left = std::max(shown.left, clip->left), shown.right = std::min(shown.right, clip->right);
            if (shown.left < shown.right) {
                DrawPikt(s->picture_id, b, shown, s->window);
                SetPortWindowPort(s->window);
            }
        } else if (pos != 0) {
            // The value colour runs from the bar's left edge for pos pixels, and a partial draw
            // paints just the part of it that the clip spans.
            Rect value{b.top, b.left, b.bottom, short(b.left + pos)};
            if (clip) value.left = std::max(value.left, clip->left), value.right = std::min(value.right, clip->right);
            if (value.left < value.right) paint(value, valueX_color);
        }
    }
    const RGBColor& ink = s->disabled ? kMidGray : kBlack;
    // Repainting an arrow wipes its inversion, so the flag is cleared with it. track_slider_arrow
    // relies on this to know when it must invert the arrow again.
    if (!clip || (clip->left < b.left - 1 && clip->right > f.left)) {
        left_inverted = 0;
        if (!s->disabled) paint(Rect{f.top, f.left, f.bottom, short(b.left - 1)}, kWhite);
        RGBForeColor(&ink);
        draw_arrow(s, short(b.left - 3), -1);
    }
    if (!clip || (clip->left < f.right && clip->right > b.right)) {
        right_inverted = 0;
        if (!s->disabled) paint(Rect{f.top, b.right, f.bottom, f.right}, kWhite);
        RGBForeColor(&ink);
        draw_arrow(s, short(b.right + 2), 1);
    }
    // Last, so that neither the track nor an arrow covers it.
    draw_indicator(s, pos);
    // The port is left with a white background, which later EraseRect calls fill with.
    const RGBColor white = kWhite;
    RGBBackColor(&white);
}

void draw_slider_title(slider* s) {
    if (!s || !s->window) return;
    SavePortHelper port(s->window);
    const short w = title_width(s);
    const Rect& f = s->frame_rect;
    // The title is right-aligned to end 5 pixels before the frame: a frame at 100 and a title 40
    // wide start the text at 55.
    const short x = short(f.left - w - 5);
    const Rect area{short(f.top - 3), short(x - 2), short(f.bottom + 3), short(f.left - 5)};
    if (s->bgdrawproc) {
        s->bgdrawproc(s->user_data, &area, true, x, f.bottom, s->title, s->disabled ? 0x777777 : 0);
    } else {
        EraseRect(&area);
        setSliderFont();
        RGBForeColor(s->disabled ? &kMidGray : &kBlack);
        MoveTo(x, f.bottom);
        DrawString(s->title);
        RGBForeColor(&kBlack);
    }
    // The readout is drawn along with the title, so a slider without a title needs its own
    // draw_readout call after a full draw.
    draw_readout(s);
    // Leaves the port in the system font at 12 points, whatever the caller had set; callers that
    // care hold a SavedFont.
    TextFont(0);
    TextSize(12);
}

void draw_readout(slider* s) {
    if (!s || s->disabled || !s->window || !s->value_ptr) return;
    SavePortHelper port(s->window);
    if (!s->show_readout) return;
    setSliderFont();
    // Noted even without a report procedure, since set_slider and update_slider compare against it
    // to skip needless readout draws.
    s->last_reported = *s->value_ptr;
    if (!s->report_proc) return;
    // Room for the longest Pascal string, whatever the procedure writes into its length byte.
    unsigned char text[256] = {0};
    s->report_proc(*s->value_ptr, text, true);
    const Rect& f = s->frame_rect;
    // Without a caller datum the area is sized from the previous text, which readout_chars still
    // counts here, so going from 100 to 99 wipes all three old characters.
    const short right = s->user_data ? short(f.right + 35) : short(f.right + 10 + cWidth * s->readout_chars);
    const Rect area{short(f.top - 3), short(f.right + 5), short(f.bottom + 3), right};
    if (s->bgdrawproc) {
        s->bgdrawproc(s->user_data, &area, true, short(f.right + 7), f.bottom, text, 0);
    } else {
        EraseRect(&area);
        RgnHandle saved = nullptr;
        // A readout of fixed width is clipped to its area; the saved clip is restored and its
        // region disposed after the string.
        if (s->user_data) {
            saved = NewRgn();
            GetClip(saved);
            ClipRect(&area);
        }
        RGBForeColor(&kBlack);
        MoveTo(short(f.right + 7), f.bottom);
        DrawString(text);
        if (saved) {
            SetClip(saved);
            DisposeRgn(saved);
        }
    }
    // Remembered for the next erase; a single character is given the room of two.
    s->readout_chars = text[0] == 1 ? 2 : text[0];
    RGBForeColor(&kBlack);
}

// Draws the move and stores nothing. The caller must set indicator_pos afterwards, because the old
// position is read here to find what to wipe.
void change_indicator(slider* s, short newPos) {
    if (!s || newPos == s->indicator_pos) return;
    const short a = x_of(s, s->indicator_pos), b = x_of(s, newPos);
    // Wide enough for the whole indicator at either place (drawn from 4 left of its position
    // to 6 right of it, the first position one further left): the old one leaves no sliver.
    const Rect clip{s->bar_rect.top, short(std::min(a, b) - 4), short(s->bar_rect.bottom + 2),
                    short(std::max(a, b) + 7)};
    SavePortHelper port(s->window);
    RgnHandle saved = NewRgn();
    GetClip(saved);
    // The indicator reaches 3 pixels above and below the bar, so the port's clip is made taller
    // than the rectangle handed to the drawing code.
    Rect drawn = clip;
    drawn.top = short(s->bar_rect.top - 3);
    drawn.bottom = short(s->bar_rect.bottom + 3);
    ClipRect(&drawn);
    draw_legacy_slider(s, &clip, newPos);
    SetClip(saved);
    DisposeRgn(saved);
}

// Changes the value from code or from an arrow step and redraws what changed. The action procedure
// is not called; step_arrow does that itself.
void set_slider(slider* s, long value, bool useFilter) {
    if (!s || !s->value_ptr) return;
    SavedFont keep;
    // Clamped before the filter, so it sees a value in range, and again after it, since the filter
    // may return one outside.
    value = std::clamp<long>(value, s->min_value, s->max_value);
    if (s->filter_proc && useFilter)
        value = std::clamp<long>(s->filter_proc(*s->value_ptr, value), s->min_value, s->max_value);
    const short pos = slider_position_of(s, value);
    // Must come before the next assignment, which overwrites the position that has to be wiped.
    if (s->window) change_indicator(s, pos);
    s->indicator_pos = pos;
    redo_indicator(s);
    *s->value_ptr = SInt32(value);
    // The position may stay on the same pixel while the value changes, so the readout is decided
    // by the value and not by the position.
    if (s->window && *s->value_ptr != s->last_reported) {
        SavePortHelper port(s->window);
        setSliderFont();
        draw_readout(s);
    }
}

// Stores value and position without drawing, filtering or calling the action; a caller who wants
// it seen draws afterwards.
void set_slider_value(slider* s, long value) {
    if (!s || !s->value_ptr) return;
    value = std::clamp<long>(value, s->min_value, s->max_value);
    s->indicator_pos = slider_position_of(s, value);
    redo_indicator(s);
    *s->value_ptr = SInt32(value);
}

void update_slider(slider* s, short pos) {
    if (!s || !s->value_ptr) return;
    SavedFont keep;
    // While the pointer stays on one pixel nothing happens, so a value finer than a pixel survives
    // a press on the indicator that doesn't move it.
    if (pos == s->indicator_pos) return;
    change_indicator(s, pos);
    s->indicator_pos = pos;
    redo_indicator(s);
    // The indicator stays where the pointer put it even if the filter returns a value belonging to
    // another pixel.
    const long v = slider_value_at(s, pos);
    *s->value_ptr = SInt32(s->filter_proc ? s->filter_proc(*s->value_ptr, v) : v);
    if (*s->value_ptr != s->last_reported) {
        setSliderFont();
        draw_readout(s);
    }
    // Called last, when value, position and readout already agree.
    if (s->action_proc) s->action_proc();
}

void track_slider_increment(slider* s, bool left) {
    if (!s || !s->value_ptr) return;
    // Computed as long and then clamped by set_slider, so a step beyond either end stops at that
    // end.
    const long v = long(*s->value_ptr) + (left ? -long(s->increment) : long(s->increment));
    set_slider(s, v, true);
}

// Runs an arrow press until release: one step at once, a pause, then repeated steps while the
// pointer is on the arrow. The flag mirrors what the screen shows, so each InvertRect is paired
// with a change of it.
UInt8 track_slider_arrow(slider* s, UInt8* flag) {
    if (!s || !flag) return 0;
    const bool left = flag == &left_inverted;
    const Rect& f = s->frame_rect;
    const Rect arrow = left ? Rect{f.top, f.left, f.bottom, short(s->bar_rect.left - 1)}
                            : Rect{f.top, short(s->bar_rect.right + 1), f.bottom, f.right};
    SavePortHelper port(s->window);
    InvertRect(&arrow);
    *flag = 1;
    step_arrow(s, left);
    // The action procedure may have left another port current, and the next InvertRect must land
    // in this window.
    SetPortWindowPort(s->window);
    // In ticks of a sixtieth of a second: half a second before repeating starts, then 3 ticks, or
    // a twentieth, between steps.
    long wait = 30;
    bool firstDelay = true;
    for (;;) {
        const UInt32 start = TickCount();
        Point p{0, 0};
        MouseTrackingResult r = 0;
        TrackMouseLocationWithOptions(nullptr, 0, TicksToEventTime(wait), &p, nullptr, &r);
        // Time already spent is taken off, so moving the mouse doesn't start the wait over.
        wait -= long(TickCount() - start);
        if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) break;
        // An expired wait counts as a timeout even if the event was a movement. That branch sets
        // wait to 3 again, which keeps a negative number from reaching the unsigned cast in
        // TicksToEventTime.
        if (wait <= 0) r = kMouseTrackingTimedOut;
        const bool inside = PtInRect(p, &arrow);
        if (r == kMouseTrackingTimedOut) {
            // The first timeout just ends the pause; stepping begins with the next one, 3 ticks
            // later.
            if (firstDelay) {
                firstDelay = false;
            } else if (inside) {
                // The last step may have repainted this arrow and cleared the flag, in which case
                // the inversion is put back.
                if (!*flag) InvertRect(&arrow), *flag = 1;
                step_arrow(s, left);
                SetPortWindowPort(s->window);
            }
            wait = 3;
        } else if (r == kMouseTrackingMouseDragged || r == kMouseTrackingMouseMoved) {
            // Crossing the arrow's edge toggles the inversion, and once the pause is over a full
            // 3-tick interval begins from there.
            if (inside != bool(*flag)) {
                InvertRect(&arrow);
                *flag = inside;
                if (!firstDelay) wait = 3;
            }
        }
    }
    // Leaves the arrow uninverted unless a redraw has already done so.
    if (*flag) {
        InvertRect(&arrow);
        *flag = 0;
    }
    return *flag;
}

// Chooses by where the press landed: the indicator is dragged, the bar jumps to the pointer and
// then drags, an arrow steps. The result is the last mouse tracking code, or 0 when no drag took
// place.
short track_slider(slider* s, Point* where) {
    if (!s || !where || !s->value_ptr) return 0;
    SavePortHelper port(s->window);
    MouseTrackingResult r = 0;
    // Applies each pointer position until release, the release position included. A cancelled drag
    // stops without applying its last point, but values already written stay.
    auto follow = [&](auto position) {
        for (;;) {
            Point p{0, 0};
            TrackMouseLocation(nullptr, &p, &r);
            if (r == kMouseTrackingUserCancelled) break;
            update_slider(s, short(std::clamp<int>(position(p), 0, s->track_length)));
            show_drawn(s);
            // update_slider can run the action procedure, which may change the port; the next
            // pointer position must be in this window's coordinates.
            SetPortWindowPort(s->window);
            if (r == kMouseTrackingMouseUp) break;
        }
    };
    // Tested first because the indicator lies over the bar and would otherwise be taken for a
    // press on it.
    if (PtInRect(*where, &s->indicator_rect)) {
        InitCursor();
        // Dragging is relative to the press, so the indicator doesn't jump under the pointer:
        // pressed at 120 with position 50, moving to 130 gives 60.
        const short atPress = s->indicator_pos, h = where->h;
        follow([&](Point p) { return atPress + (p.h - h); });
    } else if (PtInRect(*where, &s->bar_rect)) {
        InitCursor();
        where->h = short(where->h - s->bar_rect.left);
        // The caller's point has been made relative to the bar by now, so it no longer holds
        // window coordinates when this returns.
        update_slider(s, short(std::clamp<int>(where->h, 0, s->track_length)));
        show_drawn(s);
        follow([&](Point p) { return p.h - s->bar_rect.left; });
    } else if (PtInRect(*where, &s->frame_rect)) {
        // The pixel column beside the bar at each end belongs to neither arrow, so a press there
        // does nothing.
        if (where->h < s->bar_rect.left - 1)
            track_slider_arrow(s, &left_inverted);
        else if (where->h >= s->bar_rect.right + 1)
            track_slider_arrow(s, &right_inverted);
    }
    return short(r);
}

bool pt_in_slider(Point p, const slider* s) {
    // The indicator's rectangle hangs 2 pixels below the frame, so it is tested as well.
    return s && (PtInRect(p, &s->frame_rect) || PtInRect(p, &s->indicator_rect));
}

void set_slider_title(slider* s, const unsigned char* title) {
    // Replaces an existing title; a slider made without one doesn't gain one here.
    if (!s || !s->has_title || !title) return;
    SavePortHelper port(s->window);
    const short before = title_width(s);
    s->title[0] = std::min<UInt8>(title[0], 31);
    std::memcpy(s->title + 1, title + 1, s->title[0]);
    const short after = title_width(s);
    const Rect& f = s->frame_rect;
    // Covers the wider of the old and new titles, so a shorter one leaves no remains. The 7 is the
    // 5-pixel gap plus the 2-pixel margin that draw_slider_title uses.
    const Rect area{short(f.top - 3), short(f.left - std::max(before, after) - 7), short(f.bottom + 3),
                    short(f.left - 5)};
    if (s->window) InvalWindowRect(s->window, &area);
}

void inval_slider(slider* s) {
    if (!s || !s->window) return;
    const Rect& f = s->frame_rect;
    // Both text areas are estimates, five 'M' widths for the readout and one per character for the
    // title, so they depend on cWidth having been measured.
    const Rect readout{short(f.top - 1), short(f.right + 5), short(f.bottom + 1),
                       short(f.right + 5 + 5 * cWidth)};
    const Rect title{short(f.top - 1), short(f.left - cWidth * s->title[0]), short(f.bottom + 1),
                     short(f.left - 2)};
    InvalWindowRect(s->window, &f);
    InvalWindowRect(s->window, &readout);
    InvalWindowRect(s->window, &title);
}

void set_slider_window(slider* s, WindowRef window) {
    if (s) s->window = window;
}
void set_slider_bgdrawproc(slider* s, slider_bgdraw_proc proc) {
    if (s) s->bgdrawproc = proc;
}

// Measured without a port: dialogs lay out before they draw.
short slider_space_string(const unsigned char* text, short font, short size) {
    if (!text) return 0;
    // Font 3 or 4 at 9 points stands for the label or numeric font, with the size each has now;
    // any other pair is measured as given.
    if (font == 3 && size == 9) {
        font = get_label_font();
        size = slider_font_size();
    } else if (font == 4 && size == 9) {
        font = get_numeric_font();
        size = get_numeric_font_size();
    }
    return QDTextWidthFor(font, size, 0, text + 1, text[0]);
}

void slider_space_ind(short list, short index, short font, short size) {
    Str255 text{0};
    GetIndString(text, list, index);
    slider_space = std::max(slider_space, slider_space_string(text, font, size));
}

void apply_slider_space(Rect* r, WindowRef, short titleSpace, short readoutSpace) {
    if (!r) return;
    // Shrinks an item's box to what make_slider should get, so it has to run first. A left edge of
    // 10 with a title space of 40 becomes 53.
    r->left = short(r->left + titleSpace + 3);
    r->right = short(r->right - readoutSpace - 4);
    r->top = short(r->top + 1);
    r->bottom = short(r->bottom - 1);
}

// 30 ticks give 0.5 seconds. The count is taken as unsigned, so callers must not pass a negative
// one.
double TicksToEventTime(long ticks) { return double(UInt32(ticks)) / 60.0; }

bool IsGraphite() {
    Str255 name{0};
    CopyThemeVariantName(name);
    return std::string(reinterpret_cast<char*>(name + 1), name[0]).find("Graphite") != std::string::npos;
}

// ---- readouts

void strip_leading_blanks(char* s) {
    if (!s) return;
    size_t n = 0;
    while (s[n] == ' ') ++n;
    // The ranges overlap, which memmove allows, and the extra byte carries the terminator along.
    std::memmove(s, s + n, std::strlen(s + n) + 1);
}

namespace {

void to_pascal(const char* c, unsigned char* text) {
    const size_t n = std::min<size_t>(std::strlen(c), 255);
    text[0] = UInt8(n);
    std::memcpy(text + 1, c, n);
}

// The percentage as the shell writes it, padded or trimmed; the value clamped to what it takes.
void percent_text(long value, unsigned char* text, bool flag, bool trimmed) {
    const double percent = double(value) / 65536.0 * 100.0;
    // Halves round away from zero: 12.5 becomes 13 and -12.5 becomes -13.
    const long rounded = long(percent < 0 ? std::ceil(percent - 0.5) : std::floor(percent + 0.5));
    const short v = short(std::clamp<long>(rounded, -32768, 32767));
    // The registered operation has the first say; the formatting below runs when the call returns
    // false. There flag adds the percent sign, and the untrimmed form pads the number to three
    // places.
    if (call_operation(trimmed ? "percent_to_pstring_trimmed" : "percent_to_pstring", v, text, flag)) return;
    char c[16];
    std::snprintf(c, sizeof c, trimmed ? (flag ? "%d%%" : "%d") : (flag ? "%3d%%" : "%3d"), int(v));
    to_pascal(c, text);
}

}  // namespace

void fixed_decimal_text(double value, const char* format, unsigned char* text) {
    char c[64];
    // Far outside any slider's range the text is cut, never the buffer overrun.
    std::snprintf(c, sizeof c, format, value);
    // The point is replaced after formatting, then padding is removed: 2.5 through "%4.1f" becomes
    // " 2.5" and ends as "2.5", or "2,5" where the point is a comma. The format must take exactly
    // one double.
    const char point = query_operation<char>("get_decimal_point", '.');
    for (char* p = c; *p; ++p)
        if (*p == '.') *p = point;
    strip_leading_blanks(c);
    to_pascal(c, text);
}

void tenths_percent_text(long tenths, unsigned char* text) {
    const long n = std::clamp<long>(tenths, 0, 9999);
    char c[16];
    // 755 gives " 75.5%", with the padding kept. The clamp above holds the text to at most
    // "999.9%".
    std::snprintf(c, sizeof c, "%3ld%c%ld%%", n / 10, query_operation<char>("get_decimal_point", '.'), n % 10);
    to_pascal(c, text);
}

void tenths_percent_report_proc(long value, unsigned char* text, bool) {
    // (value x 1000 + 0x8000) / 65536 of a 16.16 value; beyond 32 bits the text is held anyway.
    const int64_t v = std::clamp<long>(value, INT32_MIN, INT32_MAX);
    // Works in tenths of a percent: 0x8000 gives 32800768 / 65536, which is 500 and reads as
    // 50.0%.
    tenths_percent_text(long((v * 1000 + 0x8000) / 65536), text);
}

void f41_report_proc(long value, unsigned char* text, bool) {
    fixed_decimal_text(double(value) / 65536.0, "%4.1f", text);
}
void f42_report_proc(long value, unsigned char* text, bool) {
    fixed_decimal_text(double(value) / 65536.0, "%4.2f", text);
}
void f43_report_proc(long value, unsigned char* text, bool) {
    fixed_decimal_text(double(value) / 65536.0, "%4.3f", text);
}
void integer_pixels_report_proc(long value, unsigned char* text, bool) {
    // Rounds a 16.16 value to whole pixels: 0x18000 is one and a half and reads as "2 px".
    char c[32];
    // (value + 0x8000) >> 16 without the sum overflowing.
    std::snprintf(c, sizeof c, "%ld px", (value >> 16) + ((value & 0xFFFF) >= 0x8000 ? 1 : 0));
    to_pascal(c, text);
}
void percent_report_proc(long value, unsigned char* text, bool flag) {
    percent_text(value, text, flag, false);
}
void trimmed_percent_report_proc(long value, unsigned char* text, bool flag) {
    percent_text(value, text, flag, true);
}

// ---- the document window's zoom slider

namespace {

// The zoom slider applies its value once, on release.
std::set<slider*>& final_sliders() {
    // Keyed by address, so an entry has to go when its slider does.
    static std::set<slider*> set;
    return set;
}

}  // namespace

// Fills the table through which the document window uses these sliders. The lambdas capture
// nothing, so they convert to plain function pointers, and they add what the zoom field needs: a
// readout of fixed width and an action that can wait for release.
void fill_doc_slider_services(DocSliderServices& z) {
    z.make_slider = [](const Rect* r, long min, long max, SInt32* value, WindowRef window,
                       void (*change)(), const char* name, void (*report)(long, unsigned char*, bool),
                       long step, bool finalChange) -> slider* {
        // An empty name is passed as null, so no title is drawn and has_title stays unset.
        slider* s = make_slider(r, min, max, value, window, change, name && *name ? name : nullptr,
                                report, step, true);
        if (!s) return nullptr;
        if (finalChange) final_sliders().insert(s);
        // A caller datum gives the readout a fixed width, clipped: it stays inside the field.
        s->user_data = s;
        return s;
    };
    z.set_snap = [](slider* s, long (*snap)(long, long)) {
        // The snap function serves as the filter, so it applies to drags and arrow steps but not
        // to set_slider_value.
        if (s) s->filter_proc = snap;
    };
    z.dispose_slider = [](slider* s) {
        // Erased before the slider is freed, since a later slider could get the same address and
        // inherit the setting.
        final_sliders().erase(s);
        dispose_slider(s);
    };
    z.draw_slider = [](slider* s) {
        draw_slider(s);
        // Without a title a full redraw leaves the readout; the zoom field always shows it.
        if (s && !s->has_title) draw_readout(s);
    };
    z.track_slider = [](slider* s, Point* start) {
        if (!s || !start || !s->value_ptr || !pt_in_slider(*start, s)) return;
        const bool once = final_sliders().count(s) != 0;
        const slider_action_proc action = s->action_proc;
        const SInt32 before = *s->value_ptr;
        // With the action detached, the value and readout still follow the drag. It is put back
        // before the single call on release, which is made when the value differs from the one at
        // the press.
        if (once) s->action_proc = nullptr;
        track_slider(s, start);
        s->action_proc = action;
        if (once && action && *s->value_ptr != before) action();
    };
    z.set_slider_value = [](slider* s, long value) {
        // The value is stored without filter or action, and the two draws then show the indicator
        // and the readout.
        set_slider_value(s, value);
        draw_slider(s);
        draw_readout(s);
    };
    z.outer_rect = [](const slider* s) { return s->frame_rect; };
    z.offset_slider = [](slider* s, short dh, short dv) {
        if (!s) return;
        // The three rectangles move together so that drawing and press tests stay in step. The
        // track's length is unaffected and nothing is redrawn.
        for (Rect* r : {&s->frame_rect, &s->bar_rect, &s->indicator_rect}) OffsetRect(r, dh, dv);
    };
    z.readout = [](const slider* s, char* out, bool withPercent) {
        unsigned char text[256] = {0};
        if (s && s->report_proc && s->value_ptr) s->report_proc(*s->value_ptr, text, withPercent);
        // The caller's buffer needs 32 bytes: up to 31 characters and the terminator. Without a
        // report procedure or value the text is empty.
        const size_t n = std::min<size_t>(text[0], 31);
        std::memcpy(out, text + 1, n);
        out[n] = 0;
    };
    z.space_string = slider_space_string;
}

Rect dialog_item_box(DialogRef d, short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    return box;
}

void draw_colour_swatch(const Rect& box, UInt32 rgb) {
    // The colour is 0xRRGGBB and its top byte is ignored; each channel is widened to 16 bits by
    // 257.
    const RGBColor c{UInt16((rgb >> 16 & 0xFF) * 257), UInt16((rgb >> 8 & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
    RGBForeColor(&c);
    PaintRect(&box);
    ForeColor(blackColor);
    FrameRect(&box);
}

void report_slider_percent(long value, unsigned char* text, bool) {
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%.2f", double(value) * 100.0 / 65536.0);
    // Without a percent sign: 0x8000 reads as "50.00". The length byte is held to 31, which bounds
    // the copy after it.
    text[0] = static_cast<unsigned char>(n < 31 ? n : 31);
    std::memcpy(text + 1, digits, text[0]);
}

slider* make_dialog_percent_slider(DialogRef d, short item, const unsigned char* label, SInt32* value) {
    char name[32] = {0};
    // Turns the Pascal label into a C string. The zero-filled buffer supplies the terminator,
    // since at most 31 of its 32 bytes are written.
    std::memcpy(name, label + 1, label[0] < 31 ? label[0] : 31);
    // Font 3 at 9 points is the slider font.
    Rect track = dialog_item_box(d, item);
    apply_slider_space(&track, GetDialogWindow(d), short(slider_space_string(label, 3, 9) + 4),
                       slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "99.00"), 3, 9));
    // The value runs from 0 to 0x10000 for 0 to 100 percent, and an arrow step is 655, just under
    // one percent. No action procedure is set, so the caller reads the variable when it needs it.
    return make_slider(&track, 0, 0x10000, value, GetDialogWindow(d), nullptr, name,
                       report_slider_percent, 0x10000 / 100, true);
}
