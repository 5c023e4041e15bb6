/*
 * Runs the check as two step machines over one shared record. at_wait, handed to check_begin,
 * opens the page from the menu and later judges the outcome, while drive, a timer, works the open
 * dialog and counts its steps in dialog. Input is injected in one call and its effect is read in a
 * later one, so the program has time to handle it. When a saved file already holds the chosen
 * settings, at_wait only compares them with the current ones and drive is not started.
 */
#include "tests/checks/TrackingCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/PrefsDialogs.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/tablet/PenInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tools/stroke/BrushTracking.h"
#include "tools/stroke/PointSpooler.h"

namespace {

constexpr const char* kName = "tracking";
// The first number is the item count drive waits for; the other three are item numbers within the
// page.
constexpr short kPageItems = 12, kPad = 3, kSpeedScaleItem = 4, kPressureScaleItem = 6;

// stage belongs to at_wait and dialog to drive; at_wait reads dialog to learn that drive has done
// its three steps.
struct Check {
    CheckProgress progress;
    bool again = false;
    // 0 before the page is opened, 1 while it is worked and judged, 2 when a verdict can be given.
    int stage = 0;
    int dialog = 0;
    // Timer fires with a dialog in front since drive last acted.
    int fires = 0;
    SInt32 stroked[4] = {};
    EventLoopTimerRef timer = nullptr;
    // before, stroked and shown hold the four slider values ahead of the stroke, after it and
    // after the click, as 16.16 fixed point.
    SInt32 before[4] = {};
    SInt32 shown[4] = {};
    std::string texts;
    // The speed scale's slider as the screen shows it before and after the stroke.
    std::vector<UInt32> shown_before, shown_after;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(gCheck->progress, kName, why); }
void say(const std::string& what) { check_say(std::string(kName) + " check: " + what); }

// The file lies one level above the grabs' folder, so a second run with a neighbouring folder
// finds it too.
std::string saved_path() { return gCheck->progress.folder + "/../tracking-chosen.txt"; }

// Fixed point is turned into decimals by dividing by 65536: 0x18000 prints as 1.50.
std::string values_text(const SInt32 v[4]) {
    char text[128];
    std::snprintf(text, sizeof text, "speed %.2f / %.2f, pressure %.2f / %.2f", v[0] / 65536.0, v[1] / 65536.0,
                  v[2] / 65536.0, v[3] / 65536.0);
    return text;
}

// A slider that is not there reads as 0. The order must match vscale, vpower, pscale, ppower,
// because at_wait compares by index.
void read_sliders(SInt32 out[4]) {
    for (int i = 0; i < 4; ++i) {
        const slider* s = brush_tracking_slider(i);
        out[i] = s && s->value_ptr ? *s->value_ptr : 0;
    }
}

// The pressure table is built from the settings: level i of N is min(1, (i / (N - 1)) / scale)
// to the power.
bool table_follows(std::string& why) {
    const auto& table = CSpooler::getInstance()->pressureTable();
    // Stops here on a tiny table, which also keeps n below from being zero.
    if (table.size() < 3) {
        why = "there is no pressure table";
        return false;
    }
    const double n = double(table.size() - 1);
    for (size_t i : {size_t(table.size() / 8), size_t(table.size() / 4), size_t(table.size() / 2)}) {
        // With 1025 entries, i = 256 gives 256 / 1024 = 0.25; at scale 0.5 and power 2 the wanted
        // value is (0.25 / 0.5) squared, 0.25. Inputs beyond the scale are held at 1.
        const double want = std::pow(std::min(1.0, (double(i) / n) / (pscale / 65536.0)), ppower / 65536.0);
        if (std::fabs(table[i] / 65536.0 - want) > 0.01) {
            char text[128];
            std::snprintf(text, sizeof text, "level %zu of the table is %.4f, the settings give %.4f", i,
                          table[i] / 65536.0, want);
            why = text;
            return false;
        }
    }
    return true;
}

// The screen's pixels over the dialog item, grabbed now and written to the PNG.
std::vector<UInt32> item_on_screen(DialogRef d, short item, const std::string& png) {
    // Gives an empty list when the grab fails, which at_wait counts as a failure for the first
    // grab.
    ScreenPixels screen;
    std::vector<UInt32> out;
    if (!GrabScreen(&screen)) return out;
    WritePixelsPNG(screen, png);
    const Rect b = check_dialog_item_box(d, item);
    // The box is clipped to the screen and read row by row, so two grabs of an unmoved item can be
    // compared element by element.
    for (int v = std::max<int>(b.top, 0); v < std::min<int>(b.bottom, screen.height); ++v)
        for (int h = std::max<int>(b.left, 0); h < std::min<int>(b.right, screen.width); ++h) out.push_back(screen.at(h, v));
    return out;
}

void click_item(DialogRef d, short item) {
    const Rect b = check_dialog_item_box(d, item);
    check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
}

// A pen stroke across the pad, each sample in a tick of its own so that its speed tells: the
// pressure rising and falling, the steps uneven.
constexpr int kSamples = 30;
// Sends 31 samples, 0 to 30: a press, 29 moves and a release, between entering and leaving
// proximity.
void pad_stroke(DialogRef d) {
    const Rect pad = check_dialog_item_box(d, kPad);
    PenDevice device;
    device.systemId = 33;
    device.capabilities = kPenHasPressure;
    InjectPenProximity(device, true);
    double x = pad.left + 20;
    for (int i = 0; i <= kSamples; ++i) {
        PenSample s;
        s.device = device;
        s.phase = i == 0 ? kPenPress : i == kSamples ? kPenRelease : kPenMove;
        s.globalX = x;
        s.globalY = (pad.top + pad.bottom) / 2 + 10 * std::sin(i / 4.0);
        // Pressure starts near 0.33, peaks near 0.9 in the middle and drops to 0 on the release.
        s.pressure = i == kSamples ? 0 : 0.3 + 0.6 * std::sin(M_PI * (i + 0.5) / kSamples);
        s.buttons = i == kSamples ? 0 : 1;
        // The clock's next tick, however long the machine takes to reach it.
        for (const UInt32 tick = TickCount(); i > 0 && TickCount() == tick;) std::this_thread::yield();
        InjectPenEvent(s);
        // Only the press and the release are doubled by a mouse event; the moves go out as pen
        // samples alone.
        if (i == 0 || i == kSamples)
            InjectMouseEvent(MouseSample{i == 0 ? kMousePress : kMouseRelease, s.globalX, s.globalY, 0, i == 0}, true);
        // Steps repeat as 2, 5, 8, 11 and 14 pixels, so the release lands 240 pixels right of the
        // press.
        x += 2 + 3 * (i % 5);
    }
    InjectPenProximity(device, false);
}

void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    // Cleared so that a second call does nothing.
    gCheck->timer = nullptr;
}

void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    // Fires without a dialog in front are not counted; at_wait has its own time limit for that
    // case.
    if (!d) return;
    if (++c.fires > 600) {
        fail("the page did not go on");
        check_key(kVK_Escape, 0x1B);
        stop_timer();
        return;
    }
    // Acts on the fourth fire, about 0.13 seconds after the last step, which gives the page time
    // to redraw before it is grabbed.
    if (c.fires < 4) return;
    c.fires = 0;
    switch (c.dialog) {
        case 0:
            // Returning without advancing dialog means the same step is tried again until the page
            // is complete and its fourth slider exists.
            if (CountDITL(d) != kPageItems || !brush_tracking_slider(3)) return;
            c.shown_before = item_on_screen(d, kSpeedScaleItem, c.progress.folder + "/page.png");
            for (const std::string& line : DescribeDialogItems(d)) {
                // Takes the text between a line's first and last quote, and leaves hidden items
                // out.
                const size_t q = line.find('"');
                if (q != std::string::npos && line.find("(hidden)") == std::string::npos)
                    c.texts += line.substr(q + 1, line.rfind('"') - q - 1) + "; ";
            }
            read_sliders(c.before);
            pad_stroke(d);
            break;
        case 1: {
            c.shown_after = item_on_screen(d, kSpeedScaleItem, c.progress.folder + "/stroke.png");
            read_sliders(c.stroked);
            // A click three quarters along the pressure scale's slider.
            const Rect b = check_dialog_item_box(d, kPressureScaleItem);
            check_click({short((b.top + b.bottom) / 2), short(b.left + 3 * (b.right - b.left) / 4)});
            break;
        }
        case 2:
            GrabScreenToPNG(c.progress.folder + "/slider.png");
            // The values are read before item 1 is clicked, because that click is meant to end the
            // dialog.
            read_sliders(c.shown);
            click_item(d, 1);
            stop_timer();
            break;
        default: return;
    }
    // Reached only through a break, so an early return repeats its step.
    ++c.dialog;
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    switch (c.stage) {
        case 0: {
            const SInt32 now[4] = {vscale, vpower, pscale, ppower};
            std::ifstream in(saved_path());
            SInt32 kept[4] = {};
            // True only if four numbers could be read; a missing or short file makes this a first
            // run.
            c.again = bool(in >> kept[0] >> kept[1] >> kept[2] >> kept[3]);
            say(std::string(c.again ? "after the restart" : "at start") + " the settings are " + values_text(now));
            std::string why;
            if (c.again) {
                // The raw integers were written to the file, so they must match exactly, without a
                // rounding margin.
                if (now[0] != kept[0] || now[1] != kept[1] || now[2] != kept[2] || now[3] != kept[3])
                    fail("the settings chosen before the restart were not kept");
                if (!table_follows(why)) fail(why);
                else say("the pressure table follows the kept settings");
                c.stage = 2;
                check_finish(c.progress, kName);
                return;
            }
            if (!check_pick_menu(c.progress.answers, "Edit", std::vector<std::string>{"Preferences", "Brush Tracking"})) {
                fail("no Preferences > Brush Tracking in the Edit menu");
                check_finish(c.progress, kName);
                return;
            }
            // Leaves the coming dialog to injected input, which drive supplies.
            c.progress.answers->AnswerByInput();
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr,
                                  &c.timer);
            c.stage = 1;
            c.progress.since = TickCount();
            return;
        }
        case 1: {
            if (c.dialog < 3) {
                // 1800 ticks are about 30 seconds.
                if (TickCount() - c.progress.since > 1800) {
                    fail("the page did not end");
                    for (const std::string& f : c.progress.answers->failures()) fail(f);
                    stop_timer();
                    c.stage = 2;
                    check_finish(c.progress, kName);
                }
                return;
            }
            WindowRef w = FrontWindow();
            // dialog reaches 3 as soon as the click is injected, so this waits until the dialog
            // has gone and the settings can have been stored.
            if (w && GetDialogFromWindow(w)) return;
            say("the page shows: " + c.texts);
            if (c.texts.find("Page:") == std::string::npos) fail("the page's label is missing");
            say("before the stroke the sliders read " + values_text(c.before) + ", after it " + values_text(c.stroked) +
                ", after the click " + values_text(c.shown));
            // The stroke's uneven speed and rising and falling pressure set all four sliders.
            for (int i = 0; i < 4; ++i)
                if (c.stroked[i] == c.before[i]) fail("the stroke left slider " + std::to_string(i + 1) + " alone");
            if (c.shown_before.empty() || c.shown_before == c.shown_after)
                fail("the screen does not show the speed scale's slider moved by the stroke");
            if (c.shown[2] == c.stroked[2]) fail("the click did not move the pressure scale");
            const SInt32 now[4] = {vscale, vpower, pscale, ppower};
            say("OK made the settings " + values_text(now));
            for (int i = 0; i < 4; ++i)
                if (now[i] != c.shown[i]) fail("the settings do not follow the sliders");
            std::string why;
            if (!table_follows(why)) fail(why);
            else say("the pressure table follows the new settings");
            // The next run finds this file and takes the restart branch.
            std::ofstream(saved_path()) << now[0] << " " << now[1] << " " << now[2] << " " << now[3] << "\n";
            for (const std::string& f : c.progress.answers->failures()) fail(f);
            c.stage = 2;
            check_finish(c.progress, kName);
            return;
        }
        default: return;
    }
}

}  // namespace

void start_tracking_check(const std::string& folder) {
    // Static, because the timer and the wait callback use it through gCheck long after this
    // returns.
    static Check check;
    gCheck = &check;
    check_begin(check.progress, folder, at_wait);
}

// Needs stage 2 as well, so a check still under way does not count as passed.
bool tracking_check_passed() { return gCheck && gCheck->progress.passed && gCheck->stage == 2; }
