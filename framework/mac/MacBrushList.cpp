/*
 * Shows the brush variants as rows of a one-column data browser, each with a preview picture and a
 * name, and lets a row be clicked to choose it or dragged out. The variants themselves come from
 * the functions in drawer_brush_services, any of which may be absent. create builds the control
 * and stores the object in the control's reference, through which the static toolbox callbacks
 * find their way back to drawRow and trackRow. A change of the short data source rebuilds all
 * rows. Rows are numbered from 1 and variants from 0, so each callback takes 1 off.
 */
#include "framework/mac/MacBrushList.h"

#include <cstdlib>
#include <vector>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/DrawerDrag.h"
#include "framework/mac/EventHandler.h"
#include "platform/cf/CFBase.h"
#include "platform/dnd/Drag.h"
#include "platform/qd/QDText.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

ObjectCreator<BrushList> gBrushListCreator("brushlist");

// One side length for the preview in the row, the picture carried by a drag and the indent of the
// name, so a change here moves all three.
constexpr int kIconSide = 30;
// The name's font where the drawer's own is not installed, at 12 points.
constexpr short kNameFont = 21;
constexpr short kNameSize = 12;

// The reference holds what create stored. A reference of 0 gives null, and the callbacks then do
// nothing.
BrushList* owner_of(ControlRef browser) {
    return browser ? reinterpret_cast<BrushList*>(GetControlReference(browser)) : nullptr;
}

void tell_drag(const char* stage) {
    IFrameworkObject::Attributes arguments;
    arguments[Messages::kDrawer_Drag] = stage;
    ItemFactory::instance()->notify(Messages::kDrawer_Drag, arguments);
}

}  // namespace

BrushList::~BrushList() {
    if (mControl) {
        // The reference is cleared first, so a callback that comes while the control is being
        // disposed of finds no list instead of one half destroyed.
        SetControlReference(mControl, 0);
        DisposeControl(mControl);
    }
    mControl = nullptr;
}

void BrushList::create() {
    onParentSizeChanged();
    auto* parent = dynamic_cast<IMacObject*>(mParent);
    WindowRef window = parent ? parent->getWindowRef() : nullptr;
    // The Rect takes top, left, bottom, right: x 10, y 20, width 200 and height 300 give {20, 10,
    // 320, 210}. The size must be settled by then, hence onParentSizeChanged before it.
    const ::Rect bounds{short(mY), short(mX), short(mY + mHeight), short(mX + mWidth)};
    if (!window ||
        CreateDataBrowserControl(window, &bounds, kDataBrowserListView, &mControl) != noErr)
        mControl = nullptr;
    if (mControl) {
        InstallDataBrowserCallbacks();
        SetAutomaticControlDragTrackingEnabledForWindow(window, true);
        ConfigureDataBrowser();
        SetControlReference(mControl, long(reinterpret_cast<intptr_t>(this)));
    }
    Object::create();
    // parent needs no test of its own: mControl is set only when a window was found, and that came
    // from parent.
    if (mControl && parent->getControlRef()) EmbedControl(mControl, parent->getControlRef());
    // The rows of the source as it stands.
    if (getDataSource()) onSourceChanged(getDataSource());
}

void BrushList::InstallDataBrowserCallbacks() {
    DataBrowserCustomCallbacks callbacks;
    InitDataBrowserCustomCallbacks(&callbacks);
    // The toolbox calls plain functions, so these two are static members that look up their object
    // through owner_of.
    callbacks.drawItemCallback = NewDataBrowserDrawItemUPP(MyDrawBrowserItemData);
    callbacks.trackingCallback = NewDataBrowserTrackingUPP(MyTrackingBrowserItemData);
    SetDataBrowserCustomCallbacks(mControl, &callbacks);
}

void BrushList::ConfigureDataBrowser() {
    SetDataBrowserListViewHeaderBtnHeight(mControl, 0);
    const Boolean frame = false;
    SetControlData(mControl, kControlEntireControl, kControlDataBrowserIncludesFrameAndFocusTag,
                   sizeof frame, &frame);
    DataBrowserListViewColumnDesc column{};
    column.propertyDesc.propertyID = kColumn;
    // The custom type makes the browser leave the cell's content to the draw and tracking
    // callbacks.
    column.propertyDesc.propertyType = kDataBrowserCustomType;
    column.propertyDesc.propertyFlags = kDataBrowserListViewDefaultColumnFlags;
    column.headerBtnDesc.version = 0;
    // Equal minimum and maximum widths pin the column to the width of the list.
    column.headerBtnDesc.minimumWidth = UInt16(mWidth);
    column.headerBtnDesc.maximumWidth = UInt16(mWidth);
    column.headerBtnDesc.titleOffset = 0;
    AddDataBrowserListViewColumn(mControl, &column, 0);
    SetDataBrowserTableViewGeometry(mControl, false, false);
    SetDataBrowserTableViewNamedColumnWidth(mControl, kColumn, UInt16(mWidth));
    if (mCellHeight > 0) SetDataBrowserTableViewRowHeight(mControl, UInt16(mCellHeight));
}

// Ten rows of 40 in a height of 400 get the bar, nine do not. The product is made in long, so a
// long list cannot overflow a short.
void BrushList::updateScrollBar(UInt32 count) {
    // The comparison counts a list that exactly fills the height as needing the bar.
    SetDataBrowserHasScrollBars(mControl, false,
                                long(count) * UInt16(mCellHeight) >= mHeight);
}

void BrushList::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    // The base class has stored the new geometry by now, so the members are read here, not the
    // arguments.
    SizeControl(mControl, short(mWidth), short(mHeight));
    MoveControl(mControl, short(mX), short(mY));
    UInt32 count = 0;
    GetDataBrowserItemCount(mControl, kDataBrowserNoItem, false, kDataBrowserItemNoState, &count);
    // Whether the bar is needed depends on the height, so it is decided again after a resize; an
    // empty list leaves it as it is.
    if (count > 0) updateScrollBar(count);
}

void BrushList::onSourceChanged(const IDataSource* source) {
    // The value of the source is not used here: a change in it only triggers the rebuild, and
    // sources of other types are ignored.
    if (dynamic_cast<const DataSource<short>*>(source)) fill();
}

void BrushList::fill() {
    if (!mControl) return;
    // The old rows go first, since the new ones reuse the same numbers.
    RemoveDataBrowserItems(mControl, kDataBrowserNoItem, 0, nullptr, 0);
    auto count_of = drawer_brush_services().variant_count;
    const short count = count_of ? count_of() : 0;
    if (count > 0) {
        updateScrollBar(UInt32(count));
        SetDataBrowserScrollPosition(mControl, 0, 0);
        std::vector<DataBrowserItemID> rows(static_cast<size_t>(count));
        // Three variants become rows 1, 2 and 3. Row 0 cannot be used, because that number is
        // kDataBrowserNoItem.
        for (short i = 0; i < count; ++i) rows[size_t(i)] = DataBrowserItemID(i + 1);
        AddDataBrowserItems(mControl, kDataBrowserNoItem, UInt32(count), rows.data(), 0);
        for (DataBrowserItemID row : rows)
            SetDataBrowserTableViewItemRowHeight(mControl, row, UInt16(mCellHeight));
    }
    ShowControl(mControl);
}

// ---- rows

void BrushList::MyDrawBrowserItemData(ControlRef browser, DataBrowserItemID item,
                                      DataBrowserPropertyID, DataBrowserItemState,
                                      const ::Rect* rect, SInt16, Boolean) {
    if (BrushList* list = owner_of(browser); list && rect) list->drawRow(item, *rect);
}

void BrushList::drawRow(DataBrowserItemID item, const ::Rect& rect) {
    const DrawerBrushServices& s = drawer_brush_services();
    const short index = short(item) - 1;
    Str255 key, name;
    // Nothing is drawn for a row whose variant is no longer known, so the calls below can rely on
    // the index.
    if (!s.variant_entry || !s.variant_entry(index, key, name)) return;
    GrafPtr port = CurrentPort();
    ::Rect portBounds;
    GetPortBounds(port, &portBounds);
    CGContextRef c = nullptr;
    if (QDBeginCGContext(port, &c) == noErr && c) {
        const CGFloat H = CGFloat(portBounds.bottom - portBounds.top);
        // QuickDraw counts down from the top and Core Graphics up from the bottom. In a port 400
        // high, a row at 100 has its top at 300, and the preview covers 267 to 297, 3 below the
        // row's top.
        const CGFloat x = CGFloat(rect.left), top = H - CGFloat(rect.top);
        long pw = 0, ph = 0;
        // The mark of the current variant is drawn before the preview, so the preview lies on top
        // of it. It starts 3 further left and 3 higher, which lets it show as a border.
        if (s.is_current_variant && s.is_current_variant(index) &&
            picture_size(getSelectionPicture(), &pw, &ph))
            if (CGImageRef mark = picture_image(getSelectionPicture()))
                CGContextDrawImage(c, CGRectMake(x - 3, top - CGFloat(ph), CGFloat(pw), CGFloat(ph)),
                                   mark);
        const std::vector<UInt32>* icon = s.variant_icon ? s.variant_icon(index) : nullptr;
        if (CGImageRef preview = icon ? image_of_pixels(*icon, kIconSide) : nullptr) {
            CGContextDrawImage(c, CGRectMake(x, top - kIconSide - 3, kIconSide, kIconSide), preview);
            CGImageRelease(preview);
        }
        CGContextFlush(c);
        // The context has to be given back before the name is drawn, since that text goes through
        // QuickDraw on the same port.
        QDEndCGContext(port, &c);
    }
    // The name beside the preview, its box lowered by the offset.
    ::Rect box = rect;
    box.left = short(box.left + kIconSide + 6);
    box.top = short(box.top + mTextOffsetY - 3);
    // The name is a Pascal string: its first byte is the length and the characters follow it.
    const std::wstring text = std::wstring(name + 1, name + 1 + name[0]);
    if (CFStringRef title = CFStringCreateWithWideString(text)) {
        TextFont(kNameFont);
        TextSize(kNameSize);
        DrawThemeTextBox(title, kThemeCurrentPortFont, kThemeStateActive, true, &box, teFlushLeft,
                         nullptr);
        // Font and size belong to the port, which others draw into as well, so they are set back
        // to the defaults.
        TextFont(0);
        TextSize(0);
        CFRelease(title);
    }
}

DataBrowserTrackingResult BrushList::MyTrackingBrowserItemData(ControlRef browser,
                                                               DataBrowserItemID item,
                                                               DataBrowserPropertyID,
                                                               const ::Rect*, ::Point start,
                                                               EventModifiers modifiers) {
    if (BrushList* list = owner_of(browser)) list->trackRow(item, start, modifiers);
    return kDataBrowserContentHit;
}

void BrushList::trackRow(DataBrowserItemID item, ::Point start, EventModifiers modifiers) {
    // Follows the mouse until the press turns out to be a click or a drag, and returns only then.
    // A row is chosen unless a drag was carried out.
    const short index = short(item) - 1;
    // Measured from the press itself: the mouse may have moved on since it was queued.
    bool dragged = false;
    for (;;) {
        ::Point at;
        MouseTrackingResult result = kMouseTrackingMouseUp;
        if (TrackMouseLocation(nullptr, &at, &result) != noErr) break;
        if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
        // Either direction is enough, and the distance must exceed the threshold: with a threshold
        // of 5, a move of 5 is still a click and one of 6 starts the drag.
        if (std::abs(at.h - start.h) <= kDragThreshold && std::abs(at.v - start.v) <= kDragThreshold)
            continue;
        // "start" and "end" are sent as a pair even when the variant yields no drag data, so a
        // listener that reacts to the first also gets the second.
        tell_drag("start");
        Mac_DrawerDragData data;
        if (data.FillFromBrushList(index)) {
            auto icon_of = drawer_brush_services().variant_icon;
            const std::vector<UInt32>* icon = icon_of ? icon_of(index) : nullptr;
            CGImageRef image = icon ? image_of_pixels(*icon, kIconSide) : nullptr;
            dragged = DoDrawerDragDrop(data, image, &start, &modifiers, true);
            // The picture was made for this drag and is released after it; releasing null is
            // allowed, which covers a variant without an icon.
            CGImageRelease(image);
        }
        tell_drag("end");
        break;
    }
    if (!dragged) {
        if (auto choose = drawer_brush_services().choose_variant) choose(index);
    }
}

}  // namespace Vexlo::Lumivar::Framework::Mac
