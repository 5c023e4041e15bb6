/*
 * Keeps drags as lists of items with typed byte flavours and runs the mouse loop that delivers
 * them. A caller makes a drag, adds flavours and perhaps an image, then TrackDrag moves the image,
 * tells window handlers and controls of entering, moving and leaving, and offers the drop to a
 * control first and to the window's receive handler otherwise. Drag references are checked against
 * a set of live drags, while handlers, tracking settings and the single highlight are shared state
 * tied to windows, which DragForgetWindow clears for one window.
 */
#include "platform/dnd/Drag.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/WindowsInternal.h"

struct OpaqueDragRef {
    struct Flavor {
        FlavorType type;
        FlavorFlags flags;
        std::vector<UInt8> bytes;
    };
    struct Item {
        DragItemRef ref;
        std::vector<Flavor> flavors;
    };
    std::vector<Item> items;
    CGImageRef image = nullptr;
    HIPoint offset{0, 0};
    DragImageFlags imageFlags = kDragStandardTranslucency;
    DragBehaviors behaviors = kDragBehaviorZoomBackAnimation;
    Point mouse{0, 0};
    // Counts the TrackDrag calls running on this drag; DisposeDrag refuses while it is above zero,
    // because the loop and its image window still use the drag.
    int tracking = 0;
    // The window the drag started in, the one it is over, and whether it has left the first.
    WindowRef sender = nullptr;
    WindowRef over = nullptr;
    bool left_sender = false;
};

namespace {

// Holds the drags made and not yet disposed of. As a function-local static it is built at first
// use, whatever the order of static construction elsewhere.
std::set<DragRef>& drags() {
    static std::set<DragRef> d;
    return d;
}
std::set<WindowRef>& tracking_windows() {
    static std::set<WindowRef> w;
    return w;
}
// The lookup compares the pointer's value without reading through it, so it can be asked about a
// reference already disposed of.
bool valid(DragRef d) { return d && drags().count(d); }

// Pairs a window's handler with the reference value handed back to it on each call.
template <typename Handler>
struct Installed {
    Handler handler;
    void* refCon;
};
std::map<WindowRef, Installed<DragTrackingHandlerUPP>>& tracking_handlers() {
    static std::map<WindowRef, Installed<DragTrackingHandlerUPP>> h;
    return h;
}
std::map<WindowRef, Installed<DragReceiveHandlerUPP>>& receive_handlers() {
    static std::map<WindowRef, Installed<DragReceiveHandlerUPP>> h;
    return h;
}

// The one highlight shown, with the window it is drawn in.
struct Hilite {
    DragRef drag = nullptr;
    WindowRef window = nullptr;
    Rect frame{0, 0, 0, 0};
};
Hilite g_hilite;

// Runs f with the window's port current, the port before restored after.
template <typename F>
OSErr in_window_port(WindowRef w, F f) {
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(w);
    const OSErr e = f();
    SetPort(saved);
    return e;
}

// Does nothing for a window that has no tracking handler or is no longer valid. The handler's
// result is dropped, so a handler cannot stop the drag by returning an error.
void tell_window(WindowRef w, DragTrackingMessage message, DragRef d) {
    auto it = tracking_handlers().find(w);
    if (it == tracking_handlers().end() || !IsValidWindowPtr(w)) return;
    // Copied because the handler may remove or replace itself while it runs, which would erase or
    // change the map entry.
    const Installed<DragTrackingHandlerUPP> h = it->second;
    in_window_port(w, [&] { return h.handler(message, w, h.refCon, d); });
}

WindowRef window_under(Point global) {
    WindowRef w = nullptr;
    FindWindow(global, &w);
    return w && IsValidWindowPtr(w) ? w : nullptr;
}

// Items live in a vector, so a pointer returned here goes stale once another item is added.
OpaqueDragRef::Item* item_of(DragRef d, DragItemRef ref) {
    for (auto& i : d->items)
        if (i.ref == ref) return &i;
    return nullptr;
}
OpaqueDragRef::Flavor* flavor_of(OpaqueDragRef::Item* item, FlavorType type) {
    for (auto& f : item->flavors)
        if (f.type == type) return &f;
    return nullptr;
}

// The drag's image in a window of its own that takes no clicks, over everything.
struct ImageWindow {
    ImageWindow(DragRef d, Point at) : drag(d) {
        if (!d->image) return;
        // Bounds each side so that it fits a short: a 3000 by 100 image gets a 2048 by 100 window.
        const short width = short(std::min<size_t>(CGImageGetWidth(d->image), 2048));
        const short height = short(std::min<size_t>(CGImageGetHeight(d->image), 2048));
        Rect r{0, 0, height, width};
        OffsetRect(&r, Origin(at).h, Origin(at).v);
        if (CreateNewWindow(kOverlayWindowClass,
                            kWindowIgnoreClicksAttribute | kWindowNoShadowAttribute, &r,
                            &window) != noErr) {
            window = nullptr;
            return;
        }
        const Rect all{0, 0, height, width};
        // The picture is drawn and the alpha set before ShowWindow, so the window does not appear
        // empty first.
        DrawImageInPort(GetWindowPort(window), d->image, all);
        QDFlushPortBuffer(GetWindowPort(window), nullptr);
        if (d->imageFlags != kDragOpaqueTranslucency)
            SetWindowAlpha(window, d->imageFlags == kDragStandardTranslucency ? 0.65 : 0.8);
        ShowWindow(window);
    }
    ~ImageWindow() {
        // The validity test passes over a window that was disposed of while the drag ran.
        if (window && IsValidWindowPtr(window)) DisposeWindow(window);
    }
    // Each offset is truncated towards zero before it is added: with an offset of -7.9 and the
    // mouse at 100, the edge lies at 93.
    Point Origin(Point mouse) const {
        return Point{short(mouse.v + short(drag->offset.y)), short(mouse.h + short(drag->offset.x))};
    }
    void Follow(Point mouse) {
        if (!window || !IsValidWindowPtr(window)) return;
        const Point o = Origin(mouse);
        MoveWindow(window, o.h, o.v, false);
    }
    DragRef drag;
    WindowRef window = nullptr;
};

// Points at ImageWindow objects on the stacks of running TrackDrag calls. Each call pushes and
// erases its own, so with nested drags the last entry is the innermost.
std::vector<ImageWindow*>& shown_images() {
    static std::vector<ImageWindow*> s;
    return s;
}

// One of the control drag events; the handler's answer, and whether it would take the drop.
OSStatus send_drag_event(ControlRef c, UInt32 kind, DragRef d, bool* accepts) {
    EventRef e = nullptr;
    // When the event cannot be made, *accepts is left as the caller had it.
    if (CreateEvent(nullptr, kEventClassControl, kind, GetCurrentEventTime(), 0, &e) != noErr)
        return eventNotHandledErr;
    SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof c, &c);
    SetEventParameter(e, kEventParamDragRef, typeDragRef, sizeof d, &d);
    const OSStatus s = SendEventToEventTarget(e, GetControlEventTarget(c));
    if (accepts) {
        // Starts false so that a handler that leaves the parameter unset counts as declining the
        // drop.
        Boolean would = false;
        GetEventParameter(e, kEventParamControlWouldAcceptDrop, typeBoolean, nullptr,
                          sizeof would, nullptr, &would);
        *accepts = s == noErr && would;
    }
    ReleaseEvent(e);
    return s;
}

// The control under a global point that follows drags, in a window that lets it.
ControlRef target_at(Point global) {
    WindowRef w = nullptr;
    FindWindow(global, &w);
    if (!w || !tracking_windows().count(w)) return nullptr;
    // GlobalToLocal converts by the current port, so the window's port is made current for it and
    // the former one restored.
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(w);
    Point local = global;
    GlobalToLocal(&local);
    SetPort(saved);
    return DragTrackingControlAt(w, local);
}

// Handlers may dispose of the control they are told about.
bool alive(ControlRef c) { return c && GetControlEventTarget(c) != nullptr; }

}  // namespace

OSErr NewDrag(DragRef* drag) {
    if (!drag) return paramErr;
    *drag = new OpaqueDragRef;
    drags().insert(*drag);
    return noErr;
}

OSErr DisposeDrag(DragRef d) {
    if (!valid(d)) return badDragRefErr;
    if (d->tracking) return badDragRefErr;
    // Drops the highlight's reference to this drag before the drag is deleted, so that g_hilite
    // does not keep a dangling pointer.
    if (g_hilite.drag == d) g_hilite = Hilite{};
    if (d->image) CGImageRelease(d->image);
    drags().erase(d);
    delete d;
    return noErr;
}

OSErr AddDragItemFlavor(DragRef d, DragItemRef ref, FlavorType type, const void* data, Size size,
                        FlavorFlags flags) {
    if (!valid(d)) return badDragRefErr;
    // Null data is accepted only with size 0, which adds an empty flavour.
    if (size < 0 || (size && !data)) return paramErr;
    OpaqueDragRef::Item* item = item_of(d, ref);
    // The item is made before the duplicate test, but a new item has no flavours to clash with, so
    // a duplicate error does not leave an empty item behind.
    if (!item) {
        d->items.push_back(OpaqueDragRef::Item{ref, {}});
        item = &d->items.back();
    }
    if (flavor_of(item, type)) return duplicateFlavorErr;
    const UInt8* p = static_cast<const UInt8*>(data);
    item->flavors.push_back(
        OpaqueDragRef::Flavor{type, flags, std::vector<UInt8>(p, p + (data ? size : 0))});
    return noErr;
}

OSErr CountDragItems(DragRef d, UInt16* count) {
    if (!valid(d)) return badDragRefErr;
    if (!count) return paramErr;
    *count = UInt16(d->items.size());
    return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef d, UInt16 index, DragItemRef* ref) {
    if (!valid(d)) return badDragRefErr;
    if (!ref) return paramErr;
    // With three items, indexes 0 and 4 are refused and 3 reads items[2].
    if (index < 1 || index > d->items.size()) return badDragItemErr;
    *ref = d->items[index - 1].ref;
    return noErr;
}

OSErr CountDragItemFlavors(DragRef d, DragItemRef ref, UInt16* count) {
    if (!valid(d)) return badDragRefErr;
    OpaqueDragRef::Item* item = item_of(d, ref);
    if (!item) return badDragItemErr;
    if (!count) return paramErr;
    *count = UInt16(item->flavors.size());
    return noErr;
}

OSErr GetFlavorType(DragRef d, DragItemRef ref, UInt16 index, FlavorType* type) {
    if (!valid(d)) return badDragRefErr;
    OpaqueDragRef::Item* item = item_of(d, ref);
    if (!item) return badDragItemErr;
    if (!type) return paramErr;
    if (index < 1 || index > item->flavors.size()) return badDragFlavorErr;
    *type = item->flavors[index - 1].type;
    return noErr;
}

OSErr GetFlavorDataSize(DragRef d, DragItemRef ref, FlavorType type, Size* size) {
    if (!valid(d)) return badDragRefErr;
    OpaqueDragRef::Item* item = item_of(d, ref);
    if (!item) return badDragItemErr;
    OpaqueDragRef::Flavor* f = flavor_of(item, type);
    if (!f) return badDragFlavorErr;
    if (!size) return paramErr;
    *size = Size(f->bytes.size());
    return noErr;
}

OSErr GetFlavorData(DragRef d, DragItemRef ref, FlavorType type, void* data, Size* size,
                    UInt32 offset) {
    if (!valid(d)) return badDragRefErr;
    OpaqueDragRef::Item* item = item_of(d, ref);
    if (!item) return badDragItemErr;
    OpaqueDragRef::Flavor* f = flavor_of(item, type);
    if (!f) return badDragFlavorErr;
    if (!size || *size < 0 || (*size && !data)) return paramErr;
    // An offset equal to the size is allowed and copies nothing; a larger one would make the
    // unsigned subtraction below wrap round.
    if (offset > f->bytes.size()) return cantGetFlavorErr;
    // With 10 bytes held, offset 4 and *size 100, n is 6.
    const size_t n = std::min<size_t>(size_t(*size), f->bytes.size() - offset);
    if (n) std::memcpy(data, f->bytes.data() + offset, n);
    *size = Size(n);
    return noErr;
}

// The picture is drawn once, as TrackDrag starts, so an image or flags set during tracking do not
// change the window shown. A new offset does take effect, at the next move.
OSStatus SetDragImageWithCGImage(DragRef d, CGImageRef image, const HIPoint* offset,
                                 DragImageFlags flags) {
    if (!valid(d)) return badDragRefErr;
    // Retained before the old image is released, so that setting the image the drag already holds
    // cannot free it in between.
    if (image) CGImageRetain(image);
    if (d->image) CGImageRelease(d->image);
    d->image = image;
    d->offset = offset ? *offset : HIPoint{0, 0};
    d->imageFlags = flags;
    return noErr;
}

OSErr ChangeDragBehaviors(DragRef d, DragBehaviors set, DragBehaviors clear) {
    if (!valid(d)) return badDragRefErr;
    // Clearing comes last, so a bit given in both set and clear ends up clear.
    d->behaviors = (d->behaviors | set) & ~clear;
    return noErr;
}

OSErr GetDragBehaviors(DragRef d, DragBehaviors* behaviors) {
    if (!valid(d)) return badDragRefErr;
    if (!behaviors) return paramErr;
    *behaviors = d->behaviors;
    return noErr;
}

// The point reads 0, 0 until the drag is first tracked, and keeps its last position afterwards.
OSErr GetDragMouse(DragRef d, Point* mouse, Point* pinned) {
    if (!valid(d)) return badDragRefErr;
    if (mouse) *mouse = d->mouse;
    if (pinned) *pinned = d->mouse;
    return noErr;
}

// Takes one step at the press point, loops until release or cancel, then settles the control, the
// window and the clean-up in that order. The lambdas share over and accepts, the control being
// followed and its answer.
OSErr TrackDrag(DragRef d, const EventRecord* event, RgnHandle) {
    if (!valid(d)) return badDragRefErr;
    if (!event) return paramErr;
    if (d->items.empty()) return badDragItemErr;
    ++d->tracking;
    d->mouse = event->where;
    d->sender = window_under(d->mouse);
    d->over = nullptr;
    d->left_sender = false;
    ImageWindow image(d, d->mouse);
    shown_images().push_back(&image);
    ControlRef over = nullptr;
    bool accepts = false;
    // The window handlers hear the window under the pointer change, then the move over it.
    auto leave_window = [&] {
        // Cleared before the messages go out, so a handler that asks for the attributes while
        // being left is not told the drag is still inside its window.
        WindowRef was = d->over;
        d->over = nullptr;
        if (was && IsValidWindowPtr(was)) {
            tell_window(was, kDragTrackingLeaveWindow, d);
            tell_window(was, kDragTrackingLeaveHandler, d);
        }
    };
    auto window_step = [&](Point at) {
        WindowRef now = window_under(at);
        // A window disposed of since the last step is dropped here and gets no leave messages.
        if (d->over && !IsValidWindowPtr(d->over)) d->over = nullptr;
        if (now != d->over) {
            // Leaving the sender is heard as having left it.
            if (now != d->sender) d->left_sender = true;
            leave_window();
            d->over = now;
            if (now) {
                tell_window(now, kDragTrackingEnterHandler, d);
                tell_window(now, kDragTrackingEnterWindow, d);
            }
        }
        // Also runs on the step that enters, so a new window hears enter handler, enter window and
        // in window in a row.
        if (d->over) tell_window(d->over, kDragTrackingInWindow, d);
    };
    auto step = [&](Point at) {
        d->mouse = at;
        image.Follow(at);
        window_step(at);
        // Looked up after the window handlers have run, since they may have changed what lies
        // under the pointer.
        ControlRef now = target_at(at);
        // A control disposed of by a handler is forgotten before the comparison, so no leave event
        // is sent to it.
        if (over && !alive(over)) over = nullptr;
        if (now != over) {
            if (over) send_drag_event(over, kEventControlDragLeave, d, nullptr);
            over = now;
            // Keeps the previous control's answer from counting when there is no new control or
            // its enter event cannot be made.
            accepts = false;
            if (over) send_drag_event(over, kEventControlDragEnter, d, &accepts);
        } else if (over) {
            // The answer given on entry stands: within events do not ask again, so moving about
            // inside a control does not change whether it is offered the drop.
            send_drag_event(over, kEventControlDragWithin, d, nullptr);
        }
    };
    // Handlers hear the drag at the press point before the first wait, even if the release follows
    // at once.
    step(d->mouse);
    bool cancelled = false;
    for (;;) {
        // Points come local to the current port; the drag works in global ones.
        GrafPtr port = CurrentPort();
        Point p;
        MouseTrackingResult r;
        TrackMouseLocation(port, &p, &r);
        if (port) LocalToGlobal(&p);
        // A cancel leaves d->mouse at the last step's point, not at p.
        if (r == kMouseTrackingUserCancelled) {
            cancelled = true;
            break;
        }
        if (r == kMouseTrackingMouseUp) {
            d->mouse = p;
            // A further step is taken only when the release lies over another control or window
            // than the last step did, so that the drop goes to what is under the release point.
            if (target_at(p) != over || window_under(p) != d->over) step(p);
            break;
        }
        step(p);
    }
    bool received = false;
    bool control_took = false;
    // Tested again because handlers in the last step may have disposed of the control. One still
    // alive hears either receive or leave, not both.
    if (over && alive(over)) {
        if (accepts && !cancelled) {
            // Set before the result is known: if the control's receive event fails, the window's
            // handler is still not asked and the drag ends as not accepted.
            control_took = true;
            received = send_drag_event(over, kEventControlDragReceive, d, nullptr) == noErr;
        } else {
            send_drag_event(over, kEventControlDragLeave, d, nullptr);
        }
    }
    // The window under the release is told the drag has gone before it is asked to take it.
    WindowRef dropped_on = d->over;
    // Clears d->over, which is why dropped_on was saved first. It runs after a cancel too, so the
    // window hears the drag go either way.
    leave_window();
    if (!cancelled && !control_took && dropped_on && IsValidWindowPtr(dropped_on)) {
        auto it = receive_handlers().find(dropped_on);
        if (it != receive_handlers().end()) {
            const Installed<DragReceiveHandlerUPP> h = it->second;
            // Set again for the call, so that GetDragAttributes can report kDragInsideSenderWindow
            // for a drop back in the sender.
            d->over = dropped_on;
            received = in_window_port(dropped_on, [&] { return h.handler(dropped_on, h.refCon, d); }) == noErr;
            d->over = nullptr;
        }
    }
    // Takes down a highlight that a handler left showing.
    if (g_hilite.drag == d) HideDragHilite(d);
    // The entry points at a local object, so it must go before this function returns and the
    // object is destroyed.
    std::erase(shown_images(), &image);
    --d->tracking;
    // The image goes at once, whether or not it would have zoomed back.
    if (cancelled) return userCanceledErr;
    return received ? noErr : dragNotAcceptedErr;
}

OSStatus SetAutomaticControlDragTrackingEnabledForWindow(WindowRef w, Boolean tracks) {
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    if (tracks)
        tracking_windows().insert(w);
    else
        tracking_windows().erase(w);
    return noErr;
}

OSStatus IsAutomaticControlDragTrackingEnabledForWindow(WindowRef w, Boolean* tracks) {
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    if (!tracks) return paramErr;
    *tracks = tracking_windows().count(w) != 0;
    return noErr;
}

// Searches from the newest entry, so nested drags report the innermost image; drags without an
// image window are passed over. A null bounds asks only whether one shows.
bool DragImageShown(Rect* bounds) {
    for (auto it = shown_images().rbegin(); it != shown_images().rend(); ++it) {
        WindowRef w = (*it)->window;
        if (w && IsValidWindowPtr(w)) {
            if (bounds) GetWindowBounds(w, kWindowStructureRgn, bounds);
            return true;
        }
    }
    return false;
}

// Without this, a later window at the same address would inherit the old one's handlers and
// tracking setting. A running drag is not touched here; TrackDrag tests its windows for validity
// itself.
void DragForgetWindow(WindowRef w) {
    tracking_windows().erase(w);
    tracking_handlers().erase(w);
    receive_handlers().erase(w);
    if (g_hilite.window == w) g_hilite = Hilite{};
}

OSErr GetDragAttributes(DragRef d, DragAttributes* attributes) {
    if (!valid(d)) return badDragRefErr;
    if (!attributes) return paramErr;
    DragAttributes a = kDragInsideSenderApplication;
    if (d->left_sender) a |= kDragHasLeftSenderWindow;
    // The null test matters when a drag starts over no window: sender and over may then both be
    // null, which must not count as inside.
    if (d->over && d->over == d->sender) a |= kDragInsideSenderWindow;
    *attributes = a;
    return noErr;
}

namespace {
template <typename Handler>
OSErr install(std::map<WindowRef, Installed<Handler>>& in, Handler handler, WindowRef w, void* refCon) {
    if (!handler) return paramErr;
    if (!IsValidWindowPtr(w)) return errInvalidWindowRef;
    // Assigning through the index adds or overwrites, which is how a second install replaces the
    // first.
    in[w] = Installed<Handler>{handler, refCon};
    return noErr;
}
// The handler must be the one installed, so a caller whose handler has since been replaced gets
// paramErr and the replacement stays.
template <typename Handler>
OSErr remove(std::map<WindowRef, Installed<Handler>>& in, Handler handler, WindowRef w) {
    auto it = in.find(w);
    if (it == in.end() || it->second.handler != handler) return paramErr;
    in.erase(it);
    return noErr;
}
// When the window has no handler, *refCon is left unwritten.
template <typename Handler>
Handler installed(std::map<WindowRef, Installed<Handler>>& in, WindowRef w, void** refCon) {
    auto it = in.find(w);
    if (it == in.end()) return nullptr;
    if (refCon) *refCon = it->second.refCon;
    return it->second.handler;
}
}  // namespace

OSErr InstallTrackingHandler(DragTrackingHandlerUPP h, WindowRef w, void* refCon) {
    return install(tracking_handlers(), h, w, refCon);
}
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP h, WindowRef w) { return remove(tracking_handlers(), h, w); }
OSErr InstallReceiveHandler(DragReceiveHandlerUPP h, WindowRef w, void* refCon) {
    return install(receive_handlers(), h, w, refCon);
}
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP h, WindowRef w) { return remove(receive_handlers(), h, w); }
DragTrackingHandlerUPP GetTrackingHandler(WindowRef w, void** refCon) {
    return installed(tracking_handlers(), w, refCon);
}
DragReceiveHandlerUPP GetReceiveHandler(WindowRef w, void** refCon) {
    return installed(receive_handlers(), w, refCon);
}

OSErr ShowDragHilite(DragRef d, RgnHandle region, Boolean inside) {
    if (!valid(d)) return badDragRefErr;
    if (!region) return paramErr;
    // The window comes from the current port, not from the drag, so the region has to be in that
    // port's local coordinates.
    WindowRef w = GetWindowFromPort(CurrentPort());
    if (!w || !IsValidWindowPtr(w)) return errInvalidWindowRef;
    // Only one highlight is remembered, so the earlier one is hidden first, even when it belongs
    // to another drag.
    if (g_hilite.drag) HideDragHilite(g_hilite.drag);
    Rect frame;
    GetRegionBounds(region, &frame);
    // FrameRect draws inside its rectangle, so the 3-wide pen needs the frame grown by 3 to lie
    // around the region: bounds from 10 to 50 become 7 to 53.
    if (!inside) InsetRect(&frame, -3, -3);
    PenNormal();
    PenSize(3, 3);
    RGBColor saved;
    GetForeColor(&saved);
    const RGBColor hilite{0x3C00, 0x6400, 0xC800};
    RGBForeColor(&hilite);
    FrameRect(&frame);
    RGBForeColor(&saved);
    PenNormal();
    QDFlushPortBuffer(GetWindowPort(w), nullptr);
    g_hilite = Hilite{d, w, frame};
    return noErr;
}

OSErr HideDragHilite(DragRef d) {
    if (!valid(d)) return badDragRefErr;
    // Hiding when this drag has no highlight succeeds, so handlers may call it on every leave.
    if (g_hilite.drag != d) return noErr;
    const Hilite h = g_hilite;
    g_hilite = Hilite{};
    if (!IsValidWindowPtr(h.window)) return noErr;
    // The frame's four edges are drawn again by the window's own update.
    const Rect& f = h.frame;
    // The bands are 3 wide to match the pen: a frame from 7 to 53 each way gives a top band from 7
    // to 10 and a bottom one from 50 to 53. The inside is not invalidated.
    const Rect edges[4] = {{f.top, f.left, short(f.top + 3), f.right},
                           {short(f.bottom - 3), f.left, f.bottom, f.right},
                           {f.top, f.left, f.bottom, short(f.left + 3)},
                           {f.top, short(f.right - 3), f.bottom, f.right}};
    for (const Rect& e : edges) InvalWindowRect(h.window, &e);
    return noErr;
}

// Either pointer may be null, and both are left unwritten when the result is false.
bool DragHiliteShown(WindowRef* w, Rect* frame) {
    if (!g_hilite.drag) return false;
    if (w) *w = g_hilite.window;
    if (frame) *frame = g_hilite.frame;
    return true;
}
