#include "fileio/formats/OptionsDialogs.h"

#include "palettes/classic/PreviewControl.h"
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
    if (preview.dialog != dialog || !preview.DoPreviewMouse(event)) return false;
    *hit = preview_item;
    return true;
}
