// The list view of a data browser: rows of items (numbers the program gives) in one or more
// custom columns the program draws and tracks itself through callbacks, or text columns whose
// texts the program gives when asked, with fixed row heights, a vertical scroll bar on request
// and a scroll position. Rows are drawn with the port set to the window's and clipped to the
// list; the row's rectangle is local to that port. A press on a row of a text column selects
// it (one row at most), a second quick press on it is a double click; the program hears both.
#pragma once

#include "platform/ui/Controls.h"

typedef UInt32 DataBrowserItemID;
typedef UInt32 DataBrowserPropertyID;
typedef OSType DataBrowserPropertyType;
typedef OSType DataBrowserViewStyle;
typedef UInt32 DataBrowserItemState;
typedef UInt32 DataBrowserPropertyFlags;
typedef UInt16 DataBrowserTableViewRowIndex;
typedef UInt32 DataBrowserTableViewColumnID;
typedef SInt16 DataBrowserTrackingResult;
typedef UInt32 DataBrowserTableViewColumnIndex;

constexpr DataBrowserViewStyle kDataBrowserListView = FOUR_CHAR_CODE("lstv");
constexpr DataBrowserPropertyType kDataBrowserCustomType = 0x3F3F3F3F;  // '????'
constexpr DataBrowserPropertyType kDataBrowserTextType = FOUR_CHAR_CODE("text");
constexpr DataBrowserItemID kDataBrowserNoItem = 0;
enum : DataBrowserItemState {
    kDataBrowserItemNoState = 0,
    kDataBrowserItemIsSelected = 1,
    kDataBrowserItemAnyState = 0xFFFFFFFFu,
};
enum : DataBrowserPropertyFlags {
    kDataBrowserListViewSelectionColumn = 1 << 16,
    kDataBrowserListViewMovableColumn = 1 << 17,
    kDataBrowserListViewSortableColumn = 1 << 18,
    kDataBrowserListViewDefaultColumnFlags =
        kDataBrowserListViewMovableColumn | kDataBrowserListViewSortableColumn,
};
enum : DataBrowserTrackingResult {
    kDataBrowserContentHit = 1,
    kDataBrowserNothingHit = 0,
    kDataBrowserStopTracking = -1,
};
constexpr OSStatus errDataBrowserItemNotFound = -4971;
constexpr OSStatus errDataBrowserPropertyNotFound = -4972;
constexpr OSStatus errDataBrowserInvalidPropertyPart = -4973;
constexpr OSStatus errDataBrowserPropertyNotSupported = -4979;

// What the list asks of the program for a text cell: the item-data callback sets the text.
typedef struct OpaqueDataBrowserItemDataRef* DataBrowserItemDataRef;
OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef itemData, CFStringRef text);
typedef OSStatus (*DataBrowserItemDataProcPtr)(ControlRef browser, DataBrowserItemID item,
                                               DataBrowserPropertyID property,
                                               DataBrowserItemDataRef itemData,
                                               Boolean setValue);
typedef UInt32 DataBrowserItemNotification;
enum : DataBrowserItemNotification {
    kDataBrowserContainerOpened = 1,
    kDataBrowserContainerClosed = 2,
    kDataBrowserItemSelected = 5,
    kDataBrowserItemDeselected = 6,
    kDataBrowserItemDoubleClicked = 7,
};
typedef void (*DataBrowserItemNotificationProcPtr)(ControlRef browser, DataBrowserItemID item,
                                                   DataBrowserItemNotification message);
typedef DataBrowserItemDataProcPtr DataBrowserItemDataUPP;
typedef DataBrowserItemNotificationProcPtr DataBrowserItemNotificationUPP;
inline DataBrowserItemDataUPP NewDataBrowserItemDataUPP(DataBrowserItemDataProcPtr p) { return p; }
inline DataBrowserItemNotificationUPP NewDataBrowserItemNotificationUPP(
    DataBrowserItemNotificationProcPtr p) {
    return p;
}
struct DataBrowserCallbacks {
    UInt32 version;
    DataBrowserItemDataUPP itemDataCallback;
    DataBrowserItemNotificationUPP itemNotificationCallback;
};
OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks);
OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks* callbacks);

// Rows that open and close: the item-data callback answers this property with
// SetDataBrowserItemDataBooleanValue for an item that has children. In the disclosure column a
// container's row shows a triangle and every row is indented by its depth; a press on the
// triangle opens or closes it. Opening tells the program kDataBrowserContainerOpened, which
// adds the children (AddDataBrowserItems with the container); closing removes every row below
// and tells it kDataBrowserContainerClosed.
constexpr DataBrowserPropertyID kDataBrowserItemIsContainerProperty = FOUR_CHAR_CODE("ctnr");
OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef itemData, Boolean value);
OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef browser,
                                                DataBrowserTableViewColumnID column,
                                                Boolean expandableRows);
OSStatus OpenDataBrowserContainer(ControlRef browser, DataBrowserItemID container);
OSStatus CloseDataBrowserContainer(ControlRef browser, DataBrowserItemID container);
Boolean IsDataBrowserContainerOpen(ControlRef browser, DataBrowserItemID container);

// Selection: one item at most, and never none once one was chosen, with these flags.
typedef UInt32 DataBrowserSelectionFlags;
enum : DataBrowserSelectionFlags {
    kDataBrowserSelectOnlyOne = 1 << 1,
    kDataBrowserNeverEmptySelectionSet = 1 << 6,
};
OSStatus SetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags flags);
typedef UInt32 DataBrowserSetOption;
enum : DataBrowserSetOption { kDataBrowserItemsAssign = 0 };
// The items become the selection; the program is not told (its own call).
OSStatus SetDataBrowserSelectedItems(ControlRef browser, UInt32 numItems,
                                     const DataBrowserItemID* items,
                                     DataBrowserSetOption operation);
// The first and last selected items in list order; kDataBrowserNoItem for both without one.
OSStatus GetDataBrowserSelectionAnchor(ControlRef browser, DataBrowserItemID* first,
                                       DataBrowserItemID* last);
Boolean IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item);
// Scrolls the list until the item's row shows whole.
OSStatus RevealDataBrowserItem(ControlRef browser, DataBrowserItemID item,
                               DataBrowserPropertyID property, Boolean centre);
// The items' texts are asked for again (none given: all of them).
OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, UInt32 numItems,
                                const DataBrowserItemID* items, DataBrowserPropertyID preSorted,
                                DataBrowserPropertyID property);

struct DataBrowserPropertyDesc {
    DataBrowserPropertyID propertyID;
    DataBrowserPropertyType propertyType;
    DataBrowserPropertyFlags propertyFlags;
};
struct DataBrowserListViewHeaderDesc {
    UInt32 version;
    UInt16 minimumWidth;
    UInt16 maximumWidth;
    SInt16 titleOffset;
    CFStringRef titleString;
    SInt16 initialOrder;
    ControlFontStyleRec btnFontStyle;
    ControlButtonContentInfo btnContentInfo;
};
struct DataBrowserListViewColumnDesc {
    DataBrowserPropertyDesc propertyDesc;
    DataBrowserListViewHeaderDesc headerBtnDesc;
};

// A custom column's callbacks: draw the item's cell in theRect; track a press at startPt in it.
typedef void (*DataBrowserDrawItemProcPtr)(ControlRef browser, DataBrowserItemID item,
                                           DataBrowserPropertyID property,
                                           DataBrowserItemState itemState, const Rect* theRect,
                                           SInt16 gdDepth, Boolean colorDevice);
typedef DataBrowserTrackingResult (*DataBrowserTrackingProcPtr)(
    ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
    const Rect* theRect, Point startPt, EventModifiers modifiers);
typedef DataBrowserDrawItemProcPtr DataBrowserDrawItemUPP;
typedef DataBrowserTrackingProcPtr DataBrowserTrackingUPP;
inline DataBrowserDrawItemUPP NewDataBrowserDrawItemUPP(DataBrowserDrawItemProcPtr p) { return p; }
inline DataBrowserTrackingUPP NewDataBrowserTrackingUPP(DataBrowserTrackingProcPtr p) { return p; }
inline void DisposeDataBrowserDrawItemUPP(DataBrowserDrawItemUPP) {}
inline void DisposeDataBrowserTrackingUPP(DataBrowserTrackingUPP) {}
struct DataBrowserCustomCallbacks {
    UInt32 version;
    DataBrowserDrawItemUPP drawItemCallback;
    DataBrowserTrackingUPP trackingCallback;
};
OSStatus InitDataBrowserCustomCallbacks(DataBrowserCustomCallbacks* callbacks);

OSStatus CreateDataBrowserControl(WindowRef window, const Rect* bounds,
                                  DataBrowserViewStyle style, ControlRef* out);
OSStatus SetDataBrowserCustomCallbacks(ControlRef browser,
                                       const DataBrowserCustomCallbacks* callbacks);
OSStatus AddDataBrowserListViewColumn(ControlRef browser, DataBrowserListViewColumnDesc* column,
                                      DataBrowserTableViewColumnIndex position);
OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef browser, UInt16 height);
OSStatus SetDataBrowserTableViewGeometry(ControlRef browser, Boolean variableWidthColumns,
                                         Boolean variableHeightRows);
OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef browser,
                                                 DataBrowserTableViewColumnID column,
                                                 UInt16 width);
OSStatus SetDataBrowserTableViewRowHeight(ControlRef browser, UInt16 height);
OSStatus GetDataBrowserTableViewRowHeight(ControlRef browser, UInt16* height);
OSStatus SetDataBrowserTableViewItemRowHeight(ControlRef browser, DataBrowserItemID item,
                                              UInt16 height);
// A frame and focus ring around the list (kControlDataBrowserIncludesFrameAndFocusTag, Boolean).
constexpr ResType kControlDataBrowserIncludesFrameAndFocusTag = FOUR_CHAR_CODE("brdr");
OSStatus SetDataBrowserHasScrollBars(ControlRef browser, Boolean horizontal, Boolean vertical);
OSStatus GetDataBrowserHasScrollBars(ControlRef browser, Boolean* horizontal, Boolean* vertical);
// The pixels scrolled from the top and from the left, kept within what the rows need.
OSStatus SetDataBrowserScrollPosition(ControlRef browser, UInt32 top, UInt32 left);
OSStatus GetDataBrowserScrollPosition(ControlRef browser, UInt32* top, UInt32* left);
// Items of the list (container kDataBrowserNoItem), or rows below a listed container, after
// the rows it already has; none given (null or 0) removes them all. Removing an item removes
// the rows below it too.
OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, UInt32 numItems,
                             const DataBrowserItemID* items, DataBrowserPropertyID presorted);
OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                                UInt32 numItems, const DataBrowserItemID* items,
                                DataBrowserPropertyID presorted);
// With kDataBrowserItemIsSelected, the selected items alone.
OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container,
                                 Boolean recurse, DataBrowserItemState state, UInt32* numItems);
// The rectangle of an item's cell, local to the window (empty when it is scrolled out).
OSStatus GetDataBrowserItemPartBounds(ControlRef browser, DataBrowserItemID item,
                                      DataBrowserPropertyID property, OSType part, Rect* bounds);
