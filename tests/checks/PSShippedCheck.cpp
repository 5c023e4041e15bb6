/*
 * Runs three steps that prove an absence: no plug-in registered, none in the menus, and a recorded
 * step that refuses to play. run() acts at the first and last step only, since kNothing just looks
 * at the menus, and unseen() returns what was wrong. The result of the played line passes between
 * them in g_played, the alerts through gCheck->answers.
 */
#include "tests/checks/PSShippedCheck.h"

#include <string>

#include "commands/menus/MenuBars.h"
#include "document/canvas/Canvas.h"
#include "tests/support/platform/Answerer.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "plugins/host/PSPluginRegistry.h"
#include "plugins/host/PluginMenus.h"
#include "tests/checks/CheckSupport.h"

namespace {

enum { kNew, kNothing, kPlayed, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Effects, File > Acquire and File > Export list no property-list plug-in",
    "a played filter step of a filter not installed answers its stop alert",
};

CheckProgress* gCheck = nullptr;
// Starts true, so that a step that was not played at all fails: unseen() wants false.
bool g_played = true;

// Lists a menu's item texts with commas between them. Items count from 1, and a Str255 holds its
// length in byte 0 with the text after it. A null menu gives an empty string.
std::string items_of(MenuRef menu) {
    std::string out;
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 label;
        GetMenuItemText(menu, i, label);
        out += (out.empty() ? "" : ", ") +
               std::string(reinterpret_cast<const char*>(label + 1), label[0]);
    }
    return out;
}

void run(canvas*, int step) {
    if (step == kNew) {
        check_pick_menu(gCheck->answers, "File", std::string("New..."));
    } else if (step == kPlayed) {
        // The old answerer goes before the next is made, and the new one starts with nothing
        // asked, so unseen() sees the alerts of this step alone.
        gCheck->answers.reset();
        gCheck->answers = std::make_unique<DialogAnswerer>();
        g_played = check_play_line(gCheck->folder,
                                   "plugin_filter \"PS Invert\" \"Lumivar Checks\" size 0");
    }
}

std::string unseen(canvas*, int step, const std::string&) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (step == kNothing) {
        check_say("property-list plug-ins registered: " + std::to_string(ps_plugin_list().size()) +
                  ", filter submenus: " + std::to_string(nfilters));
        need(ps_plugin_list().empty() && nfilters == 0, "property-list plug-ins were registered");
        const std::string effects = items_of(FindMenuBarMenuByTitle("Effects"));
        need(effects.find("Lumivar") == std::string::npos, "Effects lists a test filter's submenu");
        for (const char* name : {"MenuFile|Acquire", "MenuFile|Export"}) {
            const std::string shown = items_of(GetMenuInfo(name).menu);
            check_say(std::string(name) + " shows: " + shown);
            need(shown.find("PS Test") == std::string::npos,
                 std::string(name) + " lists a test module");
        }
    } else if (step == kPlayed) {
        std::string alerts;
        for (const Asked& q : gCheck->answers->asked())
            if (q.kind == AskKind::Alert) alerts += (alerts.empty() ? "" : ", ") + q.title;
        check_say("the played filter step answered: " + alerts);
        need(!g_played, "the step played as if the filter were installed");
        // The whole string is compared, so a second alert, which would add a comma and its title,
        // fails as well as none.
        need(alerts == "stop alert 132", "the step did not answer stop alert 132 alone");
    }
    return out;
}

void finish() { check_finish(*gCheck, "shipped property-list plug-ins"); }

const CheckSteps kSteps{"ps-shipped", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_ps_shipped_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start and until the step count is reached, not only after a failure.
bool ps_shipped_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
