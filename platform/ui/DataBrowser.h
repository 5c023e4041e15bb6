// The list view of a data browser: rows of items (numbers the program gives) in one or more
// custom columns the program draws and tracks itself through callbacks, with fixed row heights,
// a vertical scroll bar on request and a scroll position. Rows are drawn with the port set to
// the window's and clipped to the list; the row's rectangle is local to that port.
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
constexpr DataBrowserItemID kDataBrowserNoItem = 0;
enum : DataBrowserItemState { kDataBrowserItemNoState = 0, kDataBrowserItemIsSelected = 1 };
enum : DataBrowserPropertyFlags {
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
// Items of the list (container kDataBrowserNoItem); none given (null or 0) removes them all.
OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, UInt32 numItems,
                             const DataBrowserItemID* items, DataBrowserPropertyID presorted);
OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container,
                                UInt32 numItems, const DataBrowserItemID* items,
                                DataBrowserPropertyID presorted);
OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container,
                                 Boolean recurse, DataBrowserItemState state, UInt32* numItems);
// The rectangle of an item's cell, local to the window (empty when it is scrolled out).
OSStatus GetDataBrowserItemPartBounds(ControlRef browser, DataBrowserItemID item,
                                      DataBrowserPropertyID property, OSType part, Rect* bounds);
