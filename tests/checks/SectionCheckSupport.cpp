/*
 * Works a palette section as a painter would and measures the paint that comes of it. A section is
 * looked up by its index and an object in it by its id; the object's window rectangle is scrolled
 * into view, turned into a global point and clicked or dragged there with injected mouse events.
 * The stroke helpers divide the document into evenly spaced rows, so painting, measuring and
 * writing a row agree on its place as long as they get the same n and rows.
 */
#include "tests/checks/SectionCheckSupport.h"

#include <algorithm>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "document/canvas/Canvas.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/DropDownList.h"
#include "window/objects/WindowObjects.h"
#include "platform/core/MacMemory.h"
#include <cmath>
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "tests/support/platform/Answerer.h"
#include "platform/ui/Menus.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"

score_card_object* check_section(short index) { return CScoreCardMgr::GetAt(index); }

palette_obj* check_section_object(short index, short id) {
    score_card_object* s = check_section(index);
    if (!s) return nullptr;
    TPaletteObjectIterator it;
    it.Init(s->owner, nullptr, s);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (o->id == id) return o;
    return nullptr;
}
slider_object* check_section_slider(short index, short id) {
    return dynamic_cast<slider_object*>(check_section_object(index, id));
}

Point check_section_point(short index, short h, short v) {
    // Without a window this stays zero and (h, v) comes back unchanged. Point takes v first: h 30,
    // v 10 in a window at left 200, top 100 gives Point{110, 230}.
    Rect c{0, 0, 0, 0};
    if (score_card_object* s = check_section(index); s && s->owner && s->owner->window)
        GetWindowBounds(s->owner->window, kWindowContentRgn, &c);
    return Point{short(c.top + v), short(c.left + h)};
}
void check_reveal(short index, const Rect& r) {
    score_card_object* s = check_section(index);
    if (!s || !s->owner || !s->owner->window) return;
    Rect content;
    palette_get_content_rect(s->owner, &content);
    short minimum = 0, total = 0, offset = 0, shown = 0;
    score_card_list_metrics(s->owner, minimum, total, offset, shown);
    // As a painter scrolls a palette whose neighbour keeps it from growing: the rectangle's
    // top, or as much of it as fits, comes into view.
    short by = 0;
    // A negative by scrolls back, a positive one forward. With content from 0 to 100, a rectangle
    // from 90 to 130 gives min(30, 90) = 30; one from 50 to 200 gives min(100, 50) = 50, which
    // stops with its top at the edge.
    if (r.top < content.top) by = short(r.top - content.top);
    else if (r.bottom > content.bottom) by = short(std::min<int>(r.bottom - content.bottom, r.top - content.top));
    if (by == 0) return;
    // A stack shorter than its palette makes total - shown negative; the inner max turns that into
    // 0, since std::clamp needs its bounds in order.
    const short to = short(std::clamp<int>(offset + by, 0, std::max<int>(total - shown, 0)));
    score_card_new_scroll_offset(s->owner, to);
}
Point check_section_centre(short index, const Rect& r) {
    // r is usually an object's own rectangle, which the scroll moves with it.
    check_reveal(index, r);
    return check_section_point(index, short((r.left + r.right) / 2), short((r.top + r.bottom) / 2));
}

void check_drag(Point from, Point to) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    // Integer steps along the line, the eighth landing exactly on `to`: from h 100 to 120 they go
    // to 102, 105, 107, 110 and so on.
    for (int i = 1; i <= 8; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 8), short(from.v + (to.v - from.v) * i / 8));
    InjectMouse(kEventMouseUp, to.h, to.v);
}

void check_open_section(std::unique_ptr<DialogAnswerer>& answers, short index, const char* item) {
    // One call does one of the two: a section that is still closed once the menu has shown it
    // needs a second call.
    score_card_object* s = check_section(index);
    if (s && !score_card_visible(s)) {
        check_pick_menu(answers, "Window", item);
    } else if (s && s->closed) {
        check_click(check_section_centre(index, s->triangle_rect()));
    }
}

bool check_click_section_object(short index, short id) {
    palette_obj* o = check_section_object(index, id);
    if (!o) return false;
    check_reveal(index, o->rect);
    check_click(check_section_centre(index, o->rect));
    return true;
}

bool check_pick_section_popup(std::unique_ptr<DialogAnswerer>& answers, short index, short id, const std::string& item) {
    palette_obj* o = check_section_object(index, id);
    if (!o) return false;
    check_reveal(index, o->rect);
    // Set up before the click, so the choice is already waiting when the menu pops up. True means
    // the click was sent, not that the item was found.
    answers = std::make_unique<DialogAnswerer>();
    answers->PickPopUpItem({item});
    check_click(check_section_point(index, short(o->rect.right - 12), short((o->rect.top + o->rect.bottom) / 2)));
    return true;
}

bool check_pick_section_menu(std::unique_ptr<DialogAnswerer>& answers, short index, const std::string& item) {
    score_card_object* s = check_section(index);
    if (!s || s->menu_id == -1) return false;
    // Scrolled first, because menu_triangle_rect() is asked only afterwards and so gives the
    // triangle's place after the scroll.
    check_reveal(index, s->rect);
    answers = std::make_unique<DialogAnswerer>();
    answers->PickPopUpItem({item});
    check_click(check_section_centre(index, s->menu_triangle_rect()));
    return true;
}

std::vector<std::string> check_section_popup_items(short index, short id) {
    std::vector<std::string> out;
    auto* p = dynamic_cast<popup_object*>(check_section_object(index, id));
    if (!p || !p->record.menu) return out;
    for (MenuItemIndex i = 1; i <= CountMenuItems(p->record.menu); ++i) {
        Str255 t = {0};
        GetMenuItemText(p->record.menu, i, t);
        out.emplace_back(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    return out;
}

void check_drag_thumb(short index, short id, short by) {
    slider_object* s = check_section_slider(index, id);
    if (!s || !s->legacy) return;
    const Point from = check_section_centre(index, s->legacy->indicator_rect);
    check_drag(from, Point{from.v, short(from.h + by)});
}

// Dividing by rows + 1 keeps the strokes off the edges: a height of 500 with 4 rows puts them at
// 100, 200, 300 and 400.
int check_stroke_row(canvas* doc, int n, int rows) { return doc->height * (n + 1) / (rows + 1); }

void check_paint_row(canvas* doc, int n, int rows) {
    const int y = check_stroke_row(doc, n, rows);
    check_drag(check_global_point(doc, doc->width / 5, y), check_global_point(doc, doc->width * 4 / 5, y));
}

namespace {
UInt32 pixel(canvas* doc, int x, int y, const ScreenPixels* screen) {
    if (!screen) return check_canvas_pixel(doc, x, y);
    const Point p = check_global_point(doc, x, y);
    // A point outside the grab reads as white, so it adds no ink.
    if (p.h < 0 || p.v < 0 || p.h >= screen->width || p.v >= screen->height) return 0xFFFFFF;
    return screen->at(p.h, p.v);
}
}  // namespace

CheckStroke check_measure_row(canvas* doc, int n, int rows, const ScreenPixels* screen) {
    CheckStroke s;
    // half is half the distance between rows, so neighbouring bands do not overlap: at height 500
    // with 4 rows, row 0 covers y 50 to 149.
    const int y0 = check_stroke_row(doc, n, rows), x = doc->width / 2, half = doc->height / (2 * (rows + 1));
    for (int y = std::max(0, y0 - half); y < std::min(int(doc->height), y0 + half); ++y) {
        for (int h = doc->width / 5; h < doc->width * 4 / 5; ++h) {
            const UInt32 v = pixel(doc, h, y, screen);
            const int sum = int(v >> 16 & 255) + int(v >> 8 & 255) + int(v & 255);
            // White sums to 765. A grey of 200 sums to 600, counts as painted and adds 165 ink; a
            // grey of 252 sums to 756, does not count as painted, yet still adds 9.
            if (sum < 750) ++s.painted;
            s.ink += 765 - sum;
            if (h == x) {
                if (sum < 750) ++s.width;
                s.darkest = std::min(s.darkest, sum);
            }
        }
    }
    return s;
}

void check_pen_row(canvas* doc, int n, int rows) {
    const int y = check_stroke_row(doc, n, rows);
    check_pen_line_from(doc, doc->width / 5, y, doc->width * 4 / 5, y, 40, 0.0);
}

double check_row_ends_to_middle(canvas* doc, int n, int rows, const ScreenPixels& screen) {
    const int y0 = check_stroke_row(doc, n, rows), half = doc->height / (2 * (rows + 1));
    const int x0 = doc->width / 5, x1 = doc->width * 4 / 5, w = (x1 - x0) / 8;
    auto ink = [&](int from) {
        long sum = 0;
        for (int y = std::max(0, y0 - half); y < std::min(int(doc->height), y0 + half); ++y)
            for (int h = from; h < from + w; ++h) {
                const UInt32 v = pixel(doc, h, y, &screen);
                sum += 765 - (int(v >> 16 & 255) + int(v >> 8 & 255) + int(v & 255));
            }
        return sum;
    };
    // For a width of 800 the ends start at 160 and 580 and the middle at 370, each 60 wide. Ink of
    // 100 at each end and 400 in the middle gives 200 / 800 = 0.25; an even stroke gives about 1.
    const long middle = ink((x0 + x1 - w) / 2);
    return middle > 0 ? double(ink(x0) + ink(x1 - w)) / (2.0 * double(middle)) : 0.0;
}

void check_write_row(canvas* doc, int n, const std::string& png, int rows) {
    ScreenPixels out;
    out.width = doc->width;
    out.height = doc->height / (rows + 1);
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    const int top = check_stroke_row(doc, n, rows) - out.height / 2;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const UInt32 v = top + y >= 0 && top + y < doc->height ? check_canvas_pixel(doc, x, top + y) : 0xFFFFFF;
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = v & 0x00FFFFFF;
        }
    WritePixelsPNG(out, png);
}

namespace {
// The paper's texel under canvas point (x, y), shifted by (dx, dy) texels.
int paper_at(int x, int y, int dx, int dy) {
    // In C++ the remainder of a negative number is negative, so the size is added and the
    // remainder taken again: column -3 of 64 becomes 61. The step from row to row is
    // grain_x_ncols, while the pattern repeats after grain_ncols.
    const int r = ((y + dy) % grain_nrows + grain_nrows) % grain_nrows;
    const int c = ((x + dx) % grain_ncols + grain_ncols) % grain_ncols;
    return reinterpret_cast<const UInt8*>(*grain_body)[r * grain_x_ncols + c];
}
}  // namespace

double check_grain_correlation(canvas* doc, picture* painted, int x0, int x1, int yc, int dx, int dy) {
    if (!grain_body || grain_nrows <= 0 || grain_ncols <= 0) return 0;
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = yc - 1; y <= yc + 1; ++y)
        for (int x = x0; x < x1; ++x) {
            UInt32 v = 0xFFFFFF;
            // Taking off the origin turns canvas coordinates into the picture's own. v starts
            // white, so a pixel the read leaves untouched counts as bare; darkness comes from the
            // low channel alone.
            const short py = short(y - painted->origin_v), px = short(x - painted->origin_h);
            RIP_pb_get(painted == doc ? doc->pd : painted->pd, py, px, 1, &v);
            const double a = 255 - double(v & 0xFF), b = paper_at(x, y, dx, dy);
            n += 1;
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
        }
    // These are n times the variances. Even paint or a flat grain makes one of them 0, and the
    // result is then 0 instead of a division by zero.
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0;
}

bool check_list_cell_point(CDropDownListControl* list, long index, Point& out) {
    if (!list || !glSelectorWindow || index < 0) return false;
    Rect c{0, 0, 0, 0};
    GetWindowBounds(glSelectorWindow, kWindowContentRgn, &c);
    const Rect& v = list->view_rect();
    // Scanning from the top left, the first hit lies close to the cell's top left corner, and half
    // a cell further is near its middle: a hit at h 40, v 32 in a cell 20 wide and 16 high gives h
    // 50, v 40.
    for (short y = v.top; y < v.bottom; y = short(y + 2))
        for (short x = v.left; x < v.right; x = short(x + 2))
            if (list->cell_at(Point{y, x}) == index) {
                const Point size = list->cell_size();
                out = Point{short(c.top + y + size.v / 2), short(c.left + x + size.h / 2)};
                return true;
            }
    return false;
}

std::vector<UInt32> check_section_screen(const ScreenPixels& screen, short index, short id) {
    palette_obj* o = check_section_object(index, id);
    std::vector<UInt32> out;
    if (!o) return out;
    const Rect r = o->rect;
    const Point tl = check_section_point(index, r.left, r.top);
    // Nothing is scrolled here, so the grab has to show the object where it stands now. Pixels off
    // the screen are left out, which makes the vector shorter than the rectangle's area.
    for (int v = tl.v; v < tl.v + (r.bottom - r.top); ++v)
        for (int h = tl.h; h < tl.h + (r.right - r.left); ++h)
            if (h >= 0 && v >= 0 && h < screen.width && v < screen.height) out.push_back(screen.at(h, v));
    return out;
}
