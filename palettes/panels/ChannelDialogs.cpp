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
#include "platform/qd/Cursors.h"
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

ControlRef control(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr ? c : nullptr;
}
void pick_radio(DialogRef d, short chosen) {
    for (short i = kFirstRadio; i <= kLastRadio; ++i)
        if (ControlRef c = control(d, i)) SetControlValue(c, i == chosen ? 1 : 0);
}
void enable_radios(DialogRef d, bool on) {
    for (short i = kFirstRadio; i <= kLastRadio; ++i)
        if (ControlRef c = control(d, i)) HiliteControl(c, on ? 0 : 255);
}

void append(MenuRef menu, const std::string& text) {
    unsigned char p[256];
    const size_t n = std::min<size_t>(text.size(), 255);
    p[0] = UInt8(n);
    std::memcpy(p + 1, text.data(), n);
    AppendMenuItemText(menu, p);
}

std::string index_text(short list, short item) {
    unsigned char s[256] = {0};
    GetIndString(s, list, item);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The entries a load or save can name: channels and layer masks, in list order.
std::vector<mask_entry*> named_entries(canvas* c) {
    std::vector<mask_entry*> out;
    for (short n = 0; mask_entry* e = get_nth_mask(c, n); ++n)
        if (e->kind >= kMaskCanvasChannel && e->kind <= kMaskLayerMask) out.push_back(e);
    return out;
}

int characters(const std::string& s) {
    int n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

DialogRef open(short id) {
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return nullptr;
    pick_radio(d, kFirstRadio);
    return d;
}

void show(DialogRef d) {
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    modal_menu_state(true);
}

void close(DialogRef d) {
    popup_terminate(d);
    modal_menu_state(false);
    DisposeDialog(d);
}

}  // namespace

void do_load_selection(canvas* c) {
    if (!c) return;
    cruiser* l = c->floating_picture;
    const bool layer_item =
        l && (l->kind == kCruiserPicture || l->kind == kCruiserWatercolor || l->kind == kCruiserLiquidInk);
    const std::vector<mask_entry*> entries = named_entries(c);
    if (!layer_item && entries.empty()) return;
    MenuRef menu = NewMenu(kLoadMenu, reinterpret_cast<const unsigned char*>("\0"));
    if (!menu) return;
    if (layer_item) {
        const std::string format = index_text(400, 196);
        char text[320];
        std::snprintf(text, sizeof text, format.empty() ? "%s" : format.c_str(), std::string(l->name).c_str());
        append(menu, text);
    }
    for (mask_entry* e : entries) append(menu, std::string(e->name));
    DialogRef d = open(kLoadDialog);
    if (!d) {
        DisposeMenu(menu);
        return;
    }
    short chosen = 1, radio = kFirstRadio;
    popup_record popup;
    popup_initialize(d);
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
    const short operation = short(radio - kFirstRadio);
    if (layer_item && chosen == 1) {
        load_layer_to_selection(c, l, operation);
    } else {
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
                continue;
            }
            confirmed = true;
            break;
        }
        if (hit == kCancel) break;
        if (hit == kPopup && popup_respond(&popup)) follow();
        if (hit >= kFirstRadio && hit <= kLastRadio && chosen != 1) pick_radio(d, radio = hit);
    }
    close(d);
    if (!confirmed) return;
    mask_entry* e = nullptr;
    if (chosen >= 3) {
        const size_t at = size_t(chosen - 3);
        if (at >= entries.size()) return;
        e = entries[at];
    }
    unsigned char pname[256] = {0};
    const size_t n = std::min<size_t>(name.size(), 255);
    pname[0] = UInt8(n);
    std::memcpy(pname + 1, name.data(), n);
    save_mask_from_selection(c, e, short(radio - kFirstRadio), n ? pname : nullptr);
}
