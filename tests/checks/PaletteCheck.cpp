#include "tests/checks/PaletteCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/startup/AppleEventHandlers.h"
#include "app/startup/MainLoop.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteDrawing.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"

namespace {

std::string g_png;
bool g_started = false, g_passed = false;

std::string name_of(const palette* p) {
    return std::string(reinterpret_cast<const char*>(p->name + 1), p->name[0]);
}

// The share of the rectangle's pixels that are not the desktop's colour.
double covered(const ScreenPixels& s, const Rect& r, UInt32 desktop) {
    long all = 0, other = 0;
    for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, s.height); ++v)
        for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, s.width); ++h, ++all)
            if ((s.at(h, v) & 0xFFFFFF) != desktop) ++other;
    return all ? double(other) / double(all) : 0;
}

// The share of the rectangle's pixels that are the same in both grabs.
double same(const ScreenPixels& a, const ScreenPixels& b, const Rect& r) {
    long all = 0, kept = 0;
    for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, std::min(a.height, b.height)); ++v)
        for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, std::min(a.width, b.width));
             ++h, ++all)
            if (a.at(h, v) == b.at(h, v)) ++kept;
    return all ? double(kept) / double(all) : 0;
}

// After the first look, the first shown palette is covered by a window of its own and then
// uncovered; it must show again as it did.
enum Stage { kLooking, kCovered, kUncovered };
Stage g_stage = kLooking;
UInt32 g_since = 0;
ScreenPixels g_first;
palette* g_covered = nullptr;
Rect g_covered_rect{0, 0, 0, 0};
WindowRef g_cover = nullptr;

void finish(bool passed) {
    std::printf("Lumivar: palette check %s.\n", passed ? "passed" : "failed");
    std::fflush(stdout);
    g_passed = passed;
    SetMainLoopWaitObserver(nullptr);
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// Looks at the palettes once every shown one is on the screen, or at the last try; false while
// they should be looked at again (a busy machine may take a while to draw them).
bool look(bool last) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen) && !screen.pixels.empty() && WritePixelsPNG(screen, g_png);
    // The desktop's colour where no palette goes: the screen's bottom right corner.
    const UInt32 desktop = grabbed ? screen.at(screen.width - 1, screen.height - 1) & 0xFFFFFF : 0;
    bool passed = grabbed;
    long count = 0;
    std::string said;
    char line[512];
    for (queue* q = palettes()->next; q != palettes(); q = q->next, ++count) {
        palette* p = palette_of(q);
        Rect r{0, 0, 0, 0};
        if (p->window) GetWindowBounds(p->window, kWindowContentRgn, &r);
        const bool shown = p->window && IsWindowVisible(p->window);
        const double share = grabbed ? covered(screen, r, desktop) : 0;
        const bool seen = shown ? share > 0.9 : true;
        passed = passed && p->window && seen;
        if (shown && !g_covered) g_covered = p, g_covered_rect = r;
        std::snprintf(line, sizeof line, "Lumivar: palette %d \"%s\": %d x %d at (%d, %d), %s%s, page %d%s.\n",
                      p->number, name_of(p).c_str(), r.right - r.left, r.bottom - r.top, r.left, r.top,
                      shown ? "shown" : "hidden", p->collapsed ? ", collapsed" : "", p->current_state_number,
                      shown ? (seen ? "; the screen shows it there" : "; the screen does not show it") : "");
        said += line;
    }
    passed = passed && count > 0 && g_covered && UI_font;
    // The palette to cover must look the same in two looks running: one still drawing (icons
    // coming in on a busy machine) would not come back as the first look had it.
    const bool settled = passed && !g_first.pixels.empty() && same(g_first, screen, g_covered_rect) > 0.999;
    g_first = std::move(screen);
    passed = passed && (settled || last);
    if (!passed && !last) {
        g_covered = nullptr;
        return false;
    }
    std::fputs(said.c_str(), stdout);
    std::printf(
        "Lumivar: %ld palettes read; the screen is written to %s; interface text is drawn in %s.\n",
        count, g_png.c_str(), UI_font ? ("\"" + UI_font->Name() + "\"").c_str() : "no font");
    std::fflush(stdout);
    // A floating window of its own, over the whole palette.
    if (!passed ||
        CreateNewWindow(kFloatingWindowClass, kWindowNoAttributes, &g_covered_rect, &g_cover) != noErr) {
        finish(false);
        return true;
    }
    ShowWindow(g_cover);
    // Drawn at once in a colour of its own, so that what covers the palette does not wait for
    // an update the covered palette may take first.
    SetPortWindowPort(g_cover);
    const RGBColor orange{0xFFFF, 0x8000, 0x0000};
    RGBForeColor(&orange);
    const Rect inside{0, 0, short(g_covered_rect.bottom - g_covered_rect.top),
                      short(g_covered_rect.right - g_covered_rect.left)};
    PaintRect(&inside);
    QDFlushPortBuffer(GetWindowPort(g_cover), nullptr);
    g_stage = kCovered;
    g_since = TickCount();
    return true;
}

void at_wait(const EventRecord& event) {
    // Half a second of waits, so that the windows have drawn themselves; a quarter after each
    // change, and then as long as ten seconds while the screen does not show it yet. The first
    // look waits for a wait that brought nothing: updates still queued (a slow start, work done
    // after the first input) would leave a palette blank in two looks running.
    static const UInt32 first = TickCount();
    const UInt32 now = TickCount();
    if (g_stage == kLooking) {
        const bool last = now - first >= 600;
        if (now - first >= 30 && (event.what == nullEvent || last)) look(last);
        return;
    }
    if (now - g_since < 15) return;
    ScreenPixels screen;
    if (!GrabScreen(&screen) || screen.pixels.empty()) return finish(false);
    const double kept = same(g_first, screen, g_covered_rect);
    const bool last = now - g_since >= 600;
    if (g_stage == kCovered) {
        const bool hidden = kept < 0.5;
        if (!hidden && !last) return;
        std::printf("Lumivar: palette %d covered by another window%s.\n", g_covered->number,
                    hidden ? "" : ", which the screen does not show");
        DisposeWindow(g_cover);
        g_cover = nullptr;
        if (!hidden) return finish(false);
        g_stage = kUncovered;
        g_since = now;
        return;
    }
    const bool back = kept > 0.99;
    if (!back && !last) return;
    if (!back) {
        // Where it differs, and the screen as it is, for whoever looks into it.
        Rect d{32767, 32767, -32768, -32768};
        for (int v = std::max<int>(g_covered_rect.top, 0); v < std::min<int>(g_covered_rect.bottom, screen.height); ++v)
            for (int h = std::max<int>(g_covered_rect.left, 0); h < std::min<int>(g_covered_rect.right, screen.width); ++h)
                if (screen.at(h, v) != g_first.at(h, v))
                    d = {short(std::min<int>(d.top, v)), short(std::min<int>(d.left, h)),
                         short(std::max<int>(d.bottom, v + 1)), short(std::max<int>(d.right, h + 1))};
        const std::string png = g_png.substr(0, g_png.rfind('.')) + " uncovered.png";
        WritePixelsPNG(screen, png);
        std::printf("Lumivar: %.1f %% of it as before; it differs within (%d, %d)-(%d, %d); the screen is "
                    "written to %s.\n",
                    kept * 100, d.left, d.top, d.right, d.bottom, png.c_str());
    }
    std::printf("Lumivar: palette %d uncovered; the screen %s.\n", g_covered->number,
                back ? "shows it as before" : "does not show it as before");
    finish(back);
}

}  // namespace

void start_palette_check(const std::string& png) {
    g_png = png;
    g_started = true;
    SetMainLoopWaitObserver(at_wait);
}

bool palette_check_started() { return g_started; }
bool palette_check_passed() { return g_passed; }
