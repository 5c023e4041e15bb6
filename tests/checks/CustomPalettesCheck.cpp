/*
 * Tries custom palettes in two runs of the program that share a folder: the first makes a text
 * button and a picture button and works the organizer, the second, told apart by a marker file,
 * looks whether both palettes came back. at_wait is a state machine on stage, called at the main
 * loop's waits, which looks for the result of the last input before it sends the next. The dialogs
 * are worked by a timer instead, through drive_tear_off and drive_organizer, which count their own
 * steps. The two sides meet at the timer field: null means that the driver is done.
 */
#include "tests/checks/CustomPalettesCheck.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "commands/picks/MenuPicks.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/commands/CustomPalCommands.h"
#include "palettes/panels/BrushCategoryList.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tests/support/platform/MenuTesting.h"
#include "window/objects/WindowObjects.h"

namespace {

constexpr const char* kName = "custom palettes";
// The number by which get_qdraw_rect_object finds the category list on the brush selector bar.
constexpr short kCurrentBrush = 134;
// The dialogs are told apart by their count of items alone. If one gains an item its number must
// change here, or front_dialog() no longer finds it and the driver times out.
constexpr short kTearOffItems = 9, kOrganizerItems = 8, kNameItems = 4;

struct Check {
    CheckProgress progress;
    // 0 to 7 in the first run, 50 in the run after the restart, 99 once finished.
    int stage = 0;
    int dialog = 0;  // of the dialogs' timer
    // Timer calls since the last dialog step, used both for the short pause between steps and for
    // the timeout.
    int fires = 0;
    // Not null while a driver is at work; stages 2 and 7 wait for it to become null.
    EventLoopTimerRef timer = nullptr;
    std::string picked, renamedTo, category;
    size_t listed = 0;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(gCheck->progress, kName, why); }
void say(const std::string& what) { check_say(std::string(kName) + " check: " + what); }
void finish() {
    // at_wait has no case for 99, so later waits do nothing, and custom_palettes_check_passed()
    // takes it as the sign that the run got to its end.
    gCheck->stage = 99;
    check_finish(gCheck->progress, kName);
}

// A Pascal string has its length in the first byte: 3, 'A', 'l', 'l' gives "All". A null pointer
// gives an empty string.
std::string text_of(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

Point middle(const Rect& r) { return Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)}; }
// The object's rectangle is measured from its window's content, so the content's corner is added:
// content top 100 and a button from 10 to 30 give 120. The object must have an owner with a
// window, which the callers test first.
Point global_middle(palette_obj* o) {
    Rect c{0, 0, 0, 0};
    GetWindowBounds(o->owner->window, kWindowContentRgn, &c);
    const Point m = middle(o->rect);
    return Point{short(c.top + m.v), short(c.left + m.h)};
}

// The buttons hang in a ring whose head is the card's own objects member, so a head that points to
// itself means no buttons. That and a null card both give null.
palette_obj* first_button(score_card_object* card) {
    return card && card->objects.next != &card->objects ? static_cast<palette_obj*>(card->objects.next) : nullptr;
}

// Each palette: its name, window and buttons, as the check says them.
std::string describe() {
    std::string out;
    for (score_card_object* s : CustomPalettes::Palettes()) {
        out += (out.empty() ? "" : "; ") + std::string("\"") + text_of(s->name) + "\" at " + std::to_string(s->section_index);
        out += s->owner && s->owner->window && IsWindowVisible(s->owner->window) ? ", shown" : ", not shown";
        for (TQueue* e = s->objects.next; e != &s->objects; e = e->next) {
            auto* o = static_cast<palette_obj*>(e);
            // Null for no command or one of another kind; the place is then left out and a picture
            // button's name is empty.
            auto* c = dynamic_cast<Vexlo::Lumivar::Commands::CCustomPalCommand*>(o->command);
            if (auto* b = dynamic_cast<push_btn_object*>(o))
                out += ", a text button \"" + text_of(b->name) + "\"";
            else if (dynamic_cast<rect_picture_object*>(o))
                out += ", a picture button for \"" + (c ? c->GetName() : std::string()) + "\"";
            if (c) out += " at " + std::to_string(c->column) + "*" + std::to_string(c->row);
        }
    }
    return out.empty() ? "none" : out;
}

// Null when the front window is no dialog or has another number of items, as when a second dialog
// lies over the one sought.
DialogRef front_dialog(DialogItemIndex items) {
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    return d && CountDITL(d) == items ? d : nullptr;
}

void click_item(DialogRef d, short item) { check_click(middle(check_dialog_item_box(d, item))); }

// Can be called with no timer running. Setting the field to null matters as much as removing the
// timer, since at_wait reads it as the driver's end.
void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

void click_menu_title(const std::string& title) {
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    if (!menu || !GetMenuTitleBounds(menu, &bounds)) return fail("no menu \"" + title + "\"");
    // Two pixels in from the title's left edge, halfway down. The callers give the answerer its
    // pick first, so that it is ready when the menu opens.
    InjectMouse(kEventMouseDown, short(bounds.left + 2), short((bounds.top + bounds.bottom) / 2));
    InjectMouse(kEventMouseUp, short(bounds.left + 2), short((bounds.top + bounds.bottom) / 2));
}

// The tear-off dialog as a user works it: Select > All picked in the menu bar, then OK.
void drive_tear_off(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    // At one call every 2/60 second, 900 calls are about 30 seconds without a step done. Escape is
    // then sent to close the dialog.
    if (++c.fires > 900) {
        fail("the tear-off dialog did not go on");
        stop_timer();
        check_key(kVK_Escape, 0x1B);
        return;
    }
    DialogRef d = front_dialog(kTearOffItems);
    // At least four calls, a little over a tenth of a second, lie between two steps, so that the
    // dialog can take in the last input.
    if (!d || c.fires < 4) return;
    c.fires = 0;
    switch (c.dialog) {
        case 0: {
            GrabScreenToPNG(c.progress.folder + "/tear-off.png");
            say("Window > Custom Palette > Add Command showed the dialog: \"" + GetDialogItemString(d, 3) +
                "\", the command \"" + GetDialogItemString(d, 5) + "\"");
            // The Help menu's items are no commands a button could run: the menu is greyed.
            Str255 title{0};
            MenuRef help = HMGetHelpMenu();
            if (help) GetMenuTitle(help, title);
            std::string item;
            // Takes the first item that is not a separator, whose text is "-".
            for (const std::string& t : menu_item_texts(help))
                if (item.empty() && t != "-") item = t;
            if (item.empty()) {
                fail("the Help menu has no items");
                // The pick is skipped but the steps go on, so this early return has to count the
                // step itself.
                ++c.dialog;
                return;
            }
            // Item 0 stands for the menu as a whole.
            say("the Help menu is " + std::string(IsMenuItemEnabled(help, 0) ? "offered" : "greyed") +
                " while the dialog runs");
            c.progress.answers = std::make_unique<DialogAnswerer>();
            c.progress.answers->PickMenuItem(text_of(title), {item});
            click_menu_title(text_of(title));
            break;
        }
        case 1: {
            ControlRef ok = nullptr;
            GetDialogItemAsControl(d, 1, &ok);
            // Only reported, not judged. A highlight of 255 is the Control Manager's mark for a
            // disabled control.
            say("a Help item picked shows \"" + GetDialogItemString(d, 5) + "\", OK " +
                (ok && IsControlActive(ok) && GetControlHilite(ok) != 255 ? "offered" : "greyed"));
            // A new answerer takes the place of the one that held the Help pick, so nothing left
            // over from it can answer here.
            c.progress.answers = std::make_unique<DialogAnswerer>();
            c.progress.answers->PickMenuItem("Select", {"All"});
            click_menu_title("Select");
            break;
        }
        case 2:
            c.picked = GetDialogItemString(d, 5);
            GrabScreenToPNG(c.progress.folder + "/tear-off-picked.png");
            say("the pick from the menu bar shows \"" + c.picked + "\" in the dialog");
            if (c.picked != "All") fail("the dialog does not show the picked item");
            click_item(d, 1);
            // OK ends the dialog, so the driver ends with it; left running, it would count up to
            // 900 and report a failure.
            stop_timer();
            break;
        default: return;
    }
    ++c.dialog;
}

void list_click(DialogRef d, short row) {
    const Rect b = check_dialog_item_box(d, 4);
    // Rows are taken as 16 pixels high and the click goes 8 into one, so row 1 is hit 24 below the
    // list's top.
    check_click(Point{short(b.top + 8 + 16 * row), short(b.left + 20)});
}

// The organizer: the second row renamed "ab", exported, deleted, imported again, then Done.
void drive_organizer(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    if (++c.fires > 900) {
        fail("the organizer did not go on");
        stop_timer();
        check_key(kVK_Escape, 0x1B);
        return;
    }
    if (c.fires < 4) return;
    // This step is taken before the organizer is looked for, because the name dialog is then in
    // front and front_dialog(kOrganizerItems) gives null.
    if (c.dialog == 2) {
        // The name dialog over the organizer.
        DialogRef n = front_dialog(kNameItems);
        if (!n) return;
        c.fires = 0;
        // The letters have to replace the old name, not add to it: stage 7 expects exactly "ab".
        check_key(kVK_ANSI_A, 'a');
        check_key(kVK_ANSI_B, 'b');
        check_key(kVK_Return, '\r');
        ++c.dialog;
        return;
    }
    DialogRef d = front_dialog(kOrganizerItems);
    if (!d) return;
    c.fires = 0;
    switch (c.dialog) {
        case 0:
            c.listed = CustomPalettes::Palettes().size();
            GrabScreenToPNG(c.progress.folder + "/organizer.png");
            say("Window > Custom Palette > Organizer lists " + std::to_string(c.listed) + " palettes");
            // Row 1 is the second palette, the one with the picture button. It is chosen here for
            // the renaming, export and deletion that follow.
            list_click(d, 1);
            break;
        case 1:
            click_item(d, 5);
            break;
        case 3:
            say("Rename named the palette: " + describe());
            click_item(d, 8);
            break;
        case 4:
        {
            std::error_code ec;
            // The error code keeps a missing file from throwing; it is reported as 0 bytes, and
            // the answerer's failures and questions are logged to show what became of the save.
            const auto size = std::filesystem::file_size(c.progress.folder + "/exported.pal", ec);
            say("Export wrote the palette: " + std::to_string(ec ? 0 : size) + " bytes");
            if (ec || size == 0) {
                for (const std::string& f : c.progress.answers->failures()) fail(f);
                for (const Asked& q : c.progress.answers->asked()) say("asked: " + DescribeAsked(q));
            }
        }
            click_item(d, 6);
            break;
        case 5:
            say("Delete left " + describe());
            click_item(d, 7);
            break;
        case 6:
            GrabScreenToPNG(c.progress.folder + "/organizer-imported.png");
            say("Import brought back " + describe());
            click_item(d, 1);
            stop_timer();
            break;
        default: return;
    }
    ++c.dialog;
}

// Both drivers use the same two counters, so these start again from zero. The timer also fires
// inside a dialog's own event loop, which is how a driver can work a dialog that is still running.
void start_timer(EventLoopTimerProcPtr drive) {
    gCheck->fires = 0;
    gCheck->dialog = 0;
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &gCheck->timer);
}

// True for any selection, not just one of the whole canvas. Stage 2 clears the selection before
// the button is clicked, so one found afterwards is taken as the button's work.
bool selected_all() {
    canvas* doc = check_document();
    bool rect = false;
    return doc && is_selection(doc, &rect);
}

CBrushCategoryDropDown* categories() { return CBrushCategoryDropDown::getInstance(); }

Point cell_centre(long index) {
    CBrushCategoryDropDown* d = categories();
    Rect c{0, 0, 0, 0};
    if (glSelectorWindow) GetWindowBounds(glSelectorWindow, kWindowContentRgn, &c);
    const Point size = d->cell_size();
    // The cells are taken to stand in one column: with cells 20 high, index 1 has its middle 20 +
    // 10 = 30 below the view's top.
    return Point{short(c.top + d->view_rect().top + index * size.v + size.v / 2),
                 short(c.left + d->view_rect().left + size.h / 2)};
}

// The second run's verdict: exactly two palettes, both in visible windows, one that begins with
// the text button "All" and one that begins with a picture button. Their order does not matter.
void again_run() {
    const std::vector<score_card_object*> all = CustomPalettes::Palettes();
    say("after the restart: " + describe());
    GrabScreenToPNG(gCheck->progress.folder + "/again.png");
    bool text = false, picture = false;
    for (score_card_object* s : all) {
        if (!s->owner || !s->owner->window || !IsWindowVisible(s->owner->window)) fail("a palette came back without its window");
        palette_obj* b = first_button(s);
        if (auto* p = dynamic_cast<push_btn_object*>(b); p && text_of(p->name) == "All") text = true;
        if (dynamic_cast<rect_picture_object*>(b)) picture = true;
    }
    if (all.size() != 2 || !text || !picture) fail("the two palettes did not come back with their buttons");
    finish();
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    // since is set anew when a stage hands over to the next, so a slow stage does not eat into the
    // next one's 1800 ticks, 30 seconds.
    const bool late = TickCount() - c.progress.since > 1800;
    // Called when a stage's result is not there yet. Within the time it does nothing and the stage
    // looks again at the next wait; after that it ends the check. The caller returns in both
    // cases.
    auto waited = [&](const std::string& what) {
        if (!late) return false;
        fail(what);
        stop_timer();
        finish();
        return true;
    };
    switch (c.stage) {
        case 0: {
            std::error_code ec;
            // The marker says that an earlier run with this folder went through all its stages. To
            // have a first run again, the folder must be without it.
            if (std::filesystem::exists(c.progress.folder + "/first run done", ec)) {
                // The palettes are drawn first.
                c.progress.since = TickCount();
                c.stage = 50;
                return;
            }
            say("at the start: " + describe());
            if (!CustomPalettes::Palettes().empty()) fail("a first start has custom palettes");
            // Makes "Basics" the current category at the start, since stage 5 wants the dropped
            // one to be another.
            if (!check_choose_shipped_variant("Basics", "Felt Subtractive")) fail("the shipped variant chosen");
            SelectorDataCache::finalize();
            CBrushCategorySelector::Reset();
            check_pick_menu(c.progress.answers, "File", "New...");
            c.progress.since = TickCount();
            c.stage = 1;
            return;
        }
        case 1:
            if (!check_document()) {
                waited("File > New made no document");
                return;
            }
            check_pick_menu_by_input(c.progress.answers, "Window", {"Custom Palette", "Add Command"});
            start_timer(drive_tear_off);
            c.progress.since = TickCount();
            c.stage = 2;
            return;
        case 2: {
            // Both must be gone: the driver stops right after its click on OK, when the dialog may
            // still be closing.
            if (c.timer || front_dialog(kTearOffItems)) {
                waited("the tear-off dialog did not end");
                return;
            }
            const std::vector<score_card_object*> all = CustomPalettes::Palettes();
            palette_obj* b = all.size() == 1 ? first_button(all[0]) : nullptr;
            say("OK added: " + describe());
            // The tests go from left to right, so b is read only once it is known to be a text
            // button. The comma runs finish() after fail() in the one return.
            if (!dynamic_cast<push_btn_object*>(b) || text_of(b->name) != "All" || !b->owner || !b->owner->window)
                return fail("no text button \"All\" on a new palette"), finish();
            execute_command("MenuSelect|None", CMDParams(0, 0, true));
            if (selected_all()) fail("Select > None left a selection");
            GrabScreenToPNG(c.progress.folder + "/text-button.png");
            check_click(global_middle(b));
            c.progress.since = TickCount();
            c.stage = 3;
            return;
        }
        case 3: {
            if (!selected_all()) {
                waited("the text button's click selected nothing");
                return;
            }
            say("a click on the text button selected all");
            palette_obj* o = get_qdraw_rect_object(kCurrentBrush);
            if (!o || !o->owner || !o->owner->window) return fail("the brush selector bar's category list"), finish();
            check_click(global_middle(o));
            c.progress.since = TickCount();
            c.stage = 4;
            return;
        }
        case 4: {
            CBrushCategoryDropDown* d = categories();
            if (!d->is_open()) {
                waited("the category list did not open");
                return;
            }
            // The second category's name, read while the list is open. Stage 6 compares the
            // current category with it after the click.
            c.category = text_of(d->GetKey(1));
            const Point at = cell_centre(1);
            // A press on the cell, a short move, then a long one to (420, 560), where the button
            // is let go. That point has to be bare desktop for the drop to make a palette of its
            // own.
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseDragged, short(at.h - 30), short(at.v + 30));
            InjectMouse(kEventMouseDragged, 420, 560);
            InjectMouse(kEventMouseUp, 420, 560);
            c.progress.since = TickCount();
            c.stage = 5;
            return;
        }
        case 5: {
            const std::vector<score_card_object*> all = CustomPalettes::Palettes();
            if (all.size() < 2) {
                waited("the drop made no palette (" + describe() + ")");
                return;
            }
            // The text button's palette was made first, so the drop's is the second.
            palette_obj* b = first_button(all[1]);
            say("the category \"" + c.category + "\" dropped on the desktop made: " + describe());
            if (!dynamic_cast<rect_picture_object*>(b)) return fail("no picture button"), finish();
            // Another category first, so that the click has something to choose.
            if (c.category != "Basics") check_choose_shipped_variant("Basics", "Felt Subtractive");
            else fail("the second category is the one current");
            say("the category current before the click: \"" + text_of(CurrentBrushSelection::getCategoryKey()) + "\"");
            // The current category now differs from the button's, so stage 6 can tell by the
            // change that the click worked.
            check_click(global_middle(b));
            c.progress.since = TickCount();
            c.stage = 6;
            return;
        }
        case 6: {
            const std::string now = text_of(CurrentBrushSelection::getCategoryKey());
            if (now != c.category) {
                waited("the picture button did not choose \"" + c.category + "\" (\"" + now + "\" is current)");
                return;
            }
            say("a click on the picture button chose the category \"" + now + "\"");
            GrabScreenToPNG(c.progress.folder + "/picture-button.png");
            check_pick_menu_by_input(c.progress.answers, "Window", {"Custom Palette", "Organizer"});
            // Export's save and Import's open are given the same path, so the palette deleted in
            // between comes back from the file just written.
            c.progress.answers->AnswerByInput().SaveAs(c.progress.folder + "/exported.pal")
                .OpenFiles({c.progress.folder + "/exported.pal"});
            start_timer(drive_organizer);
            c.progress.since = TickCount();
            c.stage = 7;
            return;
        }
        case 7: {
            if (c.timer || front_dialog(kOrganizerItems)) {
                waited("the organizer did not end");
                return;
            }
            for (const std::string& f : c.progress.answers->failures()) fail(f);
            const std::vector<score_card_object*> all = CustomPalettes::Palettes();
            // The imported palette must be second again and keep its new name, which shows that
            // the file carried the name along.
            if (all.size() != 2 || text_of(all[1]->name) != "ab")
                fail("the organizer did not leave the renamed palette imported at the end");
            // Written even if something failed on the way: the next start with this folder goes to
            // stage 50.
            std::ofstream(c.progress.folder + "/first run done") << "1";
            finish();
            return;
        }
        case 50:
            // Gives the restored windows 30 ticks, half a second, to be drawn before they are
            // grabbed.
            if (TickCount() - c.progress.since > 30) again_run();
            return;
        default: return;
    }
}

}  // namespace

void start_custom_palettes_check(const std::string& folder) {
    // Static because at_wait and the timer's drivers use it through gCheck long after this
    // function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check.progress, folder, at_wait);
}

// A run cut short before finish() does not pass, even with no failure noted.
bool custom_palettes_check_passed() { return gCheck && gCheck->progress.passed && gCheck->stage == 99; }
