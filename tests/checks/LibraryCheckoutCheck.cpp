/*
 * Checks that a pattern can be taken out of its library as a document and put into the user's
 * library under a new name. check_steps_wait gets the table kSteps: run does the input of a step,
 * and unseen returns what is missing from its result, an empty string when nothing is. The naming
 * dialog holds up run while it is open, so drive works it from a timer that run sets before the
 * pick and stops after it. The callbacks share their state through gCheck, which
 * start_library_checkout_check must set before the first wait.
 */
#include "tests/checks/LibraryCheckoutCheck.h"

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/picks/MenuPicks.h"
#include "document/canvas/Canvas.h"
#include "materials/CurrentPattern.h"
#include "materials/LibraryCheckout.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The steps in their order. kSaid is indexed by them, so its sentences must keep the same order; a
// step equal to kStepCount means that the check came to its end.
enum { kNew, kCheckOut, kAdd, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Check Out Pattern from the patterns palette's menu opened a document of the current pattern",
    "Add Image to Library showed its naming dialog, a typed name and OK added the document to the user's pattern library",
};

constexpr const char* kAddedName = "Check Added";

// pattern and pattern_name are read before the check-out, shown is gathered by drive, and faults
// holds what went wrong during the input until unseen reports it.
struct Check : CheckProgress {
    EventLoopTimerRef timer = nullptr;
    int stage = 0, fires = 0;
    std::string shown;
    std::vector<UInt32> pattern;
    std::string pattern_name;
    std::vector<std::string> faults;
};
Check* gCheck = nullptr;

// Turns a Pascal string, whose first byte is its length, into a std::string. Null gives an empty
// one.
std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }
void fault(const std::string& what) { gCheck->faults.push_back(what); }

// The picture's pixels row after row with no gap between rows: pixel (x, y) is at y * width + x,
// so at width 64 pixel (3, 2) is at 131. Null gives an empty list.
std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out;
    if (!p) return out;
    out.resize(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y)
        RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// An item of the patterns palette's menu, as the painter picks it.
void pick_patterns_menu(const std::string& item) {
    MenuRef menu = GetMenuInfo("MenuPalettes|Patterns").menu;
    if (!menu) return fault("no patterns palette menu");
    // Opened from the palette, its items follow the program's state first.
    UpdateContainer("PaletteMenus", true);
    const long chosen = PopUpMenuSelect(menu, 120, 120, 1);
    // The low half of the result is the item number, 0 when nothing was chosen. The fault then
    // lists the menu's items with the disabled ones marked, which tells a missing item from one
    // that could not be picked.
    if ((chosen & 0xFFFF) == 0) {
        std::string items;
        for (UInt16 i = 1; i <= CountMenuItems(menu); ++i) {
            Str255 t;
            GetMenuItemText(menu, i, t);
            items += (items.empty() ? "" : ", ") + text_of(t) + (IsMenuItemEnabled(menu, i) ? "" : " (disabled)");
        }
        return fault("the patterns palette menu, showing " + items + ", picked nothing for " + item);
    }
    do_menu(chosen, 0, nullptr);
}

void stop_timer() {
    // Clearing the reference lets a second call do nothing: run stops the timer after the pick
    // even when drive has already stopped it.
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

Point item_centre(DialogRef d, short item) {
    const Rect box = check_dialog_item_box(d, item);
    // Point takes the vertical coordinate first.
    return Point{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)};
}

// The naming dialog worked as a user would: its texts read, the name typed over the selected
// field, then OK.
void drive(EventLoopTimerRef, void*) {
    // The timer fires every 2 ticks but drive acts at every 16th firing, about half a second
    // apart, so the dialog can take in and draw one input before the next. Firings count from the
    // timer's start, with or without a dialog. Past 1200, about 40 seconds, item 2 is clicked if a
    // dialog is up, so that run is not held up for good.
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    if (++c.fires > 1200) {
        fault("the naming dialog did not go on");
        if (d) check_click(item_centre(d, 2));
        stop_timer();
        return;
    }
    if (!d || c.fires % 16) return;
    // The stage moves on only when a dialog is in front at such a firing, so the name is typed at
    // one and read back at a later one.
    switch (c.stage++) {
        case 0:
            c.shown = check_shown_texts(d);
            GrabScreenToPNG(c.folder + "/add-dialog.png");
            // The key code stays 0; the character says what is typed.
            for (const char* p = kAddedName; *p; ++p) check_key(0, UInt32(UInt8(*p)));
            break;
        case 1:
            c.shown += "; typed: " + check_shown_texts(d);
            GrabScreenToPNG(c.folder + "/add-typed.png");
            check_click(item_centre(d, 1));
            break;
        default: break;
    }
}

void run(canvas*, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kCheckOut:
            // Read before the pick, since unseen compares the new document with the pattern that
            // was current at this point.
            c.pattern = pixels(GetCurrentPatternFromLibrary());
            c.pattern_name = text_of(GetCurrentPatternName());
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickPopUpItem({"Check Out Pattern"});
            pick_patterns_menu("Check Out Pattern");
            break;
        case kAdd:
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickPopUpItem({"Add Image to Library"});
            c.answers->AnswerByInput();
            // drive counts from these, so they are zeroed before the timer starts. The timer in
            // turn must run before the pick, which does not return until the naming dialog has
            // closed.
            c.stage = c.fires = 0;
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
            pick_patterns_menu("Add Image to Library");
            stop_timer();
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    for (const std::string& f : c.faults) need(false, f);
    // Cleared once reported, so that a fault does not count against the next step as well.
    c.faults.clear();
    switch (step) {
        case kNew: need(doc != nullptr, "a document"); break;
        case kCheckOut: {
            const std::vector<UInt32> got = pixels(doc);
            check_say("  the current pattern \"" + c.pattern_name + "\" is " +
                      std::to_string(GetCurrentPatternFromLibrary() ? GetCurrentPatternFromLibrary()->width : 0) + " x " +
                      std::to_string(GetCurrentPatternFromLibrary() ? GetCurrentPatternFromLibrary()->height : 0) +
                      "; the checked-out document \"" + (doc ? std::string(doc->getFileName()) : std::string()) + "\" is " +
                      std::to_string(doc ? doc->width : 0) + " x " + std::to_string(doc ? doc->height : 0) + " and its pixels " +
                      (!got.empty() && got == c.pattern ? "are" : "are not") + " the pattern's");
            // A missing pattern and a picture without pixels both give empty lists, which would
            // compare as equal; the test for an empty pattern rules that out.
            need(doc && !c.pattern.empty() && got == c.pattern, "a document of the pattern's pixels");
            need(doc && doc->pattern_flag, "the document a pattern");
            break;
        }
        case kAdd: {
            portfolio_folder* user = pattern_folders().GetUserPortfolioFolder();
            portfolio_port* port = user ? user->GetCurrentPort() : nullptr;
            // kAddedName as a Pascal string: 11 is the length of Check Added. The two must be
            // changed together.
            const unsigned char name[] = {11, 'C', 'h', 'e', 'c', 'k', ' ', 'A', 'd', 'd', 'e', 'd'};
            CPatternSelector* s = CPatternSelector::getInstance();
            const long index = s ? s->GetIndexByKey(name) : -1;
            check_say("  the naming dialog showed " + c.shown);
            check_say(std::string("  the user library ") + (portfolio_item_exists(port, name) ? "holds" : "lacks") + " \"" +
                      kAddedName + "\"; the selector lists it " + (index >= 0 ? "at " + std::to_string(index) : "nowhere") +
                      " and the current pattern is \"" + text_of(GetCurrentPatternName()) + "\"");
            need(c.shown.find("Name:") != std::string::npos && c.shown.find("pattern library") != std::string::npos,
                 "the dialog's prompt and label");
            need(c.shown.find(kAddedName) != std::string::npos, "the typed name in the field");
            need(portfolio_item_exists(port, name), "the item in the user library");
            // Being listed is not enough: the selected index must be that of the added item. The
            // test for a negative index comes first, because the cast would turn -1 into a huge
            // number.
            need(index >= 0 && s && s->GetSelectedIndex() == static_cast<unsigned long>(index), "the selector listing it as current");
            need(text_of(GetCurrentPatternName()) == kAddedName, "the added pattern current");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "library checkout"); }

const CheckSteps kSteps{"checkout", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_library_checkout_check(const std::string& folder) {
    // Static, so that it outlives this call: the wait and timer callbacks reach it through gCheck.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// passed alone is not enough, since a run still on its way has not reached kStepCount. Before the
// start gCheck is null and the answer is false.
bool library_checkout_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
