/*
 * Runs a modal dialog over a working copy of the auto-painting settings, opened by
 * BeginCustomStrokes and handed back through EndCustomStrokes on each way out. Two tables tie
 * dialog items to fields of that copy, one for the sliders and one for the check boxes, and set-up
 * and hit handling both go through them. The sliders sit in a file-wide array because the user
 * item procedure is given just a dialog and an item number. The event filter notes where a press
 * landed before ModalDialog reports the item, and the loop tracks the slider from that point.
 */
#include "app/dialogs/CustomStrokesDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "app/dialogs/DialogPlacement.h"
#include "app/hosts/AutoPaintingHost.h"
#include "commands/menus/MenuUpdate.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/ShapeDialogs.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

namespace {

using autopainting::AutoPainting;
using autopainting::AutoPaintingSettings;

constexpr short kDialog = 800;
// Item numbers in the dialog's item list, counted from 1 without gaps, so an entry added or moved
// here must match the resource.
enum : short {
    kOK = 1, kCancel, kStrokeTitle, kStroke, kRandomnessTitle, kRandomness, kRandomPressure, kPressure,
    kRandomLength, kLength, kRandomRotation, kRotation, kSizeTitle, kSize, kCountTitle, kCount
};

// The value is a 16.16 fraction, rounded to the nearest percent by the added half: 655 gives 98268
// >> 16 = 1, and 0x10000 gives 100. The length snprintf returns becomes the Pascal length byte, so
// the characters start at text + 1.
void percent_report(long value, unsigned char* text, bool) {
    text[0] = UInt8(std::snprintf(reinterpret_cast<char*>(text + 1), 255, "%ld%%", (value * 100 + 32768) >> 16));
}
// The value is an angle in radians, 16.16: 411776 / 65536 is about 6.2832, shown as 360, and one
// step of 1143 shows as 1.
void degree_report(long value, unsigned char* text, bool) {
    const long degrees = std::lround(double(value) / 65536.0 * 180.0 / 3.14159265358979);
    text[0] = UInt8(std::snprintf(reinterpret_cast<char*>(text + 1), 255, "%ld", degrees));
}

struct SliderItem {
    short item;
    SInt32 AutoPaintingSettings::*field;
    SInt32 least, most, step;
    slider_report_proc report;
};
// g_sliders is indexed in step with this table: entry i here describes g_sliders[i]. Size and
// count start at 655, so they cannot go below 1%.
constexpr SliderItem kSliders[] = {
    {kRandomness, &AutoPaintingSettings::randomness, 0, 0x10000, 655, percent_report},
    {kPressure, &AutoPaintingSettings::pressure, 0, 0x10000, 655, percent_report},
    {kLength, &AutoPaintingSettings::length, 0, 0x10000, 655, percent_report},
    // Two pi, one degree a step.
    {kRotation, &AutoPaintingSettings::rotation, 0, 411776, 1143, degree_report},
    {kSize, &AutoPaintingSettings::brush_size, 655, 0x10000, 655, percent_report},
    {kCount, &AutoPaintingSettings::number_of_strokes, 655, 0x10000, 655, percent_report},
};

struct Switch {
    short item;
    bool AutoPaintingSettings::*field;
};
constexpr Switch kSwitches[] = {{kRandomPressure, &AutoPaintingSettings::random_pressure},
                                {kRandomLength, &AutoPaintingSettings::random_length},
                                {kRandomRotation, &AutoPaintingSettings::random_rotation}};

// The open dialog's sliders, for its user items.
slider* g_sliders[std::size(kSliders)] = {};

// Null for an item that is no slider, and also for a slider not made yet or already disposed of,
// which lets a draw come at any time.
slider* slider_of(short item) {
    for (size_t i = 0; i < std::size(kSliders); ++i)
        if (kSliders[i].item == item) return g_sliders[i];
    return nullptr;
}

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// Where the last press in the dialog was, in its window: the mouse may have moved on since.
Point g_press{0, 0};

// Returning false leaves the event to ModalDialog's normal handling. A press outside the dialog's
// window leaves g_press as it was.
Boolean press_filter(DialogRef d, EventRecord* e, DialogItemIndex*) {
    if (e->what == mouseDown) dialog_press_at(d, *e, &g_press, nullptr);
    return false;
}

void dispose_sliders() {
    for (slider*& s : g_sliders) dispose_slider(s), s = nullptr;
}

// The readout in the sliders' font, the dialog's own font kept for the items drawn after it.
void show_readout(DialogRef d, slider* s) {
    // The port is set again after draw_readout so that the font and size go back into the dialog's
    // port, whichever port the drawing left current.
    SetPortDialogPort(d);
    GrafPtr port = CurrentPort();
    const short font = port ? port->txFont : 0, size = port ? port->txSize : 0;
    draw_readout(s);
    SetPortDialogPort(d);
    TextFont(font);
    TextSize(size);
}

}  // namespace

void cs_useritemproc(DialogRef d, DialogItemIndex item) {
    if (slider* s = slider_of(item)) {
        draw_slider(s);
        show_readout(d, s);
    }
}

bool custom_strokes_dialog() {
    AutoPainting& ap = AutoPainting::instance();
    AutoPaintingSettings working = ap.BeginCustomStrokes();
    DialogRef d = GetCenterDialogNoShow(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        ap.EndCustomStrokes(false, working);
        return false;
    }
    SetPortDialogPort(d);
    // The bars leave room for the widest readout.
    const short readout = slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "99.00"), 3, 9);
    bool made = true;
    for (size_t i = 0; i < std::size(kSliders); ++i) {
        const SliderItem& s = kSliders[i];
        set_dialog_user_item(d, s.item, cs_useritemproc);
        Rect box = dialog_item_box(d, s.item);
        apply_slider_space(&box, GetDialogWindow(d), 0, readout);
        // A reference, because both the clamp and the slider work on the field itself: make_slider
        // gets its address and nothing later copies a slider value back. The working copy must
        // therefore outlive the sliders.
        SInt32& value = working.*(s.field);
        // A stored value outside the bar's range is pulled in first, in the copy: a brush size of
        // 0 becomes 655. OK then hands on the clamped value even if the slider was not touched.
        value = std::clamp(value, s.least, s.most);
        g_sliders[i] = make_slider(&box, s.least, s.most, &value, GetDialogWindow(d), nullptr, nullptr, s.report,
                                   s.step, true);
        made = made && g_sliders[i];
    }
    if (!made) {
        dispose_sliders();
        DisposeDialog(d);
        ap.EndCustomStrokes(false, working);
        return false;
    }
    for (const Switch& s : kSwitches) set_check(d, s.item, working.*(s.field));
    popup_record shape_popup;
    popup_initialize(d);
    MenuRef strokes = auto_painting_stroke_menu();
    // The shape is a menu item number counted from 1. One past the end of the stroke menu falls
    // back to the first item; without a menu just the lower bound is checked.
    if (working.shape < 1 || (strokes && working.shape > short(CountMenuItems(strokes)))) working.shape = 1;
    // No menu number: the pop-up borrows the palette's menu and leaves it alive when it goes.
    popup_install(&shape_popup, CurResFile(), d, 0, kStroke, kStrokeTitle, -1, strokes, &working.shape, nullptr, true,
                  false);

    begin_modal_dialog(d, kOK, kCancel);
    bool confirmed = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(press_filter, &hit);
        // Leaving here counts as Cancel, since confirmed is still false.
        if (!GetDialogWindow(d) || hit <= 0) break;
        switch (hit) {
            case kOK: confirmed = true, open = false; break;
            case kCancel: open = false; break;
            case kStroke: popup_respond(&shape_popup); break;
            default:
                if (slider* s = slider_of(hit)) {
                    SetPortDialogPort(d);
                    Point p = g_press;
                    // The item's box also holds the readout, so a press can hit the item and still
                    // miss the bar; such a press changes nothing.
                    if (pt_in_slider(p, s)) track_slider(s, &p);
                    break;
                }
                for (const Switch& s : kSwitches)
                    if (s.item == hit) {
                        // The setting is flipped first and the check box then follows it, so the
                        // box shows what the copy holds.
                        working.*(s.field) = !(working.*(s.field));
                        set_check(d, hit, working.*(s.field));
                    }
                break;
        }
    }
    // The sliders and the pop-up belong to the dialog's window and go before it does. The array is
    // cleared too, so a later draw finds no slider.
    dispose_sliders();
    popup_terminate(d);
    DisposeDialog(d);
    modal_menu_state(false);
    ap.EndCustomStrokes(confirmed, working);
    // The document took its settings away when the dialog came to the front and takes them up
    // again when it is back in front: it keeps the answer.
    auto_painting_store_current();
    // The palette's Stroke pop-up shows the shape now current.
    auto_painting_stroke_menu();
    menu_update();
    return confirmed;
}
