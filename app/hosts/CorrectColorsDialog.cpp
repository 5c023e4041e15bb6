// The Correct Colors dialog: the curve area and its four modes (Brightness/Contrast sliders, a
// smooth drag of the curve, a freehand pencil, five handles with their number fields), the
// colour buttons, Reset and the automatic points.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/hosts/TonalDialogsHost.h"
#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/CorrectionCurves.h"
#include "effects/tonal/TransferTables.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/MacWindows.h"

// Shared with the other tonal dialogs (TonalDialogsHost.cpp).
DialogRef tonal_open_dialog(short id);
void tonal_show_dialog(DialogRef d);
void tonal_close_dialog(DialogRef d);
// The item callback gets the number of the item hit and the idle callback the pointer's position.
// The result is what correct_colors_dialog returns.
bool tonal_modal_loop(DialogRef d, void (*item)(DialogRef, short), void (*idle)(DialogRef, Point));
void tonal_set_user_item(DialogRef d, short item, void (*draw)(DialogRef, DialogItemIndex));
Point tonal_press_point(DialogRef d);
void tonal_follow_mouse(DialogRef d, void (*step)(DialogRef, Point));

// Holds one of the kMode values 1 to 4. The mode popup gets this variable's address and writes the
// choice here itself, so by the time change_mode runs it already has the new mode.
short cc_mode = 1;
// Nonzero shows the freehand readout as levels 0-255, zero as percentages.
short cc_freehand_dispmode = 1;

namespace {

// Code below computes with these numbers, so the order matters. The colour buttons 5 to 8 give
// colour modes 0 to 3 by subtracting kRed, and items 27 to 41 are fifteen number fields, five
// handles for each of three colours. Each mode's own items are contiguous so that they can be
// shown and hidden as a range.
enum : short {
    kArea = 3, kMode = 4, kRed = 5, kMaster = 8, kName = 9, kReset = 10, kRadius = 11, kAuto = 12, kBlack = 13,
    kWhite = 14, kReadout = 15, kFormat = 16, kContrast = 17, kBrightness = 18, kFirstLabel = 19, kLastLabel = 26,
    kFirstField = 27, kLastField = 41, kModeTitle = 42
};
enum : short { kModeBC = 1, kModeCurves = 2, kModeFreehand = 3, kModeAdvanced = 4 };
enum : short { kGeneralMessages = 1, kSliderLabels = 2, kNoMemory = 11, kModeMenu = 1017 };
enum : short { kCurveNames = 473, kInputLabel = 477, kOutputLabel = 478, kRadiusLabel = 135, kContrastLabel = 136,
               kBrightnessLabel = 137 };
enum : int { kPencilCursor = 148, kGrabCursor = 224, kCrossCursor = 2, kArrowCursor = -1 };
constexpr UInt32 kColours[8] = {0x000000, 0xFFFFFF, 0x555555, 0x808080, 0xA0A0A0, 0xFF0000, 0x00DF00, 0x0000FF};
// Colour codes by channel, indexed like the curves: red, green and blue, then dark grey for the
// master curve.
constexpr short kCurveColour[4] = {5, 6, 7, 2};
// The input level at which each handle sits; the index is the same as in handle_offset.
constexpr short kHandleLevel[5] = {0, 64, 128, 192, 255};

DialogRef cc_dialog = nullptr;
void* cc_mode_popup = nullptr;
slider* effect_slider = nullptr;
slider* contrast_slider = nullptr;
slider* brightness_slider = nullptr;
// Slider values in 16.16 fixed point, so 128 << 16 is a radius of 128. The contrast and brightness
// values run from -65536 to 65536 with 0 as neutral.
SInt32 local_brightness = 0, local_contrast = 0, radius_value = 128 << 16;
// Three nested boxes: the item's own box, the frame one pixel inside it and the plot two pixels
// inside. The plot uses one pixel per level, so the arithmetic below expects it to be 256 pixels
// each way.
Rect cc_pin_rect{0, 0, 0, 0}, cc_frame{0, 0, 0, 0}, cc_rect{0, 0, 0, 0};
// The last freehand point in dialog coordinates, not levels; -1 means there is none yet.
short lastfreehandx = -1, lastfreehandy = -1;

void colour(short code) {
    const UInt32 rgb = kColours[code & 7];
    // Multiplying by 257 spreads an 8-bit value over QuickDraw's 16 bits: 0xDF becomes 0xDFDF and
    // 0xFF becomes 0xFFFF, full intensity.
    const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
    RGBForeColor(&c);
}

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

// The clamp keeps the index inside the four curves, but the entry itself may be null, so callers
// test it.
cc_rec* selected() { return curves[std::clamp<short>(cc_color_mode, 0, 3)]; }

// --- Drawing

void draw_curve(const cc_rec* c, short code) {
    if (!c) return;
    colour(code);
    for (int x = 0; x < 256; ++x) {
        // Output grows upwards while v grows downwards: level 0 lies on the last row, bottom - 1,
        // and level 255 lies 255 rows above it.
        const short h = short(cc_rect.left + x), v = short(cc_rect.bottom - 1 - c->level_curve[x]);
        if (x == 0) MoveTo(h, v);
        LineTo(h, v);
    }
}

// Drawing outside an update clipped to the given area of the dialog, the clip put back after.
struct ClipTo {
    RgnHandle saved = NewRgn();
    explicit ClipTo(const Rect& r) {
        GetClip(saved);
        ClipRect(&r);
    }
    ~ClipTo() {
        SetClip(saved);
        DisposeRgn(saved);
    }
};

// Repaints the whole plot from the current curves. Besides serving updates it is called directly
// by the drag steps, so it sets the port and clip itself and gives up when the dialog is closed or
// hidden.
void draw_cc() {
    if (!cc_dialog || !IsWindowVisible(GetDialogWindow(cc_dialog))) return;
    SetPortDialogPort(cc_dialog);
    Rect area = cc_pin_rect;
    InsetRect(&area, -4, -4);
    const ClipTo clip(area);
    // The handle marks reach past the frame: what they left there goes first.
    EraseRect(&area);
    PenNormal();
    ForeColor(blackColor);
    FrameRect(&cc_frame);
    colour(4);
    PaintRect(&cc_rect);
    Pattern grey;
    GetQDGlobalsGray(&grey);
    PenPat(&grey);
    // Each quarter line is a dark line with a light one a pixel further on, so the first pair
    // covers pixels 63 and 64, on either side of the quarter boundary.
    for (int at : {63, 127, 191}) {
        colour(0);
        MoveTo(short(cc_rect.left + at), cc_rect.top);
        LineTo(short(cc_rect.left + at), short(cc_rect.bottom - 1));
        MoveTo(cc_rect.left, short(cc_rect.top + at));
        LineTo(short(cc_rect.right - 1), short(cc_rect.top + at));
        colour(1);
        MoveTo(short(cc_rect.left + at + 1), cc_rect.top);
        LineTo(short(cc_rect.left + at + 1), short(cc_rect.bottom - 1));
        MoveTo(cc_rect.left, short(cc_rect.top + at + 1));
        LineTo(short(cc_rect.right - 1), short(cc_rect.top + at + 1));
    }
    PenNormal();
    colour(0);
    // The diagonal is the neutral curve, where output equals input; a curve's distance from it is
    // its correction.
    MoveTo(cc_rect.left, short(cc_rect.bottom - 1));
    LineTo(short(cc_rect.right - 1), cc_rect.top);
    // The master curve is drawn last and so lies on top where curves coincide.
    for (int i = 0; i < 4; ++i) draw_curve(curves[i], kCurveColour[i]);
    // The painting colour's level in the selected channel, marked on its curve.
    if (cc_mode != kModeAdvanced && cc_color_mode < 3 && selected() && cur_rgb_color) {
        // The shift picks the channel's byte: 16 for red, 8 for green, 0 for blue. With colour
        // 0x204060 and green selected, the level is 0x40, or 64. The master mode has no single
        // byte to show, so it is left out above.
        const int level = int((*cur_rgb_color >> (16 - 8 * cc_color_mode)) & 0xFF);
        const short v = short(cc_rect.bottom - 1 - selected()->level_curve[level]);
        Rect mark{short(v - 2), short(cc_rect.left + level - 2), short(v + 2), short(cc_rect.left + level + 2)};
        // Cuts the mark at the plot's edge, since at level 0 or 255 half of it would fall outside.
        SectRect(&mark, &cc_rect, &mark);
        colour(kCurveColour[cc_color_mode]);
        PaintRect(&mark);
    }
    if (cc_mode == kModeAdvanced && cc_color_mode < 3 && selected()) {
        colour(kCurveColour[cc_color_mode]);
        for (short level : kHandleLevel) {
            // The last handle is drawn one pixel further right and one higher than its curve
            // point, so it sits at 256 like the other multiples of 64.
            const short h = short(cc_rect.left + (level == 255 ? 256 : level));
            const short v = short(cc_rect.bottom - 1 - selected()->level_curve[level] - (level == 255 ? 1 : 0));
            const Rect mark{short(v - 3), short(h - 3), short(v + 4), short(h + 4)};
            PaintOval(&mark);
        }
    }
    ForeColor(blackColor);
    // Sends the drawing to the screen now; during a drag there may be no return to the event loop
    // to do it.
    QDFlushPortBuffer(GetDialogPort(cc_dialog), nullptr);
}

void draw_text_at(short h, short v, const char* text) {
    Str255 p{0};
    p[0] = UInt8(std::min<size_t>(std::strlen(text), 255));
    std::memcpy(p + 1, text, p[0]);
    MoveTo(h, v);
    DrawString(p);
}

void draw_label(short list, short index, short h, short v) {
    unsigned char text[256] = {0};
    GetIndString(text, list, index);
    MoveTo(h, v);
    DrawString(text);
}

// Writes the two numbers for a point already pinned to the plot. A point 51 pixels from the left
// shows as 51, or as 51 * 100 / 255 = 20%; the division drops fractions, so 128 shows as 50%.
void display_freehand_loc(short h, short v) {
    if (!cc_dialog || cc_mode != kModeFreehand) return;
    const Rect box = dialog_item_box(cc_dialog, kReadout);
    const short middle = short((box.top + box.bottom) / 2);
    const int in = h - cc_rect.left, out = cc_rect.bottom - 1 - v;
    char a[16], b[16];
    if (cc_freehand_dispmode) {
        std::snprintf(a, sizeof a, "%d", in);
        std::snprintf(b, sizeof b, "%d", out);
    } else {
        std::snprintf(a, sizeof a, "%d%%", in * 100 / 255);
        std::snprintf(b, sizeof b, "%d%%", out * 100 / 255);
    }
    // Erasing starts at 56 pixels so that the labels on the left, drawn in cc_update_proc, survive
    // while the numbers change.
    const Rect top_area{short(box.top + 1), short(box.left + 56), short(box.top + 13), short(box.right - 1)};
    const Rect bottom_area{short(middle + 1), short(box.left + 56), short(middle + 13), short(box.right - 1)};
    EraseRect(&top_area);
    EraseRect(&bottom_area);
    ForeColor(blackColor);
    draw_text_at(short(box.left + 60), short(box.top + 11), a);
    draw_text_at(short(box.left + 60), short(middle + 11), b);
}

// One draw procedure serves all the user items. Items that belong to a mode are drawn in that mode
// alone, so an update arriving after a switch does not paint controls that are now hidden.
void cc_update_proc(DialogRef d, DialogItemIndex item) {
    if (!IsWindowVisible(GetDialogWindow(d))) return;
    PenNormal();
    TextSize(9);
    if (item == kArea) {
        draw_cc();
    } else if (item >= kRed && item <= kMaster) {
        const short c = short(item - kRed);
        Rect box = dialog_item_box(d, item);
        colour(kCurveColour[c]);
        PaintRect(&box);
        if (c == cc_color_mode) {
            InsetRect(&box, 1, 1);
            colour(1);
            PenSize(2, 2);
            FrameRect(&box);
            PenNormal();
        }
    } else if (item == kRadius && cc_mode == kModeCurves) {
        draw_slider(effect_slider);
    } else if (item == kReadout && cc_mode == kModeFreehand) {
        const Rect box = dialog_item_box(d, item);
        const short middle = short((box.top + box.bottom) / 2);
        colour(3);
        FrameRect(&box);
        MoveTo(box.left, middle);
        LineTo(short(box.right - 1), middle);
        ForeColor(blackColor);
        draw_label(kGeneralMessages, kInputLabel, short(box.left + 4), short(box.top + 11));
        draw_label(kGeneralMessages, kOutputLabel, short(box.left + 4), short(middle + 11));
        // The box has just been drawn afresh, so the last numbers are put back if there are any.
        if (lastfreehandx >= 0) display_freehand_loc(lastfreehandx, lastfreehandy);
    } else if (item == kFormat && cc_mode == kModeFreehand) {
        const Rect box = dialog_item_box(d, item);
        EraseRect(&box);
        ForeColor(blackColor);
        FrameRect(&box);
        draw_text_at(short(box.left + 4), short(box.top + 12), cc_freehand_dispmode ? "0-255" : "%");
    } else if (item == kContrast && cc_mode == kModeBC) {
        draw_slider(contrast_slider);
    } else if (item == kBrightness && cc_mode == kModeBC) {
        draw_slider(brightness_slider);
    }
    ForeColor(blackColor);
}

// The box grows by two pixels so that borders drawn at or just past its edge are repainted too.
void inval_item(short item) {
    Rect box = dialog_item_box(cc_dialog, item);
    InsetRect(&box, -2, -2);
    InvalWindowRect(GetDialogWindow(cc_dialog), &box);
}

void redraw_for_transfer();

// --- The fields of the handles

// The text of handle k's field of colour c.
Handle field(short c, short k) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box;
    // Fields run by colour, then by handle: colour 1, handle 0 is item 32, and colour 2, handle 4
    // is 27 + 10 + 4 = 41, the last one.
    GetDialogItem(cc_dialog, short(kFirstField + 5 * c + k), &kind, &h, &box);
    return h;
}

void put_advanced_itext() {
    for (short c = 0; c < 3; ++c)
        for (short k = 0; k < 5; ++k) {
            Handle h = field(c, k);
            Str255 t{0};
            // The digits go in after the length byte, and snprintf's return value becomes that
            // length. Eight bytes hold the longest offset, "-100", with its terminator. A missing
            // curve shows 0.
            t[0] = UInt8(std::snprintf(reinterpret_cast<char*>(t + 1), 8, "%d", curves[c] ? curves[c]->handle_offset[k] : 0));
            SetDialogItemText(h, t);
        }
}

void get_advanced_itext() {
    for (short c = 0; c < 3; ++c)
        for (short k = 0; k < 5; ++k) {
            Str255 t{0};
            GetDialogItemText(field(c, k), t);
            // Room for a Pascal string's 255 bytes and the zero that strtol needs.
            char s[256];
            std::memcpy(s, t + 1, t[0]);
            s[t[0]] = 0;
            char* end = nullptr;
            // An empty field leaves end at s, and "12a" leaves it at the letter, so both are
            // refused below. This lets a half-typed number such as "-" pass without disturbing the
            // curve.
            const long v = std::strtol(s, &end, 10);
            // Anything but a whole number within -100..100 leaves the offset as it was.
            if (end != s && *end == 0 && v >= -100 && v <= 100 && curves[c]) curves[c]->handle_offset[k] = SInt16(v);
        }
}

// --- Modes and colours

void show_mode_items(short mode, bool show) {
    auto each = [&](short first, short last) {
        for (short i = first; i <= last; ++i) {
            if (!show) {
                // A hidden item's frame is not drawn over again: it is erased here.
                SetPortDialogPort(cc_dialog);
                // The box is read before HideDialogItem, which moves a hidden item's rectangle out
                // of the window.
                Rect box = dialog_item_box(cc_dialog, i);
                InsetRect(&box, -3, -3);
                EraseRect(&box);
            }
            if (show) ShowDialogItem(cc_dialog, i);
            else HideDialogItem(cc_dialog, i);
            inval_item(i);
        }
    };
    switch (mode) {
        case kModeBC: each(kContrast, kBrightness); break;
        case kModeCurves: each(kRadius, kWhite); break;
        case kModeFreehand: each(kReadout, kFormat); break;
        default: each(kFirstLabel, kLastField); break;
    }
}

// The inverse of curveproc: 0 to 100 with 50 as neutral becomes -65536 to 65536. A stored contrast
// of 75 gives 25 * 65536 / 50 = 32768, halfway to the right, and curveproc turns that back into
// 75.
void update_sliders() {
    cc_rec* c = selected();
    if (!c) return;
    set_slider(contrast_slider, (long(c->curve_contrast) * 65536 - 50 * 65536) / 50, false);
    set_slider(brightness_slider, (long(c->curve_brightness) * 65536 - 50 * 65536) / 50, false);
}

// Any curve drag state is ended first, since it belongs to the mode being left. Old items are
// hidden before new ones appear, and the fields or sliders are then filled from the curves, which
// another mode may have changed.
void change_mode(short old_mode, short new_mode) {
    end_moving_curve();
    show_mode_items(old_mode, false);
    show_mode_items(new_mode, true);
    if (new_mode == kModeAdvanced) put_advanced_itext();
    if (new_mode == kModeBC) update_sliders();
    inval_item(kArea);
}

void new_color_mode(short c) {
    // The old button is invalidated before cc_color_mode changes, while its number is still known;
    // the new one follows, so the selection frame moves from one to the other.
    inval_item(short(kRed + cc_color_mode));
    cc_color_mode = c;
    inval_item(short(kRed + c));
    unsigned char name[256] = {0};
    GetIndString(name, kGeneralMessages, short(kCurveNames + c));
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(cc_dialog, kName, &kind, &h, &box);
    SetDialogItemText(h, name);
    inval_item(kArea);
    if (cc_mode == kModeBC) update_sliders();
    end_moving_curve();
}

// The full sequence after a curve has changed. The freehand and handle drags skip the unity test
// at each step, and area_click runs it once they are over.
void preview_changed() {
    comp_screen_transfer();
    test_unity_transfer();
    inval_transfer_preview(false);
}

// For changes that may touch several curves at once, such as Reset or new black and white points:
// the whole window is invalidated and the handle fields rewritten.
void redraw_for_transfer() {
    Rect all{0, 0, 0, 0};
    GetWindowPortBounds(GetDialogWindow(cc_dialog), &all);
    InvalWindowRect(GetDialogWindow(cc_dialog), &all);
    if (cc_mode == kModeAdvanced) put_advanced_itext();
    preview_changed();
}

// The sliders of Brightness/Contrast mode write the selected curve while they move.
void curveproc() {
    cc_rec* c = selected();
    if (!c) return;
    // Adding 32768 before the shift rounds to the nearest whole step. A slider value of 1310 gives
    // 98268 >> 16 = 1, so 51 is stored; full left gives 0 and full right 100.
    c->curve_contrast = SInt16(((local_contrast * 50 + 32768) >> 16) + 50);
    c->curve_brightness = SInt16(((local_brightness * 50 + 32768) >> 16) + 50);
    set_bc_curve(c);
    preview_changed();
    draw_cc();
}

// --- The curve area

bool pick_curve(Point p, short* result, bool handles) {
    // Tells whether a point lies on the selected curve, within two pixels up or down, and gives
    // back the level or, with handles set, the handle number. The result is left untouched when it
    // returns false. Two pixels beyond either side still count and are clamped to the end levels,
    // so the end points are easy to hit.
    int c = p.h - cc_rect.left;
    if (c < -2 || c > 257) return false;
    c = std::clamp(c, 0, 255);
    const int r = p.v - cc_rect.top;
    cc_rec* curve = selected();
    if (r < 0 || r > 255 || !curve) return false;
    // Row r shows output 255 - r, so the sum is zero right on the curve: where level 64 maps to 64
    // the curve passes row 191, and 191 + 64 - 255 = 0.
    if (std::abs(r + curve->level_curve[c] - 255) > 2) return false;
    if (!handles) {
        *result = short(c);
        return true;
    }
    // The master curve has no handles, so no press can grab one there.
    if (cc_color_mode == kCurveMaster) return false;
    if (c < 3) *result = 0;
    else if (std::abs(c - 64) <= 2) *result = 1;
    else if (std::abs(c - 128) <= 2) *result = 2;
    else if (std::abs(c - 192) <= 2) *result = 3;
    else if (c >= 253) *result = 4;
    else return false;
    return true;
}

// Stops at right - 1 and bottom - 1 because a Rect's right and bottom edges lie outside it. This
// keeps the levels taken from a freehand point within the curve's table.
Point freehandpin(Point p) {
    p.h = std::clamp<short>(p.h, cc_rect.left, short(cc_rect.right - 1));
    p.v = std::clamp<short>(p.v, cc_rect.top, short(cc_rect.bottom - 1));
    return p;
}

// These two undo the mapping of draw_curve. They do no clamping themselves, so the point must come
// through freehandpin first.
short level_at(Point p) { return short(p.h - cc_rect.left); }
short output_at(Point p) { return short(cc_rect.bottom - 1 - p.v); }

// The state of the drag in progress. The step callbacks receive just the dialog and a point, so
// area_click sets these before it starts following the mouse.
short grabbed_level = 0, grabbed_output = 0, last_v = 0, grabbed_handle = 0;
Point last_point{0, 0};

// Sideways movement does not matter here, so a step on the same row does no work.
void curves_step(DialogRef, Point p) {
    if (p.v == last_v) return;
    last_v = p.v;
    // Allows the pointer to go well outside the plot, up to a full height below or above, so a
    // curve can be pulled past its limits.
    const short out = short(std::clamp<int>(cc_rect.bottom - 1 - p.v, -255, 510));
    // Measured from the output at the press, not from the last step, so errors do not build up.
    // Grabbed at 100 and now at 151, the ratio is 51 / 255 = 0.2.
    distort_curve(ZFixRatio(short(out - grabbed_output), 255));
    preview_changed();
    draw_cc();
}

void freehand_step(DialogRef, Point p) {
    p = freehandpin(p);
    cc_rec* c = selected();
    // A move within one column sets that single level; otherwise a line is drawn from the last
    // point, so a fast stroke that skips columns leaves no gaps.
    if (p.h == last_point.h && p.v != last_point.v) freehandspot(c, level_at(p), output_at(p));
    else if (p.h != last_point.h)
        cc_pencil_line(c, level_at(last_point), output_at(last_point), level_at(p), output_at(p));
    if (p.h != last_point.h || p.v != last_point.v) {
        comp_screen_transfer();
        inval_transfer_preview(false);
        draw_cc();
    }
    last_point = p;
    lastfreehandx = p.h;
    lastfreehandy = p.v;
    display_freehand_loc(p.h, p.v);
}

void advanced_step(DialogRef, Point p) {
    if (p.v == last_v) return;
    last_v = p.v;
    // Converts the distance from the handle's neutral level into an offset, 25 for every 64
    // levels. Handle 2, at level 128, dragged to output 160 gives 32 * 25 / 64 = 12. The limits
    // match those accepted from the number fields.
    const int offset = std::clamp((cc_rect.bottom - 1 - p.v - kHandleLevel[grabbed_handle]) * 25 / 64, -100, 100);
    cc_rec* c = selected();
    // Several pixel rows share one offset, so many steps change nothing and the recomputation is
    // skipped.
    if (!c || c->handle_offset[grabbed_handle] == offset) return;
    c->handle_offset[grabbed_handle] = SInt16(offset);
    advanced_update(cc_color_mode);
    inval_transfer_preview(false);
    put_advanced_itext();
    draw_cc();
}

void area_click(DialogRef d) {
    const Point p = tonal_press_point(d);
    switch (cc_mode) {
        case kModeBC: SysBeep(1); return;
        case kModeCurves: {
            short level = 0;
            if (!pick_curve(p, &level, false)) {
                set_cursor(kCrossCursor);
                return;
            }
            set_cursor(kGrabCursor);
            grabbed_level = level;
            // The selected curve cannot be null here, because pick_curve returns false without
            // one.
            grabbed_output = selected()->level_curve[level];
            last_v = p.v;
            // Rounds the fixed-point slider value to whole levels and keeps it within 1 to 256,
            // the slider's own range.
            moving_radius = short(std::clamp<long>((radius_value + 32768) >> 16, 1, 256));
            // Must come before the first step: it records the curve as it stood at the press,
            // along with the level that was grabbed.
            save_moving_curve(cc_color_mode, selected(), level);
            tonal_follow_mouse(d, curves_step);
            draw_cc();
            test_unity_transfer();
            return;
        }
        case kModeFreehand: {
            const Point at = freehandpin(p);
            // Cleared before the stroke and tested after it, so the final redraw happens when
            // something was drawn.
            freehandchanged = false;
            // Shift joins the previous freehand point to this one with a straight line instead of
            // starting a stroke. It needs an earlier point in another column; otherwise the press
            // is treated as an ordinary one.
            if ((GetCurrentKeyModifiers() & shiftKey) && lastfreehandx >= 0 && lastfreehandx != at.h) {
                cc_pencil_line(selected(), short(lastfreehandx - cc_rect.left), short(cc_rect.bottom - 1 - lastfreehandy),
                               level_at(at), output_at(at));
                lastfreehandx = at.h;
                lastfreehandy = at.v;
                display_freehand_loc(at.h, at.v);
                redraw_for_transfer();
                return;
            }
            // The press itself sets a level, so a click without any movement still leaves its
            // mark, and the stroke continues from there.
            freehandspot(selected(), level_at(at), output_at(at));
            last_point = at;
            lastfreehandx = at.h;
            lastfreehandy = at.v;
            tonal_follow_mouse(d, freehand_step);
            if (freehandchanged) {
                inval_item(kArea);
                preview_changed();
            }
            return;
        }
        default: {
            short handle = 0;
            if (!pick_curve(p, &handle, true)) return;
            set_cursor(kGrabCursor);
            grabbed_handle = handle;
            // A row different from the press makes the call below get past its same-row test, so
            // the handle takes the pressed position at once.
            last_v = short(p.v + 1);
            advanced_step(d, p);
            tonal_follow_mouse(d, advanced_step);
            test_unity_transfer();
            return;
        }
    }
}

// A press within the item's box but off the slider itself does nothing.
void track(slider* s, DialogRef d) {
    Point p = tonal_press_point(d);
    if (s && pt_in_slider(p, s)) track_slider(s, &p);
}

void cc_item(DialogRef d, short hit) {
    if (hit == kArea) {
        area_click(d);
    } else if (hit == kMode) {
        // Kept beforehand because popup_respond overwrites cc_mode, and change_mode needs to know
        // which items to hide.
        const short old = cc_mode;
        if (cc_mode_popup && effect_services().popup_respond && effect_services().popup_respond(cc_mode_popup) &&
            cc_mode != old)
            change_mode(old, cc_mode);
    } else if (hit >= kRed && hit <= kMaster) {
        new_color_mode(short(hit - kRed));
    } else if (hit == kReset) {
        reset_to_normal();
        // Reset changes the curves behind the sliders, so they are set again from the new values.
        if (cc_mode == kModeBC) update_sliders();
        redraw_for_transfer();
    } else if (hit == kRadius && cc_mode == kModeCurves) {
        track(effect_slider, d);
        // Stored for the next drag of the curve.
        moving_radius = short(std::clamp<long>((radius_value + 32768) >> 16, 1, 256));
        draw_cc();
    } else if (hit == kAuto && cc_mode == kModeCurves) {
        if (auto_black_white_set()) {
            draw_black_white_points();
            redraw_for_transfer();
        }
    } else if ((hit == kBlack || hit == kWhite) && cc_mode == kModeCurves && cur_rgb_color) {
        UInt32& point = hit == kBlack ? black_point : white_point;
        if (GetCurrentKeyModifiers() & optionKey) {
            // The point becomes the colour being edited.
            set_color_rgb((*cur_rgb_color & 0xFF000000u) | (point & 0xFFFFFF), true);
        } else {
            // The top byte is dropped, so the point holds red, green and blue alone.
            point = *cur_rgb_color & 0xFFFFFF;
            draw_black_white_points();
            redraw_for_transfer();
        }
    } else if (hit == kFormat && cc_mode == kModeFreehand) {
        cc_freehand_dispmode = short(!cc_freehand_dispmode);
        inval_item(kFormat);
        inval_item(kReadout);
    } else if ((hit == kContrast || hit == kBrightness) && cc_mode == kModeBC) {
        track(hit == kContrast ? contrast_slider : brightness_slider, d);
        // Run once more after tracking, so the curve agrees with the slider's final position.
        curveproc();
        inval_item(kArea);
    } else if (hit >= kFirstField && hit <= kLastField && cc_mode == kModeAdvanced) {
        // All fifteen fields are read, whichever was hit, so advanced_update gets -1 here instead
        // of the single colour a handle drag passes. The fields are not written back at this
        // point, which leaves a number being typed alone.
        get_advanced_itext();
        advanced_update(-1);
        test_unity_transfer();
        inval_transfer_preview(false);
        draw_cc();
    }
}

// The cursor over the curve area says what a press there does.
void cc_idle(DialogRef, Point p) {
    if (!PtInRect(p, &cc_pin_rect)) {
        set_cursor(kArrowCursor);
        return;
    }
    short result = 0;
    if (cc_mode == kModeFreehand) {
        set_cursor(kPencilCursor);
        const Point at = freehandpin(p);
        // The readout follows the pointer without a press, but the last freehand point stays as it
        // was, so a Shift line still starts from what was drawn.
        display_freehand_loc(at.h, at.v);
    } else if (cc_mode == kModeBC) {
        set_cursor(kArrowCursor);
    } else {
        set_cursor(pick_curve(p, &result, cc_mode == kModeAdvanced) ? kGrabCursor : kCrossCursor);
    }
}

slider* labelled_slider(DialogRef d, short item, short label, long min, long max, SInt32* value,
                        slider_action_proc action, slider_report_proc report, long step) {
    unsigned char text[256] = {0};
    GetIndString(text, kSliderLabels, label);
    char name[32] = {0};
    // At most 31 bytes are copied, so the zero-filled buffer always keeps its terminator.
    std::memcpy(name, text + 1, std::min<int>(text[0], 31));
    Rect r = dialog_item_box(d, item);
    r.top = short(r.top + 1);
    r.bottom = short(r.bottom - 1);
    // Shrinks the box to leave room for the label and for a value as wide as "99.00". The literal
    // is split after its length byte because "\x0599" would read the digits as part of the escape.
    apply_slider_space(&r, GetDialogWindow(d), short(slider_space_string(text, 3, 9) + 4),
                       slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "99.00"), 3, 9));
    return make_slider(&r, min, max, value, d, action, name, report, step);
}

void corr_slider_cleanup() {
    dispose_slider(effect_slider);
    dispose_slider(contrast_slider);
    dispose_slider(brightness_slider);
    effect_slider = contrast_slider = brightness_slider = nullptr;
}

// Installed as curve_reset_hook while the dialog is open, so a curve reset elsewhere shows up in
// the plot.
void redraw_curve_hook(cc_rec*) {
    if (cc_dialog) inval_item(kArea);
}

}  // namespace

bool correct_colors_dialog() {
    DialogRef d = tonal_open_dialog(307);
    if (!d) return false;
    cc_dialog = d;
    cc_pin_rect = dialog_item_box(d, kArea);
    cc_frame = cc_pin_rect;
    InsetRect(&cc_frame, 1, 1);
    cc_rect = cc_pin_rect;
    InsetRect(&cc_rect, 2, 2);
    tonal_set_user_item(d, kArea, cc_update_proc);
    for (short i = kRed; i <= kMaster; ++i) tonal_set_user_item(d, i, cc_update_proc);
    for (short i : {kRadius, kReadout, kFormat, kContrast, kBrightness}) tonal_set_user_item(d, i, cc_update_proc);
    cc_mode = kModeBC;
    cc_mode_popup = effect_services().popup_install
                        ? effect_services().popup_install(d, kMode, kModeTitle, kModeMenu, &cc_mode)
                        : nullptr;
    local_brightness = local_contrast = 0;
    // Starts from the radius last used, brought within the slider's range before it is shifted to
    // fixed point.
    radius_value = SInt32(std::clamp<short>(moving_radius, 1, 256)) << 16;
    effect_slider = labelled_slider(d, kRadius, kRadiusLabel, 1 << 16, 256 << 16, &radius_value, nullptr,
                                    integer_pixels_report_proc, 1 << 16);
    contrast_slider = labelled_slider(d, kContrast, kContrastLabel, -65536, 65536, &local_contrast, curveproc,
                                      report_slider_percent, 65536 / 100);
    brightness_slider = labelled_slider(d, kBrightness, kBrightnessLabel, -65536, 65536, &local_brightness,
                                        curveproc, report_slider_percent, 65536 / 100);
    // Shared by the failure path and the normal end. It must run before the dialog is disposed of,
    // since the sliders and the popup are attached to it, and it clears the hook and cc_dialog so
    // that no later redraw reaches a closed window.
    auto close = [&] {
        corr_slider_cleanup();
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
        cc_mode_popup = nullptr;
        curve_reset_hook = nullptr;
        cc_dialog = nullptr;
    };
    // A single missing slider is enough to give up; the user is told if an alert service is
    // installed, and the dialog reports false as if it had been cancelled.
    if (!effect_slider || !contrast_slider || !brightness_slider) {
        effect_services().stop_alert ? void(effect_services().stop_alert(kGeneralMessages, kNoMemory)) : void();
        close();
        DisposeDialog(d);
        return false;
    }
    curve_reset_hook = redraw_curve_hook;
    cc_color_mode = kCurveMaster;
    // Leaves the Brightness/Contrast items as the ones showing, to match the starting mode. This
    // is done before the window appears, so the other modes' controls never flash up.
    for (short m : {kModeCurves, kModeFreehand, kModeAdvanced}) show_mode_items(m, false);
    // Besides choosing the master curve, this fills in its name and sets both sliders from its
    // stored values.
    new_color_mode(kCurveMaster);
    tonal_show_dialog(d);
    const bool ok = tonal_modal_loop(d, cc_item, cc_idle);
    close();
    tonal_close_dialog(d);
    return ok;
}
