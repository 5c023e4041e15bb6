/*
 * Connects the shared mixing pad, g_ColorMixCanvas, to its palette: it draws the pad, passes
 * presses to the pad's tools and keeps the brush size. A press goes from OnHit to
 * MixerLButtonDown, which gives the pad two callbacks, one for the next position and one for its
 * pressure, fed by the pen spooler or the mouse. Asking for the cursor also switches tools while
 * modifier keys are held, with saveTool remembering the tool to go back to. The brush size is one
 * fixed-point global, which the slider, the scripts and the pad all work from. The install
 * function registers the named operations that the rest of the program calls.
 */
#include "palettes/panels/ColorMixerPanel.h"

#include <deque>
#include <memory>
#include <vector>

#include "brushes/controls/MemberScripts.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/MixerFiles.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/Dropper.h"
#include "platform/core/Ticks.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/Resources.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/cursor/CCursor.h"
#include "tools/stroke/PointSpooler.h"

// The tool to return to when the modifier keys are let go, or -1 while no temporary tool is in
// use.
SInt32 saveTool = -1;
// Fixed point with 16 fraction bits, so this is 24.0.
SInt32 global_MixerBrushSize = 24 << 16;

namespace {

constexpr UInt8 kSpaceKey = 49;
constexpr short kBrushLoadingCategory = 395, kSwatchesCategory = 480;
constexpr short kMixerStrings = 14600, kBackgroundPrompt = 9;
enum : short {
    kDropperCursor = 204, kHandCursor = 205, kMixerBrushCursor = 206, kZoomInCursor = 208,
    kZoomOutCursor = 209, kKnifeCursor = 215, kSamplerCursor = 255
};

bool space_down() {
    KeyMap keys{};
    GetKeys(keys);
    return KeyIsDown(keys, kSpaceKey);
}

// Gives what must be added to a global point to make it local to the window. For a window whose
// content starts at 100 across and 50 down the result is -100 and -50, so a pen at 130 across
// lands at 30. The window's port is made current first, as GlobalToLocal works on the current
// port, and it stays current afterwards.
Point window_origin(WindowRef window) {
    if (window) SetPortWindowPort(window);
    Point o{0, 0};
    GlobalToLocal(&o);
    return o;
}

// Reads the spooler's samples; keeps the newest of those that come within 2 ticks (all:
// false) or takes the first (all: true). False when no sample came.
bool spooled(WindowRef window, CColorMixTabletPoint& point, bool newest) {
    CSpooler* spooler = CSpooler::getInstance();
    if (!spooler || !spooler->notDoneStroke()) return false;
    SInt32 x = 0, y = 0, pressure = 0, time = 0, tilt = 0, bearing = 0, wheel = 0, rotation = 0;
    bool got = false;
    const UInt32 start = TickCount();
    for (;;) {
        const bool more = spooler->dragEvent(&x, &y, &pressure, &time, &tilt, &bearing, &wheel, &rotation);
        // The release's packet comes filled in, as the last of the stroke.
        if (more || !spooler->notDoneStroke()) {
            got = true;
            // With newest set, reading goes on while samples keep coming, for about 2 ticks at
            // most; the release ends it in either case.
            if (!more || !newest || TickCount() - start > 2) break;
            continue;
        }
        // Once a sample is in hand, an empty queue ends the wait. Before that it waits up to 30
        // ticks, half a second, giving up a tick at a time.
        if (got || TickCount() - start > 30) break;
        UInt32 ticks = 0;
        Delay(1, &ticks);
    }
    if (!got) return false;
    const Point o = window_origin(window);
    // The spooler's values have 16 fraction bits, and dividing by 65536 keeps the part below a
    // pixel: 0x18000 becomes 1.5.
    point.x = float(o.h) + float(x) / 65536.0f;
    point.y = float(o.v) + float(y) / 65536.0f;
    point.pressure = float(pressure) / 65536.0f;
    point.tilt = newest ? float(tilt) / 65536.0f : 0.0f;
    point.bearing = newest ? float(bearing) / 65536.0f : 0.0f;
    return true;
}

bool mouse_point(WindowRef window, CColorMixTabletPoint& point) {
    if (window) SetPortWindowPort(window);
    Point where{0, 0};
    GetMouse(&where);
    // Clears the whole point, so pressure, tilt and bearing from an earlier sample don't stay
    // behind.
    point = CColorMixTabletPoint{};
    point.x = where.h;
    point.y = where.v;
    return true;
}

// The reports of the pen while a mixer tool is held, each with its pressure.
struct PenReport {
    // In whole pixels, local to the window.
    Point where;
    float pressure;
};
// Shared by the position and pressure callbacks of one press, so that each pressure belongs to the
// point given with it.
struct PenReports {
    std::deque<PenReport> waiting;
    // Set by the pen's release, or by the mouse's release or a cancelled tracking; no new input is
    // read after that.
    bool ended = false;
    // The pressure that goes with the point given last.
    float last = 0;
};

// The mouse's pressure is the brush's mouse pressure.
float mouse_pressure() { return float(global_mouse_pressure) / 65536.0f; }

// Reads the spooler's packets of the stroke until one waits or none comes within 30 ticks.
void read_pen(WindowRef window, PenReports& pen) {
    // Used without a null test: the callers come here only for a pen press, and that needs a
    // spooler.
    CSpooler* spooler = CSpooler::getInstance();
    const UInt32 start = TickCount();
    // Returns at once when a report is already waiting, so a second call neither delays nor skips
    // anything.
    while (pen.waiting.empty() && !pen.ended) {
        SInt32 x = 0, y = 0, pressure = 0, time = 0, tilt = 0, bearing = 0, wheel = 0, rotation = 0;
        const bool more =
            spooler->dragEvent(&x, &y, &pressure, &time, &tilt, &bearing, &wheel, &rotation);
        // Read after dragEvent, because that call may be the one that takes the release; its
        // packet is still queued below as the last point.
        pen.ended = !spooler->notDoneStroke();
        if (more || pen.ended) {
            const Point o = window_origin(window);
            // The shift drops the fraction: 10.5, stored as 0xA8000, becomes 10.
            pen.waiting.push_back({Point{SInt16(o.v + (y >> 16)), SInt16(o.h + (x >> 16))},
                                   float(pressure) / 65536.0f});
            continue;
        }
        if (TickCount() - start > 30) break;
        UInt32 ticks = 0;
        Delay(1, &ticks);
    }
}

// The pen while a mixer tool is held: the spooler's samples when the press came from a pen,
// every one in order (samples that came together while the program was busy still shape the
// stroke), the mouse tracked every 0.08 s otherwise; false once the button is up. The pressure
// goes with each: the pen's own, the brush's mouse pressure for the mouse.
MixerPointerPoll pen_poll(WindowRef window, bool pen, const std::shared_ptr<PenReports>& reports) {
    // Set before either callback runs, so a mouse press has its pressure from the start. In a
    // mouse stroke nothing changes it later.
    reports->last = mouse_pressure();
    return [window, pen, reports](Point& where) {
        if (pen) {
            read_pen(window, *reports);
            // Nothing is waiting when the stroke is over and all its packets were given out, or
            // when 30 ticks passed without one. Both end the polling.
            if (reports->waiting.empty()) return false;
            where = reports->waiting.front().where;
            reports->last = reports->waiting.front().pressure;
            reports->waiting.pop_front();
            return true;
        }
        if (reports->ended) return false;
        // The null port passed below means the current one, so this makes the position local to
        // the window.
        if (window) SetPortWindowPort(window);
        MouseTrackingResult result = 0;
        Point p{0, 0};
        // The 0.08 second limit makes the call return even when the mouse rests, and the poll then
        // gives the same place again with true.
        if (TrackMouseLocationWithOptions(nullptr, 0, 0.08, &p, nullptr, &result) != noErr)
            return false;
        where = p;
        if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) {
            reports->ended = true;
            return false;
        }
        return true;
    };
}

// The pressure of the point the poll gave last; before any, the press's own: the pen's first
// packet, read ahead and left for the poll.
MixerPressure pen_pressure(WindowRef window, bool pen, const std::shared_ptr<PenReports>& reports) {
    return [window, pen, reports, polled = false]() mutable {
        // Only the first call reads ahead. The packet stays at the front of the queue, since
        // removing it here would lose the stroke's first point; later calls return what the poll
        // stored.
        if (pen && !polled) {
            read_pen(window, *reports);
            polled = true;
            if (!reports->waiting.empty()) reports->last = reports->waiting.front().pressure;
        }
        return reports->last;
    };
}

void apply_brush_size() { g_ColorMixCanvas.SetMixerBrushSize(float(global_MixerBrushSize) / 65536.0f); }

void show_brush_size() { update_fixed_dispatcher(kMixerBrushSizeCategory, global_MixerBrushSize, true); }

// Takes no value: the new size is already in the global. Unlike the change procedure installed
// below, it also records the change for scripts.
void MixerBrushSize_respond_proc() {
    apply_brush_size();
    rec_long_parameter_change(kMixerBrushSizeParameter, global_MixerBrushSize);
    show_brush_size();
}

bool proc_MixerBrushSize_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(
        mode, c, text, "mixer_brush_size_slider", kMixerBrushSizeParameter, proc_MixerBrushSize_slider,
        kSliderDecimal,
        [](long v) {
            // SetMixerBrushSize doesn't record, so the script's setter does it itself.
            SetMixerBrushSize(v);
            rec_long_parameter_change(kMixerBrushSizeParameter, v);
        },
        [](long offset) { add_sl_slider_fixed(kMixerBrushSizeParameter, offset, 0, 0x10000, 0x10000 / 100, 27); });
}

// For operations that alter the pad from outside a press; MixerLButtonDown sets the same flag on
// its own.
void changed_then(void (*action)()) {
    g_fSomethingChanged = true;
    action();
}

}  // namespace

bool CColorMixTabletServices::GetLatestPoint(WindowRef window, CColorMixTabletPoint& point) {
    if (spooled(window, point, true)) return false;
    return mouse_point(window, point);
}

bool CColorMixTabletServices::GetPoint(WindowRef window, CColorMixTabletPoint& point) {
    if (spooled(window, point, false)) return false;
    return mouse_point(window, point);
}

void CColorMixerBuddy::GetLimits(short& minWidth, short& maxWidth, short& minHeight, short& maxHeight) {
    minWidth = 180, maxWidth = 800, minHeight = 220, maxHeight = 800;
}

void CColorMixerBuddy::OnDirectDraw(char** picture, const Rect& update, const Rect& object) {
    // The pad's canvas is made on the first draw. If that fails nothing is painted, and the next
    // draw tries again.
    if (!g_ColorMixCanvas.Canvas() && g_ColorMixCanvas.SetupColorMixCanvas() != kMixerNoErr) return;
    if (!g_ColorMixCanvas.Canvas()) return;
    // The mixer's files are read the first time the pad is seen, not at start-up.
    if (!g_fLoadedPrefs) call_operation("load_mixer_files_at_first_use");
    const int w = object.right - object.left, h = object.bottom - object.top;
    if (w <= 0 || h <= 0) return;
    std::vector<UInt32> pixels(size_t(w) * size_t(h));
    const Rect area{0, 0, SInt16(h), SInt16(w)};
    // The pad is rendered into a buffer of its own size starting at 0, 0; the blend then places it
    // in the palette's picture.
    g_ColorMixCanvas.Render(pixels.data(), area, area);
    // The pad gives the system's transparency; the palette's drawing wants coverage.
    for (UInt32& p : pixels) p ^= 0xFF000000u;
    blend_drawing_into_pic(picture, update, pixels.data(), w, h);
}

void CColorMixerBuddy::OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) {
    // The pad's press handler takes an event, so one is put together from the separate values; its
    // place and time go on to the spooler.
    EventRecord event{};
    event.what = mouseDown;
    event.where = where;
    event.when = UInt32(when);
    event.modifiers = modifiers;
    MixerLButtonDown(window, area, &event);
}

short CColorMixerBuddy::GetCursor(const Rect&, const EventRecord* event) {
    return GetMixerPaletteCursor(event ? event->modifiers : GetCurrentKeyModifiers(), space_down());
}

// Runs the whole press and returns when the tool is done. With space held it pans, or zooms in
// with command and out with command and option; otherwise the selected tool gets the press. Gives
// the tool's error code, or kMixerParamErr without an event.
SInt32 MixerLButtonDown(WindowRef window, const Rect& area, EventRecord* event) {
    if (!event) return kMixerParamErr;
    if (window) SetPortWindowPort(window);
    CSpooler* spooler = CSpooler::getInstance();
    // True only when there is a spooler and it takes the press as a pen's. This decides for the
    // whole stroke where points come from, and the mouseUp below relies on it too.
    const bool pen = spooler && spooler->mouseDown(event->where, event->when);

    const Point origin{area.top, area.left};
    g_fSomethingChanged = true;
    // Held by shared pointer because both callbacks are copied into the pad's call and must see
    // the same queue.
    auto reports = std::make_shared<PenReports>();
    const MixerPointerPoll poll = pen_poll(window, pen, reports);
    SInt32 err = kMixerNoErr;
    if (space_down()) {
        if (!(event->modifiers & cmdKey)) {
            Vexlo::Lumivar::CCursor::set_cursor(kHandCursor);
            err = g_ColorMixCanvas.ColorMixCanvasPan(origin, &area, poll);
        } else if (event->modifiers & optionKey) {
            Vexlo::Lumivar::CCursor::set_cursor(kZoomOutCursor);
            g_ColorMixCanvas.DoMixerPaletteZoomOut();
        } else {
            Vexlo::Lumivar::CCursor::set_cursor(kZoomInCursor);
            g_ColorMixCanvas.DoMixerPaletteZoomIn();
        }
    } else {
        err = g_ColorMixCanvas.ColorMixCanvasLDown(origin, &area, event->where, event->modifiers,
                                                   poll, pen_pressure(window, pen, reports));
    }
    // Closes the stroke opened by mouseDown, whichever branch ran.
    if (pen) spooler->mouseUp();
    update_void_dispatcher(kMixerAreaUpdateCategory, true);
    return err;
}

// Changes the selected tool as well as choosing the cursor, so it must be called again after the
// keys are let go. With the brush (0) selected, holding option saves 0 and selects the dropper
// (2); the next call without option selects 0 again and sets saveTool back to -1.
short GetMixerPaletteCursor(UInt32 modifiers, bool spaceDown) {
    const SInt32 selected = g_ColorMixCanvas.GetSelectedTool();
    const bool command = modifiers & cmdKey, option = modifiers & optionKey;
    // Without option this is the saved tool, which brings it back, or -1, which leaves the
    // selection alone.
    SInt32 t = option ? 2 : saveTool;
    short cursor = -1;
    if (command) {
        // The swap starts from the saved tool, not the selected one. With command held on the
        // brush the knife is selected but 0 is saved, so the answer stays the knife; starting from
        // the selection would flip the two at every call.
        const SInt32 c = saveTool != -1 ? saveTool : selected;
        // Command swaps the brush and the knife.
        if (c == 0) t = 1;
        else if (c == 1) t = 0;
    }
    if (spaceDown) {
        // Space wins over the tools chosen above: the hand alone, the zoom tool with command.
        t = 5;
        if (command) {
            t = 4;
            cursor = option ? kZoomOutCursor : kZoomInCursor;
        }
    }
    if (t != selected && t != -1) {
        // Saved only once, so going from one temporary tool to another keeps the user's own tool.
        if (saveTool == -1) saveTool = selected;
        g_ColorMixCanvas.SelectTool(UInt32(t));
        // The key was let go: the first tool is back.
        if (t == saveTool) saveTool = -1;
    }
    // Set only for space with command, where option picks between the two zoom cursors. The zoom
    // tool selected in the ordinary way goes by command in the switch below.
    if (cursor != -1) return cursor;
    switch (g_ColorMixCanvas.GetSelectedTool()) {
        case 0: return kMixerBrushCursor;
        case 1: return kKnifeCursor;
        case 2: return kDropperCursor;
        case 3: return kSamplerCursor;
        case 4: return command ? kZoomOutCursor : kZoomInCursor;
        case 5: return kHandCursor;
        default: return -1;
    }
}

// The value is fixed point, so a size of 10 is passed as 655360. The pad and the slider follow,
// but nothing is recorded for scripts.
void SetMixerBrushSize(long value) {
    global_MixerBrushSize = SInt32(value);
    apply_brush_size();
    show_brush_size();
}

void install_color_mixer_panel() {
    install_operation("CColorMixerBuddy",
                      +[](quickdraw_rect_object* o) -> CPalettedBuddy* { return new CColorMixerBuddy(o); });
    install_operation("SetMixerBrushSize", +[](long v) { SetMixerBrushSize(v); });
    install_operation("MixerBrushSize_respond_proc", MixerBrushSize_respond_proc);
    install_operation("MixerBrushSize_stuffer", +[](slider* s) {
        // The slider works directly on the global, which is why the respond and change procedures
        // take no value.
        if (s) s->value_ptr = &global_MixerBrushSize;
    });
    install_operation("MixerBrushSize_changeproc", +[] {
        apply_brush_size();
        show_brush_size();
    });
    install_operation("DoMixerPaletteSetTool", +[](short tool) { g_ColorMixCanvas.DoMixerPaletteSetTool(UInt16(tool)); });
    install_operation("DoMixerPaletteZoomIn", +[] { changed_then([] { g_ColorMixCanvas.DoMixerPaletteZoomIn(); }); });
    install_operation("DoMixerPaletteZoomOut", +[] { changed_then([] { g_ColorMixCanvas.DoMixerPaletteZoomOut(); }); });
    install_operation("DoMixerPaletteToolDoubleClick", +[](short tool) {
        // Only a double click on the zoom tool does anything: it sets the pad's scale back.
        if (tool == 4) g_ColorMixCanvas.ResetScale();
    });
    install_operation("DoMixerPaletteClear", +[] { changed_then([] { g_ColorMixCanvas.DoMixerPaletteClear(true); }); });
    install_operation("DoMixerColorSet", +[] { g_ColorMixCanvas.DoMixerColorSet(); });
    install_operation("mixer_toggle_mixing_mode", +[] { changed_then([] { g_ColorMixCanvas.ToggleMixingMode(); }); });
    install_operation("mixer_subtractive_mode", +[] { return g_ColorMixCanvas.IsSubtractiveMode(); });
    install_operation("mixer_brush_loading", +[] { return g_ColorMixCanvas.IsMixerBrushLoading(); });
    install_operation("ToggleUseMixerBrushLoading", +[] {
        update_bool_dispatcher(kBrushLoadingCategory, g_ColorMixCanvas.ToggleUseMixerBrushLoading(), true);
    });
    install_operation("reset_mixer_swatches", +[] {
        changed_then([] { CColorMixCanvas::GetSwatchColours().Reset(); });
        update_void_dispatcher(kSwatchesCategory, true);
    });
    install_operation("add_mixer_swatch_to_colset", +[] {
        // A negative index means that no swatch is current, and nothing is added.
        const long current = CColorMixCanvas::GetSwatchColours().GetCurrent();
        if (current >= 0) add_color_to_color_set(CColorMixCanvas::GetSwatchColours().GetColour(UInt16(current)));
    });
    install_operation("change_mixer_background", +[] {
        g_fSomethingChanged = true;
        unsigned char prompt[256] = {0};
        GetIndString(prompt, kMixerStrings, kBackgroundPrompt);
        UInt32 chosen = 0;
        // The chooser gets the colour without its top byte, and the answer is made opaque again:
        // 0x204060 is stored as 0xFF204060. The background stays as it was when the dialog is
        // cancelled.
        if (choose_local_color(g_ColorMixCanvas.CanvasColor() & 0xFFFFFF, chosen, prompt, nullptr))
            g_ColorMixCanvas.SetCanvasColor(0xFF000000u | (chosen & 0xFFFFFF));
    });
    // Static, so the table outlives this call. The count passed below must grow with it.
    static const script_handler handlers[] = {proc_MixerBrushSize_slider};
    add_script_handlers(handlers, 1);
    // Gives the pad the starting size, so that it agrees with the global before the slider is
    // first touched.
    apply_brush_size();
}
