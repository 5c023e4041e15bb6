/*
 * Shows a list element as a data browser control whose rows are only numbers: the browser asks
 * itemData for a row's text when it needs it. The control's reference holds the address of the
 * ListBox, and both static callbacks find their object through it. fillList brings the browser's
 * rows into line with mItems, setSelectedItem pushes a choice into the browser, and
 * itemNotification carries the user's choices and double clicks back out. Callers count rows from
 * 0 and the browser counts from 1, so each crossing adds or takes away one.
 */
#include "framework/mac/MacListBox.h"

#include <algorithm>
#include <vector>

#include "core/KVCharacters.h"
#include "framework/items/ItemFactory.h"
#include "platform/cf/CFBase.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<ListBox> gListBoxCreator("list");

// Toolbox rectangles hold 16-bit coordinates. A bare cast would wrap 40000 to -25536 and throw the
// control off the window; here it stops at 32767.
short clamp16(long v) { return short(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Gives null for a null control and for one whose reference has been zeroed, so the callbacks must
// test the result.
ListBox* owner_of(ControlRef browser) {
    return browser ? reinterpret_cast<ListBox*>(GetControlReference(browser)) : nullptr;
}
}  // namespace

ListBox::~ListBox() {
    if (mControl) {
        // The reference goes first: a callback that arrives while the control is being disposed of
        // then finds no owner instead of an object that is half destroyed.
        SetControlReference(mControl, 0);
        DisposeControl(mControl);
    }
    mControl = nullptr;
}

WindowRef ListBox::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

Framework::Rect ListBox::getDefaultListRect() const {
    const Framework::Point at = getLocationRelativeToObject(mParent);
    return Framework::Rect(at.x, at.y, mWidth, mHeight);
}

void ListBox::create() {
    const Framework::Rect r = getDefaultListRect();
    // The toolbox order is top, left, bottom, right, so y comes before x: a list at x 10, y 20
    // sized 150 by 150 becomes {20, 10, 170, 160}.
    const ::Rect bounds{clamp16(r.y), clamp16(r.x), clamp16(r.y + r.height),
                        clamp16(r.x + r.width)};
    if (WindowRef window = getWindowRef())
        if (CreateDataBrowserControl(window, &bounds, kDataBrowserListView, &mControl) != noErr)
            mControl = nullptr;
    if (mControl) {
        // Has to be in place before the callbacks are installed, because they have no other way to
        // reach this object.
        SetControlReference(mControl, long(reinterpret_cast<intptr_t>(this)));
        DataBrowserCallbacks callbacks;
        InitDataBrowserCallbacks(&callbacks);
        callbacks.itemDataCallback = NewDataBrowserItemDataUPP(&ListBox::itemData);
        callbacks.itemNotificationCallback =
            NewDataBrowserItemNotificationUPP(&ListBox::itemNotification);
        SetDataBrowserCallbacks(mControl, &callbacks);
        configure();
    }
    Framework::ListBox::create();
}

void ListBox::configure() {
    SetDataBrowserListViewHeaderBtnHeight(mControl, 0);
    DataBrowserListViewColumnDesc column{};
    column.propertyDesc.propertyID = kColumn;
    column.propertyDesc.propertyType = kDataBrowserTextType;
    column.propertyDesc.propertyFlags = kDataBrowserListViewSelectionColumn |
                                        kDataBrowserListViewDefaultColumnFlags;
    column.headerBtnDesc.btnFontStyle.flags = kControlUseFontMask | kControlUseJustMask;
    column.headerBtnDesc.btnFontStyle.just = teFlushLeft;
    AddDataBrowserListViewColumn(mControl, &column, 0);
    SetDataBrowserHasScrollBars(mControl, false, true);
    // One row at most can be selected, and the user cannot click the selection away. Before a
    // first choice the list may still have none.
    SetDataBrowserSelectionFlags(mControl,
                                 kDataBrowserSelectOnlyOne | kDataBrowserNeverEmptySelectionSet);
}

void ListBox::fillList() {
    if (!mControl) return;
    UInt32 count = 0;
    GetDataBrowserItemCount(mControl, kDataBrowserNoItem, true, kDataBrowserItemAnyState, &count);
    // Row numbers depend only on the count, so with an equal count the existing rows still fit and
    // stay in place. Going from 3 items to 5 removes the three rows and adds rows 1 to 5.
    if (count != mItems.size()) {
        RemoveDataBrowserItems(mControl, kDataBrowserNoItem, 0, nullptr, 0);
        std::vector<DataBrowserItemID> rows(mItems.size());
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = DataBrowserItemID(i + 1);
        if (!rows.empty())
            AddDataBrowserItems(mControl, kDataBrowserNoItem, UInt32(rows.size()), rows.data(), 0);
    }
    // No container and a null array of length 0 stand for all top-level rows. This is what brings
    // in changed texts when the count stayed the same.
    UpdateDataBrowserItems(mControl, kDataBrowserNoItem, 0, nullptr, 0, 0);
}

void ListBox::setSelectedItem(short index) {
    if (!mControl) return;
    const DataBrowserItemID item = DataBrowserItemID(index + 1);
    // Assigning replaces the old selection instead of adding to it: index 2 leaves row 3 as the
    // only one selected.
    SetDataBrowserSelectedItems(mControl, 1, &item, kDataBrowserItemsAssign);
    RevealDataBrowserItem(mControl, item, kColumn, false);
}

short ListBox::getSelectedItem() {
    DataBrowserItemID first = kDataBrowserNoItem;
    if (mControl) GetDataBrowserSelectionAnchor(mControl, &first, nullptr);
    // Row 4 gives 3. With no control or no selection the row stays kDataBrowserNoItem, which is 0,
    // and the result is -1.
    return short(long(first) - 1);
}

void ListBox::moveAndSize(long x, long y, long width, long height) {
    // Must run first, since the rectangle below is computed from the position and size it stores.
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const Framework::Rect r = getDefaultListRect();
    MoveControl(mControl, clamp16(r.x), clamp16(r.y));
    if (width != kNotSet && height != kNotSet) SizeControl(mControl, clamp16(mWidth), clamp16(mHeight));
    // The single column is kept as wide as the list. The lower bound of 0 matters because the
    // width is cast to an unsigned type, where -1 would turn into 65535.
    SetDataBrowserTableViewNamedColumnWidth(mControl, kColumn, UInt16(std::max<long>(0, r.width)));
}

void ListBox::enable() {
    Object::enable();
    if (mControl) ActivateControl(mControl);
}

void ListBox::disable() {
    Object::disable();
    if (mControl) DeactivateControl(mControl);
}

OSStatus ListBox::itemData(ControlRef browser, DataBrowserItemID item,
                           DataBrowserPropertyID property, DataBrowserItemDataRef data,
                           Boolean setValue) {
    ListBox* list = owner_of(browser);
    // Requests to store an edited text (setValue), other properties and row numbers outside 1 to
    // the item count are refused, which also keeps the index below within mItems.
    if (!list || setValue || property != kColumn || item < 1 || item > list->mItems.size())
        return errDataBrowserPropertyNotSupported;
    CFStringRef text = CFStringCreateWithWideString(list->mItems[item - 1]);
    SetDataBrowserItemDataText(data, text);
    if (text) CFRelease(text);
    return noErr;
}

void ListBox::itemNotification(ControlRef browser, DataBrowserItemID item,
                               DataBrowserItemNotification message) {
    ListBox* list = owner_of(browser);
    if (!list) return;
    // When the selection moves, the old row's deselection also arrives here as a message and is
    // ignored, so only the new row is reported, row 1 as index 0.
    if (message == kDataBrowserItemSelected)
        list->notifySelectionChanged(long(item) - 1);
    else if (message == kDataBrowserItemDoubleClicked)
        list->onDoubleClick();
}

}  // namespace Vexlo::Lumivar::Framework::Mac
