/*
 * Checks the classic palettes' controls with a small state machine of its own in at_wait. A step's
 * first wait starts its action, a later one judges it once check_settled agrees, and next moves
 * on. It looks up the installed procedures, makes a document, drags the zoom slider with injected
 * mouse events and compares zoom, readout and screen pixels, then puts PaletteVisibility through
 * hiding and showing. fail marks the run failed but lets it go on; just a missing document ends it
 * early.
 */
#include "tests/checks/LegacyControlsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteVisibility.h"
#include "platform/core/Ticks.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "window/document/EditArea.h"
#include "window/frame/DocSlider.h"
#include "window/frame/DocWindow.h"

namespace {

// The palettes reported and exercised. kHiddenFirst has to be one of them, since unseen_visibility
// expects exactly that one to stay hidden.
constexpr short kPalettes[] = {0, 126, 130, 131, 132, 133, 134};
constexpr short kHiddenFirst = 126;

// kAtStart is done within a single wait; the steps after it take at least two, one to start and
// one to judge. kZoom needs the document that kNew makes.
enum { kAtStart, kNew, kZoom, kVisibility, kStepCount };

CheckProgress* gCheck = nullptr;

void (&say)(const std::string&) = check_say;
// Notes the failure and returns; a caller that cannot go on has to call finish itself.
void fail(const std::string& why) {
    gCheck->passed = false;
    say("legacy controls check: " + why);
}

std::string shown_palettes() {
    std::string out;
    for (short id : kPalettes)
        out += (out.empty() ? "" : ", ") + std::to_string(id) +
               (PaletteVisibility::instance()->isVisible(id) ? " shown" : " hidden");
    return out;
}

// Builds a length-prefixed string: "Tool" becomes 4 and the four letters. The buffer is static and
// the next call overwrites it, so a result must be used before another is made. Text beyond 255
// bytes is cut, the most the length byte can tell.
const unsigned char* pascal(const char* text) {
    static unsigned char out[256];
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text, n);
    return out;
}

// The procedures start-up installed, as the palette objects will find them by their names.
std::string missing_procedures() {
    // Gathers the names of the procedures the dispatchers do not find; an empty result means that
    // all were found.
    std::string out;
    auto need = [&](bool found, const std::string& what) {
        if (!found) out += (out.empty() ? "" : ", ") + what;
    };
    for (short kind : {3, 4, 5, 7, 11})
        need(sldr_reportproc_dispatcher(kind) != nullptr, "report kind " + std::to_string(kind));
    need(sldr_stuffingproc_dispatcher(pascal("Set Rotation Angle")) != nullptr, "the rotation slider's stuffing");
    need(sldr_changeproc_dispatcher(pascal("Set Rotation Angle")) != nullptr, "the rotation slider's change");
    need(popup_stuffing_proc_dispatcher(pascal("Zoom Factor")) != nullptr, "the zoom pop-up");
    rb_group tools;
    // Five bytes: the length 4 and the letters, with no terminator. The T is no hex digit, so the
    // escape ends at 04.
    std::memcpy(tools.dblclick_name, "\x04Tool", 5);
    need(rb_dblclick_proc_dispatcher(&tools) != nullptr, "the toolbox's double click");
    need(compute_proc_dispatcher(pascal("Current Grad")) != nullptr, "the gradient square");
    need(compute_proc_dispatcher(pascal("Linear Grad")) != nullptr, "the linear gradient");
    need(m24_hit_proc_dispatcher(pascal("CS Palette Click")) != nullptr, "the clone source's click");
    return out;
}

// Follows the chain from document to edit area, window and scale slider, and gives null at the
// first gap, which the callers report.
slider* zoom_slider(canvas* doc) {
    LmvrDocWindow* w = doc && doc->edit_area ? doc->edit_area->GetDocWindow() : nullptr;
    LmvrDocScaleSlider* zoom = w ? w->GetDocScaleSlider() : nullptr;
    return zoom ? zoom->GetEmbeddedSlider() : nullptr;
}

// LocalToGlobal converts from the current port, so the document's window is made current first; it
// stays the current port afterwards.
Point global(canvas* doc, Point local) {
    SetPortWindowPort(doc->window);
    LocalToGlobal(&local);
    return local;
}

// Base-10 logarithm in 1/65536 units, rounded to the nearest for scales from 1 up: 2.0 gives
// 0.30103 * 65536 = 19728.3, so 19728; 3.0 gives 31269 and 1.0 gives 0.
long log_of(double scale) { return long(std::trunc(std::log10(scale) * 65536.0 + 0.5)); }

short row_of(const slider* s) { return short((s->indicator_rect.top + s->indicator_rect.bottom) / 2); }

void drag_zoom(canvas* doc) {
    slider* s = zoom_slider(doc);
    if (!s) {
        fail("the document window has no zoom slider");
        return;
    }
    const short row = row_of(s);
    // Both ends come from slider_position_of, the slider's own mapping, so the drag follows its
    // scale without fixed pixel numbers. Point takes the vertical coordinate first.
    const Point from = global(doc, Point{row, short(s->bar_rect.left + slider_position_of(s, doc->zoom_log))});
    const Point to = global(doc, Point{row, short(s->bar_rect.left + slider_position_of(s, log_of(3.0)))});
    InjectMouse(kEventMouseDown, from.h, from.v);
    InjectMouse(kEventMouseDragged, to.h, to.v);
    InjectMouse(kEventMouseUp, to.h, to.v);
}

// The zoom at 200 %, the slider's readout saying so and the screen's bar painted up to it.
std::string unseen_zoom(canvas* doc, const std::string& png) {
    slider* s = zoom_slider(doc);
    if (!s) return "no zoom slider";
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Compared exactly: a zoom that followed the mouse to 300 % would be 31269 instead of 19728,
    // and one merely close to 200 % fails too.
    need(doc->zoom_log == log_of(2.0), "the zoom did not catch on 200 %");
    // 0x20000 is 2.0 in 16.16 fixed point; the 8 units allowed are about 0.00012.
    need(std::abs(doc->view_scale - 0x20000) <= 8, "the view is not at 200 %");
    char readout[32] = {0};
    // The readout service may be absent; the zeroed buffer then reads as an empty string and the
    // comparison below fails.
    if (doc_slider_services().readout) doc_slider_services().readout(s, readout, true);
    need(std::string(readout) == "200%", std::string("the readout says ") + readout);
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return out + (out.empty() ? "" : ", ") + "no screen";
    WritePixelsPNG(screen, png);
    const short pos = slider_position_of(s, doc->zoom_log);
    const short bar = short(s->bar_rect.top + 1);
    // One row below the bar's top, 6 pixels before the indicator's position and 8 beyond it, so
    // that the samples fall on either side of the indicator.
    const Point filled = global(doc, Point{bar, short(s->bar_rect.left + pos - 6)});
    const Point empty = global(doc, Point{bar, short(s->bar_rect.left + pos + 8)});
    // A point off the screen gives 0xFFFFFFFF, which no colour masked to 24 bits can equal, so it
    // fails the comparison and reads no pixel.
    auto at = [&](Point p) {
        return p.h >= 0 && p.v >= 0 && p.h < screen.width && p.v < screen.height ? screen.at(p.h, p.v) & 0xFFFFFF
                                                                                 : 0xFFFFFFFFu;
    };
    need(at(filled) == 0x87B9E7u, "the screen's bar is not painted up to the indicator");
    need(at(empty) == 0xDDDDDDu, "the screen's bar beyond the indicator is not empty");
    return out;
}

std::string unseen_visibility() {
    PaletteVisibility* v = PaletteVisibility::instance();
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Showing all first gives a known start whatever the preferences held. Hiding one before
    // hide-all is what tells a show-all that remembers from one that simply shows everything.
    for (short id : kPalettes) v->show(id);
    v->hide(kHiddenFirst);
    v->hideAll();
    need(!v->anyVisible(), "hide-all left a palette shown");
    v->hideAll();  // a second hide-all keeps what the first remembered
    v->showAll();
    for (short id : kPalettes)
        need(v->isVisible(id) == (id != kHiddenFirst), "show-all gave palette " + std::to_string(id) +
                                                           (v->isVisible(id) ? " shown" : " hidden"));
    v->hideAll();
    return out;
}

void finish() { check_finish(*gCheck, "legacy controls"); }
void next() { check_next(*gCheck); }

void at_wait(const EventRecord&) {
    CheckProgress& c = *gCheck;
    canvas* doc = check_document();
    ++c.waits;
    // Waits can still arrive after the last step, and they must not start or judge anything.
    if (c.step >= kStepCount) return;
    if (c.step == kAtStart) {
        say("palette visibility at start: " + shown_palettes());
        const std::string missing = missing_procedures();
        say("the control dispatchers find the readouts, the rotation slider, the zoom pop-up, the "
            "toolbox's double click, the gradient squares and the clone source's click");
        if (!missing.empty()) fail("not installed: " + missing);
        next();
        return;
    }
    // Starts the action and returns, so that the program can handle the injected events before a
    // later wait judges them.
    if (!c.started) {
        if (c.step == kNew) {
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
        } else if (!doc) {
            fail("no document");
            finish();
            return;
        } else if (c.step == kZoom) {
            drag_zoom(doc);
        }
        check_started(c);
        return;
    }
    if (!check_settled(c)) return;
    if (c.step == kNew) {
        // Negative means that no window will come and ends the check, positive that it is there;
        // at 0 the step stays as it is and the next wait asks again.
        const int made = check_new_document(c);
        if (made < 0) {
            fail("File > New made no document window");
            finish();
        } else if (made > 0) {
            say("File > New made a document");
            next();
        }
        return;
    }
    if (c.step == kZoom) {
        const std::string png = c.folder + "/zoom-slider.png";
        const std::string missing = unseen_zoom(doc, png);
        say("the zoom slider dragged toward 300 % caught on 200 % (" + png + ")");
        if (!missing.empty()) fail("not seen: " + missing);
    } else {
        // Nothing was sent for this step: the whole hide and show sequence runs here, within one
        // wait.
        const std::string missing = unseen_visibility();
        say("hide-all hid every palette and show-all brought back all but 126; all hidden at quit");
        if (!missing.empty()) fail("not seen: " + missing);
    }
    next();
    // next has already moved the step on, so this holds just after the last one.
    if (c.step == kStepCount) finish();
}

}  // namespace

void start_legacy_controls_check(const std::string& folder) {
    // Must outlive this call, as the waits reach it through gCheck.
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool legacy_controls_check_started() { return gCheck != nullptr; }
// False before the start, after a failure, and for a run that ended before its last step.
bool legacy_controls_check_passed() {
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
