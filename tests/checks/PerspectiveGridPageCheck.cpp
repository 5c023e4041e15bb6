/*
 * Works the controls of one property bar page and tests that grid, controls and preset list stay
 * in step. kSteps passes run_action and unseen to the shared step runner: the first clicks and
 * types, the second reads global_grid_definition and the page's objects again. Nothing but the
 * step's progress is kept between steps, so each result rests on the grid and presets the earlier
 * steps left. The spacing goes from 60 to 150 and back twice, so that each pick of the preset has
 * a change to undo.
 */
#include "tests/checks/PerspectiveGridPageCheck.h"

#include <string>
#include <vector>

#include "painting-aids/grids/GridDefinition.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelector.h"
#include "tools/view/PerspectiveGridTool.h"

namespace {

constexpr short kPage = 19;  // the property bar's page of the perspective grid tool
const char* const kName = "perspective grid page";
// Used both as the name typed and as the item looked for in the pop-up, so the two can't drift
// apart.
const char* const kPreset = "Check Perspective";
const char* const kSecond = "Check Wide";

// The order carries the test: each pick follows a change of the grid, and the deletion follows a
// pick of the first preset. kSaid has to keep the same order.
enum {
    kNew,
    kShow,
    kSpacing,
    kKeep,
    kChange,
    kKeepSecond,
    kPick,
    kChangeAgain,
    kPickAgain,
    kDelete,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Canvas > Perspective Grids > Show Grid chose the perspective grid tool and its page",
    "60 typed into the page's Spacing readout set the grid's spacing",
    "the page's + kept the grid as a preset under the name typed",
    "the Horizontal switch and 150 typed into Spacing changed the grid",
    "the page's + kept the changed grid as a second preset",
    "the kept preset picked from the page's Presets pop-up gave the grid back",
    "150 typed into Spacing changed the grid again",
    "the same preset picked again from the Presets pop-up gave the grid back",
    "the page's - deleted the chosen preset and kept the other",
};

struct Check : CheckProgress {};
Check* gCheck = nullptr;

// Reads the pop-up's own menu, so it shows what a user would see. Menu items count from 1, and the
// titles are Pascal strings with their length in the first byte. A missing pop-up or menu gives an
// empty list.
std::vector<std::string> listed() {
    std::vector<std::string> out;
    auto* p = dynamic_cast<popup_object*>(check_bar_object(kPage, "Presets"));
    if (!p || !p->record.menu) return out;
    for (MenuItemIndex i = 1; i <= CountMenuItems(p->record.menu); ++i) {
        Str255 t = {0};
        GetMenuItemText(p->record.menu, i, t);
        out.emplace_back(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    return out;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
    return out.empty() ? "nothing" : out;
}

// Reads the displayed text, not the grid's value, so a readout that was not refreshed shows up.
std::string readout() {
    auto* s = dynamic_cast<slider_object*>(check_bar_object(kPage, "Spacing"));
    return s ? s->readout(false) : std::string("nothing");
}

// Also false when the switch is missing, so kShow tests separately that it is there.
bool box_on(const char* name) {
    auto* box = dynamic_cast<check_box_object*>(check_bar_object(kPage, name));
    return box && box->GetBool();
}

void run_action(canvas*, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            check_pick(c, kName, "File", "New...");
            break;
        case kShow:
            if (!check_pick_menu(c.answers, "Canvas",
                                 std::vector<std::string>{"Perspective Grids", "Show Grid"}))
                check_fail(c, kName, "no Canvas menu");
            break;
        case kSpacing:
            if (!check_type_bar_slider(kPage, "Spacing", "60"))
                check_fail(c, kName, "no Spacing slider");
            break;
        case kKeep:
        case kKeepSecond:
            c.answers = std::make_unique<DialogAnswerer>();
            // The answer is queued before the click, because the click on + is what brings up the
            // request for the name.
            c.answers->Then(TypedAnswer({{3, step == kKeep ? kPreset : kSecond}}, 1));
            if (!check_click_bar_button(kPage, "+")) check_fail(c, kName, "no + button");
            break;
        case kChange:
            // The click toggles the switch, so the horizontal lines must be on before this step;
            // the first preset was kept with them on.
            if (!check_click_bar_button(kPage, "Horizontal"))
                check_fail(c, kName, "no Horizontal switch");
            if (!check_type_bar_slider(kPage, "Spacing", "150"))
                check_fail(c, kName, "no Spacing slider");
            break;
        case kChangeAgain:
            // After the first pick the spacing is 60 again. Without this change the second pick
            // would find the grid already right and prove nothing.
            if (!check_type_bar_slider(kPage, "Spacing", "150"))
                check_fail(c, kName, "no Spacing slider");
            break;
        case kPick:
        // In the second pick the item is the one picked last, so the pop-up has to act even when
        // its choice does not change.
        case kPickAgain:
            if (!check_pick_bar_popup(c.answers, kPage, "Presets", kPreset))
                check_fail(c, kName, "no Presets pop-up");
            break;
        // The preset picked last is the chosen one, so the first is deleted and the second stays.
        case kDelete:
            c.answers = std::make_unique<DialogAnswerer>();
            if (!check_click_bar_button(kPage, "-")) check_fail(c, kName, "no - button");
            break;
        default:
            break;
    }
}

std::string unseen(canvas*, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    // A reference, so the values are the grid's present ones, read after the step's action.
    const grid_def& g = global_grid_definition;
    const std::string now = "spacing " + std::to_string(g.spacing) + ", horizontal lines " +
                            (g.show_horizontal ? "on" : "off") + ", vertical lines " +
                            (g.show_vertical ? "on" : "off") + "; the Spacing readout shows " +
                            readout() + "; the Horizontal switch is " +
                            (box_on("Horizontal") ? "on" : "off") + "; the Presets pop-up lists " +
                            joined(listed());
    // Left out for kNew, when the page has not been opened yet.
    if (step != kNew) check_say("  " + now);
    switch (step) {
        case kShow: {
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() ==
                     Vexlo::Lumivar::Tools::kPerspectiveGridTool,
                 "the perspective grid tool chosen");
            std::string shown;
            for (const char* name : {"Vertical", "Vertical Color", "Horizontal", "Horizontal Color",
                                     "Spacing", "Presets", "+", "-", "Reset"}) {
                const bool there = check_bar_object(kPage, name) != nullptr;
                shown +=
                    std::string(shown.empty() ? "" : ", ") + name + (there ? "" : " (missing)");
                need(there, std::string("the page's ") + name);
            }
            check_say("  the page shows " + shown);
            // The switches are compared with the grid and not with fixed values, so this holds
            // whatever the grid starts with. The != 0 turns the grid's fields into plain true or
            // false before comparing.
            need(box_on("Vertical") == (g.show_vertical != 0) &&
                     box_on("Horizontal") == (g.show_horizontal != 0),
                 "the switches following the grid");
            break;
        }
        case kSpacing:
            need(g.spacing == 60, "the spacing typed");
            break;
        case kKeep: {
            const std::vector<std::string> items = listed();
            // Exactly one item is allowed, so the check has to start with no presets in the list.
            need(items.size() == 1 && items[0] == kPreset, "the preset listed");
            break;
        }
        case kChange:
            // Both changes must be there, so that kPick has a spacing and a switch to bring back.
            need(g.spacing == 150 && !g.show_horizontal, "the grid changed");
            break;
        case kKeepSecond:
            need(listed() == std::vector<std::string>{kPreset, kSecond}, "both presets listed");
            break;
        case kChangeAgain:
            need(g.spacing == 150, "the spacing typed");
            break;
        case kPick:
        case kPickAgain:
            need(g.spacing == 60 && g.show_horizontal, "the preset's grid back");
            need(box_on("Horizontal"), "the Horizontal switch following the preset");
            // Tests only that the text begins with 60, which leaves room for a unit after the
            // number; the exact value is tested on the grid above.
            need(readout().rfind("60", 0) == 0, "the Spacing readout following the preset");
            break;
        case kDelete:
            need(listed() == std::vector<std::string>{kSecond},
                 "only the other preset left in the pop-up");
            break;
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, kName); }

const CheckSteps kSteps{"perspective-grid-page", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_perspective_grid_page_check(const std::string& folder) {
    // Static, since gCheck and the waits use it after the return; gCheck must be set before
    // at_wait is passed on.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool perspective_grid_page_check_passed() {
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
