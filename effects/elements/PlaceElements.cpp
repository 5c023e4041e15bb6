/*
 * Builds a list of placed elements, turns it into dabs sorted by depth, and paints those between
 * one start and one end of undo. A fresh run makes the list from random points that are spread
 * apart, grown into nested spheres and projected to the screen; play-back skips these steps and
 * paints the list its token brought. Both share gSettings and gElements, which the run or the
 * token fills and the recording step writes out afterwards, so they must not change in between.
 * The token's layout is spelled out in its writer, its reader and the element lister, and the
 * three must agree field by field.
 */
#include "effects/elements/PlaceElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/SingleDabs.h"
#include "core/CRandom.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "effects/elements/ElementStrings.h"
#include "effects/frame/EffectFrame.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Edited by the dialog, replaced by play-back, and read again when the finished run is recorded.
PlaceElementsSettings gSettings;
PlaceElementsServices gServices;
// The elements of the last run, which its token carries, and those a token hands to play-back.
std::vector<PlacedElement> gElements;

// Three shorts (6), three reals (36), four shorts (8) and the data size (4) make 54, which leaves
// 8 for the header. A field added to the token changes this number, and the length checks below
// depend on it.
constexpr SInt32 kFixedLength = 62;  // the header and the settings, the doubles 12 bytes each
// Small enough that kFixedLength plus the size still fits an SInt32.
constexpr long kMostDataBytes = 100000000;
// Two shorts and four floats: 2 * 2 + 4 * 4.
constexpr size_t kElementSize = 20;

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The result is built in locals first, so out may be the same array as a or b.
void cross(const float* a, const float* b, float* out) {
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x, out[1] = y, out[2] = z;
}
// The test is written as !(l > 0) so that a NaN length fails as well as a zero one; v is then left
// as it was.
bool unit(float* v) {
    const float l = std::sqrt(dot(v, v));
    if (!(l > 0)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= l;
    return true;
}

void alert(short list, short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(list, index);
}

}  // namespace

PlaceElementsSettings& place_elements_settings() { return gSettings; }

// The struct is copied, so the caller's need not outlive the call. Null puts back the empty set,
// with which the command ends at once for want of a dialog.
void install_place_elements_services(const PlaceElementsServices* s) {
    gServices = s ? *s : PlaceElementsServices{};
}

const PlaceElementsServices& place_elements_services() { return gServices; }

std::vector<SpherePoint> create_sphere_points(int n, SInt32 seed) {
    std::vector<SpherePoint> points;
    if (n < 4) return points;
    points.resize(size_t(n));
    // A seed of 0, which a run without a ticks service passes, is replaced by a fixed number, so
    // such runs all start from the same points.
    set_rnd_seed(seed ? seed : 0x1234567);
    auto u = [] { return double(rnd()) / 2147483647.0; };
    for (SpherePoint& p : points) {
        double x, y, z, r2;
        // Points of a cube are drawn until one falls between radius 0.5 and 1. Normalising the
        // whole cube would crowd directions towards its corners; the inner limit keeps the
        // division below away from tiny lengths.
        do {
            x = 2 * u() - 1, y = 2 * u() - 1, z = 2 * u() - 1;
            r2 = x * x + y * y + z * z;
        } while (r2 < 0.25 || r2 > 1.0);
        const double r = std::sqrt(r2);
        p = {float(x / r), float(y / r), float(z / r), 0, 0, 0};
    }
    return points;
}

// The new positions are gathered in nx, ny, nz first and copied over in a second loop, so every
// point is pushed by the same old positions. Writing x, y, z at once would make the result depend
// on the order of the points.
void iterate_sphere_points(std::vector<SpherePoint>& points, int dot_power) {
    for (SpherePoint& a : points) {
        float sum[3] = {0, 0, 0};
        for (const SpherePoint& b : points) {
            if (&a == &b) continue;
            float h = a.x * b.x + a.y * b.y + a.z * b.z;
            // h is the cosine of the angle between the two points; at 90 degrees or more there is
            // no push.
            if (h <= 0) continue;
            // Squares h dot_power times, which raises it to the power 2^dot_power. With 3, a
            // cosine of 0.5 goes 0.25, 0.0625, 0.0039, so only close neighbours still count; with
            // 0 the plain cosine is the weight.
            for (int k = 0; k < dot_power; ++k) h *= h;
            sum[0] += (b.x - a.x) * h, sum[1] += (b.y - a.y) * h, sum[2] += (b.z - a.z) * h;
        }
        // The sum points towards the neighbours, so subtracting it moves the point away from them.
        // This leaves the sphere's surface, and the next loop brings it back; a point whose new
        // position has no length keeps its old one.
        a.nx = a.x - 0.2f * sum[0], a.ny = a.y - 0.2f * sum[1], a.nz = a.z - 0.2f * sum[2];
    }
    for (SpherePoint& a : points) {
        float v[3] = {a.nx, a.ny, a.nz};
        if (!unit(v)) continue;
        a.x = v[0], a.y = v[1], a.z = v[2];
    }
}

bool set_view(ElementView* view, const float eye[3], const float target[3], const float up[3], float width,
              const Rect& r) {
    // ez points from the target to the eye, ex to the right and ey up on the screen. For eye (3,
    // 4, 2), target 0 and up (0, 0, 1), ez is about (0.56, 0.74, 0.37), ex (-0.8, 0.6, 0) and ey
    // (-0.22, -0.30, 0.93). It fails when eye and target coincide or when up runs along ez, and
    // both tests come before the first write to view.
    float ez[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    if (!unit(ez)) return false;
    float ex[3];
    cross(up, ez, ex);
    if (!unit(ex)) return false;
    std::copy(target, target + 3, view->org);
    std::copy(ez, ez + 3, view->ez);
    std::copy(ex, ex + 3, view->ex);
    // Needs no normalising: ez and ex are unit vectors at right angles.
    cross(ez, ex, view->ey);
    // Pixels per world unit: a rectangle 500 wide with width 2.5 gives 200, so the unit sphere is
    // 400 pixels across. The two directions scale separately, so an oblong rectangle stretches the
    // sphere.
    view->mag_x = float(r.right - r.left) / width;
    view->mag_y = float(r.bottom - r.top) / width;
    view->origin_x = float(r.left + r.right) * 0.5f;
    view->origin_y = float(r.top + r.bottom) * 0.5f;
    return true;
}

// Screen y grows downwards, hence the subtraction from origin_y. ez points at the viewer, hence
// the minus sign that makes depth grow with distance. Depth stays in world units.
void view_transform(const ElementView& view, const float p[3], float* x, float* y, float* depth) {
    const float q[3] = {p[0] - view.org[0], p[1] - view.org[1], p[2] - view.org[2]};
    *x = dot(q, view.ex) * view.mag_x + view.origin_x;
    *y = view.origin_y - dot(q, view.ey) * view.mag_y;
    *depth = -dot(q, view.ez);
}

namespace {

struct Sphere {
    float centre[3];
    float radius;
};

// Walks the levels depth first and hands out positions on the last level only; those of the levels
// above serve just as centres for smaller spheres. Every sphere uses the same points, so without
// culling 53 points and 2 levels give 53 * 53 = 2809 positions.
void grow(const PlaceElementsSettings& s, const std::vector<SpherePoint>& points, int level, const Sphere& sphere,
          const Sphere* parent, const std::function<void(const float*, const float*)>& point) {
    const bool culling = s.cull && parent;
    const float limit = parent ? parent->radius * parent->radius : 0;
    // Compares squared distances, so no root is needed; a position exactly on the parent's surface
    // counts as inside. It reads parent, so it may be called only when culling is true, which the
    // first level never is.
    auto inside = [&](const float* at) {
        const float d[3] = {at[0] - parent->centre[0], at[1] - parent->centre[1], at[2] - parent->centre[2]};
        return dot(d, d) <= limit;
    };
    const float n = float(points.size());
    for (const SpherePoint& p : points) {
        const float normal[3] = {p.x, p.y, p.z};
        const float at[3] = {sphere.centre[0] + p.x * sphere.radius, sphere.centre[1] + p.y * sphere.radius,
                             sphere.centre[2] + p.z * sphere.radius};
        // Tests only the sphere directly beneath, not neighbours or higher levels. Coming before
        // the recursion, it drops everything that would have grown on this position too.
        if (culling && inside(at)) continue;
        if (level + 1 < s.levels) {
            // 2r / sqrt(n) is the radius of a flat disc with one point's share, 1/n, of the
            // sphere's area, so at a fraction of 1 the children roughly cover their parent. With
            // 53 points and r = 1 the child's radius is about 0.275, and the next level's about
            // 0.075.
            const Sphere child{{at[0], at[1], at[2]}, s.radius_fraction * (sphere.radius * 2.0f / std::sqrt(n))};
            grow(s, points, level + 1, child, &sphere, point);
        } else {
            point(at, normal);
        }
    }
}

}  // namespace

void grow_fractal_sphere(const PlaceElementsSettings& s, const std::vector<SpherePoint>& points,
                         const std::function<void(const float* position, const float* normal)>& point) {
    // Without points there is nothing to place, and the size of a child sphere would divide by the
    // root of zero.
    if (points.empty()) return;
    grow(s, points, 0, Sphere{{0, 0, 0}, 1.0f}, nullptr, point);
}

std::vector<PlacedElement> place_sphere_elements(const PlaceElementsSettings& s, const ElementView& view,
                                                 SInt32 seed,
                                                 const std::function<void(const std::vector<SpherePoint>&)>& show) {
    std::vector<SpherePoint> points = create_sphere_points(s.points, seed);
    for (int i = 0; i < s.iterations && !points.empty(); ++i) {
        iterate_sphere_points(points, s.dot_power);
        if (show) show(points);
    }
    std::vector<PlacedElement> out;
    grow_fractal_sphere(s, points, [&](const float* at, const float* normal) {
        float x, y, depth;
        view_transform(view, at, &x, &y, &depth);
        // Rounded to the nearest pixel, then clamped while still a float, because converting an
        // out-of-range float to SInt16 is undefined.
        out.push_back({SInt16(std::clamp(std::floor(0.5f + y), -32768.0f, 32767.0f)),
                       SInt16(std::clamp(std::floor(x + 0.5f), -32768.0f, 32767.0f)), depth, normal[0], normal[1],
                       normal[2]});
    });
    return out;
}

// Takes its elements by value because it sorts them; the caller's list keeps its order for the
// token. The stable sort lets elements of equal depth paint in the same order on play-back.
std::vector<ElementDab> element_dabs(std::vector<PlacedElement> elements, float ambient) {
    std::stable_sort(elements.begin(), elements.end(),
                     [](const PlacedElement& a, const PlacedElement& b) { return a.depth > b.depth; });
    std::vector<ElementDab> out;
    if (elements.empty()) return out;
    // After the sort the last element is the nearest and the first the farthest. With depths from
    // -1 to 1, an element at depth 0 gets f = 0.5, a size of 32768.
    const float z0 = elements.back().depth, z1 = elements.front().depth;
    const float range = z1 - z0;
    out.reserve(elements.size());
    for (const PlacedElement& e : elements) {
        // All at one depth: every element at full size.
        const float f = range > 0 ? 1.0f - (e.depth - z0) / range : 1.0f;
        // Full opacity needs a normal pointing straight up (nz = 1). With ambient 0.7, nz = 0.5
        // gives 0.7 + 0.3 * 0.5 = 0.85, or 55706 in 16.16. Scripts may set ambient as high as 2,
        // so the result is clamped below.
        const float b = e.nz < 0 ? ambient : ambient + (1.0f - ambient) * e.nz;
        out.push_back({SInt32(e.h) << 16, SInt32(e.v) << 16, SInt32(std::floor(f * 65536 + 0.5f)),
                       SInt32(std::floor(std::clamp(b, 0.0f, 1.0f) * 65536 + 0.5f))});
    }
    return out;
}

// Shifts write the high byte first whatever the processor's byte order, and floats go out as their
// bit patterns, so a round trip keeps finite values exact.
std::vector<UInt8> pack_elements(const std::vector<PlacedElement>& elements) {
    std::vector<UInt8> out;
    out.reserve(elements.size() * kElementSize);
    auto put16 = [&](SInt16 v) {
        out.push_back(UInt8(UInt16(v) >> 8));
        out.push_back(UInt8(v));
    };
    auto put32 = [&](float f) {
        UInt32 v;
        std::memcpy(&v, &f, 4);
        for (int s = 24; s >= 0; s -= 8) out.push_back(UInt8(v >> s));
    };
    for (const PlacedElement& e : elements) {
        put16(e.v), put16(e.h);
        for (float f : {e.depth, e.nx, e.ny, e.nz}) put32(f);
    }
    return out;
}

// Empties out even when it then refuses the size. A size of 0 is accepted and gives no elements.
bool unpack_elements(const UInt8* b, size_t size, std::vector<PlacedElement>* out) {
    out->clear();
    if (size % kElementSize) return false;
    out->reserve(size / kElementSize);
    auto get32 = [](const UInt8* p) {
        const UInt32 v = UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
        float f;
        std::memcpy(&f, &v, 4);
        // Infinities and NaNs from a token become 0. A NaN depth would break the ordering that the
        // sort in element_dabs relies on.
        return std::isfinite(f) ? f : 0.0f;
    };
    for (size_t at = 0; at < size; at += kElementSize) {
        const UInt8* p = b + at;
        out->push_back({SInt16(p[0] << 8 | p[1]), SInt16(p[2] << 8 | p[3]), get32(p + 4), get32(p + 8), get32(p + 12),
                        get32(p + 16)});
    }
    return true;
}

void place_elements(bool played_back) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    if (!played_back && (!gServices.dialog || !gServices.dialog(&gSettings))) return;
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    if (!gServices.set_drawing_buffer || !gServices.set_drawing_buffer()) return alert(1, 606);
    const float eye[3] = {3.0f, 4.0f, 2.0f}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1.0f};
    ElementView view;
    set_view(&view, eye, target, up, gSettings.oversizing, run.rect);
    std::vector<ElementDab> dabs;
    try {
        // Only a fresh run computes elements; play-back finds them in gElements already. This and
        // the dabs are done before undo starts, so running out of memory here leaves no undo
        // record open.
        if (!played_back) {
            const UInt32 t = gServices.ticks ? gServices.ticks() : 0;
            std::function<void(const std::vector<SpherePoint>&)> show;
            std::vector<Point> shown;
            // The main sphere's points in the document, where the target lies in it.
            const short dh = run.to_layer ? run.target->origin_h : 0, dv = run.to_layer ? run.target->origin_v : 0;
            if (gSettings.display && gServices.show_points)
                show = [&](const std::vector<SpherePoint>& points) {
                    // Showing the same squares twice removes them, so the previous set is drawn
                    // again before it is replaced. shown must therefore hold exactly what is on
                    // the screen.
                    if (!shown.empty()) gServices.show_points(doc, shown);
                    shown.clear();
                    for (const SpherePoint& p : points) {
                        const float at[3] = {p.x, p.y, p.z};
                        float x, y, depth;
                        view_transform(view, at, &x, &y, &depth);
                        shown.push_back(Point{short(std::floor(y + 0.5f) + dv), short(std::floor(x + 0.5f) + dh)});
                    }
                    gServices.show_points(doc, shown);
                    // The spreading shown at the pace the delay gives.
                    if (gServices.pause) gServices.pause(gSettings.delay);
                };
            gElements = place_sphere_elements(gSettings, view, SInt32(t), show);
            // Takes away the squares of the last step before painting starts.
            if (!shown.empty()) gServices.show_points(doc, shown);
        }
        dabs = element_dabs(gElements, gSettings.ambient);
    } catch (const std::bad_alloc&) {
        gElements.clear();
        return alert(kElementStrings, kElementsNoMemory);
    }
    if (gServices.start_undo) gServices.start_undo(kPlaceElementsToken);
    const DocumentServices& ds = document_services();
    if (ds.wk_start) {
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kElementStrings, kPlacingTitle);
        ds.wk_start(title);
    }
    // Tested after the loop: a flag still set from earlier work would keep this run from being
    // recorded.
    aborted = false;
    StructuredCloneParams hose = image_hose_params();
    for (size_t i = 0; i < dabs.size(); ++i) {
        const ElementDab& d = dabs[i];
        SInt32 loc[2] = {d.h, d.v};
        Rect changed{0, 0, 0, 0};
        // The random numbers are drawn in separate declarations because the order in which
        // function arguments are evaluated is not fixed. The token does not carry them, so
        // play-back repeats the positions but draws new angles and ranks.
        const SInt32 angle = FixRand();
        const SInt32 r1 = FixRand(), r2 = FixRand(), r3 = FixRand();
        if (gServices.dab) gServices.dab(loc, &changed, d.size, angle, d.opacity, r1, r2, r3);
        else dab_of_paint(loc, &changed, d.size, angle, 0x10000, d.opacity, r1, r2, r3, false, hose);
        if (ds.wk_fraction && ds.wk_fraction(float(i) / float(dabs.size()))) {
            // Stopped by the user: the undo record is closed first and then undone, which takes
            // back the dabs painted so far. Nothing is recorded and the document is not marked as
            // changed here.
            if (ds.wk_done) ds.wk_done();
            aborted = false;
            if (gServices.end_undo) gServices.end_undo();
            undo(true);
            inval_picture_rect(doc, nullptr);
            return;
        }
    }
    if (ds.wk_done) ds.wk_done();
    if (gServices.end_undo) gServices.end_undo();
    if (aborted) {
        aborted = false;
        return;
    }
    // Play-back comes through here too, with gSettings and gElements taken from its token.
    rec_place_elements();
    doc->changed = true;
    if (effect_services().menu_update) effect_services().menu_update();
    inval_picture_rect(doc, nullptr);
}

namespace {

// The order of the writes is the token's format; the length in the header must equal kFixedLength
// plus the element bytes, or read_token refuses the token.
void write_token(session_channel* c, const PlaceElementsSettings& s, const std::vector<PlacedElement>& elements) {
    const std::vector<UInt8> data = pack_elements(elements);
    const token_writer w{c};
    w.header(kPlaceElementsToken, kFixedLength + SInt32(data.size()));
    w.s16(s.iterations), w.s16(s.points), w.s16(s.levels);
    w.real(s.radius_fraction), w.real(s.oversizing), w.real(s.ambient);
    w.s16(s.dot_power), w.s16(s.display ? 1 : 0), w.s16(s.delay), w.s16(s.cull ? 1 : 0);
    w.s32(SInt32(data.size()));
    // put takes its count as a short, so the data goes out in pieces of at most 32000 bytes: 2809
    // elements, 56180 bytes, go as 32000 and 24180.
    for (size_t at = 0; at < data.size(); at += 32000)
        w.put(data.data() + at, short(std::min<size_t>(32000, data.size() - at)), kElementBytes);
}

// The settings and elements of a token whose length holds exactly its element data.
bool read_token(session_channel* c, token_header* h, PlaceElementsSettings* s, std::vector<PlacedElement>* elements) {
    if (!h || h->length < kFixedLength) return token_has_data(nullptr, 0);
    SInt16 a[3];
    for (SInt16& v : a)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts) != 0) return false;
    // Each real counts 12 bytes in the token's length but arrives here as an 8-byte double.
    double d[3];
    for (double& v : d)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 8, kElementExtended) != 0) return false;
    SInt16 b[4];
    for (SInt16& v : b)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts) != 0) return false;
    SInt32 size = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&size), 4, kElementLongs) != 0) return false;
    // The size must be whole elements and what the token's length holds.
    if (size < 0 || size > kMostDataBytes || size % SInt32(kElementSize) != 0 || h->length != kFixedLength + size)
        return false;
    std::vector<UInt8> data;
    try {
        data.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        alert(1, 11);
        return false;
    }
    for (SInt32 at = 0; at < size; at += 32000) {
        const short n = short(std::min<SInt32>(32000, size - at));
        if (session_get_bytes(c, reinterpret_cast<char*>(data.data() + at), n, kElementBytes) != 0) return false;
    }
    // A value that is not finite becomes the low limit. Token values are held to the same ranges
    // that the text form accepts, so an odd token is adjusted rather than refused.
    auto finite = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
    s->iterations = std::clamp<SInt16>(a[0], 0, 1000), s->points = std::clamp<SInt16>(a[1], 4, 1000);
    s->levels = std::clamp<SInt16>(a[2], 1, 3);
    s->radius_fraction = float(finite(d[0], 0, 2)), s->oversizing = float(finite(d[1], 0, 10));
    s->ambient = float(finite(d[2], 0, 2));
    s->dot_power = std::clamp<SInt16>(b[0], 0, 10), s->display = b[1] != 0, s->delay = std::clamp<SInt16>(b[2], 0, 30);
    s->cull = b[3] != 0;
    return unpack_elements(data.data(), data.size(), elements);
}

}  // namespace

void rec_place_elements() { write_token(nullptr, gSettings, gElements); }

bool proc_place_elements(short mode, session_channel* c, token_header* h, char** text, bool) {
    PlaceElementsSettings s;
    std::vector<PlacedElement> elements;
    switch (mode) {
        case kScriptRegister:
            register_keyword("place_elements", proc_place_elements);
            register_token(kPlaceElementsToken, proc_place_elements, kTokenNeedsDocument);
            return true;
        // The keywords are read in the order in which the token-to-text case prints them. Nothing
        // is written to the channel until the line, the hex data and the whole-element check have
        // all passed.
        case kScriptTextToToken: {
            short it = 0, np = 0, nl = 0, dp = 0, di = 0, dt = 0, cu = 0;
            double rf = 0, wo = 0, am = 0;
            long size = 0;
            if (!text || !kw_short(text, "niterations", &it, 0, 1000) || !kw_short(text, "npoints", &np, 4, 1000) ||
                !kw_short(text, "nlevels", &nl, 1, 3) || !kw_double(text, "radius_fraction", &rf, 0, 2) ||
                !kw_double(text, "win_oversizing", &wo, 0, 10) || !kw_double(text, "ambient_amt", &am, 0, 2) ||
                !kw_short(text, "dot_power", &dp, 0, 10) || !kw_short(text, "display_iterations", &di, 0, 1) ||
                !kw_short(text, "delay_time", &dt, 0, 30) || !kw_short(text, "cull_interiors", &cu, 0, 1) ||
                !kw_long(text, "size", &size, 0, kMostDataBytes) || !assure_eol(text))
                return false;
            std::string data;
            // The hex data follows the command's line, so it can be read only after assure_eol. A
            // size of 0 has no data to read.
            if (size > 0 && !read_hex_data(data, size)) return false;
            if (!unpack_elements(reinterpret_cast<const UInt8*>(data.data()), data.size(), &elements)) return false;
            // Filled by position: the values must follow the order of the struct's members.
            s = {it, np, nl, float(rf), float(wo), float(am), dp, di != 0, dt, cu != 0};
            write_token(c, s, elements);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_token(c, h, &s, &elements)) return false;
            const std::string tabs(10, '\t');
            char line[512];
            std::snprintf(line, sizeof line,
                          "place_elements niterations %d npoints %d nlevels %d %s radius_fraction %8.5f "
                          "win_oversizing %8.5f ambient_amt %8.5f dot_power %d %s display_iterations %d delay_time %d "
                          "cull_interiors %d size %ld\n",
                          s.iterations, s.points, s.levels, tabs.c_str(), double(s.radius_fraction),
                          double(s.oversizing), double(s.ambient), s.dot_power, tabs.c_str(), s.display ? 1 : 0,
                          s.delay, s.cull ? 1 : 0, long(elements.size() * kElementSize));
            script_output(line);
            const std::vector<UInt8> data = pack_elements(elements);
            write_hex_data(reinterpret_cast<const char*>(data.data()), data.size(), 64);
            return true;
        }
        // The token is read into locals, so a bad one leaves the current settings and elements
        // alone. A good one replaces both, and its settings are then the ones the next dialog is
        // given.
        case kScriptPlay:
            if (!read_token(c, h, &s, &elements)) return false;
            gSettings = s;
            gElements = std::move(elements);
            place_elements(true);
            return true;
        case kScriptListElements: {
            if (!h || h->length < kFixedLength) return false;
            struct Field {
                short label, kind, low, high;
            };
            // kind: 1 a short, 5 a real, 0 a check box (a short).
            static const Field fields[] = {{392, 1, 0, 1000}, {393, 1, 4, 1000}, {394, 1, 1, 3}, {395, 5, 0, 2},
                                           {396, 5, 0, 10},   {397, 5, 0, 2},    {398, 1, 0, 10}, {399, 0, 0, 1},
                                           {400, 1, 0, 30},   {401, 0, 0, 1}};
            for (const Field& f : fields) {
                // The offset is taken before the value is stepped over, so each entry refers to
                // the start of its own field.
                const long at = get_session_offset(c);
                if (f.kind == 5) add_sl_double(f.label, at, f.low, f.high);
                else if (f.kind == 0) add_sl_check_box(f.label, at);
                else add_sl_short(f.label, at, f.low, f.high);
                if (session_get_bytes(c, nullptr, f.kind == 5 ? 8 : 2, f.kind == 5 ? kElementExtended : kElementShorts) != 0)
                    return false;
            }
            // The size and the elements are stepped over.
            SInt32 size = 0;
            if (session_get_bytes(c, reinterpret_cast<char*>(&size), 4, kElementLongs) != 0) return false;
            if (size < 0 || h->length != kFixedLength + size) return false;
            for (SInt32 at = 0; at < size; at += 32000)
                if (session_get_bytes(c, nullptr, short(std::min<SInt32>(32000, size - at)), kElementBytes) != 0)
                    return false;
            return true;
        }
        default: return true;
    }
}

void install_place_elements() { install_effect_script(proc_place_elements); }
