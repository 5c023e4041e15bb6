/*
 * Runs a fixed list of steps on the two grid tools' pages, driven from the main loop's waits. The
 * start function registers at_wait, which passes its waits to the shared step runner together with
 * the kSteps table. In that table run_action sets a step going through the user's own controls,
 * and unseen reads the document's grid settings afterwards and names what is still lacking. Both
 * reach the same Check through gCheck, which has to be set before the first wait. The steps depend
 * on their order: a preset can be picked back once it has been kept and the grid changed since.
 */
#include "tests/checks/GridToolPagesCheck.h"

#include <string>
#include <vector>

#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr short kGoldenPage = 25, kLayoutPage = 26;  // the tools' property-bar pages
const char* const kName = "grid tool pages";
const char* const kGoldenPreset = "Check Golden Page";
const char* const kLayoutPreset = "Check Layout Page";

// The values index kSaid and are also compared with the progress counter, so a new step needs its
// line at the same place in kSaid. kStepCount has to stay last, as it stands for "all steps done".
enum {
    kNew,
    kGoldenTool,
    kGoldenShow,
    kGoldenKeep,
    kGoldenChange,
    kGoldenPick,
    kGoldenChangeAgain,
    kGoldenPickAgain,
    kLayoutTool,
    kLayoutShow,
    kLayoutKeep,
    kLayoutChange,
    kLayoutPick,
    kLayoutChangeAgain,
    kLayoutPickAgain,
    kStepCount
};
// One line for each step, in the enum's order. A line too many does not compile, but a missing one
// leaves a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the golden-ratio grid tool showed its page",
    "the golden-ratio page's Show Grid showed the grid",
    "the golden-ratio page's + kept the grid as a preset under the name typed",
    "50 typed into the golden-ratio page's Size changed the grid",
    "the kept preset picked from the golden-ratio page's Presets pop-up gave the grid back",
    "50 typed into the golden-ratio page's Size changed the grid again",
    "the same preset picked again from the golden-ratio page's Presets pop-up gave the grid back",
    "the layout grid tool showed its page",
    "the layout page's Show Grid showed the grid",
    "the layout page's + kept the grid as a preset under the name typed",
    "9 typed into the layout page's Columns changed the grid",
    "the kept preset picked from the layout page's Presets pop-up gave the grid back",
    "9 typed into the layout page's Columns changed the grid again",
    "the same preset picked again from the layout page's Presets pop-up gave the grid back",
};

// The grid's values as they stood when the preset was kept. The later steps compare against them,
// both to see that a change took place and that the preset undid it.
struct Check : CheckProgress {
    double kept_size = 0;
    long kept_columns = 0;
};
Check* gCheck = nullptr;

// The answer is lined up before the click, so that it is waiting when the button brings up the
// name dialog.
void keep(Check& c, short page, const char* name) {
    c.answers = std::make_unique<DialogAnswerer>();
    c.answers->Then(TypedAnswer({{3, name}}, 1));
    if (!check_click_bar_button(page, "+")) check_fail(c, kName, "no + button");
}

void run_action(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_pick(c, kName, "File", "New...");
            break;
        case kGoldenTool:
        case kLayoutTool:
            execute_command(
                step == kGoldenTool ? "Toolbox|Divine_Proportion" : "Toolbox|Layout_Grid",
                CMDParams(0, 0, true));
            break;
        case kGoldenShow:
        case kLayoutShow:
            if (!check_click_bar_button(step == kGoldenShow ? kGoldenPage : kLayoutPage,
                                        "Show Grid"))
                check_fail(c, kName, "no Show Grid switch");
            break;
        case kGoldenKeep:
            // The size is noted before the + is clicked, so it is the value the preset should
            // hold. With no document -1 is stored, and unseen then reports the document as
            // lacking.
            c.kept_size = doc ? doc->golden_grid.size : -1;
            keep(c, kGoldenPage, kGoldenPreset);
            break;
        case kLayoutKeep:
            c.kept_columns = doc ? doc->layout_grid.vertical_divisions : -1;
            keep(c, kLayoutPage, kLayoutPreset);
            break;
        case kGoldenChange:
        case kGoldenChangeAgain:
            if (!check_type_bar_slider(kGoldenPage, "Size", "50"))
                check_fail(c, kName, "no Size slider");
            break;
        case kLayoutChange:
        case kLayoutChangeAgain:
            if (!check_type_bar_slider(kLayoutPage, "Columns", "9"))
                check_fail(c, kName, "no Columns slider");
            break;
        case kGoldenPick:
        case kGoldenPickAgain:
        case kLayoutPick:
        case kLayoutPickAgain: {
            // Four steps share this code: the tool decides both the page and the preset's name,
            // and the second pick repeats the first exactly.
            const bool golden = step == kGoldenPick || step == kGoldenPickAgain;
            if (!check_pick_bar_popup(c.answers, golden ? kGoldenPage : kLayoutPage, "Presets",
                                      golden ? kGoldenPreset : kLayoutPreset))
                check_fail(c, kName, "no Presets pop-up");
            break;
        }
        default:
            break;
    }
}

// Gives back an empty string when the step's result is there, otherwise the things still lacking.
// A failed screen grab just leaves out the picture and does not count against the step.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    if (!doc) return step == kNew ? "" : "a document";
    const GoldenGridParam& golden = doc->golden_grid;
    const LayoutGridParam& layout = doc->layout_grid;
    if (step != kNew)
        check_say("  golden-ratio grid " + std::string(golden.shown ? "shown" : "hidden") +
                  ", size " + std::to_string(golden.size) + "; layout grid " +
                  (layout.shown ? "shown" : "hidden") + ", " +
                  std::to_string(layout.vertical_divisions) + " columns");
    switch (step) {
        case kGoldenTool:
            need(check_bar_object(kGoldenPage, "Presets") != nullptr, "the page's Presets");
            break;
        case kLayoutTool:
            need(check_bar_object(kLayoutPage, "Presets") != nullptr, "the page's Presets");
            break;
        case kGoldenShow:
            need(golden.shown != 0, "the golden-ratio grid shown");
            break;
        case kLayoutShow:
            need(layout.shown != 0, "the layout grid shown");
            break;
        case kGoldenChange:
        case kGoldenChangeAgain:
            // The kept size must differ from 50 as well. If the grid had been 50 when kept, typing
            // 50 would change nothing, and the pick that follows would find the right size even if
            // the preset did nothing.
            need(golden.size == 50.0 && c.kept_size != 50.0, "the size typed");
            break;
        case kLayoutChange:
        case kLayoutChangeAgain:
            need(layout.vertical_divisions == 9 && c.kept_columns != 9, "the columns typed");
            break;
        case kGoldenPick:
        case kGoldenPickAgain:
            // An exact comparison is right here, since kept_size was copied from this same field
            // with no arithmetic in between.
            need(golden.size == c.kept_size, "the preset's size back");
            break;
        case kLayoutPick:
        case kLayoutPickAgain:
            need(layout.vertical_divisions == c.kept_columns, "the preset's columns back");
            break;
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, kName); }

const CheckSteps kSteps{"grid-tool-pages", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_grid_tool_pages_check(const std::string& folder) {
    // Static, because the main loop's waits go on using it through gCheck long after this function
    // has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool grid_tool_pages_check_passed() {
    // False before the check has started and while it is under way: a clean record so far is not
    // enough, the last step must be behind it too.
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
