/*
 * Keeps the running display in one record, wk, and the records it displaced on a stack. A start
 * pushes wk and refills it. Each wk_fraction call then tests for a cancel, turns the cursor, makes
 * a window that has waited long enough, repaints it and moves the marker. wk_done disposes of the
 * window and pops the record, so every start needs its own wk_done, also after a cancel. wk.dptr
 * tells three states apart: null for no window, kPending for one still waiting, otherwise the real
 * dialog.
 */
#include "app/dialogs/Progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/dialogs/DialogPlacement.h"
#include "app/resources/InstallPictures.h"
#include "app/resources/ToolboxUtilities.h"
#include "platform/cg/CGContext.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDDevices.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "tools/cursor/CCursor.h"

// Must hold the same value at a start and at its matching wk_done: both return at once while it is
// set, so a change in between leaves the depth count out of step.
bool wk_suppress_progress = false;
bool block_abort = false;

namespace {

using Vexlo::Lumivar::CCursor;

// A deferred display whose window has not appeared yet.
DialogRef const kPending = reinterpret_cast<DialogRef>(std::uintptr_t(1));
constexpr int kMaxDepth = 15;
// In ticks of about a sixtieth of a second: a waiting window appears after some 1.5 seconds.
constexpr UInt32 kWindowDelay = 90, kCursorFrameTicks = 6;
constexpr UInt16 kLateFraction = 0xC000;  // three quarters: too late for a window
constexpr short kPictureItem = 2, kBarItem = 3;

struct State {
    DialogRef dptr = nullptr;
    UInt16 frac = 0;
    short x = 0;
    Rect rect{0, 0, 0, 0};
    RgnHandle rgn = nullptr, oldrgn = nullptr;
    GDHandle gdevice = nullptr;
    // Chooses how wk_draw erases the old marker: by the difference of two regions when set, in
    // full otherwise.
    bool modify_heap = false;
    UInt32 dialog_timestamp = 0, clocktime = 0;
    UInt32 delay = kWindowDelay;
    bool late_shows = false;  // the window appears after the delay even when nearly done
    short cursor = 0;
    Str255 string = {0};
};

State wk;
State progress_stack[kMaxDepth + 1];  // slot n: what was current before depth n started
int pg_bar_stack = 0;
// Displays started beyond the deepest nesting: they show nothing and their finish only counts.
int deeper = 0;
CGImageRef wk_png = nullptr;

bool shown(DialogRef d) { return d && d != kPending; }

// Fraction 0 gives left + 5, 32768 gives left + 105 and 65535 gives left + 205. The product needs
// 32 bits, as 65535 * 201 does not fit in 16.
short marker_at(UInt16 fraction) {
    return short(wk.rect.left + ((UInt32(fraction) * 201) >> 16) + 5);
}

// "progress.png" of the installation folder; null without it.
CGImageRef picture() {
    // A failed load leaves null behind, so the next drawing tries again.
    if (!wk_png) wk_png = install_folder_picture("progress.png");
    return wk_png;
}

void draw_picture(DialogRef d) {
    CGImageRef image = picture();
    if (!image) return;
    Rect box;
    GetDialogItem(d, kPictureItem, nullptr, nullptr, &box);
    CGContextRef c = nullptr;
    CGrafPtr port = GetDialogPort(d);
    Rect bounds;
    GetPortBounds(port, &bounds);
    if (QDBeginCGContext(port, &c) != noErr || !c) return;
    // The context's origin is the port's bottom left, its y upwards.
    CGContextDrawImage(c,
                       CGRectMake(box.left - bounds.left, bounds.bottom - box.bottom,
                                  box.right - box.left, box.bottom - box.top),
                       image);
    QDEndCGContext(port, &c);
}

// The bar item's drawing: the marker moved to the fraction, then the picture.
void wk_draw(DialogRef d, DialogItemIndex) {
    if (!shown(d) || !wk.rgn) return;
    GrafPtr saved = CurrentPort();
    GDHandle device = GetGDevice();
    if (wk.gdevice) SetGDevice(wk.gdevice);
    SetPortDialogPort(d);
    const short to = marker_at(wk.frac);
    if (wk.modify_heap) {
        // Only the part of the old marker that the new one leaves is erased.
        CopyRgn(wk.rgn, wk.oldrgn);
        OffsetRgn(wk.rgn, short(to - wk.x), 0);
        DiffRgn(wk.oldrgn, wk.rgn, wk.oldrgn);
        EraseRgn(wk.oldrgn);
    } else {
        EraseRgn(wk.rgn);
        OffsetRgn(wk.rgn, short(to - wk.x), 0);
    }
    // The region and wk.x must move together: the next shift is reckoned from wk.x, so going from
    // 105 to 107 offsets the region by 2.
    wk.x = to;
    PaintRgn(wk.rgn);
    draw_picture(d);
    QDFlushPortBuffer(GetDialogPort(d), nullptr);
    SetGDevice(device);
    SetPort(saved);
}

void draw_whole(DialogRef d) {
    DrawDialog(d);
    wk_draw(d, kBarItem);
}

// The window (only while a display runs); wk.dptr stays null when it cannot be made.
void real_wk_start() {
    if (pg_bar_stack <= 0) return;
    DialogRef d = GetPositionDialogNoShow(kProgressDialog, nullptr, reinterpret_cast<WindowRef>(-1),
                                          25);
    wk.dptr = d;
    if (!d) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    GetDialogItem(d, kBarItem, &type, &h, &wk.rect);
    SetDialogItem(d, kBarItem, userItem, reinterpret_cast<Handle>(&wk_draw), &wk.rect);
    wk.rgn = NewRgn();
    wk.oldrgn = NewRgn();
    GrafPtr saved = CurrentPort();
    SetPortDialogPort(d);
    // The diamond is built around wk.x, which a start sets to 0, and not at its place on the bar;
    // the first wk_draw shifts it there.
    const short x = wk.x, b = wk.rect.bottom;
    PolyHandle marker = OpenPoly();
    MoveTo(x, short(b - 1));
    LineTo(short(x + 3), short(b - 4));
    LineTo(x, short(b - 7));
    LineTo(short(x - 3), short(b - 4));
    LineTo(x, short(b - 1));
    ClosePoly();
    PolyRgn(wk.rgn, marker);
    KillPoly(marker);
    SetPort(saved);
    ShowWindow(GetDialogWindow(d));
}

// ParamText's strings are shared by all dialogs, so wk_done calls this again to bring back the
// outer title.
void set_title_parameter() { ParamText(nullptr, nullptr, nullptr, wk.string); }

void release_picture() {
    if (wk_png) CGImageRelease(wk_png);
    wk_png = nullptr;
}

}  // namespace

void wk_start(const unsigned char* title) { wk_start_heap(title, true); }

void wk_start_heap(const unsigned char* title, bool deferred) {
    if (wk_suppress_progress) return;
    if (pg_bar_stack == kMaxDepth) {
        ++deeper;
        return;
    }
    // The whole record is copied before any field changes, which keeps the outer window, regions
    // and marker in the slot.
    progress_stack[++pg_bar_stack] = wk;
    aborted = false;
    wk.gdevice = GetGDevice();
    if (title)
        std::memcpy(wk.string, title, size_t(title[0]) + 1);
    else
        wk.string[0] = 0;
    set_title_parameter();
    wk.modify_heap = deferred;
    wk.dialog_timestamp = wk.clocktime = TickCount();
    wk.delay = kWindowDelay;
    wk.late_shows = false;
    wk.cursor = 0;
    CCursor::set_cursor(kBusyCursorFirst, true);
    wk.frac = 0;
    wk.x = 0;
    if (deferred) {
        // wk.rgn and wk.oldrgn may still be the outer display's here. The shown() test in wk_done
        // keeps them from being disposed of if this display ends before its own window is made.
        wk.dptr = kPending;
    } else {
        real_wk_start();
        if (wk.dptr) draw_whole(wk.dptr);
    }
}

void wk_start_after(const unsigned char* title, UInt32 delay) {
    wk_start_heap(title, true);
    // Beyond the deepest nesting no record was pushed, so wk still belongs to an outer display,
    // whose delay must stay as it is.
    if (wk_suppress_progress || deeper > 0) return;
    wk.delay = delay;
    wk.late_shows = true;
}

bool wk_fraction(UInt16 fraction, bool allowCancel) {
    if (wk_suppress_progress) return false;
    // Blocked, the cancel keys stay in the queue and nothing is latched as aborted.
    if (allowCancel && !block_abort && test_abort()) return true;
    // Comes after the cancel test, so a cancel is answered even when no display runs or no window
    // could be made.
    if (pg_bar_stack == 0 || !wk.dptr) return false;
    const UInt32 now = TickCount();
    // The unsigned difference stays right when the tick count wraps round to 0.
    if (now - wk.clocktime > kCursorFrameTicks) {
        wk.clocktime = now;
        // Eight frames: cursors 300 to 307, then 300 again.
        wk.cursor = short((wk.cursor + 1) & 7);
        CCursor::set_cursor(kBusyCursorFirst + wk.cursor, true);
    }
    if (wk.dptr == kPending) {
        if (now - wk.dialog_timestamp <= wk.delay || (!wk.late_shows && fraction >= kLateFraction))
            return false;
        GDHandle device = GetGDevice();
        if (wk.gdevice) SetGDevice(wk.gdevice);
        real_wk_start();
        SetGDevice(device);
        // wk.dptr is null now, so later calls stop at the test above and do not try to make the
        // window again.
        if (!wk.dptr) return false;
    }
    WindowRef w = GetDialogWindow(wk.dptr);
    QDFlushPortBuffer(GetDialogPort(wk.dptr), nullptr);
    RgnHandle update = NewRgn();
    GetWindowRegion(w, kWindowUpdateRgn, update);
    // A window made a moment ago gets its first drawing here, still at the old fraction; the
    // marker moves below.
    if (!EmptyRgn(update)) {
        BeginUpdate(w);
        draw_whole(wk.dptr);
        EndUpdate(w);
    }
    DisposeRgn(update);
    // The marker only moves forward: an equal or smaller fraction changes nothing.
    if (fraction <= wk.frac) return false;
    wk.frac = fraction;
    // About 326 fraction steps share one pixel, so a small advance is recorded without drawing.
    if (marker_at(fraction) != wk.x) wk_draw(wk.dptr, kBarItem);
    return false;
}

bool wk_fraction(float fraction, bool allowCancel) {
    // Held to 0 … 1; no number (a count of none over none) reads as done.
    const float f = fraction != fraction ? 1.0f : std::clamp(fraction, 0.0f, 1.0f);
    // Rounded to the nearest step: 0.5 becomes 32768, and 1.0 gives 65535.5, which is cut to 65535
    // and still fits.
    return wk_fraction(UInt16(f * 65535.0f + 0.5f), allowCancel);
}

void wk_done() {
    if (wk_suppress_progress || pg_bar_stack == 0) return;
    if (deeper > 0) {
        --deeper;
        return;
    }
    if (shown(wk.dptr)) {
        // Moves the marker to the end while the window and the regions it draws with still exist.
        wk_fraction(UInt16(0xFFFF), true);
        DisposeDialog(wk.dptr);
        DisposeRgn(wk.rgn);
        DisposeRgn(wk.oldrgn);
        wk.rgn = wk.oldrgn = nullptr;
        // The picture is shared by all displays; an outer window loads it again at its next
        // drawing.
        release_picture();
    }
    wk.dptr = nullptr;
    wk = progress_stack[pg_bar_stack--];
    set_title_parameter();
}

int wk_depth() { return pg_bar_stack; }
DialogRef wk_window() { return shown(wk.dptr) ? wk.dptr : nullptr; }
bool wk_pending() { return wk.dptr == kPending; }
short wk_marker() { return wk.x; }
UInt16 wk_last_fraction() { return wk.frac; }
