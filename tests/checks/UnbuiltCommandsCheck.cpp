/*
 * Opens menus of the running program by injected clicks and judges which items are greyed and what
 * a pick did. The steps run in enum order, because the later ones look for the red block painted
 * in the second step and the flip moves it. On a wait, at_wait hands the shared progress and the
 * step table to check_steps_wait; run performs a step's action and unseen grabs the screen and
 * returns what was wrong. From kFocus on, both read the same kOpened row, so what is clicked and
 * what is judged stay together.
 */
#include "tests/checks/UnbuiltCommandsCheck.h"

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "commands/menus/MenuBars.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Menus.h"

namespace {

// One menu opened down a path of the menu bar: its items that must be greyed and enabled, and
// the item picked at the end.
struct Opened {
    // Title and path together are the clicks: "Effects" with {"Tonal Control", "Match Palette"}
    // opens the submenu and picks its item. path[0] names the submenu in the log and path.back()
    // the picked item, so path must not be empty.
    const char* title;
    std::vector<std::string> path;  // down to the item picked
    const char* menu;               // the submenu's command name
    std::vector<std::string> greyed, enabled;
};

// Indexed by step - kFocus, so the rows must keep the order of the steps from kFocus to kScripts:
// kOrientation is step 5 and takes row 2. A new menu needs its row, its enum value and its
// sentence in kSaid at the same place.
const Opened kOpened[] = {
    {"Effects", {"Esoterica", "Place Elements"}, "MenuEsoterica|Esoterica",
     {},
     {"Place Elements", "Highpass...", "Pop Art Fill..."}},
    {"Effects", {"Tonal Control", "Match Palette"}, "MenuTonalControl|Tonal_Control",
     {},
     {"Match Palette", "Adjust Colors", "Adjust Selected Colors...", "Brightness/Contrast...", "Correct Colors", "Equalize", "Negative", "Posterize",
      "Video Legal Colors..."}},
    {"Effects", {"Orientation", "Flip Horizontal"}, "MenuOrientation|Orientation",
     {},
     {"Free Transform", "Scale", "Rotate", "Flip Horizontal", "Flip Vertical"}},
    {"Edit", {"Preferences", "Save"}, "MenuPreferences|Preferences",
     {"Save"},
     {"Color Management...", "General", "Brush Tracking", "Customize Keys", "Undo", "Shapes"}},
    {"Window", {"Scripts", "Close Script"}, "MenuWindow|Scripts_Menu",
     {"Close Script"},
     {"Record Script", "Playback Script", "New Script", "Open Script", "Open Script Library", "Script Mover"}},
};

// A red block in the picture's left quarter, rows 20 to 59.
constexpr UInt32 kRed = 0xD02020;
// Bottom and right are exclusive, so the block is 40 by 40 pixels and its centre, where the later
// steps sample, is at 40,40.
constexpr int kTop = 20, kBottom = 60, kLeft = 20, kRight = 60;

enum { kNew, kPaint, kSelectAll, kFocus, kTonal, kOrientation, kPreferences, kScripts, kStepCount };
// One sentence for each step, in enum order. A missing sentence would leave a null pointer at the
// end of the table.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a red block is painted at its left",
    "Select > All selected the whole of it",
    "Effects > Esoterica offers its effects, and Place Elements picked and cancelled changed nothing",
    "Effects > Tonal Control offers its built effects, and Match Palette picked with no other document told so and "
    "changed nothing",
    "Effects > Orientation offers its built commands, and Flip Horizontal moved the block right",
    "Edit > Preferences greys the unbuilt pages, and Save picked chose nothing",
    "Window > Scripts greys Close Script with no script open and offers recording, playing, the script list and the "
    "Script Mover",
};

// Null until start_unbuilt_commands_check sets it; pick, run and unseen use it without a test, so
// they may run only after that.
CheckProgress* gCheck = nullptr;

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path))
        check_say("unbuilt commands check: no menu \"" + title + "\" in the menu bar");
}

// Writes straight into the document's pixels, then asks for a redraw through the document services
// if that service is installed. Whole rows are read and put back, so the pixels beside the block
// keep their values.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = kTop; y < kBottom; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        // Replaces the three colour bytes and keeps the top byte: 0xFF123456 becomes 0xFFD02020.
        // This is why the later comparisons mask with 0xFFFFFF.
        for (int x = kLeft; x < kRight; ++x) row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | kRed;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kPaint: paint(doc); break;
        case kSelectAll: pick("Select", {"All"}); break;
        default: {
            // Steps from kFocus on differ just in their table row and in the answers queued below.
            // The answers come after pick because pick is what passes gCheck->answers on, and it
            // may still be empty if the pick failed.
            const Opened& o = kOpened[step - kFocus];
            pick(o.title, o.path);
            // Match Palette has no other document to take colours from: its alert is answered.
            if (step == kTonal && gCheck->answers) gCheck->answers->PressButton(AskKind::Alert, 1);
            // Place Elements' dialog is cancelled.
            if (step == kFocus && gCheck->answers) gCheck->answers->PressButton(AskKind::Dialog, 2);
            break;
        }
    }
}

// Whether the menu holds the item, and whether it is enabled.
bool item_state(MenuRef menu, const std::string& text, bool* enabled) {
    // Menu items count from 1, and a null menu ends the loop at once. If nothing matches, *enabled
    // is left as the caller set it.
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 label;
        GetMenuItemText(menu, i, label);
        // The label is a Pascal string: label[0] holds the length and the text starts at label + 1
        // with no terminating zero to rely on.
        if (std::string(reinterpret_cast<const char*>(label + 1), label[0]) != text) continue;
        *enabled = IsMenuItemEnabled(menu, i);
        return true;
    }
    return false;
}

// The submenu's items as the click showed them.
std::string shown(MenuRef menu) {
    std::string out;
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 label;
        GetMenuItemText(menu, i, label);
        // Leaves out empty labels and dividers, whose text starts with '-'. The length is tested
        // first, so label[1] is not read for an empty label.
        if (!label[0] || label[1] == '-') continue;
        out += (out.empty() ? "" : ", ") + std::string(reinterpret_cast<const char*>(label + 1), label[0]);
        if (!IsMenuItemEnabled(menu, i)) out += " (greyed)";
    }
    return out;
}

// Returns the step's complaints, gathered through need; the screen is grabbed for all steps, but
// painting and selecting have nothing further to judge here.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    if (step == kPaint || step == kSelectAll) return out;
    const Opened& o = kOpened[step - kFocus];
    MenuRef menu = GetMenuInfo(o.menu).menu;
    need(menu != nullptr, std::string("no submenu ") + o.menu);
    check_say(std::string(o.title) + " > " + o.path[0] + " shows: " + shown(menu));
    for (const std::string& item : o.greyed) {
        // Starts at the wrong answer, so a missing item fails both tests rather than passing as
        // greyed. The loop for enabled items starts at false for the same reason.
        bool enabled = true;
        need(item_state(menu, item, &enabled), "no item " + item);
        need(!enabled, item + " is enabled");
    }
    for (const std::string& item : o.enabled) {
        bool enabled = false;
        need(item_state(menu, item, &enabled), "no item " + item);
        need(enabled, item + " is greyed");
    }
    // If several menu picks were recorded, the last one's outcome counts.
    std::string outcome;
    for (const Asked& q : gCheck->answers->asked())
        if (q.kind == AskKind::MenuPick) outcome = q.outcome;
    check_say(o.path.back() + " picked: " + outcome);
    // True just when the outcome begins with "chose "; the same words further along in the text do
    // not count.
    const bool chosen = outcome.rfind("chose ", 0) == 0;
    if (step == kOrientation) {
        // A flip sends column x to width - 1 - x: in a document 400 wide, the block's centre at 40
        // moves to 359.
        const int y = (kTop + kBottom) / 2, mirrored = doc->width - 1 - (kLeft + kRight) / 2;
        const UInt32 left = check_canvas_pixel(doc, (kLeft + kRight) / 2, y) & 0xFFFFFF;
        const UInt32 right = check_canvas_pixel(doc, mirrored, y) & 0xFFFFFF;
        check_say("after Flip Horizontal the block's place shows " + check_hex(left) + ", its mirror " +
                  check_hex(right));
        need(chosen, "Flip Horizontal was not chosen");
        // Both halves are needed: red on the right alone would also be true of a copy that left
        // the old block standing.
        need(left != kRed && right == kRed, "the block was not mirrored");
    } else if (step == kTonal) {
        // The alert's lines are joined with spaces, so the phrase sought below is found even where
        // the alert broke it between two words.
        std::string told;
        for (const Asked& q : gCheck->answers->asked())
            if (q.kind == AskKind::Alert)
                for (const std::string& l : q.lines) told += l + " ";
        const UInt32 block = check_canvas_pixel(doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2) & 0xFFFFFF;
        check_say("Match Palette's alert told: " + told);
        need(chosen, "Match Palette was not chosen");
        need(told.find("no other open document") != std::string::npos, "no alert told of the missing source");
        need(block == kRed, "Match Palette changed the picture");
    } else if (step == kFocus) {
        const UInt32 block = check_canvas_pixel(doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2) & 0xFFFFFF;
        need(chosen, "Place Elements was not chosen");
        need(block == kRed, "Place Elements cancelled changed the picture");
    } else {
        // Preferences and Scripts pick a greyed item, so here success means that nothing was
        // chosen and that the outcome gives "is disabled" as the reason.
        need(!chosen && outcome.find("is disabled") != std::string::npos, o.path.back() + " was chosen");
    }
    return out;
}

void finish() { check_finish(*gCheck, "unbuilt commands"); }

const CheckSteps kSteps{"unbuilt", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_unbuilt_commands_check(const std::string& folder) {
    // Static because at_wait goes on using it through gCheck after this function has returned.
    // gCheck is set before check_begin is given at_wait.
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Reaching kStepCount is part of passing, so a run that stopped halfway does not count as passed,
// nor does one that was never started.
bool unbuilt_commands_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
