// The opening and closing that the program's one-field dialogs share: a dialog of an OK button
// (item 1), a Cancel button (item 2) and one edit field, centred and shown modally.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Dialogs.h"

// Dialog id titled `title` (a Pascal string), centred, the field showing `text` selected, shown
// with the menus in their modal state; null when it cannot be loaded.
DialogRef open_field_dialog(short id, const unsigned char* title, short field, const std::string& text);
// The modal loop until Cancel, or until OK with `accept` taking the entry (it answers false to
// keep the dialog open); then the dialog closed, the menus back from their modal state. True
// when an entry was accepted.
// Other items hit go to `other`.
bool run_field_dialog(DialogRef d, const std::function<bool()>& accept,
                      const std::function<void(short)>& other = nullptr);

// A naming dialog: item 1 OK (enabled only while field `field` holds text), item 2 Cancel, the
// field showing `initial`. A name longer than `most` shows `too_long_alert` and keeps the dialog
// open. With a prompt, static item `prompt_item` shows it. -1 when the dialog cannot be loaded,
// 0 on Cancel, 1 with the name in `name`.
int run_name_dialog(short id, short field, const unsigned char* initial, unsigned most, short too_long_alert,
                    unsigned char* name, short prompt_item = 0, const unsigned char* prompt = nullptr);
