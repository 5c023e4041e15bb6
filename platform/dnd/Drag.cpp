#include "platform/dnd/Drag.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/qd/QDRects.h"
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
    int tracking = 0;
};

namespace {

std::set<DragRef>& drags() {
    static std::set<DragRef> d;
    return d;
}
std::set<WindowRef>& tracking_windows() {
    static std::set<WindowRef> w;
    return w;
}
bool valid(DragRef d) { return d && drags().count(d); }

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
        DrawImageInPort(GetWindowPort(window), d->image, all);
        QDFlushPortBuffer(GetWindowPort(window), nullptr);
        if (d->imageFlags != kDragOpaqueTranslucency)
            SetWindowAlpha(window, d->imageFlags == kDragStandardTranslucency ? 0.65 : 0.8);
        ShowWindow(window);
    }
    ~ImageWindow() {
        if (window && IsValidWindowPtr(window)) DisposeWindow(window);
    }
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

std::vector<ImageWindow*>& shown_images() {
    static std::vector<ImageWindow*> s;
    return s;
}

// One of the control drag events; the handler's answer, and whether it would take the drop.
OSStatus send_drag_event(ControlRef c, UInt32 kind, DragRef d, bool* accepts) {
    EventRef e = nullptr;
    if (CreateEvent(nullptr, kEventClassControl, kind, GetCurrentEventTime(), 0, &e) != noErr)
        return eventNotHandledErr;
    SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof c, &c);
    SetEventParameter(e, kEventParamDragRef, typeDragRef, sizeof d, &d);
    const OSStatus s = SendEventToEventTarget(e, GetControlEventTarget(c));
    if (accepts) {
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
    if (d->image) CGImageRelease(d->image);
    drags().erase(d);
    delete d;
    return noErr;
}

OSErr AddDragItemFlavor(DragRef d, DragItemRef ref, FlavorType type, const void* data, Size size,
                        FlavorFlags flags) {
    if (!valid(d)) return badDragRefErr;
    if (size < 0 || (size && !data)) return paramErr;
    OpaqueDragRef::Item* item = item_of(d, ref);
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
    if (offset > f->bytes.size()) return cantGetFlavorErr;
    const size_t n = std::min<size_t>(size_t(*size), f->bytes.size() - offset);
    if (n) std::memcpy(data, f->bytes.data() + offset, n);
    *size = Size(n);
    return noErr;
}

OSStatus SetDragImageWithCGImage(DragRef d, CGImageRef image, const HIPoint* offset,
                                 DragImageFlags flags) {
    if (!valid(d)) return badDragRefErr;
    if (image) CGImageRetain(image);
    if (d->image) CGImageRelease(d->image);
    d->image = image;
    d->offset = offset ? *offset : HIPoint{0, 0};
    d->imageFlags = flags;
    return noErr;
}

OSErr ChangeDragBehaviors(DragRef d, DragBehaviors set, DragBehaviors clear) {
    if (!valid(d)) return badDragRefErr;
    d->behaviors = (d->behaviors | set) & ~clear;
    return noErr;
}

OSErr GetDragBehaviors(DragRef d, DragBehaviors* behaviors) {
    if (!valid(d)) return badDragRefErr;
    if (!behaviors) return paramErr;
    *behaviors = d->behaviors;
    return noErr;
}

OSErr GetDragMouse(DragRef d, Point* mouse, Point* pinned) {
    if (!valid(d)) return badDragRefErr;
    if (mouse) *mouse = d->mouse;
    if (pinned) *pinned = d->mouse;
    return noErr;
}

OSErr TrackDrag(DragRef d, const EventRecord* event, RgnHandle) {
    if (!valid(d)) return badDragRefErr;
    if (!event) return paramErr;
    if (d->items.empty()) return badDragItemErr;
    ++d->tracking;
    d->mouse = event->where;
    ImageWindow image(d, d->mouse);
    shown_images().push_back(&image);
    ControlRef over = nullptr;
    bool accepts = false;
    auto step = [&](Point at) {
        d->mouse = at;
        image.Follow(at);
        ControlRef now = target_at(at);
        if (over && !alive(over)) over = nullptr;
        if (now != over) {
            if (over) send_drag_event(over, kEventControlDragLeave, d, nullptr);
            over = now;
            accepts = false;
            if (over) send_drag_event(over, kEventControlDragEnter, d, &accepts);
        } else if (over) {
            send_drag_event(over, kEventControlDragWithin, d, nullptr);
        }
    };
    step(d->mouse);
    bool cancelled = false;
    for (;;) {
        // Points come local to the current port; the drag works in global ones.
        GrafPtr port = CurrentPort();
        Point p;
        MouseTrackingResult r;
        TrackMouseLocation(port, &p, &r);
        if (port) LocalToGlobal(&p);
        if (r == kMouseTrackingUserCancelled) {
            cancelled = true;
            break;
        }
        if (r == kMouseTrackingMouseUp) {
            d->mouse = p;
            if (target_at(p) != over) step(p);
            break;
        }
        step(p);
    }
    bool received = false;
    if (over && alive(over)) {
        if (accepts && !cancelled)
            received = send_drag_event(over, kEventControlDragReceive, d, nullptr) == noErr;
        else
            send_drag_event(over, kEventControlDragLeave, d, nullptr);
    }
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

void DragForgetWindow(WindowRef w) { tracking_windows().erase(w); }
