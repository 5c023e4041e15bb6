/*
 * Drives the running program through its colour-set features and compares what the program holds,
 * and what the screen shows, with what each action should have given. A first run opens, saves and
 * appends set files inside one main-loop wait, then works through three step lists in turn: the
 * drop-down list and slider, the colour-set palette, and a set made from a picture. Each list has
 * a table of step names, a function that acts, a function that judges the grab and an observer
 * that alternates between the two, one wait after another. Later steps rely on the colours, names
 * and selections left by earlier ones, so the order of steps is part of the check. A folder that
 * already holds the first run's files makes the run test what was kept between runs instead. All
 * paths share one pass flag and end in check_finish.
 */
#include "tests/checks/ColorSetCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/TextObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/BrushCategoryList.h"
#include "editing/shapes/ShapeDefaults.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSelectors.h"
#include "palettes/panels/ColorSetWindow.h"
#include "palettes/panels/ScriptSelector.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/sessions/RecordingSession.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "window/objects/WindowObjects.h"

namespace {

constexpr const char* kName = "color set";
// Added last to the set in the first run. The order expected after the luminance sort spells this
// colour out as 3366CC, so the two have to change together.
constexpr UInt32 kAdded = 0x3366CC;

// Holds the folder without a trailing slash, since each path is built by adding a slash and a file
// name.
std::string gFolder;
// False until the first main-loop wait, so a check that did not get going reads as not passed.
// After that, fail() can lower it and nothing raises it again.
bool gPassed = false;
// Answers the dialogs of the file commands in first_run(). It outlives that function because each
// way out of the check hands it to check_finish; the step lists keep their own answerers in their
// progress records.
std::unique_ptr<DialogAnswerer> gAnswers;

// Notes a failure without ending the check. A caller that cannot go on returns right after it, and
// the observers call check_finish themselves.
void fail(const std::string& why) {
    check_say(std::string(kName) + " check: " + why);
    gPassed = false;
}

// Reads the bytes unchanged, so that a comparison with text made in memory also covers line ends.
// A file that cannot be opened gives an empty string, which the callers then report as a mismatch.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One line about the current set for the log and for failure messages. The entries are read only
// when there is at least one, as the last one's index would otherwise be -1.
std::string describe() {
    const SInt16 n = colors_in_current_set();
    const ColorSetLayout& l = color_set_layout();
    std::string text = std::to_string(n) + " colours in " + std::to_string(l.rows) + " x " + std::to_string(l.cols);
    if (n > 0)
        text += ", the first " + check_hex(color_set_color(0)) + " \"" + color_set_name(0) + "\", the last " +
                check_hex(color_set_color(SInt16(n - 1)));
    return text;
}

// Runs a command by its name in the command table. A command that asks something through a dialog
// needs its answer queued first, because the callers in first_run() look at the result as soon as
// this returns.
void run_command(const char* name) { execute_command(name, CMDParams(0, 0, true)); }

// Takes the set through open, save, append and add in one go and returns at the first result that
// is wrong. The counts run 3 after opening, 5 after appending two colours and 6 after adding one;
// the palette steps start from those six.
void first_run() {
    // The picked file is also the mark of a finished start: at_wait() looks for it to tell a first
    // run from a later one, so its name has to be the same there.
    const std::string picked = gFolder + "/picked colours.txt", saved = gFolder + "/saved colours.txt",
                      more = gFolder + "/more colours.txt";
    // The third line carries AR, AG and AB values between the colour and the name, and the name
    // must still come out as "Blue".
    std::ofstream(picked, std::ios::binary) << "ROWS 1\nCOLS 3\nR:255,G:0,B:0 Red\nR:0,G:255,B:0 Green\n"
                                               "R:0,G:0,B:255 AR:9,AG:9,AB:9 Blue\n";
    // The header speaks of nine rows and gives no column count, although two colours follow. The
    // test after appending therefore asks for enough cells, not for a certain shape. The colours
    // are 102030 and 405060 in hex.
    std::ofstream(more, std::ios::binary) << "ROWS 9\nR:16,G:32,B:48 Dusk\nR:64,G:80,B:96 Slate\n";
    gAnswers = std::make_unique<DialogAnswerer>();
    // Queued before the command, which asks for the file while it runs.
    gAnswers->OpenFiles({picked});
    run_command("MenuColorSetPal|Open_Color_Set");
    if (colors_in_current_set() != 3 || color_set_name(2) != "Blue")
        return fail("the file opened through the dialog is not the set: " + describe());
    check_say("opened through the open dialog: " + describe());
    // The default file has to follow the set as soon as it is opened, and has to equal the set's
    // own text byte for byte.
    if (read_text(color_set_default_path()) != color_set_text())
        return fail("the default file does not hold the set opened");
    check_say("the default file holds the set opened");
    gAnswers->SaveAs(saved);
    run_command("MenuColorSetPal|Save_Color_Set");
    ParsedColorSet back;
    const std::string text = read_text(saved);
    // The saved file is parsed rather than compared as text. The first entry, written as
    // R:255,G:0,B:0, must read as FF0000, which also fixes red as the high byte of the three.
    if (parse_color_set_text(text.data(), text.size(), &back).error != ColorSetTextError::None ||
        back.entries.size() != 3 || back.entries[0].color != 0xFF0000 || back.entries[2].name != "Blue")
        return fail("the file saved through the save dialog does not read back as the set");
    check_say("saved through the save dialog and read back: 3 colours, the last \"Blue\"");
    gAnswers->OpenFiles({more});
    run_command("MenuColorSetPal|Append_Color_Set");
    // The grid must have a cell for each of the five colours. If it had stayed one row of three,
    // two appended colours would be in the set but would have no place in the palette.
    if (colors_in_current_set() != 5 || long(color_set_layout().rows) * color_set_layout().cols < 5)
        return fail("the appended file did not add its colours where they show: " + describe());
    check_say("appended through the open dialog: " + describe());
    // The new colour becomes the sixth entry, after the two appended ones, which leaves 405060 as
    // the fifth, the one that the palette steps click first.
    if (!add_color_to_color_set(kAdded)) return fail("a colour could not be added");
    check_say("added " + check_hex(kAdded) + ": " + describe() + ", changed");
    for (const std::string& f : gAnswers->failures()) fail(f);
    // An answer still queued means that a dialog which should have come up did not, even if the
    // results looked right.
    if (gAnswers->pending()) fail("answers were left unused");
}

// ---- the drop-down list and the drop-down slider, in the first run after the colour set

constexpr short kCurrentBrush = 134;
constexpr short kPropertyBar = 3;
// The id is looked up on whatever page the property bar shows at that moment, so the field is
// found only while a page that has it is up.
constexpr short kOpacityField = 4;

// Where the drop-down steps stand: the step's number, whether it was acted on yet, since when, and
// the answerer of its menus. The palette and picture steps have records of the same type.
CheckProgress gSteps;
std::string gKeyAfter;  // the category key the choice should make current
// The opacity just before a key step, taken afresh for each one, so that a step is measured from
// its own start and not from the first value.
long gValueBefore = 0;
short gHeightBefore = 0;

// Turns a Pascal string, with its length in the first byte, into a std::string. A null pointer
// gives an empty one.
std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

CBrushCategoryDropDown* categories() { return CBrushCategoryDropDown::getInstance(); }

// The content area of the pop-up window in global coordinates. Without a window it stays all zero,
// so sizes taken from it are 0 and the size tests fail instead of reading a window that is not
// there.
Rect selector_content() {
    Rect r{0, 0, 0, 0};
    if (glSelectorWindow) GetWindowBounds(glSelectorWindow, kWindowContentRgn, &r);
    return r;
}
// The category list, the opacity slider, the colour lists and the script list all appear in this
// one window. Being visible does not tell which of them is up, so the tests add is_open() or the
// window's size.
bool selector_shown() { return glSelectorWindow && IsWindowVisible(glSelectorWindow); }
// A point of the selector window, global.
Point in_selector(short h, short v) {
    const Rect c = selector_content();
    // A Point is filled with the vertical value first and the horizontal second, here and wherever
    // else one is built.
    return Point{short(c.top + v), short(c.left + h)};
}
// The middle of the list's cell of that index, global (the list scrolled to its top).
Point cell_centre(long index) {
    // Works out the cell's place from the list's own rectangle and cell size, so it holds in list
    // mode and in the grid. With 35-pixel cells in a view 140 wide there are four columns; index 5
    // is then row 1, column 1, and its middle is 35 + 17 = 52 right of and below the view's
    // corner.
    CBrushCategoryDropDown* d = categories();
    const Point size = d->cell_size();
    // Both guards keep the divisions defined: a cell width of 0 counts as 1, and a view narrower
    // than one cell still has one column.
    const short columns = short(std::max<short>(1, short((d->view_rect().right - d->view_rect().left) / std::max<short>(1, size.h))));
    const short row = short(index / columns), column = short(index % columns);
    return in_selector(short(d->view_rect().left + column * size.h + size.h / 2),
                       short(d->view_rect().top + row * size.v + size.v / 2));
}
// The rectangle is in the window's content coordinates, so the content's global corner is added to
// its middle.
Point rect_centre_global(WindowRef w, const Rect& r) {
    Rect c{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &c);
    return Point{short(c.top + (r.top + r.bottom) / 2), short(c.left + (r.left + r.right) / 2)};
}

// Walks the objects on the property bar's current page. An object that has the id but is not a
// text field is passed over, and null means that the bar, its page or the field is not there.
edit_text_object* opacity_field() {
    palette* bar = CPaletteMgr::GetAt(kPropertyBar);
    if (!bar || !bar->current_state) return nullptr;
    TPaletteObjectIterator it;
    it.Init(bar, bar->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (o->id == kOpacityField)
            if (auto* f = dynamic_cast<edit_text_object*>(o)) return f;
    return nullptr;
}
// Reads the value through the field's own pointer, that is, the number the program works with and
// not the text on the screen. -1 stands for no field or no value.
long opacity_value() {
    edit_text_object* f = opacity_field();
    return f && f->legacy && f->legacy->value_ptr ? *f->legacy->value_ptr : -1;
}

// The position in this table is the step's number in run_drop_down_step(), in drop_down_unseen()
// and in the name of the grab's file. A step put in or taken out has to be moved in all of them
// together.
const char* const kDropDownSteps[] = {
    "a click on the brush selector bar's category selector opened its list",
    "the mode menu switched the list to the grid",
    "the grow box made the list a cell shorter",
    "the grow box made the list a cell taller again",
    "the pointer resting on a cell showed its name",
    "a cell dragged out of the list reached the custom palettes' drop",
    "a click on a cell chose that category and closed the list",
    "a click on the opacity field's arrow popped up its slider",
    "the right arrow key stepped the slider up",
    "the left arrow key stepped the slider down twice",
    "a click elsewhere took the slider down",
};
constexpr int kDropDownStepCount = int(sizeof kDropDownSteps / sizeof kDropDownSteps[0]);

// Acts and does not judge. When an object is missing the step does nothing, and the missing effect
// is then reported by drop_down_unseen().
void run_drop_down_step(int step) {
    CBrushCategoryDropDown* d = categories();
    switch (step) {
        case 0: {
            palette_obj* o = get_qdraw_rect_object(kCurrentBrush);
            // Without the bar's selector nothing is clicked, and the step is later reported as
            // lacking the open list.
            if (!o || !o->owner || !o->owner->window) return;
            check_click(rect_centre_global(o->owner->window, o->rect));
            break;
        }
        case 1:
            // The answer has to be waiting before the click, since the click itself brings up the
            // menu that asks for it.
            gSteps.answers = std::make_unique<DialogAnswerer>();
            gSteps.answers->PickPopUpItem({"Grid"});
            check_click(in_selector(short((d->menu_rect().left + d->menu_rect().right) / 2),
                                    short((d->menu_rect().top + d->menu_rect().bottom) / 2)));
            break;
        case 2:
        case 3: {
            // Measured for both steps, so that growing is compared with the height that shrinking
            // left behind.
            gHeightBefore = short(selector_content().bottom - selector_content().top);
            // Read anew each time, because the grow box moves with the window's lower edge.
            const Point at = in_selector(short((d->grow_rect().left + d->grow_rect().right) / 2),
                                         short((d->grow_rect().top + d->grow_rect().bottom) / 2));
            // A drag of 45 is more than one 35-pixel cell and less than two, so the window should
            // change by exactly one cell. This shows that heights go in whole cells; a drag of 35
            // would look right even if the window just followed the pointer.
            const short dv = step == 2 ? -45 : 45;
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseDragged, at.h, short(at.v + dv / 2));
            InjectMouse(kEventMouseDragged, at.h, short(at.v + dv));
            InjectMouse(kEventMouseUp, at.h, short(at.v + dv));
            break;
        }
        case 4: {
            // Two moves that end on the cell's middle, without a click, as a tooltip belongs to a
            // resting pointer. The first is three pixels away and still inside the same cell.
            const Point at = cell_centre(0);
            InjectMouse(kEventMouseMoved, short(at.h - 3), at.v);
            InjectMouse(kEventMouseMoved, at.h, at.v);
            break;
        }
        case 5: {
            // The pointer leaves in two stages, a short one that turns the press into a drag and a
            // long one out to the right. The button goes up where the last drag ended, so the
            // drop's place is not in doubt.
            const Point at = cell_centre(1);
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseDragged, short(at.h + 30), short(at.v + 30));
            InjectMouse(kEventMouseDragged, short(at.h + 260), short(at.v + 60));
            InjectMouse(kEventMouseUp, short(at.h + 260), short(at.v + 60));
            break;
        }
        case 6:
            // The key of the third cell is taken before the click, because the click closes the
            // list and may change what it holds.
            gKeyAfter = text_of(d->GetKey(2));
            check_click(cell_centre(2));
            break;
        case 7:
            // The click goes to the field's ro_rect, not to its text rectangle, because that is
            // where the arrow is.
            if (edit_text_object* f = opacity_field()) {
                gValueBefore = opacity_value();
                check_click(rect_centre_global(f->owner->window, f->ro_rect));
            }
            break;
        case 8:
            gValueBefore = opacity_value();
            check_key(kVK_RightArrow, 0x1D);
            break;
        case 9:
            // The earlier key step has changed the value, so this step takes its own starting
            // point before its two key presses.
            gValueBefore = opacity_value();
            check_key(kVK_LeftArrow, 0x1C);
            check_key(kVK_LeftArrow, 0x1C);
            break;
        case 10: {
            palette_obj* o = get_qdraw_rect_object(kCurrentBrush);
            // The slider is taken down by a click in the brush selector bar's window, at a fixed
            // place counted from that window's corner. If the bar's layout changes, this place has
            // to be looked up again.
            if (!o || !o->owner || !o->owner->window) return;
            // The divider of the brush selector bar takes a click and does nothing.
            Rect c{0, 0, 0, 0};
            GetWindowBounds(o->owner->window, kWindowContentRgn, &c);
            check_click(Point{short(c.top + 24), short(c.left + 111)});
            break;
        }
        default: break;
    }
}

// What the step's grab did not show; "" when all of it did, "wait" while it may still come.
std::string drop_down_unseen(int step, const ScreenPixels& shot) {
    CBrushCategoryDropDown* d = categories();
    // Taken once for the whole judgement. With no pop-up window the rectangle is zero, and so are
    // the height and width.
    const Rect c = selector_content();
    const short height = short(c.bottom - c.top), width = short(c.right - c.left);
    // Tests that the point is on the grab before reading it, as a list partly off the screen would
    // give places outside the picture. The tolerance of 24 allows for small differences in how the
    // grey is shown.
    auto grey_frame_at = [&](Point p) {
        return p.h >= 0 && p.v >= 0 && p.h < shot.width && p.v < shot.height && check_near(shot.at(p.h, p.v), 0x999999, 24);
    };
    switch (step) {
        case 0: {
            // Both are asked: the list must think itself open and its window must really be on the
            // screen.
            if (!d->is_open() || !selector_shown()) return "the open list";
            // The first cell's top-left corner is its grey frame.
            if (!grey_frame_at(in_selector(d->view_rect().left, d->view_rect().top)))
                return "the first cell's frame (" + std::to_string(d->GetCellCount()) + " cells of " +
                       std::to_string(CBrushCategorySelector::getInstance() ? CBrushCategorySelector::getInstance()->GetCount() : -1) + ")";
            check_say("the list opened in list mode, " + std::to_string(d->GetCellCount()) + " categories, the first \"" +
                      text_of(d->GetDisplayName(0)) + "\", the window " + std::to_string(width) + " x " +
                      std::to_string(height));
            return "";
        }
        case 1: {
            // Mode 2 is the grid; again_run() looks for the same number after a restart.
            if (d->display_mode() != 2) return "the grid mode";
            if (width != d->menu_rect().right + 5 || d->cell_size().h != 35) return "the grid's width";
            // The line between the first two cells runs down the middle of the first row.
            if (!grey_frame_at(in_selector(short(d->view_rect().left + 35), short(d->view_rect().top + 17))))
                return "the line between the first two grid cells";
            check_say("the grid shows " + std::to_string(width) + " x " + std::to_string(height) + ", cells of 35");
            return "";
        }
        case 2:
        case 3: {
            // One cell of 35 pixels less or more than at the step's start: from 179, for example,
            // the first drag should give 144 and the second 179 again.
            const short want = short(step == 2 ? gHeightBefore - 35 : gHeightBefore + 35);
            if (height != want) return "a height of " + std::to_string(want) + " (it is " + std::to_string(height) + ")";
            // The list must end five pixels above the window's lower edge. A window that changed
            // alone would leave the list's cells and its clicks at the old size.
            if (height != d->view_rect().bottom + 5) return "the list's rectangle following the window";
            check_say("the list's window is " + std::to_string(height) + " tall");
            return "";
        }
        case 4: {
            // A tooltip comes after a delay, so its absence counts as a failure only after 300
            // ticks, about five seconds. Until then "wait" has the same step judged again.
            if (!get_global_tool_tip()) return TickCount() - gSteps.since < 300 ? "wait" : "a tooltip";
            if (global_tool_tip_text() != text_of(d->GetDisplayName(0))) return "the first cell's name in the tooltip";
            check_say("the tooltip reads \"" + global_tool_tip_text() + "\"");
            return "";
        }
        case 5: {
            // The drop is compared by the control it came from as well as by its index, so a drop
            // left by another list cannot pass for this one.
            const CustomPalettes::Drop& drop = CustomPalettes::last_drop();
            if (drop.control != d || drop.index != 1) return "the drop of cell 1";
            // The drop made a custom palette whose button is under the pointer; only its own
            // tooltip may show.
            if (!drop.had_command || CustomPalettes::Palettes().size() != 1) return "a custom palette made by the drop";
            // No tooltip at all is fine too. One is accepted only if it names cell 1, the cell
            // that was dragged.
            if (get_global_tool_tip() && global_tool_tip_text() != text_of(d->GetDisplayName(1)))
                return "the list's tooltip gone (\"" + global_tool_tip_text() + "\" shows)";
            check_say("the drop got cell 1 at (" + std::to_string(drop.where.h) + ", " + std::to_string(drop.where.v) +
                      ")");
            return "";
        }
        case 6: {
            if (d->is_open() || selector_shown()) return "the list closed";
            // The message also gives the current category's key, which tells a list that kept the
            // wrong index from a choice that did not go through.
            if (d->GetSelectedIndex() != 2)
                return "the third category selected (" + std::to_string(d->GetSelectedIndex()) + ", \"" +
                       text_of(CurrentBrushSelection::getCategoryKey()) + "\" current)";
            const std::string now = text_of(CurrentBrushSelection::getCategoryKey());
            // Compared by key and not by the name shown, since the key is what was taken from the
            // cell before the click.
            if (now != gKeyAfter) return "the category \"" + gKeyAfter + "\" current (it is \"" + now + "\")";
            check_say("the category \"" + now + "\" is current");
            return "";
        }
        case 7: {
            // The size tells the slider from the category list, which uses the same window.
            if (!selector_shown() || width != 100 || height != 12) return "the 100 x 12 pop-up";
            edit_text_object* f = opacity_field();
            if (!f) return "the opacity field";
            Rect fc{0, 0, 0, 0};
            GetWindowBounds(f->owner->window, kWindowContentRgn, &fc);
            // The slider should start at the field's left edge and four pixels below its lower
            // edge. The field's rectangle is local to its window, so that window's corner is added
            // before comparing.
            if (c.top != fc.top + f->rect.bottom + 4 || c.left != fc.left + f->rect.left) return "the pop-up under the field";
            check_say("the slider popped up under the field at (" + std::to_string(c.left) + ", " + std::to_string(c.top) + ")");
            return "";
        }
        case 8:
        // The expected value comes from the field's own increment and limits. With an increment of
        // 5 and room on both sides, a start of 50 gives 55 after the right arrow, and the two left
        // arrows then give 45.
        case 9: {
            edit_text_object* f = opacity_field();
            const long step_size = f && f->legacy ? f->legacy->increment : 0;
            const long want = step == 8 ? std::min(gValueBefore + step_size, long(f->legacy->max_value))
                                        : std::max(gValueBefore - 2 * step_size, long(f->legacy->min_value));
            if (opacity_value() != want) return "the value " + std::to_string(want) + " (it is " + std::to_string(opacity_value()) + ")";
            // Keys have to work the slider without closing it, since the next step tests what does
            // close it.
            if (!selector_shown()) return "the pop-up still up";
            check_say("the slider's value is " + std::to_string(opacity_value()));
            return "";
        }
        case 10:
            if (selector_shown()) return "the pop-up gone";
            return "";
        default: return "";
    }
}

// Declared here because drop_down_wait() hands over to it when its own steps are done.
void palette_wait(const EventRecord&);
CheckProgress gPalette;

// Called at each wait of the main loop. One call starts a step, a later one judges it, and the
// loop runs in between so that the injected events are handled and the windows drawn. After the
// last step it passes on to the palette steps, or ends the check if anything has failed.
void drop_down_wait(const EventRecord&) {
    ++gSteps.waits;
    if (gSteps.step >= kDropDownStepCount) {
        // The answerer may not exist, as it is made by the step that needs one; an empty list then
        // stands in for its failures.
        for (const std::string& f : gSteps.answers ? gSteps.answers->failures() : std::vector<std::string>{}) fail(f);
        if (!gPassed) return check_finish(kName, gPassed, gAnswers);
        // The tooltips were switched on for the step that tests them. In the palette steps one
        // could lie over a swatch and spoil the colour read there.
        set_tool_tips_on(false);
        check_begin(gPalette, gFolder, palette_wait);
        return;
    }
    if (!gSteps.started) {
        run_drop_down_step(gSteps.step);
        check_started(gSteps);
        // Judging in this same call would look at the screen before the program has handled the
        // events.
        return;
    }
    // Not settled yet means nothing is lost: the step stays where it is and the next wait asks
    // again.
    if (!check_settled(gSteps)) return;
    ScreenPixels shot;
    GrabScreen(&shot);
    const std::string png = gSteps.folder + "/dropdown" + std::to_string(gSteps.step) + ".png";
    const std::string unseen = drop_down_unseen(gSteps.step, shot);
    // Leaves before the picture is written and before the step moves on, so the next wait takes a
    // new grab and judges that.
    if (unseen == "wait") return;
    // Written before a failure is reported, so the picture of a failed step is in the folder as
    // well.
    WritePixelsPNG(shot, png);
    check_say(std::string(kDropDownSteps[gSteps.step]) + " (" + png + ")");
    if (!unseen.empty()) {
        fail(std::string(kDropDownSteps[gSteps.step]) + ": the grab does not show " + unseen);
        // A dialog or menu that went wrong is often the reason the grab is wrong, so the
        // answerer's own failures are told too before the check ends.
        for (const std::string& f : gSteps.answers ? gSteps.answers->failures() : std::vector<std::string>{}) fail(f);
        check_finish(kName, gPassed, gAnswers);
        return;
    }
    check_next(gSteps);
}

// ---- the colour-set palette, in the first run after the drop-down steps

constexpr short kSwatchesSection = 9, kColorsSection = 1;
// The first three ids are of objects in the swatches section. The last belongs to the colours
// section, so each has to be used with its own section's number.
constexpr short kListId = 2, kLockId = 4, kNamesId = 6, kCurrentColorId = 5;

palette_obj* list_object() { return check_section_object(kSwatchesSection, kListId); }

// Where the palette should have drawn its cells. The members start at 1 so that dividing by the
// row length stays defined when the palette's list is not found.
struct CellPlace {
    Rect inside;
    short per_row = 1, width = 1, height = 1;
    bool names = false;
};
// Repeats the palette's own layout rule so that points can be worked out from the set. A change to
// how the palette arranges its swatches has to be made here too, or the tests will read the wrong
// pixels.
CellPlace cell_place() {
    CellPlace c;
    palette_obj* o = list_object();
    if (!o) return c;
    // The list has a frame one pixel wide, and the cells begin inside it.
    c.inside = Rect{short(o->rect.top + 1), short(o->rect.left + 1), short(o->rect.bottom - 1), short(o->rect.right - 1)};
    const ColorSetLayout& l = color_set_layout();
    // With a text height above 5 the names show: each entry then takes a row 16 high across the
    // whole list, whatever the swatch size is. Otherwise the cells have the swatch size of the
    // layout.
    c.names = l.textheight > 5;
    c.width = c.names ? short(o->rect.right - o->rect.left - 1) : l.width;
    c.height = c.names ? 16 : l.height;
    // Asked of the palette and not computed here, so the points follow the number of columns it
    // really uses.
    c.per_row = color_set_swatches_per_row();
    return c;
}
// The global point of the entry's swatch colour (the list at its top): the middle of its cell,
// or of its colour patch while names show.
Point swatch_point(long index) {
    // With 16 x 16 swatches, ten to a row and no names, entry 13 is in row 1, column 3; its middle
    // is 3 * 16 + 8 = 56 from the inner left edge and 16 + 8 = 24 from the inner top.
    const CellPlace c = cell_place();
    const short row = short(index / c.per_row), column = short(index % c.per_row);
    // While names show, the middle of the cell would fall on the text, so the point is taken 12
    // pixels from the left, on the colour patch.
    const short h = short(c.inside.left + column * c.width + (c.names ? 12 : c.width / 2));
    const short v = short(c.inside.top + row * c.height + c.height / 2);
    return check_section_point(kSwatchesSection, h, v);
}
// Drops the top byte of the pixel. A point off the grab gives 1000000 hex, one more than the
// largest 24-bit colour, so it can be told from a pixel that was really read.
UInt32 shown_at(const ScreenPixels& shot, Point p) {
    return p.h >= 0 && p.v >= 0 && p.h < shot.width && p.v < shot.height ? shot.at(p.h, p.v) & 0xFFFFFF : 0x1000000;
}
// The entries whose swatches the grab does not show in their colours; "" when all show.
std::string swatches_unseen(const ScreenPixels& shot) {
    // Collects all wrong entries rather than stopping at the first, so one failure message shows
    // whether a single swatch or the whole layout is off.
    std::string out;
    for (SInt16 i = 0; i < colors_in_current_set(); ++i) {
        const UInt32 seen = shown_at(shot, swatch_point(i));
        if (!check_near(seen, color_set_color(i), 3))
            out += " entry " + std::to_string(i) + " shows " + check_hex(seen) + " not " + check_hex(color_set_color(i)) + ";";
    }
    return out;
}
// The colours in the set's own order. The sort step compares this text as it stands.
std::string order_of_set() {
    std::string out;
    for (SInt16 i = 0; i < colors_in_current_set(); ++i) out += (i ? " " : "") + check_hex(color_set_color(i));
    return out;
}

// Indexed by step number like the drop-down table. The steps build on each other: the colour
// picked in the second is stored by the third, and the name given in the fourth is looked for
// again after the picture steps have begun.
const char* const kPaletteSteps[] = {
    "Window > Show Swatches showed the colour-set palette with the set's swatches",
    "a click on the fifth swatch made its colour current, the colour square following",
    "a Command-click on the first swatch stored the current colour into it",
    "a double click on the third swatch renamed it through the answered dialog",
    "a click on the Names switch hid the names, the swatches in a grid",
    "the 16 x 16 swatch size rearranged the grid",
    "a second click on the Names switch showed one named row per swatch",
    "a third click on the Names switch brought the grid back",
    "the luminance sort rearranged the grid",
    "a click on the Lock switch locked the set; a Command-click then stored nothing",
    "a second click on the Lock switch unlocked the set",
};
constexpr int kPaletteStepCount = int(sizeof kPaletteSteps / sizeof kPaletteSteps[0]);
// What an entry held before a modified click. For a store it only goes into the message; with the
// set locked it is the value the entry must still have.
UInt32 gStoredBefore = 0;
// The row length before the swatches are made 16 x 16, to show that more of them then fit in a
// row.
short gPerRowBefore = 0;

// Clicks the middle of an object of the swatches section. A missing object is passed over, and the
// judging step then finds the state unchanged.
void click_switch(short id) {
    if (palette_obj* o = check_section_object(kSwatchesSection, id))
        check_click(check_section_centre(kSwatchesSection, o->rect));
}

void run_palette_step(int step) {
    switch (step) {
        case 0: {
            score_card_object* s = check_section(kSwatchesSection);
            if (s && score_card_visible(s)) {
                // Shown already: hidden first, so that the menu shows it.
                ToggleScoreCard(kSwatchesSection);
                // Lets the hiding take effect first, because the step looks for an item called
                // "Show Swatches".
                PumpWindowSystem();
            }
            check_open_section(gPalette.answers, kSwatchesSection, "Show Swatches");
            break;
        }
        // Entry 4 is 405060, the second of the two appended colours.
        case 1: check_click(swatch_point(4)); break;
        case 2: {
            // The Command key is given for the press and for the release alike. The store replaces
            // red, so from here on 405060 is in the set twice.
            gStoredBefore = color_set_color(0);
            const Point at = swatch_point(0);
            InjectMouse(kEventMouseDown, at.h, at.v, cmdKey);
            InjectMouse(kEventMouseUp, at.h, at.v, cmdKey);
            break;
        }
        case 3: {
            // The new name goes into the dialog's item 3, and item 1 then closes it. The answer is
            // queued before the clicks that bring the dialog up.
            gPalette.answers = std::make_unique<DialogAnswerer>();
            gPalette.answers->Then(TypedAnswer({{3, "Deep Blue"}}, 1));
            const Point at = swatch_point(2);
            check_click(at);
            // The second click is one pixel to the side, which still counts as the same place for
            // a double click.
            check_click(Point{at.v, short(at.h + 1)});
            break;
        }
        case 5:
            // Taken just before the size changes, after the previous step has already put the
            // swatches in a grid; while names show there is one swatch a row.
            gPerRowBefore = color_set_swatches_per_row();
            run_command("MenuColorSize|16_x_16_Pixels");
            break;
        case 4:
        case 6:
        case 7: click_switch(kNamesId); break;
        case 8: run_command("MenuColorSort|LHS"); break;
        case 9: {
            // The lock must be clicked before the Command-click, or the store would still be
            // allowed. After the sort entry 1 holds 102030, a colour that no earlier step picked,
            // so a store that got through would change it.
            click_switch(kLockId);
            gStoredBefore = color_set_color(1);
            const Point at = swatch_point(1);
            InjectMouse(kEventMouseDown, at.h, at.v, cmdKey);
            InjectMouse(kEventMouseUp, at.h, at.v, cmdKey);
            break;
        }
        case 10: click_switch(kLockId); break;
        default: break;
    }
}

std::string palette_unseen(int step, const ScreenPixels& shot) {
    std::string out;
    switch (step) {
        case 0: {
            score_card_object* s = check_section(kSwatchesSection);
            // A section that is shown but folded does not count. As with the tooltip, it has about
            // five seconds to appear before its absence is a failure.
            if (!s || !score_card_visible(s) || s->closed) return TickCount() - gPalette.since < 300 ? "wait" : "the section shown and open";
            out = swatches_unseen(shot);
            if (out.empty())
                check_say("the palette shows " + std::to_string(colors_in_current_set()) + " swatches, " +
                          std::to_string(color_set_swatches_per_row()) + " a row: " + order_of_set());
            return out;
        }
        case 1: {
            palette_obj* square = check_section_object(kColorsSection, kCurrentColorId);
            const UInt32 want = color_set_color(4);
            // The value the program holds is tested first and the square on the screen after it,
            // so the message tells a pick that failed from a square that was not redrawn.
            if (fore_rgb_color != want) return "the current colour " + check_hex(want) + " (it is " + check_hex(fore_rgb_color) + ")";
            if (!square) return "the current colour square";
            const UInt32 seen = shown_at(shot, check_section_centre(kColorsSection, square->rect));
            if (!check_near(seen, want, 3)) return "the colour square in " + check_hex(want) + " (it shows " + check_hex(seen) + ")";
            check_say("the current colour is " + check_hex(fore_rgb_color) + ", the square shows " + check_hex(seen));
            return "";
        }
        case 2: {
            if (color_set_color(0) != fore_rgb_color) return "the first entry holding " + check_hex(fore_rgb_color);
            // The entry itself is right at this point; this makes sure that the palette was drawn
            // again after the store.
            out = swatches_unseen(shot);
            if (out.empty()) check_say("the first swatch now holds " + check_hex(color_set_color(0)) + " (it held " + check_hex(gStoredBefore) + ")");
            return out;
        }
        case 3: {
            if (color_set_name(2) != "Deep Blue") return "the third entry named \"Deep Blue\" (it is \"" + color_set_name(2) + "\")";
            // The name can be right although the dialog did not go as answered, so the answerer's
            // failures count as well.
            for (const std::string& f : gPalette.answers ? gPalette.answers->failures() : std::vector<std::string>{}) out += f;
            if (out.empty()) check_say("the third swatch is named \"" + color_set_name(2) + "\"");
            return out;
        }
        case 5: {
            const ColorSetLayout& l = color_set_layout();
            if (l.width != 16 || l.height != 16) return "16 x 16 swatches";
            // Smaller swatches must bring more of them into a row; a layout that changed its
            // numbers but kept its columns would fail here.
            if (color_set_swatches_per_row() <= gPerRowBefore) return "more swatches a row";
            out = swatches_unseen(shot);
            if (out.empty())
                check_say("16 x 16 swatches, " + std::to_string(color_set_swatches_per_row()) + " a row (" +
                          std::to_string(gPerRowBefore) + " before)");
            return out;
        }
        case 4:
        case 6:
        case 7: {
            // The Names switch is clicked in three steps: off, on and off again. Only the middle
            // one leaves names showing, and one swatch a row has to go together with that.
            const bool names = step == 6;
            if ((color_set_layout().textheight != 0) != names) return names ? "the names shown" : "the names hidden";
            if ((color_set_swatches_per_row() == 1) != names) return "the rows following the names";
            out = swatches_unseen(shot);
            if (out.empty())
                check_say(names ? "one named row per swatch" : "the grid shows " + std::to_string(color_set_swatches_per_row()) + " a row");
            return out;
        }
        case 8: {
            // The six colours left by the earlier steps: red was overwritten, so 405060 stands
            // twice. Weighted .30, .59 and .11 for red, green and blue, they come to about 28, 29,
            // 77, 77, 98 and 150. The first two are very close, so a slightly different weighting
            // can swap them.
            const std::string want = "0000FF 102030 405060 405060 3366CC 00FF00";
            if (order_of_set() != want) return "the order " + want + " (it is " + order_of_set() + ")";
            out = swatches_unseen(shot);
            if (out.empty()) check_say("sorted by luminance: " + order_of_set());
            return out;
        }
        case 9:
            if (!color_set_locked()) return "the set locked";
            if (color_set_color(1) != gStoredBefore) return "the second entry unchanged";
            check_say("the set is locked and the Command-click stored nothing");
            return "";
        case 10:
            if (color_set_locked()) return "the set unlocked";
            return "";
        default: return "";
    }
}

// The picture steps come further down, so palette_wait() needs this declared.
void begin_pictures();

// Runs the palette steps as drop_down_wait() runs its own: act, let the loop run, judge, go on. It
// also waits out the double-click time before each step, since neighbouring steps can click near
// the same place.
void palette_wait(const EventRecord&) {
    ++gPalette.waits;
    if (gPalette.step >= kPaletteStepCount) {
        // Only the answerer of the last step that made one is left here, as each new answerer
        // replaces the one before.
        for (const std::string& f : gPalette.answers ? gPalette.answers->failures() : std::vector<std::string>{}) fail(f);
        if (!gPassed) return check_finish(kName, gPassed, gAnswers);
        begin_pictures();
        return;
    }
    if (!gPalette.started) {
        // Clicks of one step are never a double click with the last step's.
        if (TickCount() - gPalette.since < GetDblTime() + 2) return;
        run_palette_step(gPalette.step);
        check_started(gPalette);
        return;
    }
    if (!check_settled(gPalette)) return;
    ScreenPixels shot;
    GrabScreen(&shot);
    const std::string unseen = palette_unseen(gPalette.step, shot);
    // The section may still be opening; the next wait then takes a new grab.
    if (unseen == "wait") return;
    const std::string png = gPalette.folder + "/swatches" + std::to_string(gPalette.step) + ".png";
    WritePixelsPNG(shot, png);
    check_say(std::string(kPaletteSteps[gPalette.step]) + " (" + png + ")");
    if (!unseen.empty()) {
        fail(std::string(kPaletteSteps[gPalette.step]) + ": the grab does not show " + unseen);
        check_finish(kName, gPassed, gAnswers);
        return;
    }
    check_next(gPalette);
}

// ---- a colour set made from a picture, and posterizing to it, after the palette steps

// Blocks painted on the white canvas, clear of the drawer at the window's left: red, green and blue first; then orange, light grey and a
// dark red that the set made of the first three and white does not hold.
struct Block {
    // The upper left corner in the document's own pixels, not on the screen.
    short left, top;
    UInt32 colour;
};
// The blocks start 70 apart, which leaves 20 pixels of white between neighbours.
constexpr short kBlockSide = 50;
constexpr Block kFirstBlocks[] = {{80, 30, 0xFF0000}, {150, 30, 0x00FF00}, {220, 30, 0x0000FF}};
// By squared distance, FF8000 is 15401 from FC0404 and 81154 from white, so it turns red. C0C0C0
// is 11907 from white and much further from the rest. 300000 is 41648 from FC0404 but 65456 from
// the green and from the blue, so it turns red too.
constexpr Block kLaterBlocks[] = {{80, 100, 0xFF8000}, {150, 100, 0xC0C0C0}, {220, 100, 0x300000}};
// The quantiser gives a box that one cell dominates that cell's centre, so the set made of the
// pure blocks holds FC0404, 04FC04 and 0404FC; white is kept exact. Posterizing the later blocks
// to that set gives these.
constexpr UInt32 kPosterized[] = {0xFC0404, 0xFFFFFF, 0xFC0404};
// Sorted by value, with the top byte included, so that byte must be zero in each entry. A channel
// of FF lies in the cell F8 to FF, whose centre is FC, and one of 00 in the cell 00 to 07, whose
// centre is 04.
const char* const kMadeSet = "000404FC 0004FC04 00FC0404 00FFFFFF";

CheckProgress gPictures;
// The Edit menu's undo item as it read before it was picked; afterwards it names something else.
std::string gUndoName;

// Writes straight into the document's pixels, without a tool. The blocks reach x 269 and y 149, so
// the document has to be at least 270 wide and 150 high; a narrower one would let the row buffer
// be overrun.
void paint_blocks(canvas* doc, const Block* blocks, int count) {
    std::vector<UInt32> row(size_t(doc->width));
    for (int b = 0; b < count; ++b)
        for (short y = blocks[b].top; y < blocks[b].top + kBlockSide; ++y) {
            // A row is read, changed and written back whole, which keeps what lies beside the
            // block. The top byte of each pixel is kept too; only the colour is replaced.
            RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
            for (short x = blocks[b].left; x < blocks[b].left + kBlockSide; ++x)
                row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | blocks[b].colour;
            RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
        }
    // The pixels were changed behind the view's back, so it has to be told, or the grab would
    // still show the old picture.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// The set's colours sorted, as eight hex digits each.
std::string sorted_set() {
    // Sorting makes the comparison independent of the order in which the colours were found in the
    // picture.
    std::vector<UInt32> c;
    for (SInt16 i = 0; i < colors_in_current_set(); ++i) c.push_back(color_set_color(i));
    std::sort(c.begin(), c.end());
    std::string out;
    char hex[16];
    for (UInt32 v : c) {
        std::snprintf(hex, sizeof hex, "%s%08X", out.empty() ? "" : " ", v);
        out += hex;
    }
    return out;
}

// Indexed by step number in run_picture_step() and picture_unseen(); the first step is the
// exception and is judged in pictures_wait(). The window steps need the set made in the second,
// and the search near the end needs the name given in the window.
const char* const kPictureSteps[] = {
    "File > New made a document",
    "the palette's New Color Set Image made a set of the picture's four colours, shown in the palette",
    "Effects > Tonal Control > Posterize Using Color Set turned the later blocks into the set's nearest colours",
    "Edit > Undo brought the later blocks back",
    "a click on the Swatches section's Window button showed the colour-set window with the set's swatches",
    "a click on the window's second swatch made its colour current, the colour square following",
    "an Option-click on the window's first swatch stored the current colour into it",
    "a double click on the window's third swatch renamed it through the answered dialog",
    "a second click on the Window button hid the colour-set window",
    "the main colour selector opened its list of the set's swatches",
    "a click on the list's fourth swatch made its colour the main colour and closed the list",
    "Record Script started a recording",
    "Record Script again ended it, named through the answered dialog",
    "the script selector opened its list of the script library's scripts",
    "a click on the list's first script made it the current script and closed the list",
    "the rectangle shape tool put the property bar on its page of new shapes' switches and colours",
    "a click on the property bar's fill colour of new shapes opened its list of the set's swatches",
    "a click on the list's third swatch made it new shapes' fill colour, the selector showing it",
    "the paint bucket put the property bar on its page, the fill source showing the main colour",
    "a click on the fill source opened its list of the set's swatches",
    "a click on the list's second swatch made it the main colour, the fill source showing it",
    "the palette's Find Swatch found the entry named \"Window Pick\" through the answered dialog and made it current",
    "the palette's Swatch Size > Customize made the swatches 12 x 10 through the answered dialog, then a cancelled one kept them",
};
// An object of the swatches section, clicked through click_switch() although it is a button.
constexpr short kWindowButtonId = 7;
// The property bar's pages of the shape drawing tools and of the paint bucket, and their colour
// selectors.
constexpr short kShapesPage = 9, kBucketPage = 8, kDefaultFillId = 5, kFillSourceId = 3;
constexpr int kPictureStepCount = int(sizeof kPictureSteps / sizeof kPictureSteps[0]);

// In the order top, left, bottom, right: a strip 40 wide and 16 high, given in screen coordinates,
// under which the lists open.
constexpr Rect kSelectorUnder{700, 400, 716, 440};
// Typed into the dialog that ends the recording and then looked for in the library.
constexpr const char* kRecordedScript = "Swatch Picks";
// The middle of an open drop-down list's cell, global.
Point list_cell_point(const CDropDownListControl* m, long index) { return check_list_cell_point(m, index); }

Point selector_cell_point(long index) { return list_cell_point(CMainColorSelector::getInstance(), index); }

// The library's scripts as the selector should list them.
std::vector<std::string> library_scripts() {
    // Leaves out the entries marked as recording, so the count and order can be compared with the
    // selector's cells one to one.
    std::vector<std::string> out;
    for (const library_entry& e : library_entries(std::string()))
        if (!e.recording) out.push_back(e.name);
    return out;
}

// The caption changes with the window's state, so it is read from the button each time. A missing
// button gives an empty text, which matches neither caption.
std::string button_label() {
    palette_obj* o = check_section_object(kSwatchesSection, kWindowButtonId);
    return o ? text_of(o->caption) : std::string();
}
// The middle of the colour-set window's cell of the entry's swatch, global.
Point window_cell_point(long index) {
    // The window gives the cell's corner in its own coordinates, and half of the layout's swatch
    // size leads from there to the middle. The middle keeps the reading clear of the lines between
    // cells.
    const Rect cell = color_set_window_cell(index);
    Rect content{0, 0, 0, 0};
    if (WindowRef w = color_set_window()) GetWindowBounds(w, kWindowContentRgn, &content);
    const ColorSetLayout& l = color_set_layout();
    return Point{short(content.top + cell.top + l.height / 2), short(content.left + cell.left + l.width / 2)};
}
// The entries the window's grab does not show in their colours.
std::string window_unseen(const ScreenPixels& shot) {
    // The same test as for the palette, but read from the separate window, so that each of the two
    // views of the set is checked by itself.
    std::string out;
    for (SInt16 i = 0; i < colors_in_current_set(); ++i) {
        const UInt32 seen = shown_at(shot, window_cell_point(i));
        if (!check_near(seen, color_set_color(i), 3))
            out += " window entry " + std::to_string(i) + " shows " + check_hex(seen) + " not " +
                   check_hex(color_set_color(i)) + ";";
    }
    return out;
}

palette* property_bar() { return CPaletteMgr::GetAt(kPropertyBar); }
// Compares the number of the page that is up. bar_object() also finds objects on pages that are
// not showing, so finding one does not prove that its page is visible.
bool bar_shows(short page) {
    palette* p = property_bar();
    return p && p->current_state && p->current_state->number == page;
}
// The object of the property bar's page, and its rectangle's middle on the screen.
palette_obj* bar_object(short page, short id) {
    palette* p = property_bar();
    if (!p) return nullptr;
    // The bar's pages hang in a ring that starts and ends at the palette's own link, so the walk
    // stops when it gets back there.
    for (queue* q = p->states.next; q && q != &p->states; q = q->next) {
        palette_state* st = state_of(q);
        if (st->number != page) continue;
        TPaletteObjectIterator it;
        it.Init(p, st);
        palette_obj* o = nullptr;
        while (it.Next(o))
            if (o->id == id) return o;
    }
    return nullptr;
}
// An object's rectangle counts from the palette's corner, which is added here. If the object is
// missing the result is that corner itself, and without a property bar it is 0, 0.
Point bar_centre(short page, short id) {
    palette_obj* o = bar_object(page, id);
    Point at{0, 0};
    if (property_bar()) get_palette_location(property_bar(), at);
    if (!o) return at;
    return Point{short(at.v + (o->rect.top + o->rect.bottom) / 2), short(at.h + (o->rect.left + o->rect.right) / 2)};
}
// The colour square at a closed colour selector's left, on the grab.
UInt32 selector_square(const ScreenPixels& shot, short page, short id) {
    palette_obj* o = bar_object(page, id);
    Point at{0, 0};
    if (!o || !property_bar()) return 0x1000000;
    get_palette_location(property_bar(), at);
    // The colour square is as wide as the selector is high, so half the height from the left edge
    // is its middle: 8 pixels in for a selector 16 high.
    const short side = short(o->rect.bottom - o->rect.top);
    return shown_at(shot, Point{short(at.v + (o->rect.top + o->rect.bottom) / 2), short(at.h + o->rect.left + side / 2)});
}
// The paint bucket's fill source works through the main colour selector, so the id is not used for
// that page. On other pages the selector is the buddy of the rectangle object, and the result is
// null if there is none.
CBaseColorSelector* bar_selector(short page, short id) {
    auto* q = dynamic_cast<quickdraw_rect_object*>(bar_object(page, id));
    if (page == kBucketPage) return GetMainColorSelector();
    return q ? dynamic_cast<CBaseColorSelector*>(q->buddy) : nullptr;
}
std::string open_list_unseen(const ScreenPixels& shot, CBaseColorSelector* s) {
    if (!s) return "the selector";
    if (!s->is_open() || !glSelectorWindow || !IsWindowVisible(glSelectorWindow)) return "the open list";
    // Counted before the colours are read, since a list with a different number of cells would
    // make the readings below meaningless.
    if (s->GetCellCount() != static_cast<unsigned long>(colors_in_current_set())) return "a cell for every swatch";
    std::string out;
    for (SInt16 i = 0; i < colors_in_current_set(); ++i) {
        const UInt32 seen = shown_at(shot, list_cell_point(s, i));
        if (!check_near(seen, color_set_color(i), 3))
            out += " cell " + std::to_string(i) + " shows " + check_hex(seen) + " not " + check_hex(color_set_color(i)) + ";";
    }
    return out;
}
// Every text the answered dialog showed, none of its labels empty.
std::string dialog_texts(const char* title) {
    // Takes the first dialog with that title and joins its lines with bars between them. A title
    // that was not shown gives an empty text, and the caller's search for its labels then fails.
    if (!gPictures.answers) return " no answered dialog;";
    for (const Asked& a : gPictures.answers->asked()) {
        if (a.title != title) continue;
        std::string out;
        for (const std::string& line : a.lines) out += (out.empty() ? "" : " | ") + line;
        return out;
    }
    return "";
}
UInt32 gMainBefore = 0;

// Acts for one step and leaves the judging to picture_unseen(). The document is null before the
// first step has made it; pictures_wait() sees to it that later steps have one.
void run_picture_step(canvas* doc, int step) {
    switch (step) {
        case 0:
            if (!check_pick_menu(gPictures.answers, "File", "New...")) fail("no File menu");
            break;
        case 1:
            // The blocks must be in the picture before the command collects its colours. With the
            // white around them they make the four colours expected.
            paint_blocks(doc, kFirstBlocks, 3);
            run_command("MenuColorSetPal|New_Color_Set_Image");
            break;
        case 2:
            // Painted only now, after the set was made, so that these colours are missing from it
            // and posterizing has something to change.
            paint_blocks(doc, kLaterBlocks, 3);
            if (!check_pick_menu(gPictures.answers, "Effects", std::vector<std::string>{"Tonal Control", "Posterize Using Color Set"}))
                fail("no Effects menu");
            break;
        case 3:
            // The name is read first and then used to find the item, as the item's text depends on
            // what was done last.
            gUndoName = check_undo_item();
            if (!check_pick_menu(gPictures.answers, "Edit", gUndoName)) fail("no Edit menu");
            break;
        case 4:
        case 8: click_switch(kWindowButtonId); break;
        // Opened as its owner, which comes later, will open it: under a rectangle of the screen.
        case 9: CMainColorSelector::getInstance()->ShowWindow(kSelectorUnder); break;
        case 10: check_click(selector_cell_point(3)); break;
        case 11: run_command("MenuScriptsPal|Record_Script"); break;
        case 12:
            // Stopping asks for a name, so the answer is made before the second call of the
            // command. The first call, which starts the recording, needs none.
            gPictures.answers = std::make_unique<DialogAnswerer>();
            gPictures.answers->Then(TypedAnswer({{3, kRecordedScript}}, 1));
            run_command("MenuScriptsPal|Record_Script");
            break;
        case 13: {
            CScriptSelector* scripts = CScriptSelector::getInstance();
            // The list's data is thrown away first, so that the script recorded a moment ago is
            // among the cells.
            scripts->ResetData();
            scripts->ShowListWindow(kSelectorUnder);
            break;
        }
        case 14: check_click(list_cell_point(CScriptSelector::getInstance(), 0)); break;
        case 15: run_command("Toolbox|Rectangular_Shape"); break;
        case 16: check_click(bar_centre(kShapesPage, kDefaultFillId)); break;
        case 17: check_click(list_cell_point(bar_selector(kShapesPage, kDefaultFillId), 2)); break;
        case 18: run_command("Toolbox|Paint_Bucket"); break;
        case 19: check_click(bar_centre(kBucketPage, kFillSourceId)); break;
        case 20: check_click(list_cell_point(GetMainColorSelector(), 1)); break;
        case 21:
            gMainBefore = fore_rgb_color;
            gPictures.answers = std::make_unique<DialogAnswerer>();
            gPictures.answers->Then(TypedAnswer({{5, "Window Pick"}}, 1, {6}));
            run_command("MenuColorSetPal|Find_Swatch");
            break;
        case 22:
            gPictures.answers = std::make_unique<DialogAnswerer>();
            // Two answers for two runs of the command. The first sets 12 x 10 and confirms with
            // item 1; the second types 30 x 30 and leaves with item 2, so 12 x 10 must still hold
            // afterwards.
            gPictures.answers->Then(TypedAnswer({{6, "12"}, {8, "10"}}, 1));
            gPictures.answers->Then(TypedAnswer({{6, "30"}, {8, "30"}}, 2));
            run_command("MenuColorSize|Customize");
            run_command("MenuColorSize|Customize");
            break;
        case 5: check_click(window_cell_point(1)); break;
        case 6: {
            // The window stores with the Option key, where the palette takes the Command key. The
            // current colour is that of entry 1, so entries 0 and 1 are alike afterwards, which
            // again_run() looks for at the next start.
            gStoredBefore = color_set_color(0);
            const Point at = window_cell_point(0);
            InjectMouse(kEventMouseDown, at.h, at.v, optionKey);
            InjectMouse(kEventMouseUp, at.h, at.v, optionKey);
            break;
        }
        case 7: {
            gPictures.answers = std::make_unique<DialogAnswerer>();
            gPictures.answers->Then(TypedAnswer({{3, "Window Pick"}}, 1));
            const Point at = window_cell_point(2);
            check_click(at);
            check_click(Point{at.v, short(at.h + 1)});
            break;
        }
        default: break;
    }
}

// Each block's middle and a corner in the document and on the grab.
std::string blocks_unseen(canvas* doc, const ScreenPixels& shot, const Block* blocks, const UInt32* want, int count) {
    // Looks at the middle, 25 in from the corner, and at 1, 1 just inside it, so a block that was
    // changed or moved only in part is noticed. The wanted colours run in the same order as the
    // blocks.
    std::string out;
    for (int b = 0; b < count; ++b)
        for (const auto& [dx, dy] : {std::pair<short, short>{kBlockSide / 2, kBlockSide / 2}, {1, 1}}) {
            const int x = blocks[b].left + dx, y = blocks[b].top + dy;
            const UInt32 held = check_canvas_pixel(doc, x, y), shown = check_shown_pixel(shot, doc, x, y, 0x1000000);
            // The document must hold the colour exactly and be fully opaque, while the grab may be
            // off by 3. The two messages together tell a wrong pixel from a view that was not
            // redrawn.
            if ((held & 0xFFFFFF) != want[b] || held >> 24 != 0xFF)
                out += " the document holds " + check_hex(held) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") not " + check_hex(want[b]) + ";";
            if (!check_near(shown, want[b], 3))
                out += " the grab shows " + check_hex(shown) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") not " + check_hex(want[b]) + ";";
        }
    return out;
}
std::string said_blocks(const Block* blocks, int count, canvas* doc) {
    std::string out;
    for (int b = 0; b < count; ++b)
        out += (b ? " " : "") + check_hex(check_canvas_pixel(doc, blocks[b].left + 1, blocks[b].top + 1));
    return out;
}

// Returns an empty text when the step did what it should, otherwise what is missing. There is no
// "wait" here: a step is judged once, as soon as it has settled.
std::string picture_unseen(canvas* doc, int step, const ScreenPixels& shot) {
    static const UInt32 kFirst[] = {0xFF0000, 0x00FF00, 0x0000FF}, kLater[] = {0xFF8000, 0xC0C0C0, 0x300000};
    std::string out;
    switch (step) {
        case 1: {
            if (sorted_set() != kMadeSet) return "the set " + std::string(kMadeSet) + " (it is " + sorted_set() + ")";
            // A new set starts as one row with a column for each colour and 8 x 8 swatches, and it
            // counts as changed because it has not been saved.
            const ColorSetLayout& l = color_set_layout();
            if (l.rows != 1 || l.cols != 4 || l.width != 8 || l.height != 8 || !color_set_changed())
                return "a changed set of one row of four 8 x 8 swatches";
            if (color_set_selected_entry() != 3) return "the last swatch selected";
            // The edited set was kept in the default file before the new one replaced it.
            ParsedColorSet kept;
            // Making the new set must not lose the old one. The kept file has to hold the six
            // earlier entries in sorted order, and so begins with pure blue, the one renamed "Deep
            // Blue".
            const std::string text = read_text(color_set_default_path());
            if (parse_color_set_text(text.data(), text.size(), &kept).error != ColorSetTextError::None ||
                kept.entries.size() != 6 || kept.entries[0].name != "Deep Blue")
                return "the edited set kept in the default file";
            out = blocks_unseen(doc, shot, kFirstBlocks, kFirst, 3) + swatches_unseen(shot);
            if (out.empty())
                check_say("the set made of the picture: " + sorted_set() + ", " + describe() +
                          "; the edited set was kept in the default file first");
            return out;
        }
        case 2:
            // The first blocks take the set's own colours, the cell centres they were made into.
            static const UInt32 kFirstPosterized[] = {0xFC0404, 0x04FC04, 0x0404FC};
            out = blocks_unseen(doc, shot, kLaterBlocks, kPosterized, 3) +
                  blocks_unseen(doc, shot, kFirstBlocks, kFirstPosterized, 3);
            // A point outside all the blocks. White is in the set exactly, so posterizing must
            // leave it as it was.
            if (check_canvas_pixel(doc, 5, 5) != 0xFFFFFFFF) out += " the white canvas changed;";
            if (out.empty()) check_say("posterized to the set: " + said_blocks(kLaterBlocks, 3, doc));
            return out;
        case 3:
            // The item's name shows that undo was about to take back the posterizing and not some
            // other change.
            if (gUndoName != "Undo Posterize Using Color Set") out = " the undo item named \"" + gUndoName + "\";";
            out += blocks_unseen(doc, shot, kLaterBlocks, kLater, 3);
            if (out.empty()) check_say("\"" + gUndoName + "\" brought back " + said_blocks(kLaterBlocks, 3, doc));
            return out;
        case 4:
            if (!color_set_window_visible()) return "the colour-set window shown";
            // The button has to offer the opposite of the state just reached, and the step that
            // hides the window tests the other caption.
            if (button_label() != "Hide Color Set") return "the button reading \"Hide Color Set\" (it reads \"" + button_label() + "\")";
            out = window_unseen(shot);
            if (out.empty())
                check_say("the colour-set window shows " + std::to_string(colors_in_current_set()) + " swatches: " +
                          order_of_set() + ", the button reads \"" + button_label() + "\"");
            return out;
        case 5: {
            palette_obj* square = check_section_object(kColorsSection, kCurrentColorId);
            const UInt32 want = color_set_color(1);
            if (fore_rgb_color != want) return "the current colour " + check_hex(want) + " (it is " + check_hex(fore_rgb_color) + ")";
            const UInt32 seen = square ? shown_at(shot, check_section_centre(kColorsSection, square->rect)) : 0x1000000;
            if (!check_near(seen, want, 3)) return "the colour square in " + check_hex(want) + " (it shows " + check_hex(seen) + ")";
            check_say("the window's pick made " + check_hex(fore_rgb_color) + " current, the square shows " + check_hex(seen));
            return "";
        }
        case 6:
            if (color_set_color(0) != fore_rgb_color) return "the first entry holding " + check_hex(fore_rgb_color);
            // The palette and the window show one set, so a store made in the window must appear
            // in both.
            out = window_unseen(shot) + swatches_unseen(shot);
            if (out.empty())
                check_say("the window's first swatch now holds " + check_hex(color_set_color(0)) + " (it held " +
                          check_hex(gStoredBefore) + "), the palette's too");
            return out;
        case 7:
            if (color_set_name(2) != "Window Pick") return "the third entry named \"Window Pick\" (it is \"" + color_set_name(2) + "\")";
            for (const std::string& f : gPictures.answers ? gPictures.answers->failures() : std::vector<std::string>{}) out += f;
            if (out.empty()) check_say("the window's third swatch is named \"" + color_set_name(2) + "\"");
            return out;
        case 8:
            if (color_set_window_visible()) return "the colour-set window hidden";
            if (button_label() != "Show Color Set") return "the button reading \"Show Color Set\" (it reads \"" + button_label() + "\")";
            check_say("the colour-set window is hidden, the button reads \"" + button_label() + "\"");
            return "";
        case 9: {
            CMainColorSelector* m = CMainColorSelector::getInstance();
            if (!m->is_open() || !glSelectorWindow || !IsWindowVisible(glSelectorWindow)) return "the open list";
            // A missing cell would otherwise show up as a wrong colour at some point outside the
            // list.
            if (m->GetCellCount() != static_cast<unsigned long>(colors_in_current_set())) return "a cell for every swatch";
            for (SInt16 i = 0; i < colors_in_current_set(); ++i) {
                const UInt32 seen = shown_at(shot, selector_cell_point(i));
                if (!check_near(seen, color_set_color(i), 3))
                    out += " cell " + std::to_string(i) + " shows " + check_hex(seen) + " not " + check_hex(color_set_color(i)) + ";";
            }
            if (out.empty())
                check_say("the colour selector lists " + std::to_string(m->GetCellCount()) + " swatches in mode " +
                          std::to_string(m->display_mode()));
            return out;
        }
        case 10: {
            CMainColorSelector* m = CMainColorSelector::getInstance();
            // Read after the click, which is sound because choosing a colour does not alter the
            // set: the selector lists the entries in the set's order, and cell 3 is entry 3.
            const UInt32 want = color_set_color(3);
            if (m->is_open()) return "the list closed";
            if (fore_rgb_color != want) return "the main colour " + check_hex(want) + " (it is " + check_hex(fore_rgb_color) + ")";
            palette_obj* square = check_section_object(kColorsSection, kCurrentColorId);
            const UInt32 seen = square ? shown_at(shot, check_section_centre(kColorsSection, square->rect)) : 0x1000000;
            if (!check_near(seen, want, 3)) return "the colour square in " + check_hex(want) + " (it shows " + check_hex(seen) + ")";
            check_say("the colour selector made " + check_hex(fore_rgb_color) + " the main colour, the square shows " + check_hex(seen));
            return "";
        }
        case 11:
            // Recording has nothing on the screen that is tested here; the program's own recording
            // pointer is asked instead.
            if (!full_recording) return "a recording";
            return "";
        case 12: {
            if (full_recording) return "the recording ended";
            const std::vector<std::string> names = library_scripts();
            // Looked up by name rather than by place, since the library may hold other scripts.
            if (std::find(names.begin(), names.end(), kRecordedScript) == names.end())
                return std::string("the script \"") + kRecordedScript + "\" in the library";
            for (const std::string& f : gPictures.answers ? gPictures.answers->failures() : std::vector<std::string>{}) out += f;
            return out;
        }
        case 13: {
            CScriptSelector* scripts = CScriptSelector::getInstance();
            const std::vector<std::string> want = library_scripts();
            if (!scripts->is_open() || !glSelectorWindow || !IsWindowVisible(glSelectorWindow)) return "the open list";
            if (want.empty()) return "a script in the library";
            if (scripts->GetCellCount() != want.size()) return "a cell for every script";
            std::string names;
            for (size_t i = 0; i < want.size(); ++i) {
                // The cells are compared by key in the library's order, so a list with the right
                // scripts in another order fails as well.
                if (text_of(scripts->GetKey(i)) != want[i]) out += " cell " + std::to_string(i) + " named \"" + want[i] + "\";";
                names += (i ? ", \"" : "\"") + want[i] + "\"";
            }
            // A cell's icon lies at its left, framed in grey: not the list's white.
            const UInt32 icon = shown_at(shot, list_cell_point(scripts, 0));
            // The second value means that the point was off the grab. The icon's own colours are
            // not known here, so anything other than the list's white is accepted.
            if (icon == 0xFFFFFF || icon == 0x1000000) out += " the first cell's icon;";
            if (out.empty()) check_say("the script selector lists " + std::to_string(want.size()) + " scripts: " + names);
            return out;
        }
        case 14: {
            CScriptSelector* scripts = CScriptSelector::getInstance();
            const std::vector<std::string> want = library_scripts();
            if (scripts->is_open()) return "the list closed";
            // The first cell is the library's first script, which need not be the one recorded
            // earlier.
            if (want.empty() || current_script_name() != want[0]) return "the first script current (it is \"" + current_script_name() + "\")";
            check_say("the current script is \"" + current_script_name() + "\"");
            return "";
        }
        case 15:
            // The page is asked about first, because the selector behind it can be found while the
            // bar shows something else.
            if (!bar_shows(kShapesPage)) return "the property bar on the shape tools' page";
            if (!bar_selector(kShapesPage, kDefaultFillId)) return "the fill colour selector of new shapes on the page";
            if (!check_near(selector_square(shot, kShapesPage, kDefaultFillId), GetDefaultShapeFillColor(), 3))
                return "the selector showing new shapes' fill colour " + check_hex(GetDefaultShapeFillColor()) + " (it shows " +
                       check_hex(selector_square(shot, kShapesPage, kDefaultFillId)) + ")";
            check_say("the shape page's selector shows new shapes' fill colour " + check_hex(GetDefaultShapeFillColor()));
            return "";
        case 16:
        case 19:
            out = open_list_unseen(shot, bar_selector(step == 16 ? kShapesPage : kBucketPage, step == 16 ? kDefaultFillId : kFillSourceId));
            if (out.empty()) check_say("the list shows the set's " + std::to_string(colors_in_current_set()) + " swatches");
            return out;
        case 17: {
            const UInt32 want = color_set_color(2);
            if (bar_selector(kShapesPage, kDefaultFillId)->is_open()) return "the list closed";
            // The program's value is compared before the square, as with the main colour. This
            // selector sets the fill of new shapes and is separate from the main colour.
            if (GetDefaultShapeFillColor() != want)
                return "new shapes' fill colour " + check_hex(want) + " (it is " + check_hex(GetDefaultShapeFillColor()) + ")";
            const UInt32 seen = selector_square(shot, kShapesPage, kDefaultFillId);
            if (!check_near(seen, want, 3)) return "the selector showing " + check_hex(want) + " (it shows " + check_hex(seen) + ")";
            check_say("new shapes are filled with " + check_hex(want) + ", the selector shows " + check_hex(seen));
            return "";
        }
        case 18: {
            if (!bar_shows(kBucketPage)) return "the property bar on the paint bucket's page";
            const UInt32 seen = selector_square(shot, kBucketPage, kFillSourceId);
            // The fill source has no colour of its own to compare with, so it is held against the
            // main colour as it stands.
            if (!check_near(seen, fore_rgb_color, 3))
                return "the fill source showing the main colour " + check_hex(fore_rgb_color) + " (it shows " + check_hex(seen) + ")";
            check_say("the fill source shows the main colour " + check_hex(seen));
            return "";
        }
        case 20: {
            const UInt32 want = color_set_color(1);
            if (GetMainColorSelector()->is_open()) return "the list closed";
            if (fore_rgb_color != want) return "the main colour " + check_hex(want) + " (it is " + check_hex(fore_rgb_color) + ")";
            const UInt32 seen = selector_square(shot, kBucketPage, kFillSourceId);
            if (!check_near(seen, want, 3)) return "the fill source showing " + check_hex(want) + " (it shows " + check_hex(seen) + ")";
            check_say("the fill source made " + check_hex(want) + " the main colour and shows it");
            return "";
        }
        case 21: {
            for (const std::string& f : gPictures.answers ? gPictures.answers->failures() : std::vector<std::string>{}) out += f;
            const std::string texts = dialog_texts("Find Color");
            if (texts.find("Find by name:") == std::string::npos || texts.find("Search") == std::string::npos)
                out += " the dialog's texts (it showed: " + texts + ");";
            // Before the search the main colour was entry 1. Entry 2, named "Window Pick" earlier,
            // has another colour, so a search that found nothing would be noticed here.
            if (fore_rgb_color != color_set_color(2)) out += " the main colour " + check_hex(color_set_color(2)) + ";";
            if (color_set_selected_entry() != 2) out += " the third swatch selected;";
            if (out.empty()) check_say("Find Color showed: " + texts + "; it made " + check_hex(fore_rgb_color) + " current");
            return out;
        }
        case 22: {
            for (const std::string& f : gPictures.answers ? gPictures.answers->failures() : std::vector<std::string>{}) out += f;
            const std::string texts = dialog_texts("Swatch Size");
            if (texts.find("Width:") == std::string::npos || texts.find("Height:") == std::string::npos)
                out += " the dialog's texts (it showed: " + texts + ");";
            // Judged after both dialogs, so this one test covers the size that was confirmed and
            // the 30 x 30 that was cancelled.
            if (color_set_layout().width != 12 || color_set_layout().height != 10)
                out += " swatches of 12 x 10 (they are " + std::to_string(color_set_layout().width) + " x " +
                       std::to_string(color_set_layout().height) + ");";
            if (out.empty()) check_say("the swatch-size dialog showed: " + texts + "; the swatches are 12 x 10");
            return out;
        }
        default: return "";
    }
}

// The observer of the last group of steps. It follows the same turns as the other two but asks for
// the document at each wait, because the first step has to create it and the rest paint on it.
void pictures_wait(const EventRecord&) {
    ++gPictures.waits;
    canvas* doc = check_document();
    if (gPictures.step >= kPictureStepCount) {
        for (const std::string& f : gPictures.answers ? gPictures.answers->failures() : std::vector<std::string>{}) fail(f);
        check_finish(kName, gPassed, gAnswers);
        return;
    }
    if (!gPictures.started) {
        // Clicks of one step are never a double click with the last step's.
        if (TickCount() - gPictures.since < GetDblTime() + 2) return;
        // Only the first step may run without a document; the ones after it would have nothing to
        // paint or read.
        if (gPictures.step > 0 && !doc) {
            fail("no document");
            return check_finish(kName, gPassed, gAnswers);
        }
        run_picture_step(doc, gPictures.step);
        check_started(gPictures);
        return;
    }
    if (!check_settled(gPictures)) return;
    // The new document's window takes its own time, so this step is judged by the document and not
    // by a grab. A negative answer means it failed, zero that it is still to come.
    if (gPictures.step == 0) {
        const int made = check_new_document(gPictures);
        if (made < 0) {
            fail("File > New made no document window");
            return check_finish(kName, gPassed, gAnswers);
        }
        if (made == 0) return;
        check_say(kPictureSteps[0]);
        check_next(gPictures);
        return;
    }
    ScreenPixels shot;
    GrabScreen(&shot);
    const std::string unseen = picture_unseen(doc, gPictures.step, shot);
    const std::string png = gPictures.folder + "/pictures" + std::to_string(gPictures.step) + ".png";
    // The picture is written whether or not the step passed, so a failure can be looked at
    // afterwards.
    WritePixelsPNG(shot, png);
    check_say(std::string(kPictureSteps[gPictures.step]) + " (" + png + ")");
    if (!unseen.empty()) {
        fail(std::string(kPictureSteps[gPictures.step]) + ": not seen:" + unseen);
        check_finish(kName, gPassed, gAnswers);
        return;
    }
    check_next(gPictures);
}

void begin_pictures() { check_begin(gPictures, gFolder, pictures_wait); }

void again_run() {
    // The last run's last set was the one made of its picture, changed through the window.
    if (colors_in_current_set() != 4 || color_set_layout().cols != 4 || color_set_layout().width != 12 ||
        color_set_color(0) != color_set_color(1) || color_set_name(2) != "Window Pick")
        return fail("the set made in the last run is not back: " + describe());
    check_say("the set made of the last run's picture and changed in its window came back at the start");
    // The category list's mode and size were kept in the settings file.
    CBrushCategoryDropDown* d = categories();
    // Four rows of 35 below a top edge of 4 make 144. The drag steps of the first run took a row
    // away and gave it back, so the height they ended with is the one expected.
    if (d->display_mode() != 2 || d->view_rect().bottom != 4 + 4 * 35)
        return fail("the category list did not keep its grid of four rows (mode " + std::to_string(d->display_mode()) +
                    ", bottom " + std::to_string(d->view_rect().bottom) + ")");
    check_say("the category list kept its grid of four rows");
}

// Runs at the first wait of the main loop, when the program is up, and decides between the two
// kinds of run. A good first run goes on to the step lists and returns without finishing; the
// other ways through end the check here.
void at_wait(const EventRecord&) {
    // Taken off first, so this function runs once. The step lists put their own observers in place
    // when they begin.
    SetMainLoopWaitObserver(nullptr);
    gPassed = true;
    std::error_code ec;
    // The file is written at the very start of first_run(), so even a first run that failed later
    // makes the next one count as a repeat. For a new first run the folder must be cleared.
    const bool again = std::filesystem::exists(gFolder + "/picked colours.txt", ec);
    check_say(std::string(again ? "again" : "first") + " run, the set at start: " + describe());
    if (again) {
        again_run();
    } else {
        first_run();
        if (gPassed) {
            // The drop-down steps follow, one main-loop wait after another.
            set_tool_tips_on(true);
            // The shipped library opened, so that the category selector lists its categories.
            if (!check_choose_shipped_variant("Basics", "Felt Subtractive")) fail("the shipped library's variant chosen");
            // What the selectors had gathered before belongs to the library that was open earlier.
            // Both are reset before the first step, so that the list is filled from the newly
            // chosen one.
            SelectorDataCache::finalize();
            CBrushCategorySelector::Reset();
            // Returns to the main loop with the check still going; from here each wait calls
            // drop_down_wait().
            check_begin(gSteps, gFolder, drop_down_wait);
            return;
        }
    }
    check_finish(kName, gPassed, gAnswers);
}

}  // namespace

// Only prepares the folder and leaves the work to the first main-loop wait, so it returns before
// anything has been tested. An error in making the folder is not reported here.
void start_color_set_check(const std::string& folder) {
    gFolder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SetMainLoopWaitObserver(at_wait);
}

// Has its final meaning once the check has finished. Before the first wait it is false, and during
// the steps it says only that nothing has failed so far.
bool color_set_check_passed() { return gPassed; }
