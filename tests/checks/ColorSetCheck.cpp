#include "tests/checks/ColorSetCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "commands/table/CommandTable.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/TextObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/BrushCategoryList.h"
#include "palettes/panels/ColorSets.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "window/objects/WindowObjects.h"

namespace {

constexpr const char* kName = "color set";
constexpr UInt32 kAdded = 0x3366CC;

std::string gFolder;
bool gPassed = false;
std::unique_ptr<DialogAnswerer> gAnswers;

void fail(const std::string& why) {
    check_say(std::string(kName) + " check: " + why);
    gPassed = false;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string describe() {
    const SInt16 n = colors_in_current_set();
    const ColorSetLayout& l = color_set_layout();
    std::string text = std::to_string(n) + " colours in " + std::to_string(l.rows) + " x " + std::to_string(l.cols);
    if (n > 0)
        text += ", the first " + check_hex(color_set_color(0)) + " \"" + color_set_name(0) + "\", the last " +
                check_hex(color_set_color(SInt16(n - 1)));
    return text;
}

void run_command(const char* name) { execute_command(name, CMDParams(0, 0, true)); }

void first_run() {
    const std::string picked = gFolder + "/picked colours.txt", saved = gFolder + "/saved colours.txt",
                      more = gFolder + "/more colours.txt";
    std::ofstream(picked, std::ios::binary) << "ROWS 1\nCOLS 3\nR:255,G:0,B:0 Red\nR:0,G:255,B:0 Green\n"
                                               "R:0,G:0,B:255 AR:9,AG:9,AB:9 Blue\n";
    std::ofstream(more, std::ios::binary) << "ROWS 9\nR:16,G:32,B:48 Dusk\nR:64,G:80,B:96 Slate\n";
    gAnswers = std::make_unique<DialogAnswerer>();
    gAnswers->OpenFiles({picked});
    run_command("MenuColorSetPal|Open_Color_Set");
    if (colors_in_current_set() != 3 || color_set_name(2) != "Blue")
        return fail("the file opened through the dialog is not the set: " + describe());
    check_say("opened through the open dialog: " + describe());
    if (read_text(color_set_default_path()) != color_set_text())
        return fail("the default file does not hold the set opened");
    check_say("the default file holds the set opened");
    gAnswers->SaveAs(saved);
    run_command("MenuColorSetPal|Save_Color_Set");
    ParsedColorSet back;
    const std::string text = read_text(saved);
    if (parse_color_set_text(text.data(), text.size(), &back).error != ColorSetTextError::None ||
        back.entries.size() != 3 || back.entries[0].color != 0xFF0000 || back.entries[2].name != "Blue")
        return fail("the file saved through the save dialog does not read back as the set");
    check_say("saved through the save dialog and read back: 3 colours, the last \"Blue\"");
    gAnswers->OpenFiles({more});
    run_command("MenuColorSetPal|Append_Color_Set");
    if (colors_in_current_set() != 5 || long(color_set_layout().rows) * color_set_layout().cols < 5)
        return fail("the appended file did not add its colours where they show: " + describe());
    check_say("appended through the open dialog: " + describe());
    if (!add_color_to_color_set(kAdded)) return fail("a colour could not be added");
    check_say("added " + check_hex(kAdded) + ": " + describe() + ", changed");
    for (const std::string& f : gAnswers->failures()) fail(f);
    if (gAnswers->pending()) fail("answers were left unused");
}

// ---- the drop-down list and the drop-down slider, in the first run after the colour set

constexpr short kCurrentBrush = 134;
constexpr short kPropertyBar = 3;
constexpr short kOpacityField = 4;

CheckProgress gSteps;
std::string gKeyAfter;  // the category key the choice should make current
long gValueBefore = 0;
short gHeightBefore = 0;

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

CBrushCategoryDropDown* categories() { return CBrushCategoryDropDown::getInstance(); }

Rect selector_content() {
    Rect r{0, 0, 0, 0};
    if (glSelectorWindow) GetWindowBounds(glSelectorWindow, kWindowContentRgn, &r);
    return r;
}
bool selector_shown() { return glSelectorWindow && IsWindowVisible(glSelectorWindow); }
// A point of the selector window, global.
Point in_selector(short h, short v) {
    const Rect c = selector_content();
    return Point{short(c.top + v), short(c.left + h)};
}
// The middle of the list's cell of that index, global (the list scrolled to its top).
Point cell_centre(long index) {
    CBrushCategoryDropDown* d = categories();
    const Point size = d->cell_size();
    const short columns = short(std::max<short>(1, short((d->view_rect().right - d->view_rect().left) / std::max<short>(1, size.h))));
    const short row = short(index / columns), column = short(index % columns);
    return in_selector(short(d->view_rect().left + column * size.h + size.h / 2),
                       short(d->view_rect().top + row * size.v + size.v / 2));
}
Point rect_centre_global(WindowRef w, const Rect& r) {
    Rect c{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &c);
    return Point{short(c.top + (r.top + r.bottom) / 2), short(c.left + (r.left + r.right) / 2)};
}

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
long opacity_value() {
    edit_text_object* f = opacity_field();
    return f && f->legacy && f->legacy->value_ptr ? *f->legacy->value_ptr : -1;
}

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

void run_drop_down_step(int step) {
    CBrushCategoryDropDown* d = categories();
    switch (step) {
        case 0: {
            palette_obj* o = get_qdraw_rect_object(kCurrentBrush);
            if (!o || !o->owner || !o->owner->window) return;
            check_click(rect_centre_global(o->owner->window, o->rect));
            break;
        }
        case 1:
            gSteps.answers = std::make_unique<DialogAnswerer>();
            gSteps.answers->PickPopUpItem({"Grid"});
            check_click(in_selector(short((d->menu_rect().left + d->menu_rect().right) / 2),
                                    short((d->menu_rect().top + d->menu_rect().bottom) / 2)));
            break;
        case 2:
        case 3: {
            gHeightBefore = short(selector_content().bottom - selector_content().top);
            const Point at = in_selector(short((d->grow_rect().left + d->grow_rect().right) / 2),
                                         short((d->grow_rect().top + d->grow_rect().bottom) / 2));
            const short dv = step == 2 ? -45 : 45;
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseDragged, at.h, short(at.v + dv / 2));
            InjectMouse(kEventMouseDragged, at.h, short(at.v + dv));
            InjectMouse(kEventMouseUp, at.h, short(at.v + dv));
            break;
        }
        case 4: {
            const Point at = cell_centre(0);
            InjectMouse(kEventMouseMoved, short(at.h - 3), at.v);
            InjectMouse(kEventMouseMoved, at.h, at.v);
            break;
        }
        case 5: {
            const Point at = cell_centre(1);
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseDragged, short(at.h + 30), short(at.v + 30));
            InjectMouse(kEventMouseDragged, short(at.h + 260), short(at.v + 60));
            InjectMouse(kEventMouseUp, short(at.h + 260), short(at.v + 60));
            break;
        }
        case 6:
            gKeyAfter = text_of(d->GetKey(2));
            check_click(cell_centre(2));
            break;
        case 7:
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
            gValueBefore = opacity_value();
            check_key(kVK_LeftArrow, 0x1C);
            check_key(kVK_LeftArrow, 0x1C);
            break;
        case 10: {
            palette_obj* o = get_qdraw_rect_object(kCurrentBrush);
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
    const Rect c = selector_content();
    const short height = short(c.bottom - c.top), width = short(c.right - c.left);
    auto grey_frame_at = [&](Point p) {
        return p.h >= 0 && p.v >= 0 && p.h < shot.width && p.v < shot.height && check_near(shot.at(p.h, p.v), 0x999999, 24);
    };
    switch (step) {
        case 0: {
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
            const short want = short(step == 2 ? gHeightBefore - 35 : gHeightBefore + 35);
            if (height != want) return "a height of " + std::to_string(want) + " (it is " + std::to_string(height) + ")";
            if (height != d->view_rect().bottom + 5) return "the list's rectangle following the window";
            check_say("the list's window is " + std::to_string(height) + " tall");
            return "";
        }
        case 4: {
            if (!get_global_tool_tip()) return TickCount() - gSteps.since < 300 ? "wait" : "a tooltip";
            if (global_tool_tip_text() != text_of(d->GetDisplayName(0))) return "the first cell's name in the tooltip";
            check_say("the tooltip reads \"" + global_tool_tip_text() + "\"");
            return "";
        }
        case 5: {
            const CustomPalettes::Drop& drop = CustomPalettes::last_drop();
            if (drop.control != d || drop.index != 1) return "the drop of cell 1";
            if (get_global_tool_tip()) return "the tooltip gone";
            check_say("the drop got cell 1 at (" + std::to_string(drop.where.h) + ", " + std::to_string(drop.where.v) +
                      ")");
            return "";
        }
        case 6: {
            if (d->is_open() || selector_shown()) return "the list closed";
            if (d->GetSelectedIndex() != 2)
                return "the third category selected (" + std::to_string(d->GetSelectedIndex()) + ", \"" +
                       text_of(CurrentBrushSelection::getCategoryKey()) + "\" current)";
            const std::string now = text_of(CurrentBrushSelection::getCategoryKey());
            if (now != gKeyAfter) return "the category \"" + gKeyAfter + "\" current (it is \"" + now + "\")";
            check_say("the category \"" + now + "\" is current");
            return "";
        }
        case 7: {
            if (!selector_shown() || width != 100 || height != 12) return "the 100 x 12 pop-up";
            edit_text_object* f = opacity_field();
            if (!f) return "the opacity field";
            Rect fc{0, 0, 0, 0};
            GetWindowBounds(f->owner->window, kWindowContentRgn, &fc);
            if (c.top != fc.top + f->rect.bottom + 4 || c.left != fc.left + f->rect.left) return "the pop-up under the field";
            check_say("the slider popped up under the field at (" + std::to_string(c.left) + ", " + std::to_string(c.top) + ")");
            return "";
        }
        case 8:
        case 9: {
            edit_text_object* f = opacity_field();
            const long step_size = f && f->legacy ? f->legacy->increment : 0;
            const long want = step == 8 ? std::min(gValueBefore + step_size, long(f->legacy->max_value))
                                        : std::max(gValueBefore - 2 * step_size, long(f->legacy->min_value));
            if (opacity_value() != want) return "the value " + std::to_string(want) + " (it is " + std::to_string(opacity_value()) + ")";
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

void drop_down_wait(const EventRecord&) {
    ++gSteps.waits;
    if (gSteps.step >= kDropDownStepCount) {
        for (const std::string& f : gSteps.answers ? gSteps.answers->failures() : std::vector<std::string>{}) fail(f);
        check_finish(kName, gPassed, gAnswers);
        return;
    }
    if (!gSteps.started) {
        run_drop_down_step(gSteps.step);
        check_started(gSteps);
        return;
    }
    if (!check_settled(gSteps)) return;
    ScreenPixels shot;
    GrabScreen(&shot);
    const std::string png = gSteps.folder + "/dropdown" + std::to_string(gSteps.step) + ".png";
    const std::string unseen = drop_down_unseen(gSteps.step, shot);
    if (unseen == "wait") return;
    WritePixelsPNG(shot, png);
    check_say(std::string(kDropDownSteps[gSteps.step]) + " (" + png + ")");
    if (!unseen.empty()) {
        fail(std::string(kDropDownSteps[gSteps.step]) + ": the grab does not show " + unseen);
        for (const std::string& f : gSteps.answers ? gSteps.answers->failures() : std::vector<std::string>{}) fail(f);
        check_finish(kName, gPassed, gAnswers);
        return;
    }
    check_next(gSteps);
}

void again_run() {
    if (colors_in_current_set() != 6 || color_set_color(5) != kAdded || color_set_name(3) != "Dusk")
        return fail("the set changed in the last run is not back: " + describe());
    check_say("the changed set came back at the start");
    // The category list's mode and size were kept in the settings file.
    CBrushCategoryDropDown* d = categories();
    if (d->display_mode() != 2 || d->view_rect().bottom != 4 + 4 * 35)
        return fail("the category list did not keep its grid of four rows (mode " + std::to_string(d->display_mode()) +
                    ", bottom " + std::to_string(d->view_rect().bottom) + ")");
    check_say("the category list kept its grid of four rows");
}

void at_wait(const EventRecord&) {
    SetMainLoopWaitObserver(nullptr);
    gPassed = true;
    std::error_code ec;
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
            SelectorDataCache::finalize();
            CBrushCategorySelector::Reset();
            check_begin(gSteps, gFolder, drop_down_wait);
            return;
        }
    }
    check_finish(kName, gPassed, gAnswers);
}

}  // namespace

void start_color_set_check(const std::string& folder) {
    gFolder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SetMainLoopWaitObserver(at_wait);
}

bool color_set_check_passed() { return gPassed; }
