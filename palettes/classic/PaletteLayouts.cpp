#include "palettes/classic/PaletteLayouts.h"

#include <algorithm>
#include <cstring>

#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "platform/ui/MacWindows.h"
#include "window/display/Monitors.h"

namespace {

constexpr short kToolbox = 1, kBrushSelector = 2, kPropertyBar = 3, kLastFixed = 5;
constexpr short kGap = 2;
// Beyond the reach of snapping, so that a palette moved to the fixed ones snaps to them alone.
constexpr short kClear = 40;

Rect structure_of(const palette* p) {
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowBounds(p->window, kWindowStructureRgn, &r);
    return r;
}

bool shown(const palette* p) { return p && p->window && IsWindowVisible(p->window); }

}  // namespace

void restore_palette_places() {
    for (short n = 1; n <= kLastFixed; ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        save_palette_state_info e;
        std::memset(&e, 0, sizeof e);
        if (!p || !p->window || !get_interface_palette_data(n, &e) || e.number != n) continue;
        if (n == kToolbox || n == kBrushSelector) {
            palette_state* s = p->current_state;
            const bool folded = s ? s->collapsed : p->collapsed;
            if (folded != (e.collapsed != 0)) temp_switch_palette_states(p);
        }
        Rect r = e.rect;
        if (r.top || r.left || r.bottom || r.right) {
            Monitors::instance().ensureVisible(r, false);
            MoveWindow(p->window, r.left, r.top, false);
        }
        if (n > kPropertyBar) continue;
        if (e.shown && !palettes_hidden)
            ShowWindow(p->window);
        else
            HideWindow(p->window);
        if (compiled_interface_object* o = palette_window_object(p)) {
            o->shown = e.shown != 0;
            o->previous_shown = e.prev_shown != 0;
        }
        classic_palette_menu_category(short(58 + n));
    }
}

void arrange_palettes_by_default() {
    Rect screen{0, 0, 768, 1024};
    GetAvailableWindowPositioningBounds(nullptr, &screen);
    short right = screen.right, top = short(screen.top + kGap), bottom = screen.bottom;
    for (short n : {kToolbox, kBrushSelector}) {
        const palette* p = CPaletteMgr::GetAt(n);
        if (!shown(p)) continue;
        const Rect s = structure_of(p);
        right = std::min<short>(right, short(s.left - kClear));
        top = std::max<short>(top, short(screen.top + kGap));
    }
    if (const palette* bar = CPaletteMgr::GetAt(kPropertyBar); shown(bar))
        bottom = std::min<short>(bottom, short(structure_of(bar).top - kGap));
    const short columnRight = right;
    short y = top;
    for (long n = 6; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !(p->flags & kPaletteScoreCard) || !shown(p)) continue;
        const Rect s = structure_of(p), c = [&] {
            Rect r{0, 0, 0, 0};
            GetWindowBounds(p->window, kWindowContentRgn, &r);
            return r;
        }();
        const short w = short(s.right - s.left), h = short(s.bottom - s.top);
        // One column, so that the documents opening at the screen's left stay clear; what does
        // not fit waits hidden for the Window menu.
        if (y != top && y + h > bottom) {
            ShowHidePaletteWindow(p, false, true, false);
            continue;
        }
        MoveWindow(p->window, short(columnRight - w + (c.left - s.left)), short(y + (c.top - s.top)), false);
        y = short(y + h + kGap);
    }
}
