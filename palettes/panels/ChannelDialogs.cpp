/*
 * Runs the modal dialogs that load a selection from a layer or channel, save one to a channel,
 * duplicate a channel, and edit the settings of a channel or layer mask. Each fills its controls,
 * loops on ModalDialog until OK or Cancel, takes the dialog down and only then changes the canvas,
 * so Cancel changes nothing in the document. The settings dialogs share one slider, colour and
 * pair of item numbers at file level, so only one of them can be up at a time.
 */
#include "palettes/panels/ChannelDialogs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/MaskCommands.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/Dropper.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

namespace {

constexpr short kLoadDialog = 157, kSaveDialog = 525, kLoadMenu = 188, kSaveMenu = 183;
constexpr short kOK = 1, kCancel = 2, kPopupTitle = 3, kPopup = 4, kFirstRadio = 5, kLastRadio = 8,
                kNameLabel = 10, kNameText = 11;
constexpr short kNameTooLongAlert = 335;
constexpr int kLongestName = 31;

// Null when the item is not a control; callers test for it and skip the item.
ControlRef control(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr ? c : nullptr;
}
void pick_radio(DialogRef d, short chosen) {
    for (short i = kFirstRadio; i <= kLastRadio; ++i)
        if (ControlRef c = control(d, i)) SetControlValue(c, i == chosen ? 1 : 0);
}
// The two radio buttons of which way round a channel's colour shows it.
void pick_radio_pair(DialogRef d, bool second) {
    // Turns on item 10 and turns off item 9 when second is true, and the reverse when it is false.
    for (short i : {short(9), short(10)})
        if (ControlRef c = control(d, i)) SetControlValue(c, (i == 10) == second ? 1 : 0);
}
void enable_radios(DialogRef d, bool on) {
    // A highlight value of 255 makes a control inactive and 0 makes it active.
    for (short i = kFirstRadio; i <= kLastRadio; ++i)
        if (ControlRef c = control(d, i)) HiliteControl(c, on ? 0 : 255);
}

// Adds the text literally through AppendMenuItemText, so a channel name containing characters such
// as "(" or ";" is not read as menu syntax. Text over 255 bytes is cut to fit the length byte.
void append(MenuRef menu, const std::string& text) {
    unsigned char p[256];
    const size_t n = std::min<size_t>(text.size(), 255);
    p[0] = UInt8(n);
    std::memcpy(p + 1, text.data(), n);
    AppendMenuItemText(menu, p);
}

std::string index_text(short list, short item) {
    // Zeroed first, so the length byte is 0 and the result empty if nothing is written to it.
    unsigned char s[256] = {0};
    GetIndString(s, list, item);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The entries a load or save can name: channels and layer masks, in list order.
std::vector<mask_entry*> named_entries(canvas* c) {
    std::vector<mask_entry*> out;
    // The kinds are tested as a range, so any kind numbered between the two is included; a new one
    // placed there would appear in these menus. The pointers still belong to the canvas.
    for (short n = 0; mask_entry* e = get_nth_mask(c, n); ++n)
        if (e->kind >= kMaskCanvasChannel && e->kind <= kMaskLayerMask) out.push_back(e);
    return out;
}

int characters(const std::string& s) {
    int n = 0;
    // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. For
    // example, "é" is the two bytes C3 A9 and counts as 1.
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

DialogRef open(short id) {
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return nullptr;
    // The callers start with radio at kFirstRadio, so the button shown must agree with it.
    pick_radio(d, kFirstRadio);
    return d;
}

void show(DialogRef d) {
    begin_modal_dialog(d, kOK, kCancel);
}

void close(DialogRef d) {
    // The popup is taken down while its dialog is still up.
    popup_terminate(d);
    end_modal_dialog(d);
}

}  // namespace

void do_load_selection(canvas* c) {
    if (!c) return;
    cruiser* l = c->floating_picture;
    const bool layer_item =
        l && (l->kind == kCruiserPicture || l->kind == kCruiserWatercolor || l->kind == kCruiserLiquidInk);
    const std::vector<mask_entry*> entries = named_entries(c);
    // With no suitable layer and no named entries the menu would be empty, so no dialog opens.
    if (!layer_item && entries.empty()) return;
    MenuRef menu = NewMenu(kLoadMenu, reinterpret_cast<const unsigned char*>("\0"));
    if (!menu) return;
    // The layer, when there is one, takes menu item 1 and moves every entry down by one; the
    // lookup after the loop depends on this.
    if (layer_item) {
        const std::string format = index_text(400, 196);
        char text[320];
        std::snprintf(text, sizeof text, format.empty() ? "%s" : format.c_str(), std::string(l->name).c_str());
        append(menu, text);
    }
    for (mask_entry* e : entries) append(menu, std::string(e->name));
    DialogRef d = open(kLoadDialog);
    if (!d) {
        // No popup has been given the menu yet, so it is disposed of here.
        DisposeMenu(menu);
        return;
    }
    short chosen = 1, radio = kFirstRadio;
    popup_record popup;
    popup_initialize(d);
    // The popup receives the address of chosen, which is read once the dialog has closed, so both
    // locals must last for the whole loop.
    popup_install(&popup, CurResFile(), d, 0, kPopup, kPopupTitle, kLoadMenu, menu, &chosen, nullptr, true, false);
    show(d);
    bool confirmed = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kOK) {
            confirmed = true;
            break;
        }
        if (hit == kCancel) break;
        if (hit == kPopup) popup_respond(&popup);
        if (hit >= kFirstRadio && hit <= kLastRadio) pick_radio(d, radio = hit);
    }
    close(d);
    if (!confirmed) return;
    // Radio items 5 to 8 become operations 0 to 3; item 7, for instance, gives 2.
    const short operation = short(radio - kFirstRadio);
    if (layer_item && chosen == 1) {
        load_layer_to_selection(c, l, operation);
    } else {
        // Menu items count from 1. With the layer listed, item 3 is entries[1]; without it, item 3
        // is entries[2]. The bounds test also rejects a negative result, which turns into a huge
        // size_t.
        const size_t at = size_t(chosen - (layer_item ? 2 : 1));
        if (at < entries.size()) load_mask_to_selection(c, entries[at], operation);
    }
    c->changed = true;
}

void do_save_selection(canvas* c) {
    if (!c) return;
    const std::vector<mask_entry*> entries = named_entries(c);
    MenuRef menu = NewMenu(kSaveMenu, reinterpret_cast<const unsigned char*>("\0"));
    if (!menu) return;
    append(menu, index_text(400, 197));
    // A Pascal string of length 2, added with AppendMenu because "(-" has to be read as menu
    // syntax: a disabled dividing line. It takes item 2, so the entries start at item 3.
    if (!entries.empty()) AppendMenu(menu, reinterpret_cast<const unsigned char*>("\002(-"));
    for (mask_entry* e : entries) append(menu, std::string(e->name));
    DialogRef d = open(kSaveDialog);
    if (!d) {
        DisposeMenu(menu);
        return;
    }
    short chosen = 1, radio = kFirstRadio;
    popup_record popup;
    popup_initialize(d);
    popup_install(&popup, CurResFile(), d, 0, kPopup, kPopupTitle, kSaveMenu, menu, &chosen, nullptr, true, false);
    // A new channel is always made by replacing.
    auto follow = [&] {
        const bool made_new = chosen == 1;
        // Sets radio as well as the buttons; otherwise an operation picked earlier for an existing
        // channel would be carried into the new one.
        if (made_new) pick_radio(d, radio = kFirstRadio);
        enable_radios(d, !made_new);
        if (made_new) {
            ShowDialogItem(d, kNameLabel);
            ShowDialogItem(d, kNameText);
        } else {
            HideDialogItem(d, kNameLabel);
            HideDialogItem(d, kNameText);
        }
    };
    // Run once before the dialog shows, so that the buttons and the name field fit the starting
    // choice.
    follow();
    show(d);
    bool confirmed = false;
    std::string name;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kOK) {
            name = GetDialogItemString(d, kNameText);
            if (characters(name) > kLongestName) {
                if (document_services().stop_alert) document_services().stop_alert(kNameTooLongAlert);
                // The dialog stays up with its text, so the user can shorten the name.
                continue;
            }
            confirmed = true;
            break;
        }
        if (hit == kCancel) break;
        if (hit == kPopup && popup_respond(&popup)) follow();
        // The operation buttons answer only for an existing channel; a new one keeps the first
        // operation.
        if (hit >= kFirstRadio && hit <= kLastRadio && chosen != 1) pick_radio(d, radio = hit);
    }
    close(d);
    if (!confirmed) return;
    mask_entry* e = nullptr;
    // The new channel is item 1 and leaves e null. Item 3 is the first entry, entries[0].
    if (chosen >= 3) {
        const size_t at = size_t(chosen - 3);
        if (at >= entries.size()) return;
        e = entries[at];
    }
    unsigned char pname[256] = {0};
    // Accepted names have at most 31 characters, 124 bytes in UTF-8, so the cut at 255 is only a
    // bound for the length byte.
    const size_t n = std::min<size_t>(name.size(), 255);
    pname[0] = UInt8(n);
    std::memcpy(pname + 1, name.data(), n);
    // An empty name is passed as null, not as an empty string.
    save_mask_from_selection(c, e, short(radio - kFirstRadio), n ? pname : nullptr);
}

// ---- Duplicate Channel

namespace {

constexpr short kDuplicateDialog = 171;

}  // namespace

void do_copy_mask() {
    canvas* c = canvas::main_buffer;
    // The document's own row cannot be duplicated, only a selected channel or mask.
    if (!c || !c->selected_mask || c->selected_mask->kind == kMaskCanvas) return;
    // A new channel, then every entry after the document's own row.
    MenuRef menu = NewMenu(kSaveMenu, reinterpret_cast<const unsigned char*>("\0"));
    if (!menu) return;
    append(menu, index_text(400, 197));
    stuff_mask_menu(menu);
    DialogRef d = GetNewDialog(kDuplicateDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        DisposeMenu(menu);
        return;
    }
    short chosen = 1;
    popup_record popup;
    popup_initialize(d);
    popup_install(&popup, CurResFile(), d, 0, kPopup, kPopupTitle, kSaveMenu, menu, &chosen, nullptr, true, false);
    show(d);
    bool confirmed = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kOK || hit == kCancel) {
            confirmed = hit == kOK;
            break;
        }
        if (hit == kPopup) popup_respond(&popup);
    }
    close(d);
    if (!confirmed) return;
    if (chosen == 1) {
        do_duplicate_mask(true, nullptr);
    } else if (chosen >= 3) {
        // The index counts the document's own row as 0, so item 3 gives index 1, the first entry
        // after it. Item 2 matches neither branch and does nothing.
        if (mask_entry* e = get_indexed_mask(short(chosen - 2), false)) do_duplicate_mask(false, e);
    }
}

// ---- channel and layer-mask settings

namespace {

constexpr short kChannelDialog = 523, kLayerMaskDialog = 524;
constexpr short kSliderLabels = 2, kOpacityLabel = 59, kColorPrompt = 11;
// Items of the channel dialog, and of the layer-mask dialog where they differ.
enum : short {
    kNameCaption = 3,
    kNameField = 4,
    kChannelSlider = 5,
    kChannelSwatch = 7,
    kShowsMasked = 9,
    kShowsSelected = 10,
    kMaskSlider = 3,
    kMaskSwatch = 5,
};

// Kept at file level because mask_attr_update is called back with just a dialog and an item
// number, and has to find the slider, colour and rectangle here.
slider* mask_opacity_slider = nullptr;
UInt32 pc_color = 0;
Rect pc_rect{0, 0, 0, 0};
short swatch_item = 0, slider_item = 0;

// The slider and the colour swatch.
void mask_attr_update(DialogRef d, DialogItemIndex item) {
    if (item == slider_item) {
        draw_slider(mask_opacity_slider);
        return;
    }
    if (item != swatch_item) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    // One pixel in from each edge, so the colour fills the inside of the frame.
    const Rect inner{short(pc_rect.top + 1), short(pc_rect.left + 1), short(pc_rect.bottom - 1), short(pc_rect.right - 1)};
    // Multiplying by 257 spreads 8 bits over the full 16: 0xFF becomes 0xFFFF and 0x80 becomes
    // 0x8080.
    RGBColor rgb{UInt16(((pc_color >> 16) & 0xFF) * 257), UInt16(((pc_color >> 8) & 0xFF) * 257),
                 UInt16((pc_color & 0xFF) * 257)};
    RGBForeColor(&rgb);
    PaintRect(&inner);
    // Back to black, or the frame would be drawn in the swatch's colour.
    ForeColor(blackColor);
    FrameRect(&pc_rect);
    SetPort(saved);
}

// The opacity slider over the slider item and the swatch's user item; false (nothing made)
// when the slider cannot be had.
bool make_controls(DialogRef d, short slider_at, short swatch_at, SInt32* value) {
    // Set before the drawing procedure is attached, since it tells its two items apart by these
    // numbers.
    slider_item = slider_at;
    swatch_item = swatch_at;
    for (short item : {slider_at, swatch_at}) {
        const Rect box = dialog_item_box(d, item);
        SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(&mask_attr_update), &box);
    }
    pc_rect = dialog_item_box(d, swatch_at);
    unsigned char label[256] = {0};
    GetIndString(label, kSliderLabels, kOpacityLabel);
    // The slider works on the caller's variable through value, so that variable must live until
    // dispose_controls.
    mask_opacity_slider = make_dialog_percent_slider(d, slider_at, label, value);
    return mask_opacity_slider != nullptr;
}

void dispose_controls() {
    dispose_slider(mask_opacity_slider);
    mask_opacity_slider = nullptr;
    // Dialog items count from 1, so 0 matches none, and a later redraw cannot reach the disposed
    // slider.
    slider_item = swatch_item = 0;
}

// A press on the slider or the swatch; true when it was one of them.
bool control_hit(DialogRef d, short hit) {
    if (hit == slider_item) {
        // GetMouse reports the position in the current port, so the dialog's port must be set
        // first for the test against the slider to hold.
        SetPortDialogPort(d);
        Point p{0, 0};
        GetMouse(&p);
        if (mask_opacity_slider && pt_in_slider(p, mask_opacity_slider)) track_slider(mask_opacity_slider, &p);
        return true;
    }
    if (hit != swatch_item) return false;
    Str255 prompt;
    GetIndString(prompt, 400, kColorPrompt);
    UInt32 chosen = pc_color;
    // When no colour is chosen, pc_color stays as it was.
    if (choose_local_color(pc_color & 0xFFFFFF, chosen, prompt, nullptr)) {
        // The top byte is always set to 0xFF: a choice of 0x123456 is stored as 0xFF123456.
        pc_color = 0xFF000000u | (chosen & 0xFFFFFF);
        mask_attr_update(d, DialogItemIndex(swatch_item));
    }
    return true;
}

// Limits the slider value to 16 bits. A full 0x10000 becomes 0xFFFF; a plain cast would turn it
// into 0, fully the other end of the range. Negative values become 0.
UInt16 clamped_opacity(SInt32 v) { return v <= 0 ? 0 : v >= 0x10000 ? 0xFFFF : UInt16(v); }

// The closing step of both settings dialogs, run only once the new attributes are in the entry.
void after_settings(canvas* c, mask_entry* e) {
    rec_mask_attributes(e);
    mask_list_reset();
    c->Invalidate();
    c->changed = true;
    menu_update();
}

}  // namespace

// Returns true only when OK was chosen and the attributes were changed. Recording and refreshing
// are left to the caller, which runs after_settings on true.
bool do_mask_attr_dialog(canvas* c, mask_entry* e) {
    if (!c || !e || !e->mask || (e->kind != kMaskCanvasChannel && e->kind != kMaskLayerChannel)) return false;
    user_mask* m = e->mask;
    DialogRef d = GetNewDialog(kChannelDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    SInt32 value = m->opacity;
    pc_color = m->color;
    if (!make_controls(d, kChannelSlider, kChannelSwatch, &value)) {
        dispose_controls();
        // The dialog has not been through begin_modal_dialog yet, so it is disposed of directly
        // and not ended with end_modal_dialog.
        DisposeDialog(d);
        return false;
    }
    SetDialogItemString(d, kNameField, std::string(m->name));
    SelectDialogItemText(d, kNameField, 0, 32767);
    bool view_masked = m->view_masked != 0;
    pick_radio_pair(d, view_masked);
    show(d);
    bool confirmed = false;
    std::string name;
    for (;;) {
        // OK waits for a name.
        if (ControlRef ok = control(d, kOK)) HiliteControl(ok, GetDialogItemString(d, kNameField).empty() ? 255 : 0);
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kOK) {
            name = GetDialogItemString(d, kNameField);
            if (name.empty()) continue;
            if (characters(name) > kLongestName) {
                if (document_services().stop_alert) document_services().stop_alert(kNameTooLongAlert);
                continue;
            }
            confirmed = true;
            break;
        }
        if (hit == kCancel) break;
        if (hit == kNameCaption) SelectDialogItemText(d, kNameField, 0, 32767);
        // Item 10, kShowsSelected, makes view_masked true and item 9 makes it false, matching how
        // pick_radio_pair set the buttons at the start.
        if (hit == kShowsMasked || hit == kShowsSelected) pick_radio_pair(d, view_masked = hit == kShowsSelected);
        control_hit(d, hit);
    }
    dispose_controls();
    end_modal_dialog(d);
    if (!confirmed) return false;
    unsigned char pname[256] = {0};
    pname[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(pname + 1, name.data(), pname[0]);
    // The slider is gone by now, but value is a local variable and still holds its last setting.
    change_mask_attributes(c, e, pname, pc_color, clamped_opacity(value), view_masked);
    return true;
}

void do_this_mask_options(mask_entry* e) {
    canvas* c = canvas::main_buffer;
    // Layer masks are turned away here, as they have their own dialog in layer_mask_options.
    if (c && e && e->kind != kMaskLayerMask && do_mask_attr_dialog(c, e)) after_settings(c, e);
}

void do_mask_options() {
    canvas* c = canvas::main_buffer;
    mask_entry* e = c ? c->selected_mask : nullptr;
    if (e && (e->kind == kMaskCanvasChannel || e->kind == kMaskLayerChannel)) do_this_mask_options(e);
}

void layer_mask_options() {
    canvas* c = canvas::main_buffer;
    cruiser* l = c ? c->floating_picture : nullptr;
    if (!l || !l->mask) return;
    mask_entry* e = nullptr;
    for (short n = 0; mask_entry* k = get_nth_mask(c, n); ++n)
        if (k->kind == kMaskLayerMask && k->mask == l->mask) e = k;
    if (!e) return;
    layer_mask* m = l->mask;
    DialogRef d = GetNewDialog(kLayerMaskDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    SInt32 value = m->opacity;
    pc_color = m->color;
    if (!make_controls(d, kMaskSlider, kMaskSwatch, &value)) {
        dispose_controls();
        DisposeDialog(d);
        return;
    }
    show(d);
    bool confirmed = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kOK || hit == kCancel) {
            confirmed = hit == kOK;
            break;
        }
        control_hit(d, hit);
    }
    dispose_controls();
    end_modal_dialog(d);
    if (!confirmed) return;
    // This dialog has no name field and no radio pair, so the name is passed as null and
    // view_masked as false.
    change_mask_attributes(c, e, nullptr, pc_color, clamped_opacity(value), false);
    after_settings(c, e);
}
