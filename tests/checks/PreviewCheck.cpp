/*
 * Runs a test dialog with a live effect preview on injected mouse and key events, and compares
 * three things pixel by pixel: the colours worked out from the document, the preview's own map and
 * the screen. The step kOpen runs the dialog's whole life in one blocking call. Meanwhile a timer
 * callback moves through numbered stages, injecting input on one firing and judging its result on
 * a later one. What the stages find is kept per step in a shared state object, and the step
 * reports read it once the dialog has gone.
 */
#include "tests/checks/PreviewCheck.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/CarbonEvents.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDRects.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

using Vexlo::Lumivar::CCursor;

// These values index kSaid and Check::phases and are what run and unseen get as step, so their
// order must match the texts. Running kOpen already covers everything up to kClosed; the later
// steps only report.
enum { kNew, kPaint, kOpen, kPan, kDropper, kStrips, kClosed, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted with a pattern and a rectangle of it is selected",
    ("the test effect's dialog opened in the screen window, its preview showing the inverted area "
     "through the selection (the hand cursor over it), in its map and on the screen"),
    "an injected drag in the preview panned it and the effect followed the new position",
    "a Command-click with the dropper returned the colour of the preview pixel under it",
    "a slow effect refreshed the preview in strips while an injected click reached the dialog",
    "OK closed the dialog and ended the preview",
};

// The dialog's items.
enum : DialogItemIndex { kOK = 1, kCancel = 2, kPreviewItem = 3, kCount = 4 };
// Rect fields go top, left, bottom, right, so this is 260 high and 240 wide.
constexpr Rect kDialogBounds{90, 560, 350, 800};
constexpr Rect kPreviewRect{10, 40, 170, 200};  // 160 x 160 in the dialog
constexpr Rect kCountRect{190, 10, 210, 110};
constexpr Rect kOKRect{225, 160, 245, 230};
constexpr Rect kCancelRect{225, 80, 245, 150};
// Left 40 and up 24. The view moves against the drag, so stage 2 expects the offsets to grow by 40
// and 24.
constexpr short kDragH = -40, kDragV = -24;

// The effects: an inverting one, and a slow one (a darkening taking its time on every row).
void invert_row(void*, const Rect&, short, UInt32* pixels, short count) {
    // Only the three colour bytes flip. The top byte, which expected reads as the selection mask,
    // stays as it was.
    for (short i = 0; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
}
// The shift pushes each channel's lowest bit into the top of the next one, and the 7F mask removes
// it: 0x00FF8040 shifts to 0x007FC020 and is masked to 0x007F4020. The top byte is carried over
// unshifted.
UInt32 darken(UInt32 p) { return (p & 0xFF000000u) | ((p >> 1) & 0x007F7F7Fu); }
// At 4 ms a call, 160 rows take at least 640 ms, long enough for stage 5 to catch the preview
// partly drawn and for a click to arrive meanwhile.
void slow_row(void*, const Rect&, short, UInt32* pixels, short count) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    for (short i = 0; i < count; ++i) pixels[i] = darken(pixels[i]);
}

// What one step showed. drive and run_dialog fill it while the dialog exists; unseen reads it
// afterwards, when the screen can no longer be asked.
struct Phase {
    std::string unseen;  // what it did not show, comma separated
    ScreenPixels grab;
    bool grabbed = false;
    // Stays false when the dialog ends before the stage that sets it, which unseen reports as a
    // failure.
    bool done = false;
};

// All state of the one run. The timer, filter and dropper callbacks are given no context of their
// own and reach it through gCheck.
struct Check : CheckProgress {
    Phase phases[kStepCount];
    Rect selected{0, 0, 0, 0};
    DialogRef dialog = nullptr;
    // fires counts every timer firing and is never reset, as the overall limit; wait counts
    // firings within a stage and must be zeroed on entering a stage that uses it.
    int fires = 0, stage = 0, wait = 0;
    int counted = 0;             // clicks on the dialog's Count button
    int counted_at_click = 0;    // and when the click was injected
    bool click_while_rendering = false;
    short xoff = 0, yoff = 0;    // before the pan
    // The start value has its top byte set, so it can't equal a 24-bit colour: if the dropper is
    // never called, stage 4 fails.
    UInt32 picked = 0xFFFFFFFFu;
    Point pick_at{0, 0};
    // Set by drive, which can't end the modal loop itself; filter sees it and ends the dialog as a
    // Cancel.
    bool abort = false;
    // Rows on the screen mid-rendering: the new effect, the old one, neither.
    int strip_rows = 0, strip_rest = 0, strip_neither = 0;
    bool ended = false;
};
Check* gCheck = nullptr;

// Fails the whole check at once, while need only notes a shortfall in a phase for unseen to report
// with its step.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("preview check: " + why);
}

void need(Phase& p, bool ok, const std::string& what) { check_need(p.unseen, ok, what); }

// Gives each pixel a colour made from its position, so a preview taken from the wrong place shows
// up as wrong colours. At x = 100, y = 50 red is 100, green 50 and blue 350 & 255 = 94. The mask
// byte is kept.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | UInt32(x & 0xFF) << 16 |
                             UInt32(y & 0xFF) << 8 | UInt32((x * 3 + y) & 0xFF);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // Selected: the upper left of the preview's starting view, and somewhat beyond it.
    const short cy = short(doc->height / 2), cx = short(doc->width / 2);
    // A square of 140 by 140 placed off centre. In a document 600 high and 800 wide it runs from
    // row 200 to 340 and from column 280 to 420, so a view around the centre holds both selected
    // and unselected pixels.
    gCheck->selected = {short(cy - 100), short(cx - 120), short(cy + 40), short(cx + 20)};
    if (!make_rect_selection(doc, gCheck->selected, 0, false)) fail("no rectangle selection");
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// What the preview should show at its pixel (y, x): the effect of the document's pixel there
// where it is selected, the pixel itself where not; -1 on the selection's soft edge.
long expected(canvas* doc, int y, int x, UInt32 (*effect)(UInt32)) {
    // The visible rectangle is asked for on each call because it moves with the pan; the same (y,
    // x) then stands for another document pixel.
    Rect visible;
    picture* p = nullptr;
    preview_clip_rect(&p, &visible, false);
    const UInt32 src = check_canvas_pixel(doc, visible.left + x, visible.top + y);
    const UInt32 m = src >> 24;
    // The top byte is the mask: 0 is fully selected, 255 not selected. Values between blend the
    // two, so no exact colour is predicted for them.
    if (m != 0 && m != 255) return -1;
    // Without the mask byte a colour is never negative, so -1 stays distinct. Under inverted,
    // 0x00102030 gives 0xEFDFCF, while 0xFF102030 gives 0x102030.
    return long((m == 0 ? effect(src) : src) & 0xFFFFFFu);
}
UInt32 inverted(UInt32 p) { return p ^ 0x00FFFFFFu; }

// Pixels of the preview's map that differ from what it should show, in rows first..last.
int map_misses(canvas* doc, UInt32 (*effect)(UInt32), int first = 0, int last = -1) {
    const PreviewState s = preview_state();
    // With no map the result is -1, not 0, so callers testing for 0 misses fail instead of passing
    // on nothing.
    if (!s.shown) return -1;
    // A negative last means down to the bottom; otherwise last itself is not included.
    if (last < 0) last = s.rows;
    int misses = 0;
    for (int y = first; y < last; ++y)
        for (int x = 0; x < s.columns; ++x) {
            const long want = expected(doc, y, x, effect);
            if (want >= 0 && (s.shown[size_t(y) * s.columns + size_t(x)] & 0xFFFFFF) != UInt32(want))
                ++misses;
        }
    return misses;
}

// Turns an offset inside the preview, h first, into screen coordinates: (30, 20) is h 70, v 30 in
// the dialog. LocalToGlobal works in the current port, so the dialog's is set for the call and the
// caller's put back.
Point preview_global(int h, int v) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(gCheck->dialog);
    Point p{short(kPreviewRect.top + v), short(kPreviewRect.left + h)};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// The preview's origin is taken off because preview_global adds it again. For kCountRect that
// passes (20, 190), which lands on h 60, v 200 in the dialog, the button's centre.
Point item_centre(const Rect& r) { return preview_global((r.left + r.right) / 2 - kPreviewRect.left,
                                                          (r.top + r.bottom) / 2 - kPreviewRect.top); }

// Pixels of the preview's rectangle on the screen that differ from its map, row by row into
// rows (true where the whole row matches).
int screen_misses(const ScreenPixels& screen, std::vector<bool>* rows = nullptr) {
    const PreviewState s = preview_state();
    if (!s.shown) return -1;
    int misses = 0;
    if (rows) rows->assign(size_t(s.rows), true);
    for (int y = 0; y < s.rows; ++y)
        for (int x = 0; x < s.columns; ++x) {
            const Point g = preview_global(x, y);
            // A preview pixel beyond the grab counts as a miss, and the test comes first so that
            // the grab is not read outside its bounds.
            const bool off = g.h < 0 || g.v < 0 || g.h >= screen.width || g.v >= screen.height;
            if (off || (screen.at(g.h, g.v) & 0xFFFFFF) !=
                           (s.shown[size_t(y) * s.columns + size_t(x)] & 0xFFFFFF)) {
                ++misses;
                if (rows) (*rows)[size_t(y)] = false;
            }
        }
    return misses;
}

void grab(Phase& p) { p.grabbed = GrabScreen(&p.grab); }

std::string count_text(const char* what, int n) { return std::string(what) + " " + std::to_string(n); }

// The dialog, driven from a timer of the event loop while its modal loop runs: one stage after
// another, each waiting for what the one before did.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    // Ends a run whose awaited event never comes. 1500 firings two ticks apart are 3000 ticks, or
    // 50 seconds of the timer's clock.
    if (++c.fires > 1500 || !doc) {
        fail("the dialog's stages did not finish (stage " + std::to_string(c.stage) + ")");
        c.abort = true;
        return;
    }
    const Point middle = preview_global(80, 80);
    switch (c.stage) {
        case 0: {  // open: the first rendering, then the hand over the preview
            // Returning without changing the stage makes the next firing try again.
            if (preview_rendering()) return;
            Phase& p = c.phases[kOpen];
            WindowRef w = GetDialogWindow(c.dialog);
            need(p, FrontWindow() == w && IsWindowVisible(w), "the dialog is not the front window");
            need(p, preview_shown(), "no preview");
            const int misses = map_misses(doc, inverted);
            need(p, misses == 0, count_text("preview pixels not the inverted area through the selection:", misses));
            // Both sides of the selection's edge are in view.
            Rect v;
            preview_clip_rect(nullptr, &v, false);
            // Two opposite corners of the view are probed. Were both on the same side, the map
            // test above could pass without showing that the effect respects the selection.
            need(p, check_selected_at(doc, v.left + 10, v.top + 10) &&
                        !check_selected_at(doc, v.left + 150, v.top + 150),
                 "the selection's edge is not in view");
            InjectMouse(kEventMouseMoved, middle.h, middle.v);
            c.stage = 1;
            c.wait = 0;
            return;
        }
        case 1: {
            // Two firings pass and the third goes on, which gives the modal loop time to take the
            // injected move and set the cursor.
            if (++c.wait < 3) return;
            Phase& p = c.phases[kOpen];
            grab(p);
            need(p, p.grabbed, "no screen grab");
            // A failed grab gives -1 and so fails this test too.
            const int misses = p.grabbed ? screen_misses(p.grab) : -1;
            need(p, misses == 0, count_text("screen pixels of the preview not its map:", misses));
            need(p, CCursor::current() == kPreviewHandCursor,
                 count_text("the cursor over the preview is", CCursor::current()));
            p.done = true;
            // The drag: a press in the middle, moves to the left and up, the release.
            c.xoff = preview_state().xoff;
            c.yoff = preview_state().yoff;
            InjectMouse(kEventMouseDown, middle.h, middle.v);
            InjectMouse(kEventMouseDragged, short(middle.h + kDragH / 2), short(middle.v + kDragV / 2));
            InjectMouse(kEventMouseDragged, short(middle.h + kDragH), short(middle.v + kDragV));
            InjectMouse(kEventMouseUp, short(middle.h + kDragH), short(middle.v + kDragV));
            c.stage = 2;
            c.wait = 0;
            return;
        }
        case 2: {  // panned: the offsets moved against the drag, the effect rendered there
            // The increment stands first so that it counts even while rendering; the stage goes on
            // once three firings have passed and the panned view is complete.
            if (++c.wait < 3 || preview_rendering()) return;
            Phase& p = c.phases[kPan];
            const PreviewState s = preview_state();
            char text[128];
            std::snprintf(text, sizeof text, "the offsets went from (%d, %d) to (%d, %d)", c.xoff, c.yoff,
                          s.xoff, s.yoff);
            check_say(std::string("preview check: ") + text);
            // From offsets (0, 0) the drag must lead to (40, 24).
            need(p, s.xoff == c.xoff - kDragH && s.yoff == c.yoff - kDragV, text);
            const int misses = map_misses(doc, inverted);
            need(p, misses == 0, count_text("panned preview pixels not the effect:", misses));
            grab(p);
            const int on_screen = p.grabbed ? screen_misses(p.grab) : -1;
            need(p, on_screen == 0, count_text("screen pixels of the panned preview not its map:", on_screen));
            p.done = true;
            // The dropper: the dialog takes colours, the Command key held over the preview.
            preview_set_dropper([](void*, UInt32 colour) { gCheck->picked = colour; }, nullptr);
            // Command goes down here and stays down through stage 3, until stage 4 lets it go.
            InjectModifierKeys(0, cmdKey);
            InjectMouse(kEventMouseMoved, short(middle.h + 5), short(middle.v + 5), cmdKey);
            c.stage = 3;
            c.wait = 0;
            return;
        }
        case 3: {
            if (++c.wait < 3) return;
            Phase& p = c.phases[kDropper];
            need(p, CCursor::current() == kPreviewDropperCursor,
                 count_text("the cursor with the Command key is", CCursor::current()));
            // Away from the middle, where the pointer was, so the colour must come from the
            // click's own position.
            c.pick_at = preview_global(30, 20);
            InjectMouse(kEventMouseDown, c.pick_at.h, c.pick_at.v, cmdKey);
            InjectMouse(kEventMouseUp, c.pick_at.h, c.pick_at.v, cmdKey);
            c.stage = 4;
            c.wait = 0;
            return;
        }
        case 4: {
            if (++c.wait < 3) return;
            Phase& p = c.phases[kDropper];
            InjectModifierKeys(cmdKey, 0);
            UInt32 pixel = 0;
            // The point is in the dialog's coordinates, row first: v 30, h 70, the same pixel as
            // the click at offset (30, 20).
            const bool in = preview_get_pixel({short(kPreviewRect.top + 20), short(kPreviewRect.left + 30)}, &pixel);
            const long want = expected(doc, 20, 30, inverted);
            char text[128];
            std::snprintf(text, sizeof text, "the dropper returned %06X, the preview shows %06X there",
                          unsigned(c.picked & 0xFFFFFF), unsigned(pixel & 0xFFFFFF));
            check_say(std::string("preview check: ") + text);
            // The picked colour must match both the preview's map and the colour worked out from
            // the document, so a map that is wrong in the same way as the dropper does not pass.
            need(p, in && c.picked == (pixel & 0xFFFFFF) && long(c.picked) == want, text);
            grab(p);
            p.done = true;
            preview_set_dropper(nullptr, nullptr);
            // The slow effect.
            preview_set_effect(slow_row, nullptr);
            c.stage = 5;
            c.wait = 0;
            return;
        }
        case 5: {  // mid-rendering: a strip shown, the rest still the old effect; a click
            const PreviewState s = preview_state();
            Phase& p = c.phases[kStrips];
            if (!preview_rendering()) {
                need(p, false, "the slow rendering ended before it could be seen in strips");
                // Goes on to stage 7 instead of stopping, so that the dialog is still closed
                // through OK.
                c.stage = 7;
                return;
            }
            grab(p);
            // Nothing is lost by a failed grab here: the next firing takes another.
            if (!p.grabbed) return;
            // Each row on the screen is either the new effect or the old.
            int fresh = 0, old = 0, neither = 0;
            for (int y = 0; y < s.rows; ++y) {
                // Both start true and one differing pixel clears each; soft-edge pixels, where
                // expected gives -1, clear neither.
                bool is_fresh = true, is_old = true;
                for (int x = 0; x < s.columns; ++x) {
                    const Point g = preview_global(x, y);
                    const UInt32 on = p.grab.at(g.h, g.v) & 0xFFFFFF;
                    const long f = expected(doc, y, x, darken), o = expected(doc, y, x, inverted);
                    if (f >= 0 && on != UInt32(f)) is_fresh = false;
                    if (o >= 0 && on != UInt32(o)) is_old = false;
                }
                // Rows wholly outside the selection look the same under both.
                fresh += is_fresh && !is_old;
                old += is_old && !is_fresh;
                // A row matching neither is one shown half drawn or with foreign pixels; stage 7
                // allows none.
                neither += !is_fresh && !is_old;
            }
            // Too few new rows yet: the next firing grabs and counts afresh.
            if (fresh < 5) return;  // wait for a strip or two
            c.strip_rows = fresh;
            c.strip_rest = old;
            c.strip_neither = neither;
            // Taken before the click is injected, so that stage 6 can tell when the dialog's loop
            // has counted it.
            c.counted_at_click = c.counted;
            const Point b = item_centre(kCountRect);
            InjectMouse(kEventMouseDown, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            c.stage = 6;
            return;
        }
        case 6: {
            if (c.counted == c.counted_at_click) return;
            // Read on the first firing after the count went up. If rendering is still going on,
            // the click was handled during it and not after.
            c.click_while_rendering = preview_rendering();
            c.stage = 7;
            return;
        }
        case 7: {  // the slow effect finished
            if (preview_rendering()) return;
            Phase& p = c.phases[kStrips];
            char text[160];
            std::snprintf(text, sizeof text,
                          "mid-rendering %d rows showed the slow effect, %d the old one and %d neither",
                          c.strip_rows, c.strip_rest, c.strip_neither);
            check_say(std::string("preview check: ") + text);
            // Both kinds of row are needed: only new rows would mean the rendering had ended, only
            // old ones that nothing was shown before the end.
            need(p, c.strip_rows >= 5 && c.strip_rest >= 5 && c.strip_neither == 0, text);
            need(p, c.counted == c.counted_at_click + 1 && c.click_while_rendering,
                 "the click on Count did not reach the dialog while the preview was rendering");
            const int misses = map_misses(doc, darken);
            need(p, misses == 0, count_text("preview pixels not the slow effect after it finished:", misses));
            // A separate grab, so that the phase keeps the picture of the strips for its PNG.
            ScreenPixels last;
            const int on_screen = GrabScreen(&last) ? screen_misses(last) : -1;
            need(p, on_screen == 0, count_text("screen pixels of the finished preview not its map:", on_screen));
            p.done = true;
            const Point ok = item_centre(kOKRect);
            InjectMouse(kEventMouseDown, ok.h, ok.v);
            InjectMouse(kEventMouseUp, ok.h, ok.v);
            c.stage = 8;
            return;
        }
        // Stage 8 waits for OK to take effect. The firing limit above still counts, so a lost
        // click ends in abort.
        default: return;
    }
}

// The dialog's filter: its null events and the clicks in its preview go through the
// dispatcher, as every modal dialog's do, and so reach the preview.
Boolean filter(DialogRef dialog, EventRecord* event, DialogItemIndex* hit) {
    // Returning true with an item makes ModalDialog return it, and run_dialog's loop then ends
    // with ended left false.
    if (gCheck->abort) {
        *hit = kCancel;
        return true;
    }
    // The preview gets its turn on null events, and false lets ModalDialog carry on with the event
    // as usual.
    if (event->what == nullEvent) {
        process_modal_event(event, dialog, false, nullptr);
        return false;
    }
    if (event->what != mouseDown) return false;
    WindowRef w = nullptr;
    // Clicks elsewhere, such as on the buttons, are left to ModalDialog's own handling.
    if (FindWindow(event->where, &w) != inContent || w != GetDialogWindow(dialog)) return false;
    Point local = event->where;
    // GlobalToLocal converts for the current port, which must be the dialog's before comparing
    // with kPreviewRect.
    SetPortDialogPort(dialog);
    GlobalToLocal(&local);
    if (!PtInRect(local, &kPreviewRect)) return false;
    process_modal_event(event, dialog, false, nullptr);
    *hit = kPreviewItem;
    // The event is dealt with; run_dialog sees kPreviewItem, which ends nothing, and calls
    // ModalDialog again.
    return true;
}

void draw_item(DialogRef, DialogItemIndex) { draw_preview(); }

// The test effect's dialog, as an effect dialog runs it.
void run_dialog(canvas* doc) {
    Check& c = *gCheck;
    // The dialog's loop runs on the injected input.
    c.answers = std::make_unique<DialogAnswerer>();
    c.answers->AnswerByInput();
    // Items are numbered from 1 in the order listed, so the list must keep the order of kOK,
    // kCancel, kPreviewItem and kCount.
    c.dialog = NewDialogWithItems(&kDialogBounds, "Invert (test effect)", movableDBoxProc,
                                  {{kOKRect, kButtonDialogItem, "OK", 0},
                                   {kCancelRect, kButtonDialogItem, "Cancel", 0},
                                   {kPreviewRect, userItem, "", 0},
                                   {kCountRect, kButtonDialogItem, "Count", 0}},
                                  true);
    if (!c.dialog) {
        fail("the test dialog could not be made");
        return;
    }
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(c.dialog, kPreviewItem, &type, &h, &box);
    // A user item's handle is its drawing procedure; the type and box just read are passed back
    // unchanged.
    SetDialogItem(c.dialog, kPreviewItem, type, reinterpret_cast<Handle>(NewUserItemUPP(draw_item)), &box);
    SetDialogDefaultItem(c.dialog, kOK);
    SetDialogCancelItem(c.dialog, kCancel);
    const Rect area{0, 0, doc->height, doc->width};
    if (!preview_init(c.dialog, doc, &area, &kPreviewRect, true, false, false)) fail("no preview could be made");
    preview_set_effect(invert_row, nullptr);
    // The stopped clock: each wait of the modal loop moves it on, the timer fires between
    // the preview's strips.
    TestSetTickCount(TickCount());
    EventLoopTimerRef timer = nullptr;
    // First after two ticks, then every two, so drive runs about 30 times a second of that clock.
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &timer);
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(filter, &hit);
        if (hit == kCount) ++c.counted;
        // OK, Cancel or no valid item ends the loop; Count and preview hits go round again.
        if (hit == kOK || hit == kCancel || hit <= 0) {
            c.ended = hit == kOK;
            break;
        }
    }
    // Removed before the dialog is disposed of, since drive uses c.dialog on every firing.
    if (timer) RemoveEventLoopTimer(timer);
    TestUseRealClock();
    picture* was = preview_term();
    Phase& p = c.phases[kClosed];
    // The answerer's failures must be read before it is destroyed on the next line.
    for (const std::string& f : c.answers->failures()) need(p, false, "answered: " + f);
    c.answers.reset();
    need(p, c.ended, "the dialog did not end by OK");
    need(p, was == doc && !preview_shown(), "the preview did not end with the document");
    DisposeDialog(c.dialog);
    c.dialog = nullptr;
    p.done = true;
}

// Steps after kOpen have nothing to start, because run_dialog returns only once the dialog is
// over.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            if (!check_pick_menu(gCheck->answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint: paint(doc); break;
        case kOpen: run_dialog(doc); break;
        default: break;
    }
}

// Returns what the step failed to show, empty if nothing was missing, and writes its picture to
// png.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    if (step == kPaint) {
        const Rect& s = gCheck->selected;
        // One point 5 pixels inside the top left corner must be selected, and one 5 pixels past
        // the right edge must not.
        check_need(out, check_selected_at(doc, s.left + 5, s.top + 5) && !check_selected_at(doc, s.right + 5, s.top + 5),
                   "the rectangle is not the selection");
        GrabScreenToPNG(png);
        return out;
    }
    Phase& p = gCheck->phases[step];
    check_need(out, p.done, "the dialog never got to it");
    if (!p.unseen.empty()) check_need(out, false, p.unseen);
    // A stage's own grab shows the dialog as it was at that moment. kClosed takes none, so its
    // picture is the screen as it is now.
    if (p.grabbed) WritePixelsPNG(p.grab, png);
    else GrabScreenToPNG(png);
    return out;
}

void finish() { check_finish(*gCheck, "preview"); }

const CheckSteps kSteps{"preview", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_preview_check(const std::string& folder) {
    // Static because the wait handler and other callbacks use it long after this function has
    // returned.
    static Check check;
    // Must come before check_begin is handed at_wait, which dereferences gCheck.
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start and while steps remain, so an unfinished run does not count as passed.
bool preview_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
