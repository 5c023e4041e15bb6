/*
 * Runs two modal dialogs over the current colour set and registers them as named operations. Find
 * Color keeps the index of the last match while its loop runs, and touches the active colour and
 * the palette's selection only after OK has closed the dialog. The swatch-size dialog works on the
 * set itself: sliders and fields meet in g_sizes, each change goes to colorset_set_swatch_size at
 * once, and Cancel puts back the layout copied at the start. Both do nothing without a loaded set.
 */
#include "palettes/panels/ColorSetDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/ShapeDialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/Dialogs.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kFindDialog = 133;
enum FindItem : short { kFindOK = 1, kFindCancel = 2, kByName = 3, kByColor = 4, kNameField = 5, kSearch = 6, kFound = 7 };
constexpr short kSizeDialog = 23;
enum SizeItem : short { kSizeOK = 1, kSizeCancel = 2, kWidthSlider = 5, kWidthField = 6, kHeightSlider = 7, kHeightField = 8 };
// The dialog's own limits; colorset_set_swatch_size itself accepts sizes down to 1.
constexpr short kLeastSwatch = 4, kMostSwatch = 64;

// Dimmed and unchoosable, or back.
void enable_item(DialogRef d, short item, bool on) {
    // Two states go together: the control's highlight (255 draws it inactive) and the item's
    // itemDisable bit, which keeps ModalDialog from reporting clicks on it.
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    SetDialogItem(d, item, on ? DialogItemType(type & ~itemDisable) : DialogItemType(type | itemDisable), h, &box);
}

void set_radio(DialogRef d, bool byName) {
    set_dialog_box(d, kByName, byName);
    set_dialog_box(d, kByColor, !byName);
}

// The top byte is masked off, so that only red, green and blue enter the search.
UInt32 active_color() { return cur_rgb_color ? *cur_rgb_color & 0xFFFFFF : fore_rgb_color & 0xFFFFFF; }

// The swatch-size dialog's sliders and what the fields last showed.
slider* g_sliders[2] = {nullptr, nullptr};
// At file scope because the sliders are made with pointers to these numbers, so they must stay in
// place while the dialog is up.
SInt32 g_sizes[2] = {8, 8};

// An item can be asked to draw before its slider is made, since the procedure is installed first;
// hence the null tests.
void size_user_item(DialogRef, DialogItemIndex item) {
    if (item == kWidthSlider && g_sliders[0]) draw_slider(g_sliders[0]);
    if (item == kHeightSlider && g_sliders[1]) draw_slider(g_sliders[1]);
}

void show_sizes(DialogRef d) {
    SetDialogItemString(d, kWidthField, std::to_string(g_sizes[0]));
    SetDialogItemString(d, kHeightField, std::to_string(g_sizes[1]));
}

// A field's number from 4 to 64, else -1.
SInt32 field_size(DialogRef d, short item) {
    const std::string text = GetDialogItemString(d, item);
    // Digits only, so "-8" and "8.5" give -1, and at most four of them, so atoi cannot overflow;
    // "0012" counts as 12.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    const SInt32 v = SInt32(std::atoi(text.c_str()));
    return v >= kLeastSwatch && v <= kMostSwatch ? v : -1;
}

void dispose_size_sliders() {
    for (slider*& s : g_sliders) {
        dispose_slider(s);
        // Cleared so that size_user_item does not draw a disposed slider.
        s = nullptr;
    }
}

}  // namespace

SInt16 lookup_color2(UInt32 colour, bool* exact) {
    const SInt16 n = colors_in_current_set();
    SInt16 best = -1;
    long least = 0;
    for (SInt16 i = 0; i < n; ++i) {
        const UInt32 c = color_set_color(i);
        const long dr = long(c >> 16 & 0xFF) - long(colour >> 16 & 0xFF), dg = long(c >> 8 & 0xFF) - long(colour >> 8 & 0xFF),
                   db = long(c & 0xFF) - long(colour & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        // Strictly less, so the earlier entry wins a tie. For 0x102030 an entry 0x102233 is at 0 +
        // 4 + 9 = 13 and beats 0x142030 at 16.
        if (best < 0 || d < least) best = i, least = d;
    }
    // In an empty set least is still 0, so best must be tested too.
    if (exact) *exact = best >= 0 && least == 0;
    return best;
}

SInt16 find_color_by_name(const std::string& text) {
    const SInt16 n = colors_in_current_set();
    SInt16 best = -1;
    size_t shortest = 0;
    for (SInt16 i = 0; i < n; ++i) {
        const std::string name = color_set_name(i);
        if (name.find(text) == std::string::npos) continue;
        // "Red" finds "Red 2" (5 characters) rather than "Dark Red" (8).
        if (best < 0 || name.size() < shortest) best = i, shortest = name.size();
    }
    return best;
}

void find_color() {
    if (!current_color_set() || !*current_color_set()) return;
    DialogRef d = GetNewDialog(kFindDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    set_radio(d, false);
    SetDialogItemString(d, kNameField, "");
    SetDialogItemString(d, kFound, "");
    SelectDialogItemText(d, kNameField, 0, 32767);
    enable_item(d, kFindOK, false);
    // Return searches at first; once a search has found an entry, Return accepts it.
    SetDialogDefaultItem(d, kSearch);
    SetDialogCancelItem(d, kFindCancel);
    ShowWindow(GetDialogWindow(d));
    bool byName = false;
    SInt16 found = -1;
    std::string typed;
    DialogItemIndex hit = 0;
    while (hit != kFindOK && hit != kFindCancel) {
        ModalDialog(nullptr, &hit);
        // Typing into the name field searches by name.
        const std::string now = GetDialogItemString(d, kNameField);
        // Comparing the text notices typing whichever item ModalDialog reports. Because typed is
        // updated here, a later click on the colour button is not turned back to the name search.
        if (now != typed || hit == kNameField) {
            typed = now;
            if (!byName) set_radio(d, byName = true);
        }
        if (hit == kByName || hit == kByColor) set_radio(d, byName = hit == kByName);
        if (hit == kSearch) {
            found = byName ? find_color_by_name(typed) : lookup_color2(active_color(), nullptr);
            SetDialogItemString(d, kFound, found >= 0 ? color_set_name(found) : std::string());
            enable_item(d, kFindOK, found >= 0);
            if (found >= 0) SetDialogDefaultItem(d, kFindOK);
        }
        // OK without a match does not end the loop.
        if (hit == kFindOK && found < 0) hit = 0;
    }
    DisposeDialog(d);
    if (hit != kFindOK || found < 0 || found >= colors_in_current_set()) return;
    set_color_rgb(color_set_color(found), false);
    ShowEntry(found);
}

void customize_swatch_size() {
    if (!current_color_set() || !*current_color_set()) return;
    const ColorSetLayout before = color_set_layout();
    DialogRef d = GetNewDialog(kSizeDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    // A swatch 2 wide opens as 4, but the set keeps 2 until something in the dialog changes.
    g_sizes[0] = std::clamp<SInt32>(before.width, kLeastSwatch, kMostSwatch);
    g_sizes[1] = std::clamp<SInt32>(before.height, kLeastSwatch, kMostSwatch);
    for (int k = 0; k < 2; ++k) {
        const short item = k ? kHeightSlider : kWidthSlider;
        set_dialog_user_item(d, item, size_user_item);
        Rect box = dialog_item_box(d, item);
        g_sliders[k] = make_slider(&box, kLeastSwatch, kMostSwatch, &g_sizes[k], GetDialogWindow(d), nullptr, nullptr,
                                   nullptr, 1, false);
        if (!g_sliders[k]) {
            dispose_size_sliders();
            DisposeDialog(d);
            color_set_memory_alert();
            return;
        }
    }
    show_sizes(d);
    SetDialogDefaultItem(d, kSizeOK);
    SetDialogCancelItem(d, kSizeCancel);
    ShowWindow(GetDialogWindow(d));
    std::string shown[2] = {GetDialogItemString(d, kWidthField), GetDialogItemString(d, kHeightField)};
    DialogItemIndex hit = 0;
    while (hit != kSizeOK && hit != kSizeCancel) {
        ModalDialog(nullptr, &hit);
        bool changed = false;
        if (hit == kWidthSlider || hit == kHeightSlider) {
            slider* s = g_sliders[hit == kHeightSlider];
            // GetMouse answers in the current port's coordinates, so the dialog's port must be set
            // first.
            SetPortDialogPort(d);
            Point p{0, 0};
            GetMouse(&p);
            if (s && pt_in_slider(p, s)) track_slider(s, &p);
            changed = true;
            show_sizes(d);
        }
        // A number from 4 to 64 typed into a field moves its slider; others are ignored.
        for (int k = 0; k < 2; ++k) {
            const short field = k ? kHeightField : kWidthField;
            const std::string now = GetDialogItemString(d, field);
            if (now == shown[k]) continue;
            // Remembered even when unusable, so the same text is judged once. Typing 32 passes
            // through "3", which is ignored, and then applies 32.
            shown[k] = now;
            const SInt32 v = field_size(d, field);
            if (v < 0) continue;
            g_sizes[k] = v;
            set_slider(g_sliders[k], v, false);
            changed = true;
        }
        // A click that moves nothing leaves the sizes equal to the layout and causes no redraw.
        if (changed && (g_sizes[0] != color_set_layout().width || g_sizes[1] != color_set_layout().height))
            colorset_set_swatch_size(short(g_sizes[0]), short(g_sizes[1]));
        shown[0] = GetDialogItemString(d, kWidthField), shown[1] = GetDialogItemString(d, kHeightField);
    }
    // The sliders were made in the dialog's window, so they go before it.
    dispose_size_sliders();
    DisposeDialog(d);
    if (hit == kSizeCancel && (before.width != color_set_layout().width || before.height != color_set_layout().height))
        colorset_set_swatch_size(before.width, before.height);
}

void install_color_set_dialogs() {
    install_operation("find_color", +[] { find_color(); });
    install_operation("customize_swatch_size", +[] { customize_swatch_size(); });
}
