#include "tests/checks/ColorManagementCheck.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"
#include "core/KVCharacters.h"
#include "framework/data/DataSourceSerializer.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tests/color/management/ProfileFiles.h"

namespace {

namespace fs = std::filesystem;
namespace Fw = Vexlo::Lumivar::Framework;

constexpr const char* kName = "color management";

CheckProgress gProgress;
bool gDone = false;

fs::path user_profiles() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    return data && *data ? fs::path(data) / "icc" : fs::path(home ? home : "/tmp") / ".local/share/icc";
}

// The user inside the settings dialog, from the window system's own event handling: once it
// shows, its texts are read, the intent pop-up is clicked (the answerer picks the item), the
// screen grabbed and then OK or Cancel clicked.
struct InDialog {
    bool ok = true;
    short wanted = 0;  // the intent selection the pick makes
    std::string grab;
    int calls = 0, stage = 0;
    std::string title;
    std::vector<std::string> popUps;  // each pop-up's selected item
    std::vector<std::string> cmykNames;  // what the CMYK pop-up lists
    bool clicked = false;
};
InDialog gDialog;

std::string item_text(MenuRef menu, short item) {
    Str255 t{};
    if (menu && item > 0) GetMenuItemText(menu, MenuItemIndex(item), t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

// The pop-up whose menu lists the intents, and each pop-up's selected text.
ControlRef read_pop_ups(WindowRef w, std::vector<std::string>& shown) {
    ControlRef intents = nullptr;
    shown.clear();
    for (UInt16 i = 1; i <= CountControls(w); ++i) {
        ControlRef c = GetIndexedControl(w, i);
        MenuRef menu = GetControlPopupMenuHandle(c);
        if (!menu) continue;
        shown.push_back(item_text(menu, GetControlValue(c)));
        if (item_text(menu, 1) == "Perceptual") intents = c;
    }
    return intents;
}

short intent_now() {
    auto* s = dynamic_cast<Fw::DataSource<short>*>(
        Fw::DataSourceRegistry::instance()->find(cm_names::kIntent));
    return s ? s->getValue() : short(-1);
}

bool dialog_step() {
    InDialog& d = gDialog;
    WindowRef w = GetModalLoopWindow();
    if (++d.calls > 200) {
        if (w) QuitAppModalLoopForWindow(w);
        return false;
    }
    if (!w || !IsWindowVisible(w)) return d.stage < 2;
    if (d.stage == 0) {
        Str255 t;
        GetWTitle(w, t);
        d.title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
        ControlRef intents = read_pop_ups(w, d.popUps);
        if (auto* names = dynamic_cast<Fw::DataSource<std::vector<std::wstring>>*>(
                Fw::DataSourceRegistry::instance()->find(cm_names::kCMYKList)))
            for (const std::wstring& n : names->getValue()) d.cmykNames.push_back(w_to_utf8(n));
        if (intents) check_click(check_control_centre(intents));
        d.stage = 1;
        return true;
    }
    if (d.stage == 1) {
        if (intent_now() != d.wanted && d.calls < 100) return true;
        if (!d.grab.empty()) GrabScreenToPNG(gProgress.folder + "/" + d.grab + ".png");
        // The buttons are the dialog's first controls: OK, then Cancel.
        if (ControlRef button = GetIndexedControl(w, d.ok ? 1 : 2)) {
            check_click(check_control_centre(button));
            d.clicked = true;
        }
        d.stage = 2;
        return true;
    }
    return false;
}

// Opens the settings from the menu bar with the pick the answerer makes in the intent pop-up.
void open_settings(bool ok, short wanted, const std::string& item, const std::string& grab) {
    gDialog = InDialog{};
    gDialog.ok = ok;
    gDialog.wanted = wanted;
    gDialog.grab = grab;
    if (!check_pick_menu(gProgress.answers, "Canvas",
                         std::vector<std::string>{"Color Management", "Color Management..."})) {
        check_fail(gProgress, kName, "no menu \"Canvas\" in the menu bar");
        return;
    }
    gProgress.answers->AnswerByInput().PickPopUpItem({item});
    RepeatFromWindowSystem(dialog_step, 40);
}

short stored_intent() {
    short v = -1;
    Fw::DataSourceSerializer::Instance(std::wstring())->Read(utf8_to_w(cm_names::kIntent), v);
    return v;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += (all.empty() ? "\"" : ", \"") + t + "\"";
    return all;
}

bool lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

int gChangesBefore = 0;

void at_wait(const EventRecord&) {
    CheckProgress& c = gProgress;
    ++c.waits;
    if (gDone) return;
    switch (c.step) {
        case 0:
            if (!c.started) {
                check_pick(c, kName, "File", "New...");
                check_started(c);
                return;
            }
            if (const int made = check_new_document(c); made <= 0) {
                if (made < 0) {
                    check_fail(c, kName, "File > New made no document");
                    check_finish(c, kName);
                    gDone = true;
                }
                return;
            }
            check_say("File > New made a document.");
            check_next(c);
            return;
        case 1:
            if (!c.started) {
                gChangesBefore = color_management_changes();
                open_settings(true, 2, "Relative Colorimetric", "settings");
                check_started(c);
                return;
            }
            if (!check_settled(c) || GetModalLoopWindow()) return;
            {
                const bool listed = gDialog.popUps.size() == 6 &&
                                    gDialog.popUps[0] == "Default Color Engine" &&
                                    gDialog.popUps[1] == "Perceptual" &&
                                    gDialog.popUps[2] == "sRGB IEC61966-2.1" &&
                                    gDialog.popUps[3] == "Lumivar CMYK Output" &&
                                    gDialog.cmykNames.size() == 3 && lists(gDialog.cmykNames, "Check Grey") &&
                                    lists(gDialog.cmykNames, "Check Press CMYK") &&
                                    lists(gDialog.cmykNames, "Lumivar CMYK Output");
                check_say("Canvas > Color Management > Color Management... showed \"" + gDialog.title +
                          "\" with the pop-ups " + joined(gDialog.popUps) +
                          ", the CMYK profiles " + joined(gDialog.cmykNames) + ".");
                if (gDialog.title != "Color Management Settings" || !listed)
                    check_fail(c, kName, "the settings dialog did not show the engine, intent and profiles");
                const short now = getRenderingIntentSelection(), kept = stored_intent();
                const bool told = color_management_changes() == gChangesBefore + 1;
                check_say(std::string(now == 2 && kept == 2 && told ? "" : "not ") +
                          "Relative Colorimetric picked and OK kept the intent (selection " +
                          std::to_string(now) + ", stored " + std::to_string(kept) +
                          ") and showed the open document anew.");
                if (now != 2 || kept != 2 || !told || !gDialog.clicked)
                    check_fail(c, kName, "OK did not keep the picked intent");
            }
            check_next(c);
            return;
        case 2:
            if (!c.started) {
                gChangesBefore = color_management_changes();
                open_settings(false, 3, "Absolute Colorimetric", "settings-cancelled");
                check_started(c);
                return;
            }
            if (!check_settled(c) || GetModalLoopWindow()) return;
            {
                const short now = getRenderingIntentSelection(), kept = stored_intent();
                const bool quiet = color_management_changes() == gChangesBefore;
                const bool reopened = gDialog.popUps.size() > 1 && gDialog.popUps[1] == "Relative Colorimetric";
                check_say(std::string(now == 2 && kept == 2 && quiet && reopened ? "" : "not ") +
                          "the dialog opened again on Relative Colorimetric; Absolute Colorimetric "
                          "picked and Cancel kept the stored intent (selection " +
                          std::to_string(now) + ") and told no document.");
                if (now != 2 || kept != 2 || !quiet || !reopened || !gDialog.clicked)
                    check_fail(c, kName, "Cancel did not keep the stored intent");
            }
            gDone = true;
            check_finish(c, kName);
            return;
        default:
            return;
    }
}

}  // namespace

void start_color_management_check(const std::string& folder) {
    // Read once the manager is first used: the profiles must be there before.
    namespace pf = profile_files;
    const fs::path profiles = user_profiles();
    pf::write(profiles / "srgb.icc", pf::bytes_of(pf::rgb("sRGB IEC61966-2.1")));
    pf::write(profiles / "grey.icc", pf::bytes_of(pf::grey("Check Grey")));
    pf::write(profiles / "a-press.icc", pf::bytes_of(pf::cmyk("Check Press CMYK")));
    check_begin(gProgress, folder, at_wait);
}

bool color_management_check_passed() { return gDone && gProgress.passed; }
