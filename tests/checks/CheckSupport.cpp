/*
 * Drives the running program as a user would, by injecting mouse, key and pen input, and then
 * reads canvas pixels, screen pixels, palette objects and script tokens to judge what came of it.
 * A check starts with check_begin, which puts an observer on the main loop's wait, and ends with
 * check_finish, which removes it and sends the program a quit event. In between, check_steps_wait
 * runs one step at a time across many waits and judges it once check_settled finds its input
 * handled. Progress lives in the caller's CheckProgress, while the observer and the event in hand
 * are file-level state. The recording helpers redirect the program's session resource file, so
 * starting and ending must be paired.
 */
#include "tests/checks/CheckSupport.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "BrushLab/creator/StrokePreview.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"
#include "app/files/FileCommands.h"
#include "app/hosts/PluginsHost.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/startup/MainLoop.h"
#include "app/workspace/NewPictureDialog.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/menus/EditMenu.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/formats/jpeg/JpegStream.h"
#include "framework/FrameworkServices.h"
#include "palettes/classic/BrushPropertyBar.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "platform/system/Processes.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "plugins/host/PluginModules.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/checks/SectionCheckSupport.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/objects/WindowObjects.h"

// Builds a comma-separated list of unmet needs, so a string still empty at the end means that they
// all held. Two failures "a" and "b" give "a, b".
void check_need(std::string& out, bool ok, const std::string& what) {
    if (!ok) out += (out.empty() ? "" : ", ") + what;
}

void check_say(const std::string& line) {
    std::printf("Lumivar: %s\n", line.c_str());
    // Output sent to a file or pipe is buffered, so the line is flushed at once and is not lost if
    // the program stops abruptly later.
    std::fflush(stdout);
}

UInt32 check_canvas_pixel(canvas* doc, int x, int y) {
    UInt32 v = 0;
    // The row goes before the column here, the reverse of this function's own order, and both are
    // narrowed to short.
    RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
    return v;
}

bool check_selected_at(canvas* doc, int x, int y) {
    // The top byte starts at 0xFF, so a read that writes nothing counts as not selected. A top
    // byte of 127 is selected and 128 is not.
    UInt32 v = 0xFF000000;
    RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
    return (v >> 24) < 128;
}

// Gives the main document only once it has an edit area. The point and drag helpers below use
// edit_area without testing it, so callers should get their document here.
canvas* check_document() {
    canvas* doc = canvas::main_buffer;
    return doc && doc->edit_area ? doc : nullptr;
}

// Counts the pixels that match neither checker colour. One channel more than 10 away from a
// checker colour is enough to differ from it.
long check_preview_painted(const std::vector<UInt32>& pixels) {
    long n = 0;
    for (UInt32 p : pixels) n += !check_near(p, kPreviewCheckerLight, 10) && !check_near(p, kPreviewCheckerDark, 10);
    return n;
}

// Compares the three low bytes one by one and ignores the top byte. The tolerance is inclusive:
// with 10, channel values 100 and 110 are near, 100 and 111 are not.
bool check_near(UInt32 a, UInt32 b, int tolerance) {
    for (int s : {16, 8, 0}) {
        const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

std::string check_hex(UInt32 colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(colour & 0x00FFFFFF));
    return text;
}

bool check_pick_menu(std::unique_ptr<DialogAnswerer>& answers, const std::string& title,
                     const std::string& item) {
    return check_pick_menu(answers, title, std::vector<std::string>{item});
}

namespace {

// The answerer has to be armed before the click, because it must already know the path when the
// menu opens. True means the title was found and clicked, not that the item was picked. On false
// the new answerer stays in place.
bool pick_menu(std::unique_ptr<DialogAnswerer>& answers, const std::string& title,
               const std::vector<std::string>& path, bool by_input) {
    // The old answerer is destroyed before the new one is built. A plain assignment would
    // construct the second while the first still existed.
    answers.reset();
    answers = std::make_unique<DialogAnswerer>();
    answers->PickMenuItem(title, path);
    // Without input answering, the one-item path "New..." also arms a press of button 1 in a
    // dialog, so the dialog does not wait for a user.
    if (by_input)
        answers->AnswerByInput();
    else if (path.size() == 1 && path[0] == "New...")
        answers->PressButton(AskKind::Dialog, 1);
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    if (!menu || !GetMenuTitleBounds(menu, &bounds)) return false;
    // The click lands 2 pixels inside the title's left edge and halfway down it: bounds with left
    // 40, top 0 and bottom 22 give the point (42, 11).
    const short h = short(bounds.left + 2), v = short((bounds.top + bounds.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
    return true;
}

}  // namespace

bool check_pick_menu(std::unique_ptr<DialogAnswerer>& answers, const std::string& title,
                     const std::vector<std::string>& path) {
    return pick_menu(answers, title, path, false);
}

bool check_pick_menu_by_input(std::unique_ptr<DialogAnswerer>& answers, const std::string& title,
                              const std::vector<std::string>& path) {
    return pick_menu(answers, title, path, true);
}

bool check_choose_shipped_variant(const char* category, const char* variant) {
    // The library name is filled in only when its length byte is zero, so a library already chosen
    // is kept.
    if (!brush_library_name[0]) CopyCStringToPascal("Lumivar Brushes", brush_library_name);
    Str255 c, v, key;
    CopyCStringToPascal(category, c);
    CopyCStringToPascal(variant, v);
    goto_brush_by_key(c, v);
    // Success is judged by reading the selected variant back and comparing its name, not by
    // anything goto_brush_by_key reports.
    return get_selected_variant_key(key) && std::string(reinterpret_cast<const char*>(key + 1), key[0]) == variant;
}

// Returns an empty string on success, otherwise the reason as text. The answerer is replaced
// before the choice, so whatever asked() holds afterwards came from this choice; with quiet set,
// even one question makes it a failure.
std::string check_choose_answered(CheckProgress& check, const char* category, const char* variant,
                                  bool quiet) {
    check.answers.reset();
    check.answers = std::make_unique<DialogAnswerer>();
    if (!check_choose_shipped_variant(category, variant))
        return std::string("the variant ") + category + " > " + variant + " was not chosen";
    if (quiet && !check.answers->asked().empty()) return std::string("choosing ") + variant + " told an alert";
    return "";
}

// Marks the check as failed and prints why, but does not stop it: the caller goes on, and
// check_finish later reports the flag.
void check_fail(CheckProgress& check, const std::string& name, const std::string& why) {
    check.passed = false;
    check_say(name + " check: " + why);
}

void check_pick(CheckProgress& check, const std::string& name, const std::string& title,
                const std::string& item) {
    if (!check_pick_menu(check.answers, title, item))
        check_fail(check, name, "no menu \"" + title + "\" in the menu bar");
}

void check_choose(CheckProgress& check, const std::string& name, const char* category,
                  const char* variant) {
    const std::string fault = check_choose_answered(check, category, variant, true);
    if (!fault.empty()) check_fail(check, name, fault);
}

// Fractions are cut down, not rounded: a height of 601 at 0.5 gives row 300. A fraction of 1 gives
// the height itself, one past the last row.
int check_row(canvas* doc, double f) { return int(doc->height * f); }
int check_column(canvas* doc, double f) { return int(doc->width * f); }

namespace {
// Returns the whole text of the first Edit item that begins with the given word. When the menu or
// such an item is missing it returns the bare word, so a caller comparing texts sees "Undo" rather
// than an empty string.
std::string edit_item_starting(const std::string& start) {
    // The Edit menu's texts are brought up to date when the menu bar is clicked: read them as a
    // click would show them.
    undo_paste_enables();
    MenuRef menu = FindMenuBarMenuByTitle("Edit");
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
        if (s.rfind(start, 0) == 0) return s;
    }
    return start;
}
}  // namespace

std::string check_undo_item() { return edit_item_starting("Undo"); }
std::string check_redo_item() { return edit_item_starting("Redo"); }

Point check_global_point(canvas* doc, int x, int y) {
    // LocalToGlobal converts from the current port, so the document's window must be made current
    // first. The port is left set to it on return.
    SetPortWindowPort(doc->window);
    Point p{short(y), short(x)}, w{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &w);
    LocalToGlobal(&w);
    return w;
}

void check_drag(canvas* doc, int x0, int y0, int x1, int y1) {
    // Both ends are converted to screen points before any event is injected, so the two share one
    // view of the document. The drag then passes through the midpoint before it reaches the end.
    const Point a = check_global_point(doc, x0, y0), b = check_global_point(doc, x1, y1);
    InjectMouse(kEventMouseDown, a.h, a.v);
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
    InjectMouse(kEventMouseDragged, b.h, b.v);
    InjectMouse(kEventMouseUp, b.h, b.v);
}

// Returns the caller's own value when the capture is empty or the point lies outside it. A value
// above 0xFFFFFF cannot be mistaken for a colour, since real results are masked to 24 bits. It
// does not look for windows covering the point; check_unhidden_pixel does.
UInt32 check_shown_pixel(const ScreenPixels& screen, canvas* doc, int x, int y, UInt32 off) {
    const Point g = check_global_point(doc, x, y);
    if (screen.pixels.empty() || g.h < 0 || g.v < 0 || g.h >= screen.width || g.v >= screen.height)
        return off;
    return screen.at(g.h, g.v) & 0x00FFFFFF;
}

// Reads a pixel only where the document itself is showing: the point must lie in the edit area, in
// the capture, and in the content of this very window as FindWindow sees it. Otherwise the result
// is 0xFFFFFFFF, which no 24-bit colour can equal.
UInt32 check_unhidden_pixel(const ScreenPixels& screen, canvas* doc, int x, int y) {
    Point p{short(y), short(x)}, local{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &local);
    if (!PtInRect(local, &doc->edit_area->ScreenRect())) return 0xFFFFFFFFu;
    const Point w = check_global_point(doc, x, y);
    if (w.h < 0 || w.v < 0 || w.h >= screen.width || w.v >= screen.height) return 0xFFFFFFFFu;
    WindowRef over = nullptr;
    if (FindWindow(w, &over) != inContent || over != doc->window) return 0xFFFFFFFFu;
    return screen.at(w.h, w.v) & 0xFFFFFF;
}

void check_pen_stroke(canvas* doc, int x0, int x1, int y, int samples) {
    check_pen_line(doc, x0, y, x1, y, samples);
}

void check_pen_line(canvas* doc, int x0, int y0, int x1, int y1, int samples) {
    check_pen_line_from(doc, x0, y0, x1, y1, samples, 0.6);
}

// Injects samples + 1 pen events along a straight line between a proximity enter and leave. The
// first is the press, the last the release. The count must be at least 1, because it divides the
// distance.
void check_pen_line_from(canvas* doc, int x0, int y0, int x1, int y1, int samples, double least) {
    PenDevice device;
    device.systemId = 32;
    device.capabilities = kPenHasPressure;
    InjectPenProximity(device, true);
    for (int i = 0; i <= samples; ++i) {
        // Multiplying before dividing keeps the integer steps even and puts the last sample
        // exactly on the end point. From 0 to 100 in 8 samples, sample 3 falls on 37.
        const Point g = check_global_point(doc, x0 + (x1 - x0) * i / samples, y0 + (y1 - y0) * i / samples);
        PenSample s;
        s.device = device;
        s.phase = i == 0 ? kPenPress : i == samples ? kPenRelease : kPenMove;
        s.globalX = g.h;
        s.globalY = g.v;
        // Pressure swells and fades along half a sine wave, never below least until the release,
        // which has none. With 10 samples and least 0.6 it starts near 0.66 and peaks near 0.995.
        // The half-sample offset keeps the press itself above least.
        s.pressure = i == samples ? 0 : least + (1 - least) * std::sin(M_PI * (i + 0.5) / samples);
        s.buttons = i == samples ? 0 : 1;
        InjectPenEvent(s);
        // A mouse press and release go with the first and last pen samples; the samples between
        // are sent as pen events alone.
        if (i == 0 || i == samples)
            InjectMouseEvent(MouseSample{i == 0 ? kMousePress : kMouseRelease, double(g.h),
                                         double(g.v), 0, i == 0},
                             true);
    }
    InjectPenProximity(device, false);
}

void check_use_layout_folder(const std::string& folder) {
    // The copy is static because the installed callback reads it long after this call returns.
    // Calling again with another folder therefore changes the answer of a callback installed
    // earlier too.
    static std::string layouts;
    layouts = folder;
    using namespace Vexlo::Lumivar::Framework;
    // Starts from the services now in force, so that replacing the layout folder leaves the others
    // as they were.
    FrameworkServices services = framework_services();
    services.layout_folder = [](FSRef* where) {
        // snprintf returns the length it wanted to write, so a path too long for the buffer is
        // reported as failure instead of being used cut short.
        return std::snprintf(where->path, sizeof where->path, "%s", layouts.c_str()) <
               int(sizeof where->path);
    };
    install_framework_services(&services);
}

// Control bounds are relative to the window's content, so the content's screen origin is added.
// The offsets h and v count from the control's top left corner.
Point check_control_point(ControlRef control, short h, short v) {
    Rect content{0, 0, 0, 0}, bounds{0, 0, 0, 0};
    GetWindowBounds(GetControlOwner(control), kWindowContentRgn, &content);
    GetControlBounds(control, &bounds);
    return Point{short(content.top + bounds.top + v), short(content.left + bounds.left + h)};
}

Point check_control_centre(ControlRef control) {
    Rect bounds{0, 0, 0, 0};
    GetControlBounds(control, &bounds);
    return check_control_point(control, short((bounds.right - bounds.left) / 2),
                               short((bounds.bottom - bounds.top) / 2));
}

// Cells run row by row, with as many columns as whole cells fit the view's width and at least one.
// A view 100 wide with cells 30 wide has 3 columns, so index 4 is row 1, column 1. A negative
// index gives (-1, -1); an index past the last cell is not checked here.
Point check_list_cell_point(const CDropDownListControl* list, long index) {
    const Point size = list->cell_size();
    const short columns = short(std::max(1, list->view_rect().right - list->view_rect().left) / std::max<short>(1, size.h));
    Rect c{0, 0, 0, 0};
    if (glSelectorWindow) GetWindowBounds(glSelectorWindow, kWindowContentRgn, &c);
    if (index < 0) return Point{-1, -1};
    return Point{short(c.top + list->view_rect().top + (index / columns) * size.v + size.v / 2),
                 short(c.left + list->view_rect().left + (index % columns) * size.h + size.h / 2)};
}

std::string check_shown_texts(DialogRef d) {
    std::string out;
    for (const std::string& line : DescribeDialogItems(d)) {
        // The text runs from the first quote to the last one on the line, so quotes inside an
        // item's own text are kept. Lines without quotes, hidden items and empty texts are left
        // out.
        const size_t quote = line.find('"');
        if (quote == std::string::npos || line.find("(hidden)") != std::string::npos) continue;
        const std::string text = line.substr(quote + 1, line.rfind('"') - quote - 1);
        if (!text.empty()) out += (out.empty() ? "" : ", ") + text;
    }
    return out;
}

Rect check_dialog_item_box(DialogRef d, short item) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    // Converting to screen coordinates needs the dialog's port, so the current port is saved and
    // put back. Code running around the check thus keeps the port it was drawing in.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    Point a{box.top, box.left}, b{box.bottom, box.right};
    LocalToGlobal(&a);
    LocalToGlobal(&b);
    SetPort(saved);
    return {a.v, a.h, b.v, b.h};
}

void check_click(Point at) {
    InjectMouse(kEventMouseDown, at.h, at.v);
    InjectMouse(kEventMouseUp, at.h, at.v);
}

// The sliders form a ring whose head is no slider itself, so the walk starts after the head and
// ends on meeting it again. The casts rely on the queue links sitting at the start of a slider.
// Null means there is no list or none of its sliders belongs to this dialog.
slider* check_first_dialog_slider(DialogRef d) {
    for (queue* q = sliders ? sliders->next : nullptr; q && q != sliders; q = q->next)
        if (reinterpret_cast<slider*>(q)->window == GetDialogWindow(d))
            return reinterpret_cast<slider*>(q);
    return nullptr;
}

// The position of the value is an offset from the bar's left edge, so it is added to that edge
// before the point is converted to the screen.
Point check_slider_point(DialogRef d, const slider* s, long value) {
    Point at{short((s->bar_rect.top + s->bar_rect.bottom) / 2),
             short(s->bar_rect.left + slider_position_of(s, value))};
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    LocalToGlobal(&at);
    SetPort(saved);
    return at;
}

Point check_dialog_item_centre(DialogRef d, short item) {
    const Rect box = check_dialog_item_box(d, item);
    return Point{short((box.top + box.bottom) / 2), short((box.left + box.right) / 2)};
}

// Judges a titled frame by three signs, with the box in screen coordinates: dark pixels at one
// probe on each side, a break in the top line where the title sits, and something dark inside.
bool check_titled_frame_shown(const ScreenPixels& screen, const Rect& box) {
    // Dark means all three channels are below 0x60. Points outside the capture count as not dark,
    // so a frame partly off the screen fails at its edges.
    auto dark = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return false;
        const UInt32 v = screen.at(x, y);
        return (v >> 16 & 0xFF) < 0x60 && (v >> 8 & 0xFF) < 0x60 && (v & 0xFF) < 0x60;
    };
    const int mid = (box.top + box.bottom) / 2;
    bool edges = dark(box.left, mid) && dark(box.right - 1, mid) && dark(box.right - 8, box.top) &&
                 dark(box.left + 3, box.bottom - 1);
    bool gap = false;
    // One light pixel among the five from left + 9 to left + 13 is enough to show that the top
    // line is interrupted.
    for (int x = box.left + 9; x < box.left + 14; ++x) gap = gap || !dark(x, box.top);
    // The items inside still shown: dark text or outlines within.
    bool inside = false;
    // Samples every second pixel, staying 4 pixels clear of the box so that the frame's own lines
    // are not taken for contents.
    for (int y = box.top + 4; y < box.bottom - 4 && !inside; y += 2)
        for (int x = box.left + 4; x < box.right - 4 && !inside; x += 2) inside = dark(x, y);
    return edges && gap && inside;
}

namespace {
// Runs every 2 ticks while driving. Each 16th firing, about half a second, hands the open dialog
// its next stage. After 1200 firings, about 40 seconds, it calls stuck and clicks item 2 so that a
// dialog left open does not hold up the run for good.
void drive_dialog(EventLoopTimerRef, void* data) {
    CheckDialogDriver& d = *static_cast<CheckDialogDriver*>(data);
    DialogRef dialog = d.dialog ? d.dialog() : nullptr;
    if (++d.fires > 1200) {
        if (d.stuck) d.stuck();
        if (dialog) check_click(check_dialog_item_centre(dialog, 2));
        d.fires = 0;
        return;
    }
    // The stage number moves on only when a dialog is there to receive it, so waiting for the
    // dialog to appear uses up no stage.
    if (d.fires % 16 == 0 && dialog && d.stage) d.stage(dialog, d.next++);
}
}  // namespace

// Starts the stages from 0 with a fresh answerer. A timer already running is kept, since it
// already points at this driver. The driver must outlive the timer, so check_stop_driving has to
// be called before it goes away.
void check_start_driving(CheckDialogDriver& d, std::unique_ptr<DialogAnswerer>& answers) {
    d.next = d.fires = 0;
    answers = std::make_unique<DialogAnswerer>();
    answers->AnswerByInput();
    if (d.timer) return;
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive_dialog), &d, &d.timer);
}

// May be called again or without a start: the timer is removed once and then cleared, which also
// lets check_start_driving install a new one.
void check_stop_driving(CheckDialogDriver& d) {
    if (d.timer) RemoveEventLoopTimer(d.timer);
    d.timer = nullptr;
}

void check_key(UInt8 code, UInt32 character) {
    InjectKey(code, character, 0, true);
    InjectKey(code, character, 0, false);
}

namespace {

// The first object of the property bar's page that `wanted` accepts.
template <typename Wanted>
palette_obj* bar_object(short page, Wanted wanted) {
    constexpr short kPropertyBar = 3;
    palette* bar = CPaletteMgr::GetAt(kPropertyBar);
    if (!bar) return nullptr;
    // The list's head is a member of the bar, not a page, so reaching it again ends the search. A
    // page number that no state carries gives null, the same as a missing bar.
    for (queue* q = bar->states.next; q && q != &bar->states; q = q->next) {
        if (state_of(q)->number != page) continue;
        TPaletteObjectIterator it;
        it.Init(bar, state_of(q));
        palette_obj* o = nullptr;
        while (it.Next(o))
            if (wanted(o)) return o;
    }
    return nullptr;
}

palette_obj* bar_named(short page, const char* name) {
    return bar_object(page, [&](palette_obj* o) {
        return std::string(reinterpret_cast<const char*>(o->name + 1), o->name[0]) == name;
    });
}

}  // namespace

// Searches twice: first among fields flagged as temporary brush controls, then among all of the
// page's fields. The name compared is update_name, not the object's own name. The plain cast of
// the result is sound because the search accepted only edit_text_object.
edit_text_object* check_bar_field(short page, const char* update) {
    // The brush's own field first, else the page's.
    for (const bool brush : {true, false})
        if (palette_obj* found = bar_object(page, [&](palette_obj* o) {
                auto* f = dynamic_cast<edit_text_object*>(o);
                return f && (!brush || (o->flags & kObjTemporaryBrushControl)) &&
                       std::string(reinterpret_cast<const char*>(f->update_name + 1),
                                   f->update_name[0]) == update;
            }))
            return static_cast<edit_text_object*>(found);
    return nullptr;
}

namespace {

enum class BarSpot { kLeft, kMiddle, kRight, kReadoutEnd };

// Shows the property bar where the screen holds it and clicks the object `find` gives: a radio
// button at its box on the left, a field or a push button in its middle, a pop-up at its arrow on
// the right. False when the bar or the object is missing.
template <typename Find>
bool click_bar_object(Find find, BarSpot spot) {
    palette* bar = CPaletteMgr::GetAt(3);
    if (!bar || !bar->window) return false;
    MoveWindow(bar->window, 20, 760, true);
    check_run_ticks(2);
    // The object is looked up after the move and the ticks, not before, since events handled
    // meanwhile could change what the page holds.
    palette_obj* o = find();
    if (!o) return false;
    Rect content{0, 0, 0, 0};
    GetWindowBounds(bar->window, kWindowContentRgn, &content);
    // Aims 3 pixels inside the right end of the readout's own rectangle, which is separate from
    // the object's main one.
    if (spot == BarSpot::kReadoutEnd) {
        const Rect& b = o->ro_rect;
        check_click(Point{short(content.top + (b.top + b.bottom) / 2), short(content.left + b.right - 3)});
        return true;
    }
    const Rect& r = o->rect;
    check_click(Point{short(content.top + (r.top + r.bottom) / 2),
                      short(content.left + (spot == BarSpot::kLeft    ? r.left + 8
                                            : spot == BarSpot::kRight ? r.right - 12
                                                                      : (r.left + r.right) / 2))});
    return true;
}

}  // namespace

// The object is looked up once to learn whether it is a radio button, which decides where to
// click, and again once the bar has been moved. True means that the click was sent and two ticks
// were run; check_bar_button_on tells the resulting state.
bool check_click_bar_button(short page, const char* name) {
    const bool radio = dynamic_cast<radio_btn_object*>(bar_named(page, name)) != nullptr;
    if (!click_bar_object([&] { return bar_named(page, name); }, radio ? BarSpot::kLeft : BarSpot::kMiddle))
        return false;
    check_run_ticks(2);
    return true;
}

bool check_pick_bar_popup(std::unique_ptr<DialogAnswerer>& answers, short page, const char* name,
                          const std::string& item) {
    // The kind is tested first, so a missing pop-up leaves the caller's answerer untouched. After
    // that the new answerer must be armed before the click opens the menu.
    if (!dynamic_cast<popup_object*>(bar_named(page, name))) return false;
    answers = std::make_unique<DialogAnswerer>();
    answers->PickPopUpItem({item});
    if (!click_bar_object([&] { return bar_named(page, name); }, BarSpot::kRight)) return false;
    check_run_ticks(2);
    return true;
}

// Returns -1 when the name is missing or belongs to something other than a pop-up.
short check_bar_popup_item(short page, const char* name) {
    const auto* popup = dynamic_cast<popup_object*>(bar_named(page, name));
    return popup ? popup->GetShort() : short(-1);
}

// Handles check boxes and radio buttons. A missing object or one of another kind reads as off, so
// false alone does not prove that the button exists.
bool check_bar_button_on(short page, const char* name) {
    palette_obj* o = bar_named(page, name);
    if (const auto* box = dynamic_cast<check_box_object*>(o)) return box->checked != 0;
    const auto* button = dynamic_cast<radio_btn_object*>(o);
    return button && button->selected;
}

std::vector<std::string> check_bar_fields(short page) {
    std::vector<std::string> out;
    // Uses the search as a plain walk: the test keeps each matching name and always answers false,
    // so no object ends it early.
    bar_object(page, [&](palette_obj* o) {
        if (auto* f = dynamic_cast<edit_text_object*>(o); f && (o->flags & kObjTemporaryBrushControl))
            out.emplace_back(reinterpret_cast<const char*>(f->update_name + 1), f->update_name[0]);
        return false;
    });
    return out;
}

// An editable field gives its current string. Failing that, a label is found by its update_name
// but read from its name, where the shown text is kept. A missing field and an empty one both give
// an empty string.
std::string check_bar_field_text(short page, const char* update) {
    edit_text_object* field = check_bar_field(page, update);
    if (!field) {
        // A label that only shows its category's value.
        const auto* label = dynamic_cast<text_object*>(bar_object(page, [&](palette_obj* o) {
            auto* t = dynamic_cast<text_object*>(o);
            return t && std::string(reinterpret_cast<const char*>(t->update_name + 1),
                                    t->update_name[0]) == update;
        }));
        return label ? std::string(reinterpret_cast<const char*>(label->name + 1), label->name[0])
                     : "";
    }
    unsigned char text[256];
    field->GetString(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

namespace {

// The text of the field just clicked replaced by the digits (a leading minus kept), then Return.
void type_over(const char* digits) {
    // Eight deletes each way clear up to eight characters on either side of the caret, wherever
    // the click put it.
    for (int i = 0; i < 8; ++i) {
        check_key(kVK_Delete, 8);
        check_key(kVK_ForwardDelete, 0x7F);
    }
    static constexpr UInt8 kDigitKeys[10] = {kVK_ANSI_0, kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4,
                                             kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7, kVK_ANSI_8, kVK_ANSI_9};
    // Only digits and minus signs are typed and other characters are passed over, so "-30" types
    // as it stands while "12.5" becomes 125.
    for (const char* c = digits; *c; ++c)
        if (*c >= '0' && *c <= '9') check_key(kDigitKeys[*c - '0'], UInt32(*c));
        else if (*c == '-') check_key(kVK_ANSI_Minus, UInt32('-'));
    check_key(kVK_Return, 13);
}

}  // namespace

// Returns as soon as the keys are queued, so the field may not hold the new value yet. The caller
// has to let the input be handled before reading it back.
bool check_type_bar_field(short page, const char* update, const char* digits) {
    if (!click_bar_object([&] { return static_cast<palette_obj*>(check_bar_field(page, update)); }, BarSpot::kMiddle))
        return false;
    type_over(digits);
    return true;
}

bool check_type_bar_slider(short page, const char* name, const char* digits) {
    if (!dynamic_cast<slider_object*>(bar_named(page, name))) return false;
    if (!click_bar_object([&] { return bar_named(page, name); }, BarSpot::kReadoutEnd)) return false;
    // The click on the readout must be handled before the keys are sent, or the typing would
    // arrive before the readout is ready for it.
    check_run_ticks(2);
    type_over(digits);
    return true;
}

palette_obj* check_bar_object(short page, const char* name) { return bar_named(page, name); }

// Lets the program handle waiting events for a number of ticks without returning to the main loop.
// One pass runs before the first delay, so even 0 ticks gives one.
void check_run_ticks(UInt32 ticks) {
    auto run_input = [] {
        EventRecord e;
        GetNextEvent(0, &e);
        // At most 50 updates are drawn in a pass, so a window that keeps asking for updates cannot
        // hold the loop forever. BeginUpdate and EndUpdate clear the window's update region;
        // without them the same update would be offered again.
        for (int i = 0; i < 50 && GetNextEvent(updateMask, &e); ++i) {
            // An update no handler drew is drawn as the main loop would leave it.
            BeginUpdate(reinterpret_cast<WindowRef>(e.message));
            EndUpdate(reinterpret_cast<WindowRef>(e.message));
        }
    };
    run_input();
    for (UInt32 i = 0; i < ticks; ++i) {
        Delay(1, nullptr);
        run_input();
    }
}

void check_finish(const std::string& name, bool passed, std::unique_ptr<DialogAnswerer>& answers) {
    // The observer goes first, so no further step of the check is run while the program is being
    // wound down.
    SetMainLoopWaitObserver(nullptr);
    answers.reset();
    // The injected pen's devices go before the toolkit's own teardown, which would otherwise
    // meet them half destroyed.
    EndTabletInjection();
    // Every document a check made or opened is let go without the save question at quit: an
    // underpainting still previewed is applied first, as closing would apply it, so that it
    // changes no document after this.
    ApplyUnderpainting();
    for (canvas* doc : buffers) doc->changed = false;
    check_say(name + (passed ? " check passed." : " check failed."));
    // The program sends the quit event to itself and so leaves by its own quit handling, rather
    // than being ended from here.
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

namespace {

// Lists the same five kinds as input_in_hand: this mask looks for them in the queue, the other at
// the event already taken out. A kind added to one belongs in the other too.
constexpr EventMask kInjectedInput = mDownMask | mUpMask | keyDownMask | keyUpMask | autoKeyMask;

// The check's own observer, and the kind of the event the main loop's wait handed over with it:
// the loop handles that event only after the observer returns.
MainLoopWaitObserver g_check_observer = nullptr;
EventKind g_in_hand = nullEvent;

bool input_in_hand() {
    return g_in_hand == mouseDown || g_in_hand == mouseUp || g_in_hand == keyDown || g_in_hand == keyUp ||
           g_in_hand == autoKey;
}

void observe_wait(const EventRecord& event) {
    // Noted before the observer runs, because check_settled is called from within it and reads
    // this value.
    g_in_hand = event.what;
    if (g_check_observer) g_check_observer(event);
}

}  // namespace

// Prepares the folder, the clock and the file-level state before the observer is installed, so its
// first call finds them ready. An error in making the folder is not reported here, and the step
// number and the passed flag stay as the caller set them.
void check_begin(CheckProgress& check, const std::string& folder, MainLoopWaitObserver observer) {
    check.folder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    check.since = TickCount();
    g_check_observer = observer;
    g_in_hand = nullEvent;
    SetMainLoopWaitObserver(observe_wait);
}

// Clearing started makes the next call of check_steps_wait run the new step instead of judging it.
void check_next(CheckProgress& check) {
    ++check.step;
    check.started = false;
    check.since = TickCount();
    check.waits = 0;
}

// Restarts the clock once a step has run, so the settling time counts from the step's input and
// not from the end of the step before.
void check_started(CheckProgress& check) {
    check.started = true;
    check.since = TickCount();
}

// Asks for both 20 ticks, a third of a second, and 10 counted waits, so neither a slow loop nor a
// fast one is judged too early. The waits are counted in check_steps_wait; a check that keeps its
// own steps has to count them itself.
bool check_settled(const CheckProgress& check) {
    // Input the step injected is handled first, however slowly the machine runs: a step judged
    // while its typing still waits in the queue, or while the wait holds its last key (handled
    // only after the observer), reads the field half typed.
    return TickCount() - check.since >= 20 && check.waits >= 10 &&
           !input_in_hand() && !EventAvail(kInjectedInput, nullptr);
}

// Returns 1 once a document is there, 0 while it is worth waiting, and -1 after more than 300
// ticks, about 5 seconds.
int check_new_document(const CheckProgress& check) {
    if (check_document()) return 1;
    return TickCount() - check.since > 300 ? -1 : 0;
}

void check_offer_new_size(short width, short height) {
    new_picture_width = width;
    new_picture_height = height;
    new_picture_parms kept;
    // The stored settings are read first so that only the size changes. When none can be read,
    // resolution, unit and paper colour are taken from the current values before the record is
    // written back.
    if (!read_new_picture_parms(&kept)) {
        kept.resolution = new_picture_dpu;
        kept.resolution_unit = new_picture_resol_unit;
        kept.paper_color = new_picture_paper_color;
    }
    kept.width = width;
    kept.height = height;
    write_new_picture_parms(kept);
}

void check_finish(CheckProgress& check, const std::string& name) {
    check_finish(name, check.passed, check.answers);
}

// Takes one small move per call and is meant to be called on each wait of the main loop. A step is
// run on one call, left to settle over later ones, then judged, and check_next makes the following
// call run the next step.
void check_steps_wait(CheckProgress& c, const CheckSteps& steps) {
    auto fail = [&](const std::string& why) {
        c.passed = false;
        check_say(std::string(steps.name) + " check: " + why);
    };
    canvas* doc = check_document();
    ++c.waits;
    // Once the last step is done, further calls do nothing.
    if (c.step >= steps.count) return;
    if (!c.started) {
        // Step 0 may run without a document because it is the one that makes it, and
        // steps.without_document names one more step allowed to. Elsewhere a missing document ends
        // the check, as the step could not be judged.
        if (c.step != 0 && !doc && c.step != steps.without_document) {
            fail("no document");
            steps.finish();
            return;
        }
        steps.run(doc, c.step);
        check_started(c);
        return;
    }
    if (!check_settled(c)) return;
    // A step still busy is given up to 1800 ticks, 30 seconds, and is then judged as it stands.
    if (steps.busy && steps.busy() && TickCount() - c.since < 1800) return;
    // Step 0 is judged by whether a document appeared, not by unseen. While the answer is 0 the
    // function returns and asks again on the next wait.
    if (c.step == 0) {
        const int made = check_new_document(c);
        if (made < 0) {
            fail("File > New made no document window");
            steps.finish();
        }
        if (made <= 0) return;
        check_say(steps.said[0]);
        check_next(c);
        return;
    }
    const std::string png = c.folder + "/" + steps.name + std::to_string(c.step) + ".png";
    // An empty answer means the step was seen. The path handed over is folder, name and step
    // number: "out", "Brush" and 3 give out/Brush3.png. A step not seen fails the check but does
    // not stop the later steps.
    const std::string missing = steps.unseen(doc, c.step, png);
    check_say(std::string(steps.said[c.step]) + " (" + png + ")");
    if (!missing.empty()) fail(std::string("not seen: ") + steps.said[c.step] + ": " + missing);
    check_next(c);
    if (c.step == steps.count) steps.finish();
}

bool check_start_recording(CheckRecording& r, const std::string& folder) {
    const std::string path = folder + "/Recorded.rsrc";
    std::error_code ec;
    // A file left by an earlier run is removed, so the recording starts in an empty one. A missing
    // file is no error here.
    std::filesystem::remove(path, ec);
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", folder.c_str());
    // The name is a Pascal string: a length byte, 13 here, followed by the characters without a
    // terminator.
    spec.name[0] = UInt8(std::strlen("Recorded.rsrc"));
    std::memcpy(spec.name + 1, "Recorded.rsrc", spec.name[0]);
    FSRef ref;
    if (FSpCreateResFile(&spec, 'DED1', 'RSRC', 0) != noErr ||
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return false;
    // Opening makes the file current; the program's own resources stay the ones looked up.
    const ResFileRefNum current = CurResFile();
    r.file = FSOpenResFile(&ref, fsRdWrPerm);
    UseResFile(current);
    if (r.file == kResFileNotOpened) return false;
    // The earlier session file is kept for check_end_recording to put back. From here on, sessions
    // go to the new file, so a failure to open the channel below still calls for
    // check_end_recording with close set.
    r.previous_file = GetSessionRsrcid();
    SetSessionRsrcid(r.file);
    if (!(r.channel = token_start(0, 1))) return false;
    r.channel->flags |= kChannelReceivesBroadcast;
    // The head a recording session writes first, so the playback driver takes the recording.
    rec_script_version_number_direct(r.channel, GetScriptVersionNumber());
    return true;
}

// With close false the file stays open and stays the session file, which check_play_recording and
// the other readers need in order to find the recording. A later call with close set then puts the
// previous session file back and closes this one.
void check_end_recording(CheckRecording& r, bool close) {
    if (r.channel) {
        token_end(r.channel);
        // The id is copied before the channel is freed, since the readers find the recording by it
        // afterwards.
        r.recorded = r.channel->first_id;
        session_free(r.channel);
        r.channel = nullptr;
    }
    if (close && r.file != kResFileNotOpened) {
        SetSessionRsrcid(r.previous_file);
        CloseResFile(r.file);
        r.file = kResFileNotOpened;
    }
}

namespace {

// Walks the finished recording's tokens: each header is told to seen, and when it answers with
// a handler that plays the token; the others are passed over.
template <typename Seen>
void walk_recording(const CheckRecording& r, Seen seen) {
    session_channel* in = session_init(0, r.recorded, 1, nullptr);
    if (!in) return;
    token_header h{};
    while (!session_get_bytes(in, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
        // True from seen means it has read the token's body from the channel; false leaves the
        // body to be skipped below. A wrong answer would make the next header be read from the
        // middle of a token.
        if (seen(h, in)) continue;
        // Passed over in pieces: a stroke's token may hold more than one read can take.
        bool read = true;
        // The length includes the 8-byte header, and the count of one read is a short, hence
        // pieces of at most 32000. A length of 70008 leaves 70000 bytes, skipped as 32000, 32000
        // and 6000.
        for (SInt32 left = h.length - 8; left > 0 && read; left -= 32000)
            read = !session_get_bytes(in, nullptr, short(std::min<SInt32>(left, 32000)), kElementBytes);
        if (!read) break;
    }
    session_term(in);
    session_free(in);
}

}  // namespace

// Plays the tokens that wanted accepts and that have a handler, and tells each one's result to
// each. A handler that fails is still taken to have used up its token, so the walk goes on with
// the next.
void check_play_recording(const CheckRecording& r, bool (*wanted)(short token),
                          void (*each)(short token, bool played)) {
    walk_recording(r, [&](token_header& h, session_channel* in) {
        script_handler handler = wanted(h.token) ? script_handler_for(&h) : nullptr;
        if (!handler) return false;
        each(h.token, handler(kScriptPlay, in, &h, nullptr, false));
        return true;
    });
}

bool check_play_script_file(const std::string& path, short id) {
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return false;
    const ResFileRefNum current = CurResFile();
    const SInt16 file = FSOpenResFile(&ref, fsRdWrPerm);
    UseResFile(current);
    if (file == kResFileNotOpened) return false;
    // Both session settings are saved before the swap and put back before the file is closed, so
    // the session id never names a closed file afterwards.
    const short saved = GetSessionRsrcid(), saved_type = session_storage_type;
    SetSessionRsrcid(file);
    session_storage_type = 0;
    const bool ok = playback_session(id, 1);
    session_storage_type = saved_type;
    SetSessionRsrcid(saved);
    CloseResFile(file);
    return ok;
}

// Lists the tokens from index mark on, read straight from the open channel's buffer. Passing the
// count of an earlier call as mark gives what was recorded since. Without a channel, as after
// check_end_recording, the list is empty and the count 0.
std::string check_recorded_since(const CheckRecording& r, size_t mark, size_t* count) {
    std::string out;
    session_channel* c = r.channel;
    size_t i = 0;
    if (c && c->buffer && *c->buffer) {
        const UInt8* b = reinterpret_cast<const UInt8*>(*c->buffer);
        const size_t n = size_t(c->capacity - c->room);
        for (size_t at = 0; at + 8 <= n; ++i) {
            // Headers are big-endian: two bytes of token, two of flags, four of length. The bytes
            // 00 05 00 07 00 00 00 0C are token 5, number 7, 12 bytes long, so the next header
            // starts 12 bytes on. Tokens other than 5 and 6 are listed negated, token 12 as -12.
            const short token = short(b[at] << 8 | b[at + 1]);
            const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
            const short number = token == 5 || token == 6 ? short(b[at + 3]) : short(-token);
            // Number 33 is left out of the text but still counted, so marks stay in step with the
            // tokens in the buffer.
            if (i >= mark && number != 33) out += (out.empty() ? "" : " ") + std::to_string(number);
            // A length below 8 cannot cover its own header, and a length of 0 would keep the loop
            // on the same spot.
            if (length < 8) break;
            at += size_t(length);
        }
    }
    if (count) *count = i;
    return out;
}

std::vector<std::pair<short, short>> check_recorded_tokens(const CheckRecording& r) {
    std::vector<std::pair<short, short>> out;
    // Answering false has each body skipped, so the tokens are listed without being played.
    walk_recording(r, [&](const token_header& h, session_channel*) {
        out.emplace_back(h.token, h.flags);
        return false;
    });
    return out;
}

std::vector<std::string> check_recorded_lines(const CheckRecording& r, bool (*wanted)(short token)) {
    std::vector<std::string> out;
    walk_recording(r, [&](token_header& h, session_channel* in) {
        script_handler handler = wanted(h.token) ? script_handler_for(&h) : nullptr;
        if (!handler) return false;
        char text[1024] = {};
        std::FILE* saved = ochan;
        // Handlers print to ochan, so it is pointed at a memory buffer for one token and then put
        // back. The stream is one byte shorter than the zeroed array, which keeps the text
        // terminated. It must be closed before the text is read, since closing flushes it.
        ochan = fmemopen(text, sizeof text - 1, "w");
        const bool printed = ochan && handler(kScriptTokenToText, in, &h, nullptr, false);
        if (ochan) std::fclose(ochan);
        ochan = saved;
        out.push_back(printed ? text : "(not printed)");
        return true;
    });
    return out;
}

// Gives 0 when the channel or its mask is missing, so that case looks the same as a stored value
// of 0.
UInt8 check_channel_value(int x, int y) {
    mask_entry* e = get_scripted_mask(kMaskCanvasChannel, 1);
    UInt8 v = 0;
    if (e && e->mask) get_mask_span_packed(e->mask, short(y), short(x), 1, &v);
    return v;
}

namespace {

// Takes a line of script text the whole way round: its keyword finds a handler, the handler writes
// a token into a new session, and that session is read back and played. It needs a session file
// already set, as check_play_line does.
bool play_line_here(const std::string& line) {
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\r');
    text.push_back(0);
    char word[64];
    char* p = text.data();
    bool alternate = false;
    // getid moves p past the keyword, so the handler below reads the rest of the line from there.
    script_handler h = getid(&p, word, false) ? script_keyword_handler(word, &alternate) : nullptr;
    session_channel* w = token_start(0, 1);
    if (!w) return false;
    // The program's recordings begin with their version token.
    rec_token_direct(w, kScriptVersionToken);
    const bool made = h && h(kScriptTextToToken, w, nullptr, &p, alternate);
    token_end(w);  // the channel stops taking tokens before it goes, made or not
    const short id = w->first_id;
    session_free(w);
    if (!made) return false;
    session_channel* in = session_init(0, id, 1, nullptr);
    token_header header{};
    bool ok = in && !session_get_bytes(in, reinterpret_cast<char*>(&header), 8, kElementHeader);
    // The version token written above comes back first, so its body is skipped and the next
    // header, the line's own token, is read in its place.
    if (ok && header.token == kScriptVersionToken)
        ok = skip_token(in, &header) && !session_get_bytes(in, reinterpret_cast<char*>(&header), 8, kElementHeader);
    ok = ok && script_handler_for(&header) && script_handler_for(&header)(kScriptPlay, in, &header, nullptr, false);
    if (in) {
        session_term(in);
        session_free(in);
    }
    return ok;
}

}  // namespace

bool check_play_line(const std::string& folder, const std::string& line) {
    const std::string path = folder + "/Played.rsrc";
    std::remove(path.c_str());
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", folder.c_str());
    spec.name[0] = UInt8(std::strlen("Played.rsrc"));
    std::memcpy(spec.name + 1, "Played.rsrc", spec.name[0]);
    FSRef ref;
    if (FSpCreateResFile(&spec, 'DED1', 'RSRC', 0) != noErr ||
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return false;
    // Opening makes the file current; closing it would leave the next file of the chain current,
    // not the one the program had, and the program's strings would be looked up past it.
    const short current = CurResFile();
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdWrPerm);
    if (file == kResFileNotOpened) return false;
    const short previous = GetSessionRsrcid();
    // The session file is switched only around the playing and put back before the file is closed,
    // whether the line played or not.
    SetSessionRsrcid(file);
    const bool played = play_line_here(line);
    SetSessionRsrcid(previous);
    CloseResFile(file);
    UseResFile(current);
    return played;
}

std::string check_module_log(const char* function) {
    const auto& started = started_plugin_modules();
    if (started.loaded.empty()) return {};
    // RTLD_NOLOAD gives a handle only if the module is already loaded, so the log comes from the
    // running copy. The handle still counts as a reference, which dlclose below gives back without
    // unloading a module the program holds.
    void* handle = dlopen(started.loaded[0].c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return {};
    auto log = reinterpret_cast<const char* (*)()>(dlsym(handle, function));
    // The text is copied into a string before the handle is closed. An empty result can mean no
    // module, no such function or an empty log.
    std::string text = log ? log() : "";
    dlclose(handle);
    return text;
}

bool check_write_jpeg(const std::string& path, int width, int height, UInt32 colour, int ppi) {
    std::ofstream out(path, std::ios::binary);
    JpegInfo* info = JpegWriteCreate(nullptr, &out, short(width), short(height), 3, kJpegRGB, false,
                                     0.9f, 0, short(ppi), 0, nullptr);
    if (!info) return false;
    // One row serves for the whole picture, since it is a single colour; the top byte of each
    // pixel is set to 0xFF.
    const std::vector<UInt32> row(size_t(width), 0xFF000000u | colour);
    for (int y = 0; y < height; ++y) JpegWriteScanline(info, reinterpret_cast<const unsigned char*>(row.data()));
    // The file counts as written only if the encoder finished without error and the stream took
    // the bytes.
    return JpegWriteDestroy(info) == 0 && out.good();
}

std::vector<FileDialogShownItem> check_file_dialog_items() {
    std::vector<FileDialogShownItem> items;
    // On failure the list is emptied, so a partly filled one is not taken for the dialog's
    // contents.
    if (!ScreenFileDialogItems(&items)) items.clear();
    return items;
}

// An empty text matches the first item of the kind. The result points into the caller's list, so
// the list must stay alive and unchanged while it is used.
const FileDialogShownItem* check_file_dialog_item(const std::vector<FileDialogShownItem>& items,
                                                  const std::string& kind, const std::string& text) {
    for (const FileDialogShownItem& i : items)
        if (i.kind == kind && (text.empty() || i.text == text)) return &i;
    return nullptr;
}

// Waits for the command to end and returns its output, without its exit status. The command goes
// through the shell, so paths with spaces need quoting. The redirection applies to the last
// command of a sequence: in "a; b" only b's error output is caught.
std::string check_run_command(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

std::vector<UInt8> check_packed_rectangle(short left, short top, short right, short bottom) {
    // The corners are 16.16 fixed point, with the whole number in the upper half: 10 becomes
    // 655360. They go round the rectangle in order, as the polygon's outline.
    const BPoint p[4] = {{SInt32(left) << 16, SInt32(top) << 16},
                         {SInt32(right) << 16, SInt32(top) << 16},
                         {SInt32(right) << 16, SInt32(bottom) << 16},
                         {SInt32(left) << 16, SInt32(bottom) << 16}};
    frisket* f = make_polygon_frisket(p, 4);
    Handle h = f ? pack_a_frisket(f, false) : nullptr;
    if (f) freefrisket(f);
    std::vector<UInt8> d;
    // The packed bytes are copied out because the handle is disposed of here, as the frisket
    // already was. If either could not be made, the result is empty.
    if (h) d.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    if (h) DisposeHandle(h);
    return d;
}
