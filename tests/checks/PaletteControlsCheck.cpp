/*
 * Drives the palettes' controls with injected mouse and key events and judges each result by the
 * controls' values and texts, the window frames and grabs of the screen. The run is a chain of
 * numbered steps moved on by at_wait: act performs a step's input, and once things have settled
 * seen reads the outcome and returns what was missing. The steps must run in order, since most
 * start from the page, focus or window places an earlier one left, and several compare with the
 * value, text or pixels saved before them. Commands from the controls pass through record_and_run,
 * which notes them before handing them on. The first failed step ends the run.
 */
#include "tests/checks/PaletteControlsCheck.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/RadioIcons.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"
#include "window/display/Monitors.h"

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

CheckProgress g_check;
// g_passed stays false until at_wait ends the run, so a run cut short counts as not passed.
bool g_started = false, g_passed = false;

// These numbers are matched against live data: the first row goes to CPaletteMgr::GetAt, the tools
// are compared with icon ids and CToolSelector::CurrentTool, and the pages with the bar's
// current_state_number.
constexpr short kToolbox = 1, kBrushSelector = 2, kPropertyBar = 3;
constexpr short kBrushTool = 1, kMagnifier = 31;
constexpr short kBrushPage = 4, kMagnifierPage = 1;

// What the palettes' controls ran, with the control's value, on their way to the dispatcher.
struct Ran {
    std::string command;
    long value;
};
// Grows through the whole run; steps 3 and 6 search all of it for a command with the expected
// value, so other commands run in between do no harm.
std::vector<Ran> g_ran;
// Stands in for the dispatcher while the check runs. The value is read before the command is
// dispatched, so it is what the control held when it sent the command. A null name is not recorded
// but is still passed on, and an object without a fixed value is recorded as 0.
void record_and_run(const unsigned char* name, palette_obj* object, long item, short modifiers) {
    if (name) g_ran.push_back({std::string(reinterpret_cast<const char*>(name + 1), name[0]),
                               object && object->HasFixed() ? object->GetFixed() : 0});
    function_dispatcher(name, object, item, modifiers);
}

palette* bar() { return CPaletteMgr::GetAt(kPropertyBar); }

// Finds a control on the page the palette shows now, by id and by type. An object with the right
// id but another type is passed over and the search goes on. Null when there is no palette, no
// page or no match, so callers have to expect null whenever another page may be showing.
template <typename T>
T* on_page(palette* p, short id) {
    if (!p || !p->current_state) return nullptr;
    TPaletteObjectIterator it;
    it.Init(p, p->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (o->id == id)
            if (auto* t = dynamic_cast<T*>(o)) return t;
    return nullptr;
}
// The ids in these four lookups belong to the property bar's brush page. They are looked up anew
// at each use, because the tool steps switch the bar to another page and back.
slider_object* size_slider() { return on_page<slider_object>(bar(), 2); }
edit_text_object* opacity_field() { return on_page<edit_text_object>(bar(), 4); }
slider_object* grain_slider() { return on_page<slider_object>(bar(), 5); }
text_object* opacity_label() { return on_page<text_object>(bar(), 3); }

Rect content_of(const palette* p) {
    Rect r{0, 0, 0, 0};
    GetWindowBounds(p->window, kWindowContentRgn, &r);
    return r;
}
Rect structure_of(const palette* p) {
    Rect r{0, 0, 0, 0};
    GetWindowBounds(p->window, kWindowStructureRgn, &r);
    return r;
}
// A point of a palette window's content, global.
Point global(const palette* p, short h, short v) {
    // Point takes the vertical coordinate first, while this function's parameters have the
    // horizontal one first.
    const Rect c = content_of(p);
    return Point{short(c.top + v), short(c.left + h)};
}
void click(Point at) {
    InjectMouse(kEventMouseDown, at.h, at.v);
    InjectMouse(kEventMouseUp, at.h, at.v);
}
// Moves in four parts, so that the control sees a drag and not a jump. The whole product is
// divided each time, which keeps rounding from adding up: for dh = 30 the offsets are 7, 15, 22
// and 30.
void drag(Point from, short dh, short dv) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 4; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + dh * i / 4), short(from.v + dv * i / 4));
    InjectMouse(kEventMouseUp, short(from.h + dh), short(from.v + dv));
}
void key(UInt8 code, UInt32 character, UInt32 modifiers = 0) {
    InjectKey(code, character, modifiers, true);
    InjectKey(code, character, modifiers, false);
}
// A press on the window's title bar (along its left side for the bars).
Point title_point(const palette* p) {
    // The title bar is on the side where the frame is thicker. With a frame 12 pixels wide at the
    // left and 2 at the top, the point is 6 pixels in from the left edge, halfway down; otherwise
    // it lies in the middle of the top strip.
    const Rect s = structure_of(p), c = content_of(p);
    if (c.left - s.left > c.top - s.top) return Point{short((s.top + s.bottom) / 2), short(s.left + (c.left - s.left) / 2)};
    return Point{short(s.top + (c.top - s.top) / 2), short((s.left + s.right) / 2)};
}
// The centre of a tool's icon in global coordinates, taken from the icon's own rectangle, so it
// holds wherever the toolbox stands. The result is 0, 0 when there is no toolbox or no icon with
// that id.
Point icon_point(short tool) {
    palette* toolbox = CPaletteMgr::GetAt(kToolbox);
    TPaletteObjectIterator it;
    it.Init(toolbox, toolbox ? toolbox->current_state : nullptr);
    palette_obj* o = nullptr;
    while (toolbox && it.Next(o))
        if (auto* icon = dynamic_cast<rect_rb_icon_object*>(o); icon && icon->id == tool)
            return global(toolbox, short((o->rect.left + o->rect.right) / 2), short((o->rect.top + o->rect.bottom) / 2));
    return Point{0, 0};
}
Rect main_screen() { return Monitors::instance().getRect(0); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string label_text(const text_object* t) {
    // The name is a Pascal string: byte 0 holds the length and the text starts at byte 1. A
    // missing label gives an empty string, which step 0 reports like a label without text.
    return t ? std::string(reinterpret_cast<const char*>(t->name + 1), t->name[0]) : std::string();
}

// The pixels of a rectangle of the screen, to see that something there changed.
std::vector<UInt32> pixels_of(const ScreenPixels& s, const Rect& r) {
    // Row by row, clipped to the screen. A rectangle wholly off the screen gives an empty list,
    // and two empty lists compare as unchanged.
    std::vector<UInt32> out;
    for (int v = std::max<int>(r.top, 0); v < r.bottom && v < s.height; ++v)
        for (int h = std::max<int>(r.left, 0); h < r.right && h < s.width; ++h) out.push_back(s.at(h, v));
    return out;
}
// What one step leaves for the next to compare with: pixels of a control, its text and its value.
// A step that changes what it measures has to save these before the following step acts.
std::vector<UInt32> g_before;
std::string g_text_before;
long g_value_before = 0;

// Turns a rectangle in the palette window's content coordinates into a global one. The window's
// place is read at each call, so a bar that has been moved is still found.
Rect on_screen(const palette_obj* o, const Rect& r) {
    const Rect c = content_of(o->owner);
    Rect out = r;
    OffsetRect(&out, c.left, c.top);
    return out;
}

bool grab(int step, ScreenPixels& s) {
    const std::string png = g_check.folder + "/controls" + std::to_string(step) + ".png";
    return GrabScreen(&s) && !s.pixels.empty() && WritePixelsPNG(s, png);
}

// Only marks the run as failed. at_wait ends it after the current step has been looked at, so a
// failure in act still gets its screen grab.
void fail(const std::string& why) {
    g_check.passed = false;
    check_say("palette controls check: " + why);
}

// Each step's action; what it showed is read once it has settled.
void act(int step) {
    // Step 0 has no case: it does nothing and lets seen look at the palettes as they came up.
    switch (step) {
        case 1: click(icon_point(kMagnifier)); break;
        case 2: click(icon_point(kBrushTool)); break;
        case 3:
            if (slider_object* s = size_slider()) {
                const Rect& i = s->legacy->indicator_rect;
                drag(global(s->owner, short((i.left + i.right) / 2), short((i.top + i.bottom) / 2)), 30, 0);
            }
            break;
        case 4:
            if (slider_object* s = grain_slider()) {
                // A method that shows paper grain, so that its slider takes clicks, and from no
                // grain, so that the arrow has room to step up.
                if (!bdef.uses_grain()) {
                    type_to_method(5);
                    methods_respond_proc();
                }
                set_brush_grain(0, false);
                // Read back from the slider after the grain was set, so the expected result is
                // this value plus one increment, whatever the slider made of the 0.
                g_value_before = s->GetFixed();
                g_text_before = s->readout(true);
                const Rect& f = s->legacy->frame_rect;
                // Three pixels inside the right end of the frame, halfway down, which is where the
                // right arrow is expected.
                click(global(s->owner, short(f.right - 3), short((f.top + f.bottom) / 2)));
            }
            break;
        // No click comes before this key, so it has to reach the grain slider that step 4 clicked.
        // Together the two steps should take the value up by two increments.
        case 5: key(kVK_UpArrow, 0x1E); break;
        case 6:
            if (edit_text_object* f = opacity_field()) {
                click(global(f->owner, short((f->rect.left + f->rect.right) / 2), short((f->rect.top + f->rect.bottom) / 2)));
                // The field shows the brush's opacity: cleared first, wherever the click put the caret.
                for (int i = 0; i < 8; ++i) {
                    key(kVK_Delete, 8);
                    key(kVK_ForwardDelete, 0x7F);
                }
                key(kVK_ANSI_5, '5');
                key(kVK_ANSI_0, '0');
                key(kVK_Return, 13);
            }
            break;
        case 7: {
            // The brush selector bar 10 pixels from the screen's left edge.
            palette* bs = CPaletteMgr::GetAt(kBrushSelector);
            const Rect s = structure_of(bs);
            // The distance is the wanted place less the present one: with the screen's left at 0
            // and the bar's at 200, the drag goes 10 - 200 = -190 pixels. The 10 pixels left over
            // are what snapping has to close.
            drag(title_point(bs), short(main_screen().left + 10 - s.left), short(main_screen().top + 300 - s.top));
            break;
        }
        case 8: {
            // Then 10 pixels left of the toolbox, a little below its top.
            palette* bs = CPaletteMgr::GetAt(kBrushSelector);
            const Rect s = structure_of(bs), t = structure_of(CPaletteMgr::GetAt(kToolbox));
            // Leaves a gap of 10 pixels sideways and 6 in height, so seen can tell that both were
            // closed: the edges must meet and the tops must be level.
            drag(title_point(bs), short(t.left - 10 - s.right), short(t.top + 6 - s.top));
            break;
        }
        case 9: {
            // The property bar 10 pixels below the top of the screen.
            palette* pb = bar();
            const Rect s = structure_of(pb);
            drag(title_point(pb), short(main_screen().left + 4 - s.left), short(main_screen().top + 10 - s.top));
            break;
        }
        case 10:
            // The size field: clicked, its text selected with Ctrl+A and typed over, Enter.
            if (slider_object* s = size_slider()) {
                click(global(s->owner, short((s->ro_rect.left + s->ro_rect.right) / 2),
                             short((s->ro_rect.top + s->ro_rect.bottom) / 2)));
                key(kVK_ANSI_A, 'a', cmdKey);
                key(kVK_ANSI_3, '3');
                key(kVK_ANSI_0, '0');
                key(kVK_ANSI_KeypadEnter, 3);
            }
            break;
        case 11:
            // Keys after Enter are the document's, not the field's.
            g_text_before = size_slider() ? te_text(size_slider()->field) : std::string();
            // Had the field kept the keys, these would select its text, delete it and leave a 7.
            // The text saved above must therefore still be there when seen reads it.
            key(kVK_ANSI_A, 'a', cmdKey);
            key(kVK_ForwardDelete, 0x7F);
            key(kVK_ANSI_7, '7');
            break;
        case 12:
            // Escape too gives the keys back.
            if (slider_object* s = size_slider()) {
                click(global(s->owner, short((s->ro_rect.left + s->ro_rect.right) / 2),
                             short((s->ro_rect.top + s->ro_rect.bottom) / 2)));
                key(kVK_Escape, 0x1B);
                // Saved before the 7 is sent, so a 7 that lands in the field shows as a
                // difference.
                g_text_before = te_text(s->field);
                key(kVK_ANSI_7, '7');
            }
            break;
        case 13:
            // A variant of another size: the field shows it.
            if (!check_choose_shipped_variant("Basics", "Felt Subtractive")) fail("the variant Basics > Felt Subtractive chosen");
            break;
        default: break;
    }
}

// What the step showed; "" when all of it did.
std::string seen(int step) {
    // The grab is written before the step is judged, so a failed step leaves its picture too.
    ScreenPixels shot;
    if (!grab(step, shot)) return "no screen grab";
    const std::string png = g_check.folder + "/controls" + std::to_string(step) + ".png";
    auto say = [&](const std::string& line) { check_say(line + " (" + png + ")"); };
    // Any of these may be null while the bar shows another page, as in step 1. The later steps
    // that use them rely on step 0 having found them and on step 2 having brought the brush page
    // back.
    slider_object* size = size_slider();
    slider_object* grain = grain_slider();
    edit_text_object* opacity = opacity_field();
    switch (step) {
        case 0: {
            if (!bar() || bar()->current_state_number != kBrushPage || !size || !grain || !opacity)
                return "the property bar's brush page with its sliders and field";
            say("the property bar shows page " + std::to_string(bar()->current_state_number) + ": slider " +
                quoted(std::string(reinterpret_cast<const char*>(size->name + 1), size->name[0])) +
                " reads " + quoted(size->readout(true)) + ", label " + quoted(label_text(opacity_label())) +
                " beside a field reading " + quoted(te_text(opacity->field)) + ", slider " +
                quoted(std::string(reinterpret_cast<const char*>(grain->name + 1), grain->name[0])) + " reads " +
                quoted(grain->readout(true)) + ".");
            // The field shows the brush's opacity once the brush controls send it; until then it
            // is empty.
            if (size->readout(true).empty() || grain->readout(true).empty() || label_text(opacity_label()).empty())
                return "a readout or label without its text";
            g_before = pixels_of(shot, on_screen(size, size->bounds));
            return "";
        }
        case 1:
        case 2: {
            const short tool = step == 1 ? kMagnifier : kBrushTool;
            const short page = step == 1 ? kMagnifierPage : kBrushPage;
            say("a click on tool " + std::to_string(tool) + "'s icon: the tool selector reports tool " +
                std::to_string(CToolSelector::CurrentTool()) + " and the property bar shows page " +
                std::to_string(bar()->current_state_number) + ".");
            if (CToolSelector::CurrentTool() != tool || bar()->current_state_number != page)
                return "tool " + std::to_string(tool) + " and page " + std::to_string(page);
            // Reached only when the tool and page are right, so size is looked at on the brush
            // page. What is saved here is the starting point for the drag in step 3.
            if (step == 2) {
                g_text_before = size->readout(true);
                g_value_before = size->GetFixed();
            }
            return "";
        }
        case 3: {
            const std::string now = size->readout(true);
            say("dragging the size slider's indicator 30 pixels right takes its value from " +
                std::to_string(g_value_before) + " to " + std::to_string(size->GetFixed()) + " and its readout from " +
                quoted(g_text_before) + " to " + quoted(now) + "; the screen shows it " +
                (pixels_of(shot, on_screen(size, size->bounds)) != g_before ? "moved." : "unchanged."));
            bool ran = false;
            // The recorded value must equal the slider's value now, so a command sent earlier in
            // the drag with another value does not count.
            for (const Ran& r : g_ran) ran = ran || (r.command == "Set Brush Size" && r.value == size->GetFixed());
            if (size->GetFixed() <= g_value_before || now == g_text_before) return "the size slider following the drag";
            if (pixels_of(shot, on_screen(size, size->bounds)) == g_before) return "the slider redrawn";
            if (!ran) return "the command \"Set Brush Size\" run with the slider's value";
            // From here the baseline is the grain slider's. Step 4 replaces the value and text
            // once it has set the grain, but compares its pixels with these.
            g_value_before = grain->GetFixed();
            g_text_before = grain->readout(true);
            g_before = pixels_of(shot, on_screen(grain, grain->ro_rect));
            return "";
        }
        case 4:
        case 5: {
            const std::string now = grain->readout(true);
            say(std::string(step == 4 ? "a click on the grain slider's right arrow" : "the up-arrow key") +
                " takes its value from " + std::to_string(g_value_before) + " to " + std::to_string(grain->GetFixed()) +
                " and its readout from " + quoted(g_text_before) + " to " + quoted(now) + ".");
            // Exactly one increment is wanted, so a click or key that counts twice fails as well
            // as one that is lost.
            if (grain->GetFixed() != g_value_before + grain->increment || now == g_text_before)
                return "the value one step up and the readout following";
            // A separate test from the value: the slider may hold the new number while the screen
            // still shows the old one.
            if (pixels_of(shot, on_screen(grain, grain->ro_rect)) == g_before) return "the readout redrawn";
            g_value_before = grain->GetFixed();
            g_text_before = now;
            g_before = pixels_of(shot, on_screen(grain, grain->ro_rect));
            return "";
        }
        case 6: {
            bool ran = false;
            for (const Ran& r : g_ran) ran = ran || (r.command == "Set Brush Opacity" && r.value == 0x8000);
            say("typing \"50\" and Return into the opacity field leaves it reading " + quoted(te_text(opacity->field)) +
                ", its value " + std::to_string(opacity->GetFixed()) + (ran ? ", committed" : ", not committed") +
                (get_obj_with_focus() ? ", still focused." : ", the focus given up."));
            // 50 % is half of 0x10000, which stands for 1 in 16.16 fixed point, hence 0x8000. The
            // value, the command and the released focus are all required, since a field can show
            // the typed text without having committed it.
            if (opacity->GetFixed() != 0x8000 || !ran || get_obj_with_focus()) return "the typed opacity committed";
            return "";
        }
        case 7:
        case 8: {
            palette* bs = CPaletteMgr::GetAt(kBrushSelector);
            const Rect s = structure_of(bs), t = structure_of(CPaletteMgr::GetAt(kToolbox));
            if (step == 7) {
                say("the brush selector bar dropped 10 pixels from the screen's left edge lies at " +
                    std::to_string(s.left) + ", the edge at " + std::to_string(main_screen().left) + ".");
                return s.left == main_screen().left ? "" : "the bar flush with the edge";
            }
            say("dropped 10 pixels left of the toolbox, its right edge lies at " + std::to_string(s.right) +
                " and its top at " + std::to_string(s.top) + ", the toolbox's left at " + std::to_string(t.left) +
                " and its top at " + std::to_string(t.top) + (palettes_are_snapped_together(bs, CPaletteMgr::GetAt(kToolbox))
                                                                  ? "; the two are snapped together."
                                                                  : "."));
            return s.right == t.left && s.top == t.top ? "" : "the bar against the toolbox, tops aligned";
        }
        case 9: {
            palette* pb = bar();
            const Rect s = structure_of(pb), screen = main_screen();
            const PaletteFrame f = palette_frame(pb);
            // The bar's width is that of its content, so the frame at both sides is taken off: on
            // a screen 1920 wide with a frame of 12 at the left and 0 at the right, 1908 is
            // expected.
            const short full = short(screen.right - screen.left - f.left - f.right);
            say("the property bar dropped near the top is at (" + std::to_string(s.left) + ", " + std::to_string(s.top) +
                "), " + std::to_string(pb->width) + " wide; the screen's top left is (" + std::to_string(screen.left) +
                ", " + std::to_string(screen.top) + ") with room for " + std::to_string(full) + ".");
            return s.top == screen.top && s.left == screen.left && pb->width == full ? "" : "the bar docked across the top";
        }
        case 10:
        case 11:
        case 12: {
            const std::string text = te_text(size->field);
            say(std::string(step == 10   ? "Ctrl+A, \"30\" and Enter in the size field"
                            : step == 11 ? "after Enter, Ctrl+A, Delete and \"7\""
                                         : "after a click in the size field and Escape, \"7\"") +
                " leave it reading " + quoted(text) + ", the size " + quoted(size->readout(true)) +
                (get_obj_with_focus() || size->editing() ? ", the field still taking the keys." : ", the keys given back."));
            // Both are asked, because the slider's own field may be in editing while no object has
            // the focus.
            if (get_obj_with_focus() || size->editing()) return "the keys given back to the document";
            // The field and the readout must agree: the first shows what was typed, the second
            // what the slider made of it, with one decimal.
            if (step == 10) return text == "30.0" && size->readout(true) == "30.0" ? "" : "the size typed over and committed";
            return text == g_text_before ? "" : "the field left as it was";
        }
        case 13: {
            const std::string text = te_text(size->field);
            say("the variant Basics > Felt Subtractive makes the size " + quoted(size->readout(true)) +
                " and the field reads " + quoted(text) + ".");
            // The second condition rules out a field still holding the 30 typed in step 10. It
            // needs a variant whose size is not 30.0.
            return text == size->readout(true) && text != "30.0" ? "" : "the field showing the variant's size";
        }
        default: return "";
    }
}

// Steps 0 to 13. A new step needs its case in seen, its case in act if it does anything, and this
// count raised, or it is not reached.
constexpr int kSteps = 14;

// Called at each wait of the main loop, and does at most one half of a step: either it acts, or,
// once settled, it looks and moves on. Returning in between lets the program handle the injected
// input.
void at_wait(const EventRecord&) {
    CheckProgress& c = g_check;
    ++c.waits;
    if (c.step >= kSteps) return;
    if (!c.started) {
        // The program settles before the first look.
        if (c.step == 0 && c.waits < 30) return;
        act(c.step);
        check_started(c);
        return;
    }
    if (!check_settled(c)) return;
    const std::string missing = seen(c.step);
    // Reported before check_next, while c.step still names the step that was looked at.
    if (!missing.empty()) fail("not seen at step " + std::to_string(c.step) + ": " + missing);
    check_next(c);
    if (!c.passed || c.step == kSteps) {
        set_button_command_runner(nullptr);
        // After a failure too, the step is set to the end, so later waits return at once and
        // nothing more is injected while the program quits.
        c.step = kSteps;
        g_passed = c.passed;
        check_finish(c, "palette controls");
    }
}

}  // namespace

void start_palette_controls_check(const std::string& folder) {
    g_started = true;
    // The recorder is set before the first step can run, so that no command from the controls is
    // missed.
    set_button_command_runner(record_and_run);
    check_begin(g_check, folder, at_wait);
}

bool palette_controls_check_started() { return g_started; }
bool palette_controls_check_passed() { return g_passed; }
