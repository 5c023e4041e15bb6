#include "tests/checks/ToolboxCheck.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "palettes/classic/RadioIcons.h"
#include "platform/core/Ticks.h"
#include "platform/events/KeyCodes.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Tools::CToolSelector;
using Vexlo::Lumivar::Tools::kFirstToolId;
using Vexlo::Lumivar::Tools::kLastToolId;

namespace {

std::string g_folder;
bool g_started = false, g_passed = false;

enum Stage { kLooking, kKeyed, kClicked };
Stage g_stage = kLooking;
UInt32 g_since = 0, g_reached = 0;

constexpr short kKeyTool = 30;    // the paint bucket, on its key "k"
constexpr short kClickTool = 31;  // the magnifier, clicked

std::vector<rect_rb_icon_object*> icons() {
    std::vector<rect_rb_icon_object*> out;
    palette* toolbox = CPaletteMgr::GetAt(1);
    if (!toolbox) return out;
    TPaletteObjectIterator it;
    it.Init(toolbox, toolbox->current_state);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (auto* icon = dynamic_cast<rect_rb_icon_object*>(o)) out.push_back(icon);
    return out;
}

rect_rb_icon_object* icon_of(short tool) {
    for (rect_rb_icon_object* icon : icons())
        if (icon->id == tool) return icon;
    return nullptr;
}

// The icon's rectangle on the screen.
Rect on_screen(const rect_rb_icon_object* icon) {
    Rect content{0, 0, 0, 0};
    GetWindowBounds(icon->owner->window, kWindowContentRgn, &content);
    Rect r = icon->rect;
    OffsetRect(&r, content.left, content.top);
    return r;
}

// The pixels inside the icon in the pictures' ink: dark, or clearly coloured, which the grey
// bevel never is; and the bevel's colour at its corner.
long inked(const ScreenPixels& s, const Rect& r) {
    long n = 0;
    for (int v = std::max<int>(r.top, 0); v < r.bottom && v < s.height; ++v)
        for (int h = std::max<int>(r.left, 0); h < r.right && h < s.width; ++h) {
            const UInt32 p = s.at(h, v);
            const int red = int(p >> 16) & 0xFF, green = int(p >> 8) & 0xFF, blue = int(p) & 0xFF;
            n += (red + green + blue < 300 || blue - red > 40) ? 1 : 0;
        }
    return n;
}
UInt32 bevel(const ScreenPixels& s, const Rect& r) { return s.at(r.left + 3, r.top + 3); }

void finish(bool passed) {
    g_passed = passed;
    std::unique_ptr<DialogAnswerer> none;
    check_finish("toolbox", passed, none);
}

// The screen to a PNG; whether the selected look is on the tool's icon alone among the shown
// places.
bool selection_seen(const std::string& png, short tool) {
    ScreenPixels s;
    if (!GrabScreen(&s) || s.pixels.empty() || !WritePixelsPNG(s, g_folder + "/" + png)) return false;
    rect_rb_icon_object* current = icon_of(tool);
    if (!current || !current->selected || !current->shown()) return false;
    const UInt32 selectedLook = bevel(s, on_screen(current));
    bool alone = true;
    for (rect_rb_icon_object* icon : icons())
        if (icon != current && icon->shown())
            alone = alone && !icon->selected && bevel(s, on_screen(icon)) != selectedLook;
    return alone;
}

// Looks at the toolbox once it has drawn every shown place, or at the last try; false while it
// should be looked at again.
bool look(bool last) {
    const std::vector<rect_rb_icon_object*> all = icons();
    ScreenPixels s;
    if (all.empty() || !all.front()->owner->window || !GrabScreen(&s) || s.pixels.empty()) {
        finish(false);
        return true;
    }
    std::set<short> tools;
    long shown = 0, pictured = 0;
    for (rect_rb_icon_object* icon : all) {
        tools.insert(icon->id);
        if (!icon->shown()) continue;
        ++shown;
        if (icon->picture && inked(s, on_screen(icon)) >= 12) ++pictured;
    }
    // A busy machine may take a while to draw them.
    if (pictured != shown && !last) return false;
    bool every = true;
    for (short t = kFirstToolId; t <= kLastToolId; ++t) every = every && tools.count(t);
    const short current = CToolSelector::CurrentTool();
    check_say("the toolbox holds " + std::to_string(tools.size()) + " tool icons" +
              (every ? ", one for every tool" : ", not one for every tool") + "; the screen shows " +
              std::to_string(pictured) + " of its " + std::to_string(shown) + " places with their pictures.");
    const bool selected = selection_seen("toolbox-start.png", current);
    check_say("tool " + std::to_string(current) + (selected ? " is" : " is not") +
              " shown selected in the toolbox.");
    if (!every || pictured != shown || !selected) {
        finish(false);
        return true;
    }
    // The paint bucket's key.
    InjectKey(kVK_ANSI_K, 'k', 0, true);
    InjectKey(kVK_ANSI_K, 'k', 0, false);
    g_stage = kKeyed;
    g_since = TickCount();
    return true;
}

void at_wait(const EventRecord&) {
    static const UInt32 first = TickCount();
    const UInt32 now = TickCount();
    if (g_stage == kLooking) {
        if (now - first >= 30) look(now - first >= 600);
        return;
    }
    // Each step waits for its tool (two seconds at most), and a tenth of a second more so
    // that the toolbox has drawn.
    const short wanted = g_stage == kKeyed ? kKeyTool : kClickTool;
    if (CToolSelector::CurrentTool() != wanted && now - g_since < 120) return;
    if (CToolSelector::CurrentTool() == wanted && g_reached == 0) g_reached = now;
    if (g_reached && now - g_reached < 6) return;
    g_reached = 0;
    if (g_stage == kKeyed) {
        const bool moved = CToolSelector::CurrentTool() == kKeyTool && selection_seen("toolbox-key.png", kKeyTool);
        check_say(std::string("the key \"k\" ") + (moved ? "moves" : "does not move") +
                  " the selection to tool " + std::to_string(kKeyTool) + ".");
        rect_rb_icon_object* target = icon_of(kClickTool);
        if (!moved || !target) return finish(false);
        const Rect r = on_screen(target);
        const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        g_stage = kClicked;
        g_since = now;
        return;
    }
    const bool moved = CToolSelector::CurrentTool() == kClickTool && selection_seen("toolbox-click.png", kClickTool);
    check_say(std::string("a click on tool ") + std::to_string(kClickTool) + "'s icon " +
              (moved ? "selects it." : "does not select it."));
    finish(moved);
}

}  // namespace

void start_toolbox_check(const std::string& folder) {
    g_folder = folder;
    g_started = true;
    SetMainLoopWaitObserver(at_wait);
}

bool toolbox_check_started() { return g_started; }
bool toolbox_check_passed() { return g_passed; }
