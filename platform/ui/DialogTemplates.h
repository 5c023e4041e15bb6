// The dialog, alert and item-list templates ('DLOG', 'ALRT', 'DITL') read from their
// big-endian bytes. Every length and count is checked against the bytes there are: a template
// cut short or claiming more than it holds is refused, never read past.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// Item kinds (the low seven bits of an item's type byte); 0x80 marks an item disabled.
enum : short {
    userItem = 0,
    ctrlItem = 4,
    btnCtrl = 0,
    chkCtrl = 1,
    radCtrl = 2,
    resCtrl = 3,
    kButtonDialogItem = ctrlItem + btnCtrl,
    kCheckBoxDialogItem = ctrlItem + chkCtrl,
    kRadioButtonDialogItem = ctrlItem + radCtrl,
    kResourceControlDialogItem = ctrlItem + resCtrl,
    statText = 8,
    editText = 16,
    iconItem = 32,
    picItem = 64,
    itemDisable = 128,
};

struct DialogItemTemplate {
    Rect bounds{0, 0, 0, 0};
    short type = userItem;       // with itemDisable when disabled
    std::string text;            // buttons, check boxes, radio buttons, static and edit text
    short resourceID = 0;        // controls, icons and pictures
};

struct DialogTemplate {
    Rect bounds{0, 0, 0, 0};
    short procID = 0;
    bool visible = true;
    bool goAway = false;
    SInt32 refCon = 0;
    short itemsID = 0;
    std::string title;
    UInt16 position = 0;  // 0 when the template does not say
};

struct AlertTemplate {
    Rect bounds{0, 0, 0, 0};
    short itemsID = 0;
    UInt16 stages = 0;  // four stages of four bits, the first in the lowest
    UInt16 position = 0;
};

// "button", "check box", "radio button", "control", "text", "edit text", "icon", "picture" or
// "user item", for an item's kind (the disabled flag ignored): how tests see it.
const char* DialogItemKindName(short type);

bool ParseDialogTemplate(const UInt8* bytes, size_t size, DialogTemplate& out);
bool ParseAlertTemplate(const UInt8* bytes, size_t size, AlertTemplate& out);
bool ParseItemList(const UInt8* bytes, size_t size, std::vector<DialogItemTemplate>& out);
// The bytes of an item list, as ParseItemList reads them (for dialogs made from code).
std::vector<UInt8> BuildItemList(const std::vector<DialogItemTemplate>& items);
