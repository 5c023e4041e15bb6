/*
 * Plays four steps on the running program and judges each from the document's view angle and the
 * property bar's objects. run_action performs a step and unseen answers with what was missing, its
 * string staying empty while the needs hold; both switch on the numbers that also index kSaid.
 * They share gCheck, so start_rotate_page_check sets it before it hands over at_wait.
 */
#include "tests/checks/RotatePageCheck.h"

#include <cmath>
#include <string>

#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelector.h"

namespace {

constexpr short kPage = 3;  // the property bar's page of the rotate page tool
const char* const kName = "rotate page";

enum { kNew, kTool, kAngle, kReset, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the rotate page tool is chosen with its page",
    "90 typed into the page's Angle readout turned the view a quarter round",
    "the page's Reset turned the view upright again",
};

struct Check : CheckProgress {};
Check* gCheck = nullptr;

// view_angle is radians in 16.16 fixed point: 102944 / 65536 is about 1.5708, which comes out as
// 90. No document gives 0.
double degrees(canvas* doc) { return doc ? double(doc->view_angle) / 65536.0 * 180.0 / M_PI : 0; }

void run_action(canvas*, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_pick(c, kName, "File", "New...");
            break;
        case kTool:
            execute_command("Toolbox|Rotate_Page", CMDParams(0, 0, true));
            break;
        case kAngle:
            if (!check_type_bar_slider(kPage, "Angle", "90"))
                check_fail(c, kName, "no Angle slider");
            break;
        case kReset:
            if (!check_click_bar_button(kPage, "Reset")) check_fail(c, kName, "no Reset button");
            break;
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    // Null when the page has no such object or it is not a slider. The kTool step then reports it,
    // and the printed line says "nothing" for the readout.
    auto* s = dynamic_cast<slider_object*>(check_bar_object(kPage, "Angle"));
    if (step != kNew)
        check_say("  the view is turned " + std::to_string(degrees(doc)) +
                  " degrees; the Angle readout shows " +
                  (s ? s->readout(false) : std::string("nothing")));
    switch (step) {
        case kTool:
            check_need(out, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 33,
                       "the rotate page tool");
            check_need(out, s && check_bar_object(kPage, "Reset"), "the page's Angle and Reset");
            break;
        case kAngle:
            // The inner abs drops the direction, so a quarter round either way passes: -89.8 is
            // 0.2 off and holds, 89 is a whole degree off and does not.
            check_need(out, std::abs(std::abs(degrees(doc)) - 90) < 0.5,
                       "the view a quarter round");
            break;
        case kReset:
            check_need(out, std::abs(degrees(doc)) < 0.01, "the view upright");
            break;
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, kName); }

const CheckSteps kSteps{"rotate-page", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_rotate_page_check(const std::string& folder) {
    // Static, because gCheck still points at it on later waits, after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool rotate_page_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
