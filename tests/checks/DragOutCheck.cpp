/*
 * Plays a short session in which a painted layer is dragged out of the program onto another
 * program's window. The tables at the end pair run_action, which performs a step, with unseen,
 * which judges it and returns what was missing, and at_wait hands them to the shared step code.
 * State lives in the one Check behind gCheck. The receiver is a separate process that answers only
 * through a text file, which report() reads afresh on each call, so waiting() holds the drag step
 * until that file tells of PNG data. The steps depend on their order, since the drag needs the
 * layer, its paint and the tool.
 */
#include "tests/checks/DragOutCheck.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selection/LayerPicking.h"
#include "tools/selector/ToolSelector.h"

namespace {

const char* const kName = "drag out";
constexpr short kWidth = 240, kHeight = 160;         // the document
// Used to find free desktop, on the receiver's command line and to aim the drop at its middle, so
// the three agree.
constexpr short kReceiverW = 260, kReceiverH = 140;  // the receiver's window

// Values index kSaid, so both must keep the same order. kStepCount is also the step that the final
// verdict requires.
enum { kNew, kLayer, kStroke, kTool, kDrag, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Layers > New Layer made a layer",
    "a pen stroke painted the layer",
    "the layer adjuster is the tool",
    "the layer dragged onto the desktop went to the receiving program, which took it",
};

struct Check : CheckProgress {
    std::string receiver, report;
    bool started = false;
    Rect bounds{0, 0, 0, 0};  // the layer's before the drag
};
Check* gCheck = nullptr;

// A report that does not exist yet reads as an empty string, so callers can simply poll it with
// find().
std::string report() {
    std::ifstream in(gCheck->report);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool desk(short h, short v) {
    WindowRef w = nullptr;
    return FindWindow(Point{v, h}, &w) == inDesk && !w;
}

// A place of the bare desktop the receiver's window fits on, its corners and middle over no
// window; (0, 0) when there is none.
Point bare_place() {
    // The lowest row is tried first: v falls from 700 to 80 and h runs from 20 to 1180, both by
    // 20.
    for (short v = 700; v > 60; v = short(v - 20))
        for (short h = 20; h < 1200; h = short(h + 20))
            if (desk(h, v) && desk(short(h + kReceiverW), v) && desk(h, short(v + kReceiverH)) &&
                desk(short(h + kReceiverW), short(v + kReceiverH)) &&
                desk(short(h + kReceiverW / 2), short(v + kReceiverH / 2)))
                return Point{v, h};
    return Point{0, 0};
}

void run_action(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_offer_new_size(kWidth, kHeight);
            check_pick(c, kName, "File", "New...");
            break;
        case kLayer:
            check_pick(c, kName, "Layers", "New Layer");
            break;
        case kStroke:
            // The stroke runs from h 48 to h 192 at v 80, so the later press at the document's
            // middle (120, 80) lands on paint.
            check_pen_stroke(doc, kWidth / 5, kWidth * 4 / 5, kHeight / 2);
            break;
        case kTool:
            execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true));
            break;
        case kDrag: {
            if (doc->floating_picture) c.bounds = doc->floating_picture->bounds;
            const Point at = bare_place();
            // A place that was found has h of at least 20, so zero can only mean none was found.
            if (!at.h) return check_fail(c, kName, "no bare desktop for the receiver");
            c.report = c.folder + "/received.txt";
            // A report left from an earlier run would already hold "ready" and "png " and end both
            // waits too early.
            std::remove(c.report.c_str());
            const std::string start = "'" + c.receiver + "' " + std::to_string(at.h) + " " +
                                      std::to_string(at.v) + " " + std::to_string(kReceiverW) +
                                      " " + std::to_string(kReceiverH) + " '" + c.report +
                                      "' 60 >/dev/null 2>&1 &";
            // The command ends in &, so a zero status tells only that the shell launched it.
            // Whether the receiver is up is learned from "ready" in its report.
            if (std::system(start.c_str()) != 0)
                return check_fail(c, kName, "the receiver did not start");
            // Waits at most 200 times 50 ms, 10 seconds, and blocks the main loop meanwhile.
            for (int i = 0; i < 200 && report().find("ready") == std::string::npos; ++i)
                usleep(50000);
            if (report().find("ready") == std::string::npos)
                return check_fail(c, kName, "the receiver did not show");
            // The display's own pointer: from the stroke's middle, out of the document window and
            // over the receiver, released there. xdotool runs beside the program, whose drag
            // follows the pointer from the window system's events.
            const Point from = check_global_point(doc, kWidth / 2, kHeight / 2);
            const Point to{short(at.v + kReceiverH / 2), short(at.h + kReceiverW / 2)};
            std::string moves;
            // With from.h 300 and to.h 620, move 4 goes to 380 and move 16 exactly to 620.
            for (int i = 1; i <= 16; ++i)
                moves += " mousemove " + std::to_string(from.h + (to.h - from.h) * i / 16) + " " +
                         std::to_string(from.v + (to.v - from.v) * i / 16) + " sleep 0.1";
            // Run in the background so that this call returns and the program can handle the
            // pointer events it causes.
            const std::string drag = "(xdotool mousemove " + std::to_string(from.h) + " " +
                                     std::to_string(from.v) + " sleep 0.2 mousedown 1 sleep 0.2" +
                                     moves + " sleep 0.5 mouseup 1) >/dev/null 2>&1 &";
            if (std::system(drag.c_str()) != 0) check_fail(c, kName, "xdotool did not start");
            c.started = true;
            break;
        }
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    switch (step) {
        case kLayer:
            need(doc->floating_picture != nullptr, "a layer");
            break;
        case kTool:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 2, "the layer adjuster");
            break;
        case kDrag: {
            // The copy in said has its newlines replaced to print on one line; got keeps them
            // because the test for " 1\n" below needs them.
            const std::string got = report();
            std::string said = got;
            for (char& ch : said)
                if (ch == '\n') ch = ';';
            check_say("  the receiver reported: " + said);
            need(got.find("png ") != std::string::npos, "PNG data received");
            need(got.find("uri file://") != std::string::npos, "a file URI received");
            need(got.find("file ") != std::string::npos &&
                     got.find(" 1\n", got.find("file ")) != std::string::npos,
                 "the file holding the PNG data");
            need(Vexlo::Lumivar::Tools::layer_drag_state().dragged_out, "the drag told as taken");
            const bool back = doc->floating_picture &&
                              doc->floating_picture->bounds.left == c.bounds.left &&
                              doc->floating_picture->bounds.top == c.bounds.top;
            check_say(std::string("  the layer is ") + (back ? "where it was" : "moved"));
            need(back, "the layer where it was");
            break;
        }
        default:
            break;
    }
    return out;
}

// False until the drag has been launched, so the earlier steps are not held up.
bool waiting() {
    // The drop comes from the other program: judged once the receiver has told of it.
    return gCheck->started && report().find("png ") == std::string::npos;
}

void finish() { check_finish(*gCheck, kName); }

const CheckSteps kSteps{"drag-out", kSaid, kStepCount, run_action, unseen, finish, kNew, waiting};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_drag_out_check(const std::string& folder, const std::string& receiver) {
    // Static because the wait callback goes on using it through gCheck after this function
    // returns.
    static Check check;
    gCheck = &check;
    check.receiver = receiver;
    check_begin(check, folder, at_wait);
}

bool drag_out_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
