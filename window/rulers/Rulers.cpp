/*
 * Lays out and draws the rulers and guides of a document view, handles presses on them and snaps
 * points to them. Guide positions and the ruler origin are 16.16 fixed picture coordinates, turned
 * into window points for drawing and hit tests. Drawing and snapping share layout_ruler, so both
 * follow the same unit and zoom. A press goes through ruler_hit to a drag loop that shows its
 * progress in XOR and ends with a full redraw. Guide edits take a snapshot first and hand it to
 * guides_changed, which records the undo step.
 */
#include "window/rulers/Rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDText.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/document/SavePortHelper.h"

namespace {

// Copied whole by install_ruler_services. An entry may be null, and the small wrappers below then
// do nothing.
RulerServices g_services;

constexpr int kCursorVerticalGuide = 149, kCursorHorizontalGuide = 150, kCursorOrigin = 216;
constexpr int kDefaultCursor = -1;
constexpr short kLabelFont = 3, kLabelSize = 9;
// Most major intervals a ruler can hold: a 16-bit window at one pixel a tick.
constexpr int kMostTicks = 70000;
constexpr double kTrackingReport = 1.0 / 60.0;

// The last ruler press, for double clicks.
UInt32 g_last_click_time = 0;
// A place far from a real press, so the first press cannot pass for the second half of a double
// click.
Point g_last_click{-32768, -32768};
bool g_guide_feedback = false, g_origin_feedback = false;

void set_cursor(int id) {
    if (g_services.set_cursor) g_services.set_cursor(id);
}
void menu_update() {
    if (g_services.menu_update) g_services.menu_update();
}
void category(short c, bool on) {
    if (g_services.update_menu_category) g_services.update_menu_category(c, on ? 1 : 0);
}

void mark_changed(canvas* c) {
    if (!c) return;
    // The menus are refreshed when the document first becomes changed; later changes find the flag
    // set and do nothing here.
    if (!c->changed) {
        c->changed = 1;
        menu_update();
    }
}

// The guides of a document as a guide step found them: exchanged with the document's own by the
// step's undo and by its redo.
struct KeptGuides {
    // Kept in the byte form of pack_guides, so that two states can be compared as plain vectors.
    std::vector<UInt8> packed;
    UInt8 shown = 0;
};

KeptGuides guides_now(const canvas* c) {
    return KeptGuides{pack_guides(c), c->guide_info ? c->guide_info->shown : UInt8(0)};
}

void exchange_guides(canvas* c, void* state) {
    auto* kept = static_cast<KeptGuides*>(state);
    if (!c || !c->guide_info) return;
    // The present guides must be packed before free_guides discards them. They end up in kept, so
    // the next call puts them back.
    KeptGuides now = guides_now(c);
    free_guides(c->guide_info);
    unpack_guides(c, kept->packed.data(), kept->packed.size());
    c->guide_info->shown = kept->shown;
    *kept = std::move(now);
    // The visibility flag may have changed with the exchange, so the menu state is set again.
    category(92, c->guide_info->shown);
    if (c->edit_area) c->edit_area->Invalidate();
}

const undo_state_ops kGuideOps{exchange_guides,
                               [](void* state) { delete static_cast<KeptGuides*>(state); }};

constexpr short kGuideStepToken = 0;  // named by the group, not by a script token

// The change from before to the guides as they are now, one step that undoes; nothing when no
// guide came, went or changed.
void guides_changed(canvas* c, KeptGuides before) {
    // The visibility flag takes no part in this comparison. A drag that ends where it began packs
    // to the same bytes and adds no step.
    if (pack_guides(c) == before.packed) return;
    CMetaUndo group(c, L"MenuGuides", L"Guides");
    if (!init_operations_undo(kGuideStepToken, c)) return;
    // The kept state is handed over together with kGuideOps, whose second function deletes it. If
    // the allocation fails, the opened step is still closed below.
    if (auto* kept = new (std::nothrow) KeptGuides(std::move(before)))
        add_undo_document_state(c, kept, &kGuideOps);
    done_with_undo();
}

bool rulers_on(const canvas* c) { return c && c->ruler_info && c->ruler_info->shown; }
bool guides_on(const canvas* c) { return c && c->guide_info && c->guide_info->shown; }

// The major interval at 100 %, in the ruler's own unit, from which choose_major starts.
double start_major(short unit) {
    switch (unit) {
        case kRulerPixels: return 50;
        case kRulerInches: return 1;
        case kRulerCentimetres: return 2;
        case kRulerPoints: return 36;
        case kRulerPicas: return 6;
        default: return 1;
    }
}

// The major spacing m for the zoom: at least 24 window pixels unless the view is at 100 %.
void choose_major(short unit, double dpi, Fixed scale, RulerLayout& out) {
    const double z = scale > 0 ? scale / 65536.0 : 1.0;
    double m = start_major(unit);
    // With pixels at 25 %, 50 units cover 12.5 window pixels, so m becomes 200 and covers 50,
    // which is enough. Near 100 % the factor hardly changes m, so the count of tries ends the loop
    // when the spacing cannot reach 24.
    for (int tries = 0;; ++tries) {
        out.major = m;
        out.increment = m * unit_pixels(unit, dpi);
        out.window_spacing = out.increment * z;
        if (out.window_spacing >= 24 || scale == 0x10000 || tries >= 64 ||
            !(out.window_spacing > 0))
            break;
        m = z < 1 ? m / z : m * z;
    }
}

// The sub-ticks of one interval of d window pixels: offsets from the major tick and lengths;
// the count N is returned (unchanged for units without sub-ticks).
int sub_ticks(short unit, double d, int previous, std::vector<std::pair<double, int>>& out) {
    out.clear();
    switch (unit) {
        case kRulerPixels: {
            // Sub-ticks stand 10 window pixels apart whatever the zoom: an interval of 50 has four
            // of them and a count of 5. Below 20 there are none, and the count can be 0, which
            // layout_ruler raises to 1 before dividing.
            const int n = int(d / 10);
            if (n >= 2)
                for (int k = 1; k < n; ++k) out.push_back({k * 10.0, 4});
            return n;
        }
        case kRulerInches: {
            // The finer divisions are added first and the coarser ones land on top of them with
            // longer ticks. At 72 window pixels to the interval, a sixteenth is 4.5 pixels and is
            // drawn; at 36 it is 2.25, so eighths are the finest.
            int n = 4;
            if (d / 16 >= 3) {
                n = 16;
                for (int k = 1; k < 16; ++k) out.push_back({k * d / 16, 2});
            }
            if (d / 8 >= 3) {
                n = std::max(n, 8);
                for (int k = 1; k < 8; ++k) out.push_back({k * d / 8, 4});
            }
            for (int k = 1; k < 4; ++k) out.push_back({k * d / 4, 5});
            out.push_back({d / 2, 7});
            return n;
        }
        case kRulerCentimetres: {
            // Tenths need at least 3 window pixels each, otherwise fifths are used. With tenths,
            // the middle tick is longer.
            const int n = d / 10 >= 3 ? 10 : 5;
            for (int k = 1; k < n; ++k) out.push_back({k * d / n, k % 5 == 0 ? 6 : 4});
            return n;
        }
        case kRulerPoints:
        case kRulerPicas: {
            // Takes the finest of 12, 6 or 3 parts whose ticks stand at least 3 window pixels
            // apart, with 3 as the last resort; 36 pixels just allow 12. Every third tick is
            // longer.
            const int n = d / 12 >= 3 ? 12 : d / 6 >= 3 ? 6 : 3;
            for (int k = 1; k < n; ++k) out.push_back({k * d / n, k % 3 == 0 ? 6 : 4});
            return n;
        }
        default: return previous;
    }
}

// The fraction is cut off, so a major interval of 1.5 is labelled 1.
std::string label_of(double v) { return std::to_string(static_cast<long long>(v)); }

Fixed to_fixed(double pixels) {
    // Rounds to the nearest 1/65536 and clamps to the 32-bit range first, since converting a
    // larger value to Fixed would be undefined.
    const double f = std::clamp(pixels * 65536.0 + 0.5, -2147483648.0, 2147483647.0);
    return Fixed(std::floor(f));
}

// Takes fixed picture coordinates: a caller with whole pixels shifts them left by 16 first, as
// line_of does with the picture's size.
Point picture_to_window(const LmvrEditArea& area, long x, long y) {
    long p[2] = {x, y};
    Point w{0, 0};
    area.picture_fixed_to_window_point(p, &w);
    return w;
}

void picture_of(const LmvrEditArea& area, Point w, long out[2]) {
    area.window_point_to_picture_fixed(&w, out);
}

void foreground(UInt32 colour) {
    // Multiplying by 257 spreads 8 bits over 16, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
    RGBColor c{UInt16(((colour >> 16) & 0xFF) * 257), UInt16(((colour >> 8) & 0xFF) * 257),
               UInt16((colour & 0xFF) * 257)};
    RGBForeColor(&c);
}

// Opens the clip to the whole window again, so that drawing after a ruler or guide is not cut to
// its narrow area.
void clip_whole(const LmvrEditArea& area) {
    Rect whole;
    GetWindowPortBounds(area.GetWindow(), &whole);
    ClipRect(&whole);
}

Rect guide_clip(const LmvrEditArea& area) {
    const canvas* c = area.GetCanvas();
    Rect r = c->image_rect;
    // The ruler bands are cut away, so a guide does not run across a ruler that overlaps the image
    // rectangle.
    if (rulers_on(c)) {
        const RulerRects rr = ruler_rects(area);
        r.top = std::max<short>(r.top, rr.horizontal.bottom);
        r.left = std::max<short>(r.left, rr.vertical.right);
    }
    return r;
}

void line_of(const LmvrEditArea& area, const guide_entry& g, bool vertical) {
    const canvas* c = area.GetCanvas();
    const Point a = vertical ? picture_to_window(area, g.position, 0)
                             : picture_to_window(area, 0, g.position);
    const Point b = vertical ? picture_to_window(area, g.position, long(c->height) << 16)
                             : picture_to_window(area, long(c->width) << 16, g.position);
    MoveTo(a.h, a.v);
    LineTo(b.h, b.v);
}

void draw_marker(const LmvrEditArea& area, const guide_entry& g, bool vertical) {
    const RulerRects rr = ruler_rects(area);
    // While the polygon is open, the lines are recorded and not drawn. The triangle's tip stops 3
    // pixels short of the ruler's inner edge and points at the picture.
    PolyHandle poly = OpenPoly();
    if (vertical) {
        const short x = picture_to_window(area, g.position, 0).h, b = rr.horizontal.bottom;
        MoveTo(short(x - 4), short(b - 8));
        LineTo(short(x + 4), short(b - 8));
        LineTo(x, short(b - 3));
        LineTo(short(x - 4), short(b - 8));
    } else {
        const short y = picture_to_window(area, 0, g.position).v, r = rr.vertical.right;
        MoveTo(short(r - 8), short(y - 4));
        LineTo(short(r - 3), y);
        LineTo(short(r - 8), short(y + 4));
        LineTo(short(r - 8), short(y - 4));
    }
    ClosePoly();
    if (poly) {
        PaintPoly(poly);
        KillPoly(poly);
    }
}

void draw_one_guide(const LmvrEditArea& area, const guide_entry& g, bool vertical) {
    // The port's foreground colour is put back at the end, so that a guide's colour does not leak
    // into later drawing.
    RGBColor saved;
    GetForeColor(&saved);
    const Rect clip = guide_clip(area);
    ClipRect(&clip);
    foreground(g.colour);
    line_of(area, g, vertical);
    clip_whole(area);
    RGBForeColor(&saved);
}

// Drawing the same guide twice in XOR restores the pixels beneath it, and the flag records whether
// it is on screen now. A caller must therefore erase with the position it drew with, before
// changing it.
void xor_guide(const LmvrEditArea& area, const guide_entry& g, bool vertical) {
    PenNormal();
    PenMode(patXor);
    clip_whole(area);
    line_of(area, g, vertical);
    draw_marker(area, g, vertical);
    PenNormal();
    g_guide_feedback = !g_guide_feedback;
}

// Works like xor_guide for the two lines through the origin: the values must still be those that
// were drawn when it is called to erase. The lines run on into the rulers, so the origin can be
// read off the scales.
void xor_origin(const LmvrEditArea& area) {
    const canvas* c = area.GetCanvas();
    const RulerRects rr = ruler_rects(area);
    const Point o = picture_to_window(area, c->ruler_info->values[0], c->ruler_info->values[1]);
    PenNormal();
    PenMode(patXor);
    clip_whole(area);
    MoveTo(o.h, short(rr.corner.top + kRulerBand));
    LineTo(o.h, rr.vertical.bottom);
    MoveTo(short(rr.corner.left + kRulerBand), o.v);
    LineTo(rr.horizontal.right, o.v);
    PenNormal();
    g_origin_feedback = !g_origin_feedback;
}

bool inside(const Rect& r, Point p) {
    // The right and bottom edges lie outside, so neighbouring rectangles do not share a point, and
    // the zero rectangles of hidden rulers contain none.
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The next pointer position of a drag; false at the release.
bool next_report(const LmvrEditArea& area, Point* where) {
    MouseTrackingResult result = 0;
    TrackMouseLocationWithOptions(GetWindowPort(area.GetWindow()), 0, kTrackingReport, where, nullptr,
                                  &result);
    // A timeout also counts as a report, so a drag loop can be given the same point again and has
    // to compare it with the last one.
    return result != kMouseTrackingMouseUp && result != kMouseTrackingUserCancelled;
}

Fixed position_at(const LmvrEditArea& area, Point w, bool vertical) {
    long p[2];
    // The coordinate along the guide has no effect on its position, so 0 stands in for it.
    // Snapping to ticks applies here too when the ruler has it on.
    const Point at = vertical ? Point{0, w.h} : Point{w.v, 0};
    picture_of(area, at, p);
    snap_to_ruler_ticks(area, p);
    return Fixed(vertical ? p[0] : p[1]);
}

bool off_picture(const canvas* c, const guide_entry& g, bool vertical) {
    // Taken in 64 bits, because 32768 pixels in fixed point is already 2 to the 31st. A guide
    // exactly on the far edge still counts as on the picture.
    const SInt64 extent = SInt64(vertical ? c->width : c->height) * 65536;
    return g.position < 0 || SInt64(g.position) > extent;
}

// Follows the pointer with a guide until the release.
void follow(LmvrEditArea& area, guide_entry& g, bool vertical, int cursor_id) {
    Point last{-32768, -32768};
    Point where;
    while (next_report(area, &where)) {
        // Movement along the guide does not change it, so the redraw is skipped.
        if (vertical ? where.h == last.h : where.v == last.v) continue;
        last = where;
        // The guide is erased at its old position before the new one is stored. On the first pass
        // the flag is clear, so nothing is erased.
        if (g_guide_feedback) xor_guide(area, g, vertical);
        g.position = position_at(area, where, vertical);
        xor_guide(area, g, vertical);
        QDFlushPortBuffer(GetWindowPort(area.GetWindow()), nullptr);
        if (cursor_id) set_cursor(cursor_id);
    }
}

guide_entry* marker_hit(const LmvrEditArea& area, Point p, bool vertical) {
    canvas* c = area.GetCanvas();
    queue* list = guide_list(c, vertical);
    if (!list) return nullptr;
    const RulerRects rr = ruler_rects(area);
    for (queue* q = list->next; q != list; q = q->next) {
        guide_entry* g = guide_of(q);
        Rect m;
        if (vertical) {
            const short x = picture_to_window(area, g->position, 0).h;
            // The rectangle is in top, left, bottom, right order and larger than the drawn marker,
            // 12 × 11 pixels against about 8 × 5, so that the marker is easier to catch. Where two
            // overlap, the first in the list is taken.
            m = {short(rr.horizontal.bottom - 14), short(x - 6), short(rr.horizontal.bottom - 3),
                 short(x + 6)};
        } else {
            const short y = picture_to_window(area, 0, g->position).v;
            m = {short(y - 6), short(rr.vertical.right - 14), short(y + 6), short(rr.vertical.right - 3)};
        }
        if (inside(m, p)) return g;
    }
    return nullptr;
}

// Here vertical tells which guides have their markers on the pressed ruler: true for the top one,
// false for the left one. A press on a marker edits or moves that guide, and a press elsewhere
// pulls out a new one of the other direction.
void press_in_ruler(const DocEvent& e, bool vertical, bool double_click) {
    LmvrEditArea& area = *e.area;
    canvas* c = area.GetCanvas();
    const Point p = e.winPoint;
    const int cursor_id = vertical ? kCursorVerticalGuide : kCursorHorizontalGuide;
    if (!c || !c->guide_info) return;
    // Taken before the dialog or drag can alter a guide, since guides_changed compares against it.
    KeptGuides before = guides_now(c);
    if (guides_on(c)) {
        if (guide_entry* g = marker_hit(area, p, vertical)) {
            if (double_click) {
                if (g_services.guide_dialog && g_services.guide_dialog(c, g, vertical)) mark_changed(c);
                guides_changed(c, std::move(before));
                area.Invalidate();
                return;
            }
            // A locked guide cannot be dragged, but the test comes after the double click, so its
            // dialog still opens.
            if (g->locked) return;
            set_cursor(cursor_id);
            follow(area, *g, vertical, cursor_id);
            // The list is sorted, so a moved guide is taken out and put in again at its new place.
            // Dropping it off the picture deletes it instead.
            remqueue(&g->link);
            if (off_picture(c, *g, vertical))
                delete g;
            else
                insert_guide_sorted(guide_list(c, vertical), g);
            mark_changed(c);
            guides_changed(c, std::move(before));
            set_cursor(kDefaultCursor);
            area.Invalidate();
            return;
        }
    }
    // A guide pulled out of a ruler lies along it, as a painter expects: down from the top
    // ruler a horizontal one, across from the left ruler a vertical one. The markers a guide is
    // moved by stay on the ruler that measures its position.
    const bool made_vertical = !vertical;
    queue* list = guide_list(c, made_vertical);
    queue* other = guide_list(c, !made_vertical);
    if (!list || !other) return;
    // With no guides in the document, a pull switches their display on. If guides exist but are
    // hidden, the press ends at the next test, so nothing is added unseen.
    if (emptyqueue(list) && emptyqueue(other)) c->guide_info->shown = 1;
    if (!guides_on(c)) return;
    auto* g = new (std::nothrow) guide_entry;
    if (!g) return;
    const int made_cursor = made_vertical ? kCursorVerticalGuide : kCursorHorizontalGuide;
    // Gives the guide a position from the press itself, in case the button is released before the
    // pointer is first reported.
    g->position = position_at(area, p, made_vertical);
    set_cursor(made_cursor);
    follow(area, *g, made_vertical, made_cursor);
    set_cursor(kDefaultCursor);
    // A new guide dropped off the picture was never in the list, so deleting it is enough, and
    // guides_changed finds nothing to record.
    if (off_picture(c, *g, made_vertical)) {
        delete g;
    } else {
        insert_guide_sorted(list, g);
        mark_changed(c);
    }
    guides_changed(c, std::move(before));
    category(92, c->guide_info->shown);
    area.Invalidate();
}

void press_in_corner(const DocEvent& e, bool double_click) {
    LmvrEditArea& area = *e.area;
    canvas* c = area.GetCanvas();
    ruler_info_record& r = *c->ruler_info;
    if (double_click) {
        // A double click puts the origin back at the picture's top left corner.
        r.values[0] = r.values[1] = 0;
        area.Invalidate();
        return;
    }
    set_cursor(kCursorOrigin);
    const UInt32 t0 = TickCount();
    Point last{-32768, -32768}, where;
    while (next_report(area, &where)) {
        // Ticks are sixtieths of a second, so the origin stays put for the first half second. This
        // keeps the first press of a double click from moving it. The point is not stored as last,
        // so a pointer that stays still is handled once the wait is over.
        if (TickCount() - t0 < 30) continue;
        if (where.h == last.h && where.v == last.v) continue;
        last = where;
        // The old lines are erased before the origin is overwritten, because xor_origin reads it
        // from the document.
        if (g_origin_feedback) xor_origin(area);
        long p[2];
        picture_of(area, where, p);
        r.values[0] = SInt32(p[0]);
        r.values[1] = SInt32(p[1]);
        xor_origin(area);
        QDFlushPortBuffer(GetWindowPort(area.GetWindow()), nullptr);
    }
    set_cursor(kDefaultCursor);
    area.Invalidate();
}

void draw_label_vertical(int left, int v, const std::string& text) {
    // Stacks the characters downwards, one label height apart, since the left ruler is too narrow
    // for a number written across.
    for (size_t i = 0; i < text.size(); ++i) {
        MoveTo(short(left), short(v - kLabelSize + int(i) * kLabelSize));
        DrawText(text.data(), short(i), 1);
    }
}

void draw_one_ruler(LmvrEditArea& area, const Rect& r, bool horizontal) {
    canvas* c = area.GetCanvas();
    const ruler_info_record& ri = *c->ruler_info;
    ClipRect(&r);
    EraseRect(&r);
    ForeColor(blackColor);
    if (horizontal) {
        MoveTo(r.left, short(r.bottom - 1));
        LineTo(r.right, short(r.bottom - 1));
    } else {
        MoveTo(short(r.right - 1), r.top);
        LineTo(short(r.right - 1), r.bottom);
    }
    // The origin comes back in window coordinates and already includes scrolling and zoom, so the
    // layout can work in window pixels alone.
    const Point o = picture_to_window(area, ri.values[0], ri.values[1]);
    const RulerLayout L =
        horizontal ? layout_ruler(ri.unit, ruler_resolution(c), c->view_scale, r.left, r.right, o.h, c->width)
                   : layout_ruler(ri.unit, ruler_resolution(c), c->view_scale, r.top, r.bottom, o.v, c->height);
    TextFont(kLabelFont);
    TextSize(kLabelSize);
    for (const RulerTick& t : L.ticks) {
        if (horizontal) {
            // A length of 0 marks a major tick, which crosses the whole band; the others grow from
            // the inner edge by their length.
            MoveTo(short(t.at), t.length ? short(r.bottom - 1) : r.top);
            LineTo(short(t.at), t.length ? short(r.bottom - 1 - t.length) : short(r.bottom - 1));
        } else {
            MoveTo(t.length ? short(r.right - 1) : r.left, short(t.at));
            LineTo(t.length ? short(r.right - 1 - t.length) : short(r.right - 1), short(t.at));
        }
    }
    for (const RulerLabel& l : L.labels) {
        if (horizontal) {
            MoveTo(short(l.at + 2), short(r.bottom - 6));
            DrawText(l.text.data(), 0, short(l.text.size()));
        } else {
            draw_label_vertical(r.left + 2, l.at + 9, l.text);
        }
    }
    if (!L.half_labels.empty()) {
        TextSize(7);
        for (int at : L.half_labels) {
            if (horizontal) {
                MoveTo(short(at + 2), short(r.bottom - 6));
                DrawText("1/2", 0, 3);
            } else {
                const short x = short(r.left + 2), y = short(at + 9);
                MoveTo(x, y);
                DrawText("1", 0, 1);
                MoveTo(x, short(y + 7));
                LineTo(short(x + 4), short(y + 7));
                MoveTo(x, short(y + 14));
                DrawText("2", 0, 1);
            }
        }
        TextSize(kLabelSize);
    }
    if (guides_on(c)) {
        // The top ruler carries the markers of vertical guides and the left ruler those of
        // horizontal ones, so the ruler's direction picks the list. They are drawn last, over
        // ticks and labels.
        if (queue* list = guide_list(c, horizontal))
            for (queue* q = list->next; q != list; q = q->next) {
                foreground(guide_of(q)->colour);
                draw_marker(area, *guide_of(q), horizontal);
            }
        ForeColor(blackColor);
    }
    clip_whole(area);
}

}  // namespace

void install_ruler_services(const RulerServices* services) {
    // Null puts back an empty table, after which the wrappers do nothing and the corner is drawn
    // plainly.
    g_services = services ? *services : RulerServices{};
}

double ruler_resolution(const canvas* c) {
    const double r = c ? double(c->resolution) : 0.0;
    // A missing document and a resolution that is zero, negative, infinite or not a number give
    // 72, so later divisions and spacings stay finite.
    return r > 0 && std::isfinite(r) ? r : 72.0;
}

double unit_pixels(short unit, double dpi) {
    // Written as a negation so that a value that is not a number is caught as well.
    if (!(dpi > 0)) dpi = 72.0;
    switch (unit) {
        case kRulerPixels: return 1;
        case kRulerInches: return dpi;
        case kRulerCentimetres: return dpi / 2.54;
        // Uses 72.27 points to the inch; with 12 points to a pica, that makes 6.0225 picas.
        case kRulerPoints: return dpi / 72.27;
        case kRulerPicas: return dpi / 6.0225;
        default: return 1;
    }
}

// The finest subdivision in picture pixels, where x is the major interval and z the zoom. A part
// must cover at least 3 window pixels: with x = 72 for inches, a zoom of 1 gives 72 / 16 = 4.5,
// and a zoom of 0.5 gives 72 / 8 = 9.
double compute_sub_increment(short unit, double x, double z) {
    switch (unit) {
        case kRulerPixels: return x / 10;
        case kRulerInches: return z * x / 16 >= 3 ? x / 16 : z * x / 8 >= 3 ? x / 8 : x / 4;
        case kRulerCentimetres: return z * x / 10 >= 3 ? x / 10 : x / 5;
        case kRulerPoints:
        case kRulerPicas: return z * x / 12 >= 3 ? x / 12 : z * x / 6 >= 3 ? x / 6 : x / 3;
        default: return 0.1;
    }
}

// Works in window pixels from the origin outwards, first forward and then backward, and leaves
// ticks beyond the ruler for the clip to hide. The spacings are set before the test for an empty
// range, so a caller that needs them alone can pass zeros for the rest.
RulerLayout layout_ruler(short unit, double dpi, Fixed scale, int from, int to, int origin,
                         int picture_extent) {
    RulerLayout L;
    choose_major(unit, dpi, scale, L);
    const double S = L.window_spacing, m = L.major;
    std::vector<std::pair<double, int>> subs;
    L.sub_ticks = sub_ticks(unit, S, 1, subs);
    // In picture pixels, unlike the window spacing: inches at 72 dpi and 100 % give 72 / 16 = 4.5.
    L.spacing = L.increment / std::max(1, L.sub_ticks);
    if (!(S > 0) || from >= to) return L;
    // With intervals of 144 pixels and an extent of 100, half an interval is 72 against 50, so
    // inch rulers also label the half.
    const bool half_label = unit == kRulerInches && int(S / 2) > picture_extent / 2;
    auto interval = [&](double c, int dir) {
        L.ticks.push_back({int(c), 0});
        for (auto [offset, length] : subs) L.ticks.push_back({int(c + dir * offset), length});
        if (half_label) L.half_labels.push_back(int(c + dir * S / 2));
    };
    // Forward: ticks from the origin (those left of the ruler's start are skipped, as the clip
    // would hide them) until one covers the ruler's end.
    const double length = double(to) - std::min(from, origin);
    if (length > 0) {
        // Starts just before the ruler when the origin lies left of it. With an origin of -200, a
        // start of 16 and intervals of 50, k begins at 216 / 50 - 1 = 3, at -50; the first label
        // is 250, at 50.
        long k = origin < from ? long((from - origin) / S) - 1 : 0;
        k = std::max(0L, k);
        for (int n = 0; n < kMostTicks; ++n, ++k) {
            const double c = origin + k * S;
            interval(c, 1);
            if (c >= from) L.labels.push_back({int(c), label_of(m * k)});
            // The distance is measured from the origin or the ruler's start, whichever comes
            // first, so the loop may go past the end but does not stop short of it.
            if ((k + 1) * S >= length) break;
        }
    }
    // Backward, from the origin to the ruler's start; labels grow away from the origin.
    if (from < origin) {
        long k = origin > to ? std::max(0L, long((origin - to) / S) - 1) : 0;
        for (int n = 0; n < kMostTicks; ++n, ++k) {
            const double c = origin - k * S;
            interval(c, -1);
            const double next = origin - (k + 1) * S;
            // Labels carry no minus sign: with the origin at 100 and intervals of 50, the tick at
            // 50 is labelled 50. The origin's own 0 was added by the forward pass if it fell in
            // its range.
            if (next > from) L.labels.push_back({int(next), label_of(m * (k + 1))});
            if (next <= from) break;
        }
    }
    return L;
}

RulerRects ruler_rects(const LmvrEditArea& area) {
    RulerRects out{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // Hidden rulers give empty rectangles, which draw nothing and contain no point.
    if (!rulers_on(area.GetCanvas())) return out;
    Rect b = edit_rectangle(area, true);
    // The bands lie outside the edit rectangle, above it and to its left, and the corner fills the
    // square where they would cross.
    b.top = short(b.top - kRulerBand);
    b.left = short(b.left - kRulerBand);
    out.horizontal = {b.top, short(b.left + kRulerBand), short(b.top + kRulerBand), b.right};
    out.vertical = {short(b.top + kRulerBand), b.left, b.bottom, short(b.left + kRulerBand)};
    out.corner = {b.top, b.left, short(b.top + kRulerBand), short(b.left + kRulerBand)};
    return out;
}

void draw_rulers(LmvrEditArea& area) {
    canvas* c = area.GetCanvas();
    if (!rulers_on(c)) return;
    SavePortHelper port(area.GetWindow());
    const RulerRects rr = ruler_rects(area);
    draw_one_ruler(area, rr.horizontal, true);
    draw_one_ruler(area, rr.vertical, false);
    ClipRect(&rr.corner);
    EraseRect(&rr.corner);
    if (g_services.draw_corner) {
        g_services.draw_corner(rr.corner);
    } else {
        ForeColor(blackColor);
        MoveTo(short(rr.corner.right - 1), rr.corner.top);
        LineTo(short(rr.corner.right - 1), short(rr.corner.bottom - 1));
        LineTo(rr.corner.left, short(rr.corner.bottom - 1));
    }
    clip_whole(area);
}

void draw_guides(const LmvrEditArea& area) {
    const canvas* c = area.GetCanvas();
    if (!guides_on(c)) return;
    SavePortHelper port(area.GetWindow());
    // Runs through the vertical guides and then the horizontal ones, so a horizontal guide covers
    // a vertical one where they cross.
    for (bool vertical : {true, false}) {
        queue* list = guide_list(const_cast<canvas*>(c), vertical);
        for (queue* q = list->next; q != list; q = q->next) draw_one_guide(area, *guide_of(q), vertical);
    }
}

void ruler_hit(const DocEvent& e) {
    if (!e.area || !rulers_on(e.canvas_)) return;
    // An earlier drag ends with its feedback still on screen and the flag set, and the redraw then
    // removes the lines. Without this reset, the next drag would begin by erasing something that
    // is no longer there.
    g_guide_feedback = g_origin_feedback = false;
    const Point p = e.winPoint;
    // Both presses must come within the system's double-click time and less than 3 pixels apart on
    // each axis. The press is then stored whatever it was, so a quick third one counts as double
    // again.
    const bool double_click = e.when - g_last_click_time < GetDblTime() &&
                              std::abs(p.h - g_last_click.h) < 3 && std::abs(p.v - g_last_click.v) < 3;
    g_last_click_time = e.when;
    g_last_click = p;
    SavePortHelper port(e.area->GetWindow());
    const RulerRects rr = ruler_rects(*e.area);
    if (inside(rr.horizontal, p)) {
        if (e.modifiers & optionKey) {
            do_ruler_options_dialog();
            return;
        }
        press_in_ruler(e, true, double_click);
    } else if (inside(rr.vertical, p)) {
        if (e.modifiers & optionKey) {
            do_ruler_options_dialog();
            return;
        }
        press_in_ruler(e, false, double_click);
    } else if (inside(rr.corner, p)) {
        press_in_corner(e, double_click);
    }
}

void snap_to_guides(canvas* c, Point* w) {
    // Here option is the snapping switch, separate from whether the guides are shown; callers that
    // care about visibility test it themselves.
    if (!c || !w || !c->edit_area || !c->guide_info || !c->guide_info->option) return;
    const LmvrEditArea& area = *c->edit_area;
    long p[2];
    picture_of(area, *w, p);
    for (bool vertical : {true, false}) {
        queue* list = guide_list(c, vertical);
        for (queue* q = list->next; q != list; q = q->next) {
            const guide_entry& g = *guide_of(q);
            const Point gw = vertical ? picture_to_window(area, g.position, 0)
                                      : picture_to_window(area, 0, g.position);
            // The reach is under 6 window pixels at any zoom. The first guide in the list within
            // reach is taken, which need not be the nearest, and each axis is settled by itself.
            if (std::abs(vertical ? gw.h - w->h : gw.v - w->v) < 6) {
                p[vertical ? 0 : 1] = g.position;
                break;
            }
        }
    }
    *w = picture_to_window(area, p[0], p[1]);
}

// Moves the pointer so that the rectangle being dragged meets a guide. The offsets say how far the
// pointer lies from its left and top edges. For each guide the leading edge is tried first, then
// the pointer itself, then the trailing edge, with a reach of under 6 picture pixels.
void snap_rect_to_guides(LmvrEditArea& area, Point* w, Rect r, short h_offset, short v_offset) {
    canvas* c = area.GetCanvas();
    if (!c || !w || !c->guide_info || !c->guide_info->option) return;
    Point p;
    area.window_point_to_picture_point(w, &p);
    const int size[2] = {r.right - r.left, r.bottom - r.top};
    const short offset[2] = {h_offset, v_offset};
    for (bool vertical : {true, false}) {
        const int i = vertical ? 0 : 1;
        // A reference into p, so that setting it moves the point which is converted back at the
        // end.
        short& at = vertical ? p.h : p.v;
        queue* list = guide_list(c, vertical);
        for (queue* q = list->next; q != list; q = q->next) {
            // Rounds the fixed position to the nearest whole pixel: 10.5 becomes 11.
            const int g = int((SInt64(guide_of(q)->position) + 32768) >> 16);
            const int lead = at - offset[i];
            if (std::abs(lead - g) < 6) {
                at = short(g + offset[i]);
                break;
            }
            if (std::abs(at - g) < 6) {
                at = short(g);
                break;
            }
            if (std::abs(lead + size[i] - g) < 6) {
                // With an offset of 10, a size of 40 and the pointer at 52, the trailing edge is
                // at 82. A guide at 80 moves the pointer to 80 + 10 - 40 = 50, which puts that
                // edge on the guide.
                at = short(g + offset[i] - size[i]);
                break;
            }
        }
    }
    area.picture_point_to_window_point(&p, w);
}

// Changes a fixed picture point in place, and leaves it alone when the rulers are hidden or their
// snapping is off.
void snap_to_ruler_ticks(const LmvrEditArea& area, long* point) {
    const canvas* c = area.GetCanvas();
    if (!point || !rulers_on(c) || !c->ruler_info->option) return;
    const ruler_info_record& ri = *c->ruler_info;
    // Worked out from the unit and zoom each time, so it holds before any ruler is drawn.
    const RulerLayout L = layout_ruler(ri.unit, ruler_resolution(c), c->view_scale, 0, 0, 0, 0);
    const double z = c->view_scale > 0 ? c->view_scale / 65536.0 : 1.0;
    const double P = L.increment, s = compute_sub_increment(ri.unit, P, z), R = L.spacing;
    // Guards the divisions below against a spacing that is zero or not a number.
    if (!(P > 0) || !(s > 0) || !(R > 0)) return;
    const long O = long((SInt64(ri.values[0]) + 32768) >> 16);
    const double e = point[0] / 65536.0 - O;
    // The major interval is removed first and the rest cut to whole sub-ticks, both toward the
    // origin: with P = 50 and s = 5, a distance of 67 becomes 50 + 15 = 65, and -67 becomes -65.
    const double g = P * std::trunc(e / P);
    point[0] = long(to_fixed(O + g + s * std::trunc((e - g) / s)));
    const double oy = ri.values[1] / 65536.0;
    const double r = (point[1] / 65536.0 - oy) / R;
    // To the nearest tick, halves toward zero.
    const double t = r >= 0 ? std::ceil(r - 0.5) : std::floor(r + 0.5);
    point[1] = long(to_fixed(oy + t * R));
}

void snap_to_shown_guides(canvas* c, Point* w) {
    if (guides_on(c)) snap_to_guides(c, w);
}

void snap_drag_point(LmvrEditArea& area, Point* w, bool shown_guides_only) {
    canvas* c = area.GetCanvas();
    if (!c || !w) return;
    // Guides come first and ruler ticks second, so with both kinds of snapping on, the ticks have
    // the last word on the final position.
    if (!shown_guides_only || guides_on(c)) snap_to_guides(c, w);
    if (rulers_on(c) && c->ruler_info->option) {
        long p[2];
        picture_of(area, *w, p);
        snap_to_ruler_ticks(area, p);
        *w = picture_to_window(area, p[0], p[1]);
    }
}

void toggle_rulers() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* c = area ? area->GetCanvas() : nullptr;
    if (!c || !c->ruler_info) return;
    c->ruler_info->shown = !c->ruler_info->shown;
    area->Invalidate();
    // Showing or hiding the bands is followed by setting the view transform again, after the flag
    // has its new value.
    area->set_view_transform();
    category(87, c->ruler_info->shown);
    mark_changed(c);
    // Needed as well as mark_changed, which leaves the menus alone once the document is already
    // marked.
    menu_update();
}

void toggle_snap_to_rulers() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* c = area ? area->GetCanvas() : nullptr;
    if (!c || !c->ruler_info) return;
    c->ruler_info->option = !c->ruler_info->option;
    mark_changed(c);
    menu_update();
}

void toggle_guides(canvas* c) {
    if (!c || !c->guide_info) return;
    c->guide_info->shown = !c->guide_info->shown;
    if (c->edit_area) c->edit_area->Invalidate();
    category(92, c->guide_info->shown);
    mark_changed(c);
    menu_update();
}

void toggle_snap_to_guides(canvas* c) {
    if (!c || !c->guide_info) return;
    c->guide_info->option = !c->guide_info->option;
    category(91, c->guide_info->option);
    mark_changed(c);
    menu_update();
}

void do_ruler_options_dialog() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* c = area ? area->GetCanvas() : nullptr;
    // Works on the current edit area, and without an installed dialog it leaves the unit as it is.
    if (!c || !c->ruler_info || !g_services.units_dialog) return;
    const short before = c->ruler_info->unit;
    const short chosen = g_services.units_dialog(c, before);
    // Choosing the same unit again does not mark the document as changed, though the view is still
    // redrawn.
    if (chosen != before) {
        c->ruler_info->unit = chosen;
        mark_changed(c);
    }
    area->Invalidate();
}

void delete_all_guides(canvas* c) {
    if (!c || !c->guide_info) return;
    // The snapshot must come before free_guides, since it is what undo brings back. If there were
    // no guides, the states match and no step is made.
    KeptGuides before = guides_now(c);
    free_guides(c->guide_info);
    guides_changed(c, std::move(before));
    if (c->edit_area) c->edit_area->Invalidate();
}

Point snapped_picture_point(const DocEvent& e) {
    Point w = e.winPoint;
    // Without an edit area there is nothing to convert with, so the window point comes back as it
    // was.
    if (!e.area) return w;
    snap_drag_point(*e.area, &w);
    Point p;
    e.area->window_point_to_picture_point(&w, &p);
    return p;
}
