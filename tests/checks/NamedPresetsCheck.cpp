#include "tests/checks/NamedPresetsCheck.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/startup/StartUp.h"
#include "app/workspace/WorkspaceCommands.h"
#include "painting-aids/presets/PresetRecords.h"
#include "painting-aids/presets/PresetResources.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr const char* kName = "named presets";

struct Check {
    CheckProgress progress;
    MenuRef menu = nullptr;  // the pop-up the palette will hold
    short value = -1;
    bool done = false;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(gCheck->progress, kName, why); }
void say(const std::string& what) { check_say(std::string(kName) + " check: " + what); }

std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string listed() {
    std::string out;
    for (UInt16 i = 1; i <= CountMenuItems(gCheck->menu); ++i) {
        Str255 t;
        GetMenuItemText(gCheck->menu, i, t);
        out += (out.empty() ? "" : ", ") + text(t);
    }
    return out.empty() ? "nothing" : out;
}

// The program's own name dialog, replace question and presets file; the pop-up is the check's.
void use_check_popup() {
    PresetServices s = preset_services();
    s.popup_menu = [](short category) { return category == kGoldenPresetsCategory ? gCheck->menu : nullptr; };
    s.popup_value = [](short category, short* value) {
        if (category != kGoldenPresetsCategory) return false;
        *value = gCheck->value;
        return true;
    };
    s.popup_text = [](short category, unsigned char* out) {
        if (category != kGoldenPresetsCategory) return false;
        out[0] = 0;
        if (gCheck->value >= 0 && gCheck->value < short(CountMenuItems(gCheck->menu)))
            GetMenuItemText(gCheck->menu, MenuItemIndex(gCheck->value + 1), out);
        return true;
    };
    s.set_popup_value = [](short category, short value) {
        if (category == kGoldenPresetsCategory) gCheck->value = value;
    };
    install_preset_services(s);
}

// The last question of the kind, as it showed.
std::string last_asked(AskKind kind) {
    std::string out;
    for (const Asked& a : gCheck->progress.answers->asked())
        if (a.kind == kind) out = DescribeAsked(a);
    return out;
}

bool add(const std::string& typed, short replace) {
    gCheck->progress.answers = std::make_unique<DialogAnswerer>();
    gCheck->progress.answers->Then(TypedAnswer({{3, typed}}, 1));
    if (replace) gCheck->progress.answers->PressButton(AskKind::Alert, replace);
    Str255 name = {0};
    return add_preset(kGoldenPresetsCategory, kGoldenPresetType, kGoldenPresetLength, golden_grid_packer,
                      preset_unique_id, name);
}

void restore(const char* name) {
    Str255 p;
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    restore_resource(kGoldenPresetType, p, preset_services().presets_file(), kGoldenPresetLength,
                     golden_grid_unpacker, true);
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    if (c.done) return;
    c.done = true;
    if (preset_services().presets_file() == -1) fail("the presets file is not open");
    use_check_popup();

    g_golden_grid_settings.levels = 7;
    if (!add("Seven levels", 0)) fail("the first preset was not saved");
    const std::string dialog = last_asked(AskKind::Dialog);
    say("the name dialog showed " + dialog);
    if (dialog.find("Save Preset") == std::string::npos || dialog.find("Save the preset as:") == std::string::npos)
        fail("the name dialog's title or prompt is missing");
    for (const std::string& f : c.progress.answers->failures()) fail(f);
    g_golden_grid_settings.levels = 3;
    if (!add("Three levels", 0)) fail("the second preset was not saved");
    for (const std::string& f : c.progress.answers->failures()) fail(f);
    say("the pop-up lists " + listed() + ", item " + std::to_string(c.value) + " chosen");
    if (listed() != "Seven levels, Three levels" || c.value != 1) fail("the pop-up does not list both, the new one chosen");

    g_golden_grid_settings.levels = 9;
    if (add("Seven levels", 2)) fail("a taken name was replaced though the question was declined");
    const std::string alert = last_asked(AskKind::Alert);
    say("the replace question showed " + alert);
    if (alert.find("A preset of this name is kept already. Replace it?") == std::string::npos ||
        alert.find("Replace") == std::string::npos || alert.find("Cancel") == std::string::npos)
        fail("the replace question's text or buttons are missing");
    for (const std::string& f : c.progress.answers->failures()) fail(f);

    g_golden_grid_settings.levels = 0;
    restore("Seven levels");
    say("restoring Seven levels made the levels " + std::to_string(g_golden_grid_settings.levels));
    if (g_golden_grid_settings.levels != 7) fail("the kept preset was not restored");

    c.value = 0;
    delete_preset(kGoldenPresetsCategory, kGoldenPresetType);
    say("deleting the first left " + listed());
    build_preset_popup_menu(kGoldenPresetsCategory, kGoldenPresetType, nullptr);
    say("the presets file lists " + listed());
    if (listed() != "Three levels") fail("the deleted preset is still kept, or the other is gone");
    GrabScreenToPNG(c.progress.folder + "/presets.png");
    check_finish(c.progress, kName);
}

// Start-up that cannot find a brush library: the step that stopped it is said with its parts
// and every alert shown by then.
DialogAnswerer* gStartAnswers = nullptr;

void watch_step(int stage, int, const StartUpStep& step, bool ok, double) {
    if (ok) return;
    check_say("missing brush library check: start-up stopped at stage " + std::to_string(stage) + ", step " +
              step.name + (step.alert_index ? " (with its alert)" : " (no alert of its own)"));
    std::string parts;
    for (const std::string& line : CWorkspaceManager::GetStepTrace())
        if (line.rfind(step.name, 0) == 0) parts += (parts.empty() ? "" : "; ") + line.substr(line.find(':') + 2);
    check_say("missing brush library check: the step did: " + parts);
    std::string alerts;
    for (const Asked& a : gStartAnswers->asked()) alerts += (alerts.empty() ? "" : " | ") + DescribeAsked(a);
    check_say("missing brush library check: alerts shown: " + (alerts.empty() ? std::string("none") : alerts));
}

}  // namespace

void start_named_presets_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check.menu = NewMenu(9250, reinterpret_cast<const unsigned char*>("\007Presets"));
    check_begin(check.progress, folder, at_wait);
}

bool named_presets_check_passed() { return gCheck && gCheck->done && gCheck->progress.passed; }

void start_missing_brush_library_check(const std::string& folder) {
    namespace fs = std::filesystem;
    ContentsManager& contents = ContentsManager::GetInstance();
    const fs::path install = contents.GetInstallFolder(), copied = fs::path(folder) / "install";
    const std::string brushes = ContentsManager::GetDefaultFileName(kContentBrushesFolder);
    if (brushes.empty()) check_say("missing brush library check: the brushes folder has no name yet");
    std::error_code ec;
    fs::remove_all(copied, ec);
    fs::create_directories(copied / brushes, ec);
    // All of the install folder but the libraries of its brushes folder; that folder's files stay.
    size_t removed = 0;
    for (fs::directory_iterator it(install, ec), end; !brushes.empty() && !ec && it != end; it.increment(ec)) {
        std::error_code failed;
        if (it->path().filename() != brushes) {
            fs::copy(it->path(), copied / it->path().filename(), fs::copy_options::recursive, failed);
        } else {
            for (fs::directory_iterator in(it->path(), failed), last; !failed && in != last; in.increment(failed)) {
                std::error_code kind;
                if (in->is_directory(kind)) {
                    check_say("missing brush library check: left out the brush library " +
                              in->path().filename().string());
                    ++removed;
                } else {
                    fs::copy(in->path(), copied / brushes / in->path().filename(), kind);
                }
            }
        }
        if (failed) check_say("missing brush library check: " + it->path().string() + " not copied: " + failed.message());
    }
    if (!removed) check_say("missing brush library check: the install folder had no brush library");
    contents.SetInstallFolder(copied.string());
    gStartAnswers = new DialogAnswerer;  // in front of the program's own, for the record
    SetStartUpStepObserver(watch_step);
}

void missing_brush_library_reached_the_main_loop() {
    check_say("missing brush library check: start-up went on to the main loop");
    check_say("missing brush library check failed.");
    std::exit(1);
}
