/*
 * Accepts pictures dragged from one document window to another and turns them into layers. The
 * Drag Manager calls the tracking handler while the drag moves, which decides acceptance and keeps
 * the highlight, and the receive handler on release, which finds the edit area and hands over to
 * drop_pictures_on. Both sides rest on valid_edit_win_drag: the drop asks it again and does not
 * read g_state, which belongs to tracking.
 */
#include "window/document/DocDrop.h"

#include "document/canvas/Canvas.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "window/document/EditArea.h"
#include "window/document/LayerCopy.h"
#include "window/document/SavePortHelper.h"
#include "window/frame/DocWindow.h"

namespace {

// Carried from one tracking call to the next; in_content is true exactly while the highlight is
// shown.
EditWinDragState g_state;

DragAttributes attributes_of(DragRef drag) {
    DragAttributes a = 0;
    GetDragAttributes(drag, &a);
    return a;
}

// Asking for the size is enough to learn whether the item has the flavor; no data is fetched.
bool has_flavor(DragRef drag, DragItemRef item, FlavorType type) {
    Size size = 0;
    return GetFlavorDataSize(drag, item, type, &size) == noErr;
}

// A picture counts when it comes from another window than the one it is over.
bool picture_from_elsewhere(DragAttributes a) {
    return (a & kDragHasLeftSenderWindow) && !(a & kDragInsideSenderWindow);
}

// May be called at any time: without a highlight showing it does nothing but leave the flag false.
void hide_hilite(DragRef drag) {
    if (g_state.in_content) HideDragHilite(drag);
    g_state.in_content = false;
}

// The picture of one item as a layer; null when it cannot be read or made.
layer* picture_layer(DragRef drag, DragItemRef item) {
    Size size = 0;
    // The size is checked before memory is asked for, so an empty or oversized picture costs no
    // allocation.
    if (GetFlavorDataSize(drag, item, kPictureFlavor, &size) != noErr || size <= 0 ||
        size > kLargestDroppedPictureBytes)
        return nullptr;
    Handle h = NewHandle(size);
    if (!h) return nullptr;
    Size got = size;
    layer* l = nullptr;
    // Fewer bytes than announced count as a failure, so a cut-off picture is not converted.
    if (GetFlavorData(drag, item, kPictureFlavor, *h, &got, 0) == noErr && got == size)
        l = convert_PICT_to_floater(reinterpret_cast<PicHandle>(h));
    // The handle is released whether or not a layer was made, so the layer must not depend on it.
    DisposeHandle(h);
    return l;
}

// The new layer's centre on the picture point (halves truncated towards zero).
void centre_on(layer* l, Point p) {
    const short w = short(l->bounds.right - l->bounds.left), ht = short(l->bounds.bottom - l->bounds.top);
    // Bounds from 10 to 61 are 51 wide, and 51 / 2 gives 25; for p.h = 100, dh is 100 - 10 - 25 =
    // 65 and the layer ends at 75 to 126. The origin and the bounds move by the same amounts to
    // stay in step.
    const short dh = short(p.h - l->bounds.left - w / 2), dv = short(p.v - l->bounds.top - ht / 2);
    l->origin_h = short(l->origin_h + dh);
    l->origin_v = short(l->origin_v + dv);
    OffsetRect(&l->bounds, dh, dv);
    normalize_layer_border(l);
}

}  // namespace

const EditWinDragState& edit_win_drag_state() { return g_state; }

bool IsValidEditWinDrag(DragRef drag) { return valid_edit_win_drag(drag, attributes_of(drag)); }

// A drag without items is refused, and one unsuitable item refuses the whole drag. Layers must
// come from this application, pictures from another window. Items are numbered from 1.
bool valid_edit_win_drag(DragRef drag, DragAttributes a) {
    UInt16 items = 0;
    if (CountDragItems(drag, &items) != noErr || !items) return false;
    for (UInt16 i = 1; i <= items; ++i) {
        DragItemRef item = 0;
        if (GetDragItemReferenceNumber(drag, i, &item) != noErr) return false;
        const bool layers = has_flavor(drag, item, kLayerFlavor) && (a & kDragInsideSenderApplication);
        const bool picture = has_flavor(drag, item, kPictureFlavor) && picture_from_elsewhere(a);
        if (!layers && !picture) return false;
    }
    return true;
}

OSErr EditWinTrackingHandler(DragTrackingMessage message, WindowRef window, void*, DragRef drag) {
    SavePortHelper port(window);
    switch (message) {
        case kDragTrackingEnterHandler: g_state.accept = IsValidEditWinDrag(drag); break;
        case kDragTrackingEnterWindow:
            g_state.accept = IsValidEditWinDrag(drag);
            // Entering a window starts with no highlight, whatever the last window left in the
            // flag.
            g_state.in_content = false;
            break;
        case kDragTrackingInWindow: {
            // Acceptance hangs on where the drag is, so it is asked again as it moves.
            g_state.accept = IsValidEditWinDrag(drag);
            // A drag that has not yet left its own window gets no highlight, even when it is
            // acceptable.
            if (!g_state.accept || !(attributes_of(drag) & kDragHasLeftSenderWindow)) {
                hide_hilite(drag);
                break;
            }
            Point mouse{0, 0};
            GetDragMouse(drag, &mouse, nullptr);
            GlobalToLocal(&mouse);
            Rect bounds;
            GetPortBounds(GetWindowPort(window), &bounds);
            if (PtInRect(mouse, &bounds)) {
                // Shown on the first move inside the port and not again until it has been hidden.
                if (!g_state.in_content) {
                    RgnHandle r = NewRgn();
                    RectRgn(r, &bounds);
                    ShowDragHilite(drag, r, true);
                    DisposeRgn(r);
                    g_state.in_content = true;
                }
            } else {
                hide_hilite(drag);
            }
            break;
        }
        case kDragTrackingLeaveWindow:
        case kDragTrackingLeaveHandler: hide_hilite(drag); break;
        default: break;
    }
    return noErr;
}

OSErr EditWinReceiveDropHandler(WindowRef window, void*, DragRef drag) {
    LmvrEditArea* area = LmvrEditArea::GetFromWindow(window);
    if (!area || !area->GetCanvas()) return dragNotAcceptedErr;
    SavePortHelper port(window);
    Point at{0, 0};
    // The position is global; drop_pictures_on converts it with the port set here.
    GetDragMouse(drag, &at, nullptr);
    return drop_pictures_on(area, drag, attributes_of(drag), at);
}

OSErr drop_pictures_on(LmvrEditArea* area, DragRef drag, DragAttributes a, Point global) {
    canvas* d = area ? area->GetCanvas() : nullptr;
    if (!d) return dragNotAcceptedErr;
    // A drag mixing a picture with anything the window cannot take is refused whole.
    if (!valid_edit_win_drag(drag, a)) return dragNotAcceptedErr;
    // Two conversions: from global to window coordinates by the current port, then to the picture
    // point by the area, which knows how the picture is shown. All the drop's layers are centred
    // on this one point.
    Point at = global;
    GlobalToLocal(&at);
    Point picturePoint = at;
    area->window_point_to_picture_point(&at, &picturePoint);
    UInt16 items = 0;
    CountDragItems(drag, &items);
    bool any = false;
    // The whole view is drawn again, the layers deselected for the drop losing their marks, and
    // the layer adjuster and lists follow; earlier items' layers stay when a later one fails.
    auto dropped = [&] {
        // Without a new layer the document is unchanged, so nothing is redrawn or announced.
        if (!any) return;
        d->Invalidate();
        if (doc_window_services().layer_dropped) doc_window_services().layer_dropped(d);
    };
    for (UInt16 i = 1; i <= items; ++i) {
        DragItemRef item = 0;
        // Layer items pass the check above but are skipped here, so a drag of layers alone returns
        // noErr and changes nothing.
        if (GetDragItemReferenceNumber(drag, i, &item) != noErr || !has_flavor(drag, item, kPictureFlavor) ||
            !picture_from_elsewhere(a))
            continue;
        layer* l = picture_layer(drag, item);
        // If the third of four pictures fails, the first two stay and are drawn, and the fourth is
        // never read.
        if (!l) {
            dropped();
            return dragNotAcceptedErr;
        }
        // Runs only once a layer has been made, so a picture that cannot be read does not disturb
        // the document's layers. The new layer is centred and named before the document takes it
        // in.
        prepare_to_take_in_layers(d);
        centre_on(l, picturePoint);
        name_this_layer(l, d);
        take_in_layer(d, l);
        any = true;
    }
    dropped();
    return noErr;
}

OSErr FloaterPalTrackingHandler(DragTrackingMessage, WindowRef, void*, DragRef) { return noErr; }

// Asks only about the first item, and only for the size of its layer data: the result tells
// whether that flavor is there, and no data is read.
OSErr FloaterPalReceiveDropHandler(WindowRef, void*, DragRef drag) {
    DragItemRef item = 0;
    Size size = 0;
    OSErr e = GetDragItemReferenceNumber(drag, 1, &item);
    if (e == noErr) e = GetFlavorDataSize(drag, item, kLayerFlavor, &size);
    return e;
}

void install_edit_win_drag_handlers(WindowRef window, void* refCon) {
    InstallTrackingHandler(EditWinTrackingHandler, window, refCon);
    InstallReceiveHandler(EditWinReceiveDropHandler, window, refCon);
}

// The Drag Manager finds a handler by its function and window, so both must be the ones used at
// installation.
void remove_edit_win_drag_handlers(WindowRef window) {
    RemoveTrackingHandler(EditWinTrackingHandler, window);
    RemoveReceiveHandler(EditWinReceiveDropHandler, window);
}
