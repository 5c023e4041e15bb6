/*
 * Installs, draws, tracks and removes pop-ups that live in older dialogs. popup_install fills the
 * caller's record, links it to its window and decides whether a toolbox control or the code here
 * draws it; the other functions branch on that decision through the record's flags. For a drawn
 * pop-up, popup_respond tracks the menu, writes the caller's value and invalidates the item, and
 * the redraw arrives later through popup_dialog_update, which finds the record by its item number.
 * popup_initialize has to come before the first install on a window and popup_terminate while the
 * records still exist, since both the chain and the lookups follow raw pointers to them.
 */
#include "palettes/classic/LegacyPopup.h"

#include <cstring>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/PaletteDrawing.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplates.h"
#include "window/document/SavePortHelper.h"

namespace {

// The window's reference constant is the chain head itself, so no other code may store its own
// data there while pop-ups are installed.
popup_record* chain_of(WindowRef w) {
    return w ? reinterpret_cast<popup_record*>(GetWRefCon(w)) : nullptr;
}
void set_chain(WindowRef w, popup_record* head) {
    if (w) SetWRefCon(w, reinterpret_cast<long>(head));
}

// Null for a drawn pop-up as well as for a lookup that fails, which lets callers use the result as
// their test for a control.
ControlRef control_of(const popup_record* r) {
    if (!(r->flags & kPopupIsControl) || !r->window) return nullptr;
    DialogRef d = GetDialogFromWindow(r->window);
    ControlRef c = nullptr;
    if (!d || GetDialogItemAsControl(d, r->item, &c) != noErr) return nullptr;
    return c;
}

// A control installed without both a menu and a menu id keeps its own menu, so switch_popup_menu
// and modify_popup_menu leave it alone.
bool owns_no_menu(const popup_record* r) {
    return (r->flags & kPopupIsControl) && !(r->flags & kPopupControlMenu);
}

// Without a value pointer the selection reads as 0, which matches no 1-based menu item.
short selected(const popup_record* r) { return r->value_ptr ? *r->value_ptr : 0; }

void inval_item(const popup_record* r) {
    if (r->window) InvalWindowRect(r->window, &r->item_rect);
}

// Square pop-ups are only an arrow: their menu opens to their right and keeps no check mark.
bool is_square(const popup_record* r) {
    // Integer arithmetic: an item 16 high counts as square up to a width of 24, and at 25 it is an
    // ordinary pop-up.
    const short h = short(r->item_rect.bottom - r->item_rect.top);
    const short w = short(r->item_rect.right - r->item_rect.left);
    return h * 3 / 2 >= w;
}

}  // namespace

void popup_initialize(DialogRef dialog) {
    // Clears whatever the reference constant held, because popup_install will take a nonzero value
    // there for the first record of a chain.
    if (dialog) set_chain(GetDialogWindow(dialog), nullptr);
}

void popup_install(popup_record* r, short resourceFile, DialogRef dialog, short, short item,
                   short titleItem, short menuId, MenuRef menu, short* value, UserItemUPP drawProc,
                   bool recheck, bool) {
    if (!r) return;
    // GetMenu looks in the current resource file, so the caller's file is made current for the
    // install and the former one is put back at the end.
    const ResFileRefNum savedFile = CurResFile();
    UseResFile(resourceFile);
    WindowRef dialogWindow = dialog ? GetDialogWindow(dialog) : nullptr;
    r->flags = 0;
    DialogItemType kind = 0;
    Handle handle = nullptr;
    if (item != -1 && dialog) {
        GetDialogItem(dialog, item, &kind, &handle, &r->item_rect);
        // The mask drops the item's disabled bit (128), so a disabled control, 128 + 4, is still
        // recognised as one.
        if ((kind & 0x7F) >= ctrlItem && (kind & 0x7F) < statText) r->flags |= kPopupIsControl;
        if (menuId != -1 && menu && (r->flags & kPopupIsControl)) r->flags |= kPopupControlMenu;
    }
    ControlRef control = (r->flags & kPopupIsControl) ? reinterpret_cast<ControlRef>(handle) : nullptr;
    if (control && (r->flags & kPopupControlMenu)) {
        if (GetControlPopupMenuHandle(control) != menu) SetControlPopupMenuHandle(control, menu);
        // The control's maximum has to match the item count, or items past the old maximum could
        // not be held as its value.
        if (GetControlMaximum(control) != CountMenuItems(menu)) SetControlMaximum(control, short(CountMenuItems(menu)));
    } else if (!control) {
        if (menuId == -1) {
            if (menu) InsertMenu(menu, hierMenu);
        } else {
            // A menu given by the caller is used as it is; the id is looked up in the resource
            // file when there is none.
            if (!menu) menu = GetMenu(menuId);
            if (menu) InsertMenu(menu, hierMenu);
        }
    }
    r->item = item;
    r->title_item = titleItem;
    r->enabled = 1;
    r->menu_id = menuId;
    r->value_ptr = value;
    r->menu = menu;
    r->draw_upp = nullptr;
    if (item != -1 && dialog) {
        r->window = dialogWindow;
        // The record goes to the front of the chain. It must not be in the chain already, since
        // linking it again would make the chain loop.
        r->next = chain_of(dialogWindow);
        set_chain(dialogWindow, r);
        Rect box;
        GetDialogItem(dialog, item, &kind, &handle, &box);
        r->item_rect = box;
        if (!control) {
            // The procedure pointer made here belongs to the record and is released by
            // popup_remove.
            r->draw_upp = NewUserItemUPP(drawProc ? drawProc : popup_dialog_update);
            SetDialogItem(dialog, item, kind, reinterpret_cast<Handle>(r->draw_upp), &box);
        }
    } else {
        r->next = nullptr;
        // With no dialog item the dialog argument may really be a window, so it is tested as one
        // before the dialog's own window is used. Such a record joins no chain, and
        // popup_terminate does not reach it.
        WindowRef given = reinterpret_cast<WindowRef>(dialog);
        r->window = given && IsValidWindowPtr(given) ? given : dialogWindow;
    }
    if (titleItem != -1 && dialog) {
        DialogItemType k = 0;
        Handle h = nullptr;
        GetDialogItem(dialog, titleItem, &k, &h, &r->title_rect);
    }
    if (control)
        SetControlValue(control, selected(r));
    else if (recheck)
        recheck_popup(r, false);
    UseResFile(savedFile);
}

bool popup_respond(popup_record* r) { return popup_respond_repicking(r, false); }

bool popup_respond_repicking(popup_record* r, bool repick) {
    if (!r || !r->enabled || !r->value_ptr) return false;
    if (r->flags & kPopupIsControl) {
        ControlRef c = control_of(r);
        const short v = c ? GetControlValue(c) : short(0);
        // For a control the toolbox has already tracked the press, so a choice shows as a
        // difference between the control's value and the caller's. Here repick plays no part.
        if (v == *r->value_ptr) return false;
        *r->value_ptr = v;
        return true;
    }
    if (!r->menu || !r->window) return false;
    const bool square = is_square(r);
    SavePortHelper port(r->window);
    // Point takes the vertical coordinate first. A square pop-up opens one pixel right of its box,
    // others at the box's own left edge.
    Point at{r->item_rect.top, square ? short(r->item_rect.right + 1) : r->item_rect.left};
    LocalToGlobal(&at);
    const bool titled = r->title_item != -1;
    // The title is inverted while the menu is open; the second InvertRect after the choice
    // restores it.
    if (titled) InvertRect(&r->title_rect);
    const long pick = PopUpMenuSelect(r->menu, at.v, at.h, *r->value_ptr);
    // PopUpMenuSelect packs the menu id in the high word and the item in the low word: 0x00800003
    // is item 3 of menu 128. A zero high word means nothing was chosen.
    const short chosen = short(pick & 0xFFFF);
    bool changed = false;
    if ((pick >> 16) != 0 && chosen > 0 && (chosen != *r->value_ptr || repick)) {
        if (!square) {
            CheckMenuItem(r->menu, MenuItemIndex(*r->value_ptr), false);
            CheckMenuItem(r->menu, MenuItemIndex(chosen), true);
        }
        *r->value_ptr = chosen;
        inval_item(r);
        changed = true;
    }
    if (titled) InvertRect(&r->title_rect);
    return changed;
}

void popup_update(popup_record* r) {
    if (!r || (r->flags & kPopupIsControl) || !r->window) return;
    SavePortHelper port(r->window);
    TextFont(0);
    TextSize(12);
    Rect box = r->item_rect;
    // One pixel is given up below and to the right, where the drop shadow is drawn.
    box.bottom = short(box.bottom - 1);
    box.right = short(box.right - 1);
    EraseRect(&box);
    Pattern gray;
    if (r->enabled)
        PenNormal();
    else
        PenPat(GetQDGlobalsGray(&gray));
    FrameRect(&box);
    MoveTo(short(box.left + 3), short(box.bottom - 1 + 1));
    // The drop shadow below and right of the box.
    MoveTo(short(box.left + 3), box.bottom);
    LineTo(box.right, box.bottom);
    LineTo(box.right, short(box.top + 3));
    PenNormal();
    // Disabled, the arrow and the item chosen stay, in grey: an empty box would hide what the
    // pop-up holds.
    RGBColor ink{0, 0, 0};
    GetForeColor(&ink);
    // Restores the text colour on each way out, including the early return for a box with room for
    // the arrow alone.
    struct InkBack {
        RGBColor ink;
        ~InkBack() { RGBForeColor(&ink); }
    } ink_back{ink};
    if (!r->enabled) {
        const RGBColor grey{0x8080, 0x8080, 0x8080};
        RGBForeColor(&grey);
    }
    const short height = short(box.bottom - box.top), width = short(box.right - box.left);
    const short xr = short(box.right - 5);
    const bool small = height < 16;
    PolyHandle triangle = OpenPoly();
    if (small) {
        MoveTo(xr, short(box.top + 5));
        LineTo(short(xr - 8), short(box.top + 5));
        LineTo(short(xr - 4), short(box.top + 9));
        LineTo(xr, short(box.top + 5));
    } else {
        MoveTo(xr, short(box.top + 6));
        LineTo(short(xr - 12), short(box.top + 6));
        LineTo(short(xr - 6), short(box.top + 12));
        LineTo(xr, short(box.top + 6));
    }
    ClosePoly();
    PaintPoly(triangle);
    KillPoly(triangle);
    // A box 20 wide and 16 high gives 15 <= 16 and stops at the arrow, leaving no text.
    if (width - 5 <= height || !r->menu) return;
    Str255 text{0};
    GetMenuItemText(r->menu, MenuItemIndex(selected(r)), text);
    if (small) set_9pt_label_font();
    const short baseline = small ? short(box.bottom - 4) : short(box.bottom - 6);
    // The 14 pixels at the right are kept for the arrow. In a box 100 wide s is 86, so text
    // narrower than 78 is centred in what is left and longer text is shortened and set 5 from the
    // left edge.
    const short s = short(width - 14);
    short w = StringWidth(text);
    short left;
    if (w < s - 8) {
        left = short((box.left + box.right - w - 14) / 2);
    } else {
        query_operation<bool>("limit_length", false, static_cast<unsigned char*>(text), short(s - 8));
        left = short(box.left + 5);
    }
    RgnHandle saved = NewRgn();
    // Clipping to the box holds text that is still too wide; the port's former clip is put back
    // after the string.
    GetClip(saved);
    ClipRect(&box);
    MoveTo(left, baseline);
    DrawString(text);
    SetClip(saved);
    DisposeRgn(saved);
    if (small) {
        TextFont(0);
        TextSize(12);
    }
}

void popup_dialog_update(DialogRef dialog, DialogItemIndex item) {
    if (!dialog) return;
    // Matching is by item number along this window's chain, newest record first.
    for (popup_record* r = chain_of(GetDialogWindow(dialog)); r; r = r->next)
        if (r->item == item) {
            popup_update(r);
            return;
        }
}

void recheck_popup(popup_record* r, bool redraw) {
    if (!r) return;
    if (r->flags & kPopupIsControl) {
        if (ControlRef c = control_of(r)) SetControlValue(c, selected(r));
        return;
    }
    if (r->menu) {
        const UInt16 count = CountMenuItems(r->menu);
        // Going through all the items clears an old mark as well as setting the new one, so the
        // caller may change the value freely before calling this. A value of 0 clears every mark.
        for (UInt16 i = 1; i <= count; ++i) CheckMenuItem(r->menu, i, i == selected(r));
    }
    if (redraw) inval_item(r);
}

void popup_enable(popup_record* r) {
    if (!r || r->enabled) return;
    if (ControlRef c = control_of(r)) HiliteControl(c, 0);
    r->enabled = 1;
    inval_item(r);
}

void popup_disable(popup_record* r) {
    if (!r || !r->enabled) return;
    // Highlight 255 is the Control Manager's inactive state, and popup_enable sets 0 to undo it. A
    // drawn pop-up has no control and shows its state through the enabled field at the next
    // update.
    if (ControlRef c = control_of(r)) HiliteControl(c, 255);
    r->enabled = 0;
    inval_item(r);
}

void switch_popup_menu(popup_record* r, short menuId, MenuRef menu) {
    if (!r || owns_no_menu(r) || menuId == -1 || !menu) return;
    // The former menu is neither taken out of the menu list nor disposed here, while popup_remove
    // will act on the new one. The caller's selected number is kept too, so it should fit the new
    // menu.
    r->menu_id = menuId;
    r->menu = menu;
    if (r->flags & kPopupIsControl) {
        if (ControlRef c = control_of(r)) {
            SetControlPopupMenuHandle(c, menu);
            SetControlMaximum(c, short(CountMenuItems(menu)));
            Draw1Control(c);
        }
    } else {
        inval_item(r);
    }
}

void modify_popup_menu(popup_record* r) {
    if (!r || owns_no_menu(r)) return;
    if (r->flags & kPopupIsControl) {
        if (ControlRef c = control_of(r)) {
            // For use after items were added to or taken from the same menu: the control's maximum
            // is counted again.
            if (r->menu) SetControlMaximum(c, short(CountMenuItems(r->menu)));
            Draw1Control(c);
        }
    } else {
        inval_item(r);
    }
}

void popup_get_selected_string(popup_record* r, TKVStringUTF8& string) {
    // Starts as an empty Pascal string, so a missing record or menu yields empty text.
    Str255 text{0};
    if (r && r->menu) GetMenuItemText(r->menu, MenuItemIndex(selected(r)), text);
    const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
    string = TKVStringUTF8(s.c_str());
}

void popup_remove(popup_record* r) {
    if (!r) return;
    // Menus installed with id -1 and menus handed to a control are left to their owners. The
    // others leave the menu list before they are disposed, and the fields are cleared so that a
    // second call does nothing.
    if (r->menu_id != -1 && !(r->flags & kPopupControlMenu)) {
        if (r->menu) {
            DeleteMenu(r->menu_id);
            DisposeMenu(r->menu);
        }
        r->menu = nullptr;
        r->menu_id = -1;
    }
    if (r->draw_upp) {
        DisposeUserItemUPP(r->draw_upp);
        r->draw_upp = nullptr;
    }
}

void popup_terminate(DialogRef dialog) {
    if (!dialog) return;
    WindowRef w = GetDialogWindow(dialog);
    for (popup_record* r = chain_of(w); r;) {
        // A record that names another window, or a dead one, ends the walk before anything of it
        // is released.
        if (!r->window || !IsValidWindowPtr(r->window) || r->window != w) break;
        popup_record* next = r->next;
        popup_remove(r);
        r = next;
    }
    set_chain(w, nullptr);
}

void resize_popup(popup_record*) {}
