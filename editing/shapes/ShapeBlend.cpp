/*
 * Turns consecutive selected layers into groups of in-between shapes. tweenloop() is the
 * interactive path: tween_legal() tests the selection, tween_dlog() edits the settings,
 * tweenproc() blends adjacent pairs through tween(), and rec_tween() writes the token. Playing a
 * token fills the same settings and enters at tweenproc(). tween() makes a step by copying the
 * first end and letting interpolate() move it toward the second. These stages share the one object
 * behind blend_settings(), so it must be filled before tweenproc() runs. Curve measuring shares
 * bezarray and bezcount, which have to be consumed before the next evaluation.
 */
#include "editing/shapes/ShapeBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kMemoryAlert = 11;
constexpr short kShapeNameList = 25, kBlendNameItem = 7;
constexpr Fixed kFlatTolerance = 4096;  // 1/16 pixel
// Whole token in bytes: 8 of header, 4 for the perspective and 10 for five shorts. read_blend()
// subtracts the 8 to get the data it needs.
constexpr SInt32 kTokenLength = 22;
// Record counts are shorts, so splitting stops well below 32767 and count + 1 still fits.
constexpr short kMostPoints = 32000;
constexpr DialogItemIndex kOptionsFrameItem = 16;

// Blend groups are numbered through the run.
int blend_number = 0;

void stop_alert(short n) {
    if (document_services().stop_alert) document_services().stop_alert(n);
}

bool is_shape(const cruiser* c) { return c && c->kind == kCruiserShape; }
bool is_group(const cruiser* c) { return c && c->kind == kCruiserGroup; }
shape* as_shape(cruiser* c) { return static_cast<shape*>(c); }
cruiser_group* as_group(cruiser* c) { return static_cast<cruiser_group*>(c); }

// Takes a snapshot of a circular list whose head is not itself a member. Callers then walk the
// vector, so relinking a member does not disturb their loop.
std::vector<cruiser*> list_of(queue* head) {
    std::vector<cruiser*> out;
    for (queue* q = head->next; q && q != head; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}
// Anything that is not a shape is cast to a group, so callers must pass one or the other. The
// const_cast only serves to reach the list head; the list is not changed here.
std::vector<cruiser*> members_of(const cruiser* c) {
    if (is_shape(c)) return list_of(&const_cast<shape*>(static_cast<const shape*>(c))->members);
    return list_of(&const_cast<cruiser_group*>(static_cast<const cruiser_group*>(c))->children);
}

struct Argument {
    cruiser* object;
    int depth;
};

// From the top of the stack down: selected layers are arguments, open groups are entered.
void collect(cruiser_group* g, int depth, std::vector<Argument>& out) {
    // A selected group becomes one argument and is not entered, so its members cannot be collected
    // a second time. The depth counts the open groups entered on the way down and lets
    // tween_legal() refuse layers from different levels.
    for (queue* q = g->children.previous; q && q != &g->children; q = q->previous) {
        cruiser* m = cruiser::FromLink(q);
        if (m->selected) out.push_back({m, depth});
        else if (is_group(m) && m->group_open) collect(as_group(m), depth + 1, out);
    }
}

// Without arc-length matching the steps go record by record, so the counts must agree at
// every level or a step would read past the shorter outline.
bool same_points(const cruiser* a, const cruiser* b) {
    // Only the counts are compared here. Unequal member lists are not noticed, because the loop
    // stops at the shorter one; tween_legal() has already run topologically_similar() on the pair.
    if (is_shape(a) && static_cast<const shape*>(a)->count != static_cast<const shape*>(b)->count) return false;
    const std::vector<cruiser*> ma = members_of(a), mb = members_of(b);
    for (size_t i = 0; i < ma.size() && i < mb.size(); ++i)
        if (!same_points(ma[i], mb[i])) return false;
    return true;
}

// Deep copy of a shape or of a group with its nested groups. The result is not linked into the
// document and belongs to the caller; null means another kind of layer or a copy that could not be
// made.
cruiser* copy_object(cruiser* c) {
    if (is_shape(c)) return copyshape(as_shape(c));
    if (!is_group(c)) return nullptr;
    cruiser_group* g = make_empty_cruiser_group(nullptr, c->name);
    if (!g) return nullptr;
    g->group_open = c->group_open;
    for (cruiser* m : members_of(c)) {
        cruiser* copy = copy_object(m);
        // One failed member gives up the whole group, since a partial copy would no longer match
        // the other end member by member.
        if (!copy) {
            dispose_cruiser(g);
            return nullptr;
        }
        g->AppendChild(copy);
    }
    return g;
}

// A segment counts as straight when both handles lie exactly on their own anchors. The test is
// exact equality, so a handle one unit off makes it a curve.
bool straight(const BPoint& p0, const BPoint& h1, const BPoint& h2, const BPoint& p3) {
    return h1.x == p0.x && h1.y == p0.y && h2.x == p3.x && h2.y == p3.y;
}

// The difference is taken in doubles because two far-apart 32-bit coordinates could overflow an
// integer subtraction.
BPoint lerp(const BPoint& a, const BPoint& b, double t) {
    return {SInt32(std::lround(a.x + t * (double(b.x) - a.x))), SInt32(std::lround(a.y + t * (double(b.y) - a.y)))};
}

// The segments an outline has: every record of a closed one, all but the last of an open one.
short segments_of(const shape* s) {
    // The result is one past the last record that carries a segment flag. Outlines of fewer than
    // two records have none.
    const control_point* cp = shape_points(s);
    if (!cp || s->count < 2) return 0;
    short n = 0;
    for (short i = 0; i < s->count; ++i)
        if (cp[i].flags & kCPSegmentKind) n = short(i + 1);
    return n;
}

void rotate_to(shape* s, short start) {
    control_point* cp = shape_points(s);
    if (!cp || start <= 0 || start >= s->count) return;
    // Only the count real records are rotated. The closing record behind them mirrors the first
    // one, so it has to be rebuilt once a different record comes first.
    std::rotate(cp, cp + start, cp + s->count);
    refresh_closing_record(s);
}

void orient_group(cruiser* c) {
    if (is_shape(c)) orient_shape(as_shape(c), 1);
    else if (is_group(c))
        for (cruiser* m : members_of(c)) orient_group(m);
}

// Moves step toward target in place, so step must still hold the starting values when it arrives.
// g weighs the geometry and the stroke width, c the colours and opacities; both are 16.16, with 0
// keeping step and 65536 giving target.
void interpolate(cruiser* step, cruiser* target, Fixed g, Fixed c) {
    const std::vector<cruiser*> ms = members_of(step), mt = members_of(target);
    if (is_group(step)) {
        for (size_t i = 0; i < ms.size() && i < mt.size(); ++i) interpolate(ms[i], mt[i], g, c);
        // The group's rectangle is derived after its members have moved, as it depends on them.
        compute_group_rect(step);
        return;
    }
    shape* s = as_shape(step);
    const shape* t = static_cast<const shape*>(target);
    const short space = blend_settings().color_space;
    s->fill_color = tween_color(s->fill_color, t->fill_color, c, space);
    s->stroke_color = tween_color(s->stroke_color, t->stroke_color, c, space);
    // Same two-part truncation as tween_points(). A width of 0 toward 2 pixels (131072) at g =
    // 16384 gives 32768, half a pixel.
    s->stroke_width = Fixed(std::trunc(double(t->stroke_width) * g / 65536.0) +
                            std::trunc(double(s->stroke_width) * (65536.0 - g) / 65536.0));
    s->fill_opacity = tween_opacity(s->fill_opacity, t->fill_opacity, c);
    s->stroke_opacity = tween_opacity(s->stroke_opacity, t->stroke_opacity, c);
    control_point* p = shape_points(s);
    const control_point* q = shape_points(t);
    // The loop is bounded by both counts, so neither outline is read or written past its records
    // when they differ.
    for (short i = 0; p && q && i < t->count && i < s->count; ++i) {
        p[i].anchor = tween_points(p[i].anchor, q[i].anchor, g);
        p[i].c1 = tween_points(p[i].c1, q[i].c1, g);
        p[i].c2 = tween_points(p[i].c2, q[i].c2, g);
    }
    // The first anchor may just have moved, so the closing record is refreshed before the bounds
    // are computed from the outline.
    refresh_closing_record(s);
    for (size_t i = 0; i < ms.size() && i < mt.size(); ++i) interpolate(ms[i], mt[i], g, c);
    shape_bounds(s);
}

// Where one outline's walk stands: its current segment and the fractions of the whole length
// at which it starts and ends.
struct Walk {
    shape* s;
    double total;
    // This initialiser uses s, so s has to stay declared above it.
    short segments = segments_of(s);
    short i = 0;
    double start = 0, end = 0;
    bool has() const { return i < segments; }
    bool before_end() const { return has() && end < 1.0; }
    // The last segment ends at exactly 1.0 instead of at a sum of rounded fractions, which might
    // stop just short and keep before_end() true.
    void set_end() { end = i + 1 >= segments ? 1.0 : start + arc_length(s, i) / total; }
    void advance() {
        start = end;
        ++i;
        if (has()) set_end();
    }
    // Splits the current segment where the other walk's segment ends; the rest is current.
    bool split_at(double at) {
        // Maps the other walk's fraction into this segment: a segment from 0.25 to 0.75 split at
        // 0.5 gives t = 0.5 and f = 32768.
        const double t = (at - start) / (end - start);
        // A split never lands nearer than 1/256 to the segment's start, which keeps the first half
        // from having almost no length.
        const Fixed f = std::max<Fixed>(256, Fixed(std::lround(t * 65536.0)));
        if (f >= 65536 || s->count >= kMostPoints || !add_point(s, i, f)) return false;
        // add_point() put the new record at i + 1, and that record starts the remaining part. Its
        // end is unchanged, so only the start moves.
        ++i;
        ++segments;
        start = at;
        return true;
    }
};

// Walks both outlines together by fraction of length and splits whichever segment reaches farther.
// With ends at 0.5 and 1 against 0.25, 0.5, 0.75 and 1, the first outline is split at 0.25 and
// again at 0.75, and both finish with four segments.
void equalize_shapes(shape* a, shape* b) {
    Walk wa{a, eq_arc_length(a)}, wb{b, eq_arc_length(b)};
    // An outline of no length has no fractions to match.
    if (wa.total <= 0 || wb.total <= 0) return;
    if (wa.has()) wa.set_end();
    if (wb.has()) wb.set_end();
    // Each turn advances at least one walk or leaves the loop. The bound is a backstop against an
    // endless loop.
    for (int guard = 0; guard < 4 * kMostPoints; ++guard) {
        const bool ea = wa.before_end(), eb = wb.before_end();
        if (!ea && !eb) break;
        // Ends closer than one hundredth of the length count as the same place, which avoids
        // sliver segments where two points nearly coincide.
        if (ea && eb && std::fabs(wa.end - wb.end) < 0.01) {
            wa.advance();
            wb.advance();
        } else if (ea && (!eb || wa.end < wb.end)) {
            // b's segment reaches farther: it takes a point where a's ends.
            if (!wb.has() || !wb.split_at(wa.end)) break;
            wa.advance();
        } else {
            if (!wa.has() || !wa.split_at(wb.end)) break;
            wb.advance();
        }
    }
}

}  // namespace

BlendSettings& blend_settings() {
    // One object for the whole run, made on first use. The dialog, the script and the blending
    // code hold references to it, so a change shows at once everywhere.
    static BlendSettings settings;
    return settings;
}

bool topologically_similar(const cruiser* a, const cruiser* b) {
    if (!a || !b) return false;
    if (is_shape(a)) {
        // The exclusive or leaves only the bits in which the two differ, so masking with
        // kShapeOpen refuses an open outline against a closed one and ignores other flags.
        if (!is_shape(b) || ((a->flags ^ b->flags) & kShapeOpen)) return false;
    } else if (!is_group(a) || !is_group(b)) {
        return false;
    }
    const std::vector<cruiser*> ma = members_of(a), mb = members_of(b);
    if (ma.size() != mb.size()) return false;
    for (size_t i = 0; i < ma.size(); ++i)
        if (!topologically_similar(ma[i], mb[i])) return false;
    return true;
}

short tween_legal(canvas* doc) {
    if (!doc) return 1;
    std::vector<Argument> args;
    collect(doc, 0, args);
    if (args.size() < 2) return 1;
    if (!is_shape(args[0].object) && !is_group(args[0].object)) return 2;
    // Comparing neighbours is enough: equal structure carries along the chain, and tweenproc()
    // blends neighbours only.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i].depth != args[i - 1].depth || !topologically_similar(args[i - 1].object, args[i].object))
            return 2;
        // The answer depends on the current arc_length setting, which is why the dialog asks again
        // whenever that box is switched.
        if (!blend_settings().arc_length && !same_points(args[i - 1].object, args[i].object)) return 2;
    }
    return 0;
}

Fixed tween_fraction(double x) {
    const double s = blend_settings().perspective;
    // Bends the spacing but keeps both ends: x = 0 gives log 1 = 0 and x = 1 gives log s / log s =
    // 1. With s = 4 and x = 1/3 the result is log 2 / log 4 = 0.5. At s = 1 the divisor would be
    // log 1 = 0, so that value skips the formula.
    if (s != 1.0 && s > 0) x = std::log((s - 1) * x + 1) / std::log(s);
    // At x = 0.25 the four ramps give 0.25, 0.0625, 0.4375 and 0.15625. All four keep 0 and 1 in
    // place.
    switch (blend_settings().ramp) {
        case 1: break;
        case 2: x = x * x; break;
        case 3: x = 1 - (1 - x) * (1 - x); break;
        case 4: x = x * x * (3 - 2 * x); break;
        default: x = 0; break;
    }
    return Fixed(std::trunc(x * 65536.0 + 0.5));
}

BPoint tween_points(const BPoint& p, const BPoint& q, Fixed w) {
    auto one = [w](SInt32 a, SInt32 b) {
        // The products are formed in doubles, as a 16.16 coordinate times a 16.16 weight does not
        // fit 32 bits. Each part is truncated by itself: 10 toward 20 at w = 16384 gives 5 + 7 =
        // 12.
        return SInt32(std::trunc(double(b) * w / 65536.0) + std::trunc(double(a) * (65536.0 - w) / 65536.0));
    };
    return {one(p.x, q.x), one(p.y, q.y)};
}

UInt16 tween_opacity(UInt16 a, UInt16 b, Fixed w) {
    const double v = std::trunc(double(a) * (65536.0 - w) / 65536.0) + std::trunc(double(b) * w / 65536.0);
    // The clamp keeps the sum inside the 16 bits of the result, even for a weight outside 0 to
    // 65536, where the cast alone would wrap.
    return UInt16(std::clamp(v, 0.0, 65535.0));
}

UInt32 tween_color(UInt32 a, UInt32 b, Fixed w, short color_space) {
    // Adding 32768 before the shift rounds to the nearest step: 0 toward 255 at w = 32768 is
    // (8355840 + 32768) >> 16 = 128. The largest product, 255 * 65536, fits a signed 32-bit
    // integer.
    auto mix = [w](int x, int y) { return x + (((y - x) * SInt32(w) + 32768) >> 16); };
    auto bytes = [](UInt32 v, int shift0, int shift1, int shift2, int out[3]) {
        out[0] = int((v >> shift0) & 0xFF);
        out[1] = int((v >> shift1) & 0xFF);
        out[2] = int((v >> shift2) & 0xFF);
    };
    int x[3], y[3];
    if (color_space == 1) {
        bytes(a, 16, 8, 0, x);
        bytes(b, 16, 8, 0, y);
        UInt32 out = 0;
        for (int k = 0; k < 3; ++k) out = (out << 8) | UInt32(mix(x[k], y[k]) & 0xFF);
        return out;
    }
    if (color_space != 2 && color_space != 3) return 0;
    // Hue, saturation and value bytes; the hue goes round the circle the chosen way.
    bytes(rgb2hsb(a & 0x00FFFFFF), 24, 16, 8, x);
    bytes(rgb2hsb(b & 0x00FFFFFF), 24, 16, 8, y);
    // Going up from hue 240 to 16 turns the target into 272, so the halfway value is 256, and the
    // mask below brings it back to 0. The falling case subtracts 256 in the same way.
    if (color_space == 2 && y[0] < x[0]) y[0] += 256;
    if (color_space == 3 && y[0] > x[0]) y[0] -= 256;
    const UInt32 hsb = (UInt32(mix(x[0], y[0]) & 0xFF) << 24) | (UInt32(mix(x[1], y[1]) & 0xFF) << 16) |
                       (UInt32(mix(x[2], y[2]) & 0xFF) << 8);
    return hsb2rgb(hsb) & 0x00FFFFFF;
}

// Adds up the chords of the flattened curve. The coordinates are 16.16, hence the division by
// 65536 to get pixels.
double arc_length(const shape* s, short i) {
    const control_point* cp = shape_points(s);
    if (!cp || i < 0 || i >= s->count || !init_bez()) return 0;
    // Record i + 1 is read even when i is the last record, where it is the closing record, so that
    // one must be current before measuring.
    bezeval(cp[i].anchor, cp[i].c1, cp[i].c2, cp[i + 1].anchor, kFlatTolerance);
    double sum = 0;
    for (short k = 1; k < bezcount; ++k)
        sum += std::hypot(double(bezarray[2 * k]) - bezarray[2 * k - 2], double(bezarray[2 * k + 1]) - bezarray[2 * k - 1]);
    return sum / 65536.0;
}

// Covers only the shape's own records; member outlines are measured separately when equalize()
// reaches them.
double eq_arc_length(const shape* s) {
    const control_point* cp = shape_points(s);
    double sum = 0;
    for (short i = 0; cp && i < s->count; ++i)
        if (cp[i].flags & kCPSegmentKind) sum += arc_length(s, i);
    return sum;
}

bool add_point(shape* s, short i, Fixed t) {
    if (!s || i < 0 || i >= s->count || !shape_points(s)) return false;
    const short n = s->count;
    // Both ends of the segment are copied out before the resize, and the record pointer is fetched
    // again after it, because growing the storage may move it.
    const control_point before = shape_points(s)[i];
    const BPoint p3 = shape_points(s)[i + 1].anchor;
    if (resize_shape_points(s, short(n + 1)) != 0) return false;
    control_point* cp = shape_points(s);
    // Opens a gap at i + 1. With n = 4 and i = 1, records 2 and 3 move to 3 and 4. The old closing
    // record is not moved, since refresh_closing_record() rebuilds it below.
    std::memmove(cp + i + 2, cp + i + 1, sizeof(control_point) * size_t(n - i - 1));
    const BPoint p0 = before.anchor, h1 = before.c1, h2 = before.c2;
    const double f = t / 65536.0;
    control_point added{};
    added.flags = kCPCurve;
    if (straight(p0, h1, h2, p3)) {
        // Both halves stay straight: their handles on their anchors.
        const BPoint mid = lerp(p0, p3, f);
        cp[i].c1 = p0;
        cp[i].c2 = mid;
        added.anchor = added.c1 = mid;
        added.c2 = p3;
    } else {
        // Repeated interpolation splits the cubic at f: the two halves together trace the old
        // curve, apart from rounding. The first half takes handles a and ab, the second bc and c,
        // and both meet at mid.
        const BPoint a = lerp(p0, h1, f), b = lerp(h1, h2, f), c = lerp(h2, p3, f);
        const BPoint ab = lerp(a, b, f), bc = lerp(b, c, f), mid = lerp(ab, bc, f);
        cp[i].c1 = a;
        cp[i].c2 = ab;
        added.anchor = mid;
        added.c1 = bc;
        added.c2 = c;
    }
    cp[i + 1] = added;
    refresh_closing_record(s);
    return true;
}

// Changes both objects by adding points, so tween() passes it copies. Members are paired by
// position, which relies on both having the same structure.
void equalize(cruiser* a, cruiser* b) {
    if (is_shape(a) && is_shape(b)) equalize_shapes(as_shape(a), as_shape(b));
    const std::vector<cruiser*> ma = members_of(a), mb = members_of(b);
    for (size_t i = 0; i < ma.size() && i < mb.size(); ++i) equalize(ma[i], mb[i]);
}

void orient_top(cruiser* c) {
    if (is_group(c)) {
        for (cruiser* m : members_of(c)) orient_top(m);
        return;
    }
    // An open outline has a fixed start, so only closed ones are turned.
    if (!is_shape(c) || (c->flags & kShapeOpen)) return;
    shape* s = as_shape(c);
    const control_point* cp = shape_points(s);
    if (!cp || s->count < 2 || !init_bez()) return;
    short best = -1;
    Fixed best_t = 0;
    SInt32 lowest = 0;
    for (short i = 0; i < s->count; ++i) {
        bezeval_t(cp[i].anchor, cp[i].c1, cp[i].c2, cp[i + 1].anchor, kFlatTolerance);
        // The last point of a segment is the next one's first.
        for (short k = 0; k + 1 < bezcount; ++k) {
            // This evaluation yields triples, with y second and the curve parameter third;
            // arc_length() reads pairs instead. Larger y is lower on the page, and the strict
            // comparison keeps the first of several equally low points.
            const SInt32 y = bezarray[3 * k + 1];
            if (best < 0 || y > lowest) {
                best = i;
                lowest = y;
                best_t = k == 0 ? 0 : bezarray[3 * k + 2];
            }
        }
    }
    if (best < 0) return;
    const auto horizontal = [&](short i) {
        const short j = short((i + 1) % s->count);
        return cp[i].anchor.y == cp[j].anchor.y && straight(cp[i].anchor, cp[i].c1, cp[i].c2, cp[i + 1].anchor);
    };
    // The lowest point is an anchor. If a flat straight edge leaves or enters it, the edge's
    // middle is used instead of an arbitrary corner. For a rectangle running top left, bottom
    // left, bottom right, top right, best is 1, the new point becomes record 2, and the outline
    // starts there.
    if (best_t == 0) {
        const short previous = short((best + s->count - 1) % s->count);
        if (horizontal(best)) best_t = 32768;
        else if (horizontal(previous)) best = previous, best_t = 32768;
    }
    short start = best;
    // A lowest point within 1/256 of either end of the segment uses the anchor already there.
    // Otherwise a point is inserted at best + 1; if that fails, the outline starts at best.
    if (best_t > 65280) start = short((best + 1) % s->count);
    else if (best_t > 256) start = add_point(s, best, best_t) ? short(best + 1) : best;
    rotate_to(s, start);
}

// The caller owns the returned group, which is not yet in any layer list. With arc_length off,
// from and to are the caller's own layers, not copies.
cruiser_group* tween(cruiser* first, cruiser* second) {
    const BlendSettings& set = blend_settings();
    cruiser* from = first;
    cruiser* to = second;
    if (set.arc_length) {
        from = copy_object(first);
        to = copy_object(second);
        if (!from || !to) {
            dispose_cruiser(from);
            dispose_cruiser(to);
            return nullptr;
        }
        // The starts are aligned before the lengths are matched, because the fractions are
        // measured from the first record.
        if (set.align_starts) {
            orient_top(from);
            orient_top(to);
        }
        equalize(from, to);
    }
    unsigned char pattern[256] = {0};
    if (document_services().get_index_string)
        document_services().get_index_string(pattern, kShapeNameList, kBlendNameItem);
    // The list string is a Pascal string with its length in the first byte. The number replaces
    // "%d" as plain text, so the string never serves as a format.
    std::string name = pattern[0] ? std::string(reinterpret_cast<const char*>(pattern + 1), pattern[0]) : "Blend %d";
    const std::string number = std::to_string(++blend_number);
    if (const size_t at = name.find("%d"); at != std::string::npos) name.replace(at, 2, number);
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8(name.c_str()));
    // A stroke or fill only one side has fades in from nothing.
    UInt32 added_to_from = 0, added_to_to = 0;
    if (group && is_shape(from)) {
        shape* a = as_shape(from);
        shape* b = as_shape(to);
        // When exactly one side is stroked, the bare side gets a zero-width stroke in the other's
        // colour, so that only the width changes along the blend. Fills work alike, with zero
        // opacity.
        if ((a->flags ^ b->flags) & kShapeStroked) {
            shape* bare = (a->flags & kShapeStroked) ? b : a;
            const shape* other = bare == a ? b : a;
            bare->stroke_width = 0;
            bare->flags |= kShapeStroked;
            bare->stroke_color = other->stroke_color;
            (bare == a ? added_to_from : added_to_to) |= kShapeStroked;
        }
        if ((a->flags ^ b->flags) & kShapeFilled) {
            shape* bare = (a->flags & kShapeFilled) ? b : a;
            const shape* other = bare == a ? b : a;
            bare->fill_opacity = 0;
            bare->flags |= kShapeFilled;
            bare->fill_color = other->fill_color;
            (bare == a ? added_to_from : added_to_to) |= kShapeFilled;
        }
    }
    for (short i = 1; group && i <= set.count; ++i) {
        // Steps lie strictly between the ends: a count of 3 gives 0.25, 0.5 and 0.75.
        const double x = double(i) / (set.count + 1);
        cruiser* step = copy_object(from);
        if (!step) {
            dispose_cruiser(group);
            group = nullptr;
            break;
        }
        group->AppendChild(step);
        // Perspective and ramp shape only the geometry weight. Colours and opacities follow the
        // plain fraction x.
        interpolate(step, to, tween_fraction(x), Fixed(std::trunc(65536.0 * x + 0.5)));
    }
    if (set.arc_length) {
        dispose_cruiser(from);
        dispose_cruiser(to);
    } else if (is_shape(from)) {
        // The added bits must come off the selected layers themselves here. A middle layer is also
        // an end of the next pair and has to show its own flags again.
        from->flags &= ~added_to_from;
        to->flags &= ~added_to_to;
    }
    if (!group) stop_alert(kMemoryAlert);
    return group;
}

void tweenproc(canvas* doc) {
    if (!doc) return;
    std::vector<Argument> args;
    collect(doc, 0, args);
    if (args.size() < 2) return;
    init_operations_undo(kBlendToken, doc);
    const SelectionServices& ss = selection_services();
    // Three selected layers give two groups. The arguments were gathered before the loop, so the
    // groups it inserts and selects do not become arguments.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        cruiser* a = args[i].object;
        cruiser* b = args[i + 1].object;
        inval_floating_selection(doc, a);
        // collect() lists from the top down, so b lies below a and the steps run from the lower
        // layer to the upper one.
        cruiser_group* group = tween(b, a);
        // Running out of memory ends the loop but keeps the groups already made, and the refresh
        // below still runs for them.
        if (!group) break;
        insqueue(a->link.previous, &group->link);
        orient_group(group);
        add_undo_insert(group, doc, doc);
        group->selected = 1;
        compute_group_rect(group);
        inval_floating_selection(doc, group);
    }
    inval_floating_selection(doc, args.back().object);
    doc->changed = true;
    mask_list_reset();
    redo_flo_list();
    shape_layers_changed();
    if (ss.menu_update) ss.menu_update();
}

namespace {

void check_box(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

void radio_group(DialogRef d, short first, short last, short on) {
    // Buttons are numbered from 1 within their range, matching the stored setting: item 9 of 7 to
    // 10 stands for ramp 3.
    for (short i = first; i <= last; ++i) check_box(d, i, i - first + 1 == on);
}

std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

bool read_number(DialogRef d, short item, double low, double high, bool whole, double* out) {
    const std::string text = GetDialogItemString(d, item);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be one number, so "12x" is refused. Writing the range test as a negated
    // "inside" also refuses NaN, which fails both comparisons.
    if (text.empty() || !end || *end || !(v >= low && v <= high) || (whole && v != std::floor(v))) return false;
    *out = v;
    return true;
}

// Item 16 frames the options under the title item 17 holds (kept hidden).
void draw_options_frame(DialogRef d, DialogItemIndex item) {
    if (item != kOptionsFrameItem || !shape_services().frame_titled_box) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    shape_services().frame_titled_box(d, box, item);
}

}  // namespace

bool tween_dlog(canvas* doc) {
    BlendSettings& set = blend_settings();
    InitCursor();
    DialogRef d = GetNewDialog(kBlendDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    // Remembered because the arc-length box writes straight into the shared settings, where
    // tween_legal() reads it. The other choices wait in locals until OK.
    const bool arc_before = set.arc_length;
    short ramp = set.ramp, space = set.color_space;
    bool align = true;
    // Both check boxes open checked, whatever the settings hold.
    set.arc_length = true;
    SetDialogItemString(d, 4, std::to_string(set.count));
    SetDialogItemString(d, 6, number_text(set.perspective));
    radio_group(d, 7, 10, ramp);
    radio_group(d, 11, 13, space);
    check_box(d, 14, true);
    check_box(d, 15, true);
    {
        DialogItemType type = 0;
        Handle h = nullptr;
        Rect box{0, 0, 0, 0};
        // The item's rectangle is fetched first because SetDialogItem() stores a rectangle along
        // with the drawing procedure.
        GetDialogItem(d, kOptionsFrameItem, &type, &h, &box);
        SetDialogItem(d, kOptionsFrameItem, userItem, reinterpret_cast<Handle>(NewUserItemUPP(draw_options_frame)), &box);
    }
    HideDialogItem(d, kOptionsFrameItem + 1);
    SelectDialogItemText(d, 4, 0, 32767);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    bool ok = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        switch (hit) {
            case 1: {
                double count = 0, perspective = 0;
                // Both fields are checked before anything is stored. A bad entry only leaves the
                // switch, so the dialog stays open with the settings untouched.
                if (!read_number(d, 4, 1, 100, true, &count) || !read_number(d, 6, 0.01, 100, false, &perspective))
                    break;
                set.count = short(count);
                set.perspective = perspective;
                set.ramp = ramp;
                set.color_space = space;
                set.align_starts = align;
                ok = true;
                open = false;
                break;
            }
            case 2:
                set.arc_length = arc_before;
                open = false;
                break;
            case 3: SelectDialogItemText(d, 4, 0, 32767); break;
            case 5: SelectDialogItemText(d, 6, 0, 32767); break;
            case 7: case 8: case 9: case 10:
                // Item numbers become setting values by subtraction: items 7 to 10 give ramps 1 to
                // 4, and items 11 to 13 give colour spaces 1 to 3.
                ramp = short(hit - 6);
                radio_group(d, 7, 10, ramp);
                break;
            case 11: case 12: case 13:
                space = short(hit - 10);
                radio_group(d, 11, 13, space);
                break;
            case 14: {
                set.arc_length = !set.arc_length;
                check_box(d, 14, set.arc_length);
                // Without matching, the counts of points must agree too.
                ControlRef button = nullptr;
                if (GetDialogItemAsControl(d, 1, &button) == noErr && button) {
                    if (tween_legal(doc) == 0) ActivateControl(button);
                    else DeactivateControl(button);
                }
                break;
            }
            case 15:
                align = !align;
                check_box(d, 15, align);
                break;
            default: break;
        }
    }
    DisposeDialog(d);
    return ok;
}

short tweenloop(canvas* doc) {
    const short legal = tween_legal(doc);
    if (legal) return legal;
    // Cancel also returns 0; a nonzero result is a refusal by tween_legal().
    if (!tween_dlog(doc)) return 0;
    tweenproc(doc);
    rec_tween();
    return 0;
}

namespace {

struct BlendToken {
    float perspective = 1;
    SInt16 v[5] = {};  // count, ramp, colour space, arc length, align starts
};

void write_blend(session_channel* channel, const BlendToken& t) {
    const token_writer w{channel};
    w.header(kBlendToken, kTokenLength);
    SInt32 bits = 0;
    // The float travels as its bit pattern in a 32-bit integer, so it is written as a long
    // element. read_blend() copies the bits back the same way.
    std::memcpy(&bits, &t.perspective, 4);
    w.s32(bits);
    w.put(t.v, 10, kElementShorts);
}

bool read_blend(session_channel* channel, const token_header* h, BlendToken& t) {
    if (!channel || !h || !token_has_data(h, kTokenLength - 8)) return false;
    SInt32 bits = 0;
    if (session_get_bytes(channel, reinterpret_cast<char*>(&bits), 4, kElementLongs) ||
        session_get_bytes(channel, reinterpret_cast<char*>(t.v), 10, kElementShorts))
        return false;
    std::memcpy(&t.perspective, &bits, 4);
    // Trust nothing the stream holds: every value must lie in its range.
    const bool good = t.perspective >= 0.01f && t.perspective <= 100.0f && t.v[0] >= 1 && t.v[0] <= 100 &&
                      t.v[1] >= 1 && t.v[1] <= 4 && t.v[2] >= 1 && t.v[2] <= 3 && t.v[3] >= 0 && t.v[3] <= 1 &&
                      t.v[4] >= 0 && t.v[4] <= 1;
    return good || token_has_data(nullptr, 0);
}

// Takes the settings as they stand, so rec_tween() describes whatever the dialog or the played
// token last stored.
BlendToken current_token() {
    const BlendSettings& s = blend_settings();
    BlendToken t;
    t.perspective = float(s.perspective);
    t.v[0] = s.count;
    t.v[1] = s.ramp;
    t.v[2] = s.color_space;
    t.v[3] = s.arc_length ? 1 : 0;
    t.v[4] = s.align_starts ? 1 : 0;
    return t;
}

}  // namespace

void rec_tween() { write_blend(nullptr, current_token()); }

bool proc_tween(short mode, session_channel* channel, token_header* header, char** text, bool) {
    BlendToken t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("blend", proc_tween);
            register_token(kBlendToken, proc_tween, kTokenNeedsDocument);
            register_token_flags(kBlendToken, 2);
            return true;
        case kScriptTextToToken: {
            double perspective = 0;
            static const char* const words[] = {"count", "ramp_kind", "color_space", "arc_length", "align_starts"};
            static const long low[] = {1, 1, 1, 0, 0}, high[] = {100, 4, 3, 1, 1};
            // The words are read in a fixed order, the perspective first. Any refusal returns
            // before write_blend(), so no partial token is written.
            if (!text || !kw_real_in(text, "perspective", &perspective, 0.01, 100)) return false;
            for (int k = 0; k < 5; ++k)
                if (!kw_short_in(text, words[k], &t.v[k], low[k], high[k])) return false;
            if (!assure_eol(text)) return false;
            t.perspective = float(perspective);
            write_blend(channel, t);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_blend(channel, header, t)) return false;
            char line[160];
            std::snprintf(line, sizeof line,
                          "blend perspective %8.5f count %d ramp_kind %d color_space %d arc_length %d align_starts %d\n",
                          double(t.perspective), t.v[0], t.v[1], t.v[2], t.v[3], t.v[4]);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_blend(channel, header, t)) return false;
            BlendSettings& s = blend_settings();
            // The played values replace the settings and stay there afterwards, so the next dialog
            // opens with them, apart from its two check boxes.
            s.perspective = t.perspective;
            s.count = t.v[0];
            s.ramp = t.v[1];
            s.color_space = t.v[2];
            s.arc_length = t.v[3] != 0;
            s.align_starts = t.v[4] != 0;
            tweenproc(canvas::main_buffer);
            rec_tween();
            return true;
        }
        default:
            return true;
    }
}

void install_shape_blend_scripts() {
    static const script_handler handlers[] = {proc_tween};
    add_script_handlers(handlers, 1);
}
