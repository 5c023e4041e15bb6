/*
 * Keeps the program's menus in memory, edits and reads their items, and turns a press, a key or a
 * scripted answer into a pick code made of a menu id and an item number. Menus are reference
 * counted, and one shared menu list holds the bar, the submenus found by id, the highlight, the
 * tracker and the event handlers. Nothing is drawn here: MenuSelect and PopUpMenuSelect hand a
 * menu to the tracker or to an installed answerer. Edits to menus and to the list are silent;
 * DrawMenuBar and a changed highlight are what tell the tracker to show the bar again. Handlers
 * get a populate notification before items are searched by key or shown to an answerer, and may
 * change the menus while they run.
 */
#include "platform/ui/Menus.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/core/UTF8.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "platform/tablet/TabletEvents.h"
#include "platform/ui/DialogAnswering.h"
#include "platform/ui/MenuTracking.h"

namespace {

// Two fields carry more than their names say. When cmdChar is hMenuCmd the item opens a submenu,
// and mark is then that submenu's id instead of a check mark. The enabled flag is the one that
// counts; the disabled bit in attributes is worked out from it on reading.
struct MenuItemRec {
    std::string text;
    MenuItemAttributes attributes = 0;
    bool enabled = true;
    CharParameter mark = noMark;
    CharParameter cmdChar = 0;
    UInt16 virtualKey = 0;
    bool useVirtualKey = false;
    UInt8 modifiers = kMenuNoModifiers;
    SInt16 glyph = kMenuNullGlyph;
    Style style = 0;
    short iconIndex = 0;
    UInt8 iconType = kMenuNoIcon;
    // Just stored: deleting the item or the menu does not dispose of the handle, so that stays
    // with whoever set it.
    Handle iconHandle = nullptr;
    MenuCommand commandID = 0;
    UInt32 refCon = 0;
    MenuRef submenu = nullptr;  // attached directly, one reference held
    std::map<std::pair<PropertyCreator, PropertyTag>, std::vector<UInt8>> properties;
};

}  // namespace

// A menu starts with one reference, the creator's. The menu list and every item it is attached to
// directly add one more, and the menu is deleted when the last goes.
struct OpaqueMenuRef {
    MenuID id = 0;
    std::string title;
    MenuAttributes attributes = 0;
    bool enabled = true;
    SInt16 fontID = 0;
    UInt16 fontSize = 0;
    long references = 1;
    std::vector<MenuItemRec> items;
};

namespace {

// Both vectors hold one reference per menu. InsertMenu keeps a menu, and an id already in use,
// from entering twice, so a lookup by id has one answer at that time.
struct MenuList {
    std::vector<MenuRef> bar;
    std::vector<MenuRef> submenus;
    // An id and not a pointer, so a deleted menu leaves nothing dangling here; 0 means no title is
    // highlighted.
    MenuID hilited = 0;
    bool redraw = false;
    MenuTracker* tracker = nullptr;
    // Newest first, which is the order SendMenuEvent asks them in.
    std::vector<std::pair<MenuEventHandlerProcPtr, void*>> handlers;
};

// Made at the first call, so it is ready even for code that runs during static initialisation.
MenuList& List() {
    static MenuList list;
    return list;
}

// The first byte is the length and the text follows it, with no ending zero. A null pointer reads
// as empty text, which is how CreateNewMenu makes a menu without a title.
std::string PascalText(ConstStr255Param p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// A Pascal string holds at most 255 bytes, and the cut is moved down to a character boundary. A
// two-byte character at bytes 255 and 256 would be split, so 254 bytes are copied and the length
// byte says 254.
void CopyToPascal(const std::string& s, Str255 out) {
    size_t n = UTF8BoundaryAtOrBelow(reinterpret_cast<const UInt8*>(s.data()), s.size(),
                                     std::min<size_t>(s.size(), 255));
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

std::string CFText(CFStringRef s) { return CFStringGetUTF8(s); }

CFStringRef NewCFText(const std::string& s) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()),
                                   CFIndex(s.size()), kCFStringEncodingUTF8, false);
}

// Item numbers start at 1, so 0 and numbers past the end give null. The pointer goes into the
// vector: inserting or deleting items makes it invalid, so it must not be kept across a call that
// could do so.
MenuItemRec* Item(MenuRef menu, MenuItemIndex item) {
    if (!menu || item < 1 || item > menu->items.size()) return nullptr;
    return &menu->items[item - 1];
}

// A null menu is the caller's error; a missing item the menu's.
OSStatus MissingItem(MenuRef menu) {
    return menu ? OSStatus(menuItemNotFoundErr) : OSStatus(paramErr);
}

// Runs f on the item; the error of a null menu or a missing item otherwise.
template <class F>
OSStatus EditItem(MenuRef menu, MenuItemIndex item, F&& f) {
    MenuItemRec* r = Item(menu, item);
    if (!r) return MissingItem(menu);
    f(*r);
    return noErr;
}

// *out = f(item); paramErr for a null out.
template <class T, class F>
OSStatus ReadItem(MenuRef menu, MenuItemIndex item, T* out, F&& f) {
    // Checked before the item is looked up, so a null out wins over a missing item. When the item
    // is missing, *out is left as it was.
    if (!out) return paramErr;
    return EditItem(menu, item, [&](MenuItemRec& r) { *out = f(r); });
}

// The classic readers: a missing item reads as zero.
template <class T>
void ReadOrZero(MenuRef menu, MenuItemIndex item, T* out, T MenuItemRec::*field) {
    if (!out) return;
    MenuItemRec* r = Item(menu, item);
    *out = r ? r->*field : T(0);
}

void Retain(MenuRef menu) {
    if (menu) ++menu->references;
}

// Takes null, so an item without a submenu needs no test. Just the directly attached submenus are
// released with the menu; those found by id belong to the menu list.
void Release(MenuRef menu) {
    if (!menu || --menu->references > 0) return;
    for (MenuItemRec& item : menu->items) Release(item.submenu);
    delete menu;
}

// The item opens a submenu: attached (one reference held) or found by id in the menu list.
void MakeHierarchical(MenuItemRec& r, MenuRef attached, MenuID hierID) {
    // Retain before release: when the same menu is attached again and the item holds its last
    // reference, the other order would delete the menu about to be stored.
    Retain(attached);
    Release(r.submenu);
    r.submenu = attached;
    // With neither a menu nor an id the item becomes an ordinary one, without key or mark. An
    // attached menu whose own id is 0 still gets hMenuCmd, because the test looks at the pointer
    // too.
    r.cmdChar = hierID || attached ? hMenuCmd : 0;
    r.mark = hierID;
    r.useVirtualKey = false;
}

bool InList(const std::vector<MenuRef>& list, MenuRef menu) {
    return std::find(list.begin(), list.end(), menu) != list.end();
}

void NotifyBarChanged() {
    if (List().tracker) List().tracker->MenuBarChanged();
}

bool IsSeparatorText(const std::string& text) { return text == "-"; }

// One item of metacharacter text: the text itself and the settings its metacharacters make.
MenuItemRec ParseItem(const std::string& spec) {
    // A metacharacter takes the character after it as its value, whatever that is, and neither
    // goes into the text. "Open/O" gives the text "Open" and the key O. One at the very end, with
    // nothing after it, is dropped.
    MenuItemRec item;
    for (size_t i = 0; i < spec.size(); ++i) {
        char c = spec[i];
        bool hasNext = i + 1 < spec.size();
        switch (c) {
            case '(':
                // Counts anywhere in the item, not just at its start: "Zoom (fit)" becomes the
                // greyed item "Zoom fit)". Text that may hold such characters has to go in through
                // the literal calls, such as AppendMenuItemText.
                item.enabled = false;
                break;
            case '^':
                // The character's distance from '0', so "^1" gives 1; characters past '9' simply
                // go on counting, ':' giving 10.
                if (hasNext) item.iconIndex = short(UInt8(spec[++i]) - '0');
                break;
            case '!':
                if (hasNext) item.mark = CharParameter(UInt8(spec[++i]));
                break;
            case '/':
                if (hasNext) item.cmdChar = CharParameter(UInt8(spec[++i]));
                break;
            case '<':
                if (hasNext) {
                    // Each letter adds its bit, so "<B<I" gives style 3, bold and italic. An
                    // unknown letter is used up and changes nothing.
                    switch (spec[++i]) {
                        case 'B':
                            item.style |= 1;
                            break;
                        case 'I':
                            item.style |= 2;
                            break;
                        case 'U':
                            item.style |= 4;
                            break;
                        case 'O':
                            item.style |= 8;
                            break;
                        case 'S':
                            item.style |= 16;
                            break;
                        default:
                            break;
                    }
                }
                break;
            default:
                item.text += c;
        }
    }
    // Tested on the finished text, not on the raw data, so that "(-" is a separator as well as
    // "-".
    if (IsSeparatorText(item.text)) {
        item.attributes |= kMenuItemAttrSeparator;
        item.enabled = false;
    }
    return item;
}

void InsertItems(MenuRef menu, const std::string& data, MenuItemIndex afterItem) {
    if (!menu) return;
    // The number of the item before is also the zero-based place to insert at: 0 puts the new
    // items first, and a number past the end appends them.
    size_t at = std::min<size_t>(afterItem, menu->items.size());
    size_t start = 0;
    // The test is <= so that the empty piece after a last separator counts too: "A;" makes the
    // item "A" and then an item without text, and empty data makes one such item. When the menu is
    // full the remaining pieces are dropped without an error.
    while (start <= data.size() && menu->items.size() < kMostMenuItems) {
        size_t end = data.find_first_of(";\r", start);
        if (end == std::string::npos) end = data.size();
        // Moving the place on with each item keeps the items in the order of the data. The pieces
        // are cut before ParseItem sees them, so a semicolon cannot be given as a key.
        menu->items.insert(menu->items.begin() + long(at++),
                           ParseItem(data.substr(start, end - start)));
        start = end + 1;
    }
}

// Stores the text as it is: metacharacters mean nothing here, and the text "-" makes no separator
// unless the attribute asks for one.
OSStatus InsertLiteral(MenuRef menu, const std::string& text, MenuItemIndex afterItem,
                       MenuItemAttributes attributes, MenuCommand commandID,
                       MenuItemIndex* outIndex) {
    if (!menu) return paramErr;
    if (menu->items.size() >= kMostMenuItems) return memFullErr;
    size_t at = std::min<size_t>(afterItem, menu->items.size());
    MenuItemRec item;
    item.text = text;
    item.attributes = attributes;
    // The attribute is turned into the flag that enabling, drawing and choosing go by.
    item.enabled = !(attributes & kMenuItemAttrDisabled);
    item.commandID = commandID;
    menu->items.insert(menu->items.begin() + long(at), std::move(item));
    // Given as an item number, counted from 1: inserting after item 2 puts the new one at place 2
    // of the vector, which is item 3.
    if (outIndex) *outIndex = MenuItemIndex(at + 1);
    return noErr;
}

// Changes the ASCII letters a to z; other bytes, including those above 0x7F, come back as they
// are.
UInt8 ToUpper(UInt8 c) { return (c >= 'a' && c <= 'z') ? UInt8(c - 'a' + 'A') : c; }

// Every menu of the menu bar and the submenus reached from it, depth first, each once.
void CollectSearchOrder(MenuRef menu, std::vector<MenuRef>& out) {
    // Besides keeping the list free of repeats, this ends the recursion when submenus lead back to
    // a menu already visited.
    if (!menu || InList(out, menu)) return;
    out.push_back(menu);
    for (size_t i = 1; i <= menu->items.size(); ++i) {
        MenuRef sub = nullptr;
        // Finds attached submenus and those named by id alike. The result code can be ignored
        // because sub stays null when there is none.
        GetMenuItemHierarchicalMenu(menu, MenuItemIndex(i), &sub);
        CollectSearchOrder(sub, out);
    }
}

// The bar menu a menu belongs to (itself when it is in the bar); 0 when none.
MenuID TopMenuOf(MenuRef target) {
    // Each bar menu gets a fresh list, so a submenu reachable from two titles is counted to the
    // leftmost one.
    for (MenuRef top : List().bar) {
        std::vector<MenuRef> reached;
        CollectSearchOrder(top, reached);
        if (InList(reached, target)) return top->id;
    }
    return 0;
}

// Whether an item's key equivalent is the key with the modifiers (the event's cmdKey, shiftKey,
// optionKey and controlKey bits).
bool KeyMatches(const MenuItemRec& item, UInt8 charCode, UInt8 keyCode, EventModifiers mods) {
    // On such an item cmdChar is the submenu code and not a key, so it must not be compared with
    // one.
    if (item.cmdChar == hMenuCmd || item.submenu) return false;
    if (item.useVirtualKey) {
        if (item.virtualKey != keyCode) return false;
    } else {
        // A cmdChar of 0x20 or less means the item has no character key. Case is ignored: whether
        // Shift is wanted is decided by the modifiers below.
        if (item.cmdChar <= 0x20 || ToUpper(UInt8(item.cmdChar)) != ToUpper(charCode)) return false;
    }
    // Command works the other way round from the other three: it is wanted unless the item says
    // otherwise. All four have to agree, so an item for Command-S does not answer to
    // Command-Shift-S. Other bits of the event, such as caps lock, are not looked at.
    bool wantCommand = !(item.modifiers & kMenuNoCommandModifier);
    return wantCommand == bool(mods & cmdKey) &&
           bool(item.modifiers & kMenuShiftModifier) == bool(mods & shiftKey) &&
           bool(item.modifiers & kMenuOptionModifier) == bool(mods & optionKey) &&
           bool(item.modifiers & kMenuControlModifier) == bool(mods & controlKey);
}

// Searches the bar from left to right, each menu before its submenus, and returns the pick code of
// the first choosable item with the key, or 0.
long FindKey(UInt8 charCode, UInt8 keyCode, EventModifiers mods) {
    std::vector<MenuRef> order;
    std::vector<MenuRef> bar = List().bar;
    for (MenuRef top : bar) CollectSearchOrder(top, order);
    // The populate handlers called below may delete a menu that is still to be searched, so all of
    // them are held until the end.
    for (MenuRef menu : order) Retain(menu);
    long pick = 0;
    for (MenuRef menu : order) {
        // Lets the program bring the items up to date first, so that a key meets the same enabled
        // and greyed items as an opened menu. The opening notification is left out because no menu
        // is shown.
        SendMenuEvent(kEventMenuPopulate, menu);
        for (size_t i = 1; i <= menu->items.size() && !pick; ++i)
            if (KeyMatches(menu->items[i - 1], charCode, keyCode, mods) &&
                MenuItemChoosable(menu, MenuItemIndex(i)))
                pick = MenuPickCode(menu->id, MenuItemIndex(i));
        // A greyed item with the right key does not end the search; a choosable one further on can
        // still take it.
        if (pick) {
            // For an item in a submenu the title to highlight is that of the bar menu leading to
            // it, while the pick code carries the submenu's own id. The highlight stays on until
            // it is changed through HiliteMenu or the menu leaves the bar.
            HiliteMenu(TopMenuOf(menu));
            break;
        }
    }
    for (MenuRef menu : order) Release(menu);
    return pick;
}

}  // namespace

// --- Menus ----------------------------------------------------------------------------------

MenuRef NewMenu(MenuID menuID, ConstStr255Param title) {
    // The one reference belongs to the caller, who gives it back with DisposeMenu or ReleaseMenu.
    // Putting the menu in the bar does not take it over: InsertMenu adds its own.
    MenuRef menu = new OpaqueMenuRef;
    menu->id = menuID;
    menu->title = PascalText(title);
    return menu;
}

OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu) {
    if (!outMenu) return paramErr;
    *outMenu = NewMenu(menuID, nullptr);
    (*outMenu)->attributes = attributes;
    return noErr;
}

// Drops one reference, so a menu that is still in the menu list, or attached to an item, lives on.
void DisposeMenu(MenuRef menu) { Release(menu); }

// Builds a new menu from the resource at each call, copying what it needs, so the menu does not
// depend on the resource's memory afterwards. Null when the resource is absent or its data does
// not add up.
MenuRef GetMenu(short resourceID) {
    Handle h = GetResource(FOUR_CHAR_CODE("MENU"), resourceID);
    if (!h || !*h) return nullptr;
    // id, width, height, definition procedure, filler, enable flags, title; then per item its
    // text, icon, key, mark and style, and a 0 byte. Every length is checked against the data.
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    const size_t size = size_t(GetHandleSize(h));
    size_t at = kMenuResourceHeaderSize;
    // The first half makes sure that the title's length byte exists before the second half reads
    // it.
    if (size < at + 1 || at + 1 + p[at] > size) return nullptr;
    MenuRef menu = NewMenu(MenuID(ReadBigEndian16(p)), p + at);
    // Bit 0 stands for the menu and bit n for item n. The value 5, binary 101, enables the menu
    // and item 2 and greys item 1.
    const UInt32 enable = ReadBigEndian32(p + 10);
    menu->enabled = enable & 1;
    at += 1 + p[at];
    // A length of 0 ends the list, so an item with empty text cannot be given in a resource.
    while (at < size && p[at] != 0) {
        // An item needs its length byte, its text and four setting bytes. The sum may equal the
        // size here; the missing end byte is then noticed after the loop.
        if (at + 1 + p[at] + 4 > size || menu->items.size() >= kMostMenuItems) {
            DisposeMenu(menu);
            return nullptr;
        }
        MenuItemRec item;
        item.text.assign(reinterpret_cast<const char*>(p + at + 1), p[at]);
        at += 1 + p[at];
        item.iconIndex = p[at];
        // Taken over raw: when this is hMenuCmd, the mark read next is the id of the submenu, and
        // the item is hierarchical without a call to MakeHierarchical.
        item.cmdChar = p[at + 1];
        item.mark = p[at + 2];
        item.style = p[at + 3];
        at += 4;
        const size_t index = menu->items.size() + 1;
        // The flags reach up to item 31, and later items start out enabled. The index test has to
        // come first, since shifting a 32-bit value by 32 or more is undefined.
        item.enabled = index > 31 || (enable & (1u << index));
        if (IsSeparatorText(item.text)) item.attributes |= kMenuItemAttrSeparator;
        menu->items.push_back(std::move(item));
    }
    if (at >= size) {  // no terminating byte
        DisposeMenu(menu);
        return nullptr;
    }
    return menu;
}

OSStatus RetainMenu(MenuRef menu) {
    if (!menu) return paramErr;
    Retain(menu);
    return noErr;
}

OSStatus ReleaseMenu(MenuRef menu) {
    if (!menu) return paramErr;
    Release(menu);
    return noErr;
}

MenuID GetMenuID(MenuRef menu) { return menu ? menu->id : 0; }

// An item that names its submenu by id keeps the old number and does not follow the change; one
// with the menu attached directly still opens it. The new id is not checked against the menu list.
void SetMenuID(MenuRef menu, MenuID menuID) {
    if (menu) menu->id = menuID;
}

// The tracker is not told, so a new title of a bar menu wants a DrawMenuBar after it.
void SetMenuTitle(MenuRef menu, ConstStr255Param title) {
    if (menu) menu->title = PascalText(title);
}

StringPtr GetMenuTitle(MenuRef menu, Str255 title) {
    if (!title) return nullptr;
    // A null menu gives an empty title, so the buffer holds a valid Pascal string either way.
    CopyToPascal(menu ? menu->title : std::string(), title);
    return title;
}

OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef title) {
    if (!menu) return paramErr;
    menu->title = CFText(title);
    return noErr;
}

// The string is newly created and the caller has to release it.
OSStatus CopyMenuTitleAsCFString(MenuRef menu, CFStringRef* outTitle) {
    if (!menu || !outTitle) return paramErr;
    *outTitle = NewCFText(menu->title);
    return *outTitle ? noErr : memFullErr;
}

OSStatus SetMenuFont(MenuRef menu, SInt16 fontID, UInt16 fontSize) {
    if (!menu) return paramErr;
    // A zero id or size leaves that part of the tracker's own font as it is when the menu is
    // shown.
    menu->fontID = fontID;
    menu->fontSize = fontSize;
    return noErr;
}

OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize) {
    if (!menu) return paramErr;
    if (outFontID) *outFontID = menu->fontID;
    if (outFontSize) *outFontSize = menu->fontSize;
    return noErr;
}

// --- Items ----------------------------------------------------------------------------------

UInt16 CountMenuItems(MenuRef menu) { return menu ? UInt16(menu->items.size()) : 0; }

void AppendMenu(MenuRef menu, ConstStr255Param data) {
    // The null test is needed here although InsertItems has one, because the item count is read
    // before the call.
    if (menu) InsertItems(menu, PascalText(data), MenuItemIndex(menu->items.size()));
}

void InsertMenuItem(MenuRef menu, ConstStr255Param itemString, MenuItemIndex afterItem) {
    InsertItems(menu, PascalText(itemString), afterItem);
}

OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param text) {
    if (!menu) return paramErr;
    return InsertLiteral(menu, PascalText(text), MenuItemIndex(menu->items.size()), 0, 0, nullptr);
}

OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param text, MenuItemIndex afterItem) {
    return InsertLiteral(menu, PascalText(text), afterItem, 0, 0, nullptr);
}

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text,
                                        MenuItemAttributes attributes, MenuCommand commandID,
                                        MenuItemIndex* outNewItem) {
    if (!menu) return paramErr;
    return InsertLiteral(menu, CFText(text), MenuItemIndex(menu->items.size()), attributes,
                         commandID, outNewItem);
}

OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand commandID) {
    return InsertLiteral(menu, CFText(text), afterItem, attributes, commandID, nullptr);
}

void DeleteMenuItem(MenuRef menu, MenuItemIndex item) { DeleteMenuItems(menu, item, 1); }

OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, UInt32 numItems) {
    if (!menu) return paramErr;
    if (!Item(menu, firstItem)) return menuItemNotFoundErr;
    size_t first = firstItem - 1;
    // Asking for more items than there are deletes up to the end: with 5 items, first item 4 and a
    // count of 10, the places 3 and 4 go, which are items 4 and 5.
    size_t last = std::min(menu->items.size(), first + numItems);
    // Erasing a record does not give back the reference it holds on an attached submenu, so that
    // has to happen first.
    for (size_t i = first; i < last; ++i) Release(menu->items[i].submenu);
    menu->items.erase(menu->items.begin() + long(first), menu->items.begin() + long(last));
    return noErr;
}

// The new text is taken literally and the attributes stay, so setting "-" does not turn the item
// into a separator.
void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param text) {
    EditItem(menu, item, [&](MenuItemRec& r) { r.text = PascalText(text); });
}

void GetMenuItemText(MenuRef menu, MenuItemIndex item, Str255 text) {
    if (!text) return;
    MenuItemRec* r = Item(menu, item);
    CopyToPascal(r ? r->text : std::string(), text);
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text) {
    return EditItem(menu, item, [&](MenuItemRec& r) { r.text = CFText(text); });
}

OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText) {
    OSStatus err =
        ReadItem(menu, item, outText, [](const MenuItemRec& r) { return NewCFText(r.text); });
    // The error is tested first: with a null outText it is paramErr, and *outText is not read.
    return err == noErr && !*outText ? OSStatus(memFullErr) : err;
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item) {
    // Item 0 means the menu itself. The EditItem below then finds no item and does nothing.
    if (menu && item == 0) menu->enabled = true;
    EditItem(menu, item, [](MenuItemRec& r) { r.enabled = true; });
}

void DisableMenuItem(MenuRef menu, MenuItemIndex item) {
    if (menu && item == 0) menu->enabled = false;
    EditItem(menu, item, [](MenuItemRec& r) { r.enabled = false; });
}

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) {
    if (menu && item == 0) {
        // A menu that disables itself is enabled while one of its items is.
        if (menu->enabled && (menu->attributes & kMenuAttrAutoDisable))
            return std::any_of(menu->items.begin(), menu->items.end(), [](const MenuItemRec& r) {
                return r.enabled && !(r.attributes & kMenuItemAttrSeparator);
            });
        return menu->enabled;
    }
    // Tells the item's own flag, which may be on in a greyed menu; MenuItemChoosable takes both
    // into account.
    MenuItemRec* r = Item(menu, item);
    return r && r->enabled;
}

// Overwrites every item's flag, so which ones were greyed before is lost. Separators get it as
// well but stay unchoosable through their attribute.
void EnableAllMenuItems(MenuRef menu) {
    if (!menu) return;
    menu->enabled = true;
    for (MenuItemRec& r : menu->items) r.enabled = true;
}

void DisableAllMenuItems(MenuRef menu) {
    if (!menu) return;
    menu->enabled = false;
    for (MenuItemRec& r : menu->items) r.enabled = false;
}

OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes setThese,
                                  MenuItemAttributes clearThese) {
    return EditItem(menu, item, [&](MenuItemRec& r) {
        // Clearing comes after setting, here and for the flag below, so a bit given in both ends
        // up cleared and the item enabled.
        r.attributes = (r.attributes | setThese) & ~clearThese;
        if (setThese & kMenuItemAttrDisabled) r.enabled = false;
        if (clearThese & kMenuItemAttrDisabled) r.enabled = true;
    });
}

OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item,
                               MenuItemAttributes* outAttributes) {
    // EnableMenuItem and DisableMenuItem change just the flag, so the stored bit may be out of
    // date; it is masked off and made anew from the flag.
    return ReadItem(menu, item, outAttributes, [](const MenuItemRec& r) {
        return (r.attributes & ~kMenuItemAttrDisabled) |
               (r.enabled ? 0u : UInt32(kMenuItemAttrDisabled));
    });
}

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked) {
    SetItemMark(menu, item, checked ? checkMark : noMark);
}

void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar) {
    // On an item that names its submenu by id the mark is that id, so setting or clearing a mark,
    // also through CheckMenuItem, changes which menu it opens.
    EditItem(menu, item, [&](MenuItemRec& r) { r.mark = markChar; });
}

void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* markChar) {
    ReadOrZero(menu, item, markChar, &MenuItemRec::mark);
}

void SetItemStyle(MenuRef menu, MenuItemIndex item, Style style) {
    EditItem(menu, item, [&](MenuItemRec& r) { r.style = style; });
}

void GetItemStyle(MenuRef menu, MenuItemIndex item, Style* style) {
    ReadOrZero(menu, item, style, &MenuItemRec::style);
}

void SetItemIcon(MenuRef menu, MenuItemIndex item, short iconIndex) {
    EditItem(menu, item, [&](MenuItemRec& r) { r.iconIndex = iconIndex; });
}

void GetItemIcon(MenuRef menu, MenuItemIndex item, short* iconIndex) {
    ReadOrZero(menu, item, iconIndex, &MenuItemRec::iconIndex);
}

OSStatus SetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, UInt8 iconType,
                               Handle iconHandle) {
    return EditItem(menu, item, [&](MenuItemRec& r) {
        // Type and handle go together: without a handle the type becomes kMenuNoIcon, and with
        // that type the handle is dropped.
        r.iconType = iconHandle ? iconType : UInt8(kMenuNoIcon);
        r.iconHandle = iconType == kMenuNoIcon ? nullptr : iconHandle;
    });
}

OSStatus GetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, UInt8* outIconType,
                               Handle* outIconHandle) {
    // Either result may be left out by passing null, which ReadItem would refuse; hence EditItem,
    // though nothing is changed.
    return EditItem(menu, item, [&](MenuItemRec& r) {
        if (outIconType) *outIconType = r.iconType;
        if (outIconHandle) *outIconHandle = r.iconHandle;
    });
}

void SetItemCmd(MenuRef menu, MenuItemIndex item, CharParameter cmdChar) {
    EditItem(menu, item, [&](MenuItemRec& r) {
        r.cmdChar = cmdChar;
        // Without this the item would go on matching its earlier virtual key and ignore the new
        // character.
        r.useVirtualKey = false;
    });
}

void GetItemCmd(MenuRef menu, MenuItemIndex item, CharParameter* cmdChar) {
    ReadOrZero(menu, item, cmdChar, &MenuItemRec::cmdChar);
}

OSStatus SetMenuItemCommandKey(MenuRef menu, MenuItemIndex item, Boolean virtualKey, UInt16 key) {
    return EditItem(menu, item, [&](MenuItemRec& r) {
        // The flag decides which of the two keys is matched. The other one keeps its value, so a
        // character set earlier can still be read after a virtual key is set.
        r.useVirtualKey = virtualKey;
        if (virtualKey)
            r.virtualKey = key;
        else
            r.cmdChar = CharParameter(key & 0xFF);
    });
}

OSStatus GetMenuItemCommandKey(MenuRef menu, MenuItemIndex item, Boolean getVirtualKey,
                               UInt16* outKey) {
    return ReadItem(menu, item, outKey, [&](const MenuItemRec& r) {
        // A virtual key reads as 0 when the item goes by its character. The character is returned
        // whichever of the two is in use.
        return getVirtualKey ? UInt16(r.useVirtualKey ? r.virtualKey : 0)
                             : UInt16(UInt8(r.cmdChar));
    });
}

OSStatus SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8 modifiers) {
    // Replaces the whole set. Command is implied, so Shift alone in here means Command-Shift;
    // leaving Command out takes kMenuNoCommandModifier.
    return EditItem(menu, item, [&](MenuItemRec& r) { r.modifiers = modifiers; });
}

OSStatus GetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8* outModifiers) {
    return ReadItem(menu, item, outModifiers, [](const MenuItemRec& r) { return r.modifiers; });
}

OSStatus SetMenuItemKeyGlyph(MenuRef menu, MenuItemIndex item, SInt16 glyph) {
    // Changes how the key is written beside the item, where it goes before the character; matching
    // a pressed key does not look at it.
    return EditItem(menu, item, [&](MenuItemRec& r) { r.glyph = glyph; });
}

OSStatus GetMenuItemKeyGlyph(MenuRef menu, MenuItemIndex item, SInt16* outGlyph) {
    return ReadItem(menu, item, outGlyph, [](const MenuItemRec& r) { return r.glyph; });
}

OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand commandID) {
    return EditItem(menu, item, [&](MenuItemRec& r) { r.commandID = commandID; });
}

OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommandID) {
    return ReadItem(menu, item, outCommandID, [](const MenuItemRec& r) { return r.commandID; });
}

OSStatus SetMenuItemRefCon(MenuRef menu, MenuItemIndex item, UInt32 refCon) {
    return EditItem(menu, item, [&](MenuItemRec& r) { r.refCon = refCon; });
}

OSStatus GetMenuItemRefCon(MenuRef menu, MenuItemIndex item, UInt32* outRefCon) {
    return ReadItem(menu, item, outRefCon, [](const MenuItemRec& r) { return r.refCon; });
}

OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator,
                             PropertyTag tag, UInt32 propertySize, const void* propertyData) {
    // A size of 0 may come with a null pointer and stores an empty property, which is later found
    // and is different from having none.
    if (propertySize && !propertyData) return paramErr;
    const UInt8* p = static_cast<const UInt8*>(propertyData);
    return EditItem(menu, item, [&](MenuItemRec& r) {
        // The bytes are copied, so the caller's buffer may go. An earlier value under the same
        // creator and tag is replaced.
        r.properties[{creator, tag}] = std::vector<UInt8>(p, p + propertySize);
    });
}

OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator,
                             PropertyTag tag, UInt32 bufferSize, UInt32* actualSize,
                             void* propertyBuffer) {
    if (actualSize) *actualSize = 0;
    MenuItemRec* r = Item(menu, item);
    if (!r) return MissingItem(menu);
    auto found = r->properties.find({creator, tag});
    if (found == r->properties.end()) return menuPropertyNotFoundErr;
    const std::vector<UInt8>& bytes = found->second;
    // The full size is reported even when the buffer is smaller, and a short copy is no error:
    // with 12 bytes stored and a buffer of 8, 8 are copied and the size says 12. The caller
    // compares the two to notice it.
    if (actualSize) *actualSize = UInt32(bytes.size());
    if (propertyBuffer && !bytes.empty())
        std::memcpy(propertyBuffer, bytes.data(), std::min<size_t>(bufferSize, bytes.size()));
    return noErr;
}

OSStatus GetMenuItemPropertySize(MenuRef menu, MenuItemIndex item, PropertyCreator creator,
                                 PropertyTag tag, UInt32* size) {
    return GetMenuItemProperty(menu, item, creator, tag, 0, size, nullptr);
}

OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator,
                                PropertyTag tag) {
    bool removed = false;
    OSStatus err = EditItem(menu, item, [&](MenuItemRec& r) {
        // The count erased, 0 or 1, tells whether there was such a property.
        removed = r.properties.erase({creator, tag});
    });
    return err == noErr && !removed ? OSStatus(menuPropertyNotFoundErr) : err;
}

OSStatus SetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID hierID) {
    // The id is looked up whenever the submenu is needed, so that menu may enter the menu list
    // later or be replaced there.
    return EditItem(menu, item, [&](MenuItemRec& r) { MakeHierarchical(r, nullptr, hierID); });
}

OSStatus GetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID* outHierID) {
    return ReadItem(menu, item, outHierID, [](const MenuItemRec& r) {
        // An attached menu is asked for its id as it is now, which may differ from the mark stored
        // when it was attached.
        return r.submenu ? r.submenu->id : (r.cmdChar == hMenuCmd ? MenuID(r.mark) : MenuID(0));
    });
}

OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef hierMenuRef) {
    return EditItem(menu, item, [&](MenuItemRec& r) {
        // The item takes a reference of its own and the caller keeps theirs. Null takes the
        // submenu away, along with the item's key and mark.
        MakeHierarchical(r, hierMenuRef, hierMenuRef ? hierMenuRef->id : 0);
    });
}

OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outHierMenu) {
    // Cleared ahead of the lookup so that a missing item reads as no submenu, which the callers
    // here rely on when they ignore the error. The menu returned carries no reference for the
    // caller: one who keeps it has to retain it.
    if (outHierMenu) *outHierMenu = nullptr;
    return ReadItem(menu, item, outHierMenu, [](const MenuItemRec& r) {
        return r.submenu               ? r.submenu
               : r.cmdChar == hMenuCmd ? GetMenuHandle(MenuID(r.mark))
                                       : nullptr;
    });
}

// --- The menu list --------------------------------------------------------------------------

void InsertMenu(MenuRef menu, MenuID beforeID) {
    MenuList& list = List();
    // Does nothing, and reports nothing, when the menu is null or already listed or when its id is
    // taken by another.
    if (!menu || InList(list.bar, menu) || InList(list.submenus, menu) || GetMenuHandle(menu->id))
        return;
    Retain(menu);
    if (beforeID == hierMenu) {
        list.submenus.push_back(menu);
        return;
    }
    // For 0 or an id not in the bar this is the end, so the menu is appended. With the ids 1, 2, 3
    // in the bar and beforeID 3, the order becomes 1, 2, new, 3.
    auto before = std::find_if(list.bar.begin(), list.bar.end(),
                               [&](MenuRef m) { return beforeID != 0 && m->id == beforeID; });
    list.bar.insert(before, menu);
}

void DeleteMenu(MenuID menuID) {
    MenuList& list = List();
    for (std::vector<MenuRef>* v : {&list.bar, &list.submenus}) {
        auto found = std::find_if(v->begin(), v->end(), [&](MenuRef m) { return m->id == menuID; });
        if (found != v->end()) {
            // Erasing makes the iterator invalid, so the pointer is saved first; the release comes
            // last so that the list does not hold a deleted menu.
            MenuRef menu = *found;
            v->erase(found);
            if (list.hilited == menuID) list.hilited = 0;
            Release(menu);
            return;
        }
    }
}

// Looks through the bar before the submenus. The menu comes back without a reference for the
// caller.
MenuRef GetMenuHandle(MenuID menuID) {
    MenuList& list = List();
    for (std::vector<MenuRef>* v : {&list.bar, &list.submenus})
        for (MenuRef m : *v)
            if (m->id == menuID) return m;
    return nullptr;
}

void ClearMenuBar() {
    MenuList& list = List();
    std::vector<MenuRef> old;
    // The lists are emptied before anything is released, so no deleted menu can be reached through
    // them. The tracker is not told; that takes a DrawMenuBar.
    old.swap(list.bar);
    old.insert(old.end(), list.submenus.begin(), list.submenus.end());
    list.submenus.clear();
    list.hilited = 0;
    for (MenuRef m : old) Release(m);
}

UInt16 CountMenuBarMenus() { return UInt16(List().bar.size()); }

MenuRef GetIndMenuBarMenu(UInt16 index) {
    const std::vector<MenuRef>& bar = List().bar;
    return index >= 1 && index <= bar.size() ? bar[index - 1] : nullptr;
}

Boolean IsMenuInMenuBar(MenuRef menu) { return menu && InList(List().bar, menu); }

void DrawMenuBar() {
    // The flag is for whoever calls TakeMenuBarRedraw, while the tracker is told at once.
    // InvalMenuBar sets the flag alone.
    List().redraw = true;
    NotifyBarChanged();
}

void InvalMenuBar() { List().redraw = true; }

void HiliteMenu(MenuID menuID) {
    // Without a change the tracker is spared another round of laying out the bar.
    if (List().hilited == menuID) return;
    List().hilited = menuID;
    NotifyBarChanged();
}

MenuID GetHilitedMenuID() { return List().hilited; }

// --- Choosing -------------------------------------------------------------------------------

long MenuSelect(Point startPt) {
    MenuRef menu = MenuBarMenuAt(startPt);
    if (!menu) return 0;
    // The title is highlighted while the menu is open and stays so after a pick, so that it shows
    // while the program carries out the command. Without a pick the highlight is taken off below.
    HiliteMenu(menu->id);
    long pick = 0;
    Rect title{};
    // A script answers in place of the tracker, unless the answerer wants menus worked by input;
    // then the tracker opens the menu as for a user.
    if (DialogAnswering::Current() && !DialogAnswering::Current()->MenusByInput())
        pick = AnswerMenuPick(menu, AskKind::MenuPick);
    else if (MenuTracker* tracker = List().tracker; tracker && GetMenuTitleBounds(menu, &title))
        pick = tracker->TrackMenu(menu, title);
    if (!pick) HiliteMenu(0);
    return pick;
}

long PopUpMenuSelect(MenuRef menu, short top, short left, short popUpItem) {
    if (!menu) return 0;
    // MenusByInput is not asked here, so an installed answerer answers every pop-up menu.
    if (DialogAnswering::Current()) return AnswerMenuPick(menu, AskKind::PopUpMenu);
    // A Point has its vertical part first, hence top before left in the call below.
    if (MenuTracker* tracker = List().tracker)
        return tracker->TrackPopUp(menu, Point{top, left}, MenuItemIndex(popUpItem));
    return 0;
}

// Stands for the key with Command alone, so an item that also wants Shift or Option is not found
// this way; MenuEvent passes on the event's own modifiers.
long MenuKey(CharParameter ch) { return FindKey(UInt8(ch), 0, cmdKey); }

UInt32 MenuEvent(const EventRecord* event) {
    if (!event || (event->what != keyDown && event->what != autoKey)) return 0;
    // The message has the character in its low byte and the key code in the next: 0x0863 gives the
    // character 0x63, 'c', and the key code 8.
    return UInt32(FindKey(UInt8(event->message & charCodeMask),
                          UInt8((event->message & keyCodeMask) >> 8), event->modifiers));
}

// --- The notification -----------------------------------------------------------------------

OSStatus InstallMenuEventHandler(MenuEventHandlerProcPtr handler, void* userData) {
    if (!handler) return paramErr;
    auto& handlers = List().handlers;
    // A handler is known by its function and its data together, so one function may be installed
    // several times with different data.
    if (std::find(handlers.begin(), handlers.end(), std::make_pair(handler, userData)) !=
        handlers.end())
        return eventHandlerAlreadyInstalledErr;
    // Put in front, so that a later handler is asked before the earlier ones and can keep the
    // event from them.
    handlers.insert(handlers.begin(), {handler, userData});
    return noErr;
}

OSStatus RemoveMenuEventHandler(MenuEventHandlerProcPtr handler, void* userData) {
    auto& handlers = List().handlers;
    auto found = std::find(handlers.begin(), handlers.end(), std::make_pair(handler, userData));
    if (found == handlers.end()) return paramErr;
    handlers.erase(found);
    return noErr;
}

void SendMenuEvent(UInt32 kind, MenuRef menu) {
    if (!menu) return;
    // A handler may install or remove handlers: walk a copy.
    auto handlers = List().handlers;
    // The first handler that returns anything but eventNotHandledErr ends the walk, an error
    // included. Because of the copy, a handler removed during the walk can still be called in it.
    for (auto& [proc, data] : handlers)
        if (proc(kind, menu, data) != eventNotHandledErr) break;
}

// --- Private to platform/ -------------------------------------------------------------------

bool GetMenuTitleBounds(MenuRef menu, Rect* bounds) {
    if (!menu || !bounds || !IsMenuInMenuBar(menu)) return false;
    // The tracker's answer goes first; the layout below serves when there is no tracker or it
    // cannot place the title.
    if (MenuTracker* tracker = List().tracker; tracker && tracker->TitleBounds(menu, bounds))
        return true;
    // Without a screen: titles side by side from the left, each its text's length wide.
    constexpr short kFirst = 10, kPadding = 10, kCharWidth = 7, kHeight = 20;
    short left = kFirst;
    for (MenuRef m : List().bar) {
        // Padding on both sides plus 7 for each character, counted in characters and not bytes:
        // "File" is 2 * 10 + 7 * 4 = 48 wide and reaches from 10 to 58, and the next title starts
        // at 58.
        const short width =
            short(2 * kPadding +
                  kCharWidth * UTF8CountChars(reinterpret_cast<const UInt8*>(m->title.data()),
                                              m->title.size()));
        if (m == menu) {
            *bounds = Rect{0, left, kHeight, short(left + width)};
            return true;
        }
        left = short(left + width);
    }
    return false;
}

MenuRef MenuBarMenuAt(Point where) {
    // The right and bottom edges do not belong to a title, so a point on the border of two
    // neighbours falls in the right-hand one alone.
    for (MenuRef m : List().bar) {
        Rect r;
        if (GetMenuTitleBounds(m, &r) && where.v >= r.top && where.v < r.bottom &&
            where.h >= r.left && where.h < r.right)
            return m;
    }
    return nullptr;
}

// The tracker is not owned and has to outlive its installation. Handing back the previous one lets
// a caller put it back.
MenuTracker* SetMenuTracker(MenuTracker* tracker) { return std::exchange(List().tracker, tracker); }

std::string MenuTitleText(MenuRef menu) { return menu ? menu->title : std::string(); }

std::string MenuItemTextOf(MenuRef menu, MenuItemIndex item) {
    MenuItemRec* r = Item(menu, item);
    return r ? r->text : std::string();
}

bool MenuItemChoosable(MenuRef menu, MenuItemIndex item) {
    MenuItemRec* r = Item(menu, item);
    // The menu's own flag is read directly, without the automatic disabling that IsMenuItemEnabled
    // adds for item 0; that makes no difference, since a menu greyed that way has no enabled item
    // to choose.
    return r && menu->enabled && r->enabled &&
           !(r->attributes & (kMenuItemAttrSeparator | kMenuItemAttrHidden));
}

MenuRef FindMenuBarMenuByTitle(const std::string& title) {
    for (MenuRef m : List().bar)
        if (m->title == title) return m;
    return nullptr;
}

MenuItemIndex FindMenuItemByText(MenuRef menu, const std::string& text) {
    if (!menu) return 0;
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].text == text) return MenuItemIndex(i + 1);
    return 0;
}

bool TakeMenuBarRedraw() { return std::exchange(List().redraw, false); }

std::string MenuItemShortcutText(MenuRef menu, MenuItemIndex item) {
    if (!menu || item < 1 || item > menu->items.size()) return {};
    const MenuItemRec& r = menu->items[item - 1];
    // The character of such an item is the submenu code and would make no sense as a key.
    if (r.submenu || r.cmdChar == hMenuCmd) return {};
    std::string key;
    if (r.glyph >= kMenuF1Glyph && r.glyph <= kMenuF12Glyph) {
        // Counts from the first function key's glyph, so the glyph four above it gives "F5".
        key = "F" + std::to_string(r.glyph - kMenuF1Glyph + 1);
    } else if (r.glyph == kMenuF13Glyph) {
        key = "F13";
    } else if (r.glyph) {
        static const std::map<SInt16, const char*> kNames = {
            {kMenuTabRightGlyph, "Tab"},         {kMenuDeleteLeftGlyph, "Backspace"},
            {kMenuDeleteRightGlyph, "Del"},      {kMenuLeftArrowDashedGlyph, "Home"},
            {kMenuRightArrowDashedGlyph, "End"}, {kMenuPageUpGlyph, "PgUp"},
            {kMenuPageDownGlyph, "PgDown"},      {kMenuUpArrowGlyph, "Up"},
            {kMenuDownArrowGlyph, "Down"},       {kMenuLeftArrowGlyph, "Left"},
            {kMenuRightArrowGlyph, "Right"},     {kMenuHelpGlyph, "Help"},
            {kMenuClearGlyph, "Clear"},          {kMenuBlankGlyph, "Space"}};
        const auto found = kNames.find(r.glyph);
        // A glyph without a name here gives no text at all, even when the item also has a
        // character key.
        if (found == kNames.end()) return {};
        key = found->second;
    } else if (r.cmdChar > 0x20 && r.cmdChar < 0x7F) {
        // Letters are shown as capitals whichever way they were set. The range keeps to visible
        // ASCII, so that the single byte is valid UTF-8 by itself.
        key = char(r.cmdChar >= 'a' && r.cmdChar <= 'z' ? r.cmdChar - 'a' + 'A' : r.cmdChar);
    } else {
        return {};
    }
    // The command key is Ctrl here, the option key Alt and the control key Meta.
    std::string text;
    // Command is written unless the item excludes it: the character 's' with Shift gives
    // "Ctrl+Shift+S".
    if (!(r.modifiers & kMenuNoCommandModifier)) text += "Ctrl+";
    if (r.modifiers & kMenuOptionModifier) text += "Alt+";
    if (r.modifiers & kMenuShiftModifier) text += "Shift+";
    if (r.modifiers & kMenuControlModifier) text += "Meta+";
    return text + key;
}

// Makes one line per visible item: a mark, the text, then its state and its key or submenu. A
// checked, greyed item "Grid" with the key G reads "x Grid (disabled)  [Ctrl+G]".
std::vector<std::string> DescribeMenuItems(MenuRef menu) {
    std::vector<std::string> lines;
    if (!menu) return lines;
    for (size_t i = 1; i <= menu->items.size(); ++i) {
        const MenuItemRec& r = menu->items[i - 1];
        if (r.attributes & kMenuItemAttrHidden) continue;
        if (r.attributes & kMenuItemAttrSeparator) {
            lines.push_back("-");
            continue;
        }
        MenuRef sub = nullptr;
        GetMenuItemHierarchicalMenu(menu, MenuItemIndex(i), &sub);
        // On an item with a submenu the mark may be an id, so it is not shown as a mark.
        std::string line = r.cmdChar == hMenuCmd || r.submenu ? "  "
                           : r.mark == checkMark              ? "x "
                           : r.mark != noMark                 ? "* "
                                                              : "  ";
        line += r.text;
        if (!MenuItemChoosable(menu, i)) line += " (disabled)";
        // An item whose id finds no menu still gets the arrow, since it is set up to open one.
        if (sub || r.cmdChar == hMenuCmd) {
            line += " >";
        } else if (const std::string key = MenuItemShortcutText(menu, i); !key.empty()) {
            line += "  [" + key + "]";
        } else if (r.useVirtualKey) {
            // Reached when there is no glyph or character to name, so the bare key code is given.
            line += "  [key " + std::to_string(r.virtualKey) + "]";
        }
        lines.push_back(line);
    }
    return lines;
}

long AnswerMenuPick(MenuRef shown, AskKind kind) {
    DialogAnswering* answerer = DialogAnswering::Current();
    if (!answerer) return 0;
    const Answer* next = answerer->Peek();
    MenuRef menu = shown;
    // Peeking leaves the answer in the script; it is looked at early because the question needs
    // the menu's title and items. An answer of another kind names no menu for this one.
    if (!menu && next && next->kind == kind) menu = FindMenuBarMenuByTitle(next->menu);
    Asked question;
    question.kind = kind;
    if (menu) {
        // The handlers called next may delete the menu, and its title, items and id are still
        // needed after them.
        Retain(menu);
        SendMenuEvent(kEventMenuPopulate, menu);
        SendMenuEvent(kEventMenuOpening, menu);
        question.title = menu->title;
        // Read after the notifications, so that the lines show the items as the program has just
        // set them.
        question.lines = DescribeMenuItems(menu);
    } else {
        question.detail = "menu bar: ";
        for (MenuRef m : List().bar) question.detail += "\"" + m->title + "\" ";
    }
    Answer answer;
    long pick = 0;
    // Every way out of this chain without a chosen item leaves the pick at 0, which the callers
    // treat as a cancel.
    if (!answerer->Take(question, &answer)) {
        // Recorded as a failure by the answerer.
    } else if (answer.cancel) {
        answerer->Note("cancelled");
    } else if (!menu) {
        answerer->Fail("no menu \"" + answer.menu + "\" in the menu bar");
    } else if (!answer.menu.empty() && answer.menu != menu->title) {
        answerer->Fail("the answer is for the menu \"" + answer.menu + "\"");
    } else if (answer.item.empty()) {
        answerer->Fail("the answer names no item");
    } else {
        // Down the submenus, each shown (and notified) as the pointer reaches it.
        MenuRef at = menu;
        // The walk holds its own reference on the menu it has reached, apart from the one on the
        // menu it began with.
        Retain(at);
        for (size_t level = 0; level < answer.item.size(); ++level) {
            MenuItemIndex index = FindMenuItemByText(at, answer.item[level]);
            if (!index) {
                answerer->Fail("no item \"" + answer.item[level] + "\" in \"" + at->title + "\"");
                break;
            }
            // The last name is the item to choose, and those before it have to open submenus. For
            // "Arrange" then "Left", the first leads into its submenu and the second gives a pick
            // code with the submenu's id.
            if (level + 1 == answer.item.size()) {
                if (MenuItemChoosable(at, index)) {
                    pick = MenuPickCode(at->id, index);
                    answerer->Note("chose \"" + answer.item[level] + "\"");
                } else {
                    // A note and not a failure: pressing on a greyed item is something a user can
                    // do, and it chooses nothing.
                    answerer->Note("\"" + answer.item[level] + "\" is disabled: nothing chosen");
                }
                break;
            }
            MenuRef sub = nullptr;
            GetMenuItemHierarchicalMenu(at, index, &sub);
            if (!sub || !MenuItemChoosable(at, index)) {
                answerer->Fail("\"" + answer.item[level] + "\" opens no submenu");
                break;
            }
            // Taken before the old menu is let go, since that menu may hold the last reference to
            // the submenu.
            Retain(sub);
            Release(at);
            at = sub;
            SendMenuEvent(kEventMenuPopulate, at);
            SendMenuEvent(kEventMenuOpening, at);
        }
        Release(at);
    }
    if (menu) {
        // The highlight goes to the bar menu even when the pick came from a submenu. Pop-ups leave
        // it alone, and so does a menu that a handler has taken out of the bar meanwhile. The id
        // is read before the release below.
        if (kind == AskKind::MenuPick && InList(List().bar, menu)) HiliteMenu(pick ? menu->id : 0);
        Release(menu);
    }
    return pick;
}
