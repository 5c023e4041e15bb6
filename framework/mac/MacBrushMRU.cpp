/*
 * Paints the drawer's column behind its brush buttons and handles drags into and out of the
 * favourites. For a drag coming in, onDragEnter checks the data and sets mAccepting, onDragWithin
 * moves the placeholder, and onDragLeave or onDragReceive clears both, so a drop counts only after
 * an accepted entry. A favourite going out runs through onDrag, which takes it off the tracker's
 * list, runs the drag and then puts the column's state back. Both directions share the drop point,
 * which the hit geometry reads. Positions are window coordinates with y downwards until onDraw
 * turns them over for Core Graphics.
 */
#include "framework/mac/MacBrushMRU.h"

#include <algorithm>
#include <vector>

#include "framework/FrameworkServices.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

ObjectCreator<Brush_MRU> gBrushMRUCreator("brush-mru");

// The side, in pixels, of the previews and of the image that follows a dragged brush.
constexpr int kIconSide = 30;

// The control's reference holds the object. The destructor sets it to 0 before disposing of the
// pane, so a draw arriving in between finds nothing to call.
void draw_pane(ControlRef control, ControlPartCode) {
    if (auto* column = reinterpret_cast<Brush_MRU*>(GetControlReference(control))) column->onDraw();
}

// Reads the low byte alone, and onDraw uses the result for red, green and blue alike, so the areas
// come out grey: 0x33 gives 51 / 255 = 0.2.
CGFloat component(unsigned long colour) { return CGFloat(colour & 0xFF) / 255.0; }

}  // namespace

// The ovals are full diameters, so an ovalWidth of 20 rounds with a radius of 10. The path starts
// on the right side above the lower corner, runs counterclockwise with y upwards and is closed;
// the caller begins the path and then strokes or fills it.
void CreateRoundedRectPath(CGContextRef c, CGRect r, CGFloat ovalWidth, CGFloat ovalHeight) {
    if (ovalWidth == 0 || ovalHeight == 0) {
        CGContextAddRect(c, r);
        return;
    }
    // Quarter ellipses by cubic curves.
    const CGFloat rx = ovalWidth / 2, ry = ovalHeight / 2, k = 0.5522847498;
    const CGFloat l = r.origin.x, b = r.origin.y, rt = l + r.size.width, t = b + r.size.height;
    CGContextMoveToPoint(c, rt, b + ry);
    CGContextAddLineToPoint(c, rt, t - ry);
    CGContextAddCurveToPoint(c, rt, t - ry + k * ry, rt - rx + k * rx, t, rt - rx, t);
    CGContextAddLineToPoint(c, l + rx, t);
    CGContextAddCurveToPoint(c, l + rx - k * rx, t, l, t - ry + k * ry, l, t - ry);
    CGContextAddLineToPoint(c, l, b + ry);
    CGContextAddCurveToPoint(c, l, b + ry - k * ry, l + rx - k * rx, b, l + rx, b);
    CGContextAddLineToPoint(c, rt - rx, b);
    CGContextAddCurveToPoint(c, rt - rx + k * rx, b, rt, b + ry - k * ry, rt, b + ry);
    CGContextClosePath(c);
}

Brush_MRU::~Brush_MRU() {
    // The buttons are embedded in the pane: they go first, then its handler and the pane.
    destroyButtons();
    removeControlEventHandler();
    if (mControl) {
        SetControlReference(mControl, 0);
        DisposeControl(mControl);
    }
    mControl = nullptr;
}

WindowRef Brush_MRU::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

void Brush_MRU::create() {
    WindowRef window = getWindowRef();
    // A Rect lists top, left, bottom, right, so y comes first: x 10, y 20, width 40 and height 300
    // give {20, 10, 320, 50}.
    const ::Rect bounds{short(mY), short(mX), short(mY + mHeight), short(mX + mWidth)};
    if (!window || CreateUserPaneControl(window, &bounds, kControlSupportsEmbedding, &mControl) != noErr) {
        mControl = nullptr;
        return;
    }
    // The draw procedure and the draw event both end in onDraw. The procedure finds this object
    // through the reference set below.
    ControlUserPaneDrawUPP paint = NewControlUserPaneDrawUPP(draw_pane);
    SetControlData(mControl, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof paint, &paint);
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    installControlEventHandler(1, &draw);
    SetControlReference(mControl, long(reinterpret_cast<intptr_t>(this)));
    SetControlVisibility(mControl, true, false);
    enableDragArea(true);
}

void Brush_MRU::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    // The pane follows the members, not the arguments, so it gets whatever place and size the base
    // call has settled on.
    SizeControl(mControl, short(mWidth), short(mHeight));
    MoveControl(mControl, short(mX), short(mY));
}

void Brush_MRU::invalidate() {
    WindowRef window = getWindowRef();
    if (!window || !IsWindowVisible(window)) return;
    const ::Rect r{short(mY), short(mX), short(mY + mHeight), short(mX + mWidth)};
    InvalWindowRect(window, &r);
}

OSStatus Brush_MRU::controlEventHandler(EventHandlerCallRef call, EventRef event) {
    // The drag area sees each event first and its status is passed on, except for a draw, which is
    // painted here and reported as handled.
    const OSStatus status = DragArea::controlEventHandler(call, event);
    if (GetEventClass(event) == kEventClassControl && GetEventKind(event) == kEventControlDraw) {
        onDraw();
        return noErr;
    }
    return status;
}

NativePicture* Brush_MRU::makePreview(const std::vector<UInt32>* pixels) {
    if (!pixels) return nullptr;
    CGImageRef image = image_of_pixels(*pixels, kIconSide);
    if (!image) return nullptr;
    NativePicture* picture = picture_from_image(image);
    // The image is this method's own reference and is let go once the picture has been made from
    // it.
    CGImageRelease(image);
    return picture;
}

// ---- hit geometry

::Point Brush_MRU::local(long x, long y, bool global) {
    ::Point p{short(y), short(x)};
    if (global) {
        if (WindowRef window = getWindowRef()) {
            // GlobalToLocal works on the current port, so the window's port is made current for
            // the call and the former one put back. Without a window the point stays global.
            GrafPtr saved = CurrentPort();
            SetPortWindowPort(window);
            GlobalToLocal(&p);
            SetPort(saved);
        }
    }
    return p;
}

bool Brush_MRU::pointInFavorites(long x, long y, bool global) {
    const ::Point p = local(x, y, global);
    // While a favourite is dragged out the add/remove button is not part of the favourites.
    const long band = mAddIcon ? 0 : mButtonSize + mGap;
    // The edges themselves are outside. With the column's bottom at 300, favourites 120 high,
    // buttons of 30 and a gap of 4, v runs from 181 to 299, or to 265 while the band is left out.
    return p.h > mX && p.h < mX + mWidth && p.v > mY + mHeight - favoritesHeight() &&
           p.v < mY + mHeight - band;
}

long Brush_MRU::indexInFavorites(long x, long y, bool global) {
    const ::Point p = local(x, y, global);
    // The distance below the favourites' top edge. The slots starting above the point are counted,
    // leaving out the placeholder's: with an inset of 4, a pitch of 34 and d at 80, slots 0, 1 and
    // 2 give 3, or 2 if the placeholder is one of them. A pitch of 0 would keep the loop from
    // ending.
    const long d = p.v - mY - mHeight + favoritesHeight();
    const long pitch = mButtonSize + mGap;
    long count = 0;
    if (pitch > 0)
        for (long pos = mYInset, slot = 0; pos < d; pos += pitch, ++slot)
            if (slot != mDropPoint) ++count;
    // Limited to the favourites shown; with none shown the result is 0.
    return std::max(0L, std::min(count, mFavoritesShown - 1));
}

// ---- drops on the favourites

Mac_DrawerDragData* Brush_MRU::getDrawerDragData(DragRef drag, ::Point* point) {
    // Filled in before the checks, so the caller has the mouse even when null is returned.
    if (point) GetDragMouse(drag, point, nullptr);
    // Only the drawer's own drags: the bytes of any other are not taken for a brush.
    if (!is_drawer_drag(drag)) return nullptr;
    UInt16 items = 0;
    if (CountDragItems(drag, &items) != noErr) return nullptr;
    const size_t wanted = DrawerDragData::flavorSize();
    // The Drag Manager numbers items and flavours from 1. One that cannot be read, has another
    // size or is refused by fromReceivedFlavor is passed over, and the search goes on.
    for (UInt16 i = 1; i <= items; ++i) {
        DragItemRef item = 0;
        UInt16 flavors = 0;
        if (GetDragItemReferenceNumber(drag, i, &item) != noErr ||
            CountDragItemFlavors(drag, item, &flavors) != noErr)
            continue;
        for (UInt16 f = 1; f <= flavors; ++f) {
            FlavorType type = 0;
            ::Size size = 0;
            if (GetFlavorType(drag, item, f, &type) != noErr || type != DrawerDragData::kFlavor ||
                GetFlavorDataSize(drag, item, type, &size) != noErr || size_t(size) != wanted)
                continue;
            std::vector<UInt8> bytes(wanted);
            if (GetFlavorData(drag, item, type, bytes.data(), &size, 0) != noErr) continue;
            auto* data = new Mac_DrawerDragData;
            if (data->fromReceivedFlavor(bytes.data(), size_t(size))) return data;
            delete data;
        }
    }
    return nullptr;
}

OSStatus Brush_MRU::onDragEnter(DragRef drag, bool& accept) {
    accept = false;
    Mac_DrawerDragData* data = getDrawerDragData(drag, nullptr);
    if (data && data->CheckUnique()) {
        accept = true;
        // Set before onDragWithin, which would otherwise treat the drag as refused. Calling it
        // here shows the placeholder on entry, without waiting for the mouse to move.
        mAccepting = true;
        delete data;
        onDragWithin(drag);
    } else {
        delete data;
        onDragLeave(drag);
    }
    return noErr;
}

OSStatus Brush_MRU::onDragWithin(DragRef drag) {
    ::Point mouse{0, 0};
    GetDragMouse(drag, &mouse, nullptr);
    // A refused drag shows no placeholder while it moves over the column.
    if (mAccepting && pointInFavorites(mouse.h, mouse.v, true)) {
        // The index leaves out the present placeholder's slot, so the gap it opened does not push
        // the next position further down.
        setDropPoint(indexInFavorites(mouse.h, mouse.v, true));
        if (mAddIcon) SetThemeCursor(kThemeCopyArrowCursor);
        redraw();
    } else {
        removeDropPoint();
        SetThemeCursor(kThemeArrowCursor);
        redraw();
    }
    return noErr;
}

OSStatus Brush_MRU::onDragLeave(DragRef) {
    mAccepting = false;
    removeDropPoint();
    SetThemeCursor(kThemeArrowCursor);
    redraw();
    return noErr;
}

OSStatus Brush_MRU::onDragReceive(DragRef drag) {
    ::Point mouse{0, 0};
    Mac_DrawerDragData* data = getDrawerDragData(drag, &mouse);
    OSStatus status = eventNotHandledErr;
    if (data && mAccepting && pointInFavorites(mouse.h, mouse.v, true)) {
        // Read while the placeholder is still in place, because indexInFavorites leaves out its
        // slot; removing it first could give another index.
        const long index = indexInFavorites(mouse.h, mouse.v, true);
        removeDropPoint();
        data->InsertToFavorites(int(index));
        status = noErr;
    }
    removeDropPoint();
    delete data;
    mAccepting = false;
    mDragging = false;
    SetThemeCursor(kThemeArrowCursor);
    return status;
}

// ---- a favourite dragged out

void Brush_MRU::onDrag(const Framework::Button* button) {
    const auto* user = button ? static_cast<const BrushTrackerIndex*>(button->getUserData()) : nullptr;
    const DrawerBrushServices& s = drawer_brush_services();
    // An index of 0 or less cannot be dragged out, and without a way to delete the brush nothing
    // starts.
    if (!mDrawerOpen || !user || user->index <= 0 || !s.tracker_exists ||
        !s.tracker_exists(user->list) || !s.tracker_delete)
        return;
    Mac_DrawerDragData data;
    if (!data.FillFromTrackerItem(user->list, (unsigned long)user->index)) return;
    // A brush whose library has no preview is dragged without an image.
    const std::vector<UInt32>* pixels =
        s.tracker_picture ? s.tracker_picture(user->list, (unsigned long)user->index) : nullptr;
    CGImageRef picture = pixels ? image_of_pixels(*pixels, kIconSide) : nullptr;
    // Copied because user points at the button's own data, which may not outlast the change to the
    // list. The drag data and the picture are also fetched before the deletion, while the index
    // still means this brush.
    const BrushTrackerIndex dragged = *user;
    mDragging = true;
    // Gone from the list before the drag: dropped back, it is inserted where it lands.
    s.tracker_delete(dragged.list, (unsigned long)dragged.index);
    // Tracker indices count from 1 and slots from 0, so the first favourite leaves its placeholder
    // in slot 0.
    if (dragged.index == 1) setDropPoint(0);
    setAddRemoveIconState(false);
    auto* hold = dynamic_cast<Mac::Button*>(getAddRemoveButton());
    if (hold) hold->SetButtonHold(true);
    redraw();
    DoDrawerDragDrop(data, picture, nullptr, nullptr, false);
    // Everything changed for the drag is undone once the call returns, and the picture is released
    // only then.
    setAddRemoveIconState(true);
    if (hold) hold->SetButtonHold(false);
    mDragging = false;
    removeDropPoint();
    if (picture) CGImageRelease(picture);
    redraw();
}

// ---- painting

void Brush_MRU::redraw() {
    // The areas are filled across the whole column, so the buttons have to be painted after them.
    onDraw();
    if (auto* b = dynamic_cast<Mac::Button*>(getAddRemoveButton())) b->redraw();
    for (Framework::Button* b : getButtons())
        if (auto* mac = dynamic_cast<Mac::Button*>(b); mac && mac->getVisibility()) mac->redraw();
}

void Brush_MRU::onDraw() {
    WindowRef window = getWindowRef();
    if (!window || !mControl) return;
    CGrafPtr port = GetWindowPort(window);
    ::Rect portBounds;
    GetPortBounds(port, &portBounds);
    CGContextRef c = nullptr;
    if (QDBeginCGContext(port, &c) != noErr || !c) return;
    // Core Graphics measures y from the bottom: in a port 600 high, a column at y 20 and 300 high
    // starts at 600 - 320 = 280.
    const CGFloat H = CGFloat(portBounds.bottom - portBounds.top);
    const CGRect bounds = CGRectMake(CGFloat(mX), H - CGFloat(mY + mHeight), CGFloat(mWidth),
                                     CGFloat(mHeight));
    // Passed as the ovals' diameter, so a column 40 wide gets r = 20 and corners of radius 10.
    const CGFloat r = 0.5 * std::min(bounds.size.width, bounds.size.height);
    CGContextSetGrayFillColor(c, 240.0 / 255.0, 1);
    // Cleared 2 beyond the column, since half of an outline lies outside its path; the 2.5 line of
    // a drag reaches 1.25 out and would otherwise leave traces.
    CGContextFillRect(c, CGRectInset(bounds, -2, -2));
    auto fill = [&](unsigned long colour) {
        CGContextSetRGBFillColor(c, component(colour), component(colour), component(colour), 1);
    };
    CGContextSetRGBStrokeColor(c, component(mOutlineColour), component(mOutlineColour),
                               component(mOutlineColour), 1);
    // The recent brushes' area from the top.
    const CGFloat recentHeight = CGFloat(std::max(0L, brushMRUHeight()));
    CGRect recent = CGRectMake(bounds.origin.x, bounds.origin.y + bounds.size.height - recentHeight,
                               bounds.size.width, recentHeight);
    CGContextSetLineWidth(c, 1);
    CGContextBeginPath(c);
    CreateRoundedRectPath(c, recent, r, r);
    CGContextStrokePath(c);
    CGContextBeginPath(c);
    CreateRoundedRectPath(c, CGRectInset(recent, 1, 1), r, r);
    fill(mClosedColour);
    CGContextFillPath(c);
    // The favourites' area at the bottom, outlined more strongly while a brush is dragged.
    CGRect favorites = CGRectMake(bounds.origin.x, bounds.origin.y, bounds.size.width,
                                  CGFloat(favoritesHeight()));
    CGFloat inset = 0;
    if (mDragging) {
        CGContextSetLineWidth(c, 2.5);
        inset = 2.5;
    } else if (mDrawerOpen) {
        CGContextSetLineWidth(c, 1.5);
        inset = 1;
    }
    CGContextBeginPath(c);
    CreateRoundedRectPath(c, favorites, r, r);
    CGContextStrokePath(c);
    CGContextBeginPath(c);
    // The fill draws back as the outline gets heavier: by 3.5 during a drag, 2 in an open drawer
    // and 1 otherwise.
    CreateRoundedRectPath(c, CGRectInset(favorites, inset + 1, inset + 1), r, r);
    fill(mCurrentColour);
    CGContextFillPath(c);
    CGContextFlush(c);
    QDEndCGContext(port, &c);
}

}  // namespace Vexlo::Lumivar::Framework::Mac
