/*
 * Draws the colour set as a grid of swatches or a column of named rows, and turns clicks, tool
 * tips and scrolling back into entries of the set. Drawing and pointer handling both start from
 * geometry, so that a point maps to the cell painted there; it also stores the list's size for the
 * scroll code. OnDirectDraw makes a bitmap, publishes it through gDrawing for the paint helpers,
 * runs draw_list and blends the result into the palette's picture. The first visible row,
 * color_set_row_scroll, is shared by drawing, hit testing and the scroll bar, and changing it
 * calls for a redraw.
 */
#include "palettes/panels/ColorSetPalette.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/events/Events.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/InterfacePictures.h"
#include "platform/cf/CFString.h"
#include "platform/cg/CGContext.h"
#include "platform/qd/QDDrawing.h"
#include "platform/ui/Appearance.h"

namespace {

constexpr short kNameRowHeight = 16, kNamePatch = 32;

struct Geometry {
    Rect inside;  // the list area less its frame
    short per_row, width, height;
    bool names;
};

// Besides answering the measurements it updates color_set_list_area, so every draw, click or tool
// tip refreshes the size that visible_rows relies on.
Geometry geometry(const Rect& area) {
    ColorSetListArea& a = color_set_list_area();
    // Inside the one-pixel frame, so that every whole column is drawn.
    a.width = short(area.right - area.left - 2);
    a.height = short(area.bottom - area.top - 2);
    const ColorSetLayout& l = color_set_layout();
    Geometry g;
    g.inside = Rect{short(area.top + 1), short(area.left + 1), short(area.bottom - 1), short(area.right - 1)};
    // The same test stands in visible_rows; the two must agree, or the scroll bar would count rows
    // of another height than those drawn.
    g.names = l.textheight > 5;
    // With names a cell spans the whole width. The lower limit of 1 on swatch width and height
    // keeps the divisions by them defined.
    g.width = g.names ? a.width : std::max<short>(l.width, 1);
    g.height = g.names ? kNameRowHeight : std::max<short>(l.height, 1);
    // An area 202 wide leaves 200 inside the frame, which holds 25 swatches of width 8.
    g.per_row = color_set_per_row(a.width, l.width, g.names);
    return g;
}

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
    // Rectangles that do not meet collapse to zero size instead of a negative one, so paint never
    // gets a negative fill count.
    if (r.bottom < r.top) r.bottom = r.top;
    if (r.right < r.left) r.right = r.left;
    return r;
}
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The drawing the list is made in, opaque 0xAARRGGBB words of the list object's size, its
// (0, 0) at the object's top-left; names are drawn through a bitmap context over it.
struct Drawing {
    // The bitmap context writes straight into this storage, so it must not be resized while the
    // context exists.
    std::vector<UInt32> pixels;
    short width = 0, height = 0;
    CGContextRef context = nullptr;
};
// Valid only during OnDirectDraw. paint and draw_name use it unchecked, so they may be called only
// from within a draw.
Drawing* gDrawing = nullptr;

void paint(const Rect& r, const Rect& clip, UInt32 colour) {
    // Cut to the drawing as well as to clip, because the fill below writes through a raw offset
    // with no check of its own.
    const Rect c = intersect(intersect(r, clip), Rect{0, 0, gDrawing->height, gDrawing->width});
    for (short y = c.top; y < c.bottom; ++y)
        std::fill_n(gDrawing->pixels.begin() + long(y) * gDrawing->width + c.left, c.right - c.left,
                    0xFF000000 | (colour & 0xFFFFFF));
}

void draw_name(const std::string& name, const Rect& box) {
    if (name.empty() || !gDrawing->context) return;
    // Bytes that are not valid UTF-8 give no string, and the name is then left undrawn.
    CFStringRef text = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()), CFIndex(name.size()),
                                               kCFStringEncodingUTF8, false);
    if (!text) return;
    // TruncateThemeText shortens the string in place, so it needs a mutable copy. Each string made
    // here is released here.
    CFMutableStringRef cut = CFStringCreateMutableCopy(nullptr, 0, text);
    CFRelease(text);
    if (!cut) return;
    TruncateThemeText(cut, ThemeFontID(kLabelThemeFont), kThemeStateActive, short(box.right - box.left), truncEnd, nullptr);
    DrawThemeTextBoxInColour(cut, ThemeFontID(kLabelThemeFont), 0x000000, false, &box, teFlushLeft, gDrawing->context);
    CFRelease(cut);
}

// A frame `thick` pixels wide inside r.
void frame(const Rect& r, const Rect& clip, UInt32 colour, short thick) {
    paint(Rect{r.top, r.left, short(r.top + thick), r.right}, clip, colour);
    paint(Rect{short(r.bottom - thick), r.left, r.bottom, r.right}, clip, colour);
    paint(Rect{r.top, r.left, r.bottom, short(r.left + thick)}, clip, colour);
    paint(Rect{r.top, short(r.right - thick), r.bottom, r.right}, clip, colour);
}

// The grid's white lines along the right and bottom edges.
void grid_lines(const Rect& r, const Rect& clip) {
    paint(Rect{r.top, short(r.right - 1), r.bottom, r.right}, clip, 0xFFFFFF);
    paint(Rect{short(r.bottom - 1), r.left, r.bottom, r.right}, clip, 0xFFFFFF);
}

void draw_cell(long index, const Rect& cell, const Rect& clip, const Geometry& g) {
    if (empty(intersect(cell, clip))) return;
    const long n = colors_in_current_set();
    // Places past the last entry are white, and so is a column cut by the right edge. A row cut by
    // the bottom edge is still drawn, as far as it shows.
    if (index >= n || cell.right > clip.right) {
        paint(cell, clip, 0xFFFFFF);
        return;
    }
    const set_color e = color_set_entry(SInt16(index));
    const bool grid = color_set_layout().spacing != 0;
    const bool selected = index == color_set_selected_entry();
    if (!g.names) {
        paint(cell, clip, e.color);
        if (selected) {
            const int r = int((e.color >> 16) & 0xFF), gr = int((e.color >> 8) & 0xFF), b = int(e.color & 0xFF);
            // The frame has to stand out from the swatch: 0x3060C0 averages (48 + 96 + 192) / 3 =
            // 112, below 128, and gets the light frame.
            Rect f = cell;
            // The frame stays clear of the last column and row, which the grid lines painted
            // afterwards would cover.
            if (grid) f = Rect{f.top, f.left, short(f.bottom - 1), short(f.right - 1)};
            frame(f, clip, (r + gr + b) / 3 < 128 ? 0xE0E0E0 : 0x202020, 2);
        }
        if (grid) grid_lines(cell, clip);
        return;
    }
    const Rect patch{cell.top, cell.left, cell.bottom, short(cell.left + kNamePatch)};
    paint(patch, clip, e.color);
    if (grid) grid_lines(patch, clip);
    const Rect names{cell.top, patch.right, cell.bottom, cell.right};
    paint(names, clip, 0xFFFFFF);
    // The text box is cut to the visible part, since text goes through the bitmap context and does
    // not pass paint's clipping.
    const Rect label = intersect(Rect{short(cell.top + 1), short(names.left + 5), cell.bottom, short(names.right - 5)}, clip);
    if (!empty(label)) draw_name(color_set_name(SInt16(index)), label);
    paint(Rect{names.top, names.left, names.bottom, short(names.left + 1)}, clip, 0x000020);
    paint(Rect{short(names.bottom - 1), names.left, names.bottom, names.right}, clip, 0x000020);
    if (selected) {
        frame(Rect{cell.top, cell.left, short(cell.bottom - 1), short(cell.right - 1)}, clip, 0x9090A0, 2);
        // The frame ends one pixel above the cell's bottom. Without the grid's white line the
        // patch's last row would show the swatch colour below the frame, so it takes the frame's
        // colour.
        if (!grid) paint(Rect{short(patch.bottom - 1), patch.left, patch.bottom, patch.right}, clip, 0x9090A0);
    }
}

void redraw() { update_void_dispatcher(kColorSetListCategory, true); }

short visible_rows() {
    const ColorSetLayout& l = color_set_layout();
    const short h = l.textheight > 5 ? kNameRowHeight : std::max<short>(l.height, 1);
    // Counts whole rows only, at least 1: a height of 198 with rows of 16 gives 12, while
    // draw_list also paints the partly visible thirteenth.
    return short(std::max(1, color_set_list_area().height / h));
}

short total_rows() {
    const short per_row = color_set_swatches_per_row();
    // Rounded up, so a last row that is not full can still be reached: 40 entries at 25 a row make
    // 2 rows.
    return short((colors_in_current_set() + per_row - 1) / per_row);
}

// The step of the scroll under way. The control's action callback has no parameter for a distance,
// so the tracking call is given this variable's address and scroll_action reads it.
short g_step = 0;

void scroll(ControlRef bar, short delta) {
    const short before = GetControlValue(bar);
    // Added and clamped as int before narrowing, so a large step cannot wrap around as a short.
    const short value = short(std::clamp<int>(before + delta, 0, GetControlMaximum(bar)));
    // A delta of 0 goes on even though the bar's value is unchanged: the bar may already stand at
    // a new value that the list has yet to take over.
    if (value == before && delta != 0) return;
    SetControlValue(bar, value);
    // The list is redrawn only when its first row really changes.
    if (color_set_row_scroll() != value) {
        color_set_row_scroll() = value;
        redraw();
    }
}

void scroll_action(ControlRef bar, ControlPartCode) { scroll(bar, g_step); }

void draw_list(const Rect& area);

}  // namespace

short color_set_per_row(short area_width, short swatch_width, bool names_shown) {
    if (names_shown || area_width < 1 || swatch_width < 1) return 1;
    // Rounded down, so no partial column is counted, but a swatch wider than the area still gets
    // one column.
    return short(std::max(1, area_width / swatch_width));
}

// Answers count for a point on no entry, so callers test index < count. Space right of the last
// column is such a point and does not run on into the next row.
long color_set_swatch_index(short x, short y, short per_row, short width, short height, long count) {
    if (x < 0 || y < 0 || width < 1 || height < 1) return count;
    const long column = x / width;
    if (column >= per_row) return count;
    // Scrolled down 2 rows, with 25 swatches of 8 x 8 a row, the point (20, 10) is column 2 of
    // visible row 1: (2 + 1) x 25 + 2 = 77.
    const long index = (color_set_row_scroll() + y / height) * long(per_row) + column;
    return index < count ? index : count;
}

void CColorSetBuddy::OnDirectDraw(char** picture, const Rect& update, const Rect& object) {
    Drawing d;
    d.width = short(object.right - object.left);
    d.height = short(object.bottom - object.top);
    if (d.width <= 0 || d.height <= 0) return;
    d.pixels.assign(size_t(d.width) * size_t(d.height), 0xFFFFFFFF);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The context lies over the same pixels that paint fills, in the same word layout, so swatches
    // and text end up in one buffer.
    d.context = CGBitmapContextCreate(d.pixels.data(), size_t(d.width), size_t(d.height), 8, size_t(d.width) * 4, space,
                                      kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    // Without a context the swatches are still painted and blended; only the names are missing.
    if (d.context) {
        // Text is laid out as in a view: y runs down.
        CGContextTranslateCTM(d.context, 0, d.height);
        CGContextScaleCTM(d.context, 1, -1);
    }
    gDrawing = &d;
    draw_list(Rect{0, 0, d.height, d.width});
    gDrawing = nullptr;
    if (d.context) {
        // Pending text must reach the pixels before they are blended below.
        CGContextFlush(d.context);
        CGContextRelease(d.context);
    }
    blend_drawing_into_pic(picture, update, d.pixels.data(), d.width, d.height);
}

namespace {
void draw_list(const Rect& area) {
    const Geometry g = geometry(area);
    // Rounded up so that the strip under the last whole row is covered by a partly visible one.
    const short rows = short((g.inside.bottom - g.inside.top + g.height - 1) / g.height);
    for (short r = 0; r < rows; ++r)
        for (short c = 0; c < g.per_row; ++c) {
            const Rect cell{short(g.inside.top + r * g.height), short(g.inside.left + c * g.width),
                            short(g.inside.top + (r + 1) * g.height), short(g.inside.left + (c + 1) * g.width)};
            // The long factor keeps the index from overflowing a short; places past the set's end
            // are passed on too, and draw_cell paints them white.
            draw_cell((color_set_row_scroll() + r) * long(g.per_row) + c, cell, g.inside, g);
        }
    // What no whole column reaches stays empty.
    const short right = short(g.inside.left + g.per_row * g.width);
    if (right < g.inside.right) paint(Rect{g.inside.top, right, g.inside.bottom, g.inside.right}, g.inside, 0xFFFFFF);
    // Painted over the full area; the cells were clipped to the inside and cannot have touched
    // this border.
    frame(area, area, 0x000000, 1);
}
}  // namespace

void CColorSetBuddy::OnHit(WindowRef, const Rect& area, Point where, long, unsigned short modifiers) {
    const Geometry g = geometry(area);
    const long n = colors_in_current_set();
    const long index = color_set_swatch_index(short(where.h - g.inside.left), short(where.v - g.inside.top), g.per_row,
                                              g.width, g.height, n);
    const bool hit = index < n;
    // A click on no entry clears the selection, which is why the redraw at the end is not tied to
    // a hit.
    color_set_selected_entry() = hit ? SInt32(index) : -1;
    // Asked for every click, misses included, with -32000 standing for a miss because no entry has
    // that index.
    const bool twice = clicks_.IsDoubleClick(where, hit ? short(index) : short(-32000));
    // With the command key the current colour is stored into the entry, otherwise the entry
    // becomes the current colour. The second click of a double click picks once more and then
    // opens the rename dialog.
    if (hit && (modifiers & cmdKey)) {
        add_color_to_color_set_index(SInt16(index), true);
    } else if (hit) {
        pick_color_set_entry(SInt16(index));
        if (twice) set_color_name(SInt16(index));
    }
    redraw();
}

// text receives a Pascal string, a length byte and up to 255 bytes, so it must have room for 256.
// The length is zeroed first, leaving an empty string on every false return.
bool CColorSetBuddy::OnToolTip(const Rect& area, Point where, unsigned char* text) {
    if (!text) return false;
    text[0] = 0;
    const Geometry g = geometry(area);
    // The column is not held to the row, so a point right of the last column names an entry of
    // the next row.
    const long index = (long(where.v - g.inside.top) / g.height + color_set_row_scroll()) * g.per_row +
                       long(where.h - g.inside.left) / g.width;
    // The coordinates are tested themselves because division rounds towards zero: a point 3 pixels
    // above the list would otherwise count as row 0.
    if (where.v < g.inside.top || where.h < g.inside.left || index < 0 || index >= colors_in_current_set())
        return false;
    const std::string name = color_set_name(SInt16(index));
    text[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(text + 1, name.data(), text[0]);
    // An entry without a name shows no tip.
    return text[0] != 0;
}

void CColorSetBuddy::OnParentResize(short, short) { redraw(); }

void install_color_set_palette() {
    // Answers null when memory runs out, as the allocation does not throw.
    install_operation("CColorSetBuddy", +[](quickdraw_rect_object*) -> CPalettedBuddy* {
        return new (std::nothrow) CColorSetBuddy;
    });
    // All the figures are in rows, not pixels, and any of the four pointers may be null.
    install_operation("colorset_scroll_metrics", +[](scroll_bar_object*, unsigned long* minimum, unsigned long* total,
                                                     unsigned long* offset, unsigned long* visible) {
        if (minimum) *minimum = 0;
        if (total) *total = UInt16(total_rows());
        if (offset) *offset = UInt16(std::max<short>(color_set_row_scroll(), 0));
        if (visible) *visible = UInt16(visible_rows());
    });
    install_operation("colorset_scroll_hit", +[](scroll_bar_object* bar, EventRecord* event) {
        // The page size is the number of whole visible rows. Both callbacks end in scroll, so
        // stepping and thumb dragging keep the same limits and redraw rule.
        if (bar && bar->control && event)
            track_thumb_list_scroll(bar->control, event->where, visible_rows(), &g_step, scroll_action, scroll);
    });
    install_operation("colorset_parent_resize", +[](short, short) { redraw(); });
}
