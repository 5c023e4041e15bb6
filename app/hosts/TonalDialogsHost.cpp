/*
 * Runs the brightness/contrast and equalize dialogs and lends the same modal frame to other tonal
 * dialogs through the tonal_ functions. A dialog is opened, given its draw procedures and sliders,
 * shown, run in modal_loop and closed, in that order. The event filter works beside the loop: it
 * notes presses, keeps other windows drawn, calls the idle procedure and can end the dialog early.
 * The open dialog, idle procedure, end flag and last press are file-wide state, so one dialog runs
 * at a time.
 */
#include "app/hosts/TonalDialogsHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/BrightnessContrast.h"
#include "effects/tonal/CorrectionCurves.h"
#include "effects/tonal/Equalize.h"
#include "effects/tonal/TonalDialogs.h"
#include "effects/tonal/TransferTables.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace {

enum : short { kOK = 1, kCancel = 2 };
enum : short { kGeneralMessages = 1, kSliderLabels = 2, kNoMemory = 11 };

// Set by show_dialog and null again from close_dialog on; modal_loop and the slider callback
// depend on it.
DialogRef gOpen = nullptr;
// Raised by the filter when the program's event service returns false; modal_loop then answers as
// for Cancel, whatever item was hit.
bool gEnded = false;
// Called on null events with the mouse in dialog coordinates. close_dialog clears it, so each
// dialog that wants one sets it again.
void (*gIdle)(DialogRef, Point) = nullptr;

const EffectServices& svc() { return effect_services(); }

void arrow_cursor() {
    if (document_services().set_cursor) document_services().set_cursor(-1);
}

void memory_alert() {
    if (svc().stop_alert) svc().stop_alert(kGeneralMessages, kNoMemory);
}

void set_user_item(DialogRef d, short item, void (*draw)(DialogRef, DialogItemIndex)) {
    const Rect box = dialog_item_box(d, item);
    SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(NewUserItemUPP(draw)), &box);
}

Point local_mouse(DialogRef d) {
    // GetMouse answers in the coordinates of the current port, so the dialog's port is made
    // current first.
    SetPortDialogPort(d);
    Point p{0, 0};
    GetMouse(&p);
    return p;
}

// Where the press that chose the item was, in the dialog's coordinates: the mouse may have moved
// on since.
Point press_point(DialogRef d);

// Follows the held mouse in the dialog's coordinates until it is released.
template <class Step>
void follow_mouse(DialogRef d, Step step) {
    for (;;) {
        // Set again on each pass because the step may draw elsewhere and change the port that
        // TrackMouseLocation measures in.
        SetPortDialogPort(d);
        Point p{0, 0};
        MouseTrackingResult r = 0;
        TrackMouseLocation(nullptr, &p, &r);
        if (r == kMouseTrackingUserCancelled) break;
        step(p);
        // What the step drew reaches the screen while the mouse is still held.
        QDFlushPortBuffer(GetDialogPort(d), nullptr);
        // Tested after the step, so the point of release is applied too; a cancelled track leaves
        // before its step.
        if (r == kMouseTrackingMouseUp) break;
    }
}

// Null events keep the rest of the program drawing (the document shows the preview); updates
// of other windows go to them.
// The modal loop takes no update events, yet the document shows the preview: its updates are
// fetched and drawn.
void draw_other_windows(DialogRef d) { DrawWaitingUpdates(d, svc().modal_event); }

Point gPress{0, 0};  // the last press, global

// Returning true ends ModalDialog's wait with the item in hit; false lets it handle the event as
// usual. The press is noted before any return, because press_point needs it once the item is
// reported.
Boolean tonal_filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    if (e->what == mouseDown) gPress = e->where;
    if (effect_drop_control_enter(e)) return false;
    if (e->what == nullEvent) {
        draw_other_windows(d);
        if (gIdle) gIdle(d, local_mouse(d));
        if (svc().modal_event && !svc().modal_event(e, d)) {
            gEnded = true;
            *hit = kCancel;
            return true;
        }
        return false;
    }
    // An update event carries its window in the message field. Those of other windows go to the
    // program; the dialog's own are left to ModalDialog.
    if (e->what == updateEvt && reinterpret_cast<WindowRef>(e->message) != GetDialogWindow(d)) {
        if (svc().modal_event) svc().modal_event(e, d);
        return false;
    }
    return false;
}

Point press_point(DialogRef d) {
    SetPortDialogPort(d);
    // Works on a copy, so gPress stays global and can be converted again.
    Point p = gPress;
    GlobalToLocal(&p);
    return p;
}

DialogRef open_dialog(short id) {
    arrow_cursor();
    DialogRef d = svc().centered_dialog ? svc().centered_dialog(id) : nullptr;
    if (d) SetPortDialogPort(d);
    return d;
}

// Must come before modal_loop, which flushes the port of gOpen. Clearing gEnded keeps an early end
// of the last dialog from closing this one, and the modal_menus call is paired with the one in
// close_dialog.
void show_dialog(DialogRef d) {
    arrow_cursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    if (svc().modal_menus) svc().modal_menus(true);
    gOpen = d;
    gEnded = false;
}

void close_dialog(DialogRef d) {
    gOpen = nullptr;
    gIdle = nullptr;
    DisposeDialog(d);
    if (svc().modal_menus) svc().modal_menus(false);
    if (svc().menu_update) svc().menu_update();
}

// The modal loop: true on OK; every other item goes to `item`.
DialogRef front_tonal_dialog() { return gOpen; }

template <class Item>
bool modal_loop(Item item) {
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(tonal_filter, &hit);
        // OK counts only while the dialog has not been ended from outside; an item number of zero
        // or less is taken as Cancel.
        if (hit == kOK && !gEnded) return true;
        if (hit == kCancel || hit <= 0 || gEnded) return false;
        item(short(hit));
        QDFlushPortBuffer(GetDialogPort(front_tonal_dialog()), nullptr);
    }
}

// The buffer must hold 32 bytes: a 40-character string is cut to 31 and the terminator goes in
// out[31]. A missing string gives an empty label.
void label(short list, short index, char* out) {
    unsigned char text[256] = {0};
    GetIndString(text, list, index);
    std::memcpy(out, text + 1, std::min<int>(text[0], 31));
    out[std::min<int>(text[0], 31)] = 0;
}

void set_item_text(DialogRef d, short item, const char* text) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, item, &kind, &h, &box);
    Str255 p{0};
    p[0] = UInt8(std::min<size_t>(std::strlen(text), 255));
    std::memcpy(p + 1, text, p[0]);
    SetDialogItemText(h, p);
}

void colour(UInt32 rgb) {
    // Multiplying by 257 spreads 8 bits over 16, so 255 becomes 65535 and 128 becomes 32896.
    const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
    RGBForeColor(&c);
}

// --- Brightness/Contrast

enum : short { kBCContrast = 3, kBCBrightness = 4, kBCReset = 5, kBCRamp = 6 };
// File-wide because a draw procedure receives only the dialog and the item number.
slider* csl_contrast = nullptr;
slider* csl_brightness = nullptr;

void bcs_slider_cleanup() {
    dispose_slider(csl_contrast);
    dispose_slider(csl_brightness);
    csl_contrast = csl_brightness = nullptr;
}

void cw_draw_item(DialogRef d, DialogItemIndex item) {
    if (item == kBCContrast) draw_slider(csl_contrast);
    else if (item == kBCBrightness) draw_slider(csl_brightness);
    else if (item == kBCRamp) {
        // A grey ramp, to show the curve's shape beside the document.
        const Rect box = dialog_item_box(d, item);
        // One pixel is left for the frame on each side.
        const int w = std::max(1, box.right - box.left - 2);
        for (int x = 0; x < w; ++x) {
            // Scaled so that the last column is full white: with w = 101, column 50 gives 50 * 255
            // / 100 = 127, the grey 0x7F7F7F.
            colour(UInt32(x * 255 / std::max(1, w - 1)) * 0x010101u);
            MoveTo(short(box.left + 1 + x), short(box.top + 1));
            LineTo(short(box.left + 1 + x), short(box.bottom - 2));
        }
        ForeColor(blackColor);
        FrameRect(&box);
    }
}

// Every step of a drag or an arrow shows on the document while the button is held: the slider's
// tracking takes no events, so the document's waiting update is drawn here.
void bc_slider_moved() {
    cw_changeproc();
    // gOpen is still null while the dialog is being set up, so nothing is drawn for other windows
    // before it is shown.
    if (gOpen) draw_other_windows(gOpen);
}

// False when cancelled or when the dialog could not be made. Cancelling leaves bc_contrast and
// bc_brightness as the sliders last set them; the result tells the caller which case it was.
bool brightness_contrast_dialog() {
    DialogRef d = open_dialog(2);
    if (!d) return false;
    for (short item : {kBCContrast, kBCBrightness, kBCRamp}) set_user_item(d, item, cw_draw_item);
    Rect c = dialog_item_box(d, kBCContrast), b = dialog_item_box(d, kBCBrightness);
    InsetRect(&c, 1, 1);
    InsetRect(&b, 1, 1);
    csl_contrast = make_slider(&c, -kBCLimit, kBCLimit, &bc_contrast, GetDialogWindow(d),
                               bc_slider_moved, nullptr, nullptr, 65536 / 50, false);
    csl_brightness = make_slider(&b, -kBCLimit, kBCLimit, &bc_brightness, GetDialogWindow(d),
                                 bc_slider_moved, nullptr, nullptr, 65536 / 50, false);
    auto reset = [] {
        set_slider(csl_contrast, 0, false);
        set_slider(csl_brightness, 0, false);
        reset_to_unity();
    };
    if (!csl_contrast || !csl_brightness) {
        memory_alert();
        bcs_slider_cleanup();
        // Disposed of directly: show_dialog has not run, so there is no modal menu state for
        // close_dialog to undo.
        DisposeDialog(d);
        return false;
    }
    reset();
    show_dialog(d);
    const bool ok = modal_loop([&](short hit) {
        if (hit == kBCContrast || hit == kBCBrightness) {
            slider* s = hit == kBCContrast ? csl_contrast : csl_brightness;
            Point p = press_point(d);
            // A press inside the item's box but outside the slider does nothing.
            if (pt_in_slider(p, s)) track_slider(s, &p);
        } else if (hit == kBCReset) {
            reset();
        }
    });
    bcs_slider_cleanup();
    close_dialog(d);
    return ok;
}

// --- Equalize

enum : short { kEqHisto = 3, kEqGamma = 4, kEqBlackText = 5, kEqWhiteText = 6, kEqEntire = 7 };
enum : short { kGammaLabel = 34 };
// The bottom 8 pixels of the histogram item belong to the marker triangles; draw_histo stays above
// them.
constexpr short kStrip = 8;
slider* sl_gamma = nullptr;
Rect histo_rect{0, 0, 0, 0};
// The marker positions whose texts are now shown. -1 is no marker position, so it forces both
// texts to be set.
short drawn_marker1 = -1, drawn_marker2 = -1;

void gamma_report_proc(long value, unsigned char* text, bool) {
    // The value is a 16.16 fraction turned into rounded tenths of a percent: 32768 gives 32768000,
    // plus 32768, shifted down to 500, which is 50.0%.
    gamma_to_pstring((SInt64(truncInt(value * 1000.0)) + 32768) >> 16, text);
}

void draw_marker_text(DialogRef d, short item, short marker) {
    unsigned char p[8];
    // The scale runs backwards: marker 0 reads 1000 tenths, marker 255 reads 0, and marker 128
    // gives 127 * 1000 / 255 = 498, or 49.8%.
    gamma_to_pstring(long(255 - marker) * 1000 / 255, p);
    char s[8];
    std::memcpy(s, p + 1, 6);
    s[6] = 0;
    set_item_text(d, item, s);
}

void draw_markers(DialogRef d) {
    // Texts are set only when their marker moved, while both triangles are painted each time, the
    // white one last and so on top.
    if (marker1 != drawn_marker1) draw_marker_text(d, kEqBlackText, marker1), drawn_marker1 = marker1;
    if (marker2 != drawn_marker2) draw_marker_text(d, kEqWhiteText, marker2), drawn_marker2 = marker2;
    const short top = short(histo_rect.bottom - kStrip);
    for (int which = 0; which < 2; ++which) {
        const short x = short(histo_rect.left + 1 + (which ? marker2 : marker1));
        // Between OpenPoly and ClosePoly the lines are recorded, not drawn; the shape appears with
        // PaintPoly and FramePoly.
        PolyHandle poly = OpenPoly();
        MoveTo(x, top);
        LineTo(short(x + 4), short(top + kStrip - 1));
        LineTo(short(x - 4), short(top + kStrip - 1));
        LineTo(x, top);
        ClosePoly();
        colour(which ? 0xFFFFFF : 0);
        PaintPoly(poly);
        ForeColor(blackColor);
        FramePoly(poly);
        KillPoly(poly);
    }
}

void draw_histo() {
    const Rect box{histo_rect.top, histo_rect.left, short(histo_rect.bottom - kStrip), histo_rect.right};
    EraseRect(&box);
    FrameRect(&box);
    if (!popularity) return;
    // Takes off two frame lines and five more pixels, so the tallest bar stops short of the top.
    const short inner_bottom = short(box.bottom - 1), h = short(box.bottom - box.top - 2 - 5);
    UInt32 m = 0;
    for (int i = 0; i < 256; ++i) m = std::max(m, popularity[i]);
    // An empty histogram would otherwise divide by zero below.
    if (m == 0) return;
    for (int i = 0; i < 256; ++i) {
        // The share of the tallest count in 16.16, times the height: half the maximum with h = 93
        // gives 32768 * 93 >> 16 = 46 pixels. Counts too small for one pixel are skipped.
        const SInt32 bar = SInt32((SInt64(truncInt(double(popularity[i]) / m * 65536.0)) * h) >> 16);
        if (bar <= 0) continue;
        MoveTo(short(box.left + 1 + i), short(inner_bottom - 1));
        LineTo(short(box.left + 1 + i), short(inner_bottom - bar));
    }
}

void eq_draw_item(DialogRef d, DialogItemIndex item) {
    if (item == kEqGamma) {
        draw_slider(sl_gamma);
        return;
    }
    if (item != kEqHisto) return;
    ForeColor(blackColor);
    BackColor(whiteColor);
    // A full redraw forgets what was shown, so draw_markers sets both texts again.
    drawn_marker1 = drawn_marker2 = -1;
    draw_histo();
    draw_markers(d);
}

// Used during a drag: only the strip is erased, so the histogram above need not be drawn again.
void redraw_strip(DialogRef d) {
    const Rect strip{short(histo_rect.bottom - kStrip), short(histo_rect.left - 1), histo_rect.bottom,
                     short(histo_rect.right + 1)};
    EraseRect(&strip);
    draw_markers(d);
}

// Cursor 2 over the marker strip and the gamma slider says they can be dragged.
void eq_idle(DialogRef, Point p) {
    const Rect strip{short(histo_rect.bottom - 10), short(histo_rect.left + 1), short(histo_rect.bottom - 1),
                     short(histo_rect.right - 1)};
    const bool over = PtInRect(p, &strip) || (sl_gamma && pt_in_slider(p, sl_gamma));
    if (document_services().set_cursor) document_services().set_cursor(over ? 2 : -1);
}

// The flag is read for the first state and written when the check box is clicked; with entire_free
// false the box is shown dimmed and clicks on it are ignored.
bool equalize_dialog(bool* entire, bool entire_free) {
    DialogRef d = open_dialog(67);
    if (!d) return false;
    drawn_marker1 = drawn_marker2 = -1;
    set_user_item(d, kEqHisto, eq_draw_item);
    set_user_item(d, kEqGamma, eq_draw_item);
    histo_rect = dialog_item_box(d, kEqHisto);
    char name[32];
    label(kSliderLabels, kGammaLabel, name);
    Rect track = dialog_item_box(d, kEqGamma);
    unsigned char ptitle[33];
    ptitle[0] = UInt8(std::strlen(name));
    std::memcpy(ptitle + 1, name, ptitle[0]);
    // Room is kept for the title and for the widest value. The length byte is a separate literal
    // because the digits after \x06 would otherwise be read as part of the escape.
    apply_slider_space(&track, GetDialogWindow(d), short(slider_space_string(ptitle, 3, 9) + 4),
                       slider_space_string(reinterpret_cast<const unsigned char*>("\x06" "100.0%"), 3, 9));
    sl_gamma = make_slider(&track, 0, 65536, &fixed_gamma, d, nullptr, name, gamma_report_proc, 256);
    if (!sl_gamma) {
        memory_alert();
        DisposeDialog(d);
        return false;
    }
    set_slider(sl_gamma, 32768, false);
    // gammaval is the indicator's position along the track, not the slider's 16.16 value. It and
    // the width are set before the first eq_changeproc.
    gammawidth = std::clamp<SInt16>(sl_gamma->track_length, kGammaWidthMin, kGammaWidthMax);
    gammaval = sl_gamma->indicator_pos;
    eq_changeproc(*entire);
    ControlRef check = nullptr;
    GetDialogItemAsControl(d, kEqEntire, &check);
    if (check) {
        SetControlValue(check, *entire ? 1 : 0);
        if (!entire_free) HiliteControl(check, 255);
    }
    show_dialog(d);
    gIdle = eq_idle;
    const bool ok = modal_loop([&](short hit) {
        if (hit == kEqHisto) {
            const Point at = press_point(d);
            const int x0 = at.h - (histo_rect.left + 1);
            // The nearer marker is taken, the white one on a tie: with markers at 100 and 110, a
            // press at 105 moves the white. The choice is made once per press, so a drag cannot
            // switch markers.
            const bool white = std::abs(x0 - marker2) <= std::abs(x0 - marker1);
            auto place = [&](Point p) {
                // The markers stay in 0 to 255 and at least one apart: with marker1 at 100,
                // dragging the white one to 90 stops it at 101.
                const int x = p.h - (histo_rect.left + 1);
                if (white) marker2 = SInt16(std::min(255, std::max<int>(marker1 + 1, x)));
                else marker1 = SInt16(std::max(0, x) < marker2 ? std::max(0, x) : marker2 - 1);
                redraw_strip(d);
            };
            // The press itself moves the marker, even without a drag; eq_changeproc waits until
            // the mouse is released.
            place(at);
            follow_mouse(d, place);
            eq_changeproc(*entire);
        } else if (hit == kEqGamma) {
            Point p = press_point(d);
            if (pt_in_slider(p, sl_gamma)) track_slider(sl_gamma, &p);
            gammaval = sl_gamma->indicator_pos;
            eq_changeproc(*entire);
        } else if (hit == kEqEntire && entire_free && check) {
            *entire = !*entire;
            SetControlValue(check, *entire ? 1 : 0);
            eq_entire_changed(*entire);
        }
    });
    // Read before the slider is disposed of.
    if (ok) gammaval = sl_gamma->indicator_pos;
    dispose_slider(sl_gamma);
    // Cleared because eq_idle tests this pointer before using it.
    sl_gamma = nullptr;
    close_dialog(d);
    return ok;
}

}  // namespace

bool correct_colors_dialog();

DialogRef tonal_open_dialog(short id) { return open_dialog(id); }
void tonal_show_dialog(DialogRef d) { show_dialog(d); }
void tonal_close_dialog(DialogRef d) { close_dialog(d); }
// The dialog must have been shown first. A null idle procedure means none is called, and
// close_dialog drops the one given.
bool tonal_modal_loop(DialogRef d, void (*item)(DialogRef, short), void (*idle)(DialogRef, Point)) {
    gIdle = idle;
    return modal_loop([&](short hit) { item(d, hit); });
}
void tonal_set_user_item(DialogRef d, short item, void (*draw)(DialogRef, DialogItemIndex)) { set_user_item(d, item, draw); }
Point tonal_press_point(DialogRef d) { return press_point(d); }
void tonal_follow_mouse(DialogRef d, void (*step)(DialogRef, Point)) {
    follow_mouse(d, [&](Point p) { step(d, p); });
}

DialogRef tonal_dialog() { return gOpen; }

void gamma_to_pstring(long tenths, unsigned char* text) { tenths_percent_text(tenths, text); }

void install_tonal_dialogs_host() {
    TonalDialogs t;
    t.brightness_contrast = brightness_contrast_dialog;
    t.correct_colors = correct_colors_dialog;
    t.equalize = equalize_dialog;
    install_tonal_dialogs(&t);
}
