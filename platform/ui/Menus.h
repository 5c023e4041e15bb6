// Menu Manager: menus and their items, the menu list (the menu bar and the submenus), key
// equivalents, item properties and the notification that lets the program update a menu just
// before it shows. The model is portable; the screen's menu-bar strip shows it and tracks the
// user's choice (platform/ui/MenuTracking.h).
#pragma once

#include <string>

#include "platform/cf/CFString.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"  // Style
#include "platform/resources/MenuResourceFormat.h"  // kMostMenuItems: items beyond it are refused

struct EventRecord;

typedef struct OpaqueMenuRef* MenuRef;
typedef MenuRef MenuHandle;
typedef SInt16 MenuID;
typedef UInt16 MenuItemIndex;
typedef UInt32 MenuCommand;
typedef UInt32 MenuAttributes;
typedef UInt32 MenuItemAttributes;
typedef OSType PropertyCreator;
typedef OSType PropertyTag;
typedef SInt16 CharParameter;

// Menu pick codes: the menu id in the high half, the item in the low half, 0 for none.
inline long MenuPickCode(MenuID menu, MenuItemIndex item) {
    return long((UInt32(UInt16(menu)) << 16) | UInt32(item));
}

enum : OSStatus {
    menuPropertyInvalidErr = -5603,
    menuPropertyNotFoundErr = -5604,
    menuNotFoundErr = -5620,
    menuItemNotFoundErr = -5621,
};

// Marks and the command character that makes an item hierarchical (its mark then holds the
// submenu's id).
enum : CharParameter {
    noMark = 0,
    checkMark = 0x12,
    diamondMark = 0x13,
    hMenuCmd = 0x1B,
};

// InsertMenu's beforeID for the submenu list.
constexpr MenuID hierMenu = -1;

// Modifier keys of a key equivalent; the command key unless kMenuNoCommandModifier.
enum : UInt8 {
    kMenuNoModifiers = 0,
    kMenuShiftModifier = 1,
    kMenuOptionModifier = 2,
    kMenuControlModifier = 4,
    kMenuNoCommandModifier = 8,
};

// A menu with kMenuAttrAutoDisable counts as disabled (item 0) while none of its items is
// enabled.
enum : MenuAttributes { kMenuAttrExcludesMarkColumn = 1 << 0, kMenuAttrAutoDisable = 1 << 2 };

enum : MenuItemAttributes {
    kMenuItemAttrDisabled = 1 << 0,
    kMenuItemAttrHidden = 1 << 3,
    kMenuItemAttrSeparator = 1 << 6,
    kMenuItemAttrIgnoreMeta = 1 << 8,
};

// Key glyphs shown in place of a command character.
enum : SInt16 {
    kMenuNullGlyph = 0x00,
    kMenuTabRightGlyph = 0x02,
    kMenuDeleteRightGlyph = 0x0A,
    kMenuDeleteLeftGlyph = 0x17,
    kMenuLeftArrowDashedGlyph = 0x18,
    kMenuRightArrowDashedGlyph = 0x1A,
    kMenuClearGlyph = 0x1C,
    kMenuBlankGlyph = 0x61,
    kMenuPageUpGlyph = 0x62,
    kMenuLeftArrowGlyph = 0x64,
    kMenuRightArrowGlyph = 0x65,
    kMenuHelpGlyph = 0x67,
    kMenuUpArrowGlyph = 0x68,
    kMenuDownArrowGlyph = 0x6A,
    kMenuPageDownGlyph = 0x6B,
    kMenuF1Glyph = 0x6F,
    kMenuF12Glyph = 0x7A,
    kMenuF13Glyph = 0x87,
};

// Kinds of the menu notification.
enum : UInt32 {
    kEventMenuOpening = 4,
    kEventMenuPopulate = 9,
};

// Puts the menu bar on the screen window once the screen exists (InitWindows); without a screen,
// menus work unseen and MenuSelect answers only a test's script.
void InitMenus();

// --- Menus ----------------------------------------------------------------------------------

// A menu with the id and title; text of Pascal strings is UTF-8, the system encoding.
MenuRef NewMenu(MenuID menuID, ConstStr255Param title);
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu);
// Menus are counted: DisposeMenu and ReleaseMenu drop one reference; the menu list holds one
// while a menu is in it.
void DisposeMenu(MenuRef menu);
// A new menu from the 'MENU' resource of the id (the current resource chain); null when it is
// missing or broken.
MenuRef GetMenu(short resourceID);
OSStatus RetainMenu(MenuRef menu);
OSStatus ReleaseMenu(MenuRef menu);

MenuID GetMenuID(MenuRef menu);
void SetMenuID(MenuRef menu, MenuID menuID);
void SetMenuTitle(MenuRef menu, ConstStr255Param title);
// The title as far as it fits 255 bytes.
StringPtr GetMenuTitle(MenuRef menu, Str255 title);
OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef title);
OSStatus CopyMenuTitleAsCFString(MenuRef menu, CFStringRef* outTitle);
// The font and size the menu is drawn in; 0 for the system's.
OSStatus SetMenuFont(MenuRef menu, SInt16 fontID, UInt16 fontSize);
OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize);

// --- Items ----------------------------------------------------------------------------------

UInt16 CountMenuItems(MenuRef menu);

// Items from text with the classic metacharacters: ';' or a return separates items, '(' makes
// an item disabled, a lone '-' (or "(-") a separator, "/c" sets the command character, "!c" the
// mark, "^n" the icon, "<B" "<I" "<U" "<O" "<S" the style.
void AppendMenu(MenuRef menu, ConstStr255Param data);
void InsertMenuItem(MenuRef menu, ConstStr255Param itemString, MenuItemIndex afterItem);
// Items whose text is taken literally.
OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param text);
OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param text, MenuItemIndex afterItem);
OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text,
                                        MenuItemAttributes attributes, MenuCommand commandID,
                                        MenuItemIndex* outNewItem);
OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand commandID);
void DeleteMenuItem(MenuRef menu, MenuItemIndex item);
OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, UInt32 numItems);

void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param text);
void GetMenuItemText(MenuRef menu, MenuItemIndex item, Str255 text);
OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text);
OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText);

// Item 0 is the menu as a whole; a disabled menu shows every item greyed, and each item keeps
// its own state for when the menu is enabled again.
void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);
void EnableAllMenuItems(MenuRef menu);
void DisableAllMenuItems(MenuRef menu);

OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes setThese,
                                  MenuItemAttributes clearThese);
OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes* outAttributes);

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar);
void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* markChar);
void SetItemStyle(MenuRef menu, MenuItemIndex item, Style style);
void GetItemStyle(MenuRef menu, MenuItemIndex item, Style* style);
// The icon by its resource number offset (the classic '^n'); 0 for none.
void SetItemIcon(MenuRef menu, MenuItemIndex item, short iconIndex);
void GetItemIcon(MenuRef menu, MenuItemIndex item, short* iconIndex);
// An icon of a given kind held in a handle the caller keeps; kMenuNoIcon clears it.
enum : UInt8 { kMenuNoIcon = 0, kMenuIconResourceType = 1, kMenuIconRefType = 2 };
OSStatus SetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, UInt8 iconType, Handle iconHandle);
OSStatus GetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, UInt8* outIconType,
                               Handle* outIconHandle);

// Key equivalents: a character (upper-cased when matched) or a virtual key, the modifiers, and
// the glyph shown instead of the character.
void SetItemCmd(MenuRef menu, MenuItemIndex item, CharParameter cmdChar);
void GetItemCmd(MenuRef menu, MenuItemIndex item, CharParameter* cmdChar);
OSStatus SetMenuItemCommandKey(MenuRef menu, MenuItemIndex item, Boolean virtualKey, UInt16 key);
OSStatus GetMenuItemCommandKey(MenuRef menu, MenuItemIndex item, Boolean getVirtualKey,
                               UInt16* outKey);
OSStatus SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8 modifiers);
OSStatus GetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8* outModifiers);
OSStatus SetMenuItemKeyGlyph(MenuRef menu, MenuItemIndex item, SInt16 glyph);
OSStatus GetMenuItemKeyGlyph(MenuRef menu, MenuItemIndex item, SInt16* outGlyph);
// The item's shortcut as a Linux program labels it: "Ctrl+Shift+S", "Ctrl+Tab", "F5" (the
// command key is Ctrl, the option key Alt, the control key Meta); empty for none.
std::string MenuItemShortcutText(MenuRef menu, MenuItemIndex item);

OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand commandID);
OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommandID);
OSStatus SetMenuItemRefCon(MenuRef menu, MenuItemIndex item, UInt32 refCon);
OSStatus GetMenuItemRefCon(MenuRef menu, MenuItemIndex item, UInt32* outRefCon);

// Properties: bytes kept per item under a creator and a tag. GetMenuItemProperty copies at most
// bufferSize bytes and gives the stored size (0 when there is none).
OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator,
                             PropertyTag tag, UInt32 propertySize, const void* propertyData);
OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator,
                             PropertyTag tag, UInt32 bufferSize, UInt32* actualSize,
                             void* propertyBuffer);
OSStatus GetMenuItemPropertySize(MenuRef menu, MenuItemIndex item, PropertyCreator creator,
                                 PropertyTag tag, UInt32* size);
OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator,
                                PropertyTag tag);

// Submenus: an item is hierarchical when its command character is hMenuCmd and its mark the
// id of a menu in the submenu list, or when a menu is attached to it directly.
OSStatus SetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID hierID);
OSStatus GetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID* outHierID);
OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef hierMenuRef);
// The attached menu, else the menu of the item's id in the menu list, else null.
OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outHierMenu);

// --- The menu list --------------------------------------------------------------------------

// beforeID 0 appends to the menu bar, hierMenu puts the menu among the submenus, another id
// inserts before that menu of the bar (appends when it is not there). A menu already in the
// list, or whose id one in the list has, stays where it is.
void InsertMenu(MenuRef menu, MenuID beforeID);
void DeleteMenu(MenuID menuID);
// The menu of the id in the menu bar or among the submenus; null when none.
MenuRef GetMenuHandle(MenuID menuID);
inline MenuRef GetMenuRef(MenuID menuID) { return GetMenuHandle(menuID); }
void ClearMenuBar();
// The menus of the menu bar, in order.
UInt16 CountMenuBarMenus();
MenuRef GetIndMenuBarMenu(UInt16 index);  // from 1
Boolean IsMenuInMenuBar(MenuRef menu);

// Asks the screen to show the menu bar again; InvalMenuBar defers it to the next event.
void DrawMenuBar();
void InvalMenuBar();
// Highlights the title of the menu (0: none).
void HiliteMenu(MenuID menuID);
MenuID GetHilitedMenuID();

// --- Choosing -------------------------------------------------------------------------------

// Opens the menu of the menu bar under the point (global) and returns the pick; 0 when the
// user chose nothing or a disabled item. The menus shown get the opening notification first.
long MenuSelect(Point startPt);
// Pops up the menu with popUpItem at the point; the same pick code.
long PopUpMenuSelect(MenuRef menu, short top, short left, short popUpItem);
// The enabled item of the menu bar (its submenus included) whose key equivalent is the command
// key and the character; 0 when none. MenuEvent matches a key-down event's character or
// virtual key with its modifiers.
long MenuKey(CharParameter ch);
UInt32 MenuEvent(const EventRecord* event);

// --- The notification before a menu shows -----------------------------------------------------

// Called with kEventMenuPopulate and then kEventMenuOpening before a menu shows, and with
// kEventMenuPopulate before a menu is searched for a key equivalent. Handlers run newest first
// until one returns noErr; eventNotHandledErr lets the next one see it.
typedef OSStatus (*MenuEventHandlerProcPtr)(UInt32 kind, MenuRef menu, void* userData);
OSStatus InstallMenuEventHandler(MenuEventHandlerProcPtr handler, void* userData);
OSStatus RemoveMenuEventHandler(MenuEventHandlerProcPtr handler, void* userData);
// Sends the notification (the tracking code and MenuKey do).
void SendMenuEvent(UInt32 kind, MenuRef menu);
