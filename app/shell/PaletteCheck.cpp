/*
 * Checks once, from the main loop's wait observer, that the visible palettes really appear on the
 * screen, then asks the program to quit. It grabs the screen, compares each palette window's
 * rectangle with the desktop's colour and prints a line for each. start_palette_check sets the
 * picture's path and the observer; the result can be read once the check has run.
 */
#include "app/shell/PaletteCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/shell/AppleEventHandlers.h"
#include "app/shell/MainLoop.h"
#include "palettes/classic/CompiledInterface.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/system/Processes.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/ui/MacWindows.h"

namespace {

std::string g_png;
bool g_started = false, g_passed = false;

std::string name_of(const palette* p) {
    // The name is a Pascal string: byte 0 holds the length and the text starts at byte 1.
    return std::string(reinterpret_cast<const char*>(p->name + 1), p->name[0]);
}

// The share of the rectangle's pixels that are not the desktop's colour.
double covered(const ScreenPixels& s, const Rect& r, UInt32 desktop) {
    long all = 0, other = 0;
    // The rectangle is clipped to the screen, and only the part on it counts. A window wholly
    // outside has no pixels and gives 0, which fails a shown palette.
    for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, s.height); ++v)
        for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, s.width); ++h, ++all)
            if ((s.at(h, v) & 0xFFFFFF) != desktop) ++other;
    return all ? double(other) / double(all) : 0;
}

void at_wait(const EventRecord&) {
    // Half a second of waits, so that the windows have drawn themselves.
    static const UInt32 first = TickCount();
    if (TickCount() - first < 30) return;
    // Removes itself first, so that the check runs once though the loop goes on waiting.
    SetMainLoopWaitObserver(nullptr);
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen) && !screen.pixels.empty() && WritePixelsPNG(screen, g_png);
    // The desktop's colour where no palette goes: the screen's bottom right corner.
    const UInt32 desktop = grabbed ? screen.at(screen.width - 1, screen.height - 1) & 0xFFFFFF : 0;
    bool passed = grabbed;
    long count = 0;
    for (queue* q = palettes()->next; q != palettes(); q = q->next, ++count) {
        palette* p = palette_of(q);
        Rect r{0, 0, 0, 0};
        if (p->window) GetWindowBounds(p->window, kWindowContentRgn, &r);
        const bool shown = p->window && IsWindowVisible(p->window);
        const double share = grabbed ? covered(screen, r, desktop) : 0;
        // A shown palette needs more than nine tenths of its pixels to differ from the desktop: of
        // 10000, 9001 are enough and 9000 are not. A hidden one has nothing to show and passes
        // here, but the next line still requires a window.
        const bool seen = shown ? share > 0.9 : true;
        passed = passed && p->window && seen;
        std::printf("Lumivar: palette %d \"%s\": %d x %d at (%d, %d), %s%s, page %d%s.\n", p->number,
                    name_of(p).c_str(), r.right - r.left, r.bottom - r.top, r.left, r.top,
                    shown ? "shown" : "hidden", p->collapsed ? ", collapsed" : "", p->current_state_number,
                    shown ? (seen ? "; the screen shows it there" : "; the screen does not show it") : "");
    }
    // With no palettes the loop finds no fault, so an empty list has to fail separately.
    passed = passed && count > 0;
    std::printf("Lumivar: %ld palettes read; the screen is written to %s; palette check %s.\n", count,
                g_png.c_str(), passed ? "passed" : "failed");
    std::fflush(stdout);
    g_passed = passed;
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    // The quit is sent as an event to the program itself, so it arrives through event handling and
    // does not end the program inside the observer.
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

}  // namespace

void start_palette_check(const std::string& png) {
    g_png = png;
    g_started = true;
    SetMainLoopWaitObserver(at_wait);
}

bool palette_check_started() { return g_started; }
bool palette_check_passed() { return g_passed; }
