/*
 * Sets up the controls that save-options dialogs share and filters the events of their modal loop.
 * The filter returns true only after setting the item hit; false leaves the event to the caller.
 * Slider helpers measure label and value texts first, because the track is cut to what those texts
 * leave of the item's box. One title width measured over several labels can serve each slider
 * made.
 */
#include "fileio/formats/OptionsDialogs.h"

#include <algorithm>
#include <cstring>

#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PreviewControl.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "window/dispatch/MainDispatcher.h"

ControlRef options_item_control(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr ? c : nullptr;
}

void set_options_box(DialogRef d, short item, bool on) {
    if (ControlRef c = options_item_control(d, item)) SetControlValue(c, on ? 1 : 0);
}

bool options_dialog_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* hit,
                           CPreviewCtrl& preview, short cancel, short preview_item, Point* press) {
    if (event->what == nullEvent) {
        if (!process_modal_event(event, dialog, false, nullptr)) {
            *hit = cancel;
            return true;
        }
        return false;
    }
    if (event->what != mouseDown) return false;
    *press = event->where;
    WindowRef w = nullptr;
    if (FindWindow(event->where, &w) != inContent || w != GetDialogWindow(dialog)) return false;
    // The preview is offered a press only in this dialog's content and only while it belongs to
    // this dialog.
    if (preview.dialog != dialog || !preview.DoPreviewMouse(event)) return false;
    *hit = preview_item;
    return true;
}

namespace {
constexpr short kSliderLabels = 2;
}  // namespace

slider* make_options_percent_slider(DialogRef d, short item, short label, short title_space,
                                    const unsigned char* widest_value, SInt32* value) {
    Rect box = dialog_item_box(d, item);
    box.top = short(box.top + 1);
    box.bottom = short(box.bottom - 1);
    unsigned char title[256] = {0};
    GetIndString(title, kSliderLabels, label);
    char name[32] = {0};
    // The first byte of a Pascal string is its length. At most 31 bytes are copied, so the zeroed
    // last byte still ends the C string: a 40-byte label is cut to 31.
    std::memcpy(name, title + 1, std::min<int>(title[0], 31));
    apply_slider_space(&box, GetDialogWindow(d), title_space, slider_space_string(widest_value, 4, 9));
    // A step of 1/100 in 16.16.
    return make_slider(&box, 0, 0x10000, value, GetDialogWindow(d), nullptr, name, percent_report_proc, 655, true);
}

short options_slider_title_space(std::initializer_list<short> labels) {
    short widest = 0;
    for (short label : labels) {
        unsigned char title[256] = {0};
        GetIndString(title, kSliderLabels, label);
        widest = std::max(widest, slider_space_string(title, 3, 9));
    }
    return short(widest + 4);
}
