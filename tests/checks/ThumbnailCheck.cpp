/*
 * Compares thumbnails taken before and after a painted stroke, moving through a state machine from
 * the main loop's waits. at_wait goes through the steps in the order of Step; next enters a step
 * and restarts its clock, and finish ends the run early on a failure or after the last comparison.
 * The state sits in the one Check behind gCheck, which has to be set before the observer is
 * installed because at_wait uses it unchecked. The earlier thumbnails are kept as copied pixels,
 * so a redraw of the cached maps cannot alter them.
 */
#include "tests/checks/ThumbnailCheck.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/startup/AppleEventHandlers.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "window/document/EditArea.h"

namespace {

// The time a step may take, about 10 seconds at 60 ticks a second.
constexpr UInt32 kStepTicks = 600;
constexpr short kSize = 64;
constexpr int kSamples = 12;

enum class Step { New, Layer, Before, Stroke, Refreshed, Done };

struct Check {
    std::string folder;
    Step step = Step::New;
    // Used by the New step: its first wait injects the menu click, and later waits look for the
    // result.
    bool started = false;
    bool passed = true;
    UInt32 since = 0;
    int waits = 0;
    std::unique_ptr<DialogAnswerer> answers;
    // Not owned here: the layer hangs in its group, and the group in the document.
    layer* painted = nullptr;
    long undo_before = 0;
    std::vector<UInt32> layer_before, document_before;
};
Check* gCheck = nullptr;

void (&say)(const std::string&) = check_say;
void fail(const std::string& why) {
    gCheck->passed = false;
    say("thumbnail check: " + why);
}

canvas* (&document)() = check_document;

// The answers must be in place before the click opens the menu. The click lands 2 pixels inside
// the left edge of the File title; the answerer, kept in gCheck until finish, is there to pick
// New... and press button 1 of the dialog.
void new_document() {
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->PickMenuItem("File", {"New..."});
    gCheck->answers->PressButton(AskKind::Dialog, 1);
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle("File");
    if (!menu || !GetMenuTitleBounds(menu, &bounds)) {
        fail("no File menu");
        return;
    }
    const short h = short(bounds.left + 2), v = short((bounds.top + bounds.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

Point global_of(canvas* doc, double x, double y) {
    // Point holds v before h, hence y first.
    Point p{SInt16(std::lround(y)), SInt16(std::lround(x))}, w{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &w);
    // LocalToGlobal converts from the current port's coordinates, so the document's window has to
    // be made current first. It stays current afterwards.
    SetPortWindowPort(doc->edit_area->GetWindow());
    LocalToGlobal(&w);
    return w;
}

// The stroke crosses the document at half its height, from a fifth to four fifths.
void stroke(canvas* doc) {
    for (int i = 0; i <= kSamples; ++i) {
        // Thirteen events: 0 presses, 1 to 11 drag and 12 releases. In a document 600 pixels wide,
        // x runs from 120 to 480 in steps of 30.
        const Point g = global_of(doc, doc->width * (0.2 + 0.6 * i / kSamples), doc->height * 0.5);
        InjectMouse(i == 0 ? kEventMouseDown : i == kSamples ? kEventMouseUp : kEventMouseDragged,
                    g.h, g.v);
    }
}

// An open group at the top of the stack holding a clear image layer over the whole document,
// which becomes the active layer.
layer* layer_in_open_group(canvas* doc) {
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("Group 1"));
    layer* l = make_picture_scrap(doc->height, doc->width, 0xFF000000);
    if (!group || !l) {
        // Either of the two may have been made without the other, so both are handed back before
        // giving up.
        dispose_cruiser(group);
        dispose_picture_scrap(l);
        return nullptr;
    }
    group->group_open = 1;
    l->bounds = Rect{0, 0, doc->height, doc->width};
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    group->AppendChild(l);
    doc->AppendChild(group);
    set_floating_picture(doc, l);
    set_active_cruiser(l);
    return l;
}

// Copies a thumbnail out row by row, stepping by rowBytes because a row may be longer than its
// pixels. The top byte is masked off so that only colour counts as a change. A null map gives an
// empty vector, which at_wait takes as no thumbnail.
std::vector<UInt32> pixels(PixMapHandle m) {
    std::vector<UInt32> out;
    if (!m) return out;
    const short rows = (*m)->bounds.bottom, columns = (*m)->bounds.right;
    for (short r = 0; r < rows; ++r) {
        const auto* p = reinterpret_cast<const UInt32*>((*m)->baseAddr + r * (*m)->rowBytes);
        for (short c = 0; c < columns; ++c) out.push_back(p[c] & 0x00FFFFFF);
    }
    return out;
}

bool write_png(PixMapHandle m, const std::string& name) {
    if (!m) return false;
    ScreenPixels s;
    s.width = (*m)->bounds.right;
    s.height = (*m)->bounds.bottom;
    s.pixels = pixels(m);
    return WritePixelsPNG(s, gCheck->folder + "/" + name);
}

// How many pixels of the thumbnail's stroke row changed since before.
int changed_on_stroke_row(const std::vector<UInt32>& before, const std::vector<UInt32>& after,
                          canvas* doc) {
    // Pictures of different sizes cannot be compared place by place; the 0 returned makes the
    // caller report the stroke as not shown.
    if (before.size() != after.size() || after.empty()) return 0;
    // The longer side of the thumbnail is 64 pixels, so a document of 300 by 600 gives 300 * 64 /
    // 600 = 32 columns. The same width serves for the layer's thumbnail, as the layer covers the
    // whole document.
    const int columns = kSize * doc->width >= kSize * doc->height
                            ? kSize
                            : int(std::lround(doc->width * double(kSize) / doc->height));
    const int rows = int(after.size()) / columns;
    int changed = 0;
    // Looks at the middle row and its two neighbours, since scaling may put the thin stroke on
    // either side of the middle. The columns from a quarter to three quarters lie well within the
    // stroke's fifth to four fifths; 64 columns give 16 to 47, at most 96 places in three rows.
    for (int dr = -1; dr <= 1; ++dr) {
        const int r = rows / 2 + dr;
        if (r < 0 || r >= rows) continue;
        for (int c = columns / 4; c < columns * 3 / 4; ++c)
            if (before[size_t(r * columns + c)] != after[size_t(r * columns + c)]) ++changed;
    }
    return changed;
}

void finish() {
    // The observer goes first, so no later wait enters at_wait once the answerer is gone.
    SetMainLoopWaitObserver(nullptr);
    gCheck->answers.reset();
    if (canvas* doc = document()) doc->changed = false;
    gCheck->step = Step::Done;
    say(gCheck->passed ? "thumbnail check passed." : "thumbnail check failed.");
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// Resets the clock and the count of waits, so each step has its full time and its own minimum
// number of waits.
void next(Step s) {
    gCheck->step = s;
    gCheck->started = false;
    gCheck->since = TickCount();
    gCheck->waits = 0;
}

// The unsigned difference stays right when the tick counter wraps past zero.
bool timed_out() { return TickCount() - gCheck->since > kStepTicks; }

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    canvas* doc = document();
    ++c.waits;
    switch (c.step) {
        case Step::New:
            if (!c.started) {
                new_document();
                c.started = true;
            } else if (doc && c.waits > 10) {
                say("File > New made a document");
                next(Step::Layer);
            } else if (timed_out()) {
                fail("File > New made no document window");
                finish();
            }
            break;
        case Step::Layer:
            c.painted = layer_in_open_group(doc);
            if (!c.painted) {
                fail("no layer could be made");
                finish();
                break;
            }
            say("an image layer inside an open group is the active layer");
            next(Step::Before);
            break;
        case Step::Before: {
            CThumbnails* t = doc->thumbnails;
            // Without a cache, pixels receives null and returns an empty vector, so the test for
            // empty below also covers a null t.
            c.layer_before = pixels(t ? t->Get(static_cast<cruiser*>(c.painted), kSize) : nullptr);
            c.document_before = pixels(t ? t->Get(doc, kSize) : nullptr);
            if (c.layer_before.empty() || c.document_before.empty()) {
                fail("the cache gives no thumbnail of the layer or the document");
                finish();
                break;
            }
            write_png(t->Get(static_cast<cruiser*>(c.painted), kSize), "layer-before.png");
            // Taken before the stroke is injected; the Stroke step waits for the queue to grow
            // past this length.
            c.undo_before = long(countqueue(&doc->undo_queue));
            stroke(doc);
            next(Step::Stroke);
            break;
        }
        case Step::Stroke:
            if (long(countqueue(&doc->undo_queue)) > c.undo_before && c.waits > 5) {
                say("the stroke is painted into the layer");
                next(Step::Refreshed);
            } else if (timed_out()) {
                fail("the stroke was not painted");
                finish();
            }
            break;
        case Step::Refreshed: {
            // The main loop's refresh clears the change once the button is up.
            if (CChangesBool::m_MainLoopChange) {
                if (timed_out()) {
                    fail("the main loop never refreshed the thumbnail lists");
                    finish();
                }
                break;
            }
            CThumbnails* t = doc->thumbnails;
            PixMapHandle lm = t->Get(static_cast<cruiser*>(c.painted), kSize);
            const std::string layer_png = c.folder + "/layer-after.png";
            write_png(lm, "layer-after.png");
            write_png(t->Get(doc, kSize), "document-after.png");
            const int in_layer = changed_on_stroke_row(c.layer_before, pixels(lm), doc);
            const int in_document = changed_on_stroke_row(c.document_before, pixels(t->Get(doc, kSize)), doc);
            say("after the main loop's refresh the layer's thumbnail shows the stroke at " +
                std::to_string(in_layer) + " places (" + layer_png + ")");
            say("the document's thumbnail shows it at " + std::to_string(in_document) + " places");
            // Ten of up to 96 places is a low bar, leaving room for a stroke that is faint or
            // narrow once scaled down.
            if (in_layer < 10) fail("the layer's thumbnail does not show the stroke");
            if (in_document < 10) fail("the document's thumbnail does not show the stroke");
            finish();
            break;
        }
        case Step::Done: break;
    }
}

}  // namespace

void start_thumbnail_check(const std::string& folder) {
    static Check check;
    check.folder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    check.since = TickCount();
    SetMainLoopWaitObserver(at_wait);
}

bool thumbnail_check_started() { return gCheck != nullptr; }
// A run that has not reached Done reads as not passed, even with no failure so far.
bool thumbnail_check_passed() { return gCheck && gCheck->passed && gCheck->step == Step::Done; }
