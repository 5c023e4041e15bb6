/*
 * Runs two modal dialogs: one takes a name and a base for a new workspace, the other browses,
 * renames, hides and reorders the elements of the current one. The second keeps its state in a
 * local struct reached through gC, which is null while that dialog is not up. Its tree is a flat
 * vector where a browser id is the index plus one, and choosing a tree entry fills a list whose
 * cells hold raw element pointers. A change of workspace therefore drops the displayed element,
 * the list and the vector before it selects the new one and loads again. On closing, the settings
 * are saved before the selectors are reset, and the brush library and category in use before are
 * opened again.
 */
#include "app/workspace/WorkspaceDialogs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/WorkspaceCommands.h"
#include "app/workspace/WorkspaceSelection.h"
#include "brushes/library/AddressVariant.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushLooks.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "commands/menus/MenuUpdate.h"
#include "core/KVStringUTF8.h"
#include "editing/selection/PathLibrary.h"
#include "materials/GradSelector.h"
#include "materials/PaperSelector.h"
#include "materials/PatternSelector.h"
#include "materials/WeaveSelector.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/panels/ImageList.h"
#include "platform/qd/Cursors.h"
#include "platform/resources/Resources.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataBrowser.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

namespace {

constexpr short kCustomizeDialog = 122, kNewWorkspaceDialog = 123;
constexpr short kWorkspaceMenu = 209, kBaseMenu = 210;
constexpr short kDeleteAlert = 500, kCannotShowAlert = 217, kBadNameAlert = 12700;
constexpr short kDialogStrings = 12700, kNoBaseEntry = 1, kMediaTitle = 2;
// DoDialog gives these back as its result when cancelled or when the dialog cannot be made; 0
// means the name was accepted.
constexpr OSStatus kUserCanceled = -128, kNoMemory = -109;

enum : DialogItemIndex {
    kDone = 1, kImport = 2, kExport = 3, kTreeFrame = 4, kTree = 5, kChildren = 6, kPreview = 7,
    kName = 8, kWorkspacePopup = 11, kAdd = 12, kDelete = 13,
};
enum : DialogItemIndex { kNewOK = 1, kNewCancel = 2, kNewName = 3, kNewBase = 4 };

// The band is taken off the right of the children box, because the List Manager puts a vertical
// scroll bar outside the view rectangle it is given.
constexpr short kBoxSide = 10, kScrollBand = 15;

std::string dialog_string(short index) {
    TKVStringUTF8 s;
    GetIndexString(s, kDialogStrings, index);
    return s.StrGet();
}

// Highlight state 255 makes a control inactive and 0 makes it active. An item that has no control
// is passed over quietly.
void set_button(DialogRef d, DialogItemIndex item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

// The box starts empty, so an item that yields no bounds gives a rectangle that contains no point.
Rect item_box(DialogRef d, DialogItemIndex item) {
    DialogItemType type;
    Handle h;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    return box;
}

// GlobalToLocal works in the current port, so the dialog's port is set for the conversion and the
// caller's is put back.
Point local_point(DialogRef d, Point global) {
    GrafPtr saved;
    GetPort(&saved);
    SetPortDialogPort(d);
    GlobalToLocal(&global);
    SetPort(saved);
    return global;
}

// Text beyond 255 bytes is cut, as the length must fit the leading byte. "ab" is written as 2,
// 'a', 'b', with no closing zero.
void pascal_text(const std::string& s, Str255 out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

std::string shown_name(const CWSMElement* e) { return e ? e->getDisplayName() : std::string(); }

bool can_rename(const CWSMElement* e) { return e && e->canRename(); }

}  // namespace

// The comparisons are exact, byte for byte. The no-base label is refused as a name because it
// stands as an entry of its own in the base popup.
bool IsNewWorkspaceNameAcceptable(const std::string& name, const std::string& noBase,
                                  const std::vector<std::string>& existing) {
    return IsUsableWorkspaceName(name) && name != noBase &&
           std::find(existing.begin(), existing.end(), name) == existing.end();
}

// Fills the popup's menu from the manager's current names, so it has to be called again after a
// workspace is added, imported or deleted. False means there was no menu to fill.
bool RebuildWorkspaceSelector(popup_record* popup, bool withNoBase, const std::string& selectName) {
    if (!popup || !popup->menu) return false;
    MenuRef menu = popup->menu;
    // Deleting from the last item down keeps the remaining item numbers valid.
    for (UInt16 n = CountMenuItems(menu); n > 0; --n) DeleteMenuItem(menu, n);
    std::vector<std::string> names;
    if (withNoBase) names.push_back(dialog_string(kNoBaseEntry));
    for (const std::string& n : CWorkspaceManager::GetInstance().GetWorkspaceNames()) names.push_back(n);
    // The first item stays chosen when selectName matches nothing. The loop does not stop at a
    // match, so the last of several equal names would win.
    short selected = 1;
    for (size_t i = 0; i < names.size(); ++i) {
        // A placeholder first, then the text: meta-characters in a name are shown as they are.
        AppendMenuItemText(menu, reinterpret_cast<const unsigned char*>("\001-"));
        const TKVStringUTF8 text(names[i].c_str());
        SetMenuItemTextWithCFString(menu, MenuItemIndex(i + 1), text.GetCFStringRef());
        if (names[i] == selectName && !(withNoBase && i == 0 && selectName != names[0])) selected = short(i + 1);
    }
    // The popup's own variable is updated before the control is refreshed, so the two agree on the
    // chosen item.
    if (popup->value_ptr) *popup->value_ptr = selected;
    modify_popup_menu(popup);
    recheck_popup(popup, false);
    return true;
}

CAddWorkspaceDlg::CAddWorkspaceDlg(const std::string& base)
    : fBaseName(base), fNoBaseLabel(dialog_string(kNoBaseEntry)) {}

// Returns 0 once a name is accepted; the name and base are then held in fNewName and fBaseName.
// fBaseName keeps the constructor's value unless the popup is used. modalMenus is for a caller
// that has not already put the menus in their modal state.
short CAddWorkspaceDlg::DoDialog(bool modalMenus) {
    InitCursor();
    DialogRef d = GetCenterDialogNoShow(kNewWorkspaceDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        stop_alrt(kCannotShowAlert);
        return kNoMemory;
    }
    short base_item = 1;
    popup_record base_popup;
    popup_initialize(d);
    popup_install(&base_popup, CurResFile(), d, 0, kNewBase, -1, kBaseMenu, nullptr, &base_item, nullptr, true, false);
    RebuildWorkspaceSelector(&base_popup, true, fBaseName.empty() ? fNoBaseLabel : fBaseName);
    SetDialogDefaultItem(d, kNewOK);
    SetDialogCancelItem(d, kNewCancel);
    ShowWindow(GetDialogWindow(d));
    if (modalMenus) modal_menu_state(true);
    // OK starts inactive, as no name has been checked yet; each pass of the loop sets it again.
    set_button(d, kNewOK, false);
    // Read once before the loop, so every check of the typed name compares with the same list.
    const std::vector<std::string> names = CWorkspaceManager::GetInstance().GetWorkspaceNames();
    short result = kUserCanceled;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        // An item of 0 means ModalDialog reported nothing; leaving then keeps the loop from
        // spinning.
        if (hit == kNewCancel || hit == 0) break;
        if (hit == kNewBase) {
            popup_respond(&base_popup);
            TKVStringUTF8 chosen;
            popup_get_selected_string(&base_popup, chosen);
            fBaseName = chosen.StrGet();
        }
        // The name is read again after whatever item was hit, so that the state of OK follows the
        // typing.
        const std::string typed = GetDialogItemString(d, kNewName);
        if (typed != fNewName) fNewName = typed;
        const bool acceptable = IsNewWorkspaceNameAcceptable(fNewName, fNoBaseLabel, names);
        set_button(d, kNewOK, acceptable);
        // From here on OK was hit. The name is tested again rather than trusting that the button
        // was inactive: an unusable name gets an alert, while a taken one just keeps the dialog
        // open.
        if (hit != kNewOK) continue;
        if (!IsUsableWorkspaceName(fNewName)) {
            // Told, so that nothing is made under a name that is no folder's.
            Str255 shown;
            pascal_text(fNewName, shown);
            ParamText(shown, nullptr, nullptr, nullptr);
            stop_alrt(kBadNameAlert);
            set_button(d, kNewOK, false);
            continue;
        }
        if (!acceptable) continue;  // taken, or the no-base entry: OK stays inactive
        result = 0;
        break;
    }
    popup_terminate(d);
    DisposeDialog(d);
    if (modalMenus) modal_menu_state(false);
    return result;
}

namespace {

// The customisation's own list of a material list's items (the selector's workspace instance);
// null for other classes.
CDropDownListControl* material_workspace_list(const std::string& listClass) {
    if (listClass == "papers") return CPaperSelector::getWorkspaceInstance();
    if (listClass == "patterns") return CPatternSelector::getWorkspaceInstance();
    if (listClass == "gradients") return CGradSelector::getWorkspaceInstance();
    if (listClass == "weaves") return CWeaveSelector::getWorkspaceInstance();
    if (listClass == "nozzles") return CNozzleSelector::getWorkspaceInstance();
    return nullptr;
}

// The first byte is the length, so 3, 'o', 'i', 'l' becomes "oil". Nothing depends on a closing
// zero.
std::string key_string(ConstStringPtr key) { return std::string(reinterpret_cast<const char*>(key + 1), key[0]); }

// Every item a material list, the looks or a portfolio has, hidden ones too, in its own order.
std::vector<std::string> workspace_list_keys(const std::string& listClass) {
    std::vector<std::string> keys;
    if (CDropDownListControl* list = material_workspace_list(listClass)) {
        // The count asked again after each cell, as the list may change while it is read.
        for (unsigned long i = 0; i < list->GetCellCount(); ++i) keys.push_back(key_string(list->GetKey(i)));
    } else if (listClass == "looks") {
        if (CLookSelector* looks = CLookSelector::getWorkspaceInstance()) {
            // Read again unfiltered: a hidden look is offered to be shown again.
            looks->ResetData();
            Str255 key;
            // GetKey fills the buffer and tells whether it did; an index that has no key is
            // skipped, so a stale buffer is not added twice.
            for (short i = 0; i < looks->GetCount(); ++i)
                if (looks->GetKey(i, key)) keys.push_back(key_string(key));
        }
    } else if (listClass == "imageportfolio") {
        for (const auto& image : image_portfolio_items())
            if (image) keys.push_back(key_string(image->key));
    } else if (listClass == "selectionportfolio") {
        // A stored selection has its name used as its key.
        for (const path_item& selection : path_library_items()) keys.push_back(selection.name);
    }
    return keys;
}

}  // namespace

// This changes the tree as well as reading it: entries known to the selectors are first joined to
// the element through child(), then the children are collected. parentKey matters only for a brush
// category, whose variants are found by library and category together; when it is empty that step
// is skipped. A null element gives an empty result.
std::vector<CWSMElement*> CustomizeViewableChildren(CWSMElement* element, const std::string& parentKey) {
    std::vector<CWSMElement*> out;
    if (!element) return out;
    // Made ready: the entries the selectors have join the tree (at its end, shown).
    if (element->getClass() == "brushes") {
        std::vector<std::string> libraries;
        // When the enumeration fails nothing is added, and the children already in the tree are
        // still returned.
        if (EnumerateBrushLibraries(libraries))
            for (const std::string& l : libraries) element->child("brushlibrary", l);
    } else if (element->getClass() == "brushlibrary") {
        if (CBrushCategorySelector* s = CBrushCategorySelector::getWorkspaceInstance(element->getKey())) {
            Str255 key;
            for (short i = 0; i < s->GetCount(); ++i)
                if (s->GetKey(i, key)) element->child("brushcategory", std::string(reinterpret_cast<char*>(key + 1), key[0]));
        }
    } else if (element->getClass() == "brushcategory" && !parentKey.empty()) {
        // element is the category and parentKey its library, so both are needed to make the path
        // that picks the right variant selector.
        if (CVariantSelector* s = CVariantSelector::getWorkspaceInstance(CVariantWorkspacePath::Make(parentKey, element->getKey()))) {
            Str255 key;
            for (short i = 0; i < s->GetCount(); ++i)
                if (s->GetKey(i, key)) element->child("variant", std::string(reinterpret_cast<char*>(key + 1), key[0]));
        }
    } else if (const char* item = WorkspaceItemClass(element->getClass())) {
        for (const std::string& key : workspace_list_keys(element->getClass())) element->child(item, key);
    }
    // What only the file names is kept for the file but not offered.
    for (size_t i = 0; i < element->getNumChildren(); ++i)
        if (!element->getChild(i)->isStubElement()) out.push_back(element->getChild(i));
    return out;
}

namespace {

// Walks depth first, so a parent stands in the vector before its children. With A holding A1,
// followed by B, the entries are A (id 1, parent 0, depth 0), A1 (id 2, parent 1, depth 1) and B
// (id 3, parent 0, depth 0).
void insert_sub(std::vector<CustomizeTreeEntry>& out, CWSMElement* element, unsigned parent, short depth) {
    for (size_t i = 0; i < element->getNumChildren(); ++i) {
        CWSMElement* c = element->getChild(i);
        if (c->isStubElement()) continue;
        // A material list, a portfolio or a category shows its items in the dialog's list, not
        // in the tree.
        const bool container = c->isExpandable() && c->getNumViewableChildren() > 0;
        out.push_back({c, container, parent, depth});
        // The id is the size just after the push, hence index plus one, which leaves 0 free to
        // mean the top level. It must be taken before the recursion makes the vector grow.
        const unsigned id = unsigned(out.size());
        if (container) insert_sub(out, c, id, short(depth + 1));
    }
}

}  // namespace

std::vector<CustomizeTreeEntry> CustomizeTreeEntries(CWSMElement* root) {
    std::vector<CustomizeTreeEntry> out;
    if (root) insert_sub(out, root, 0, 0);
    return out;
}

// ---- the Customize dialog

namespace {

// One Customize dialog at a time: its state.
struct Customize {
    DialogRef dialog = nullptr;
    ControlRef browser = nullptr;
    std::vector<CustomizeTreeEntry> items;  // id i + 1 is items[i]
    ListHandle list = nullptr;
    // The element whose children fill the list. A drag swaps children in it, and a deselection is
    // compared with it.
    CWSMElement* list_element = nullptr;
    // children_full is the item's whole box and takes the presses; children is the list's view
    // inside the frame and beside the scroll bar. A full box from 0 to 200 across gives a view
    // from 1 to 184.
    Rect children{0, 0, 0, 0}, children_full{0, 0, 0, 0};
    CWSMElement* name_element = nullptr;  // the name editor's
    CWSMElement* preview_element = nullptr;
    popup_record popup;
    // popup_install is given this variable's address, so it lives in the same struct as the popup.
    short popup_item = 1;
};
// Points to a local of customize_workspace, which sets it before the callbacks are installed and
// clears it after the dialog is disposed of.
Customize* gC = nullptr;

// For an entry with id 3 and parent 2 this gives the key of items[1]. A top-level entry and an id
// out of range both give an empty string.
std::string parent_key(unsigned id) {
    if (!gC || id == 0 || id > gC->items.size()) return std::string();
    const unsigned parent = gC->items[id - 1].parent;
    return parent ? gC->items[parent - 1].element->getKey() : std::string();
}

// Only marks the box as needing an update; item_proc does the drawing when the dialog handles that
// update.
void invalidate(DialogItemIndex item) {
    if (!gC) return;
    const Rect box = item_box(gC->dialog, item);
    InvalWindowRect(GetDialogWindow(gC->dialog), &box);
}

// The name editor: a pending edit goes to the element it was typed for.
void update_element() {
    if (!gC || !gC->name_element || !can_rename(gC->name_element)) return;
    const std::string typed = GetDialogItemString(gC->dialog, kName);
    // An unchanged name is not written back, so just looking at an element never calls setName
    // with the name it already shows.
    if (typed == shown_name(gC->name_element)) return;
    gC->name_element->setName(typed);
    // The tree and the list show it at once.
    if (gC->browser) UpdateDataBrowserItems(gC->browser, kDataBrowserNoItem, 0, nullptr, 0, 0);
    invalidate(kTree);
    invalidate(kChildren);
}

void set_displayed_element(CWSMElement* e) {
    if (!gC) return;
    // The pending edit has to be stored first, while name_element and the text field still belong
    // together. Passing null is thus the way to commit an edit and empty the editor, which callers
    // do before they switch, save or export.
    update_element();
    gC->name_element = e;
    SetDialogItemString(gC->dialog, kName, e ? shown_name(e) : std::string());
    ControlRef edit = nullptr;
    if (GetDialogItemAsControl(gC->dialog, kName, &edit) == noErr && edit)
        HiliteControl(edit, can_rename(e) ? 0 : 255);
    invalidate(kName);
    gC->preview_element = e;
    invalidate(kPreview);
}

// Frees only the list: its cells hold borrowed pointers, and the elements stay with the
// workspace's tree. It may be called when there is no list.
void dispose_list() {
    if (gC && gC->list) LDispose(gC->list);
    if (gC) {
        gC->list = nullptr;
        gC->list_element = nullptr;
    }
}

// LGetCell lowers length to the number of bytes the cell really holds, so a cell not yet filled
// gives null instead of a partial pointer.
CWSMElement* element_in_row(short row) {
    if (!gC || !gC->list) return nullptr;
    CWSMElement* e = nullptr;
    short length = sizeof e;
    LGetCell(&e, &length, Cell{row, 0}, gC->list);
    return length == short(sizeof e) ? e : nullptr;
}

// For a cell whose top is 20 and left is 0, the box runs from (4, 23) to (14, 33) and the cross
// from (6, 25) to (11, 30). The inversion comes last because it must cover everything drawn before
// it.
void draw_list_item(CWSMElement* e, const Rect& cell, bool selected) {
    EraseRect(&cell);
    // Only an item of a selector can be hidden: it alone has the box.
    Rect box{short(cell.top + 3), short(cell.left + 4), short(cell.top + 3 + kBoxSide), short(cell.left + 4 + kBoxSide)};
    if (e->isListElement()) FrameRect(&box);
    if (e->isListElement() && e->isVisible()) {
        MoveTo(box.left + 2, box.top + 2);
        LineTo(box.right - 3, box.bottom - 3);
        MoveTo(box.right - 3, box.top + 2);
        LineTo(box.left + 2, box.bottom - 3);
    }
    MoveTo(cell.left + 20, cell.bottom - 4);
    Str255 text;
    pascal_text(shown_name(e), text);
    DrawString(text);
    if (selected) InvertRect(&cell);
}

// The list's definition procedure. Drawing and highlighting both repaint the whole cell, and the
// length test leaves out cells that LNew has made but LSetCell has not filled.
void list_proc(short message, Boolean selected, Rect* cellRect, Cell cell, const void*, short length,
               ListHandle) {
    if ((message != lDrawMsg && message != lHiliteMsg) || !gC || length != short(sizeof(CWSMElement*))) return;
    CWSMElement* e = element_in_row(cell.v);
    if (!e) return;
    Rect r = *cellRect;
    // The cell is cut to the view so that a partly scrolled row does not paint over the frame.
    SectRect(&r, &gC->children, &r);
    draw_list_item(e, r, selected);
}

// Shows the chosen entry's children as rows. The pending name is stored and the old list freed
// first; an entry without children leaves the list empty.
void item_selected(unsigned id) {
    if (!gC || id == 0 || id > gC->items.size()) return;
    set_displayed_element(nullptr);
    dispose_list();
    CWSMElement* element = gC->items[id - 1].element;
    const std::vector<CWSMElement*> children = CustomizeViewableChildren(element, parent_key(id));
    if (children.empty()) {
        invalidate(kChildren);
        return;
    }
    const Rect bounds{0, 0, short(children.size()), 1};
    // A Point is given as vertical, then horizontal, so this is the row height followed by the
    // full width of the view.
    const Point size{short(element->getChildHeight() - 1), short(gC->children.right - gC->children.left)};
    // The list is made with drawing off and turned on once all cells hold their pointers, which
    // avoids painting half-filled rows.
    gC->list = LNew(&gC->children, &bounds, size, 0, GetDialogWindow(gC->dialog), false, false, false, true);
    if (!gC->list) return;
    (*gC->list)->definition = list_proc;
    (*gC->list)->selFlags = lOnlyOne | lNoNilHilite;
    for (short row = 0; row < short(children.size()); ++row) {
        CWSMElement* child = children[size_t(row)];
        // The address of the variable is passed because the cell stores the pointer's own bytes,
        // not the element.
        LSetCell(&child, sizeof child, Cell{row, 0}, gC->list);
    }
    gC->list_element = element;
    LSetDrawingMode(true, gC->list);
    invalidate(kChildren);
}

// Called by the browser for each value it shows. Requests to set a value are refused, so names
// change only through the name editor. "medi" is the property of the tree's one column, and the
// same code is used wherever a row's bounds are asked for.
OSStatus item_data(ControlRef, DataBrowserItemID id, DataBrowserPropertyID property, DataBrowserItemDataRef data, Boolean set) {
    if (set || !gC || id == 0 || id > gC->items.size()) return errDataBrowserPropertyNotSupported;
    const CustomizeTreeEntry& e = gC->items[id - 1];
    // An entry with children opens and closes by its triangle; the browser indents by depth.
    if (property == kDataBrowserItemIsContainerProperty) return SetDataBrowserItemDataBooleanValue(data, e.container);
    if (property != FOUR_CHAR_CODE("medi")) return errDataBrowserPropertyNotSupported;
    const TKVStringUTF8 t(shown_name(e.element).c_str());
    return SetDataBrowserItemDataText(data, t.GetCFStringRef());
}

// The entries whose parent is that id (0: the top level), in tree order.
std::vector<DataBrowserItemID> entries_under(unsigned parent) {
    std::vector<DataBrowserItemID> ids;
    for (size_t i = 0; gC && i < gC->items.size(); ++i)
        if (gC->items[i].parent == parent) ids.push_back(DataBrowserItemID(i + 1));
    return ids;
}

// An opened entry lists its children below it.
void container_opened(unsigned id) {
    const std::vector<DataBrowserItemID> ids = entries_under(id);
    if (ids.empty() || !gC->browser) return;
    AddDataBrowserItems(gC->browser, id, UInt32(ids.size()), ids.data(), 0);
    invalidate(kTree);
}

void item_notification(ControlRef, DataBrowserItemID id, DataBrowserItemNotification message) {
    if (!gC || id == 0 || id > gC->items.size()) return;
    if (message == kDataBrowserItemSelected) {
        item_selected(id);
    } else if (message == kDataBrowserContainerOpened) {
        // Children are added to the browser only when their entry opens, as load_tree hands over
        // just the top level.
        container_opened(id);
    } else if (message == kDataBrowserItemDeselected && gC->items[id - 1].element == gC->list_element) {
        set_displayed_element(nullptr);
        dispose_list();
        invalidate(kChildren);
    }
}

// The flat vector must be built after the libraries and categories have joined the tree, as
// whether an entry is a container is decided from the children it has at that moment.
void load_tree() {
    CWSMRootElement& root = CWorkspaceManager::GetInstance().getRootElement();
    // The brushes' libraries and their categories are in the tree before it is shown.
    if (CWSMElement* brushes = root.findChild("brushes", "Brushes"))
        for (CWSMElement* library : CustomizeViewableChildren(brushes, std::string()))
            CustomizeViewableChildren(library, std::string());
    gC->items = CustomizeTreeEntries(&root);
    // The top level shows; a container's entries show once it is opened.
    const std::vector<DataBrowserItemID> ids = entries_under(0);
    if (gC->browser && !ids.empty())
        AddDataBrowserItems(gC->browser, kDataBrowserNoItem, UInt32(ids.size()), ids.data(), 0);
    invalidate(kTree);
}

// The order matters. The pending name goes to the workspace being left, and the browser gives up
// its ids while items can still answer a notification. Every element pointer held here is dropped
// before the new workspace is selected.
void on_new_workspace_name(const std::string& name) {
    set_displayed_element(nullptr);
    if (gC->browser) RemoveDataBrowserItems(gC->browser, kDataBrowserNoItem, 0, nullptr, 0);
    dispose_list();
    gC->items.clear();
    CWorkspaceManager::GetInstance().SelectWorkspaceByName(name, true);
    load_tree();
    invalidate(kChildren);
}

// A material's preview as its list draws it, at the element's preview display; false when no
// list has the element's item.
bool draw_item_preview(DialogRef d, const CWSMElement* e, const Rect& inner) {
    for (const char* list : {"papers", "patterns", "gradients", "weaves", "nozzles"}) {
        const char* item = WorkspaceItemClass(list);
        // The element is an item, such as one paper, so its class is compared with the item class
        // of each list, not with the list's own name.
        if (!item || e->getClass() != item) continue;
        CDropDownListControl* control = material_workspace_list(list);
        if (!control) return false;
        Str255 key;
        pascal_text(e->getKey(), key);
        const long at = control->GetIndexByKey(key);
        // The index goes into a Point, whose fields are 16 bits wide; beyond 32767 it would wrap,
        // so the caller draws the name instead.
        if (at < 0 || at > 32767) return false;
        control->DrawPreview(&inner, Point{0, short(at)}, GetDialogWindow(d),
                             CDropDownListControl::PreviewMode(e->getPreviewDisplay()));
        return true;
    }
    return false;
}

// Draws the dialog's user items. The port is saved and restored because the dialog may call this
// while another port is current.
void item_proc(DialogRef d, DialogItemIndex item) {
    GrafPtr saved;
    GetPort(&saved);
    SetPortDialogPort(d);
    const Rect box = item_box(d, item);
    if (item == kTreeFrame) {
        frame_the_titled_box(d, box, item, false);
    } else if (item == kChildren && gC) {
        EraseRect(&box);
        frame_the_titled_box(d, box, item, false);
        if (gC->list) {
            for (short row = 0; row < LRowCount(gC->list); ++row) {
                Rect cell;
                LRect(&cell, Cell{row, 0}, gC->list);
                // Rows scrolled wholly out of the view are skipped; one that shows in part is cut
                // to the view below.
                if (cell.bottom <= gC->children.top || cell.top >= gC->children.bottom) continue;
                if (CWSMElement* e = element_in_row(row)) {
                    SectRect(&cell, &gC->children, &cell);
                    Cell c{row, 0};
                    draw_list_item(e, cell, LGetSelect(false, &c, gC->list));
                }
            }
        }
    } else if (item == kPreview && gC) {
        EraseRect(&box);
        FrameRect(&box);
        Rect inner = box;
        InsetRect(&inner, 1, 1);
        // When no material list can draw the element, its name and whether it is shown are written
        // in its place.
        if (gC->preview_element && !draw_item_preview(d, gC->preview_element, inner)) {
            MoveTo(box.left + 6, box.top + 18);
            Str255 text;
            pascal_text(shown_name(gC->preview_element), text);
            DrawString(text);
            MoveTo(box.left + 6, box.top + 36);
            pascal_text(gC->preview_element->isVisible() ? "Shown" : "Hidden", text);
            DrawString(text);
        }
    }
    SetPort(saved);
}

// A press on a row: its box shows or hides the element; dragging it up or down moves it.
bool list_click(Point where) {
    if (!gC || !gC->list) return false;
    for (short row = 0; row < LRowCount(gC->list); ++row) {
        Rect cell;
        LRect(&cell, Cell{row, 0}, gC->list);
        if (!PtInRect(where, &cell)) continue;
        CWSMElement* e = element_in_row(row);
        if (!e) return false;
        bool moved = false;
        if (e->isOrderingSupported() && StillDown()) {
            // Dragging: one row a step while the button is down.
            short at = row;
            while (StillDown()) {
                Point p;
                GetMouse(&p);
                Rect now;
                LRect(&now, Cell{at, 0}, gC->list);
                // Gives -1, 0 or 1. If the row spans 40 to 60, a mouse at 65 gives 1 when a row
                // follows, one at 39 gives -1 unless this is the first row, and 50 gives 0, so the
                // loop keeps polling.
                const short step = p.v < now.top && at > 0 ? -1 : p.v >= now.bottom && at + 1 < LRowCount(gC->list) ? 1 : 0;
                if (!step) continue;
                CWSMElement* other = element_in_row(short(at + step));
                if (!other) break;
                LSetCell(&other, sizeof other, Cell{at, 0}, gC->list);
                LSetCell(&e, sizeof e, Cell{short(at + step), 0}, gC->list);
                // The cells and the tree are swapped together so that both keep the same order.
                // The children are named by pointer, since the rows leave out stub elements and a
                // row number need not be a child's index.
                gC->list_element->swapChildren(e, other);
                at = short(at + step);
                moved = true;
                invalidate(kChildren);
            }
        }
        // A press that moved the row does not also toggle it. The sensitive strip is 18 pixels
        // wide from the cell's left edge, a little more than the box itself.
        if (!moved && e->isListElement() && where.h < cell.left + 4 + kBoxSide + 4) {
            e->setVisible(!e->isVisible());
            invalidate(kChildren);
        }
        set_displayed_element(e);
        return true;
    }
    return false;
}

// Sees each event before ModalDialog does. True means the press was dealt with here and *item is
// the item to report; false leaves the event to the usual handling.
Boolean customize_filter(DialogRef d, EventRecord* event, DialogItemIndex* item) {
    if (!gC || !event) return false;
    if (event->what == mouseDown) {
        WindowRef w = nullptr;
        if (FindWindow(event->where, &w) != inContent || w != GetDialogWindow(d)) return false;
        const Point p = local_point(d, event->where);
        Rect tree = item_box(d, kTree);
        if (gC->browser && PtInRect(p, &tree)) {
            GrafPtr saved;
            GetPort(&saved);
            SetPortDialogPort(d);
            // Tracks the mouse until it is released, and the browser's notifications, such as a
            // new selection, can arrive during the call.
            HandleControlClick(gC->browser, p, event->modifiers, nullptr);
            SetPort(saved);
            *item = kTree;
            return true;
        }
        // A press on the preview steps how it shows the element, once released over it.
        Rect preview = item_box(d, kPreview);
        if (PtInRect(p, &preview)) {
            GrafPtr saved;
            GetPort(&saved);
            SetPortDialogPort(d);
            while (StillDown()) {
            }
            Point up{0, 0};
            GetMouse(&up);
            SetPort(saved);
            if (gC->preview_element && PtInRect(up, &preview)) {
                gC->preview_element->togglePreviewDisplay();
                invalidate(kPreview);
            }
            *item = kPreview;
            return true;
        }
        // The full box is tested, not the view, so that presses on the scroll bar reach LClick.
        if (PtInRect(p, &gC->children_full)) {
            if (!list_click(p) && gC->list) LClick(p, event->modifiers, gC->list);
            *item = kChildren;
            return true;
        }
        return false;
    }
    if ((event->what == keyDown || event->what == autoKey) && (event->message & charCodeMask) == '\t') {
        // Tab leaves the name field, so the edit is stored now; returning false still lets the
        // dialog move the focus.
        update_element();
        return false;
    }
    return false;
}

// One workspace must remain, so Delete is active only while there are at least two.
void delete_button_state() {
    set_button(gC->dialog, kDelete, CWorkspaceManager::GetInstance().GetWorkspaceNames().size() > 1);
}

std::string popup_name() {
    TKVStringUTF8 chosen;
    popup_get_selected_string(&gC->popup, chosen);
    return chosen.StrGet();
}

// Runs the dialog from set-up to clean-up. Changes go straight into the elements as they are made,
// and whichever way the loop ends, the settings are then saved.
void customize_workspace() {
    InitCursor();
    DialogRef d = GetCenterDialogNoShow(kCustomizeDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        stop_alrt(kCannotShowAlert);
        return;
    }
    Customize state;
    gC = &state;
    state.dialog = d;
    modal_menu_state(true);
    GrafPtr saved;
    GetPort(&saved);
    SetPortDialogPort(d);
    // These items have no drawing of their own, so item_proc is installed for them before the
    // window is shown.
    for (const DialogItemIndex item : {kTreeFrame, kChildren, kPreview}) {
        Rect box = item_box(d, item);
        SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(NewUserItemUPP(item_proc)), &box);
    }
    Rect tree = item_box(d, kTree);
    // If the browser cannot be made the dialog still opens without its tree, which is why the
    // other functions test browser before using it.
    if (CreateDataBrowserControl(GetDialogWindow(d), &tree, kDataBrowserListView, &state.browser) == noErr && state.browser) {
        DataBrowserCallbacks callbacks;
        InitDataBrowserCallbacks(&callbacks);
        callbacks.itemDataCallback = item_data;
        callbacks.itemNotificationCallback = item_notification;
        SetDataBrowserCallbacks(state.browser, &callbacks);
        DataBrowserListViewColumnDesc column{};
        column.propertyDesc = {FOUR_CHAR_CODE("medi"), kDataBrowserTextType, 0x70000};
        column.headerBtnDesc.maximumWidth = UInt16(tree.right - tree.left);
        const TKVStringUTF8 title(dialog_string(kMediaTitle).c_str());
        column.headerBtnDesc.titleString = title.GetCFStringRef();
        AddDataBrowserListViewColumn(state.browser, &column, 0);
        // With a height of 0 the header takes no room, so the column's title is not seen.
        SetDataBrowserListViewHeaderBtnHeight(state.browser, 0);
        SetDataBrowserListViewDisclosureColumn(state.browser, FOUR_CHAR_CODE("medi"), false);
        SetDataBrowserSelectionFlags(state.browser, kDataBrowserSelectOnlyOne);
        SetDataBrowserHasScrollBars(state.browser, false, true);
    }
    load_tree();
    // Both rectangles must be set before a tree entry can be chosen, since item_selected sizes the
    // list by them.
    state.children_full = item_box(d, kChildren);
    state.children = state.children_full;
    InsetRect(&state.children, 1, 1);
    state.children.right -= kScrollBand;
    popup_initialize(d);
    popup_install(&state.popup, CurResFile(), d, 0, kWorkspacePopup, -1, kWorkspaceMenu, nullptr, &state.popup_item, nullptr, true, false);
    RebuildWorkspaceSelector(&state.popup, false, WorkspaceSelection::GetInstance().GetCurrentWSFolderName());
    delete_button_state();
    set_displayed_element(nullptr);
    SetPort(saved);
    SetDialogDefaultItem(d, kDone);
    // Done serves as the cancel item too: edits are already applied, so there is nothing to take
    // back.
    SetDialogCancelItem(d, kDone);
    ShowWindow(GetDialogWindow(d));

    CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(customize_filter, &hit);
        if (hit == kDone || hit == 0) break;
        switch (hit) {
            case kImport: {
                const std::string before = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
                set_displayed_element(nullptr);
                CWorkspaceManager::CMDImportWorkspace(CMDParams());
                const std::string now = WorkspaceSelection::GetInstance().GetCurrentWSFolderName();
                // A changed folder name is the sign that an import took place. After a cancelled
                // one the name is the same, and the tree and popup are left alone.
                if (now != before) {
                    on_new_workspace_name(now);
                    RebuildWorkspaceSelector(&state.popup, false, now);
                    delete_button_state();
                }
                break;
            }
            case kExport:
                set_displayed_element(nullptr);
                // The name edit is committed and the settings saved before the export starts, so
                // that it does not run ahead of the latest changes.
                manager.SaveCurrentWorkspaceSettings();
                CWorkspaceManager::CMDExportWorkspace(CMDParams());
                break;
            case kWorkspacePopup:
                set_displayed_element(nullptr);
                if (popup_respond(&state.popup)) on_new_workspace_name(popup_name());
                break;
            case kAdd: {
                set_displayed_element(nullptr);
                CAddWorkspaceDlg add(popup_name());
                // False is passed because this dialog has already put the menus in their modal
                // state, and the inner one must not end it on closing. The workspace is created
                // only if the inner dialog returned 0.
                if (add.DoDialog(false) == 0 && manager.CreateNewWorkspace(add.GetNewWorkspaceName(), add.GetBaseWorkspace())) {
                    RebuildWorkspaceSelector(&state.popup, false, add.GetNewWorkspaceName());
                    on_new_workspace_name(add.GetNewWorkspaceName());
                }
                delete_button_state();
                break;
            }
            case kDelete: {
                std::vector<std::string> names = manager.GetWorkspaceNames();
                // Checked again although the button should be inactive, because deleting needs
                // another workspace to switch to.
                if (names.size() < 2) break;
                const std::string doomed = popup_name();
                Str255 shown;
                pascal_text(doomed, shown);
                ParamText(shown, nullptr, nullptr, nullptr);
                if (caution_alrt(kDeleteAlert) != 1) break;
                // Removed from the local copy only. With A, B and C and A to be deleted, B is left
                // in front, becomes current, and then A is deleted.
                std::erase(names, doomed);
                if (names.empty()) break;
                // Never the current one: the first other becomes current first.
                on_new_workspace_name(names.front());
                manager.DeleteWorkspace(doomed);
                delete_button_state();
                RebuildWorkspaceSelector(&state.popup, false, std::string());
                break;
            }
            default: break;
        }
        InitCursor();
    }
    // Commits a name still being edited, so that it is part of what is saved next.
    set_displayed_element(nullptr);
    manager.SaveCurrentWorkspaceSettings();
    // The selectors follow the saved settings.
    CWorkspaceManager::ResetSelectors(false);
    CBrushCategorySelector::Reset();
    CVariantSelector::Reset();
    // The list, popup and browser belong to the dialog's window, so they are released before it is
    // disposed of.
    dispose_list();
    popup_terminate(d);
    if (state.browser) DisposeControl(state.browser);
    DisposeDialog(d);
    modal_menu_state(false);
    gC = nullptr;
}

}  // namespace

DialogRef CustomizeDialogShown() { return gC ? gC->dialog : nullptr; }

// Gives the bounds of the first entry, in tree order, with this class and key, opening and
// scrolling the tree as needed. False means there is no such entry or its row has no visible area.
bool CustomizeTreeRow(const std::string& className, const std::string& key, Rect* row) {
    if (!gC || !gC->browser || !row) return false;
    for (size_t i = 0; i < gC->items.size(); ++i) {
        const CWSMElement* e = gC->items[i].element;
        if (e->getClass() != className || e->getKey() != key) continue;
        const DataBrowserItemID id = DataBrowserItemID(i + 1);
        // Its containers opened from the top down, so that its row is listed.
        std::vector<DataBrowserItemID> above;
        // Parents are gathered from the nearest up and opened in reverse. For id 7 with parent 4,
        // whose parent is 1, the vector is 4, 1 and the opening order 1, 4; entry 4 is not in the
        // browser until 1 has been opened.
        for (unsigned p = gC->items[i].parent; p; p = gC->items[p - 1].parent) above.push_back(p);
        for (auto it = above.rbegin(); it != above.rend(); ++it)
            if (!IsDataBrowserContainerOpen(gC->browser, *it)) OpenDataBrowserContainer(gC->browser, *it);
        RevealDataBrowserItem(gC->browser, id, FOUR_CHAR_CODE("medi"), false);
        return GetDataBrowserItemPartBounds(gC->browser, id, FOUR_CHAR_CODE("medi"), 0, row) == noErr &&
               !EmptyRect(row);
    }
    return false;
}

// Unlike CustomizeTreeRow this opens and scrolls nothing; it only asks whether the browser can
// give bounds for the row as things stand.
bool CustomizeTreeRowListed(const std::string& className, const std::string& key) {
    for (size_t i = 0; gC && gC->browser && i < gC->items.size(); ++i) {
        const CWSMElement* e = gC->items[i].element;
        if (e->getClass() != className || e->getKey() != key) continue;
        Rect row{0, 0, 0, 0};
        return GetDataBrowserItemPartBounds(gC->browser, DataBrowserItemID(i + 1), FOUR_CHAR_CODE("medi"), 0, &row) ==
               noErr;
    }
    return false;
}

// Reads the rows rather than the tree, so the keys come in the order now on show, after any
// dragging, with hidden elements included.
std::vector<std::string> CustomizeListKeys() {
    std::vector<std::string> out;
    for (short r = 0; gC && gC->list && r < LRowCount(gC->list); ++r)
        if (CWSMElement* e = element_in_row(r)) out.push_back(e->getKey());
    return out;
}

bool CustomizeListRow(const std::string& key, Rect* row) {
    for (short r = 0; gC && gC->list && row && r < LRowCount(gC->list); ++r) {
        CWSMElement* e = element_in_row(r);
        if (!e || e->getKey() != key) continue;
        LRect(row, Cell{r, 0}, gC->list);
        // The row is cut to the view; one scrolled out of sight gives false even though its key
        // was found.
        return SectRect(row, &gC->children, row);
    }
    return false;
}

void CustomizeDlg::CMDCustomizeWorkspace(const CMDParams&) {
    // The library and category in use when it opened come back after it.
    Str255 library{0}, category{0};
    // The names are copied before the dialog runs, because it resets the selectors. The length
    // byte is at most 255, so length plus one always fits a Str255.
    if (ConstStringPtr l = GetCurrentBrushLibraryName()) std::memcpy(library, l, size_t(l[0]) + 1);
    if (ConstStringPtr c = CurrentBrushSelection::getCategoryKey()) std::memcpy(category, c, size_t(c[0]) + 1);
    customize_workspace();
    SelectorDataCache::finalize();
    // A length of 0 means nothing was in use. The library is opened before the category, which is
    // looked up by its key afterwards.
    if (library[0]) open_brush_library(library, true, false);
    if (category[0]) goto_brush_by_key(category, nullptr);
}
