/*
 * Works the Customize Keys page with injected clicks and keys, then judges what was read from it.
 * Two drivers share one Check through gCheck: at_wait moves stage on from the main loop's waits,
 * and drive, a repeating timer, moves dialog on while a dialog is in front. Stage 1 opens the
 * page, queues the answers for its file dialogs and starts the timer; stage 2 waits for the page
 * to go and calls after_page on what drive recorded. Stages 3 and 4 read the menu and try the key
 * in the document. A first run and the run after a restart share this path, told apart by whether
 * Shift+F6 already runs the command.
 */
#include "tests/checks/ShortcutKeysCheck.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialogs/ShortcutKeysPage.h"
#include "commands/legacy/FunctionKeys.h"
#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/shortcuts/ShortcutSets.h"
#include "commands/shortcuts/ShortcutTree.h"
#include "core/KVStringUTF8.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/DataBrowser.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr const char* kName = "shortcut keys";
constexpr const char* kCommand = "MenuSelect|All";
// Shift and F6 as one code: GetSCKGuid takes it to find the command, and the exported set is
// searched for it in decimal.
constexpr uint32_t kShiftF6 = kSCKShift | 0x6110;
// The number of items the page must have before drive touches it. The clicks and texts below go by
// item number, so a change to the page's item list has to be followed here and there.
constexpr short kPageItems = 24;
constexpr const char* kFunctionKeyName = "MenuSelect|Invert";

// What both drivers share: at_wait owns stage, drive owns dialog, and the strings are filled by
// drive and read by after_page once the page has closed.
struct Check {
    CheckProgress progress;
    bool again = false;
    int stage = 0;
    int dialog = 0;
    // Timer fires counted with a dialog in front; drive sets it back to zero before it takes a
    // step.
    int fires = 0;
    EventLoopTimerRef timer = nullptr;
    std::string page_texts, conflict, set_file, summary_file, went, undone;
    std::vector<std::string> sets_seen;
};
// The callbacks get no pointer of their own, so they reach the running check through this one. It
// is null until the check starts.
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(gCheck->progress, kName, why); }
void say(const std::string& what) { check_say(std::string(kName) + " check: " + what); }

// Joins the visible texts with commas. A text runs from the first quote of a description line to
// the last one, so quotes inside it are kept; lines without a quote, hidden items and blank texts
// are passed over.
std::string texts_of(DialogRef d) {
    std::string out;
    for (const std::string& line : DescribeDialogItems(d)) {
        const size_t quote = line.find('"');
        if (quote == std::string::npos || line.find("(hidden)") != std::string::npos) continue;
        const std::string text = line.substr(quote + 1, line.rfind('"') - quote - 1);
        if (!text.empty() && text != " ") out += (out.empty() ? "" : ", ") + text;
    }
    return out;
}

// The buffer starts as an empty Pascal string, so an item without a handle gives an empty result.
// Byte 0 is the length and the characters follow it.
std::string item_text(DialogRef d, short item) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    Str255 text = {};
    if (h) GetDialogItemText(h, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Clicks the middle of the item's box. A Point takes its vertical part first, hence the top and
// bottom before the left and right.
void click_item(DialogRef d, short item) {
    const Rect b = check_dialog_item_box(d, item);
    check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
}

// A global point at h pixels into a row's command cell, half way down it.
bool row_point(DialogRef d, uint32_t id, short h, Point* at) {
    ControlRef tree = shortcut_page_tree();
    Rect cell{0, 0, 0, 0};
    // No tree, no bounds or a cell without height all count as a row that cannot be clicked. The
    // point is then left unset, so callers must test the result first.
    if (!tree || GetDataBrowserItemPartBounds(tree, id, FOUR_CHAR_CODE("cmnd"), 0, &cell) != noErr ||
        cell.bottom <= cell.top)
        return false;
    // LocalToGlobal works in the current port, so the dialog's port has to be set before the
    // conversion and the caller's port put back after it.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    Point p{short((cell.top + cell.bottom) / 2), short(cell.left + h)};
    LocalToGlobal(&p);
    SetPort(saved);
    *at = p;
    return true;
}

void key(UInt8 code, UInt32 character, UInt32 modifiers) {
    InjectKey(code, character, modifiers, true);
    InjectKey(code, character, modifiers, false);
}

// Can be called twice: drive stops the timer at its last step and at_wait stops it again in stage
// 2, where the cleared reference makes the second call do nothing.
void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

std::string set_names() {
    std::string out;
    for (const StoredSet& s : stored_sets()) out += (out.empty() ? "" : ", ") + s.name;
    return out;
}

std::string key_text(const std::string& command) {
    return std::string(TKVStringUTF8(GetKeyString(CSCKManager::GetSCKey(command))));
}
std::string keys_now() { return "All has " + key_text(kCommand) + " and Save has " + key_text("MenuFile|Save"); }

// The anchor's first id is the row in edit. The id is looked for with count before the map is
// indexed, and an id of another group, or no selection, gives "none".
std::string selected_name() {
    DataBrowserItemID first = 0, last = 0;
    if (ControlRef tree = shortcut_page_tree()) GetDataBrowserSelectionAnchor(tree, &first, &last);
    ShortcutItemMap& m = shortcut_group_map(get_current_table());
    return m.count(first) ? m[first].name : std::string("none");
}

// The page as a user works it, one step each time it has settled.
void drive(EventLoopTimerRef, void*) {
    // A break below moves on to the next step. A return without stopping the timer tries the same
    // step again at a later fire; a return after stop_timer ends the page's work.
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    if (!d) return;
    if (++c.fires > 900) {
        fail("the page did not go on (step " + std::to_string(c.dialog) + ")");
        check_key(kVK_Escape, 0x1B);
        stop_timer();
        return;
    }
    // A step is taken at the sixth fire, so with a fire every 2/60 second the page has about 0.2
    // second to settle after the last click or key.
    if (c.fires < 6) return;
    c.fires = 0;
    // Looked up afresh for each step. If the command is not found its id is 0 and menu becomes 0
    // too, which the first step reports as a missing Select menu.
    const FoundItem all = FindItem(kCommand, kAppMenusGroup);
    const uint32_t menu = all.id ? shortcut_group_map(all.group)[all.id].parent : 0;
    Point at{0, 0};
    switch (c.dialog) {
        case 0:
            // Another dialog, or the page before it is complete, has a different item count and is
            // left alone until a later fire.
            if (CountDITL(d) != kPageItems) return;
            GrabScreenToPNG(c.progress.folder + (c.again ? "/page-again.png" : "/page.png"));
            c.page_texts = texts_of(d);
            // After a restart the page is only grabbed, read and closed. Step 100 has no case, so
            // a late fire would do nothing.
            if (c.again) {
                click_item(d, 1);
                stop_timer();
                c.dialog = 100;
                return;
            }
            // Seven pixels into the cell lies the row's triangle, which opens it; the clicks at 60
            // pixels further down land on a row's text and select it. All's row can be reached
            // only after this one is open.
            if (!menu || !row_point(d, menu, 7, &at)) {
                fail("the page does not list the Select menu");
                click_item(d, 2);
                stop_timer();
                return;
            }
            check_click(at);  // its triangle
            break;
        case 1:
            RevealDataBrowserItem(shortcut_page_tree(), all.id, FOUR_CHAR_CODE("cmnd"), false);
            if (!row_point(d, all.id, 60, &at)) {
                fail("opening the Select menu's row did not show All");
                click_item(d, 2);
                stop_timer();
                return;
            }
            check_click(at);
            break;
        // This key is Save's, so the page answers with its conflict message instead of taking it
        // at once. The next step reads that message before it clicks Accept & Go To, after which
        // it may be gone.
        case 2: key(kVK_ANSI_S, 0x13, cmdKey); break;
        case 3:
            c.conflict = item_text(d, 24);
            GrabScreenToPNG(c.progress.folder + "/conflict.png");
            click_item(d, 6);  // Accept & Go To
            break;
        case 4:
            c.went = keys_now() + ", the row in edit " + selected_name();
            click_item(d, 8);  // Undo
            break;
        case 5:
            c.undone = keys_now();
            // Accept & Go To and Undo may have moved the row in edit, so All's row is brought into
            // view and clicked again. Otherwise the next step's Shift+F6 could go to another
            // command.
            RevealDataBrowserItem(shortcut_page_tree(), all.id, FOUR_CHAR_CODE("cmnd"), false);
            if (!row_point(d, all.id, 60, &at)) {
                fail("All's row went away");
                click_item(d, 2);
                stop_timer();
                return;
            }
            check_click(at);
            break;
        case 6: key(kVK_F6, 0x10, shiftKey); break;
        case 7:
            say("the page now gives All " + std::string(TKVStringUTF8(GetKeyString(CSCKManager::GetSCKey(kCommand)))) +
                " and Save " + std::string(TKVStringUTF8(GetKeyString(CSCKManager::GetSCKey("MenuFile|Save")))));
            click_item(d, 17);  // export
            break;
        case 8: click_item(d, 15); break;  // import
        case 9:
            // Each list is read one step after the click that changed it. sets_seen therefore
            // holds import, delete and second import in that order, which is the order of the
            // labels in after_page.
            c.sets_seen.push_back(set_names());
            click_item(d, 19);  // delete the imported set, selected now
            break;
        case 10:
            c.sets_seen.push_back(set_names());
            click_item(d, 15);  // and import it back
            break;
        case 11:
            c.sets_seen.push_back(set_names());
            click_item(d, 18);  // the summary
            break;
        case 12:
            // Closes the page with the same item as the short run after a restart. at_wait sees
            // that no dialog is in front and goes on from there.
            click_item(d, 1);
            stop_timer();
            break;
        default: return;
    }
    ++c.dialog;
}

// The summary as an HTML page: every element closed in order, and the row of the command.
std::string parse_summary(const std::string& html, std::string* row) {
    // Walks the tags with a stack of open names and returns either the first thing wrong or a
    // count. Opening and closing tags both count, so a tr holding one td adds 4.
    std::vector<std::string> open;
    size_t at = 0;
    int elements = 0;
    while ((at = html.find('<', at)) != std::string::npos) {
        const size_t end = html.find('>', at);
        if (end == std::string::npos) return "a tag is not closed";
        std::string tag = html.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty() || tag[0] == '!') continue;
        const bool closing = tag[0] == '/';
        // The name ends at the first space: a td with a class attribute gives td. Without a space
        // the search finds no end and the length becomes huge, which substr cuts to the rest of
        // the tag.
        std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" >", closing ? 1 : 0) - (closing ? 1 : 0));
        // A meta tag has no closing partner and would stay on the stack. It is the one such
        // element let through, so a br in the summary would be reported as a wrong nesting.
        if (name == "meta") continue;
        ++elements;
        if (!closing) {
            open.push_back(name);
        } else {
            if (open.empty() || open.back() != name) return "</" + name + "> closes " + (open.empty() ? "nothing" : open.back());
            open.pop_back();
        }
    }
    if (!open.empty()) return "<" + open.back() + "> is never closed";
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the doctype.
    if (html.rfind("<!DOCTYPE html>", 0) != 0) return "it does not start as an HTML page";
    const size_t key = html.find("Shift+F6");
    if (key == std::string::npos) return "no row gives Shift+F6";
    // The row reaches from the last tr opened before the key text to the first one closed after
    // it; the 5 below is the length of that closing tag, so that it is included.
    const size_t start = html.rfind("<tr>", key), stop = html.find("</tr>", key);
    *row = html.substr(start, stop + 5 - start);
    return std::to_string(elements) + " elements, all closed in order";
}

void after_page() {
    Check& c = *gCheck;
    say("the page showed: " + c.page_texts);
    if (c.page_texts.find("Accept") == std::string::npos || c.page_texts.find("Factory Defaults") == std::string::npos)
        fail("the page's buttons are missing");
    // After a restart drive recorded nothing but the page's texts, so the conflict, the sets and
    // the files are not looked at.
    if (c.again) return;
    say("the conflict message read: " + c.conflict);
    say("Accept & Go To left " + c.went);
    say("Undo gave back: " + c.undone);
    if (c.conflict.find("belongs to Save. Accept takes it from Save.") == std::string::npos) fail("the taken key showed no conflict");
    const char* when[] = {"after the import", "after the delete", "after importing it back"};
    // Bounded by both lists, since drive may have stopped before all three were recorded.
    for (size_t i = 0; i < c.sets_seen.size() && i < 3; ++i) say("the sets " + std::string(when[i]) + ": " + c.sets_seen[i]);
    std::ifstream set(c.set_file, std::ios::binary);
    std::stringstream text;
    text << set.rdbuf();
    // A set's line is the command, a comma, the key code in decimal and a carriage return. Whether
    // it is there is said in the log and does not fail the check.
    const std::string line = std::string(kCommand) + "," + std::to_string(kShiftF6) + "\r";
    say(std::string("the exported set ") + (text.str().find(line) != std::string::npos ? "holds" : "lacks") + " All's line");
    std::ifstream html_file(c.summary_file, std::ios::binary);
    std::stringstream html;
    html << html_file.rdbuf();
    std::string row;
    say("the summary parsed: " + parse_summary(html.str(), &row) + "; its row: " + row);
}

// The Select menu's All item: its key glyph and modifiers as the menu showed them.
std::string shown_key() {
    MenuRef menu = GetMenuInfo("MenuSelect|Select").menu;
    // Menu items count from 1. A missing menu skips the loop and ends in "no All item".
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 label;
        GetMenuItemText(menu, i, label);
        if (std::string(reinterpret_cast<const char*>(label + 1), label[0]) != "All") continue;
        SInt16 glyph = 0;
        UInt8 modifiers = 0;
        GetMenuItemKeyGlyph(menu, i, &glyph);
        GetMenuItemModifiers(menu, i, &modifiers);
        // F6 is taken as the fifth glyph after F1's. "Shift alone" needs both the shift bit and
        // the bit that says no command key, since without the latter the menu means command as
        // well.
        return "glyph " + std::to_string(glyph) + (glyph == kMenuF1Glyph + 5 ? " (F6)" : "") + " with modifiers " +
               std::to_string(modifiers) +
               ((modifiers & kMenuShiftModifier) && (modifiers & kMenuNoCommandModifier) ? " (shift alone)" : "");
    }
    return "no All item";
}

void at_wait(const EventRecord&) {
    // Each call does at most one stage and returns, so the main loop can handle the injected
    // events before the next stage looks at their result.
    Check& c = *gCheck;
    switch (c.stage) {
        case 0:
            // The binding itself tells the runs apart: if Shift+F6 already runs the command when
            // the check starts, an earlier run's preferences were read.
            c.again = CSCKManager::GetSCKGuid(kShiftF6) == kCommand;
            say(std::string(c.again ? "after the restart" : "at start") + " Shift+F6 runs " +
                (CSCKManager::GetSCKGuid(kShiftF6).empty() ? "nothing" : CSCKManager::GetSCKGuid(kShiftF6)) +
                ", F6's first slot holds \"" +
                std::string(reinterpret_cast<const char*>(fkeys[5][0] + 1), fkeys[5][0][0]) + "\" and the sets are " +
                set_names());
            if (c.again) {
                if (fkeys[5][0][0] == 0) fail("the function key was not kept");
                if (stored_sets().size() != 2) fail("the imported set was not kept");
            } else {
                // fkeys counts keys from 0, so index 5 is F6, and the slot is a Pascal string. The
                // length byte, 17 for this name, has to be written first because the copy below
                // takes its size from it.
                fkeys[5][0][0] = UInt8(std::strlen(kFunctionKeyName));
                std::memcpy(fkeys[5][0] + 1, kFunctionKeyName, fkeys[5][0][0]);
            }
            check_pick(c.progress, kName, "File", "New...");
            c.stage = 1;
            return;
        case 1: {
            // Zero means the document is not there yet and the stage is tried again at the next
            // wait; a negative result is a failure, a positive one goes on.
            const int made = check_new_document(c.progress);
            if (made == 0) return;
            if (made < 0) {
                fail("File > New made no document");
                check_finish(c.progress, kName);
                c.stage = 9;
                return;
            }
            c.set_file = c.progress.folder + "/Exported.zky";
            c.summary_file = c.progress.folder + "/Summary.html";
            if (!check_pick_menu(c.progress.answers, "Edit", std::vector<std::string>{"Preferences", "Customize Keys"})) {
                fail("no Preferences > Customize Keys in the Edit menu");
                check_finish(c.progress, kName);
                c.stage = 9;
                return;
            }
            // The answers stand in the order in which drive opens the file dialogs: export,
            // import, import again, summary. Moving a step there means moving its answer here.
            c.progress.answers->AnswerByInput()
                .SaveAs(c.set_file)
                .OpenFiles({c.set_file})
                .OpenFiles({c.set_file})
                .SaveAs(c.summary_file);
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
            c.stage = 2;
            c.progress.since = TickCount();
            return;
        }
        case 2: {
            WindowRef w = FrontWindow();
            if (w && GetDialogFromWindow(w)) {
                // Ticks are sixtieths of a second, so the page gets a minute before the check
                // gives up on it.
                if (TickCount() - c.progress.since > 3600) {
                    fail("the page did not end");
                    stop_timer();
                    check_finish(c.progress, kName);
                    c.stage = 9;
                }
                return;
            }
            // The page may need a moment to appear after the menu pick. Without this wait of 20
            // ticks, a third of a second, a page not yet in front would pass for one already
            // closed.
            if (c.progress.since + 20 > TickCount()) return;
            stop_timer();
            after_page();
            say("after OK Shift+F6 runs " + CSCKManager::GetSCKGuid(kShiftF6) + " and the current set is " +
                std::to_string(current_set_id()));
            // The Select menu opened from the menu bar shows the key; None picked clears the selection.
            check_pick(c.progress, kName, "Select", "None");
            c.stage = 3;
            c.progress.since = TickCount();
            return;
        }
        case 3:
            if (TickCount() - c.progress.since < 20) return;
            say("the Select menu shows All's key as " + shown_key());
            // A passing text reads like "glyph N (F6) with modifiers M (shift alone)"; each half
            // is looked for by itself.
            if (shown_key().find("(F6) with modifiers") == std::string::npos || shown_key().find("(shift alone)") == std::string::npos)
                fail("the menu does not show Shift+F6");
            // Sent after Select > None, so that a selection found in stage 4 comes from this key
            // and not from earlier.
            key(kVK_F6, 0x10, shiftKey);
            c.stage = 4;
            c.progress.since = TickCount();
            return;
        case 4: {
            if (TickCount() - c.progress.since < 30) return;
            canvas* doc = check_document();
            // Two points, one near the corner and one further in, stand for the whole canvas.
            // Without a document the result is false and no point is read.
            const bool all = doc && check_selected_at(doc, 2, 2) && check_selected_at(doc, 100, 80);
            GrabScreenToPNG(c.progress.folder + (c.again ? "/selected-again.png" : "/selected.png"));
            say(std::string("Shift+F6 in the document ") + (all ? "selected all of it" : "selected nothing"));
            if (!all) fail("the new key did not run its command");
            for (const std::string& f : c.progress.answers->failures()) fail(f);
            c.stage = 9;
            check_finish(c.progress, kName);
            return;
        }
        default: return;
    }
}

}  // namespace

// The check is static because the wait callback and the timer use it long after this function has
// returned. gCheck is set before check_begin is given at_wait.
void start_shortcut_keys_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check.progress, folder, at_wait);
}

// Stage 9 is also reached by the early failures, so the passed flag has to hold as well.
bool shortcut_keys_check_passed() { return gCheck && gCheck->progress.passed && gCheck->stage == 9; }
