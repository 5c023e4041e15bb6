/*
 * Keeps a program's windows as records that each own a 32-bit pixel port, ordered front to back by
 * level, and turns clicks, drags, resizes and activation into window events. Drawing runs in
 * steps: invalid areas gather in the update region, WMNextUpdate has them drawn or hands out an
 * update event, EndUpdate flushes the port, and WMShowFlushed copies the flushed pixels to the
 * copy the screen paints from. One State object, reached through S(), holds the list, the active
 * window and the screen's size. Content, frames and mouse points are global; update, visible and
 * tracking regions are local.
 */
#include "platform/ui/MacWindows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/cf/CFString.h"
#include "platform/core/MacErrors.h"
#include "platform/core/Ticks.h"
#include "platform/events/EventsInternal.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/system/PagePrefault.h"
#include "platform/system/Sound.h"
#include "platform/ui/WindowsInternal.h"

// A group stacks by the nearest level found on itself or its parents. One the program makes starts
// with layer 0, no level and no parent, so it stacks with documents until it gets a level or a
// parent. The built-in ones live inside State and are not deleted.
struct OpaqueWindowGroupRef {
    int layer = 0;
    WindowGroupRef parent = nullptr;
    bool builtIn = false;
    UInt32 attributes = 0;
    bool hasLevel = false;  // a level of its own, else its parent's
    CGWindowLevel level = 0;
};

// The region and clip are copies owned by this record, which has no destructor: whoever removes a
// record disposes of both handles first. A null clip means the region alone counts.
struct OpaqueMouseTrackingRef {
    WindowRef window;
    RgnHandle region;
    RgnHandle clip;
    MouseTrackingRegionID id;
    void* refCon;
    EventTargetRef target;
    // The answer last reported, so that WMMouseAt queues an event just when it changes. It starts
    // false: a region made under a resting mouse gets its entered event at the next WMMouseAt.
    bool inside = false;
};

// The record behind a WindowRef, made by CreateNewWindow and deleted by DisposeWindow. The port
// pointer stays the same through a resize, which GetWindowFromPort relies on when it compares
// ports; the pixels inside are what is exchanged.
struct OpaqueWindowPtr {
    WindowClass windowClass = kDocumentWindowClass;
    WindowAttributes attributes = 0;
    Rect content{0, 0, 0, 0};  // global
    bool visible = false;
    bool hilited = false;
    bool modified = false;
    OSType proxy_creator = 0, proxy_type = 0;
    Str255 title = {0};
    long refCon = 0;
    SInt16 kind = kApplicationWindowKind;
    GWorldPtr port = nullptr;
    GWorldPtr shown = nullptr;      // what the screen shows of the port: its flushed pixels
    bool shownClear = false;        // the shown copy is still all clear, as it was made
    bool shownOpaque = false;       // every pixel of the shown copy covers what lies beneath
    RgnHandle update = nullptr;     // local
    // Set from BeginUpdate to EndUpdate and null otherwise, so it doubles as the flag that an
    // update is open.
    RgnHandle savedVis = nullptr;   // while an update is drawn
    RgnHandle updating = nullptr;   // what BeginUpdate took
    EventTargetRef target = nullptr;
    WindowGroupRef group = nullptr;
    // The bounds zooming in goes back to, and below them the bounds zooming out takes; an empty
    // standard state makes ZoomWindow work one out from the screen.
    Rect userState{0, 0, 0, 0};
    Rect standardState{0, 0, 0, 0};
    bool zoomed = false;
    WindowPartCode pressed = 0;  // a frame box held down, drawn pressed
    bool begun = false;          // an update was begun since the update event was sent
    CGFloat alpha = 1;
    bool hasBackground = false;  // a theme brush erases its updates
    UInt32 background = 0xFFFFFF;
    bool suspended = false;  // hidden while the application is in the background
    std::vector<std::unique_ptr<OpaqueMouseTrackingRef>> regions;
    PagePrefault prefault;  // of the port's and the shown copy's pixels, waited for before they go
};

namespace {

constexpr int kLayers = 4;  // documents and dialogs that float not, floating, modal, overlays
// Side of the grow box, which lies inside the content's bottom right corner and not in the frame.
constexpr short kBoxSize = 15;

// Windows and made groups are held as bare pointers. A window leaves the list before its record is
// deleted, and a made group likewise, which is what lets Valid and GroupValid answer by
// membership.
struct State {
    std::vector<WindowRef> windows;  // front to back, by layer
    WindowRef active = nullptr;
    WindowRef userFocus = nullptr;  // a window that takes the keys instead of the front one
    OpaqueWindowGroupRef groups[kLayers];
    short width = 1600, height = 1200, menuBar = 20;
    RgnHandle gray = nullptr;
    ScreenHooks hooks;
    Rect outline{0, 0, 0, 0};  // a resize shown as an outline; empty when none
    std::vector<WindowGroupRef> groupsMade;  // the program's own groups
    State() {
        for (int i = 0; i < kLayers; ++i) {
            groups[i].layer = i;
            groups[i].builtIn = true;
        }
    }
};

// Built at the first call, so code that runs while static objects are still being constructed
// finds it ready.
State& S() {
    static State s;
    return s;
}

// The result indexes both State::groups and kLayerLevels, so it has to stay below kLayers. A class
// not named here stacks with the documents in layer 0.
int ClassLayer(WindowClass c) {
    switch (c) {
        case kFloatingWindowClass:
        case kUtilityWindowClass:
        case kToolbarWindowClass:
            return 1;
        case kModalWindowClass:
        case kMovableModalWindowClass:
        case kAlertWindowClass:
        case kMovableAlertWindowClass:
            return 2;
        case kOverlayWindowClass:
        case kHelpWindowClass:
            return 3;
        default:
            return 0;
    }
}

// Climbs to a built-in group or to the topmost parent and takes the layer there; a level set with
// SetWindowGroupLevel plays no part, so raising a parentless group does not make its windows count
// as floating. The bound of 64 ends the climb on a chain of any length.
int GroupLayer(WindowGroupRef g) {
    for (int depth = 0; g && depth < 64; ++depth, g = g->parent)
        if (g->builtIn || !g->parent) return g->layer;
    return 0;
}

// A group, once set, outweighs the class: a document window put in the floating classes' group is
// in layer 1 and is then treated as floating.
int Layer(WindowRef w) { return w->group ? GroupLayer(w->group) : ClassLayer(w->windowClass); }

constexpr CGWindowLevel kLayerLevels[kLayers] = {kCGNormalWindowLevel, kCGFloatingWindowLevel,
                                                 kCGModalPanelWindowLevel, kCGOverlayWindowLevel};

// The nearest level wins. A group with level 5 inside a parent with level 9 gives 5; without a
// level of its own it gives 9. Where no level is met, the layer of the built-in or topmost group
// decides.
CGWindowLevel GroupLevel(WindowGroupRef g) {
    for (int depth = 0; g && depth < 64; ++depth, g = g->parent) {
        if (g->hasLevel) return g->level;
        if (g->builtIn || !g->parent) return kLayerLevels[g->layer];
    }
    return kCGNormalWindowLevel;
}

CGWindowLevel Level(WindowRef w) {
    return w->group ? GroupLevel(w->group) : kLayerLevels[ClassLayer(w->windowClass)];
}

// Membership reaches through nested groups: a window in a child group is also in the parent. A
// window whose group is null is in none, although GetWindowGroup reports its class's group for it.
bool InGroup(WindowRef w, WindowGroupRef g) {
    WindowGroupRef in = w->group;
    for (int depth = 0; in && depth < 64; ++depth, in = in->parent)
        if (in == g) return true;
    return false;
}

// Looks the pointer up without reading through it, so it can be asked about a window that has been
// disposed of. Code that sends an event to a window asks again afterwards, because a handler may
// dispose of it.
bool Valid(WindowRef w) {
    auto& ws = S().windows;
    return w && std::find(ws.begin(), ws.end(), w) != ws.end();
}

// Windows the user works with: not overlays or help tags, whichever group they are in.
bool Decoration(WindowRef w) {
    return w->windowClass == kOverlayWindowClass || w->windowClass == kHelpWindowClass;
}
bool Floating(WindowRef w) { return !Decoration(w) && Layer(w) == 1; }

// An overlay is clicked where it has drawn something, when it is one that takes clicks at all.
bool TakesClickAt(WindowRef w, Point global) {
    if (w->windowClass == kHelpWindowClass) return false;
    if (w->windowClass != kOverlayWindowClass) return true;
    // An overlay with neither attribute lets clicks pass even where it has drawn something.
    if (!(w->attributes & (kWindowCompositingAttribute | kWindowStandardHandlerAttribute)))
        return false;
    // The click becomes a position in the port: at global h 130, with the content starting at 100,
    // column 30 is looked at. A position outside the pixel map takes no click, and the check must
    // come before the pixel is read.
    const PixMap* pm = *w->port->portPixMap;
    const int h = global.h - w->content.left, v = global.v - w->content.top;
    if (h < pm->bounds.left || h >= pm->bounds.right || v < pm->bounds.top ||
        v >= pm->bounds.bottom)
        return false;
    const auto* row = reinterpret_cast<const UInt32*>(
        pm->baseAddr + SInt64(v - pm->bounds.top) * (pm->rowBytes & kPixMapRowBytesMask));
    // The top byte is the pixel's alpha. Anything but zero counts, so a faint 0x01000000 still
    // takes the click.
    return (row[h - pm->bounds.left] >> 24) != 0;
}
// A window that fails this may be the front one and is still passed over by UpdateActivation, so
// showing a palette leaves the document behind it active.
bool CanActivate(WindowRef w) {
    return !Decoration(w) && !Floating(w) && !(w->attributes & kWindowNoActivatesAttribute);
}

// Rect's fields run top, left, bottom, right, which is why dv comes first although the parameters
// start with dh.
Rect Offset(Rect r, short dh, short dv) {
    return Rect{short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}

// The content grown by its frame. A document window has a 22 pixel bar and 1 pixel on the other
// sides, so content {100, 50, 300, 400} has the structure {78, 49, 301, 401}.
Rect Structure(WindowRef w) {
    const WindowFrameMetrics m = GetWindowFrameMetrics(w->windowClass, w->attributes);
    return Rect{short(w->content.top - m.titleBar), short(w->content.left - m.left),
                short(w->content.bottom + m.bottom), short(w->content.right + m.right)};
}

// The right and bottom edges are outside, so two rectangles that share an edge do not both claim a
// point on it.
bool In(Point p, const Rect& r) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The sort is stable: windows of the same level keep their order. Callers put a window at the
// front of the whole list and sort; with a floating F and a document D, a new document N goes from
// N, F, D to F, N, D.
void Reorder() {
    std::stable_sort(S().windows.begin(), S().windows.end(),
                     [](WindowRef a, WindowRef b) { return Level(a) > Level(b); });
}

// Does nothing for a hidden window. So hiding calls it before the visible flag goes, showing calls
// it after the flag is set, and a move calls it at the old place and again at the new one.
void InvalStructure(WindowRef w) {
    if (w->visible) ScreenInvalidate(Structure(w));
}

// Hands the event to EventsQueueRaw rather than sending it on the spot as SendWindowEvent does;
// activation changes use it.
void QueueWindowEvent(WindowRef w, UInt32 kind) {
    EventRef e;
    CreateEvent(nullptr, kEventClassWindow, kind, 0, 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
    EventsQueueRaw(e, w->target);
    ReleaseEvent(e);
}

// Runs the handlers before it returns, so the window may be gone afterwards. With keep set the
// event passes to the caller, who reads any answer from it and must release it; without it the
// event is released here.
OSStatus SendWindowEvent(WindowRef w, UInt32 kind, EventRef* keep = nullptr) {
    EventRef e;
    CreateEvent(nullptr, kEventClassWindow, kind, 0, 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
    OSStatus r = SendEventToEventTarget(e, w->target);
    if (keep)
        *keep = e;
    else
        ReleaseEvent(e);
    return r;
}

// The front window that can be active is; the one before it is told it no longer is.
void UpdateActivation() {
    // Run after anything that changes the order, the visibility or the grouping of windows. It
    // takes the first visible window that CanActivate allows; with none, the active window becomes
    // null and the old one is still told. When the choice is unchanged nothing is drawn or queued.
    State& s = S();
    WindowRef next = nullptr;
    for (WindowRef w : s.windows)
        if (w->visible && CanActivate(w)) {
            next = w;
            break;
        }
    if (next == s.active) return;
    if (s.active && Valid(s.active)) {
        s.active->hilited = false;
        InvalStructure(s.active);
        QueueWindowEvent(s.active, kEventWindowDeactivated);
    }
    s.active = next;
    if (next) {
        next->hilited = true;
        InvalStructure(next);
        QueueWindowEvent(next, kEventWindowActivated);
    }
}

// The mask strips the flag bits that share rowBytes with the byte count. Inverted bounds count as
// no rows, so the size is 0 and not a huge unsigned number.
size_t PixelBytes(const PixMap* pm) {
    return size_t(pm->rowBytes & kPixMapRowBytesMask) *
           size_t(std::max(0, pm->bounds.bottom - pm->bounds.top));
}

// The default white has a zero top byte, which ports without alpha ignore. The rectangle is cut to
// the pixel map first, and one that misses it altogether does nothing.
void FillWhite(GWorldPtr port, const Rect& r, UInt32 white = 0x00FFFFFFu) {
    PixMap* pm = *port->portPixMap;
    Rect c;
    if (!SectRect(&r, &pm->bounds, &c)) return;
    // Padding between rows would break the run: the single prefault request is right only when the
    // fill spans the full width and a row holds exactly 4 bytes for each pixel.
    const SInt64 rowBytes = pm->rowBytes & kPixMapRowBytesMask;
    // A new port's pixels are fresh pages, filled whole here: put in place in one request.
    if (c.left == pm->bounds.left && c.right == pm->bounds.right &&
        rowBytes == SInt64(c.right - c.left) * 4)
        PagePrefault::Now({pm->baseAddr + SInt64(c.top - pm->bounds.top) * rowBytes,
                           size_t(rowBytes) * size_t(c.bottom - c.top)});
    for (int v = c.top; v < c.bottom; ++v) {
        auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + SInt64(v - pm->bounds.top) *
                                                                 (pm->rowBytes & kPixMapRowBytesMask));
        std::fill(row + (c.left - pm->bounds.left), row + (c.right - pm->bounds.left), white);
    }
}

// Fills what the port may draw in now with a colour (the port's own layout: 0xAARRGGBB).
void FillVisible(WindowRef w, UInt32 fill) {
    // Fills by the rectangles of visRgn, so the caller has to narrow that region to the update
    // first, as WMPaintWindow does; otherwise the whole port would be painted over.
    PixMap* pm = *w->port->portPixMap;
    for (const Rect& r : (*w->port->visRgn)->rects) {
        Rect c;
        if (!SectRect(&r, &pm->bounds, &c)) continue;
        for (int v = c.top; v < c.bottom; ++v) {
            auto* row = reinterpret_cast<UInt32*>(
                pm->baseAddr + SInt64(v - pm->bounds.top) * (pm->rowBytes & kPixMapRowBytesMask));
            std::fill(row + (c.left - pm->bounds.left), row + (c.right - pm->bounds.left), fill);
        }
    }
}

// A port of the content's size: the old pixels are kept where they still fit, the rest white.
bool ResizePort(WindowRef w, short width, short height) {
    // A prefault begun for a large overlay may still be working on the buffer that is about to be
    // given up, so it has to finish first.
    w->prefault.Wait();
    // Content may be empty, but the port keeps at least one pixel each way, so there is always a
    // pixel map to look at.
    const Rect bounds{0, 0, std::max<short>(height, 1), std::max<short>(width, 1)};
    GWorldPtr fresh = nullptr;
    if (NewGWorld(&fresh, 32, &bounds) != noErr) return false;
    // What an overlay has not drawn is clear, as a new port comes.
    const bool clear = w->port ? w->port->alpha : w->windowClass == kOverlayWindowClass;
    // For a window's first port the class decides, because CreateNewWindow sets the port's alpha
    // flag after this call; later resizes go by the flag.
    if (!clear) FillWhite(fresh, bounds);
    if (GWorldPtr old = w->port) {
        PixMap* from = *old->portPixMap;
        PixMap* to = *fresh->portPixMap;
        // The part both sizes share, from the top left. Going from 300 by 200 to 250 by 400 keeps
        // 200 rows of 250 pixels, 1000 bytes a row.
        const int rows = std::min(from->bounds.bottom, to->bounds.bottom);
        const int bytes = std::min(from->bounds.right, to->bounds.right) * 4;
        for (int v = 0; v < rows; ++v)
            std::memcpy(to->baseAddr + v * (to->rowBytes & kPixMapRowBytesMask),
                        from->baseAddr + v * (from->rowBytes & kPixMapRowBytesMask),
                        size_t(bytes));
        // Callers hold the port: it keeps its identity and takes the new pixels.
        std::swap(*old->portPixMap, *fresh->portPixMap);
        // The ownership flag travels with the pixels. After both swaps the temporary port holds
        // the old buffer, so disposing of it below gets rid of that one and not of the new pixels.
        std::swap(old->owns_pixels, fresh->owns_pixels);
        old->portRect = fresh->portRect;
        CopyRgn(fresh->visRgn, old->visRgn);
        SetEmptyRgn(old->flushed);
        DisposeGWorld(fresh);
    } else {
        w->port = fresh;
    }
    return true;
}

// The rectangle is cut to both maps, so copying between buffers of different sizes stays within
// each of them. Each map's own rowBytes and origin are used, since they need not match.
void CopyRows(const PixMap* from, PixMap* to, const Rect& r) {
    Rect c;
    if (!SectRect(&r, &from->bounds, &c) || !SectRect(&c, &to->bounds, &c)) return;
    const size_t bytes = size_t(c.right - c.left) * 4;
    for (int v = c.top; v < c.bottom; ++v)
        std::memcpy(to->baseAddr + SInt64(v - to->bounds.top) * (to->rowBytes & kPixMapRowBytesMask) +
                        (c.left - to->bounds.left) * 4,
                    from->baseAddr +
                        SInt64(v - from->bounds.top) * (from->rowBytes & kPixMapRowBytesMask) +
                        (c.left - from->bounds.left) * 4,
                    bytes);
}

// Into a copy still all clear: only the blocks that are not clear are written, so the pages of
// an overlay that draws on a small part of a large window are never touched. True when every
// pixel of the part copied is opaque.
bool CopyRowsOverClear(const PixMap* from, PixMap* to, const Rect& r) {
    // Right only while the destination is still all clear: a clear source block is skipped, and
    // over older pixels that would leave them showing. WMShowFlushed picks this function by
    // shownClear.
    Rect c;
    if (!SectRect(&r, &from->bounds, &c) || !SectRect(&c, &to->bounds, &c)) return true;
    constexpr int kBlock = 256;  // pixels
    UInt32 every = 0xFFFFFFFFu;
    for (int v = c.top; v < c.bottom; ++v) {
        const auto* in = reinterpret_cast<const UInt32*>(
            from->baseAddr + SInt64(v - from->bounds.top) * (from->rowBytes & kPixMapRowBytesMask));
        auto* out = reinterpret_cast<UInt32*>(
            to->baseAddr + SInt64(v - to->bounds.top) * (to->rowBytes & kPixMapRowBytesMask));
        for (int h = c.left; h < c.right; h += kBlock) {
            const int n = std::min(kBlock, c.right - h);
            const UInt32* block = in + (h - from->bounds.left);
            UInt32 any = 0;
            for (int i = 0; i < n; ++i) {
                // OR-ing a block tells whether anything in it is set, AND-ing whether all of it is
                // opaque. Pixels 0xFF102030 and 0x80FFFFFF AND to 0x80102030; its top byte is not
                // 0xFF, so the part is not opaque.
                any |= block[i];
                every &= block[i];
            }
            if (any) std::memcpy(out + (h - to->bounds.left), block, size_t(n) * 4);
        }
    }
    return (every >> 24) == 0xFF;
}

// Every pixel of that part is opaque.
bool OpaqueRows(const PixMap* pm, const Rect& r) {
    // A part that misses the map counts as opaque, so it does not spoil the answer its caller is
    // adding up over several rectangles.
    Rect c;
    if (!SectRect(&r, &pm->bounds, &c)) return true;
    UInt32 every = 0xFFFFFFFFu;
    for (int v = c.top; v < c.bottom; ++v) {
        const auto* row = reinterpret_cast<const UInt32*>(
            pm->baseAddr + SInt64(v - pm->bounds.top) * (pm->rowBytes & kPixMapRowBytesMask));
        for (int h = c.left; h < c.right; ++h) every &= row[h - pm->bounds.left];
    }
    return (every >> 24) == 0xFF;
}

// The screen's copy of the port, of the port's size; new parts are white until flushed. A
// first copy the flush about to be copied covers whole is not filled first.
PixMap* Shown(WindowRef w, bool flushCoversWhole = false) {
    // The maps start at 0, 0, so comparing right and bottom compares sizes. When memory runs out
    // the old copy is returned although its size differs, and null comes back only when there was
    // none, so callers have to allow for both.
    const Rect want = (*w->port->portPixMap)->bounds;
    if (w->shown) {
        const Rect have = (*w->shown->portPixMap)->bounds;
        if (have.right == want.right && have.bottom == want.bottom) return *w->shown->portPixMap;
    }
    w->prefault.Wait();
    GWorldPtr fresh = nullptr;
    if (NewGWorld(&fresh, 32, &want) != noErr) return w->shown ? *w->shown->portPixMap : nullptr;
    if (!w->port->alpha) {
        const PixMap* pm = *fresh->portPixMap;
        if (flushCoversWhole && !w->shown)
            PagePrefault::Now({pm->baseAddr, PixelBytes(pm)});  // every pixel is copied over next
        else
            FillWhite(fresh, want);
    }
    // A port with alpha gets a copy that is clear as made, which the next copying can make use of.
    // Opacity is forgotten here and has to be proved again by a later flush.
    w->shownClear = w->port->alpha != 0;
    w->shownOpaque = false;
    if (w->shown) {
        CopyRows(*w->shown->portPixMap, *fresh->portPixMap, (*w->shown->portPixMap)->bounds);
        DisposeGWorld(w->shown);
        // The old copy's pixels are in it now, so blocks can no longer be skipped as clear.
        w->shownClear = false;
    }
    w->shown = fresh;
    return *fresh->portPixMap;
}

// Call it after the change: the current bounds are read from the window, while the original and
// the previous bounds both carry the rectangle passed in.
void SendBoundsChanged(WindowRef w, const Rect& previous, UInt32 attributes) {
    EventRef e;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowBoundsChanged, 0, 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
    SetEventParameter(e, kEventParamAttributes, typeUInt32, 4, &attributes);
    SetEventParameter(e, kEventParamOriginalBounds, typeQDRectangle, sizeof(Rect), &previous);
    SetEventParameter(e, kEventParamPreviousBounds, typeQDRectangle, sizeof(Rect), &previous);
    SetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, sizeof(Rect), &w->content);
    SendEventToEventTarget(e, w->target);
    ReleaseEvent(e);
}

void ChangeBounds(WindowRef w, const Rect& to, UInt32 attributes, bool tell);

// The bounds-changing event before the content moves from where it is to `to`: the rectangle
// the handlers leave in it, kept to the size it had when only the origin changes.
Rect BoundsChanging(WindowRef w, const Rect& original, const Rect& to, UInt32 attributes) {
    EventRef e;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowBoundsChanging, 0, 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
    SetEventParameter(e, kEventParamAttributes, typeUInt32, 4, &attributes);
    SetEventParameter(e, kEventParamOriginalBounds, typeQDRectangle, sizeof(Rect), &original);
    SetEventParameter(e, kEventParamPreviousBounds, typeQDRectangle, sizeof(Rect), &w->content);
    SetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, sizeof(Rect), &to);
    Rect out = to;
    // The rectangle is read back only when a handler answered; otherwise the proposed one stands.
    if (SendEventToEventTarget(e, w->target) == noErr)
        GetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof out,
                          nullptr, &out);
    ReleaseEvent(e);
    // For a plain move the handler's top left is kept and its size dropped. If a window 200 wide
    // and 100 high comes back as {10, 20, 500, 600}, the result is {10, 20, 110, 220}.
    if (!(attributes & kWindowBoundsChangeSizeChanged))
        out = Rect{out.top, out.left, short(out.top + (to.bottom - to.top)),
                   short(out.left + (to.right - to.left))};
    return out;
}

// The group whose members move with w: the nearest of its groups that moves together.
WindowGroupRef MovingGroup(WindowRef w) {
    // The search goes outwards and ends at a built-in group, so windows that merely share a
    // class's group do not pull each other along.
    WindowGroupRef g = w->group;
    for (int depth = 0; g && !g->builtIn && depth < 64; ++depth, g = g->parent)
        if (g->attributes & kWindowGroupAttrMoveTogether) return g;
    return nullptr;
}

void MoveGroupWith(WindowRef w, short dh, short dv, bool tell) {
    // ChangeBounds calls back here for each member it moves. Without the flag two members of one
    // group would go on moving each other without end.
    static bool moving = false;  // the members' own moves move no one else
    WindowGroupRef g = moving ? nullptr : MovingGroup(w);
    if (!g || (dh == 0 && dv == 0)) return;
    moving = true;
    const std::vector<WindowRef> order = S().windows;
    for (WindowRef other : order)
        if (other != w && InGroup(other, g))
            ChangeBounds(other, Offset(other->content, dh, dv), 0, tell);
    moving = false;
}

// Moves and sizes the content; the newly uncovered part of a larger window needs drawing.
void ChangeBounds(WindowRef w, const Rect& to, UInt32 attributes, bool tell) {
    // The one place where the content rectangle changes after creation. With tell false no
    // bounds-changed event is sent, which lets DragWindow send a single one when the drag ends.
    const Rect from = w->content;
    const short width = to.right - to.left, height = to.bottom - to.top;
    const bool sized = width != from.right - from.left || height != from.bottom - from.top;
    const bool moved = to.left != from.left || to.top != from.top;
    if (!sized && !moved) return;
    InvalStructure(w);
    // The port is resized before the new bounds are stored, so when memory runs out the window
    // keeps its old size and place and no event is sent.
    if (sized && !ResizePort(w, width, height)) return;
    w->content = to;
    if (sized) {
        RgnHandle fresh = NewRgn(), kept = NewRgn();
        const Rect all{0, 0, height, width};
        const Rect old{0, 0, short(from.bottom - from.top), short(from.right - from.left)};
        // The update gains the new area less the old one: growing from 100 by 100 to 150 wide and
        // 100 high adds just the strip from 100 to 150. The last step cuts off what now lies
        // outside, which matters when the window shrinks.
        RectRgn(fresh, &all);
        RectRgn(kept, &old);
        DiffRgn(fresh, kept, fresh);
        UnionRgn(w->update, fresh, w->update);
        SectRgn(w->update, w->port->visRgn, w->update);
        DisposeRgn(fresh);
        DisposeRgn(kept);
    }
    InvalStructure(w);
    // Comes after the window's own bounds are stored. The members are shifted by the distance
    // moved, so they keep their places relative to it.
    if (moved) MoveGroupWith(w, short(to.left - from.left), short(to.top - from.top), tell);
    if (tell)
        SendBoundsChanged(w, from,
                          attributes | (sized ? UInt32(kWindowBoundsChangeSizeChanged) : 0u) |
                              (moved ? UInt32(kWindowBoundsChangeOriginChanged) : 0u));
}

// The screen below the menu bar; with the starting values that is {20, 0, 1200, 1600}.
Rect GrayBounds() {
    const State& s = S();
    return Rect{s.menuBar, 0, s.height, s.width};
}

// One region is kept and refilled at each call, so it follows a change of screen size. The caller
// gets the shared handle and must not dispose of it.
RgnHandle Gray() {
    State& s = S();
    if (!s.gray) s.gray = NewRgn();
    const Rect r = GrayBounds();
    RectRgn(s.gray, &r);
    return s.gray;
}

// The last point inside is one less than right and bottom: in {20, 0, 1200, 1600} the point h
// 1700, v 5 becomes h 1599, v 20. An empty rectangle has no point inside, so the point is returned
// as it came.
Point ClampPoint(Point p, const Rect& r) {
    if (EmptyRect(&r)) return p;
    p.h = std::clamp<short>(p.h, r.left, short(r.right - 1));
    p.v = std::clamp<short>(p.v, r.top, short(r.bottom - 1));
    return p;
}

// The press in a frame box: true when released inside it.
bool TrackFrameBox(WindowRef w, Point start, WindowPartCode part) {
    // Compares global points, so the caller must hold a GlobalTracking around it, as TrackGoAway
    // and TrackBox do. The box is worked out from the window each time it is asked for.
    auto boxOf = [&]() {
        WindowFrameParts f = WMFrameParts(w);
        return part == inGoAway                       ? f.closeBox
               : part == inZoomIn || part == inZoomOut ? f.zoomBox
               : part == inCollapseBox                 ? f.collapseBox
                                                       : Rect{0, 0, 0, 0};
    };
    // A part without a box, or one the window does not have, gives an empty rectangle; no point is
    // in it, and the tracking ends before it starts.
    if (!In(start, boxOf())) return false;
    w->pressed = part;
    InvalStructure(w);
    Point p = start;
    for (;;) {
        MouseTrackingResult r;
        TrackMouseLocationWithOptions(nullptr, 0, kEventDurationForever, &p, nullptr, &r);
        // The port is no window's while tracking the frame: points stay global.
        const WindowPartCode now = In(p, boxOf()) ? part : WindowPartCode(0);
        // Redrawn only when the mouse crosses the box's edge; WMPressedPart passes the state on to
        // whoever paints the frame.
        if (now != w->pressed) {
            w->pressed = now;
            InvalStructure(w);
        }
        if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) {
            w->pressed = 0;
            InvalStructure(w);
            // Leaving the box and coming back still counts, as the place of the release decides; a
            // cancelled track is false even inside the box.
            return r == kMouseTrackingMouseUp && now == part;
        }
    }
}

// Mouse tracking in global coordinates, whatever the current port.
struct GlobalTracking {
    // The member is initialized before the constructor's body runs, so it holds the port that was
    // current before it is set to null. The destructor puts it back on every way out of the scope.
    GrafPtr saved = CurrentPort();
    GlobalTracking() { SetPort(nullptr); }
    ~GlobalTracking() { SetPort(saved); }
};

// Asks the window's handlers for a size limit. The fallback stands when no handler answers, or
// when one answers without setting the dimensions. The event is released only after the answer has
// been read.
Point SizeLimitOf(WindowRef w, UInt32 kind, Point fallback) {
    EventRef e = nullptr;
    Point dims = fallback;
    if (SendWindowEvent(w, kind, &e) == noErr)
        GetEventParameter(e, kEventParamDimensions, typeQDPoint, nullptr, sizeof dims, nullptr,
                          &dims);
    ReleaseEvent(e);
    return dims;
}

// Changes the outline that WMResizeOutline reports. The old rectangle is invalidated before it is
// overwritten, or its lines would stay on the screen; an empty rectangle takes the outline away.
void ShowOutline(const Rect& r) {
    Rect& outline = S().outline;
    if (outline.top == r.top && outline.left == r.left && outline.bottom == r.bottom &&
        outline.right == r.right)
        return;
    if (!EmptyRect(&outline)) ScreenInvalidate(outline);
    outline = r;
    if (!EmptyRect(&outline)) ScreenInvalidate(outline);
}

// Tracks the grow box: the size the content would take, live or at the release.
bool TrackGrow(WindowRef w, Point start, const Rect* limits, bool resize, short* outW,
               short* outH) {
    // The limits rectangle is not a place but four numbers: top and left are the least height and
    // width, bottom and right the greatest. Without it the window's handlers are asked, with 32
    // and 32767 as fallbacks.
    short minW = 32, minH = 32, maxW = 32767, maxH = 32767;
    if (limits) {
        minH = limits->top;
        minW = limits->left;
        maxH = limits->bottom;
        maxW = limits->right;
    } else {
        const Point lo = SizeLimitOf(w, kEventWindowGetMinimumSize, Point{32, 32});
        const Point hi = SizeLimitOf(w, kEventWindowGetMaximumSize, Point{32767, 32767});
        minW = lo.h;
        minH = lo.v;
        maxW = hi.h;
        maxH = hi.v;
    }
    // A handler or caller may give 0 or less; the size tracked is at least one pixel each way.
    minW = std::max<short>(minW, 1);
    minH = std::max<short>(minH, 1);
    const short w0 = w->content.right - w->content.left, h0 = w->content.bottom - w->content.top;
    short width = w0, height = h0;
    GlobalTracking global;
    for (;;) {
        Point p;
        MouseTrackingResult r;
        TrackMouseLocationWithOptions(nullptr, 0, kEventDurationForever, &p, nullptr, &r);
        if (r == kMouseTrackingUserCancelled) {
            width = w0;
            height = h0;
        } else {
            // Measured from the size and point at the press, not added up step by step: 400 wide,
            // pressed at 500 with the mouse now at 450, gives 350. The sum is an int, so it cannot
            // overflow a short before it is clamped. A greatest size below the least one yields to
            // the least.
            width = short(std::clamp(w0 + (p.h - start.h), int(minW), int(std::max(minW, maxW))));
            height = short(std::clamp(h0 + (p.v - start.v), int(minH), int(std::max(minH, maxH))));
        }
        const Rect to{w->content.top, w->content.left, short(w->content.top + height),
                      short(w->content.left + width)};
        // A live resize changes the window at each step. GrowWindow passes resize false, so with
        // it the window keeps its size whatever its attributes.
        if (resize && (w->attributes & kWindowLiveResizeAttribute)) {
            ChangeBounds(w, to, kWindowBoundsChangeUserResize, true);
        } else {
            // The frame the window would take, shown until the release.
            const WindowFrameMetrics m = GetWindowFrameMetrics(w->windowClass, w->attributes);
            ShowOutline(Rect{short(to.top - m.titleBar), short(to.left - m.left),
                             short(to.bottom + m.bottom), short(to.right + m.right)});
        }
        if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) break;
    }
    // The outline has to go on every way out, or it would stay on the screen; for a live resize
    // this does nothing.
    ShowOutline(Rect{0, 0, 0, 0});
    *outW = width;
    *outH = height;
    return width != w0 || height != h0;
}

// A window event carrying the mouse and the time of a raw mouse event; the answer, and the event
// when asked.
OSStatus SendMouseWindowEvent(WindowRef w, UInt32 kind, Point where, UInt32 mods,
                              EventRef* keep = nullptr) {
    // Stamped with the time of the event that caused it. With keep the caller must release the
    // event; StandardClick uses that to read the answer a handler stored in it.
    EventRef e;
    CreateEvent(nullptr, kEventClassWindow, kind, GetCauseEventTime(), 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
    SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof where, &where);
    SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof mods, &mods);
    const OSStatus r = SendEventToEventTarget(e, w->target);
    if (keep)
        *keep = e;
    else
        ReleaseEvent(e);
    return r;
}

// A press in a window that has the standard handler: an inactive window asks whether the click
// activates it and whether it counts; the frame's parts are tracked here; a press in the
// content goes on as a content click, which the Control Manager gives to the control under it.
OSStatus StandardClick(WindowRef w, Point where, UInt32 mods) {
    // The point is looked up again to learn which part was hit. If another window lies there, the
    // press is left unhandled.
    WindowRef hit = nullptr;
    const WindowPartCode part = FindWindow(where, &hit);
    if (hit != w) return eventNotHandledErr;
    // A click elsewhere takes the keys from a palette that had them.
    if (S().userFocus && S().userFocus != w) S().userFocus = nullptr;
    // While a window runs its modal loop, the others take no clicks.
    if (WindowRef modal = GetModalLoopWindow(); modal && modal != w) {
        SysBeep(1);
        return noErr;
    }
    if (!IsWindowActive(w) && CanActivate(w)) {
        if (part == inContent) {
            EventRef e = nullptr;
            // The answer is two bits: 2 activates the window, 1 lets the click through. The
            // starting value, which is 2, also stands when nobody answers: the window comes
            // forward and the click is used up.
            ClickActivationResult how = kActivateAndIgnoreClick;
            SendMouseWindowEvent(w, kEventWindowGetClickActivation, where, mods, &e);
            GetEventParameter(e, kEventParamClickActivation, typeClickActivationResult, nullptr,
                              sizeof how, nullptr, &how);
            ReleaseEvent(e);
            // The handler may have closed the window; then the click counts as dealt with.
            if (!Valid(w)) return noErr;
            if (how & 2) SelectWindow(w);
            if (!(how & 1)) return noErr;
        } else if (part != inDrag || !(mods & cmdKey)) {
            // Reached for any frame part except a title bar pressed with Command, so that drag
            // moves an inactive window without bringing it forward; DragWindow checks the same
            // key.
            SelectWindow(w);
        }
    }
    switch (part) {
        case inContent:
            // The handlers' own answer is returned, so a content click that nothing takes stays
            // unhandled.
            return SendMouseWindowEvent(w, kEventWindowClickContentRgn, where, mods);
        case inDrag:
            DragWindow(w, where, nullptr);
            return noErr;
        case inGrow:
            ResizeWindow(w, where, nullptr, nullptr);
            return noErr;
        case inGoAway:
            if (TrackGoAway(w, where)) SendMouseWindowEvent(w, kEventWindowClose, where, mods);
            return noErr;
        case inZoomIn:
        case inZoomOut:
            // The part passed on says which way to zoom: FindWindow reported inZoomIn for a zoomed
            // window and inZoomOut for any other.
            if (TrackBox(w, where, part)) ZoomWindow(w, part, false);
            return noErr;
        case inCollapseBox:
            // What collapsing shows is the window's owner's to say.
            if (TrackBox(w, where, part)) SendMouseWindowEvent(w, kEventWindowCollapse, where, mods);
            return noErr;
        default:
            return eventNotHandledErr;
    }
}

// The standard handler: the last one asked on a window's target, so the program's own
// handlers come first and what they leave gets the standard behaviour.
OSStatus StandardWindowHandler(EventHandlerCallRef, EventRef e, void* data) {
    auto* w = static_cast<WindowRef>(data);
    // An earlier handler of the same event may have disposed of the window; the pointer in data is
    // then not to be read.
    if (!Valid(w)) return eventNotHandledErr;
    Point where{0, 0};
    UInt32 mods = 0;
    GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr,
                      &where);
    GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof mods, nullptr,
                      &mods);
    const UInt32 kind = GetEventKind(e);
    if (GetEventClass(e) == kEventClassKeyboard) {
        UInt32 code = 0, unicode = 0;
        char ch = 0;
        UInt16 u = 0;
        GetEventParameter(e, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
        GetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
        // Without a Unicode parameter the value stays 0 and the key goes on with its Mac character
        // code alone.
        if (GetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, nullptr, 2, nullptr,
                              &u) == noErr)
            unicode = u;
        return ControlWindowKey(w, UInt8(code), UInt8(ch), unicode, mods) ? noErr
                                                                         : eventNotHandledErr;
    }
    if (GetEventClass(e) == kEventClassMouse) {
        if (kind == kEventMouseDown) return StandardClick(w, where, mods);
        if (kind == kEventMouseWheelMoved) {
            SInt32 delta = 0;
            UInt16 axis = kEventMouseWheelAxisY;
            GetEventParameter(e, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta,
                              nullptr, &delta);
            GetEventParameter(e, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr,
                              sizeof axis, nullptr, &axis);
            // Only vertical wheel moves are offered to the controls; a horizontal one, or one no
            // control takes, is left unhandled.
            return axis == kEventMouseWheelAxisY && ControlWindowWheel(w, where, delta)
                       ? noErr
                       : eventNotHandledErr;
        }
        // A move over the window lets it choose the cursor, and goes on.
        SendMouseWindowEvent(w, kEventWindowCursorChange, where, mods);
        return eventNotHandledErr;
    }
    switch (kind) {
        case kEventWindowClickContentRgn:
            return ControlContentClick(w, where, mods);
        case kEventWindowGetClickActivation: {
            // Reached when no handler of the program's answered: an inactive window comes forward
            // and the click does nothing more.
            const ClickActivationResult how = kActivateAndIgnoreClick;
            SetEventParameter(e, kEventParamClickActivation, typeClickActivationResult,
                              sizeof how, &how);
            return noErr;
        }
        case kEventWindowCursorChange:
            ControlSetCursorAt(w, where, mods);
            return noErr;
        case kEventWindowClose:
            // The closed event goes out while the window still exists. DisposeWindow checks the
            // window itself, so a handler that has already disposed of it does no harm.
            SendWindowEvent(w, kEventWindowClosed);
            DisposeWindow(w);
            return noErr;
        case kEventWindowUpdate: {
            // Opens the update, has the content drawn through an event the program can answer
            // itself, and closes it. EndUpdate is what restores the visible region and flushes the
            // pixels.
            BeginUpdate(w);
            GrafPtr saved = CurrentPort();
            SetPortWindowPort(w);
            SendWindowEvent(w, kEventWindowDrawContent);
            if (Valid(w)) {
                SetPort(saved);
                EndUpdate(w);
            }
            return noErr;
        }
        case kEventWindowDrawContent:
            // What an update shows when the program does not draw the content itself: the window's
            // controls.
            DrawControls(w);
            return noErr;
        default:
            return eventNotHandledErr;
    }
}

void InstallStandardHandler(WindowRef w) {
    // Kinds missing from this table are not delivered to StandardWindowHandler, so a new case
    // there needs its entry here.
    static const EventTypeSpec types[] = {
        {kEventClassMouse, kEventMouseDown},
        {kEventClassMouse, kEventMouseMoved},
        {kEventClassMouse, kEventMouseWheelMoved},
        {kEventClassKeyboard, kEventRawKeyDown},
        {kEventClassKeyboard, kEventRawKeyRepeat},
        {kEventClassWindow, kEventWindowClickContentRgn},
        {kEventClassWindow, kEventWindowGetClickActivation},
        {kEventClassWindow, kEventWindowCursorChange},
        {kEventClassWindow, kEventWindowClose},
        {kEventClassWindow, kEventWindowUpdate},
        {kEventClassWindow, kEventWindowDrawContent},
    };
    InstallEventHandler(w->target, StandardWindowHandler, UInt32(std::size(types)), types, w,
                        nullptr);
}

}  // namespace

// ---- creation

WindowFrameMetrics GetWindowFrameMetrics(WindowClass c, WindowAttributes attributes) {
    if (attributes & kWindowNoTitleBarAttribute) return {0, 0, 0, 0};
    // The bar's height and the left edge change places: a floating window's {16, 1, 1, 1} becomes
    // {1, 16, 1, 1}. WMFrameParts then recognizes a side bar by a left edge wider than 4.
    WindowFrameMetrics m = GetWindowFrameMetrics(c);
    // Only floating windows have their title bar on the side.
    if ((attributes & kWindowSideTitlebarAttribute) &&
        (c == kFloatingWindowClass || c == kUtilityWindowClass) && m.titleBar > 4)
        m = WindowFrameMetrics{m.left, m.titleBar, m.right, m.bottom};
    return m;
}

// The title bar's height comes first. Classes not named have no frame at all, so their structure
// is the same as their content.
WindowFrameMetrics GetWindowFrameMetrics(WindowClass c) {
    switch (c) {
        case kDocumentWindowClass:
        case kMovableModalWindowClass:
        case kMovableAlertWindowClass:
            return {22, 1, 1, 1};
        case kFloatingWindowClass:
        case kUtilityWindowClass:
        case kToolbarWindowClass:
            return {16, 1, 1, 1};
        case kModalWindowClass:
        case kAlertWindowClass:
            return {2, 2, 2, 2};
        default:
            return {0, 0, 0, 0};
    }
}

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect* contentBounds, WindowRef* outWindow) {
    if (!outWindow) return paramErr;
    *outWindow = nullptr;
    // Empty bounds are accepted, inverted ones are not.
    if (!contentBounds || contentBounds->right < contentBounds->left ||
        contentBounds->bottom < contentBounds->top)
        return paramErr;
    // Until release() below, the record frees itself when the port cannot be made and the function
    // returns early.
    auto w = std::make_unique<OpaqueWindowPtr>();
    w->windowClass = windowClass;
    w->attributes = attributes;
    w->content = *contentBounds;
    w->userState = w->content;
    if (windowClass == kModalWindowClass || windowClass == kMovableModalWindowClass ||
        windowClass == kAlertWindowClass || windowClass == kMovableAlertWindowClass)
        w->kind = kDialogWindowKind;
    if (!ResizePort(w.get(), contentBounds->right - contentBounds->left,
                    contentBounds->bottom - contentBounds->top))
        return memFullErr;
    // An overlay shows what lies below wherever it has not drawn: it starts clear.
    if (windowClass == kOverlayWindowClass) w->port->alpha = true;
    w->update = NewRgn();
    // All of a new window is invalid, so its first update draws the whole content. It stays hidden
    // until ShowWindow, which is why activation is not looked at here.
    CopyRgn(w->port->visRgn, w->update);
    w->target = NewEventTarget(GetApplicationEventTarget(), w.get());
    WindowRef ref = w.release();
    if (attributes & kWindowStandardHandlerAttribute) InstallStandardHandler(ref);
    // In front of the others of its layer.
    auto& ws = S().windows;
    // Put before everything, then sorted: a new document ends up in front of the other documents
    // and still behind the floating windows.
    ws.insert(ws.begin(), ref);
    Reorder();
    *outWindow = ref;
    return noErr;
}

// The order matters. The old place is invalidated and the controls are killed while the window is
// still in the list; then it leaves the list and the active slot, so that UpdateActivation neither
// picks it nor queues a deactivation for it. Only then are its target, regions and pixels let go.
void DisposeWindow(WindowRef w) {
    if (!Valid(w)) return;
    State& s = S();
    InvalStructure(w);
    // The window's controls go with it.
    KillControls(w);
    ForgetWindowFocus(w, nullptr);
    DragForgetWindow(w);
    w->visible = false;
    std::erase(s.windows, w);
    if (s.active == w) s.active = nullptr;
    if (s.userFocus == w) s.userFocus = nullptr;
    UpdateActivation();
    EventsForgetWindowRecords(UInt64(reinterpret_cast<uintptr_t>(w)));
    for (auto& r : w->regions) {
        DisposeRgn(r->region);
        DisposeRgn(r->clip);
    }
    DisposeEventTarget(w->target);
    DisposeRgn(w->update);
    DisposeRgn(w->savedVis);
    DisposeRgn(w->updating);
    // The prefault thread may still be touching both buffers, so it is waited for before they are
    // freed.
    w->prefault.Wait();
    DisposeGWorld(w->port);
    DisposeGWorld(w->shown);
    delete w;
}

Boolean IsValidWindowPtr(WindowRef w) { return Valid(w); }

void ShowWindow(WindowRef w) { ShowHide(w, true); }
void HideWindow(WindowRef w) { ShowHide(w, false); }

namespace {
// The floating windows HideFloatingWindows put away, front first, and how many calls are open.
std::vector<WindowRef> g_floating_put_away;
int g_floating_hides = 0;
}  // namespace

// Calls nest: only the first hides anything, and only the ShowFloatingWindows that matches it
// brings the windows back. Just the visible windows of the floating class proper are noted, so one
// hidden by the program stays hidden.
OSStatus HideFloatingWindows() {
    if (g_floating_hides++ > 0) return noErr;
    g_floating_put_away.clear();
    for (WindowRef w = GetFrontWindowOfClass(kFloatingWindowClass, true); w;
         w = GetNextWindowOfClass(w, kFloatingWindowClass, true))
        g_floating_put_away.push_back(w);
    // Hidden only after all are noted, because HideWindow runs handlers that may change the window
    // list.
    for (WindowRef w : g_floating_put_away) HideWindow(w);
    return noErr;
}

OSStatus ShowFloatingWindows() {
    // A call without an open HideFloatingWindows does nothing, and the count does not go below
    // zero.
    if (g_floating_hides == 0 || --g_floating_hides > 0) return noErr;
    // From the back, so that each comes back in its place; a window closed meanwhile stays so.
    for (auto w = g_floating_put_away.rbegin(); w != g_floating_put_away.rend(); ++w)
        if (Valid(*w)) ShowWindow(*w);
    g_floating_put_away.clear();
    return noErr;
}

namespace {
// A large overlay shown for the first time (the background window, the whole desktop) is
// painted at its first update and copied to its shown copy at the next showing: two fresh
// buffers, each faulted in a page at a time there. Its shown copy is made now, clear, and
// another thread has both buffers' pages put in place meanwhile. Smaller windows are drawn at
// once after they are shown, leaving the thread no time ahead.
void PrefaultLargeOverlay(WindowRef w) {
    // The limit is 2 MiB of pixels: a port of 1024 by 512 at 4 bytes a pixel just reaches it.
    constexpr size_t kLargeBytes = size_t(2) << 20;
    const PixMap* port = *w->port->portPixMap;
    const size_t bytes = PixelBytes(port);
    // An overlay that already has a shown copy has had its first showing, and with no screen hook
    // WMShowFlushed makes no copies, so in both cases nothing is gained.
    if (!w->port->alpha || w->shown || !S().hooks.invalidate || bytes < kLargeBytes) return;
    const PixMap* shown = Shown(w);
    if (!shown || !w->shownClear) return;
    // The thread writes into buffers the window owns, which is why ResizePort, Shown and
    // DisposeWindow wait for it before replacing or freeing them.
    w->prefault = PagePrefault({{port->baseAddr, bytes}, {shown->baseAddr, PixelBytes(shown)}});
}
}  // namespace

void ShowHide(WindowRef w, Boolean show) {
    // Asking for the state the window already has sends no event and changes nothing.
    if (!Valid(w) || bool(show) == w->visible) return;
    // Must come before the flag is cleared, since InvalStructure ignores hidden windows and the
    // window would stay on the screen.
    if (!show) InvalStructure(w);
    w->visible = show;
    if (show) {
        // What the port holds is what a window shown again shows.
        QDFlushPortBuffer(w->port, nullptr);
        PrefaultLargeOverlay(w);
        InvalStructure(w);
        // Floating windows are passed over by UpdateActivation, so they are highlighted here when
        // they are shown.
        if (Floating(w)) w->hilited = true;
    }
    UpdateActivation();
    // Last, because a handler may dispose of the window and nothing after this reads it.
    SendWindowEvent(w, show ? kEventWindowShown : kEventWindowHidden);
}

Boolean IsWindowVisible(WindowRef w) { return Valid(w) && w->visible; }

// ---- layering

void BringToFront(WindowRef w) {
    if (!Valid(w)) return;
    auto& ws = S().windows;
    // A group layered together comes forward whole, in its own order, w first.
    WindowGroupRef together = nullptr;
    // Each match replaces the one before, so the outermost group layered together wins, unlike
    // MovingGroup, which takes the nearest.
    for (WindowGroupRef g = w->group; g && !g->builtIn; g = g->parent)
        if (g->attributes & kWindowGroupAttrLayerTogether) together = g;
    if (together) {
        std::vector<WindowRef> members;
        for (WindowRef o : ws)
            if (o != w && InGroup(o, together)) members.push_back(o);
        // Taken from the back, because each is put in front of the last: for members A, B, first B
        // goes to the front and then A, which leaves A, B. The window itself is then put before
        // them.
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            std::erase(ws, *it);
            ws.insert(ws.begin(), *it);
            InvalStructure(*it);
        }
    }
    std::erase(ws, w);
    ws.insert(ws.begin(), w);
    Reorder();
    InvalStructure(w);
    UpdateActivation();
}

void SelectWindow(WindowRef w) { BringToFront(w); }

// Puts the window directly behind the other one: in A, B, C, sending A behind B gives B, A, C. If
// the other is null or not in the list, it goes to the very back. Sorting then brings it back
// within its own level.
void SendBehind(WindowRef w, WindowRef behind) {
    if (!Valid(w) || w == behind) return;
    auto& ws = S().windows;
    InvalStructure(w);
    std::erase(ws, w);
    auto at = ws.end();
    if (Valid(behind)) at = std::find(ws.begin(), ws.end(), behind) + 1;
    ws.insert(at, w);
    Reorder();
    UpdateActivation();
}

// Floating windows count here, so a visible palette hides the front document from this answer;
// FrontNonFloatingWindow leaves palettes out.
WindowRef FrontWindow() {
    for (WindowRef w : S().windows)
        if (w->visible && !Decoration(w)) return w;
    return nullptr;
}

WindowRef FrontNonFloatingWindow() {
    for (WindowRef w : S().windows)
        if (w->visible && !Decoration(w) && !Floating(w)) return w;
    return nullptr;
}

WindowRef ActiveNonFloatingWindow() { return S().active; }

WindowRef GetWindowList() { return S().windows.empty() ? nullptr : S().windows.front(); }

// Null for the last window and also for one not in the list, so a walk that loses its window ends
// there.
WindowRef GetNextWindow(WindowRef w) {
    auto& ws = S().windows;
    auto it = std::find(ws.begin(), ws.end(), w);
    if (it == ws.end() || ++it == ws.end()) return nullptr;
    return *it;
}

WindowRef GetNextWindowOfClass(WindowRef from, WindowClass c, Boolean mustBeVisible) {
    for (WindowRef w = GetNextWindow(from); w; w = GetNextWindow(w))
        if (w->windowClass == c && (!mustBeVisible || w->visible)) return w;
    return nullptr;
}

WindowRef GetFrontWindowOfClass(WindowClass c, Boolean mustBeVisible) {
    for (WindowRef w : S().windows)
        if (w->windowClass == c && (!mustBeVisible || w->visible)) return w;
    return nullptr;
}

// Changes the look of the frame alone: the active window stays the same and no event is sent. For
// a floating window, though, IsWindowActive goes by this flag.
void HiliteWindow(WindowRef w, Boolean hilite) {
    if (!Valid(w) || w->hilited == bool(hilite)) return;
    w->hilited = hilite;
    InvalStructure(w);
}

Boolean IsWindowHilited(WindowRef w) { return Valid(w) && w->hilited; }
// Several windows can be active at once: the one UpdateActivation chose, and any floating window
// that is highlighted.
Boolean IsWindowActive(WindowRef w) { return Valid(w) && (w == S().active || (Floating(w) && w->hilited)); }

// ---- groups

WindowGroupRef GetWindowGroupOfClass(WindowClass c) { return &S().groups[ClassLayer(c)]; }

namespace {
// Compares addresses only: first with the built-in groups inside State, then with the groups the
// program made.
bool GroupValid(WindowGroupRef g) {
    if (!g) return false;
    for (const auto& b : S().groups)
        if (&b == g) return true;
    auto& made = S().groupsMade;
    return std::find(made.begin(), made.end(), g) != made.end();
}
}  // namespace

// The caller gets the group to hand back to ReleaseWindowGroup later; being listed in groupsMade
// is what makes it valid for the calls that change it.
OSStatus CreateWindowGroup(UInt32 attributes, WindowGroupRef* outGroup) {
    if (!outGroup) return paramErr;
    *outGroup = new OpaqueWindowGroupRef;
    (*outGroup)->attributes = attributes;
    S().groupsMade.push_back(*outGroup);
    return noErr;
}

WindowGroupRef GetWindowGroupParent(WindowGroupRef group) {
    return group ? group->parent : nullptr;
}

OSStatus GetWindowGroupAttributes(WindowGroupRef group, UInt32* outAttributes) {
    if (!group || !outAttributes) return paramErr;
    *outAttributes = group->attributes;
    return noErr;
}

OSStatus SetWindowGroupLevel(WindowGroupRef group, CGWindowLevel level) {
    if (!GroupValid(group) || group->builtIn) return paramErr;
    group->hasLevel = true;
    group->level = level;
    Reorder();
    // The new level may change which window covers which anywhere, so every visible window is
    // redrawn.
    for (WindowRef w : S().windows) InvalStructure(w);
    return noErr;
}

OSStatus GetWindowGroupLevel(WindowGroupRef group, CGWindowLevel* outLevel) {
    if (!group || !outLevel) return paramErr;
    *outLevel = GroupLevel(group);
    return noErr;
}

OSStatus SetWindowGroupParent(WindowGroupRef group, WindowGroupRef parent) {
    if (!GroupValid(group) || group->builtIn || group == parent || !GroupValid(parent))
        return paramErr;
    // If A holds B, asking for B as A's parent is refused: the walk from B reaches A. This keeps
    // the parent chains free of loops, which the unbounded walks, such as the one in BringToFront,
    // need.
    for (WindowGroupRef p = parent; p; p = p->parent)
        if (p == group) return paramErr;  // a group cannot hold its own ancestor
    group->parent = parent;
    Reorder();
    UpdateActivation();
    return noErr;
}

OSStatus ChangeWindowGroupAttributes(WindowGroupRef group, UInt32 setTheseAttributes,
                                     UInt32 clearTheseAttributes) {
    if (!GroupValid(group) || group->builtIn) return paramErr;
    // A bit named in both arguments ends up cleared.
    group->attributes = (group->attributes | setTheseAttributes) & ~clearTheseAttributes;
    return noErr;
}

OSStatus ReleaseWindowGroup(WindowGroupRef group) {
    if (!GroupValid(group) || group->builtIn) return paramErr;
    // Windows and child groups move up to the released group's parent. Without a parent a window's
    // group becomes null, and its class decides its layer again. Both loops must run before the
    // delete, or they would leave pointers to a group that is gone.
    for (WindowRef w : S().windows)
        if (w->group == group) w->group = group->parent;
    for (WindowGroupRef g : S().groupsMade)
        if (g->parent == group) g->parent = group->parent;
    std::erase(S().groupsMade, group);
    delete group;
    return noErr;
}

OSStatus SetWindowGroup(WindowRef w, WindowGroupRef group) {
    if (!Valid(w) || !GroupValid(group)) return paramErr;
    w->group = group;
    Reorder();
    InvalStructure(w);
    UpdateActivation();
    return noErr;
}

WindowGroupRef GetWindowGroup(WindowRef w) {
    if (!Valid(w)) return nullptr;
    // A window without a group of its own is reported in its class's built-in group.
    return w->group ? w->group : GetWindowGroupOfClass(w->windowClass);
}

// ---- hit testing and tracking

WindowFrameParts WMFrameParts(WindowRef w) {
    // Parts the window does not have stay empty rectangles, which no point is in. All of them are
    // in global coordinates.
    WindowFrameParts f{};
    if (!Valid(w)) return f;
    const WindowFrameMetrics m = GetWindowFrameMetrics(w->windowClass, w->attributes);
    const Rect s = Structure(w);
    // A bar is told by its thickness: edges of 4 or less, like the 2 pixels round a modal dialog,
    // hold no title bar and no boxes.
    const bool side = m.left > 4;
    const short bar = side ? m.left : m.titleBar;
    if (bar > 4) {
        f.sideTitleBar = side;
        // For a document's 22 pixel bar the boxes are 12 wide, 5 from the bar's edge and 8 from
        // its ends. For a palette's 16 pixel bar they are 10, 3 and 4.
        const short box = bar >= 20 ? 12 : 10;
        const short across = short((bar - box) / 2);  // from the bar's edge to a box
        const short inset = bar >= 20 ? 8 : 4;        // from the bar's end to a box
        // Boxes along the bar: the close box at its start, the zoom and collapse boxes at its end.
        auto along = [&](short from, short to) {
            return side ? Rect{from, short(s.left + across), to, short(s.left + across + box)}
                        : Rect{short(s.top + across), from, short(s.top + across + box), to};
        };
        const short start = side ? s.top : s.left, end = side ? s.bottom : s.right;
        f.titleBar = side ? Rect{s.top, s.left, s.bottom, w->content.left}
                          : Rect{s.top, s.left, w->content.top, s.right};
        if (w->attributes & kWindowCloseBoxAttribute)
            f.closeBox = along(short(start + inset), short(start + inset + box));
        short last = short(end - inset);
        // The end boxes are set inwards one after the other. On a 22 pixel bar the zoom box covers
        // the end less 20 to the end less 8, and the collapse box the end less 36 to the end less
        // 24; without a zoom box the collapse box takes its place.
        if (w->attributes & kWindowFullZoomAttribute) {
            f.zoomBox = along(short(last - box), last);
            last = short(last - box - inset / 2);
        }
        if (w->attributes & kWindowCollapseBoxAttribute)
            f.collapseBox = along(short(last - box), last);
    }
    if (w->attributes & kWindowResizableAttribute)
        f.growBox = Rect{short(w->content.bottom - kBoxSize), short(w->content.right - kBoxSize),
                         w->content.bottom, w->content.right};
    return f;
}

WindowPartCode FindWindow(Point where, WindowRef* outWindow) {
    if (outWindow) *outWindow = nullptr;
    const State& s = S();
    // The menu bar comes before all windows, so one pushed up under it cannot be hit there. The
    // window returned is null for the menu bar and for the desktop.
    if (where.v >= 0 && where.v < s.menuBar && where.h >= 0 && where.h < s.width)
        return inMenuBar;
    for (WindowRef w : s.windows) {
        if (!w->visible || (w->attributes & kWindowIgnoreClicksAttribute)) continue;
        if (!In(where, Structure(w)) || !TakesClickAt(w, where)) continue;
        if (outWindow) *outWindow = w;
        const WindowFrameParts f = WMFrameParts(w);
        // The smaller parts are asked first. The grow box lies inside the content and would not be
        // found if the content came before it.
        if (In(where, f.closeBox)) return inGoAway;
        if (In(where, f.zoomBox)) return w->zoomed ? inZoomIn : inZoomOut;
        if (In(where, f.collapseBox)) return inCollapseBox;
        if (In(where, f.growBox)) return inGrow;
        if (In(where, w->content)) return inContent;
        // What is left is the frame. A window with a title bar is dragged by any edge; in one
        // without, the edge counts as content.
        return EmptyRect(&f.titleBar) ? inContent : inDrag;
    }
    return inDesk;
}

void DragWindow(WindowRef w, Point start, const Rect* limit) {
    if (!Valid(w)) return;
    // With Command held the window moves in its place in the order, without coming forward.
    if (!(GetCurrentKeyModifiers() & cmdKey)) SelectWindow(w);
    const Rect bounds = limit ? *limit : GrayBounds();
    const Rect from = w->content;
    // How far the press was from the content's corner, kept for the whole drag: content at 100
    // pressed at 130 gives 30, so a mouse at 180 puts the content at 150.
    const short dh = start.h - from.left, dv = start.v - from.top;
    GlobalTracking global;
    Point p = start;
    for (;;) {
        MouseTrackingResult r;
        TrackMouseLocationWithOptions(nullptr, 0, kEventDurationForever, &p, nullptr, &r);
        // A cancelled drag goes through the same steps with the starting point, so the window
        // heads back to where it was.
        if (r == kMouseTrackingUserCancelled) p = start;
        // The mouse is held inside the bounds, not the window, which may therefore reach past
        // them.
        p = ClampPoint(p, bounds);
        const short left = short(p.h - dh), top = short(p.v - dv);
        Rect to = Offset(w->content, left - w->content.left, top - w->content.top);
        // The window's handlers may put it elsewhere on the way (snapping to an edge).
        to = BoundsChanging(w, from, to, kWindowBoundsChangeUserDrag | kWindowBoundsChangeOriginChanged);
        // Silent on the way; the bounds-changed event with the starting rectangle is sent once,
        // after the release.
        ChangeBounds(w, to, 0, false);
        if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) break;
    }
    if (w->content.left != from.left || w->content.top != from.top) {
        SendBoundsChanged(w, from, kWindowBoundsChangeUserDrag | kWindowBoundsChangeOriginChanged);
        if (!w->zoomed) w->userState = w->content;
    }
    // Sent for every drag that ends, even one that left the window where it was.
    SendWindowEvent(w, kEventWindowDragCompleted);
}

// The window is not resized, the size is only returned, height in the high half: 300 wide and 200
// high gives 200 * 65536 + 300 = 13107500. 0 means the size did not change.
long GrowWindow(WindowRef w, Point start, const Rect* sizeConstraints) {
    if (!Valid(w)) return 0;
    short width, height;
    if (!TrackGrow(w, start, sizeConstraints, false, &width, &height)) return 0;
    return (long(UInt16(height)) << 16) | UInt16(width);
}

Boolean ResizeWindow(WindowRef w, Point start, const Rect* sizeConstraints, Rect* newContent) {
    if (!Valid(w)) return false;
    const Rect from = w->content;
    short width, height;
    TrackGrow(w, start, sizeConstraints, true, &width, &height);
    // A live resize has already put the window at this size during the tracking; otherwise it is
    // applied once, below.
    const Rect to{from.top, from.left, short(from.top + height), short(from.left + width)};
    if (!(w->attributes & kWindowLiveResizeAttribute))
        ChangeBounds(w, to, kWindowBoundsChangeUserResize, true);
    if (newContent) *newContent = w->content;
    // A size set by hand ends the zoomed state and becomes the one zooming in returns to.
    w->zoomed = false;
    w->userState = w->content;
    // Compares the content as it now is, so a resize that failed for lack of memory counts as no
    // change.
    return w->content.right - w->content.left != from.right - from.left ||
           w->content.bottom - w->content.top != from.bottom - from.top;
}

Boolean TrackGoAway(WindowRef w, Point start) {
    if (!Valid(w)) return false;
    GlobalTracking global;
    return TrackFrameBox(w, start, inGoAway);
}

Boolean TrackBox(WindowRef w, Point start, WindowPartCode part) {
    if (!Valid(w)) return false;
    GlobalTracking global;
    return TrackFrameBox(w, start, part);
}

void ZoomWindow(WindowRef w, WindowPartCode part, Boolean front) {
    if (!Valid(w)) return;
    if (part == inZoomOut) {
        // Zooming out twice must not store the zoomed bounds as the user's, or zooming in would
        // have nothing to go back to.
        if (!w->zoomed) w->userState = w->content;
        Rect standard = w->standardState;
        // Without a standard state the window fills the screen below the menu bar with 3 pixels
        // left round its frame: with the starting screen a document's content becomes {45, 4,
        // 1196, 1596}.
        if (EmptyRect(&standard)) {
            const WindowFrameMetrics m = GetWindowFrameMetrics(w->windowClass, w->attributes);
            const Rect g = GrayBounds();
            standard = Rect{short(g.top + m.titleBar + 3), short(g.left + m.left + 3),
                            short(g.bottom - m.bottom - 3), short(g.right - m.right - 3)};
        }
        ChangeBounds(w, standard, 0, true);
        w->zoomed = true;
    } else if (part == inZoomIn) {
        ChangeBounds(w, w->userState, 0, true);
        w->zoomed = false;
    }
    if (front) SelectWindow(w);
}

// Only recorded: the window does not move until the next ZoomWindow outwards.
OSStatus SetWindowStandardState(WindowRef w, const Rect* r) {
    if (!Valid(w) || !r) return paramErr;
    w->standardState = *r;
    return noErr;
}

OSStatus SetWindowUserState(WindowRef w, const Rect* r) {
    if (!Valid(w) || !r) return paramErr;
    w->userState = *r;
    return noErr;
}

// ---- geometry

OSStatus GetWindowBounds(WindowRef w, WindowRegionCode region, Rect* bounds) {
    // All results are global. Asking for a box the window lacks is not an error: the answer is an
    // empty rectangle with noErr.
    if (!Valid(w) || !bounds) return errInvalidWindowRef;
    switch (region) {
        case kWindowContentRgn:
        case kWindowGlobalPortRgn:
            *bounds = w->content;
            return noErr;
        case kWindowStructureRgn:
            *bounds = Structure(w);
            return noErr;
        case kWindowTitleBarRgn:
        case kWindowDragRgn:
            *bounds = WMFrameParts(w).titleBar;
            return noErr;
        case kWindowCloseBoxRgn:
            *bounds = WMFrameParts(w).closeBox;
            return noErr;
        case kWindowZoomBoxRgn:
            *bounds = WMFrameParts(w).zoomBox;
            return noErr;
        case kWindowGrowRgn:
            *bounds = WMFrameParts(w).growBox;
            return noErr;
        case kWindowCollapseBoxRgn:
            *bounds = WMFrameParts(w).collapseBox;
            return noErr;
        default:
            return paramErr;
    }
}

OSStatus SetWindowBounds(WindowRef w, WindowRegionCode region, const Rect* bounds) {
    if (!Valid(w) || !bounds) return errInvalidWindowRef;
    Rect content = *bounds;
    // The frame is taken off again, the reverse of Structure: {78, 49, 301, 401} for a document
    // gives the content {100, 50, 300, 400}.
    if (region == kWindowStructureRgn) {
        const WindowFrameMetrics m = GetWindowFrameMetrics(w->windowClass, w->attributes);
        content = Rect{short(bounds->top + m.titleBar), short(bounds->left + m.left),
                       short(bounds->bottom - m.bottom), short(bounds->right - m.right)};
    } else if (region != kWindowContentRgn && region != kWindowGlobalPortRgn) {
        return paramErr;
    }
    // Also catches a structure too small to hold its own frame, whose content comes out inverted.
    if (content.right < content.left || content.bottom < content.top) return paramErr;
    ChangeBounds(w, content, 0, true);
    return noErr;
}

OSStatus GetWindowRegion(WindowRef w, WindowRegionCode region, RgnHandle rgn) {
    if (!Valid(w) || !rgn) return errInvalidWindowRef;
    if (region == kWindowUpdateRgn) {
        CopyRgn(w->update, rgn);
        // The update region is stored local to the content; callers get it in global coordinates
        // like the other regions.
        OffsetRgn(rgn, w->content.left, w->content.top);
        return noErr;
    }
    Rect r;
    OSStatus err = GetWindowBounds(w, region, &r);
    if (err == noErr) RectRgn(rgn, &r);
    return err;
}

// The place given is that of the content's top left, not of the frame's.
void MoveWindow(WindowRef w, short h, short v, Boolean front) {
    if (!Valid(w)) return;
    ChangeBounds(w, Offset(w->content, h - w->content.left, v - w->content.top), 0, true);
    if (!w->zoomed) w->userState = w->content;
    if (front) SelectWindow(w);
}

void SizeWindow(WindowRef w, short width, short height, Boolean) {
    // A size of 0 is allowed for the content; the port then keeps its least size of one pixel.
    if (!Valid(w) || width < 0 || height < 0) return;
    ChangeBounds(w,
                 Rect{w->content.top, w->content.left, short(w->content.top + height),
                      short(w->content.left + width)},
                 0, true);
    if (!w->zoomed) w->userState = w->content;
}

Rect* GetWindowPortBounds(WindowRef w, Rect* bounds) {
    if (!bounds) return bounds;
    *bounds = Valid(w) ? w->port->portRect : Rect{0, 0, 0, 0};
    return bounds;
}

// ---- titles and properties

void SetWTitle(WindowRef w, ConstStr255Param title) {
    if (!Valid(w)) return;
    // Clears what a longer earlier title left behind. The first byte is the length, so length plus
    // one bytes are copied, 256 at most, which is what a Str255 holds.
    std::memset(w->title, 0, sizeof w->title);
    if (title) std::memcpy(w->title, title, size_t(title[0]) + 1);
    InvalStructure(w);
}

void GetWTitle(WindowRef w, Str255 title) {
    if (!title) return;
    if (!Valid(w)) {
        title[0] = 0;
        return;
    }
    // Copies the length byte and the characters, so the caller's buffer has to have room for a
    // whole Str255. An unknown window gives the empty title.
    std::memcpy(title, w->title, size_t(w->title[0]) + 1);
}

void SetWRefCon(WindowRef w, long refCon) {
    if (Valid(w)) w->refCon = refCon;
}
long GetWRefCon(WindowRef w) { return Valid(w) ? w->refCon : 0; }
void SetWindowKind(WindowRef w, SInt16 kind) {
    if (Valid(w)) w->kind = kind;
}
SInt16 GetWindowKind(WindowRef w) { return Valid(w) ? w->kind : 0; }

OSStatus GetWindowClass(WindowRef w, WindowClass* c) {
    if (!Valid(w) || !c) return errInvalidWindowRef;
    *c = w->windowClass;
    return noErr;
}

OSStatus GetWindowAttributes(WindowRef w, WindowAttributes* a) {
    if (!Valid(w) || !a) return errInvalidWindowRef;
    *a = w->attributes;
    return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef w, WindowAttributes setThese,
                                WindowAttributes clearThese) {
    if (!Valid(w)) return errInvalidWindowRef;
    const bool standard = w->attributes & kWindowStandardHandlerAttribute;
    // Setting comes first and clearing after, so a bit in both arguments ends up off.
    w->attributes = (w->attributes | setThese) & ~clearThese;
    // The standard handler stays once installed, as it does when made with the window.
    if (!standard && (w->attributes & kWindowStandardHandlerAttribute)) InstallStandardHandler(w);
    InvalStructure(w);
    return noErr;
}

OSStatus SetWindowModified(WindowRef w, Boolean modified) {
    if (!Valid(w)) return errInvalidWindowRef;
    w->modified = modified;
    InvalStructure(w);
    return noErr;
}

Boolean IsWindowModified(WindowRef w) { return Valid(w) && w->modified; }

OSStatus SetWindowProxyCreatorAndType(WindowRef w, OSType creator, OSType type, SInt16) {
    if (!Valid(w)) return errInvalidWindowRef;
    w->proxy_creator = creator;
    w->proxy_type = type;
    return noErr;
}

OSStatus GetWindowProxyCreatorAndType(WindowRef w, OSType* creator, OSType* type) {
    if (!Valid(w)) return errInvalidWindowRef;
    // Either result may be left out by passing null.
    if (creator) *creator = w->proxy_creator;
    if (type) *type = w->proxy_type;
    return noErr;
}

// ---- ports

CGrafPtr GetWindowPort(WindowRef w) { return Valid(w) ? w->port : nullptr; }

// Finds the owner by the port's address, which works across resizes because ResizePort exchanges
// the pixels and not the port.
WindowRef GetWindowFromPort(CGrafPtr port) {
    if (!port) return nullptr;
    for (WindowRef w : S().windows)
        if (w->port == port) return w;
    return nullptr;
}

void SetPortWindowPort(WindowRef w) {
    if (Valid(w)) SetPort(w->port);
}

// Depends on the current port. With content at left 50, top 100, the local point h 10, v 20
// becomes h 60, v 120. When the current port belongs to no window, the point is left as it is.
void LocalToGlobal(Point* p) {
    if (!p) return;
    if (WindowRef w = GetWindowFromPort(CurrentPort())) {
        p->h = short(p->h + w->content.left);
        p->v = short(p->v + w->content.top);
    }
}

void GlobalToLocal(Point* p) {
    if (!p) return;
    if (WindowRef w = GetWindowFromPort(CurrentPort())) {
        p->h = short(p->h - w->content.left);
        p->v = short(p->v - w->content.top);
    }
}

// ---- updates

void InvalWindowRect(WindowRef w, const Rect* r) {
    if (!Valid(w) || !r) return;
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, r);
    InvalWindowRgn(w, rgn);
    DisposeRgn(rgn);
}

// The region is local and is cut to what the port can show. While an update is open, BeginUpdate
// has already emptied the update region, so what is added now waits for the next update.
void InvalWindowRgn(WindowRef w, RgnHandle region) {
    if (!Valid(w) || !region) return;
    RgnHandle r = NewRgn();
    SectRgn(region, w->port->visRgn, r);
    // While an update is drawn the port's visible region is the update's: the whole port counts.
    if (w->savedVis) SectRgn(region, w->savedVis, r);
    UnionRgn(w->update, r, w->update);
    DisposeRgn(r);
}

void ValidWindowRect(WindowRef w, const Rect* r) {
    if (!Valid(w) || !r) return;
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, r);
    // Marks the area as needing no drawing; the pixels in it are not touched.
    DiffRgn(w->update, rgn, w->update);
    DisposeRgn(rgn);
}

void ValidWindowRgn(WindowRef w, RgnHandle region) {
    if (Valid(w) && region) DiffRgn(w->update, region, w->update);
}

// Moves the invalid area into `updating`, narrows the port's visible region to it and empties the
// update region, so drawing reaches only what is needed. A second call while one is open does
// nothing, so each BeginUpdate needs its EndUpdate, or the port stays narrowed.
void BeginUpdate(WindowRef w) {
    if (!Valid(w) || w->savedVis) return;
    w->begun = true;
    w->savedVis = NewRgn();
    CopyRgn(w->port->visRgn, w->savedVis);
    w->updating = NewRgn();
    CopyRgn(w->update, w->updating);
    SectRgn(w->port->visRgn, w->update, w->port->visRgn);
    SetEmptyRgn(w->update);
}

// Gives the port back its whole visible region and flushes just the area this update took, which
// WMShowFlushed later copies to the screen's copy. Without an open update it does nothing.
void EndUpdate(WindowRef w) {
    if (!Valid(w) || !w->savedVis) return;
    CopyRgn(w->savedVis, w->port->visRgn);
    QDFlushPortBuffer(w->port, w->updating);
    DisposeRgn(w->savedVis);
    DisposeRgn(w->updating);
    w->savedVis = nullptr;
    w->updating = nullptr;
}

namespace {
// A window's update drawn by the layer or the window's handlers; false when only the program's
// own update event can draw it.
bool DrawUpdate(WindowRef w) {
    // Compositing windows and bare overlays are painted by the layer itself.
    if (WMPaintWindow(w)) return true;
    // Cleared before the event and set by BeginUpdate, so afterwards it tells whether a handler
    // opened an update of its own.
    w->begun = false;
    if (SendWindowEvent(w, kEventWindowUpdate) == eventNotHandledErr) return false;
    // Its handler drew it. One that began an update took what was invalid, and what was
    // invalidated while it drew is new; without one, what it left undone would come back for
    // ever.
    if (Valid(w) && !w->begun) SetEmptyRgn(w->update);
    return true;
}
}  // namespace

// True when taking the update region away from the visible region leaves nothing. The update
// region arrives in global coordinates and is moved back by the content's corner, because the
// visible region is local.
bool WindowAwaitsWholeUpdate(WindowRef w) {
    if (!Valid(w)) return false;
    RgnHandle left = NewRgn(), update = NewRgn();
    GetPortVisibleRegion(GetWindowPort(w), left);
    GetWindowRegion(w, kWindowUpdateRgn, update);
    Rect content;
    GetWindowBounds(w, kWindowContentRgn, &content);
    OffsetRgn(update, short(-content.left), short(-content.top));
    DiffRgn(left, update, left);
    const bool whole = EmptyRgn(left);
    DisposeRgn(update);
    DisposeRgn(left);
    return whole;
}

// Invalidates everything and draws at once. False means the window is hidden or only the program's
// own update event can draw it; in the second case the area stays invalid for WMNextUpdate.
Boolean DrawWindowNow(WindowRef w) {
    if (!Valid(w) || !w->visible) return false;
    InvalWindowRgn(w, w->port->visRgn);
    return DrawUpdate(w);
}

bool WMNextUpdate(EventMask mask, bool remove, EventRecord* e) {
    if (!(mask & updateMask)) return false;
    // A handler may dispose of windows: walk a copy.
    const std::vector<WindowRef> order = S().windows;
    for (WindowRef w : order) {
        // Windows that are hidden or want no updates keep their update region untouched until that
        // changes.
        if (!Valid(w) || !w->visible || (w->attributes & kWindowNoUpdatesAttribute) ||
            EmptyRgn(w->update))
            continue;
        // Windows that can be drawn from here are drawn and passed over, so the program sees an
        // event just for one it must draw itself. With remove false nothing is drawn and the first
        // invalid window is reported.
        if (remove && DrawUpdate(w)) continue;
        *e = EventRecord{updateEvt, UInt64(reinterpret_cast<uintptr_t>(w)), TickCount(), {0, 0},
                         0};
        GetGlobalMouse(&e->where);
        // btnState is set while the button is up, hence the 0 when it is down.
        e->modifiers = EventModifiers(GetCurrentKeyModifiers() | (Button() ? 0 : btnState));
        return true;
    }
    return false;
}

// The step between flushing and the screen: the flushed part of each visible window is copied from
// its port to its shown copy, and the same part is invalidated on the screen. Drawing that has not
// been flushed stays off the screen until it is.
void WMShowFlushed() {
    const bool screen = S().hooks.invalidate != nullptr;
    for (WindowRef w : S().windows) {
        RgnHandle f = w->port->flushed;
        if (EmptyRgn(f)) continue;
        if (w->visible && screen) {
            // Worked out before the copy is asked for: if one rectangle covers the whole port, a
            // first copy need not be filled with white.
            const Rect& port = (*w->port->portPixMap)->bounds;
            bool covers = false;
            for (const Rect& r : (*f)->rects) {
                Rect both;
                covers |= SectRect(&r, &port, &both) && EqualRect(&both, &port);
            }
            if (PixMap* shown = Shown(w, covers)) {
                // An overlay's copy found opaque all over needs nothing drawn beneath it.
                const bool overlay = w->windowClass == kOverlayWindowClass;
                bool opaque = true, whole = false;
                for (const Rect& r : (*f)->rects) {
                    // The flag is read for all rectangles of this flush and cleared only after the
                    // loop, so each of them may skip clear blocks.
                    if (w->shownClear) {
                        opaque &= CopyRowsOverClear(*w->port->portPixMap, shown, r);
                    } else {
                        CopyRows(*w->port->portPixMap, shown, r);
                        // Pointless once one part has proved not to be opaque, and for windows
                        // that are not overlays, whose shownOpaque stays false.
                        if (overlay && opaque) opaque = OpaqueRows(shown, r);
                    }
                    Rect both;
                    whole |=
                        SectRect(&r, &shown->bounds, &both) && EqualRect(&both, &shown->bounds);
                }
                // An opaque part proves nothing about the rest. The copy counts as opaque when
                // this flush was opaque and either covered everything or the copy was opaque
                // before.
                w->shownOpaque = overlay && opaque && (whole || w->shownOpaque);
                w->shownClear = false;
            }
            Rect b;
            GetRegionBounds(f, &b);
            b = Offset(b, w->content.left, w->content.top);
            Rect shown;
            // The region's bounds are local until moved by the content's corner; the port may be
            // larger than empty content, so they are cut to it.
            if (SectRect(&b, &w->content, &shown)) ScreenInvalidate(shown);
        }
        // Emptied for hidden windows too: their flushes are dropped, and ShowHide flushes the port
        // when they are shown.
        SetEmptyRgn(f);
    }
}

// ---- targets

EventTargetRef GetWindowEventTarget(WindowRef w) { return Valid(w) ? w->target : nullptr; }

// Null gives the keys back to the front window.
OSStatus SetUserFocusWindow(WindowRef w) {
    if (w && !Valid(w)) return errInvalidWindowRef;
    S().userFocus = w;
    return noErr;
}

// A hidden focus window keeps its claim: the front window that does not float gets the keys until
// it is shown again.
WindowRef GetUserFocusWindow() {
    WindowRef w = S().userFocus;
    return w && Valid(w) && w->visible ? w : FrontNonFloatingWindow();
}

EventTargetRef GetUserFocusEventTarget() {
    WindowRef w = GetUserFocusWindow();
    return w ? w->target : GetApplicationEventTarget();
}

// ---- tracking regions

OSStatus CreateMouseTrackingRegion(WindowRef w, RgnHandle region, RgnHandle clip, UInt32,
                                   MouseTrackingRegionID id, void* refCon, EventTargetRef target,
                                   MouseTrackingRef* outRef) {
    // The regions are copied, so the caller keeps its own handles. The window owns the record and
    // frees it when it is disposed of, if ReleaseMouseTrackingRegion has not done so before.
    if (!Valid(w) || !region || !outRef) return paramErr;
    auto r = std::make_unique<OpaqueMouseTrackingRef>();
    r->window = w;
    r->region = NewRgn();
    CopyRgn(region, r->region);
    if (clip) {
        r->clip = NewRgn();
        CopyRgn(clip, r->clip);
    } else {
        r->clip = nullptr;
    }
    r->id = id;
    r->refCon = refCon;
    // Without a target of its own the region reports to its window.
    r->target = target ? target : w->target;
    *outRef = r.get();
    w->regions.push_back(std::move(r));
    return noErr;
}

namespace {
// Goes through the regions of all windows and compares addresses, so a released reference is not
// read, just not found.
OpaqueMouseTrackingRef* FindRegion(MouseTrackingRef ref) {
    for (WindowRef w : S().windows)
        for (auto& r : w->regions)
            if (r.get() == ref) return r.get();
    return nullptr;
}
}  // namespace

OSStatus ReleaseMouseTrackingRegion(MouseTrackingRef ref) {
    OpaqueMouseTrackingRef* r = FindRegion(ref);
    if (!r) return paramErr;
    DisposeRgn(r->region);
    DisposeRgn(r->clip);
    // Destroys the record, so `r` must not be used after it; the two handles had to be disposed of
    // before. No exited event is sent for a region the mouse was in.
    std::erase_if(r->window->regions, [&](const auto& p) { return p.get() == ref; });
    return noErr;
}

OSStatus ChangeMouseTrackingRegion(MouseTrackingRef ref, RgnHandle region, RgnHandle clip) {
    OpaqueMouseTrackingRef* r = FindRegion(ref);
    if (!r || !region) return paramErr;
    CopyRgn(region, r->region);
    // A null clip leaves the earlier clip in force.
    if (clip) {
        if (!r->clip) r->clip = NewRgn();
        CopyRgn(clip, r->clip);
    }
    return noErr;
}

OSStatus GetMouseTrackingRegionID(MouseTrackingRef ref, MouseTrackingRegionID* id) {
    OpaqueMouseTrackingRef* r = FindRegion(ref);
    if (!r || !id) return paramErr;
    *id = r->id;
    return noErr;
}

// Compares each region's state with the last one reported and queues entered or exited for those
// that changed. Call it at every mouse move, and with onScreen false when the mouse leaves, which
// makes every region it was in report an exit.
void WMMouseAt(Point global, bool onScreen) {
    WindowRef under = nullptr;
    if (onScreen) FindWindow(global, &under);
    for (WindowRef w : S().windows) {
        for (auto& r : w->regions) {
            const Point local{short(global.v - w->content.top), short(global.h - w->content.left)};
            // Only the window FindWindow gives can hold the mouse, so a region covered by another
            // window, or in a window that ignores clicks, is outside. Both the region and the clip
            // are local to the content.
            const bool inside = under == w && w->visible && PtInRgn(local, r->region) &&
                                (!r->clip || PtInRgn(local, r->clip));
            if (inside == r->inside) continue;
            r->inside = inside;
            EventRef e;
            CreateEvent(nullptr, kEventClassMouse, inside ? kEventMouseEntered : kEventMouseExited,
                        0, 0, &e);
            MouseTrackingRef ref = r.get();
            SetEventParameter(e, kEventParamMouseTrackingRef, typeMouseTrackingRef, sizeof ref,
                              &ref);
            const HIPoint inWindow = WMWindowMouseLocation(w, global.h, global.v);
            SetEventParameter(e, kEventParamWindowMouseLocation, typeHIPoint, sizeof inWindow,
                              &inWindow);
            SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof global, &global);
            SetEventParameter(e, kEventParamWindowRef, typeWindowRef, sizeof w, &w);
            UInt32 mods = GetCurrentKeyModifiers();
            SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, 4, &mods);
            EventsQueueRaw(e, r->target);
            ReleaseEvent(e);
        }
    }
    HelpTagsMouseAt(global, under);
}

// ---- the screen

void GetScreenBounds(Rect* bounds) {
    if (bounds) *bounds = Rect{0, 0, S().height, S().width};
}

short GetMBarHeight() { return S().menuBar; }
RgnHandle GetGrayRgn() { return Gray(); }

OSStatus GetAvailableWindowPositioningBounds(void*, Rect* bounds) {
    if (!bounds) return paramErr;
    *bounds = GrayBounds();
    return noErr;
}

namespace {
double gScreenFrameSeconds = 1.0 / 60.0;
}

double GetScreenFrameSeconds() { return gScreenFrameSeconds; }
// Refresh rates outside 10-1000 Hz are a driver's mistake: the frame keeps its old length.
void SetScreenFrameSeconds(double seconds) {
    // Lengths from 0.001 to 0.1 seconds pass: 144 Hz, about 0.0069, is taken. A NaN fails both
    // comparisons and is ignored as well.
    if (seconds >= 0.001 && seconds <= 0.1) gScreenFrameSeconds = seconds;
}

void SetScreenSize(short width, short height, short menuBarHeight) {
    State& s = S();
    s.width = std::max<short>(width, 1);
    s.height = std::max<short>(height, 1);
    // Kept between 0 and the screen's height, so the area below the menu bar is not inverted; the
    // height has to be stored first.
    s.menuBar = std::clamp<short>(menuBarHeight, 0, s.height);
    ScreenInvalidate(Rect{0, 0, s.height, s.width});
}

void ScreenResized(short width, short height, short menuBarHeight) {
    const State& s = S();
    // Compared after the same limit of at least 1 that SetScreenSize applies, and before it stores
    // the new size. A change of the menu bar's height alone posts no event.
    const bool changed = std::max<short>(width, 1) != s.width ||
                         std::max<short>(height, 1) != s.height;
    SetScreenSize(width, height, menuBarHeight);
    if (changed) PostAvailableBoundsChanged(kAvailableBoundsChangedForWindowResize);
}

// Goes to the application's target through the queue, so the handlers run later and not inside the
// resize.
void PostAvailableBoundsChanged(UInt32 reason) {
    EventRef e = nullptr;
    if (CreateEvent(nullptr, kEventClassApplication, kEventAppAvailableWindowBoundsChanged,
                    GetCurrentEventTime(), 0, &e) != noErr)
        return;
    SetEventParameter(e, kEventParamReason, typeUInt32, sizeof reason, &reason);
    PostEventToQueue(e, GetApplicationEventTarget());
    ReleaseEvent(e);
}

void SetScreenHooks(const ScreenHooks& hooks) { S().hooks = hooks; }

void ScreenInvalidate(const Rect& r) {
    // Without a hook nothing is asked for, so the Window Manager also works with no screen
    // attached.
    if (S().hooks.invalidate && !EmptyRect(&r)) S().hooks.invalidate(r);
}

// What the painter of the screen needs, in drawing order. The pixels are those of the window's own
// shown copy, not a duplicate, so the list goes stale once a window is resized or disposed of.
std::vector<WindowPaintInfo> WMVisibleWindowsBackToFront() {
    std::vector<WindowPaintInfo> out;
    const auto& ws = S().windows;
    for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
        WindowRef w = *it;
        if (!w->visible) continue;
        // Items in braces are evaluated from left to right, and that matters here: Shown may make
        // a new copy and reset shownOpaque, which is read after it. The pixel map is null when no
        // copy could be made.
        WindowPaintInfo p{w,          w->windowClass, w->attributes, Structure(w),
                          w->content, w->hilited,     w->modified,   {},
                          Shown(w),   w->alpha,       w->shownOpaque};
        if (CFStringRef s = CFStringCreateWithShownPascalString(w->title)) {
            p.title = CFStringGetUTF8(s);
            CFRelease(s);
        }
        out.push_back(std::move(p));
    }
    return out;
}

bool WMResizeOutline(Rect* outline) {
    if (EmptyRect(&S().outline)) return false;
    if (outline) *outline = S().outline;
    return true;
}

WindowPartCode WMPressedPart(WindowRef w) { return Valid(w) ? w->pressed : 0; }

std::vector<WindowGroupRef> WMMadeGroups() { return S().groupsMade; }

// ---- activation, opacity, backgrounds and pictures of windows

OSStatus ActivateWindow(WindowRef w, Boolean activate) {
    if (!Valid(w)) return errInvalidWindowRef;
    // Goes by the highlight, so asking twice queues a single event.
    if (bool(activate) == w->hilited) return noErr;
    w->hilited = activate;
    State& s = S();
    // The window is not brought forward, so the next UpdateActivation gives the activation to the
    // front window that can take it. A floating window is highlighted and told without disturbing
    // the active one.
    if (activate && CanActivate(w)) {
        if (s.active && s.active != w && Valid(s.active)) {
            s.active->hilited = false;
            InvalStructure(s.active);
            QueueWindowEvent(s.active, kEventWindowDeactivated);
        }
        s.active = w;
    } else if (!activate && s.active == w) {
        s.active = nullptr;
    }
    InvalStructure(w);
    QueueWindowEvent(w, activate ? kEventWindowActivated : kEventWindowDeactivated);
    return noErr;
}

OSStatus SetWindowAlpha(WindowRef w, CGFloat alpha) {
    if (!Valid(w)) return errInvalidWindowRef;
    // NaN is tested first, since clamping would let it through, and it counts as fully opaque.
    alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
    if (alpha == w->alpha) return noErr;
    w->alpha = alpha;
    InvalStructure(w);
    return noErr;
}

OSStatus GetWindowAlpha(WindowRef w, CGFloat* alpha) {
    if (!Valid(w) || !alpha) return errInvalidWindowRef;
    *alpha = w->alpha;
    return noErr;
}

// Colours are 0xRRGGBB. An unknown brush gives false and leaves the result untouched; a null
// result just asks whether the brush is known.
bool ThemeBrushColour(ThemeBrush brush, UInt32* rgb) {
    UInt32 c;
    switch (brush) {
        case kThemeBrushDialogBackgroundActive:
        case kThemeBrushAlertBackgroundActive:
        case kThemeBrushUtilityWindowBackgroundActive:
            c = 0xE8E8E8;
            break;
        case kThemeBrushDialogBackgroundInactive:
            c = 0xF0F0F0;
            break;
        case kThemeBrushDocumentWindowBackground:
        case kThemeBrushWhite:
            c = 0xFFFFFF;
            break;
        case kThemeBrushBlack:
            c = 0x000000;
            break;
        case kThemeBrushFocusHighlight:
            c = 0x5B8BD8;
            break;
        case kThemeBrushPrimaryHighlightColor:
            c = 0xB5D5FF;
            break;
        case kThemeBrushButtonFrameActive:
            c = 0x505050;
            break;
        case kThemeBrushButtonFrameInactive:
            c = 0xA8A8A8;
            break;
        case kThemeBrushButtonFaceActive:
            c = 0xE0E0E0;
            break;
        case kThemeBrushButtonFaceInactive:
            c = 0xF0F0F0;
            break;
        case kThemeBrushButtonFacePressed:
            c = 0xA8A8A8;
            break;
        default:
            return false;
    }
    if (rgb) *rgb = c;
    return true;
}

OSStatus SetThemeWindowBackground(WindowRef w, ThemeBrush brush, Boolean update) {
    if (!Valid(w)) return errInvalidWindowRef;
    UInt32 rgb;
    // Looked up before anything is stored, so an unknown brush leaves the earlier background in
    // place.
    if (!ThemeBrushColour(brush, &rgb)) return paramErr;
    w->hasBackground = true;
    w->background = rgb;
    if (update) InvalWindowRgn(w, w->port->visRgn);
    return noErr;
}

bool WMWindowBackground(WindowRef w, RGBColor* colour) {
    const bool has = Valid(w) && w->hasBackground;
    // White stands in when there is no background. Each 8 bit part is widened by 0x101, so that
    // 0xE8 becomes 0xE8E8 and 0xFF the full 0xFFFF.
    const UInt32 rgb = has ? w->background : 0xFFFFFFu;
    if (colour)
        *colour = RGBColor{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                           UInt16((rgb & 0xFF) * 0x101)};
    return has;
}

CGImageRef CreateWindowContentImage(WindowRef w) {
    if (!Valid(w)) return nullptr;
    const PixMap* pm = *w->port->portPixMap;
    const size_t width = size_t(pm->bounds.right - pm->bounds.left);
    const size_t height = size_t(pm->bounds.bottom - pm->bounds.top);
    const size_t rowBytes = size_t(pm->rowBytes & kPixMapRowBytesMask);
    // Ports of windows that are not overlays are opaque whatever their top bytes hold.
    const CGBitmapInfo info = w->port->alpha
                                  ? kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little
                                  : kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little;
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // The provider is given the port's own pixels with no release callback: nothing is copied
    // here, so the image depends on the window keeping those pixels, and a resize or DisposeWindow
    // takes them away.
    CGDataProviderRef data =
        CGDataProviderCreateWithData(nullptr, pm->baseAddr, rowBytes * height, nullptr);
    CGImageRef image = CGImageCreate(width, height, 8, 32, rowBytes, rgb, info, data, nullptr,
                                     false, kCGRenderingIntentDefault);
    CGDataProviderRelease(data);
    CGColorSpaceRelease(rgb);
    return image;
}

OSStatus GetAvailableWindowPositioningRegion(void*, RgnHandle region) {
    if (!region) return paramErr;
    // Copies into the caller's region, unlike GetGrayRgn, which hands out the shared one.
    CopyRgn(Gray(), region);
    return noErr;
}

HIPoint WMWindowMouseLocation(WindowRef w, double h, double v) {
    if (!Valid(w)) return HIPoint{h, v};
    // Measured from the frame's corner and not from the content's: for a document with content at
    // left 50, top 100, the mouse at 60, 110 gives 11, 32.
    const Rect s = Structure(w);
    return HIPoint{h - s.left, v - s.top};
}

void WMApplicationActive(bool active) {
    // Hiding and showing run handlers that may change the window list, so a copy is walked and
    // each window is checked again.
    for (WindowRef w : std::vector<WindowRef>(S().windows)) {
        if (!Valid(w) || !(w->attributes & kWindowHideOnSuspendAttribute)) continue;
        if (!active && w->visible) {
            HideWindow(w);
            // Marks what was hidden here, so coming back shows just these windows and not those
            // the program had hidden itself.
            w->suspended = true;
        } else if (active && w->suspended) {
            w->suspended = false;
            ShowWindow(w);
        }
    }
}

bool WMPaintWindow(WindowRef w) {
    // False tells DrawUpdate that the window still has to be drawn some other way; true means the
    // update was drawn and closed here.
    if (!Valid(w) || !w->visible || EmptyRgn(w->update)) return false;
    const bool compositing = w->attributes & kWindowCompositingAttribute;
    const bool overlayOnly =
        w->windowClass == kOverlayWindowClass && !(w->attributes & kWindowStandardHandlerAttribute);
    if (!compositing && !overlayOnly) {
        // The program's update draws the rest, and shows what the paint drew with it.
        RgnHandle vis = NewRgn();
        CopyRgn(w->port->visRgn, vis);
        // Narrowed by hand and not with BeginUpdate, because the update region has to survive for
        // the program's own BeginUpdate that follows.
        SectRgn(w->port->visRgn, w->update, w->port->visRgn);
        if (w->hasBackground) FillVisible(w, 0xFF000000u | w->background);
        SendWindowEvent(w, kEventWindowPaint);
        // Put back even if the paint drew nothing, unless a handler disposed of the window and its
        // port with it.
        if (Valid(w)) CopyRgn(vis, w->port->visRgn);
        DisposeRgn(vis);
        return false;
    }
    GrafPtr saved = CurrentPort();
    BeginUpdate(w);
    SetPortWindowPort(w);
    // What the update shows first: the theme background, or clear in a compositing overlay,
    // whose views draw what it shows.
    if (w->hasBackground || (compositing && w->windowClass == kOverlayWindowClass))
        FillVisible(w, w->hasBackground ? (0xFF000000u | w->background) : 0);
    SendWindowEvent(w, kEventWindowPaint);
    // Controls come after the paint event, so they lie on top of what its handlers drew.
    if (Valid(w) && compositing) DrawControls(w);
    SetPort(saved);
    // The port is set back first, and the update is closed only if the window outlived its
    // handlers.
    if (Valid(w)) EndUpdate(w);
    return true;
}
