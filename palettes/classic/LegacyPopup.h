// The older dialogs' pop-up: a dialog item made a pop-up menu, either a pop-up button control
// that the toolbox draws and tracks or a user item drawn here. The caller owns the record
// (usually inside its dialog's state) and its 1-based selected item number. The records of a
// window are chained from the window's reference constant while pop-up functions run.
#pragma once

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

enum : UInt8 { kPopupIsControl = 1, kPopupControlMenu = 2 };

struct popup_record {
    popup_record* next = nullptr;  // the next record of the same window
    WindowRef window = nullptr;
    short item = -1;  // the dialog item; -1 for a pop-up that is no dialog item
    short title_item = -1;
    Rect item_rect{0, 0, 0, 0};
    Rect title_rect{0, 0, 0, 0};
    MenuRef menu = nullptr;
    short* value_ptr = nullptr;  // the selected item, 1-based
    UserItemUPP draw_upp = nullptr;
    short menu_id = -1;
    UInt8 enabled = 0;
    UInt8 flags = 0;
};

void popup_initialize(DialogRef dialog);
// n and flag are accepted and ignored. drawProc: the user item's procedure (null: the default).
void popup_install(popup_record* record, short resourceFile, DialogRef dialog, short n, short item,
                   short titleItem, short menuId, MenuRef menu, short* value, UserItemUPP drawProc,
                   bool recheck, bool flag);
// True when the user chose another item (the caller's value is then written).
bool popup_respond(popup_record* record);
// The same; with repick a pick of the item already chosen counts as a choice too.
bool popup_respond_repicking(popup_record* record, bool repick);
void popup_update(popup_record* record);
void popup_dialog_update(DialogRef dialog, DialogItemIndex item);
void recheck_popup(popup_record* record, bool redraw);
void popup_enable(popup_record* record);
void popup_disable(popup_record* record);
void switch_popup_menu(popup_record* record, short menuId, MenuRef menu);
void modify_popup_menu(popup_record* record);
void popup_get_selected_string(popup_record* record, TKVStringUTF8& string);
void popup_remove(popup_record* record);
void popup_terminate(DialogRef dialog);
void resize_popup(popup_record* record);
