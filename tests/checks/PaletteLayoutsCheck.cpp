/*
 * Drives the palettes' windows and menus through ten numbered steps by injected mouse input and
 * judges the outcome of each. For each step, wait calls step_action once to give the input, then
 * polls step_seen until it reports success, something missing, or a need for more time. The steps
 * run in order and lean on one another: what one records in the globals, such as the saved
 * arrangement, a later one compares against. A failed step ends the run. The start function must
 * be called before the run function, since it stores the folder the run uses.
 */
#include "tests/checks/PaletteLayoutsCheck.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacDrawer.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"

namespace {

CheckProgress g_check;
bool g_started = false;
// These are indexes for CPaletteMgr::GetAt, the same numbers that arrangement prints after
// "palette".
constexpr short kToolbox = 1, kColours = 6;
// The one name is typed in step 1, picked in step 3 and looked for in the menu by steps 1 and 4,
// so these must agree.
const char kLayoutName[] = "Studio";
// What a window manager's title bar takes from the screen window's own area.
constexpr short kTitleTaken = 19;
// g_saved is filled when step 0 is judged and compared in steps 2 and 3. g_before_hiding is filled
// in step 5 just before the pick and compared in step 6.
std::vector<std::string> g_saved, g_before_hiding;
// The title and prompt of the Delete Layout dialog, noted while it is open because step 4 reports
// them later.
std::string g_dialog;
// Counts the timer's calls that found a dialog in front. Step 4 sets it back to 0 before it
// installs the timer.
int g_drives = 0;
EventLoopTimerRef g_timer = nullptr;
// The tick at which the pointer came to rest. Steps 7 and 9 measure their waiting from it.
UInt32 g_rest_start = 0;
Point g_rest{0, 0};
// The Help item's text as it stood before step 8 picked it. The pick changes the text, so it has
// to be kept for the comparison.
std::string g_tips_item;

namespace Mac = Vexlo::Lumivar::Framework::Mac;

// The brush drawer's window, or null.
WindowRef drawer_window() {
    // The drawer is found by its type among the factory's root objects, and the first match wins.
    for (Vexlo::Lumivar::Framework::IFrameworkObject* root : Vexlo::Lumivar::Framework::ItemFactory::instance()->roots())
        if (auto* drawer = dynamic_cast<Mac::Drawer*>(root)) return drawer->getWindowRef();
    return nullptr;
}
bool drawer_shown() {
    WindowRef w = drawer_window();
    // A missing drawer also counts as not shown, so a caller that needs the drawer to exist must
    // test drawer_window as well.
    return w && IsWindowVisible(w);
}

// The text of the Help menu's item that turns the tooltips off or on.
std::string tooltips_item() {
    MenuRef help = FindMenuBarMenuByTitle("Help");
    // Menu items are numbered from 1, and a missing menu skips the loop, so the result is then an
    // empty string.
    for (UInt16 i = 1; help && i <= CountMenuItems(help); ++i) {
        Str255 t;
        GetMenuItemText(help, i, t);
        const std::string text(reinterpret_cast<const char*>(t + 1), t[0]);
        // Matching part of the text finds the item in either state, "Show Tooltips" or "Hide
        // Tooltips".
        if (text.find("Tooltips") != std::string::npos) return text;
    }
    return "";
}

// The Window menu's items that show or hide the named section ("Show Colors" or "Hide Colors").
std::string section_item(const std::string& name) {
    MenuRef window = FindMenuBarMenuByTitle("Window");
    std::string found;
    for (UInt16 i = 1; window && i <= CountMenuItems(window); ++i) {
        Str255 t;
        GetMenuItemText(window, i, t);
        const std::string text(reinterpret_cast<const char*>(t + 1), t[0]);
        // Both forms are collected, not just the first found. A menu holding both would give "Show
        // Colors, Hide Colors", which equals neither text that the steps expect.
        if (text == "Show " + name || text == "Hide " + name) found += (found.empty() ? "" : ", ") + text;
    }
    return found;
}

// Turns a Pascal string into a std::string: byte 0 holds the length and the text starts at byte 1.
std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

Rect content_of(const palette* p) {
    // A palette that is null or has no window gives an empty rectangle at 0, 0.
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowBounds(p->window, kWindowContentRgn, &r);
    return r;
}
bool shown(const palette* p) { return p && p->window && IsWindowVisible(p->window); }

// Describes each palette that has a window in one line of text, so two arrangements can be
// compared as plain strings. A line holds the number, the content's top left corner and whether it
// shows; a change of size alone goes unnoticed.
std::vector<std::string> arrangement() {
    std::vector<std::string> lines;
    for (long n = 1; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !p->window) continue;
        const Rect r = content_of(p);
        std::ostringstream line;
        // For example, palette 6 with its content at left 700 and top 60, closed, gives "palette 6
        // at (700, 60) hidden".
        line << "palette " << n << " at (" << r.left << ", " << r.top << ") " << (shown(p) ? "shown" : "hidden");
        lines.push_back(line.str());
    }
    return lines;
}

// Lists the whole Arrange Palettes submenu, its commands as well as the saved layouts, so callers
// search it for a name and do not count its entries.
std::vector<std::string> layout_items() {
    std::vector<std::string> out;
    MenuRef menu = nullptr;
    MenuRef window = FindMenuBarMenuByTitle("Window");
    for (UInt16 i = 1; window && i <= CountMenuItems(window); ++i) {
        Str255 t;
        GetMenuItemText(window, i, t);
        if (text_of(t) == "Arrange Palettes") GetMenuItemHierarchicalMenu(window, i, &menu);
    }
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 t;
        GetMenuItemText(menu, i, t);
        out.push_back(text_of(t));
    }
    return out;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// Notes a failure and lets the caller go on. The flag is only ever cleared here, so several things
// missing in one step are all reported before wait ends the run.
void need(bool ok, const std::string& what) {
    if (ok) return;
    g_check.passed = false;
    check_say("palette layouts check: not seen: " + what);
}

void grab(int step) {
    ScreenPixels screen;
    const std::string png = g_check.folder + "/layouts" + std::to_string(step) + ".png";
    // A picture that cannot be taken or written fails the check like any other missing result.
    if (!GrabScreen(&screen) || screen.pixels.empty() || !WritePixelsPNG(screen, png)) need(false, "the screen grab " + png);
}

void pick(const std::vector<std::string>& path, const std::string& title = "Window") {
    // The old answerer is destroyed before the new one is built; a plain assignment would let both
    // exist for a moment.
    g_check.answers.reset();
    g_check.answers = std::make_unique<DialogAnswerer>();
    // The choice is set up before the click that opens the menu. Answers to a dialog that the item
    // opens are added by step_action after this function returns, since anything added earlier
    // would go with the old answerer.
    g_check.answers->PickMenuItem(title, path);
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    // Without a title to click nothing is injected, but the new answerer is already in place, so
    // callers can still use it.
    if (!menu || !GetMenuTitleBounds(menu, &bounds)) return need(false, "the " + title + " menu");
    // Aims 2 pixels inside the title's left edge and halfway down it: a title from top 0 to bottom
    // 22 is clicked at height 11.
    const short h = short(bounds.left + 2), v = short((bounds.top + bounds.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

void click(Point at) {
    // A Point lists v before h, while InjectMouse takes h first, so the two are swapped here.
    InjectMouse(kEventMouseDown, at.h, at.v);
    InjectMouse(kEventMouseUp, at.h, at.v);
}

// The Delete Layout dialog, driven by the clicks of its user: its first row, then Remove.
void drive_remove(EventLoopTimerRef, void*) {
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    // The timer may fire before the dialog opens or after it closes. Those calls return before the
    // count, so the count runs from the dialog's first appearance.
    if (!d) return;
    if (++g_drives > 40) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    Rect c{0, 0, 0, 0};
    // Item boxes are relative to the window's content, so the content's corner is added to them to
    // get screen positions.
    GetWindowBounds(w, kWindowContentRgn, &c);
    if (g_drives == 1) {
        Str255 title;
        GetWTitle(w, title);
        GetDialogItem(d, 3, &type, &h, &box);
        Str255 prompt{0};
        // Without a handle for the item the prompt stays an empty string.
        if (h) GetDialogItemText(h, prompt);
        g_dialog = "\"" + text_of(title) + "\" asking \"" + text_of(prompt) + "\"";
        GetDialogItem(d, 4, &type, &h, &box);
        // Lands 8 down and 20 across inside item 4's box. With the content at top 200, left 300
        // and the box at top 40, left 20, the click is at v 248, h 340.
        click(Point{short(c.top + box.top + 8), short(c.left + box.left + 20)});
    } else if (g_drives == 4) {
        // The button is clicked three timer periods, about 0.3 seconds, after the row, which
        // leaves time for the row's click to be handled first.
        GetDialogItem(d, 1, &type, &h, &box);
        click(Point{short(c.top + (box.top + box.bottom) / 2), short(c.left + (box.left + box.right) / 2)});
    }
}

// Gives the input of one step and judges nothing; step_seen looks at the outcome under the same
// number. Apart from step 0's resize, a case must not expect its effect to be visible before it
// returns.
void step_action(int step) {
    palette* tools = CPaletteMgr::GetAt(kToolbox);
    palette* colours = CPaletteMgr::GetAt(kColours);
    switch (step) {
        case 0: {
            // A window manager's title bar takes from the screen window's own area once the
            // first-run places are chosen.
            Rect screen{0, 0, 0, 0};
            GetScreenBounds(&screen);
            // Only the height shrinks: a screen 768 high becomes 749.
            if (!ResizeScreenWindow(screen.right, short(screen.bottom - kTitleTaken)))
                need(false, "the screen window");
            break;
        }
        case 1:
            pick({"Arrange Palettes", "Save Layout"});
            g_check.answers->Then(TypedAnswer({{3, kLayoutName}}, 1));
            break;
        case 2: {
            // The colour palette closed by its close box, then the toolbox dragged by its title
            // bar (where it lands it may cover the close box of a palette beside it).
            Rect box{0, 0, 0, 0};
            if (colours && colours->window)
                GetWindowBounds(colours->window, kWindowCloseBoxRgn, &box);
            click(Point{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)});
            Rect s{0, 0, 0, 0};
            GetWindowBounds(tools->window, kWindowStructureRgn, &s);
            // A point 5 down and 20 across from the window's outer corner lies on its title bar,
            // which is what the drag must take hold of.
            const Point title{short(s.top + 5), short(s.left + 20)};
            InjectMouse(kEventMouseDown, title.h, title.v);
            // The drag goes in two moves and is released where the second ended, 300 left and 80
            // down in all. Pressed at h 620, v 45, it passes h 470, v 85 and ends at h 320, v 125.
            InjectMouse(kEventMouseDragged, short(title.h - 150), short(title.v + 40));
            InjectMouse(kEventMouseDragged, short(title.h - 300), short(title.v + 80));
            InjectMouse(kEventMouseUp, short(title.h - 300), short(title.v + 80));
            break;
        }
        case 3: pick({"Arrange Palettes", kLayoutName}); break;
        case 4: {
            pick({"Arrange Palettes", "Delete Layout"});
            // This dialog is left to real clicks, which drive_remove supplies from the timer.
            g_check.answers->AnswerByInput();
            // Must be 0 before the timer starts, because drive_remove chooses its click by this
            // count.
            g_drives = 0;
            // Both the first delay and the interval are 6 ticks of a 60th of a second, so 0.1
            // seconds.
            InstallEventLoopTimer(GetMainEventLoop(), 6.0 / 60, 6.0 / 60, NewEventLoopTimerUPP(drive_remove), nullptr,
                                  &g_timer);
            break;
        }
        case 5:
            // Has to be taken before the pick, while the palettes still show; afterwards it would
            // record them hidden.
            g_before_hiding = arrangement();
            pick({"Hide Palettes"});
            break;
        case 6: pick({"Show Palettes"}); break;
        case 7:
        case 9: {
            // The pointer comes to rest over the toolbox's first icon.
            const Rect c = content_of(tools);
            g_rest = Point{short(c.top + 16), short(c.left + 16)};
            // The pointer first goes 30 pixels to the left, so the second event is a real movement
            // onto the icon even if the pointer was already resting there, as in step 9 after step
            // 7.
            InjectMouse(kEventMouseMoved, short(g_rest.h - 30), g_rest.v);
            InjectMouse(kEventMouseMoved, g_rest.h, g_rest.v);
            g_rest_start = TickCount();
            break;
        }
        case 8:
            // The item is picked by the text it has now, whichever state the tooltips are in;
            // step_seen then requires that text to have been "Hide Tooltips".
            g_tips_item = tooltips_item();
            pick({g_tips_item}, "Help");
            break;
        default: break;
    }
}

// What the step did; "" when it was all seen, "wait" while it may still come.
std::string step_seen(int step) {
    palette* tools = CPaletteMgr::GetAt(kToolbox);
    palette* colours = CPaletteMgr::GetAt(kColours);
    switch (step) {
        case 0: {
            Rect desktop{0, 0, 0, 0};
            GetAvailableWindowPositioningBounds(nullptr, &desktop);
            std::string outside;
            int inside = 0, palettes = 0;
            for (long n = 1; n < CPaletteMgr::GetCount(); ++n) {
                palette* p = CPaletteMgr::GetAt(n);
                if (!p || !p->window) continue;
                Rect r{0, 0, 0, 0};
                GetWindowBounds(p->window, kWindowStructureRgn, &r);
                ++palettes;
                // Touching an edge still counts as inside. On a desktop ending at 749, a palette
                // whose bottom is 749 passes and one at 750 is listed as outside.
                if (r.left >= desktop.left && r.top >= desktop.top && r.right <= desktop.right && r.bottom <= desktop.bottom)
                    ++inside;
                else
                    outside += (outside.empty() ? "" : ", ") + ("palette " + std::to_string(n) + " to (" +
                                                                std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")");
            }
            check_say("the screen window's own area made " + std::to_string(desktop.right) + " by " +
                      std::to_string(desktop.bottom) + ": " + std::to_string(inside) + " of " + std::to_string(palettes) +
                      " first-run palettes lie wholly inside its desktop" + (outside.empty() ? "" : "; past it: " + outside) + ".");
            // Recorded after the resize and before step 1 saves the layout, so it is the
            // arrangement that step 3 expects back.
            g_saved = arrangement();
            for (const std::string& l : g_saved) check_say(l + ".");
            // Requiring at least one palette keeps an empty list from passing.
            return outside.empty() && palettes > 0 ? "" : "every first-run palette inside the desktop";
        }
        case 1: {
            std::string shown_dialog;
            for (const Asked& a : g_check.answers->asked())
                if (a.kind == AskKind::Dialog) shown_dialog = "\"" + a.title + "\" showing " + joined(a.lines);
            check_say("Window > Arrange Palettes > Save Layout asked " + shown_dialog + ", answered \"" + kLayoutName +
                      "\"; the menu lists " + joined(layout_items()) + ".");
            const auto items = layout_items();
            // The section items name what a pick does: hide a section that shows.
            const std::string colours_item = section_item("Colors"), layers_item = section_item("Layers");
            check_say("opened with the Colors and Layers sections shown, the Window menu read \"" + colours_item +
                      "\" and \"" + layers_item + "\".");
            // Tested before the layout's name, so if both are wrong the message names the Hide
            // items.
            if (colours_item != "Hide Colors" || layers_item != "Hide Layers") return "the Window menu's Hide items";
            return std::find(items.begin(), items.end(), kLayoutName) != items.end() ? "" : "the layout in the menu";
        }
        case 2: {
            const Rect r = content_of(tools);
            check_say("the toolbox was dragged to (" + std::to_string(r.left) + ", " + std::to_string(r.top) +
                      ") and the colour palette's close box " + (shown(colours) ? "left it shown" : "hid it") + ".");
            return arrangement() != g_saved && !shown(colours) ? "" : "the palettes moved and hidden";
        }
        case 3: {
            const std::vector<std::string> now = arrangement();
            int back = 0;
            // Each comparison adds 1 or 0. A palette counts as back only if its whole line
            // matches, position and visibility alike.
            for (const std::string& l : now) back += std::find(g_saved.begin(), g_saved.end(), l) != g_saved.end();
            check_say("Window > Arrange Palettes > " + std::string(kLayoutName) + " put " + std::to_string(back) + " of " +
                      std::to_string(g_saved.size()) + " palettes back where they were saved.");
            for (const std::string& l : now)
                if (std::find(g_saved.begin(), g_saved.end(), l) == g_saved.end()) check_say("not back: " + l + ".");
            // Stricter than the count above: the lists must also have the same length and order.
            return now == g_saved ? "" : "every palette back";
        }
        case 4: {
            // The timer repeats until removed, and left running it would go on acting on whatever
            // dialog came to the front. The null afterwards keeps a removed timer from being
            // removed again.
            if (g_timer) RemoveEventLoopTimer(g_timer);
            g_timer = nullptr;
            const auto items = layout_items();
            check_say("the Delete Layout dialog " + g_dialog + " removed it by a click on its row and Remove; the menu lists " +
                      joined(items) + ".");
            return std::find(items.begin(), items.end(), kLayoutName) == items.end() ? "" : "the layout removed";
        }
        case 5: {
            int visible = 0;
            for (long n = 1; n < CPaletteMgr::GetCount(); ++n) visible += shown(CPaletteMgr::GetAt(n));
            check_say("Window > Hide Palettes left " + std::to_string(visible) + " palettes shown" +
                      (palettes_hidden ? ", all hidden" : "") + (drawer_shown() ? ", the drawer shown" : ", the drawer hidden") +
                      ".");
            // The drawer's window must exist as well as be hidden, since a missing drawer would
            // otherwise look the same as a hidden one.
            return visible == 0 && palettes_hidden && drawer_window() && !drawer_shown() ? "" : "every palette hidden";
        }
        case 6: {
            check_say(std::string("Window > Show Palettes brought ") +
                      (arrangement() == g_before_hiding ? "back every palette that was shown" : "back other palettes") +
                      (drawer_shown() ? " and the drawer" : " but not the drawer") +
                      "; opened while they were hidden, the Window menu read \"" + section_item("Colors") + "\".");
            // The palettes are back by now, but the item still carries the text from the opening
            // that picked Show Palettes, when they were hidden. So "Show Colors" is right here.
            if (section_item("Colors") != "Show Colors") return "the Window menu's Show Colors";
            return arrangement() == g_before_hiding && !palettes_hidden && drawer_shown() ? "" : "the palettes shown again";
        }
        case 7: {
            WindowRef tip = get_global_tool_tip();
            // Gives the tooltip up to 600 ticks, about ten seconds, before its absence is a
            // failure. The subtraction is unsigned, so it holds even if the tick count wraps
            // round.
            if (!tip) return TickCount() - g_rest_start < 600 ? "wait" : "the tooltip";
            Rect r{0, 0, 0, 0};
            GetWindowBounds(tip, kWindowStructureRgn, &r);
            check_say("after " + std::to_string(TickCount() - g_rest_start) + " ticks of rest over the toolbox's first icon " +
                      "the tooltip \"" + global_tool_tip_text() + "\" shows at (" + std::to_string(r.left) + ", " +
                      std::to_string(r.top) + "), " + std::to_string(r.top - g_rest.v) + " below and " +
                      std::to_string(r.left - g_rest.h) + " right of the pointer.");
            // The first icon is the brush's: its display name, not the key it is stored under.
            return global_tool_tip_text() == "Brush" && r.top - g_rest.v == 20 && r.left - g_rest.h == 5
                       ? ""
                       : "the brush's name in its place";
        }
        case 8: {
            const std::string now = tooltips_item();
            check_say("Help > " + g_tips_item + " turned the tooltips " + (get_tool_tips_on() ? "on" : "off") +
                      "; the item now reads \"" + now + "\"" + (get_global_tool_tip() ? ", a tooltip still shown" : "") + ".");
            // The old text shows that the tooltips were on at the start; the rest must agree that
            // they are off now, including that none is left on the screen.
            return g_tips_item == "Hide Tooltips" && !get_tool_tips_on() && now == "Show Tooltips" && !get_global_tool_tip()
                       ? ""
                       : "the tooltips off";
        }
        case 9: {
            // A rest three times as long as one that shows a tooltip.
            if (TickCount() - g_rest_start < 40 && !get_global_tool_tip()) return "wait";
            check_say("with the tooltips off a rest of " + std::to_string(TickCount() - g_rest_start) +
                      " ticks over the toolbox's first icon shows " +
                      (get_global_tool_tip() ? "the tooltip \"" + global_tool_tip_text() + "\"" : std::string("no tooltip")) + ".");
            // The returned text names what was expected and not seen, so "no tooltip" is the
            // failure here.
            return get_global_tool_tip() ? "no tooltip" : "";
        }
        default: return "";
    }
}

// One more than the highest case number. A new step needs a case in both switches and a higher
// count here; a number without a case does nothing and passes.
constexpr int kSteps = 10;

// Called again and again while the check runs. It returns early whenever there is nothing to do
// yet, so the program can handle the injected events between calls.
void wait(const EventRecord&) {
    CheckProgress& c = g_check;
    ++c.waits;
    if (!c.started) {
        // Lets 30 ticks, half a second, pass before a step's input is given.
        if (TickCount() - c.since < 30) return;
        step_action(c.step);
        check_started(c);
        // Counting starts afresh so that the waits seen from here on are those since the step's
        // input.
        c.waits = 0;
        return;
    }
    if (!check_settled(c)) return;
    const std::string missing = step_seen(c.step);
    // Leaves the step as it is, so step_seen is asked again on a later call.
    if (missing == "wait") return;
    if (!missing.empty()) need(false, missing);
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, "answered: " + f);
    // Taken before the decision to finish, so a failing step leaves its picture too, and a failed
    // grab is itself counted in the test below.
    grab(c.step);
    // Stops at the first failing step, because later ones rely on the state it should have left.
    // Otherwise step 9 is the last, as 9 + 1 equals kSteps.
    if (!c.passed || c.step + 1 == kSteps) return check_finish(c, "palette layouts");
    check_next(c);
}

}  // namespace

void start_palette_layouts_check(const std::string& folder) {
    // Set as soon as the check is asked for, before any step has run.
    g_started = true;
    g_check.folder = folder;
}

void run_palette_layouts_check() { check_begin(g_check, g_check.folder, wait); }
bool palette_layouts_check_started() { return g_started; }
bool palette_layouts_check_passed() { return g_check.passed; }
