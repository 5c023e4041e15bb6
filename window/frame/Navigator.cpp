/*
 * image_navigator samples the current document into a small pixel map, opens a pop-up for it and
 * runs its own event loop until g_going turns false. A press in the pop-up goes to Loop::press,
 * which recentres the view if needed and then feeds pointer movements to navigator_drag_step.
 * Positions live in global screen points, thumbnail pixels and picture pixels in 16.16 fixed
 * point, with `step` converting between the last two. The event handler and
 * remove_navigator_window just clear the flag; window, handler and pixels are released after the
 * loop.
 */
#include "window/frame/Navigator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "platform/core/MacMemory.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"
#include "window/frame/DocControls.h"
#include "window/frame/DocWindow.h"

namespace {

NavigatorServices g_services;
const NavigatorServices& svc() { return g_services; }

constexpr long kNavigatorBytes = 300000;
constexpr short kNoThumbnailAlert = 11;
constexpr int kWaitCursor = 4, kArrowCursor = -1;

// True while the loop in image_navigator runs. It also keeps a second navigator from opening, and
// clearing it ends the loop.
bool g_going = false;
WindowRef g_window = nullptr;

void cursor(int id) {
    if (svc().set_cursor) svc().set_cursor(id);
}

long round_half_up(double v) { return long(std::floor(v + 0.5)); }

}  // namespace

void install_navigator_services(const NavigatorServices* services) {
    // The services are copied, so the caller's structure need not outlive the call; null clears
    // them, which the users here test for.
    g_services = services ? *services : NavigatorServices{};
}

// Both sides scale by the square root of the byte ratio, which keeps the proportions. With 300000
// bytes allowed, 1500 rows by 2000 columns (12000000 bytes) become 237 by 316 with a step of about
// 6.32. A small canvas is enlarged: 100 by 100 becomes 274 by 274, step about 0.365.
void thumbnail_size(int h, int w, long maxBytes, short* rows, short* columns, double* step) {
    const UInt32 pixels = UInt32(4) * UInt32(h) * UInt32(w);
    const double s = maxBytes > 0 && pixels ? std::sqrt(double(maxBytes) / double(pixels)) : 1.0;
    *rows = short(std::clamp<long>(std::lround(s * h), 1, 32767));
    *columns = short(std::clamp<long>(std::lround(s * w), 1, 32767));
    *step = 1.0 / s;
}

PixMapHandle canvas_to_pixmap(canvas* c, short* rows, short* columns, double* step, long maxBytes) {
    if (!c || !rows || !columns || !step || c->width <= 0 || c->height <= 0) return nullptr;
    const int H = c->height, W = c->width;
    thumbnail_size(H, W, maxBytes, rows, columns, step);
    const size_t n = size_t(*rows) * size_t(*columns);
    UInt32* pixels = new (std::nothrow) UInt32[n];
    UInt32* row = new (std::nothrow) UInt32[size_t(W)];
    PixMapHandle pm = pixels && row ? NewPixMap() : nullptr;
    if (!pm) {
        delete[] pixels;
        delete[] row;
        return nullptr;
    }
    // The sample positions are summed step by step, as the rows are read.
    double y = 0;
    int last = -1;
    for (short r = 0; r < *rows; ++r, y += *step) {
        // Rounding can pass the last row: with 100 rows shown as 274, row 273 stands at about
        // 99.69, rounds to 100 and is held at 99.
        const int cy = std::min<long>(H - 1, round_half_up(y));
        // An enlarged thumbnail takes the same picture row several times running, so compositing
        // is skipped while cy stays the same.
        if (cy != last) {
            pb_get_composited(c, short(cy), 0, short(W), row, false, false, true);
            last = cy;
        }
        UInt32* out = pixels + size_t(r) * size_t(*columns);
        double x = 0;
        for (short k = 0; k < *columns; ++k, x += *step) out[k] = row[std::min<long>(W - 1, round_half_up(x))];
    }
    delete[] row;
    SetPixMapBounds(pm, reinterpret_cast<Ptr>(pixels), *rows, *columns, SInt32(*columns) * 4);
    return pm;
}

void dispose_thumbnail(PixMapHandle pm) {
    if (!pm) return;
    // This fits maps from canvas_to_pixmap, whose pixels came from new[]. A map from
    // hookHandleToPixmapHandle points into a handle and must not come here.
    delete[] reinterpret_cast<UInt32*>((*pm)->baseAddr);
    DisposePixMap(pm);
}

void hookHandleToPixmapHandle(char** handle, PixMapHandle* out, short& width, short& height) {
    if (!out) return;
    *out = nullptr;
    width = height = 0;
    if (!handle || !*handle) return;
    const Size size = GetHandleSize(reinterpret_cast<Handle>(handle));
    if (size < Size(sizeof(Rect))) return;
    Rect r;
    std::memcpy(&r, *handle, sizeof r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The rectangle's size is trusted no further than the handle's length.
    if (w <= 0 || h <= 0 || Size(sizeof(Rect)) + Size(w) * Size(h) * 4 > size) return;
    PixMapHandle pm = NewPixMap();
    if (!pm) return;
    // The handle is dereferenced again after NewPixMap because allocating can move a relocatable
    // block. The map keeps the plain address, so it holds good while the handle is not moved,
    // resized or disposed.
    SetPixMapBounds(pm, *handle + sizeof(Rect), short(h), short(w), SInt32(w) * 4);
    width = short(w);
    height = short(h);
    *out = pm;
}

Rect navigator_placement(const Rect& window, short padLeft, short rows, short columns,
                         const Rect& desktop, short menuBar) {
    Rect r{short(window.bottom - rows), short(window.left + padLeft), window.bottom,
           short(window.left + padLeft + columns)};
    Rect inside{0, 0, 0, 0};
    SectRect(&r, &desktop, &inside);
    if (EqualRect(&inside, &r)) return r;
    // The overhang on each side, measured as the part outside.
    const short above = short(std::max(0, desktop.top - r.top));
    const short below = short(std::max(0, r.bottom - desktop.bottom));
    const short left = short(std::max(0, desktop.left - r.left));
    const short right = short(std::max(0, r.right - desktop.right));
    bool moved = false;
    // An axis is shifted when just one side sticks out: 12 pixels below the desktop moves the
    // frame up by 12. With both sides out, a shift would only trade one overhang for the other.
    if (above && !below) {
        OffsetRect(&r, 0, above);
        moved = true;
    } else if (below && !above) {
        OffsetRect(&r, 0, short(-below));
        moved = true;
    }
    if (left && !right) {
        OffsetRect(&r, left, 0);
        moved = true;
    } else if (right && !left) {
        OffsetRect(&r, short(-right), 0);
        moved = true;
    }
    // No shift so far means the frame is too tall or too wide for the desktop. The top and right
    // edges are then the ones kept in view.
    if (!moved) {
        const short top = short(desktop.top + menuBar);
        if (r.top < top) OffsetRect(&r, 0, short(top - r.top));
        if (r.right > desktop.right) OffsetRect(&r, short(desktop.right - r.right), 0);
    }
    // Below the menu bar in every case: a frame under it cannot be clicked.
    if (r.top < desktop.top + menuBar) OffsetRect(&r, 0, short(desktop.top + menuBar - r.top));
    return r;
}

// view_scale is fixed point, 65536 being 1:1, which also stands in for zero or less. A view 800
// wide at 131072 shows 400 picture pixels, or 63 thumbnail pixels at a step of 6.32. An anchor at
// 1000 lands on 158, so the frame runs from 127 to 190.
Rect navigator_view_rect(const canvas& c, double step) {
    const double scale = c.view_scale > 0 ? double(c.view_scale) : 65536.0;
    const double ww = double(c.view_rect.right - c.view_rect.left) * 65536.0 / scale;
    const double wh = double(c.view_rect.bottom - c.view_rect.top) * 65536.0 / scale;
    const long vw = std::lround(ww / step), vh = std::lround(wh / step);
    const long cx = std::lround(double(c.picture_anchor.x) / 65536.0 / step);
    const long cy = std::lround(double(c.picture_anchor.y) / 65536.0 / step);
    Rect r;
    r.top = short(std::clamp<long>(cy - vh / 2, -32767, 32767));
    r.left = short(std::clamp<long>(cx - vw / 2, -32767, 32767));
    r.bottom = short(std::clamp<long>(r.top + vh, -32767, 32767));
    r.right = short(std::clamp<long>(r.left + vw, -32767, 32767));
    return r;
}

void edit_window_redraw_view_change() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area) return;
    area->set_view_transform();
    if (LmvrDocWindow* w = area->GetDocWindow()) w->UpdateScrollBarPositions();
    area->Invalidate();
    // Drawn now: the loop that moves the view takes no update events.
    MainDispatcher::HandleOldUpdateEvents();
}

void update_navigator(WindowRef window, PixMapHandle pm, const Rect& view) {
    if (!window || !pm) return;
    SavePortHelper port(window);
    Rect bounds{0, 0, 0, 0};
    GetWindowPortBounds(window, &bounds);
    const Rect source = (*pm)->bounds;
    // The copy wipes out the previous frame. It comes before the red is set because CopyBits tints
    // with the foreground colour.
    CopyBits(*pm, GetPortBitMapForCopyBits(GetWindowPort(window)), &source, &bounds, ditherCopy, nullptr);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PenNormal();
    Rect frame = view;
    // FrameRect draws inside its rectangle, so growing it by one pixel twice puts a two-pixel line
    // just outside the view.
    InsetRect(&frame, -1, -1);
    FrameRect(&frame);
    InsetRect(&frame, -1, -1);
    FrameRect(&frame);
    const RGBColor black{0, 0, 0};
    // Back to black, so that the next CopyBits into this port is not tinted red.
    RGBForeColor(&black);
    QDFlushPortBuffer(GetWindowPort(window), nullptr);
}

bool navigator_running() { return g_going; }

bool remove_navigator_window() {
    // Just the flag changes here; image_navigator disposes the window once its loop has ended.
    if (!g_going) return false;
    g_going = false;
    return true;
}

void navigator_drag_step(LmvrEditArea* area, WindowRef window, PixMapHandle pm, double step, Rect* view,
                         short dh, short dv) {
    if (!area || !area->GetCanvas() || !view) return;
    canvas& c = *area->GetCanvas();
    // The anchor follows the frame's place on the thumbnail, rounded there and not step by step,
    // so a drag that comes back leaves the centre where it was.
    const auto at = [step](short thumb) { return std::lround(double(thumb) * step * 65536.0); };
    // Both terms use the frame's place before OffsetRect, so the rectangle must move afterwards.
    // With a step of 2.5, going from 10 to 13 adds 32.5 - 25 = 7.5 picture pixels, 491520 in fixed
    // point.
    c.picture_anchor.x = Fixed(c.picture_anchor.x + at(short(view->left + dh)) - at(view->left));
    c.picture_anchor.y = Fixed(c.picture_anchor.y + at(short(view->top + dv)) - at(view->top));
    OffsetRect(view, dh, dv);
    // The pixels already shown move; only the band they uncover is drawn.
    area->anchor_moved();
    if (LmvrDocWindow* w = area->GetDocWindow()) w->UpdateScrollBarPositions();
    MainDispatcher::HandleOldUpdateEvents();
    update_navigator(window, pm, *view);
}

namespace {

// `data` is the navigator's window. Returning eventNotHandledErr lets the event go on to its usual
// handlers, so watching a press does not consume it.
OSStatus NavigatorEventHandler(EventHandlerCallRef, EventRef event, void* data) {
    auto navigator = static_cast<WindowRef>(data);
    if (GetEventClass(event) == kEventClassApplication && GetEventKind(event) == kEventAppDeactivated) {
        remove_navigator_window();
    } else if (GetEventClass(event) == kEventClassMouse && GetEventKind(event) == kEventMouseDown) {
        Point where{0, 0};
        GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where,
                          nullptr, &where);
        WindowRef hit = nullptr;
        FindWindow(where, &hit);
        if (hit != navigator) remove_navigator_window();
    }
    return eventNotHandledErr;
}

struct Loop {
    LmvrEditArea* area;
    WindowRef window;
    PixMapHandle pm;
    double step;
    Rect view;

    void press(Point global) {
        Point p = global;
        {
            SavePortHelper port(window);
            GlobalToLocal(&p);
        }
        const short vw = short(view.right - view.left), vh = short(view.bottom - view.top);
        // A press inside the frame grabs it where it is; one outside first centres the frame
        // there, its size kept. At a step of 2.5, column 100 puts the anchor at 250 picture
        // pixels.
        if (!PtInRect(p, &view)) {
            view.top = short(p.v - vh / 2);
            view.left = short(p.h - vw / 2);
            view.bottom = short(view.top + vh);
            view.right = short(view.left + vw);
            canvas& c = *area->GetCanvas();
            c.picture_anchor.x = Fixed(std::trunc(double(p.h) * step * 65536.0 + 0.5));
            c.picture_anchor.y = Fixed(std::trunc(double(p.v) * step * 65536.0 + 0.5));
            edit_window_redraw_view_change();
            update_navigator(window, pm, view);
        }
        Rect bounds{0, 0, 0, 0};
        GetWindowPortBounds(window, &bounds);
        Point last = p;
        for (;;) {
            Point now{0, 0};
            MouseTrackingResult r = 0;
            TrackMouseLocation(GetWindowPort(window), &now, &r);
            // The pointer is held inside the pop-up, whose right and bottom are exclusive. Moving
            // on past an edge gives no further steps along that axis.
            now.h = std::clamp<short>(now.h, bounds.left, short(bounds.right - 1));
            now.v = std::clamp<short>(now.v, bounds.top, short(bounds.bottom - 1));
            if (now.h != last.h || now.v != last.v) {
                const short dh = short(now.h - last.h), dv = short(now.v - last.v);
                last = now;
                navigator_drag_step(area, window, pm, step, &view, dh, dv);
            }
            // Tested after the step, so movement reported together with the release still counts.
            if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) break;
        }
    }
};

}  // namespace

void image_navigator() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || g_going || !area->GetCanvas()) return;
    canvas& c = *area->GetCanvas();
    WindowRef docWindow = area->GetWindow();
    SavePortHelper docPort(docWindow);
    cursor(kWaitCursor);
    short rows = 0, columns = 0;
    double step = 1;
    PixMapHandle pm = canvas_to_pixmap(&c, &rows, &columns, &step, kNavigatorBytes);
    cursor(kArrowCursor);
    if (!pm) {
        if (svc().stop_alert) svc().stop_alert(kNoThumbnailAlert);
        return;
    }
    Rect content{0, 0, 0, 0};
    GetWindowBounds(docWindow, kWindowContentRgn, &content);
    Rect desktop{0, 0, 0, 0};
    GetRegionBounds(GetGrayRgn(), &desktop);
    Rect place = navigator_placement(content, area->GetPad().left, rows, columns, desktop, GetMBarHeight());
    WindowRef window = svc().create_popup_window ? svc().create_popup_window(&place) : nullptr;
    if (!window) {
        dispose_thumbnail(pm);
        return;
    }
    static const EventTypeSpec kEvents[] = {{kEventClassMouse, kEventMouseDown},
                                            {kEventClassApplication, kEventAppDeactivated}};
    EventHandlerRef handler = nullptr;
    InstallApplicationEventHandler(NavigatorEventHandler, 2, kEvents, window, &handler);
    Loop loop{area, window, pm, step, navigator_view_rect(c, step)};
    g_window = window;
    update_navigator(window, pm, loop.view);
    cursor(kArrowCursor);
    if (svc().set_modal_menus) svc().set_modal_menus(true);
    g_going = true;
    while (g_going) {
        // The sleep of 2 ticks bounds the wait in WaitNextEvent, so a flag cleared by the handler
        // is noticed soon even when no event arrives.
        EventRecord e{};
        const Boolean got = svc().modal_event ? svc().modal_event(everyEvent, &e, 2)
                                              : WaitNextEvent(everyEvent, &e, 2, nullptr);
        if (!got || e.what != mouseDown) continue;
        WindowRef hit = nullptr;
        FindWindow(e.where, &hit);
        if (hit != window) {
            g_going = false;
            break;
        }
        // The document may have gone while the loop waited.
        if (LmvrEditArea::GetCurrent() != area) break;
        loop.press(e.where);
    }
    // Some ways out of the loop leave the flag set, and a later image_navigator would then return
    // at once.
    g_going = false;
    g_window = nullptr;
    if (svc().set_modal_menus) svc().set_modal_menus(false);
    dispose_thumbnail(pm);
    // The handler goes before the window, since it compares presses with that window.
    if (handler) RemoveEventHandler(handler);
    DisposeWindow(window);
}
