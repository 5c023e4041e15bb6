/*
 * Drives the application through the life of an annotation, from a new document through drawing,
 * saving, closing and reopening to printing, and judges the result by document state and by dark
 * pixels along the drawn line. The wait callback hands the step table to the shared step runner,
 * with run to start a step and unseen to list what did not show up. The Annotate step is
 * different: a timer calls drive, which works the open dialog phase by phase and records readings
 * that unseen judges later. All of them share one Check through gCheck, which must be set before
 * the callback or the timer can run.
 */
#include "tests/checks/AnnotationCheck.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "fileio/print/Printing.h"
#include "palettes/panels/ColorSetDialogs.h"
#include "palettes/panels/ColorSets.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/PrintRendering.h"
#include "tests/PrivateCups.h"
#include "tests/checks/CheckSupport.h"
#include "tools/cursor/CCursor.h"
#include "tools/view/Annotations.h"
#include "window/document/EditArea.h"

namespace {

// The values index kSaid and are the cases in run and unseen, so a new step needs its place in all
// of them. kStepCount is also the step number that counts as having finished.
enum { kNew, kAnnotate, kSave, kClose, kReopen, kPrint, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a drag with Canvas > Annotations > Annotate open added an annotation and painted nothing; "
    "with the space bar "
    "and Command held a click zoomed in instead, the zoom cursor showing, the annotation drawn "
    "while the dialog was up",
    "File > Save As saved the document",
    "File > Close closed it",
    "File > Open brought the annotation back, drawn over the view",
    "File > Print... printed the document to the test queue with its annotation over the picture",
};

// The drag's ends in picture pixels.
constexpr short kFromX = 120, kFromY = 110, kToX = 260, kToY = 150;

// State kept between callbacks. The scales, counts, cursor and dialog texts are gathered by drive
// while the dialog is up and read by unseen afterwards. A non-null timer also means that the
// dialog is still being worked, and dark_in_dialog stays -1 if no screen could be grabbed, which
// fails the later test for at least 4.
struct Check : CheckProgress {
    std::vector<UInt32> before;
    Fixed scale_before = 0, scale_after = 0;
    size_t annotations_before_zoom = 0, annotations_after_zoom = 0;
    int cursor_held = 0, dark_in_dialog = -1;
    std::string dialog_title, dialog_texts, saved;
    EventLoopTimerRef timer = nullptr;
    int phase = 0, fires = 0;
    std::unique_ptr<PrivateCups> cups;
};
Check* gCheck = nullptr;

// The test queue when a private scheduler runs here, else a PDF file.
bool queued() { return gCheck->cups && gCheck->cups->started(); }
// The same queued() test picks the file that dark_printed reads, so the two have to agree on where
// the job went.
std::string print_destination() {
    return queued() ? "printer:" + gCheck->cups->queue()
                    : "file:" + gCheck->folder + "/annotated.pdf";
}

// A missing menu is reported as a failure of the check, but the caller still carries on with its
// step.
void pick(const std::string& title, const std::vector<std::string>& path, bool by_input = false) {
    const bool found = by_input ? check_pick_menu_by_input(gCheck->answers, title, path)
                                : check_pick_menu(gCheck->answers, title, path);
    if (!found) check_fail(*gCheck, "annotation", "no menu \"" + title + "\" in the menu bar");
}

// Maps picture pixels to screen coordinates through the view's current zoom and scroll, so the
// result is good only until the view changes. LocalToGlobal works on the current port, hence the
// port is set first. Point holds v before h, which is why y comes first.
Point global_of(canvas* doc, short x, short y) {
    SetPortWindowPort(doc->window);
    const Point p{y, x};
    Point w{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &w);
    LocalToGlobal(&w);
    return w;
}

// Samples every fifth pixel in both directions, enough to compare the canvas before and after the
// drag without reading it whole.
std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> out;
    for (int y = 0; y < doc->height; y += 5)
        for (int x = 0; x < doc->width; x += 5) out.push_back(check_canvas_pixel(doc, x, y));
    return out;
}

int dark_along(const ScreenPixels& s, canvas* doc);

// Can be called again after the timer is gone. Clearing the pointer matters as much as removing
// the timer, because kSteps takes a non-null timer to mean that the step is still busy.
void stop() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The dialog worked as a user would: a drag in the document, then Done.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    canvas* doc = check_document();
    // Ticks before the dialog and the document are there do nothing and are not counted.
    if (!d || !doc) return;
    if (++c.fires > 600) {
        check_say("annotation check: the dialog did not go on");
        stop();
        return;
    }
    // A phase runs on every sixth tick, about 0.2 seconds apart at 2/60 second a tick, which
    // leaves the application time to handle the events injected by the phase before.
    if (c.fires < 6) return;
    c.fires = 0;
    switch (c.phase) {
        case 0: {
            Str255 title;
            GetWTitle(w, title);
            // The title is a Pascal string: its length is in byte 0 and the text starts at byte 1.
            c.dialog_title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
            for (const std::string& l : DescribeDialogItems(d)) c.dialog_texts += (c.dialog_texts.empty() ? "" : " | ") + l;
            const Point a = global_of(doc, kFromX, kFromY), b = global_of(doc, kToX, kToY);
            // The drag goes in quarters, and the last dragged event already lies on the end point.
            // If the ends are 140 apart across the screen, the moves fall at 35, 70, 105 and 140.
            InjectMouse(kEventMouseDown, a.h, a.v);
            for (int i = 1; i <= 4; ++i)
                InjectMouse(kEventMouseDragged, short(a.h + (b.h - a.h) * i / 4), short(a.v + (b.v - a.v) * i / 4));
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        // Lets one more interval pass after the drag, before the next phase counts the
        // annotations.
        case 1: break;
        case 2: {
            // The space bar and Command held: a click zooms in about it and adds nothing.
            c.scale_before = doc->view_scale;
            c.annotations_before_zoom = doc->annotations.size();
            // The middle of the drag, picture point (190, 130). A click here that was wrongly
            // taken for annotating would show as a higher count.
            const Point m = global_of(doc, (kFromX + kToX) / 2, (kFromY + kToY) / 2);
            // The key goes down here and is released only in the next phase, so it is held
            // throughout the click.
            InjectKey(kVK_Space, ' ', cmdKey, true);
            InjectMouse(kEventMouseMoved, m.h, m.v, cmdKey);
            InjectMouse(kEventMouseDown, m.h, m.v, cmdKey);
            InjectMouse(kEventMouseUp, m.h, m.v, cmdKey);
            break;
        }
        case 3:
            c.scale_after = doc->view_scale;
            c.annotations_after_zoom = doc->annotations.size();
            // The cursor has to be read before the space bar is released, since it is the one
            // shown for the held keys that is wanted.
            c.cursor_held = Vexlo::Lumivar::CCursor::current();
            InjectKey(kVK_Space, ' ', 0, false);
            // The annotation is drawn over the view while the dialog is still up.
            if (ScreenPixels screen; GrabScreen(&screen)) {
                WritePixelsPNG(screen, c.folder + "/annotation-dialog.png");
                // Works in the zoomed view too, as dark_along maps the line's ends afresh.
                c.dark_in_dialog = dark_along(screen, doc);
            }
            break;
        case 4: {
            // Item 1 is clicked at the centre of its box. Stopping the timer then lets the step be
            // judged.
            const Rect done = check_dialog_item_box(d, 1);
            check_click(Point{short((done.top + done.bottom) / 2), short((done.left + done.right) / 2)});
            stop();
            break;
        }
        default: break;
    }
    ++c.phase;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kAnnotate:
            // Taken before the dialog opens, so that unseen can tell whether the drag painted on
            // the canvas.
            gCheck->before = pixels(doc);
            pick("Canvas", {"Annotations", "Annotate"}, true);
            // The timer repeats every 2/60 second on the main event loop, so drive is called while
            // the dialog is up.
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr,
                                  &gCheck->timer);
            break;
        case kSave:
            gCheck->saved = gCheck->folder + "/annotated.rif";
            // A file left from an earlier run would let the save step pass without a save.
            std::remove(gCheck->saved.c_str());
            pick("File", {"Save As..."});
            gCheck->answers->SaveAs(gCheck->saved);
            break;
        case kClose: pick("File", {"Close"}); break;
        case kReopen:
            pick("File", {"Open..."});
            gCheck->answers->OpenFiles({gCheck->saved});
            break;
        case kPrint:
            pick("File", {"Print..."});
            // Print type 2 and size to fit have to match the arguments dark_printed gives
            // layout_page; otherwise it would look for the line in the wrong place on the page.
            gCheck->answers->AnswerPrint({{kPrintTypeKey, "2"},
                                          {kSizeToFitKey, "true"},
                                          {"destination", print_destination()}});
            break;
        default: break;
    }
}

// Dark page pixels along the annotation's line on the printed page, and how the page was had.
int dark_printed(canvas* doc, std::string* how) {
    const std::string path = gCheck->folder + (queued() ? "/annotated-job.ps" : "/annotated.pdf");
    // The stream is a temporary, so the job is flushed and closed at the end of this statement,
    // before render_pages opens the file.
    if (queued()) std::ofstream(path, std::ios::binary) << gCheck->cups->take_job();
    *how =
        queued() ? "the test queue" : "a PDF (no private cupsd here: " + gCheck->cups->why() + ")";
    const std::vector<RenderedPage> pages = render_pages(path, gCheck->folder, !queued(), false);
    // -1 stands for a page that could not be judged, and fails the caller's test just as too few
    // dark points do.
    if (pages.size() != 1) return -1;
    PageLayout L;
    short why = 0;
    if (!layout_page(doc, print_page_format(), 2, true, true, &L, &why)) return -1;
    const double m = print_page_format()->margin;
    int dark = 0;
    // Five points from 30% to 70% of the line: i = 3 gives picture point (162, 122) and i = 7
    // gives (218, 138). The ends are left out.
    for (int i = 3; i <= 7; ++i) {
        const double x = kFromX + (kToX - kFromX) * i / 10.0,
                     y = kFromY + (kToY - kFromY) * i / 10.0;
        // Picture coordinates are scaled first, then moved by the layout's offset and the page
        // margin.
        const int px = int(m + L.xoff + x * L.sx), py = int(m + L.yoff + y * L.sy);
        bool hit = false;
        // The rows just above and below are tried too, so rounding by a pixel does not lose a thin
        // line. A point counts once at most, which keeps the result between 0 and 5.
        for (int dv = -1; dv <= 1 && !hit; ++dv) hit = pages[0].at(px, py + dv, 0) < 100;
        dark += hit;
    }
    return dark;
}

// The label the colour set gives the document's white.
std::string expected_label() {
    bool exact = false;
    // A negative index means that no colour was found; the label is then built from an empty name
    // and is not marked exact.
    const SInt16 i = lookup_color2(0x00FFFFFF, &exact);
    return annotation_label(i >= 0 ? color_set_name(i) : std::string(), i >= 0 && exact);
}

// Dark screen pixels along the annotation's line, sampled at its middle stretch.
int dark_along(const ScreenPixels& s, canvas* doc) {
    const Point a = global_of(doc, kFromX, kFromY), b = global_of(doc, kToX, kToY);
    int dark = 0;
    for (int i = 3; i <= 7; ++i) {
        const int h = a.h + (b.h - a.h) * i / 10, v = a.v + (b.v - a.v) * i / 10;
        bool hit = false;
        // Rows outside the screen are passed over and count as not dark. The top byte is masked
        // off before the pixel is compared with black, within a tolerance of 60.
        for (int dv = -1; dv <= 1 && !hit; ++dv)
            if (h >= 0 && v + dv >= 0 && h < s.width && v + dv < s.height)
                hit = check_near(s.at(h, v + dv) & 0x00FFFFFF, 0, 60);
        dark += hit;
    }
    return dark;
}

// Gives the first annotation only, for the log. A missing document reads the same as one without
// annotations, and a line too long for the buffer is cut short.
std::string describe(const picture* p) {
    if (!p || p->annotations.empty()) return "none";
    const Annotation& a = p->annotations.front();
    char line[160];
    std::snprintf(line, sizeof line, "%zu, the first from (%d, %d) to (%d, %d) labelled \"%s\"", p->annotations.size(),
                  a.src_h, a.src_v, a.dst_h, a.dst_v, a.label);
    return line;
}

// Judges a step from the screen and the document, gathering unmet conditions in out instead of
// stopping at the first. A failed screen grab or a failure noted by the answerer counts against
// whichever step is being judged.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const std::string label = expected_label();
    // Shared by the annotate and reopen steps, so the annotation read back from the file has to
    // meet the same conditions as the fresh one.
    auto judge_annotation = [&] {
        check_say("  annotations of the document: " + describe(doc) + "; the colour set names white \"" + label + "\"");
        need(doc && doc->annotations.size() == 1, "one annotation");
        // What follows reads the front annotation, so it must not run without a document or with
        // an empty list.
        if (!doc || doc->annotations.size() != 1) return;
        const Annotation& a = doc->annotations.front();
        // Two pixels of slack allow for rounding as the ends go from picture to screen and back.
        need(std::abs(a.src_h - kFromX) <= 2 && std::abs(a.src_v - kFromY) <= 2 &&
                 std::abs(a.dst_h - kToX) <= 2 && std::abs(a.dst_v - kToY) <= 2,
             "the annotation's ends where the drag went");
        need(std::string(a.label) == label && !label.empty(), "the label of the nearest colour");
        const int dark = grabbed ? dark_along(screen, doc) : 0;
        check_say("  dark pixels met along the annotation's line: " + std::to_string(dark) + " of 5");
        // One of the five points may be missed. Without a screen grab the count is 0 and this
        // fails as well.
        need(dark >= 4, "the annotation's line drawn over the view");
    };
    switch (step) {
        case kAnnotate:
            check_say("  the dialog \"" + gCheck->dialog_title + "\" showed: " + gCheck->dialog_texts);
            need(gCheck->dialog_title == "Annotate", "the Annotate dialog");
            need(gCheck->dialog_texts.find("Drag from a colour") != std::string::npos, "the dialog's text");
            judge_annotation();
            // These are canvas pixels, not screen pixels: the annotation shows over the view but
            // must leave the picture as it was.
            need(pixels(doc) == gCheck->before, "the canvas untouched");
            need(doc->changed, "the document marked changed");
            check_say("  with the space bar and Command: scale " + std::to_string(gCheck->scale_before) + " to " +
                      std::to_string(gCheck->scale_after) + ", annotations " +
                      std::to_string(gCheck->annotations_before_zoom) + " to " +
                      std::to_string(gCheck->annotations_after_zoom) + ", cursor " + std::to_string(gCheck->cursor_held));
            // The zoom slider's logarithmic round trip may take a unit or two off.
            need(std::abs(gCheck->scale_after - annotate_zoom_step(gCheck->scale_before, true)) <= 4 &&
                     gCheck->scale_after > gCheck->scale_before,
                 "the view zoomed in by 10/9 about the click");
            need(gCheck->annotations_after_zoom == gCheck->annotations_before_zoom, "no annotation from the zoom's click");
            // Read while the keys were still held, not now, when the dialog has gone.
            need(gCheck->cursor_held == kAnnotateZoomInCursor, "the zoom-in cursor over the document");
            check_say("  dark pixels along the line with the dialog still open: " + std::to_string(gCheck->dark_in_dialog) +
                      " of 5");
            need(gCheck->dark_in_dialog >= 4, "the annotation drawn while the dialog is open");
            break;
        case kSave: {
            // Only shows that the file exists and can be opened; its contents are tested by the
            // reopen step.
            std::FILE* f = std::fopen(gCheck->saved.c_str(), "rb");
            need(f != nullptr, "the saved file");
            if (f) std::fclose(f);
            break;
        }
        case kClose: need(check_document() == nullptr, "the document closed"); break;
        case kReopen: judge_annotation(); break;
        case kPrint: {
            std::string how;
            const int dark = dark_printed(doc, &how);
            check_say("  printed to " + how + ": dark page pixels along the annotation's line: " +
                      std::to_string(dark) + " of 5");
            need(dark >= 4, "the annotation printed over the picture");
            break;
        }
        default: break;
    }
    return out;
}

// The timer goes first so that drive cannot fire during the report. The cups object is kept until
// here because the print step takes its job from it.
void finish() {
    stop();
    gCheck->cups.reset();
    check_finish(*gCheck, "annotation");
}

// The step that drives the dialog is judged once the dialog has been worked through.
const CheckSteps kSteps{"annotation", kSaid, kStepCount, run, unseen, finish, kReopen,
                        [] { return gCheck->timer != nullptr; }};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The Check is static because callbacks go on using it after this returns. gCheck is set before
// check_begin receives at_wait, which dereferences it.
void start_annotation_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
    check.cups = std::make_unique<PrivateCups>(folder + "/cups");
}

// False before the check has started. The passed flag is not enough by itself: the step counter
// must also have gone beyond the print step.
bool annotation_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
