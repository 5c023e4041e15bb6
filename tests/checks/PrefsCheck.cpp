/*
 * Works the preference pages from two callbacks that share one Check through gCheck. at_wait,
 * called at the main loop's waits, first sets or reads the brush, then picks the menu item and
 * waits for the outcome; drive, a timer, clicks and types in the open dialog meanwhile. drive
 * counts c.dialog up from 0, and at 5 at_wait compares the preferences with what was picked. The
 * first run and the one after the restart are told apart by the preferences alone, so both need
 * the same home, in that order.
 */
#include "tests/checks/PrefsCheck.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/PrefsDialogs.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/WorkspaceCommands.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/undo/UndoStore.h"
#include "platform/events/CarbonEvents.h"
#include "platform/core/Ticks.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/EditWindow.h"

namespace {

constexpr const char* kName = "prefs";
// Picking Arrow must give type 4 and typing 1 and 2 must give 12 levels. The run after the restart
// compares with the same two numbers, so they have to agree with what drive clicks and types.
constexpr short kTypeChosen = 4, kLevelsChosen = 12;
// The number of items is how drive tells the two pages apart, so an item added to either page has
// to be counted here too.
constexpr short kGeneralItems = 68, kUndoItems = 9;
constexpr short kBrushPage = 4;

struct Check {
    CheckProgress progress;
    bool again = false;
    int stage = 0;   // of the main loop's waits
    int dialog = 0;  // of the dialog's timer
    int fires = 0;
    int brush_step = 0;
    EventLoopTimerRef timer = nullptr;
    std::string general_texts, undo_texts;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(gCheck->progress, kName, why); }

void say(const std::string& what) { check_say(std::string(kName) + " check: " + what); }

// The static and button texts a page shows, in item order.
std::string texts_of(DialogRef d) {
    std::string out;
    for (const std::string& line : DescribeDialogItems(d)) {
        const size_t quote = line.find('"');
        if (quote == std::string::npos || line.find("(hidden)") != std::string::npos) continue;
        // What the page says; the edit fields hold the settings.
        if (line.find(" edit text ") != std::string::npos) continue;
        // Cuts from the first quote mark to the last, so quote marks within the text stay. A line
        // that ends in "Cursor:" in quotes gives Cursor: without them.
        const std::string text = line.substr(quote + 1, line.rfind('"') - quote - 1);
        if (!text.empty()) out += (out.empty() ? "" : ", ") + text;
    }
    return out;
}

void click_item(DialogRef d, short item) {
    const Rect b = check_dialog_item_box(d, item);
    // A Point holds the vertical part first: a box from 10 to 30 down and 40 to 100 across is
    // clicked at {20, 70}.
    check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
}

void stop_timer() {
    // Both the last dialog step and the time limit in at_wait stop the timer; clearing the pointer
    // makes a second call do nothing.
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The pages as a user works them: the cursor pop-up, the page pop-up, the levels typed, the
// ending button.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    // The timer is already running before the dialog opens; firings without a dialog in front
    // change nothing.
    if (!d) return;
    if (++c.fires > 600) {
        fail("the preference pages did not go on");
        check_key(kVK_Escape, 0x1B);
        return;
    }
    // Three firings pass and the fourth acts. At 2/60 second each, the steps are 8/60 second
    // apart, which leaves the page time to answer the click before.
    if (c.fires < 4) return;
    c.fires = 0;
    const short items = short(CountDITL(d));
    switch (c.dialog) {
        case 0:
            // With another page in front the step returns before c.dialog is raised, so the same
            // step is tried again four firings later.
            if (items != kGeneralItems) return;
            GrabScreenToPNG(c.progress.folder + (c.again ? "/general-again.png" : "/general.png"));
            c.general_texts = texts_of(d);
            click_item(d, 29);
            break;
        case 1:
            // Read one step after the click on item 29, when the pop-up's pick has been made but
            // neither OK nor Cancel has been clicked.
            say("the cursor pop-up made the painting cursors " + std::to_string(paint_cursors[0]) + " to " +
                std::to_string(paint_cursors[8]));
            click_item(d, 60);
            break;
        case 2:
            if (items != kUndoItems) return;
            GrabScreenToPNG(c.progress.folder + (c.again ? "/undo-again.png" : "/undo.png"));
            c.undo_texts = texts_of(d);
            click_item(d, 3);
            break;
        case 3:
            // Four backspaces empty the field, which holds at most two digits for a range of 1 to
            // 32. The digits then make 12, or 13 after the restart, a number that differs from the
            // kept 12 so that Cancel has something to undo.
            for (int i = 0; i < 4; ++i) check_key(kVK_Delete, 8);
            check_key(kVK_ANSI_1, '1');
            check_key(c.again ? kVK_ANSI_3 : kVK_ANSI_2, c.again ? '3' : '2');
            break;
        case 4:
            // Item 1 is OK and item 2 is Cancel. No step follows, so the timer goes with this
            // click.
            click_item(d, c.again ? 2 : 1);
            stop_timer();
            break;
        default: return;
    }
    ++c.dialog;
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    // First the brush: its size and opacity as typed into the property bar are the brush's
    // again after the restart. The tool's page shows, the fields are typed into, the brush is read,
    // each at a wait of its own.
    if (c.stage == 0 && c.brush_step < 3) {
        ++c.progress.waits;
        // Step 0 goes ahead at once; the later ones return here, brush_step unchanged, until the
        // step before has settled.
        if (c.brush_step > 0 && !check_settled(c.progress)) return;
        check_started(c.progress);
        // The defaults are type 1 and 32 levels. One of them being different is enough to count as
        // the run after the restart.
        const bool again = prefs.brush_cursor_type != 1 || max_undo_vector != 32;
        if (c.brush_step == 0) {
            // The bar shows the brush it came back with before anything is chosen again.
            if (again) {
                const std::string size = check_bar_field_text(kBrushPage, "Brush Size");
                say("after the restart the bar's size reads \"" + size + "\"");
                if (size != "40.0") fail("the bar shows another size than the brush's");
            }
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
        } else if (c.brush_step == 1) {
            if (!again && (!check_type_bar_field(kBrushPage, "Brush Size", "40") ||
                           !check_type_bar_field(kBrushPage, "Brush Opacity", "55")))
                fail("no brush size or opacity field in the property bar");
        } else {
            char brush[120];
            std::snprintf(brush, sizeof brush, "the brush is %.1f pixels across at opacity %.2f",
                          2.0 * bdef.radius, double(bdef.opacity));
            say(std::string(again ? "after the restart " : "typed into the bar, ") + brush);
            // The bar takes a diameter and a percentage, the brush holds a radius and a fraction:
            // 40 and 55 become 20.0 and 0.55. The small margins allow for rounding on the way.
            if (std::fabs(bdef.radius - 20.0f) > 0.05f || std::fabs(bdef.opacity - 0.55f) > 0.006f)
                fail(again ? "the brush's size and opacity were not kept" : "the bar did not set the brush");
        }
        ++c.brush_step;
        return;
    }
    switch (c.stage) {
        case 0: {
            // Settled once, before the dialog changes anything. Asked again after OK, the same
            // test would take the first run for the second.
            c.again = prefs.brush_cursor_type != 1 || max_undo_vector != 32;
            say(std::string(c.again ? "after the restart" : "at start") + " the brush cursor type is " +
                std::to_string(prefs.brush_cursor_type) + " and the undo levels " + std::to_string(max_undo_vector));
            // Both values have to match here, while one changed value was enough to set c.again,
            // so a half-kept pair fails.
            if (c.again && (prefs.brush_cursor_type != kTypeChosen || max_undo_vector != kLevelsChosen))
                fail("the choices of the run before were not kept");
            // What the start-up steps did, by step.
            std::map<std::string, int> parts;
            // Each trace line counts for the step named before its first colon; a line without a
            // colon counts under its whole text.
            for (const std::string& line : CWorkspaceManager::GetStepTrace()) ++parts[line.substr(0, line.find(':'))];
            std::string seen;
            for (const char* step : {"workspace files", "workspace preferences", "workspace palettes",
                                     "workspace interface", "workspace presets"}) {
                seen += std::string(seen.empty() ? "" : ", ") + step + " " + std::to_string(parts[step]);
                // Looking up a step that left no line creates it with the count 0, so a missing
                // step fails here.
                if (!parts[step]) fail(std::string("the step ") + step + " did nothing");
            }
            say("the workspace steps did their parts: " + seen);

            if (!check_pick_menu(c.progress.answers, "Edit", std::vector<std::string>{"Preferences", "General"})) {
                fail("no Preferences > General in the Edit menu");
                check_finish(c.progress, kName);
                return;
            }
            // The answers stand in the order drive causes them: the cursor pop-up at item 29, then
            // the page pop-up at item 60. The dialogs themselves are left to the clicks and keys.
            c.progress.answers->AnswerByInput()
                .PickPopUpItem({c.again ? "Dot" : "Arrow"})
                .PickPopUpItem({"Undo"})
                .AnswerByInput();
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr,
                                  &c.timer);
            c.stage = 1;
            c.progress.since = TickCount();
            return;
        }
        case 1: {
            if (c.dialog < 5) {
                // 1800 ticks are 30 seconds, counted from the menu pick.
                if (TickCount() - c.progress.since > 1800) {
                    fail("the pages did not end");
                    stop_timer();
                    check_finish(c.progress, kName);
                    c.stage = 2;
                }
                return;
            }
            WindowRef w = FrontWindow();
            // The last click may not have been handled yet; the preferences are final only when
            // the dialog has gone.
            if (w && GetDialogFromWindow(w)) return;
            say("the General page shows: " + c.general_texts);
            if (c.general_texts.find("Cursor:") == std::string::npos ||
                c.general_texts.find("Brush library:") == std::string::npos)
                fail("the General page's labels are missing");
            say("the Undo page shows: " + c.undo_texts);
            if (c.undo_texts.find("Undo levels:") == std::string::npos || c.undo_texts.find("(1 to 32)") == std::string::npos)
                fail("the Undo page's labels are missing");
            if (!c.again) {
                say("OK made the brush cursor type " + std::to_string(prefs.brush_cursor_type) + " and the undo levels " +
                    std::to_string(max_undo_vector));
                // The type was picked on the General page and OK clicked on the Undo page, so this
                // also shows that a change of page keeps the first page's choice.
                if (prefs.brush_cursor_type != kTypeChosen || max_undo_vector != kLevelsChosen)
                    fail("OK did not keep the choices");
            } else {
                say("Cancel on the Undo page left the brush cursor type " + std::to_string(prefs.brush_cursor_type) +
                    ", the undo levels " + std::to_string(max_undo_vector) + " and the painting cursors " +
                    std::to_string(paint_cursors[0]));
                // The Dot pick had already reached the painting cursors while the dialog was open,
                // so Cancel has to restore them as well as the two preferences.
                if (prefs.brush_cursor_type != kTypeChosen || max_undo_vector != kLevelsChosen || paint_cursors[0] != 228)
                    fail("Cancel changed the preferences");
            }
            for (const std::string& f : c.progress.answers->failures()) fail(f);
            c.stage = 2;
            check_finish(c.progress, kName);
            return;
        }
        default: return;
    }
}

}  // namespace

void start_prefs_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check.progress, folder, at_wait);
}

// Stage 2 is set only where the dialog part ends, so a run that stopped at the menu does not pass
// even without this flag's partner being false.
bool prefs_check_passed() { return gCheck && gCheck->progress.passed && gCheck->stage == 2; }
