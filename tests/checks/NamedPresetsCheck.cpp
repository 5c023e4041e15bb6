/*
 * Two checks live here. The presets check does all its work in one call of at_wait, which puts in
 * a pop-up of its own and then saves, declines to replace, restores and deletes presets, comparing
 * after each step. Since add_preset comes back only when its modal window has ended, the window is
 * worked from a timer: work_by_input arms drive, and add_now must follow it. Both sides share the
 * one Check behind gCheck. The brush library check prepares a copied install folder before
 * start-up and leaves watch_step to report the step that fails.
 */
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
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr const char* kName = "named presets";

struct Check {
    CheckProgress progress;
    MenuRef menu = nullptr;  // the pop-up the palette will hold
    // Index of the chosen preset counted from 0, with -1 for none. Menu items count from 1, so
    // value 1 is the menu's second item.
    short value = -1;
    bool done = false;
    // The modal window worked by input: its grab's name, what it showed, the item that ends it.
    std::string shot, shown;
    short ending = 0;
    AskKind kind = AskKind::Dialog;
    // Timer fires since the window was awaited or the name typed; drive uses the count both to
    // hold back and to give up.
    int fires = 0;
    EventLoopTimerRef timer = nullptr;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(gCheck->progress, kName, why); }
void say(const std::string& what) { check_say(std::string(kName) + " check: " + what); }

// The first byte of a Pascal string is its length and the characters follow without a closing
// zero, so the length has to be passed on.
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
    // The services call back later, so these functions reach the check through gCheck instead of
    // capturing anything. Categories other than the golden presets get no menu and no value.
    s.popup_menu = [](short category) { return category == kGoldenPresetsCategory ? gCheck->menu : nullptr; };
    s.popup_value = [](short category, short* value) {
        if (category != kGoldenPresetsCategory) return false;
        *value = gCheck->value;
        return true;
    };
    s.popup_text = [](short category, unsigned char* out) {
        if (category != kGoldenPresetsCategory) return false;
        // Emptied first, so that a value outside the menu gives an empty name and not what the
        // buffer held before.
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
    // Later matches overwrite earlier ones. Each add starts with a new answerer, so the record
    // holds only the questions of the latest add; without one of this kind the text is empty.
    std::string out;
    for (const Asked& a : gCheck->progress.answers->asked())
        if (a.kind == kind) out = DescribeAsked(a);
    return out;
}

// What the front modal window shows, item by item, as it is on the screen.
std::string shown_items(DialogRef d) {
    std::string out;
    for (const std::string& line : DescribeDialogItems(d)) out += (out.empty() ? "" : ", ") + line;
    return out;
}

void click_item(DialogRef d, short item) {
    // A point is given as vertical, then horizontal. A box from 10 to 30 down and 100 to 160
    // across is clicked at {20, 130}.
    const Rect b = check_dialog_item_box(d, item);
    check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
}

// Types the name the user would: "Seven levels".
void type_name() {
    // Ten deletes are enough to clear the default "Untitled", which has eight characters; a longer
    // default would leave some of its letters before the typed name.
    for (int i = 0; i < 10; ++i) check_key(kVK_Delete, 8);
    const std::pair<UInt8, char> keys[] = {{kVK_ANSI_S, 'S'}, {kVK_ANSI_E, 'e'}, {kVK_ANSI_V, 'v'}, {kVK_ANSI_E, 'e'},
                                           {kVK_ANSI_N, 'n'}, {kVK_Space, ' '}, {kVK_ANSI_L, 'l'}, {kVK_ANSI_E, 'e'},
                                           {kVK_ANSI_V, 'v'}, {kVK_ANSI_E, 'e'}, {kVK_ANSI_L, 'l'}, {kVK_ANSI_S, 's'}};
    for (const auto& [code, character] : keys) check_key(code, UInt32(UInt8(character)));
}

// Can be called twice: drive stops the timer after its click and add_now stops it again when
// add_preset returns, which also covers a window that never came.
void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The modal window on the screen: grabbed and read, the name typed when it has an edit field,
// then its ending item clicked.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    // The timer fires every 2/60 of a second, so 600 fires are about 20 seconds. Escape is then
    // sent so that a window still waiting can end and the check can go on to its finish.
    if (++c.fires > 600) {
        fail("the modal window did not come or did not end");
        stop_timer();
        check_key(kVK_Escape, 0x1B);
        return;
    }
    // The first three fires are passed over, which gives a new window time to draw before it is
    // grabbed and typed keys time to arrive before the button is clicked.
    if (!d || c.fires < 4) return;
    if (c.shown.empty()) {
        // Only the window awaited: the name dialog has the edit field, the question none.
        const std::string shown = shown_items(d);
        // A window of the other kind is left alone, and the count keeps running, so waiting behind
        // a wrong window still ends at the limit.
        if ((shown.find("edit text") != std::string::npos) != (c.kind == AskKind::Dialog)) return;
        GrabScreenToPNG(c.progress.folder + "/" + c.shot);
        c.shown = shown;
        if (c.kind == AskKind::Dialog) {
            type_name();
            // The click waits for a later fire. As shown is now filled, that fire skips the
            // reading and goes straight to the ending item; a question, with nothing to type, is
            // clicked in the same fire as its grab.
            c.fires = 0;
            return;
        }
    }
    click_item(d, c.ending);
    stop_timer();
}

// The next modal window worked by input as above.
void work_by_input(AskKind kind, const std::string& shot, short ending) {
    Check& c = *gCheck;
    c.kind = kind;
    c.shot = shot;
    // An empty shown tells drive that the window has not been read yet, so it must be cleared
    // before the timer starts.
    c.shown.clear();
    c.ending = ending;
    c.fires = 0;
    Answer by_input;
    by_input.kind = kind;
    by_input.byInput = true;
    // Tells the answerer to leave this window to the injected input. The answerer must exist
    // already, so callers make a new one first.
    c.progress.answers->Then(by_input);
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

Str255 g_added = {0};

bool add_now() {
    // Emptied so that an add that fails cannot leave the name of an earlier one to be compared.
    g_added[0] = 0;
    const bool added = add_preset(kGoldenPresetsCategory, kGoldenPresetType, kGoldenPresetLength, golden_grid_packer,
                                  preset_unique_id, g_added);
    stop_timer();
    return added;
}

// A name typed by the answerer; replace, when given, answers the replace question.
bool add(const std::string& typed, short replace) {
    gCheck->progress.answers = std::make_unique<DialogAnswerer>();
    gCheck->progress.answers->Then(TypedAnswer({{3, typed}}, 1));
    // Zero means no replace question is expected, and no answer is queued for one.
    if (replace) gCheck->progress.answers->PressButton(AskKind::Alert, replace);
    return add_now();
}

void restore(const char* name) {
    Str255 p;
    // The length goes into a single byte, so a name may have at most 255 characters.
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    restore_resource(kGoldenPresetType, p, preset_services().presets_file(), kGoldenPresetLength,
                     golden_grid_unpacker, true);
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    if (c.done) return;
    // Set before any window opens, so that a wait reached while the steps below are running
    // returns at once and does not start them again.
    c.done = true;
    if (preset_services().presets_file() == -1) fail("the presets file is not open");
    use_check_popup();

    // The first name typed into the dialog on the screen.
    g_golden_grid_settings.levels = 7;
    c.progress.answers = std::make_unique<DialogAnswerer>();
    work_by_input(AskKind::Dialog, "name-dialog.png", 1);
    if (!add_now()) fail("the first preset was not saved");
    say("the name dialog on the screen showed " + c.shown);
    if (c.shown.find("Save the preset as:") == std::string::npos || c.shown.find("\"Untitled\"") == std::string::npos ||
        c.shown.find("\"OK\"") == std::string::npos || c.shown.find("\"Cancel\"") == std::string::npos)
        fail("the name dialog's prompt, default name or buttons are missing");
    say("the name typed saved " + text(g_added));
    if (text(g_added) != "Seven levels") fail("the typed name was not the preset's");
    // Read before the next add, which replaces the answerer and its list of failures with it.
    for (const std::string& f : c.progress.answers->failures()) fail(f);
    const std::string dialog = last_asked(AskKind::Dialog);
    say("the name dialog was " + dialog.substr(0, dialog.find('\n')));
    if (dialog.find("Save Preset") == std::string::npos) fail("the name dialog's title is missing");
    g_golden_grid_settings.levels = 3;
    if (!add("Three levels", 0)) fail("the second preset was not saved");
    for (const std::string& f : c.progress.answers->failures()) fail(f);
    say("the pop-up lists " + listed() + ", item " + std::to_string(c.value) + " chosen");
    // Value 1 is the second item: adding a preset must also choose it in the pop-up through
    // set_popup_value.
    if (listed() != "Seven levels, Three levels" || c.value != 1) fail("the pop-up does not list both, the new one chosen");

    // A taken name: the replace question on the screen, declined.
    g_golden_grid_settings.levels = 9;
    c.progress.answers = std::make_unique<DialogAnswerer>();
    c.progress.answers->Then(TypedAnswer({{3, "Seven levels"}}, 1));
    work_by_input(AskKind::Alert, "replace-alert.png", 2);
    // A declined replacement has to come back as false. The levels are 9 at this point while the
    // kept preset has 7, which the restore below tells apart.
    if (add_now()) fail("a taken name was replaced though the question was declined");
    say("the replace question on the screen showed " + c.shown);
    if (c.shown.find("A preset of this name is kept already. Replace it?") == std::string::npos ||
        c.shown.find("\"Replace\"") == std::string::npos || c.shown.find("\"Cancel\"") == std::string::npos)
        fail("the replace question's text or buttons are missing");
    for (const std::string& f : c.progress.answers->failures()) fail(f);

    // Set to a value no preset was saved with, so the 7 expected next can only come from the kept
    // preset: 9 would mean the declined save was written, 0 that nothing was restored.
    g_golden_grid_settings.levels = 0;
    restore("Seven levels");
    say("restoring Seven levels made the levels " + std::to_string(g_golden_grid_settings.levels));
    if (g_golden_grid_settings.levels != 7) fail("the kept preset was not restored");

    // Deletion works on the pop-up's chosen item, so the first one, "Seven levels", is chosen
    // beforehand.
    c.value = 0;
    delete_preset(kGoldenPresetsCategory, kGoldenPresetType);
    say("deleting the first left " + listed());
    // The pop-up is filled again from the presets file, so the comparison after it tests what was
    // kept and not only what the menu showed after the deletion.
    build_preset_popup_menu(kGoldenPresetsCategory, kGoldenPresetType, nullptr);
    say("the presets file lists " + listed());
    if (listed() != "Three levels") fail("the deleted preset is still kept, or the other is gone");
    check_finish(c.progress, kName);
}

// Start-up that cannot find a brush library: the step that stopped it is said with its parts
// and every alert shown by then.
DialogAnswerer* gStartAnswers = nullptr;

// Called for the start-up steps as they end; those that succeed are passed over.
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
    // Static, because the wait handler and the timer go on using it after this function returns.
    // gCheck is set before check_begin, since at_wait relies on it.
    static Check check;
    gCheck = &check;
    // The octal \007 is the length byte of the Pascal string, for the seven letters of "Presets".
    check.menu = NewMenu(9250, reinterpret_cast<const unsigned char*>("\007Presets"));
    check_begin(check.progress, folder, at_wait);
}

// Asks for done as well, so a check that never reached its first wait does not count as passed.
bool named_presets_check_passed() { return gCheck && gCheck->done && gCheck->progress.passed; }

void start_missing_brush_library_check(const std::string& folder) {
    namespace fs = std::filesystem;
    ContentsManager& contents = ContentsManager::GetInstance();
    const fs::path install = contents.GetInstallFolder(), copied = fs::path(folder) / "install";
    const std::string brushes = ContentsManager::GetDefaultFileName(kContentBrushesFolder);
    if (brushes.empty()) check_say("missing brush library check: the brushes folder has no name yet");
    std::error_code ec;
    // A copy left by an earlier run could still hold files, and copying onto existing files fails
    // without an overwrite option.
    fs::remove_all(copied, ec);
    // The brushes folder itself is made, so start-up finds the folder but no library in it.
    fs::create_directories(copied / brushes, ec);
    // All of the install folder but the libraries of its brushes folder; that folder's files stay.
    size_t removed = 0;
    // Without a name for the brushes folder nothing is copied, as the libraries could not be told
    // from the rest.
    for (fs::directory_iterator it(install, ec), end; !brushes.empty() && !ec && it != end; it.increment(ec)) {
        // A separate error for each entry: one that cannot be copied is reported and the loop goes
        // on, while an error in ec, from walking the folder, ends it.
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
    // Allocated to outlive this function, because watch_step reads its record of alerts while
    // start-up runs.
    gStartAnswers = new DialogAnswerer;  // in front of the program's own, for the record
    // The alert that says where no library was found, answered as the user would.
    gStartAnswers->PressButton(AskKind::Alert, 1);
    SetStartUpStepObserver(watch_step);
}

// Getting here is itself the failure: start-up should have stopped without a brush library, so the
// program ends with exit code 1.
void missing_brush_library_reached_the_main_loop() {
    check_say("missing brush library check: start-up went on to the main loop");
    check_say("missing brush library check failed.");
    std::exit(1);
}
