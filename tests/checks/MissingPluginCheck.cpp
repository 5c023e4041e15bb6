/*
 * Works the running program through menus, file choosers and clicks, and then reads its layers to
 * tell whether a dynamic layer keeps its record while its plug-in is absent.
 * prepare_missing_plugin_check and start_missing_plugin_check each look for the saved document in
 * the folder, and its presence selects the step list, so both have to be called before a step can
 * write that file. From then on the wait callback moves the steps along: a run function acts and
 * unseen reports what did not come out. They share one Check through gCheck, which the start sets
 * before it hands over the callback.
 */
#include "tests/checks/MissingPluginCheck.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLeftOut = "Posterize.so";
constexpr const char* kKept = "kept-without-posterize.rif";
constexpr short kPosterizeCancel = 2;

// The first step of each run opens the document; the next looks at what opened.
enum { kOpen, kOpened, kSave, kWithoutCount };
// Indexed by the step numbers above, so a step added to the enum needs its line at the same place
// here.
const char* const kSaidWithout[kWithoutCount] = {
    "File > Open of the document of dynamic layers, its Posterize plug-in missing",
    "the alert named the missing plug-in and the Posterize layer is an image layer",
    "File > Save As saved the document again",
};
enum { kReopen, kReopened, kOptions, kWithCount };
const char* const kSaidWith[kWithCount] = {
    "File > Open of the document saved without the plug-in, in a run with it",
    "the Posterize layer is a dynamic layer again with its record",
    "Layers > Options on the Posterize layer opened its dialog, then Cancel",
};

// unseen gathers the failures of the current step and is emptied when a step is run. without is
// settled at the start and keeps its value after the save step creates the file it was derived
// from. dialog_shown doubles as the mark that drive has done its work.
struct Check : CheckProgress {
    std::string unseen, document;
    bool without = false;
    EventLoopTimerRef timer = nullptr;
    int fires = 0;
    std::string dialog_shown;
};
Check* gCheck = nullptr;

void need(bool ok, const std::string& what) { check_need(gCheck->unseen, ok, what); }

// Gathers the layers into a list first, so callers can change them with no iterator open on the
// tree. A null document gives an empty list, which lets named and dynamic_count take one too.
std::vector<cruiser*> layers_of(canvas* doc) {
    std::vector<cruiser*> out;
    if (!doc) return out;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item()) out.push_back(c);
    return out;
}

// If two layers share the name, the first in the iterator's order is returned.
cruiser* named(canvas* doc, const std::string& name) {
    for (cruiser* c : layers_of(doc))
        if (std::string(c->name) == name) return c;
    return nullptr;
}

// Copies the bytes out of the handle, so the result does not depend on the block staying where it
// is. An empty result covers a null layer, a layer of another kind and an absent record alike.
std::vector<UInt8> record_of(const cruiser* c) {
    const auto* p = dynamic_cast<const cruiser_plugin*>(c);
    if (!p || c->kind != kCruiserPlugin || !p->plugin_data || !*p->plugin_data) return {};
    const auto* b = reinterpret_cast<const UInt8*>(*p->plugin_data);
    return std::vector<UInt8>(b, b + GetHandleSize(p->plugin_data));
}

size_t dynamic_count(canvas* doc) {
    size_t n = 0;
    for (cruiser* c : layers_of(doc)) n += c->kind == kCruiserPlugin;
    return n;
}

// Puts a space after each line of the alerts recorded so far, so a phrase broken across two lines
// can still be found.
std::string alerts_said() {
    std::string said;
    if (gCheck->answers)
        for (const Asked& a : gCheck->answers->asked())
            if (a.kind == AskKind::Alert)
                for (const std::string& line : a.lines) said += line + " ";
    return said;
}

// Waits for the plug-in's own dialog, says what it shows and cancels it.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w && IsWindowVisible(w) ? GetDialogFromWindow(w) : nullptr;
    // At 30 fires a second, 2000 are about 67 seconds. The large negative count then keeps the
    // test for fewer than 5 fires true for nearly an hour, so the timer goes quiet.
    if (++c.fires > 2000) {
        c.fires = -100000;
        return;
    }
    // Once the dialog's items are noted the text is no longer empty, so later fires do not click a
    // second time.
    if (!d || c.fires < 5 || !c.dialog_shown.empty()) return;
    for (const std::string& s : DescribeDialogItems(d)) c.dialog_shown += s + " | ";
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, c.folder + "/missing-plugin-options.png");
    const Rect r = check_dialog_item_box(d, kPosterizeCancel);
    check_click(Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
}

// Runs at the start of unseen for each step, so it has to cope with no timer being installed; then
// it just gives the real clock back.
void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
    TestUseRealClock();
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path))
        check_fail(*gCheck, "missing plug-in", "no " + title + " menu");
}

void run_without(canvas*, int step) {
    gCheck->unseen.clear();
    switch (step) {
        case kOpen:
            pick("File", {"Open..."});
            gCheck->answers->OpenFiles({gCheck->document}).PressButton(AskKind::Alert, 1);
            break;
        case kSave: {
            const std::string saved = gCheck->folder + "/" + kKept;
            pick("File", {"Save As..."});
            gCheck->answers->SaveAs(saved);
            break;
        }
        // kOpened takes no action of its own and ends here; unseen then looks at what the open
        // step brought up.
        default:
            break;
    }
}

void run_with(canvas* doc, int step) {
    gCheck->unseen.clear();
    switch (step) {
        case kReopen:
            pick("File", {"Open..."});
            gCheck->answers->OpenFiles({gCheck->folder + "/" + kKept});
            break;
        case kOptions:
            // As a click on the layer in the Layers palette: it alone is selected, and current.
            for (cruiser* c : layers_of(doc)) c->selected = false;
            if (cruiser* l = named(doc, "Posterize 1")) {
                l->selected = true;
                set_floating_picture(doc, l);
            }
            gCheck->fires = 0;
            // Takes the tick clock over at its present value, so the count does not jump;
            // stop_timer gives the real clock back.
            TestSetTickCount(TickCount());
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60,
                                  NewEventLoopTimerUPP(drive), nullptr, &gCheck->timer);
            pick("Layers", {"Options"});
            break;
        default:
            break;
    }
}

// Serves both runs. Their step numbers overlap (kOpened and kReopened are both 1, kSave and
// kOptions both 2), so each branch tests without as well as the step.
std::string unseen(canvas* doc, int step, const std::string& png) {
    stop_timer();
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string& out = gCheck->unseen;
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    cruiser* posterize = named(doc, "Posterize 1");
    if (gCheck->without && step == kOpened) {
        const std::string said = alerts_said();
        check_say("without the Posterize module the alert said: " + said);
        need(said.find("plug-in is not installed") != std::string::npos,
             "no alert named the missing plug-in");
        check_say(std::to_string(dynamic_count(doc)) +
                  " dynamic layers opened; the Posterize layer is " +
                  (!posterize                           ? "missing"
                   : posterize->kind == kCruiserPicture ? "an image layer"
                                                        : "of another kind"));
        // The document has five dynamic layers; with the Posterize layer turned into an image
        // layer, 5 - 1 = 4 remain.
        need(dynamic_count(doc) == 4,
             "the other four dynamic layers did not open as dynamic layers");
        need(posterize && posterize->kind == kCruiserPicture,
             "the Posterize layer is not an image layer");
    } else if (gCheck->without && step == kSave) {
        need(fs::exists(gCheck->folder + "/" + kKept), "the document was not saved");
    } else if (!gCheck->without && step == kReopened) {
        const std::vector<UInt8> r = record_of(posterize);
        check_say("with every module " + std::to_string(dynamic_count(doc)) +
                  " dynamic layers opened; the Posterize layer is " +
                  (posterize && posterize->kind == kCruiserPlugin ? "a dynamic layer"
                                                                  : "not a dynamic layer") +
                  " with a record of " + std::to_string(r.size()) + " bytes");
        need(dynamic_count(doc) == 5, "not all five dynamic layers opened as dynamic layers");
        // Length and bytes are both compared, so the empty result record_of gives for an image
        // layer fails here too.
        need(r == std::vector<UInt8>{0, 3},
             "the Posterize layer's record did not come back unchanged");
    } else if (!gCheck->without && step == kOptions) {
        check_say("Layers > Options on the Posterize layer showed: " + gCheck->dialog_shown);
        need(!gCheck->dialog_shown.empty(), "the Posterize layer's dialog did not open");
        need(posterize && record_of(posterize) == std::vector<UInt8>{0, 3},
             "Cancel changed the layer's record");
    }
    return out;
}

void finish() { check_finish(*gCheck, "missing plug-in"); }

const CheckSteps kWithout{"missing-plugin", kSaidWithout, kWithoutCount, run_without,
                          unseen,           finish,       kOpen};
const CheckSteps kWith{"missing-plugin", kSaidWith, kWithCount, run_with, unseen, finish, kReopen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, gCheck->without ? kWithout : kWith); }

}  // namespace

void prepare_missing_plugin_check(const std::string& installation, const std::string& folder) {
    const std::string modules = installation + "/" + kPluginFolderName;
    if (fs::exists(folder + "/" + kKept)) {
        set_plugin_folder_for_checks(modules);
        return;
    }
    // A folder of the modules' copies, listed in their order, without the one left out.
    const fs::path less = fs::path(folder) / "plug-ins-without-posterize";
    std::error_code e;
    // Clears what an earlier attempt left, so a copy of a module no longer listed cannot stay
    // behind. The calls that take e report errors through it instead of throwing.
    fs::remove_all(less, e);
    fs::create_directories(less, e);
    std::ifstream list(modules + "/" + kPluginListName);
    std::ofstream kept(less / kPluginListName);
    std::string line;
    while (std::getline(list, line)) {
        // Blank lines and # lines are not carried into the new list. The name has to equal
        // kLeftOut exactly to be left out.
        if (line.empty() || line[0] == '#' || line == kLeftOut) continue;
        fs::copy_file(fs::path(modules) / line, less / line, fs::copy_options::overwrite_existing,
                      e);
        kept << line << "\n";
    }
    set_plugin_folder_for_checks(less.string());
}

void start_missing_plugin_check(const std::string& folder, const std::string& document) {
    // Static, because the callbacks go on using it through gCheck after this function has
    // returned.
    static Check check;
    gCheck = &check;
    check.document = document;
    check.without = !fs::exists(folder + "/" + kKept);
    check_begin(check, folder, at_wait);
}

bool missing_plugin_check_passed() {
    // The step has to have reached the count of the list this run used. Before the start gCheck is
    // null and the answer is false.
    return gCheck && gCheck->passed &&
           gCheck->step == (gCheck->without ? kWithoutCount : kWithCount);
}
