/*
 * Shows the current colour set in a floating window as a list with one cell per swatch. build_list
 * works out the grid, fits the window to it and stores each entry's index in its cell, and
 * draw_cell later uses that index to look the entry up in the set. A press is turned back into an
 * index through the same grid, acts on the set, and ends in a notice whose observer builds the
 * list anew. Hiding keeps the window and its object, so both are made once and used again.
 */
#include "palettes/panels/ColorSetWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/RowClicks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Lists.h"
#include "window/objects/WindowObjects.h"

namespace {

// The id ties draw_cell to the list: build_list registers the procedure under it and names it
// again in LNew, so both must use the same number.
constexpr short kColorSetListProc = 24109;
constexpr short kScrollBarWidth = 16, kScreenInset = 8;
constexpr short kMinNameStrip = 7, kMinNameWidth = 5;
// Where the window first shows, and the most rows it shows before its list scrolls.
constexpr short kFirstTop = 600, kFirstLeft = 20, kMostRowsShown = 8, kMinWidth = 140;
// A Pascal string, 9 being its length byte. The literal is split because C is a hex digit and
// would otherwise be read as part of the \x escape.
const unsigned char kTitle[] = "\x09" "Color Set";

// A windoid of its own kind: the colour set's list takes its presses, not the dialog items.
class ColorSetWindowObject : public WindoidObject {
public:
    ColorSetWindowObject() : WindoidObject(kWindowObjectColorSet | kWindoidKindBits) {}
    void update_event(EventRecord* event) override;
    void mouse_down_event(EventRecord* event) override;
    void go_away() override;
};

// gWindow and gObject are made together in make_window and stay until the program ends, while
// gList is replaced by every build_list.
WindowRef gWindow = nullptr;
ColorSetWindowObject* gObject = nullptr;
ListHandle gList = nullptr;
// The grid gList was built with. Cells and entry indices are converted through it, so it may
// change only together with the list.
ColorSetWindowGrid gGrid;
RowClicks gClicks;

// The Window button's and the menu's label follow the window.
void refresh_menus() { menu_update(); }

// The inset is taken off both sides, so a screen 1024 wide gives 1008.
short screen_width() {
    Rect screen{0, 0, 0, 0};
    GetScreenBounds(&screen);
    return short(screen.right - screen.left - 2 * kScreenInset);
}

// Entry i of the list's cell.
long entry_of(Cell c) { return long(c.v) * gGrid.columns + c.h; }

// A fixed sequence for each swatch, so that its noise stays the same between redraws.
struct Noise {
    // The state must be seeded before the first next().
    UInt32 state;
    double next() {
        // The product wraps at 32 bits, as unsigned arithmetic does. The upper 24 bits are then
        // divided by 2 to the 24th, so the result reaches 0 but stays below 1.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }
};

// The cell's data is the two-byte entry index build_list stored. Highlighting redraws the whole
// cell, so the frame of a swatch that is no longer selected disappears with the erase.
void draw_cell(short message, Boolean selected, Rect* rect, Cell, const void* data, short length, ListHandle) {
    if ((message != lDrawMsg && message != lHiliteMsg) || !rect || !data || length != 2) return;
    SInt16 index = 0;
    std::memcpy(&index, data, 2);
    EraseRect(rect);
    // The set can shrink before the list is rebuilt, so a stored index may lie past its end; such
    // a cell stays blank.
    if (index < 0 || index >= colors_in_current_set()) return;
    const ColorSetLayout& l = color_set_layout();
    const set_color e = color_set_entry(index);
    const Rect swatch{rect->top, rect->left, short(rect->top + l.height), short(rect->left + l.width)};
    const SInt32 variability[3] = {e.hue_var, e.sat_var, e.val_var};
    if (e.hue_var > 0 || e.sat_var > 0 || e.val_var > 0) {
        // The multiplier spreads neighbouring indices far apart, so adjacent swatches do not show
        // the same pattern; the 1 keeps entry 0 from starting at state 0.
        Noise n{UInt32(index) * 2654435761u + 1};
        for (short y = swatch.top; y < swatch.bottom; ++y)
            for (short x = swatch.left; x < swatch.right; ++x) {
                // Braced initialisers are evaluated left to right, so the three draws go to hue,
                // saturation and value in that order on each redraw.
                const double r[3] = {n.next(), n.next(), n.next()};
                PaintRect(nullptr, Rect{y, x, short(y + 1), short(x + 1)}, color_set_noise_pixel(e.color, variability, r),
                          false);
            }
    } else {
        PaintRect(nullptr, swatch, e.color, false);
    }
    if (selected) {
        // Flipping the top bit of each channel moves it by 128, so the frame stands out from any
        // colour: 0xFF becomes 0x7F, and 0x20 becomes 0xA0.
        const UInt32 c = (e.color ^ 0x808080u) & 0xFFFFFF;
        // Multiplying by 257 widens 8 bits to 16 evenly, so 255 becomes 65535.
        const RGBColor rgb{UInt16((c >> 16 & 0xFF) * 257), UInt16((c >> 8 & 0xFF) * 257), UInt16((c & 0xFF) * 257)};
        RGBForeColor(&rgb);
        PenSize(2, 2);
        FrameRect(&swatch);
        PenSize(1, 1);
        const RGBColor black{0, 0, 0};
        RGBForeColor(&black);
    }
    if (l.textheight >= kMinNameStrip && l.width >= kMinNameWidth) {
        const std::string name = color_set_name(index);
        unsigned char p[256];
        // The length byte of a Pascal string holds at most 255, so a longer name is cut.
        p[0] = UInt8(std::min<size_t>(name.size(), 255));
        std::memcpy(p + 1, name.data(), p[0]);
        const Rect strip{swatch.bottom, swatch.left, short(swatch.bottom + l.textheight), swatch.right};
        DrawQDText(p, strip, kLabelThemeFont, 1, UInt32(0));
    }
}

void dispose_list() {
    if (gList) LDispose(gList);
    gList = nullptr;
}

// Replaces the list, resizes the window and restores the selection. An empty set still gets one
// cell, which is given no data and so draws nothing.
void build_list() {
    dispose_list();
    if (!gWindow) return;
    const long n = colors_in_current_set();
    gGrid = color_set_window_grid(color_set_layout(), n, screen_width());
    // The window fits its list, up to a few rows, beside its scroll bar.
    const short shown = std::min<short>(gGrid.rows, kMostRowsShown);
    // Wide enough for its title whatever the swatches.
    const short width = short(std::max<int>(kMinWidth, gGrid.columns * gGrid.cell.h + kScrollBarWidth + 2));
    // The extra 2 is a one-pixel border above and below: 10 rows of 50 show 8, a window 402 high
    // and a view of exactly 400.
    const short height = short(shown * gGrid.cell.v + 2);
    SizeWindow(gWindow, width, height, true);
    const Rect view{1, 1, short(height - 1), short(width - 1 - kScrollBarWidth)};
    const Rect data{0, 0, gGrid.rows, gGrid.columns};
    LInstallDefinition(kColorSetListProc, draw_cell);
    gList = LNew(&view, &data, gGrid.cell, kColorSetListProc, gWindow, true, false, false, true);
    if (!gList) return;
    for (long i = 0; i < n; ++i) {
        // Two bytes, the length draw_cell insists on.
        const SInt16 index = SInt16(i);
        LSetCell(&index, 2, Cell{short(i / gGrid.columns), short(i % gGrid.columns)}, gList);
    }
    // The selected entry may be gone after a change of the set, so it is checked against the new
    // count.
    const SInt32 selected = color_set_selected_entry();
    if (selected >= 0 && selected < n)
        LSetSelect(true, Cell{short(selected / gGrid.columns), short(selected % gGrid.columns)}, gList);
    Rect all{0, 0, height, width};
    InvalWindowRect(gWindow, &all);
}

// The content the interface data kept for the window; false when it kept none.
bool kept_place(Rect* content) {
    Rect kept{0, 0, 0, 0};
    bool shown = false;
    get_color_set_rect(&kept, &shown);
    if (kept.right <= kept.left || kept.bottom <= kept.top) return false;
    *content = kept;
    return true;
}

// Does nothing when the window exists. The 40 by 40 size is only a start, as build_list sets the
// real one.
bool make_window() {
    if (gWindow) return true;
    Rect bounds{kFirstTop, kFirstLeft, short(kFirstTop + 40), short(kFirstLeft + 40)};
    // Where the painter last left it, while that lies on the screen.
    Rect kept{0, 0, 0, 0}, screen{0, 0, 0, 0}, meet{0, 0, 0, 0};
    GetScreenBounds(&screen);
    if (kept_place(&kept) && SectRect(&kept, &screen, &meet))
        bounds = Rect{kept.top, kept.left, short(kept.top + 40), short(kept.left + 40)};
    // Resizing is left out because the size follows from the grid.
    const WindowAttributes a = (kWindowStandardFloatingAttributes | kWindowCloseBoxAttribute) &
                               ~WindowAttributes(kWindowResizableAttribute | kWindowCollapseBoxAttribute);
    if (CreateNewWindow(kFloatingWindowClass, a, &bounds, &gWindow) != noErr || !gWindow) {
        gWindow = nullptr;
        return false;
    }
    SetWTitle(gWindow, kTitle);
    gObject = new (std::nothrow) ColorSetWindowObject;
    if (!gObject) {
        // Without its object the window could not take events, so it is given up and the next call
        // tries again from the start.
        DisposeWindow(gWindow);
        gWindow = nullptr;
        return false;
    }
    attach_object(gWindow, gObject);
    build_list();
    return true;
}

void ColorSetWindowObject::update_event(EventRecord*) {
    Rect all{0, 0, 0, 0};
    GetWindowPortBounds(window(), &all);
    // The list covers only its view, so the border and any width beyond the columns are cleared
    // here.
    EraseRect(&all);
    if (gList) LUpdate(nullptr, gList);
}

void ColorSetWindowObject::mouse_down_event(EventRecord* event) {
    if (!event || !gList) return;
    LClick(event->where, event->modifiers, gList);
    const Cell c = LLastClick(gList);
    const long index = entry_of(c);
    // The column test matters: with 4 columns, a press at row 0, column 4 would otherwise count as
    // entry 4, the first of the next row.
    const bool hit = c.v >= 0 && c.h >= 0 && c.h < gGrid.columns && index < colors_in_current_set();
    // Told apart here: every change of the set rebuilds the list, and the list's own last click with it.
    const bool twice = gClicks.IsDoubleClick(event->where, hit ? short(index) : short(-32000));
    if (!hit) return;
    // Set before the notice below, because the rebuild reads it to select the cell.
    color_set_selected_entry() = SInt32(index);
    if (event->modifiers & optionKey) {
        // A locked set keeps its swatch.
        add_color_to_color_set_index(SInt16(index), true);
    } else {
        // Both presses of a double click pick the swatch; the second also renames it.
        pick_color_set_entry(SInt16(index));
        if (twice) set_color_name(SInt16(index));
    }
    // This disposes gList and builds another, so nothing from the old list may be used afterwards.
    notify_color_set(kColorSetListCategory);
}

void ColorSetWindowObject::go_away() {
    if (window() && IsWindowVisible(window())) HideWindow(window());
    shown = open = false;
    refresh_menus();
}

}  // namespace

// For a cell width of 38, 10 columns asked for and a width of 300, (300 - 16) / 38 lets 7 columns
// fit, and 30 swatches then take 5 rows. The lower bounds of 1 keep the divisions from meeting a
// zero.
ColorSetWindowGrid color_set_window_grid(const ColorSetLayout& layout, long n, short width) {
    ColorSetWindowGrid g;
    const short cell_width = short(std::max(1, layout.width + layout.spacing));
    const short fit = short(std::max(1, (width - kScrollBarWidth) / cell_width));
    g.columns = short(std::max<short>(1, std::min<short>(std::max<short>(layout.cols, 1), fit)));
    g.rows = short(std::max<long>(1, (n + g.columns - 1) / g.columns));
    g.cell = Point{short(std::max(1, layout.height + layout.textheight + layout.spacing)), cell_width};
    return g;
}

// Varied in the colour's HLS word, as the brush varies its colour.
UInt32 color_set_noise_pixel(UInt32 colour, const SInt32 variability[3], const double r[3]) {
    const UInt32 hls = rgb2hsv(colour & 0xFFFFFF);
    // Hue is divided by 256 because it runs round a circle of 256 steps, the others by 255 because
    // 255 is their full value.
    double hsv[3] = {double(hls >> 24) / 256.0, double(hls >> 16 & 0xFF) / 255.0, double(hls >> 8 & 0xFF) / 255.0};
    for (int k = 0; k < 3; ++k)
        if (variability[k] > 0) hsv[k] += (2 * r[k] - 1) * double(variability[k]) / 65536.0;
    // Subtracting the floor wraps both ways: 1.2 becomes 0.2 and -0.1 becomes 0.9.
    hsv[0] -= std::floor(hsv[0]);
    hsv[1] = std::clamp(hsv[1], 0.0, 1.0);
    hsv[2] = std::clamp(hsv[2], 0.0, 1.0);
    // A hue just under 1 rounds to 256, which the mask turns back into 0.
    const UInt32 h = UInt32(std::lround(hsv[0] * 256)) & 0xFF, s = UInt32(std::lround(hsv[1] * 255)),
                 v = UInt32(std::lround(hsv[2] * 255));
    return hsv2rgb(h << 24 | s << 16 | v << 8) & 0xFFFFFF;
}

void toggle_color_set_window() {
    if (!make_window()) return;
    if (IsWindowVisible(gWindow)) {
        gObject->go_away();
        return;
    }
    // Built again before showing, so the columns follow the present screen width.
    build_list();
    BringToFront(gWindow);
    move_object_to_front(gObject);
    ShowWindow(gWindow);
    gObject->shown = gObject->open = true;
    refresh_menus();
}

bool color_set_window_visible() { return gWindow && IsWindowVisible(gWindow); }

bool color_set_window_place(Rect* content, bool* shown) {
    if (!content || !shown) return false;
    if (!gWindow) {
        *shown = false;
        return kept_place(content);
    }
    GetWindowBounds(gWindow, kWindowContentRgn, content);
    *shown = IsWindowVisible(gWindow);
    return true;
}
WindowRef color_set_window() { return gWindow; }

void redo_color_set_window() {
    if (gWindow) build_list();
}

// Found through gGrid, the same division build_list used to place the entry.
Rect color_set_window_cell(long index) {
    Rect r{0, 0, 0, 0};
    if (!gList || index < 0 || index >= colors_in_current_set()) return r;
    LRect(&r, Cell{short(index / gGrid.columns), short(index % gGrid.columns)}, gList);
    return r;
}

void install_color_set_window() {
    install_operation("toggle_color_set_palette", +[] { toggle_color_set_window(); });
    install_operation("color_set_window_visible", +[]() -> short { return color_set_window_visible() ? 1 : 0; });
    // There is one observer slot, so installing another would stop this window following the set.
    set_color_set_list_observer(redo_color_set_window);
}
