/*
 * Drives the toolbox and the property bar with injected clicks and keys, and judges each step by
 * the program's own state, the commands its dispatcher was handed and the colours in a screen
 * grab. The start function hooks the dispatcher and the main loop's wait, and each wait gives the
 * step table to the shared runner, with one function to act and one to judge. Steps lean on the
 * ones before: the pop-up and zoom button need the magnifier's page showing, and the square needs
 * the bucket's.
 */
#include "tests/checks/PaletteObjectsCheck.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/RadioIcons.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

constexpr short kToolbox = 1, kPropertyBar = 3;
// Tool numbers, matched against a toolbox icon's id and the current tool. The page numbers below
// are another series, matched against the property bar's current state.
constexpr short kMagnifier = 31, kBucket = 30;
constexpr short kMagnifierPage = 1, kBucketPage = 8;

// The steps index kSaid, so both lists must keep the same order. kStepCount is also the step a
// full run has to reach before it counts as passed.
enum { kNew, kMagnifierTool, kPopup, kZoomIn, kBucketTool, kSquareClick, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a click on the magnifier's icon shows its page of the property bar with the zoom pop-up and the zoom-in button",
    "a click on the zoom pop-up opened its menu; picking 200% ran \"Set Zoom Factor\" and the pop-up shows it",
    "a click on the zoom-in button ran \"Zoom In\"",
    "the paint bucket's key shows its page with the gradient square drawn",
    "a click on the gradient square reached it",
};

// The object is kept for its address alone: it is compared, never read through, so an entry may
// outlive its object.
struct Traced {
    std::string name;
    palette_obj* object;
};
// Grows through the whole run and is not emptied between steps, so a match says the command came
// at some time so far, not in the latest step.
std::vector<Traced> g_traced;

CheckProgress* gCheck = nullptr;
void say(const std::string& line) { check_say(line); }

// The name is a Pascal string: its length is in byte 0 and its characters start at byte 1, with no
// closing zero to rely on.
void trace(const unsigned char* name, palette_obj* object, long) {
    g_traced.push_back({std::string(reinterpret_cast<const char*>(name + 1), name[0]), object});
}

// Name and object must both match, so the same command sent by another object, such as a menu,
// does not count.
bool traced(const std::string& name, const palette_obj* object) {
    return std::any_of(g_traced.begin(), g_traced.end(),
                       [&](const Traced& t) { return t.name == name && t.object == object; });
}

// Gives the first object of type T on the page the palette shows now, or null if the palette, its
// page or such an object is missing. The answer changes with the page, so each step looks its
// object up again.
template <typename T>
T* find_on_page(short number) {
    palette* p = CPaletteMgr::GetAt(number);
    if (!p || !p->current_state) return nullptr;
    TPaletteObjectIterator it;
    it.Init(p, p->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (auto* found = dynamic_cast<T*>(o)) return found;
    return nullptr;
}

rect_rb_icon_object* tool_icon(short tool) {
    palette* toolbox = CPaletteMgr::GetAt(kToolbox);
    if (!toolbox) return nullptr;
    TPaletteObjectIterator it;
    it.Init(toolbox, toolbox->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (auto* icon = dynamic_cast<rect_rb_icon_object*>(o); icon && icon->id == tool) return icon;
    return nullptr;
}

// A rectangle of an object on the screen.
Rect on_screen(const palette_obj* o, const Rect& r) {
    // Object rectangles count from the window's content corner. With the content at left 50, top
    // 100, an object at left 10, top 20 lands at left 60, top 120. Without a window the offset
    // stays zero and the rectangle comes back as it was.
    Rect content{0, 0, 0, 0};
    if (o->owner && o->owner->window) GetWindowBounds(o->owner->window, kWindowContentRgn, &content);
    Rect out = r;
    OffsetRect(&out, content.left, content.top);
    return out;
}

void click(const Rect& r) {
    const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// The view's scale in whole per cent, as the zoom readouts round it.
std::string percent(const canvas* doc) {
    // The scale is 16.16 fixed point, and adding 32768 before the division rounds to the nearest
    // whole. A scale of 43690, about two thirds, gives 4401768 / 65536 = 67. No document gives 0.
    return std::to_string(doc ? (long(doc->view_scale) * 100 + 32768) / 65536 : 0);
}

std::string text_of(const unsigned char* t) { return std::string(reinterpret_cast<const char*>(t + 1), t[0]); }

// The colours inside the rectangle of the screen: how many differ.
size_t colours_in(const ScreenPixels& s, const Rect& r) {
    // The top byte is masked off so that only the colour itself counts. The loops stop at the
    // screen's edges, so a rectangle wholly off the screen yields 0 and fails the callers'
    // minimum.
    std::set<UInt32> seen;
    for (int v = std::max<int>(r.top, 0); v < r.bottom && v < s.height; ++v)
        for (int h = std::max<int>(r.left, 0); h < r.right && h < s.width; ++h) seen.insert(s.at(h, v) & 0xFFFFFF);
    return seen.size();
}

// A PNG that can't be written counts as a failed grab too, so the step fails even when its pixels
// were read.
bool grab(const std::string& png, ScreenPixels& s) {
    return GrabScreen(&s) && !s.pixels.empty() && WritePixelsPNG(s, png);
}

// Only acts, and reports nothing: if the object to click is missing no click is sent, and the
// judging of the same step finds the effect absent.
void run_action(canvas*, int step) {
    switch (step) {
        case kNew:
            check_pick_menu(gCheck->answers, "File", "New...");
            break;
        case kMagnifierTool:
            if (rect_rb_icon_object* icon = tool_icon(kMagnifier)) click(on_screen(icon, icon->rect));
            break;
        case kPopup:
            if (popup_object* p = find_on_page<popup_object>(kPropertyBar)) {
                // The answerer has to be in place with its item before the click, because the
                // click is what opens the menu. It is kept in gCheck so that the judging can read
                // its failures.
                gCheck->answers = std::make_unique<DialogAnswerer>();
                gCheck->answers->PickPopUpItem({"200%"});
                click(on_screen(p, p->record.item_rect));
            }
            break;
        case kZoomIn:
            if (auto* b = find_on_page<rect_picture_object>(kPropertyBar)) click(on_screen(b, b->rect));
            break;
        case kBucketTool:
            InjectKey(kVK_ANSI_K, 'k', 0, true);
            InjectKey(kVK_ANSI_K, 'k', 0, false);
            break;
        case kSquareClick:
            if (auto* r = find_on_page<rect_program_object>(kPropertyBar)) click(on_screen(r, r->rect));
            break;
        default:
            break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    palette* bar = CPaletteMgr::GetAt(kPropertyBar);
    ScreenPixels screen;
    // Every step needs a grab. File > New has no case below, so the grab is all that is asked of
    // it here.
    need(grab(png, screen), "no screen grab");
    switch (step) {
        case kMagnifierTool: {
            need(CToolSelector::CurrentTool() == kMagnifier, "the magnifier is not the current tool");
            need(bar && bar->current_state_number == kMagnifierPage, "the property bar does not show the magnifier's page");
            popup_object* p = find_on_page<popup_object>(kPropertyBar);
            auto* b = find_on_page<rect_picture_object>(kPropertyBar);
            need(p && b, "the page has no zoom pop-up or no zoom-in button");
            if (!p || !b) break;
            unsigned char shown[256];
            p->GetString(shown);
            say("the pop-up is labelled \"" + text_of(p->name) + "\" and shows \"" + text_of(shown) +
                "\"; the button's tip is \"" + text_of(b->tip) + "\"");
            need(text_of(p->name) == "Zoom" && text_of(shown) == "100%", "the pop-up does not say Zoom and 100%");
            // More than two colours are asked for because a flat box with a plain frame could show
            // two without any text in it.
            need(colours_in(screen, on_screen(p, p->record.item_rect)) > 2, "the pop-up's box shows no text");
            need(colours_in(screen, on_screen(b, b->rect)) > 2, "the button shows no picture");
            break;
        }
        case kPopup: {
            popup_object* p = find_on_page<popup_object>(kPropertyBar);
            need(p != nullptr, "no pop-up");
            if (!p) break;
            unsigned char shown[256];
            p->GetString(shown);
            need(traced("Set Zoom Factor", p), "the dispatcher was not handed \"Set Zoom Factor\" by the pop-up");
            // 0x20000 is 2.0 in 16.16. The 8 units of slack are about 0.012 of a per cent, enough
            // for rounding but not for another zoom level.
            need(doc && std::abs(doc->view_scale - 0x20000) <= 8, "the view is not at 200%");
            need(text_of(shown) == "200%", "the pop-up shows \"" + text_of(shown) + "\"");
            need(gCheck->answers && gCheck->answers->failures().empty(), "the pop-up's menu did not open");
            say("the dispatcher ran \"Set Zoom Factor\" from the pop-up; the view is at " +
                percent(doc) + "% and the pop-up shows \"" +
                text_of(shown) + "\"");
            break;
        }
        case kZoomIn: {
            auto* b = find_on_page<rect_picture_object>(kPropertyBar);
            popup_object* p = find_on_page<popup_object>(kPropertyBar);
            need(b && traced("Zoom In", b), "the dispatcher was not handed \"Zoom In\" by the button");
            // Compares with the 200% that the pop-up step left behind, so this holds only if that
            // step has run first.
            need(doc && doc->view_scale > 0x20000, "the view did not zoom in");
            if (p) {
                unsigned char shown[256];
                p->GetString(shown);
                say("after zooming in the view is at " + percent(doc) +
                    "% and the pop-up shows \"" + text_of(shown) + "\"");
            }
            break;
        }
        case kBucketTool: {
            need(CToolSelector::CurrentTool() == kBucket, "the paint bucket is not the current tool");
            need(bar && bar->current_state_number == kBucketPage, "the property bar does not show the bucket's page");
            auto* r = find_on_page<rect_program_object>(kPropertyBar);
            need(r != nullptr, "the page has no gradient square");
            if (!r) break;
            // Asked apart from the colours, so that a procedure that is not found can be told from
            // one that draws too little.
            need(compute_proc_dispatcher(r->compute_name) != nullptr, "no procedure computes the gradient square");
            const size_t colours = colours_in(screen, on_screen(r, r->rect));
            say("the gradient square \"" + text_of(r->tip) + "\" shows " + std::to_string(colours) + " colours");
            need(colours > 8, "the square shows no gradient");
            break;
        }
        case kSquareClick: {
            auto* r = find_on_page<rect_program_object>(kPropertyBar);
            need(r != nullptr, "no gradient square");
            if (!r) break;
            // The click was aimed at the middle of the screen rectangle, the handler's point is in
            // the window's coordinates, and both middles round alike. With left 10, right 31 and
            // content at 50, the click goes to (60 + 81) / 2 = 70, which is 20 in the window, as
            // (10 + 31) / 2 gives.
            const Point mid{short((r->rect.top + r->rect.bottom) / 2), short((r->rect.left + r->rect.right) / 2)};
            need(last_rect_prog_mouse_up_loc.h == mid.h && last_rect_prog_mouse_up_loc.v == mid.v,
                 "the click did not reach the square");
            // Said for the record only: a missing click procedure does not fail the step.
            say(std::string("the square's click procedure for \"") + text_of(r->command_name) + "\" is " +
                (rect_prog_hit_proc_dispatcher(r->command_name) ? "installed" : "not installed"));
            break;
        }
        default:
            break;
    }
    return out;
}

void finish() {
    // Unhooked first, so that commands run while the check ends are no longer recorded.
    set_function_dispatcher_observer(nullptr);
    check_finish(*gCheck, "palette objects");
}

const CheckSteps kSteps{"palette-objects", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_palette_objects_check(const std::string& folder) {
    static CheckProgress check;
    // gCheck must be set before check_begin gets at_wait, which dereferences it. The static object
    // lives until the program ends, so the pointer stays valid.
    gCheck = &check;
    set_function_dispatcher_observer(trace);
    check_begin(check, folder, at_wait);
}

bool palette_objects_check_started() { return gCheck != nullptr; }
// The passed flag alone is not enough: a run that stopped early could still carry it, so the last
// step must be reached as well.
bool palette_objects_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
