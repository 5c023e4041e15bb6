/*
 * Edits copies of the EPS settings in a modal dialog and writes them back only on OK, so Cancel
 * leaves the settings as they were. The open dialog is kept in a file-wide variable, which bars a
 * second run while one is up and lets other code reach the dialog. The composite is one three-way
 * choice here but two flags in the settings, so it is folded on entry and split again on OK.
 */
#include "fileio/print/EPSOptions.h"

#include "document/DocumentServices.h"
#include "fileio/formats/EPSSettings.h"
#include "fileio/formats/OptionsDialogs.h"
#include "palettes/classic/LegacyPopup.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

DialogRef g_dialog = nullptr;

// 0 no composite, 1 grey, 2 colour.
short composite_of(bool data, bool colour) { return data ? (colour ? 2 : 1) : 0; }

}  // namespace

DialogRef eps_options_dialog() { return g_dialog; }

bool eps_save_setup() {
    if (g_dialog) return false;
    DialogRef d = GetNewDialog(kEPSOptionsDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        if (document_services().stop_alert) document_services().stop_alert(kEPSOptionsAlert);
        return false;
    }
    g_dialog = d;
    // The switches in the order of their items, from hexadecimal data to the page setup.
    bool shown[5] = {eps_hex_data, eps_no_dotgain, eps_no_angles, eps_clip_path_frisket,
                     eps_use_page_setup};
    // The switches have consecutive item numbers from kEPSHexItem (3), so index and item differ by
    // 3: a hit on item 5 flips shown[2] below.
    for (short i = 0; i < 5; ++i) set_options_box(d, short(kEPSHexItem + i), shown[i]);
    short composite = composite_of(eps_main_file_data, eps_main_file_color);
    auto show_composite = [&] {
        for (short i = 0; i < 3; ++i)
            set_options_box(d, short(kEPSNoCompositeItem + i), i == composite);
    };
    show_composite();
    // A stored spot type outside 1 to 4 opens as 1, and OK then stores that 1.
    short spot = eps_spot_type >= 1 && eps_spot_type <= kEPSSpotTypes ? eps_spot_type : 1;
    popup_record spot_popup;
    popup_initialize(d);
    popup_install(&spot_popup, CurResFile(), d, 0, kEPSSpotItem, kEPSSpotTitleItem, kEPSSpotMenu,
                  nullptr, &spot, nullptr, true, false);
    SetDialogDefaultItem(d, kEPSOK);
    SetDialogCancelItem(d, kEPSCancel);
    ShowWindow(GetDialogWindow(d));
    bool confirmed = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        switch (hit) {
            case kEPSOK:
                eps_hex_data = shown[0];
                eps_no_dotgain = shown[1];
                eps_no_angles = shown[2];
                eps_use_page_setup = shown[4];
                eps_main_file_data = composite != 0;
                eps_main_file_color = composite == 2;
                eps_spot_type = spot;
                confirmed = true;
                open = false;
                break;
            case kEPSCancel:
            // hit starts at 0, so a ModalDialog return that names no item ends the dialog as
            // Cancel does, instead of looping for ever.
            case 0:
                open = false;
                break;
            case kEPSHexItem:
            case kEPSNoDotGainItem:
            case kEPSNoAnglesItem:
            case kEPSPageSetupItem: {
                bool& v = shown[hit - kEPSHexItem];
                v = !v;
                set_options_box(d, hit, v);
                break;
            }
            case kEPSNoCompositeItem:
            case kEPSGreyItem:
            case kEPSColourItem:
                composite = short(hit - kEPSNoCompositeItem);
                show_composite();
                break;
            case kEPSSpotItem:
                popup_respond(&spot_popup);
                break;
            default:
                break;
        }
    }
    // The popup goes while its dialog still exists; clearing g_dialog afterwards lets the next
    // call open a new one.
    popup_terminate(d);
    DisposeDialog(d);
    g_dialog = nullptr;
    return confirmed;
}
