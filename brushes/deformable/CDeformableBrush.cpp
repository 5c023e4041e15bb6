/*
 * Runs a simulated brush head and turns its pose into places to paint. CDeformableBrush owns the
 * CDeformableMedia that does the simulation; the bitmap brush gives it one spine and moves the
 * stroke's point to the tip, while the bristle brush gives it five and works out a place and a
 * contact for each bristle. A bristle stroke passes through first point, next points and end, tied
 * together by fPointCount, which decides what is painted and how far pressure has ramped up. The
 * head's y grows upward, so y is negated on the way in and out. The functions at the end find an
 * approximate convex hull.
 */
#include "brushes/deformable/CDeformableBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "brushes/computed/BristleTypes.h"
#include "brushes/computed/CBrush.h"
#include "brushes/deformable/CDeformableMedia.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "document/canvas/Canvas.h"
#include "platform/ui/MacWindows.h"

namespace {

// For states made by kept_state, which own their point. The pointer is taken by reference and
// cleared, so freeing it again does nothing.
void free_state(BrushTrackingState*& s) {
    if (s) delete s->pnt;
    delete s;
    s = nullptr;
}

double fraction(SInt32 v) { return v / 65536.0; }

// Shared by all brushes and read when a head is built, so a change shows only at the next build.
// KeepsMedia refuses to keep a head while this is set or the head still shows its ghost, which
// makes that build happen.
bool gHeadShown = false;

}  // namespace

// Inside this destructor the call reaches the base version only. The derived destructors therefore
// call their own versions first to free their arrays; fMedia is null by then, and deleting it
// again does nothing.
CDeformableBrush::~CDeformableBrush() {
    TerminateDeformableMedia();
    free_state(fFirstState);
}

void CDeformableBrush::SetHeadShown(bool shown) { gHeadShown = shown; }
bool CDeformableBrush::HeadShown() { return gHeadShown; }

void CDeformableBrush::TerminateDeformableMedia() {
    delete fMedia;
    fMedia = nullptr;
}

bool CDeformableBrush::KeepsMedia(SInt32 dabType, SInt32 oilProfile, double fanness,
                                  double roundness, double profile, double length,
                                  double rigidity, double friction, double heightBase) const {
    // The comparisons are exact, so the arguments must already be mapped the way InitializeHead
    // receives them. A NaN equals nothing and so forces a new head.
    const CDeformableMedia* m = fMedia;
    return m && m->DabType() == dabType && m->ProfileCode() == oilProfile &&
           m->FanOut() == fanness && m->Roundness() == roundness &&
           m->ProfileAmount() == profile && m->LengthFactor() == length &&
           m->Rigidity() == rigidity && m->Friction() == friction && fHeightBase == heightBase &&
           !m->ShowsGhost() && !gHeadShown;
}

// Overwrites fMedia, so the caller must have terminated the old head. If the allocation fails
// fMedia stays null, and the update methods then return at once.
void CDeformableBrush::InitializeHead(SInt32 spines, double heightBase, SInt32 bristleCount,
                                      const TBristlePoint* bristles, SInt32 dabType,
                                      SInt32 oilProfile, double fanness, double roundness,
                                      double profile, double length, double rigidity,
                                      double friction) {
    fHeightBase = heightBase;
    // Makes Height run from 1.1 bristle lengths at no pressure down to heightBase lengths at full
    // pressure.
    fHeightRange = 1.1 - heightBase;
    fSpineCount = spines;
    fJointsPerSpine = 3;
    fPointCount = 0;
    fMedia = new (std::nothrow) CDeformableMedia(gHeadShown);
    if (!fMedia) return;
    const double radius = glbLumivar.bdef ? glbLumivar.bdef->radius : 1.0;
    fMedia->Initialize(&glbLumivar, &glbFunc, bristleCount, bristles, radius, fanness, roundness,
                       profile, length, rigidity, friction, fSpineCount, fJointsPerSpine, dabType,
                       oilProfile);
}

double CDeformableBrush::Height(double pressure) const {
    if (!fMedia || IsKnifeDabType(fMedia->DabType())) return 0;
    return (fHeightBase + (1 - pressure) * fHeightRange) * fMedia->BristleLength();
}

void CDeformableBrush::ConvertPositionToGlobalPosition(const double* position, double* global,
                                                       double& zoom, double& rotation) {
    zoom = 1;
    rotation = 0;
    global[0] = global[1] = 0;
    picture* p = glbLumivar.main_drawing_buffer ? *glbLumivar.main_drawing_buffer : nullptr;
    // Without a canvas the answers set above stand: the origin, zoom 1 and no rotation. The cast
    // below depends on this test.
    if (!p || !glbFunc.picture_is_canvas || !glbFunc.picture_is_canvas(p)) return;
    const canvas* c = static_cast<const canvas*>(p);
    zoom = c->view_scale / 65536.0;
    rotation = c->view_angle / 65536.0;
    // The view's own transform places the point in the window, rotation and scroll included.
    const double fx = std::clamp(position[0] * 65536.0, -2147483647.0, 2147483647.0);
    const double fy = std::clamp(-position[1] * 65536.0, -2147483647.0, 2147483647.0);
    const CFixedPoint2 at{Fixed(fx), Fixed(fy)};
    Point local{0, 0};
    c->_picture_fixed_to_window_point(&at, &local);
    Rect content{0, 0, 0, 0};
    if (c->window) GetWindowBounds(c->window, kWindowContentRgn, &content);
    // Adds the window's place on the screen and turns y upward again: the window point (30, 40) in
    // a content area at (100, 50) becomes (130, -90).
    global[0] = local.h + content.left;
    global[1] = -(local.v + content.top);
}

void CDeformableBrush::MultTransfo(double a[4][4], const double b[4][4]) {
    CJoint::MultTransfo(a, b);
}

// Builds a turn about the point (x, y, z): move it to the origin, turn by angleZ, angleX and
// angleY, and move it back. Rotations do not commute, so the order of the three is part of the
// result. The shift stands in the last row, which means points multiply from the left as rows.
void CDeformableBrush::GetProjection(double m[4][4], double x, double y, double z,
                                     double angleX, double angleY, double angleZ) {
    double t[4][4];
    CJoint::GetTransfo(m, 0, 0, 0, 0);
    CJoint::GetTransfo(t, 0, 0, 0, 0);
    t[3][0] = -x, t[3][1] = -y, t[3][2] = -z;
    MultTransfo(m, t);
    CJoint::GetTransfo(t, 0, 0, 0, angleZ);
    MultTransfo(m, t);
    CJoint::GetTransfo(t, 0, angleX, 0, 0);
    MultTransfo(m, t);
    CJoint::GetTransfo(t, 0, 0, angleY, 0);
    MultTransfo(m, t);
    CJoint::GetTransfo(t, 0, 0, 0, 0);
    t[3][0] = x, t[3][1] = y, t[3][2] = z;
    MultTransfo(m, t);
}

CDeformableBitmapBrush::~CDeformableBitmapBrush() { TerminateDeformableMedia(); }

void CDeformableBitmapBrush::InitializeDeformableMedia(SInt32 dabType, SInt32 oilProfile,
                                                       double fanness, double roundness,
                                                       double profile, double length,
                                                       double rigidity, double friction,
                                                       double heightMin) {
    // Settings from 0 to 1 become 0.1 to 0.45 for fanness, 0.1 to 1 for roundness and 0.35 to 1
    // for the height base. This comes before KeepsMedia, which compares mapped values.
    fanness = 0.1 + 0.35 * fanness;
    roundness = 0.1 + 0.9 * roundness;
    const double heightBase = 0.35 + 0.65 * heightMin;
    if (KeepsMedia(dabType, oilProfile, fanness, roundness, profile, length, rigidity, friction,
                   heightBase))
        return;
    TerminateDeformableMedia();
    InitializeHead(1, heightBase, 0, nullptr, dabType, oilProfile, fanness, roundness, profile,
                   length, rigidity, friction);
    // Four doubles for each spine. InitializeHead has to run first, because
    // TerminateDeformableMedia has set fSpineCount to 0.
    fSpineTips = new (std::nothrow) double[4 * size_t(fSpineCount)]();
}

// Reads the pointer from the state's point and then overwrites h and v with the spine's tip, so a
// second call with the same point would take the tip for the pointer. Without a point the head is
// only held at its no-pressure height.
void CDeformableBitmapBrush::UpdateDeformableMedia(BrushTrackingState* state, bool first) {
    if (!fMedia) return;
    BrushSavePnt* p = state ? state->pnt : nullptr;
    double position[4] = {0, 0, (fHeightBase + fHeightRange) * fMedia->BristleLength(), 1};
    double bearing = 0, tilt = 0, rotation = 0;
    if (p) {
        position[0] = fraction(p->h);
        position[1] = -fraction(p->v);
        position[2] = Height(fraction(p->pressure));
        bearing = fraction(p->bearing);
        tilt = fraction(p->tilt);
        rotation = fraction(p->rotation);
    }
    double global[2], zoom, viewRotation;
    ConvertPositionToGlobalPosition(position, global, zoom, viewRotation);
    fMedia->Update(global, position, bearing, tilt, rotation, zoom, 1, p != nullptr, first);
    if (!p || !fSpineTips) return;
    fMedia->GetSpineTipPos(0, fSpineTips);
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined.
    const auto to_fixed = [](double v) {
        return SInt32(std::clamp(v * 65536 + 0.5, -2147483648.0, 2147483647.0));
    };
    p->h = to_fixed(fSpineTips[0]);
    p->v = to_fixed(-fSpineTips[1]);
}

void CDeformableBitmapBrush::TerminateDeformableMedia() {
    CDeformableBrush::TerminateDeformableMedia();
    delete[] fSpineTips;
    fSpineTips = nullptr;
    fSpineCount = 0;
}

CDeformableBristleBrush::~CDeformableBristleBrush() { TerminateDeformableMedia(); }

void CDeformableBristleBrush::InitializeDeformableMedia(TSpeckleDef& speckles, SInt32 dabType,
                                                        SInt32 oilProfile, double fanness,
                                                        double roundness, double profile,
                                                        double length, double rigidity,
                                                        double friction, double heightMin) {
    fanness = 0.1 + 0.35 * fanness;
    roundness = 0.1 + 0.9 * roundness;
    const double heightBase = 0.35 + 0.65 * heightMin;
    const SInt32 count = speckles.bristles ? speckles.bristle_count : 0;
    // The count is compared last, because only a true KeepsMedia proves that fMedia is not null.
    if (KeepsMedia(dabType, oilProfile, fanness, roundness, profile, length, rigidity, friction,
                   heightBase) &&
        count == fMedia->TipCount())
        return;
    TerminateDeformableMedia();
    // Set after the termination, which clears it, and before the arrays below are sized by it.
    fBristleCount = count;
    InitializeHead(5, heightBase, count, speckles.bristles, dabType, oilProfile, fanness,
                   roundness, profile, length, rigidity, friction);
    fBristleTips = new (std::nothrow) double[4 * size_t(fBristleCount)]();
    fBristleProfiles = new (std::nothrow) double[size_t(fBristleCount)]();
}

namespace {
// A copy of the state with a point of its own, or null.
BrushTrackingState* kept_state(const BrushTrackingState* state) {
    if (!state || !state->pnt) return nullptr;
    auto* kept = new (std::nothrow) BrushTrackingState(*state);
    if (kept) kept->pnt = new (std::nothrow) BrushSavePnt(*state->pnt);
    // A copy whose point could not be allocated is dropped, so the callers have only one failure
    // to test for: null.
    if (kept && !kept->pnt) free_state(kept);
    return kept;
}
}  // namespace

void CDeformableBristleBrush::PlainFirstPoint(BrushTrackingState* state) {
    free_state(fFirstState);
    fFirstState = kept_state(state);
    // PlainEndStroke takes a count still at 0 for a click.
    fPointCount = 0;
}

void CDeformableBristleBrush::PlainEndStroke(CRect& changed) {
    if (fPointCount <= 0 && fFirstState) {
        // A click: the bristles loaded at its point paint there once.
        changed.Nullify();
        PaintFirstPoint(fFirstState, fFirstState);
        BeforeClickDab();
        PaintNextPoint(fFirstState, fFirstState, false, changed);
    }
    free_state(fFirstState);
    fPointCount = 0;
}

// Prepares the head for a stroke. The state is copied before its pressure is set to 0, so that a
// click, which paints from the copy at the end, still has the real pressure.
void CDeformableBristleBrush::DeformableMediaFirstPoint(TSpeckleDef& speckles,
                                                        BrushTrackingState* state) {
    free_state(fFirstState);
    fFirstState = kept_state(state);
    if (fMedia) fMedia->Reset();
    const double boost = glbLumivar.bdef ? glbLumivar.bdef->boost : 0.0;
    // At least one point, so that the ramp never divides by zero.
    const double delay = fDelayMaximum + (fDelayMinimum - fDelayMaximum) * boost;
    // boost moves the ramp from fDelayMaximum points at 0 to fDelayMinimum at 1; limits of 20 and
    // 4 with a boost of 0.5 give 12.
    fDelayPoints = std::isfinite(delay) ? SInt32(std::clamp(delay, 1.0, 1.0e6)) : fDelayMaximum;
    fCentreX = fCentreY = 0;
    if (state && state->pnt) state->pnt->pressure = 0;
    UpdateDeformableMedia(speckles, state, true);
    fPointCount = 0;
    // Cleared after the update, which moves the splay itself.
    fSplay = 0;
}

void CDeformableBristleBrush::DeformableMediaNextPoint(TSpeckleDef& speckles,
                                                       BrushTrackingState* previous,
                                                       BrushTrackingState* current,
                                                       bool sampleOnly, CRect& changed) {
    UpdateDeformableMedia(speckles, current, false);
    // With the count at 0 the point only poses the head; at 1 the first point is painted, and from
    // 2 on the stretch between two points. The count rises at the end, so the update above still
    // sees the old one.
    if (fPointCount == 1)
        PaintFirstPoint(previous, current);
    else if (fPointCount > 1)
        PaintNextPoint(previous, current, sampleOnly, changed);
    ++fPointCount;
}

// A stroke without a next point is a click and is painted from the kept state. The first update
// runs with the count at 0, so its pressure is ramped to nothing; setting the count to
// fDelayPoints then gives the second update the full pressure for the dab.
void CDeformableBristleBrush::DeformableMediaEndStroke(TSpeckleDef& speckles, CRect& changed) {
    if (fPointCount <= 0 && fFirstState) {
        changed.Nullify();
        fPointCount = 0;
        UpdateDeformableMedia(speckles, fFirstState, false);
        PaintFirstPoint(fFirstState, fFirstState);
        fPointCount = fDelayPoints;
        UpdateDeformableMedia(speckles, fFirstState, false);
        BeforeClickDab();
        PaintNextPoint(fFirstState, fFirstState, false, changed);
    }
    free_state(fFirstState);
}

// Moves the head to the point, then fills in cur_x, cur_y and contact of each bristle. It reads
// fCentreX, fCentreY and fSplay as the previous update left them, so the points of a stroke must
// come in order.
void CDeformableBristleBrush::UpdateDeformableMedia(TSpeckleDef& speckles,
                                                    BrushTrackingState* state, bool first) {
    if (!fMedia) return;
    const BrushSavePnt* p = state ? state->pnt : nullptr;
    const double l = fMedia->BristleLength();
    double position[4] = {-fCentreX, -fCentreY, 1.1 * l, 1};
    double bearing = 0, tilt = 0, rotation = 0, ramped = 0, spread = 1;
    const double delay = std::max<SInt32>(1, fDelayPoints);
    // Grows with the square of the count, so pressure comes in gently: point 5 of a delay of 10
    // gives 0.25. Past the delay it stays at 1.
    const double ramp = fPointCount <= delay ? double(fPointCount) * fPointCount / (delay * delay) : 1;
    if (p) {
        bearing = fraction(p->bearing);
        tilt = fraction(p->tilt);
        rotation = fraction(p->rotation) + 0.125;
        position[0] = fraction(p->h) - fCentreX;
        position[1] = -fraction(p->v) - fCentreY;
        const double pressure = fraction(p->pressure);
        ramped = pressure * ramp;
        position[2] = Height(pressure);
        const double m = glbLumivar.bdef ? glbLumivar.bdef->min_radius_fraction : 1.0;
        // Spread runs from m at no size expression to 1 at full: m = 0.25 with an expression of
        // 0.5 gives 0.625.
        spread = m + (1 - m) * ExpressionFraction(CBrushParameter::kSize, state);
    }
    double global[2], zoom, viewRotation;
    ConvertPositionToGlobalPosition(position, global, zoom, viewRotation);
    fMedia->Update(global, position, bearing, tilt, rotation, zoom, spread, p != nullptr, first);
    // The smallest of the three counts keeps every index inside the speckles, the arrays and the
    // media.
    const SInt32 n = std::min({speckles.bristles ? speckles.bristle_count : 0, fBristleCount,
                               fMedia->TipCount()});
    for (SInt32 i = 0; i < n && fBristleTips && fBristleProfiles; ++i) {
        fMedia->GetInterpolatedSpineTipPos(i, fBristleTips + 4 * i);
        fBristleProfiles[i] = fMedia->GetInterpolatedSpineProfile(i);
    }
    // The splay opens while the head is pushed against its axis and closes as it is drawn along.
    const double* now = fMedia->Position();
    const double* before = fMedia->PreviousPosition();
    const double move[3] = {now[0] - before[0], now[1] - before[1], now[2] - before[2]};
    const double d = std::sqrt(move[0] * move[0] + move[1] * move[1]) * 0.005 * ramp;
    double pose[4][4];
    const double* q = fMedia->Pose();
    fMedia->GetTransfo(pose, q[0], q[1], q[2], q[3]);
    // The movement measured along the third row of the pose; its sign chooses between closing and
    // opening the splay.
    const double along = pose[2][0] * move[0] + pose[2][1] * move[1] + pose[2][2] * move[2];
    if (along >= 0) {
        if (fSplay > 0) fSplay = std::max(0.0, fSplay - d);
    } else {
        // A stiff or slippery head splays less: rigidity 0.25 and friction 0.8 allow 0.6. A splay
        // already above the cap is cut back to it.
        const double cap = (1 - fMedia->Rigidity()) * fMedia->Friction();
        fSplay = cap > fSplay ? std::min(cap, fSplay + d) : std::min(cap, fSplay);
    }
    const double s = fSplay;
    // Eases the splay in and out, the two halves meeting at 0.5: 0.25 gives 0.125 and 0.75 gives
    // 0.875.
    const double f = s < 0.5 ? 2 * s * s : 1 - 2 * (1 - s) * (1 - s);
    const double a = ramped < 0.75 ? ramped * 0.33333 + 0.5 : ramped;
    for (SInt32 i = 0; i < n && fBristleTips && fBristleProfiles; ++i) {
        TBristlePoint& b = speckles.bristles[i];
        const double* tip = fBristleTips + 4 * i;
        // Pushes the tip away from the head's position by the fraction f: a tip 4 to the right,
        // with f = 0.5, lands 6 to the right.
        b.cur_x = float(tip[0] + (tip[0] - now[0]) * f);
        b.cur_y = float(-tip[1] - (tip[1] - now[1]) * f);
        // A bristle with a profile below 1 sits higher by what it lacks, and pressure takes up to
        // 0.8 of that away. Contact begins under a quarter of the length: with l = 20 the limit is
        // 5, so a height of 2 gives 0.6 of the ramped pressure and a height of 0 gives all of it.
        const double h = std::max(0.0, tip[2] + (1 - fBristleProfiles[i]) * l * (1 - 0.8 * a));
        b.contact = h < 0.25 * l ? float((0.25 * l - h) / (0.25 * l) * ramped) : 0.0f;
    }
    // Kept for the next update, which takes this offset off the pointer's position.
    fMedia->GetCenterSpineTrans(fCentreX, fCentreY);
    SetGhostConvexHull(speckles);
}

void CDeformableBristleBrush::TerminateDeformableMedia() {
    CDeformableBrush::TerminateDeformableMedia();
    delete[] fBristleTips;
    delete[] fBristleProfiles;
    fBristleTips = nullptr;
    fBristleProfiles = nullptr;
    fBristleCount = 0;
    fSpineCount = 0;
}

void CDeformableBristleBrush::SetGhostConvexHull(TSpeckleDef&) {
    if (glbFunc.SetFibrantGhost) glbFunc.SetFibrantGhost(0, 0, 0, nullptr, 0, 0);
}

// Twice the signed area of the triangle: positive when p2 lies to the left of the line from p0 to
// p1, with v taken as growing upward, and 0 when the three are in line. (0, 0), (10, 0) and (5, 3)
// give 30.
float isLeft(Point p0, Point p1, Point p2) {
    return float((p1.h - p0.h) * float(p2.v - p0.v) - (p2.h - p0.h) * float(p1.v - p0.v));
}

// Approximates the convex hull by keeping the lowest and highest v in each of k vertical strips,
// so a hull point can be lost when its strip holds a more extreme one. More strips bring it
// closer. hull needs room for 2k + 4 points; the number written is returned, 0 for empty input.
int nearHull_2D(const Point* p, int n, int k, Point* hull) {
    if (!p || n <= 0 || !hull) return 0;
    int minmin = 0, minmax = 0, maxmin = 0, maxmax = 0;
    for (int i = 1; i < n; ++i) {
        if (p[i].h < p[minmin].h || (p[i].h == p[minmin].h && p[i].v < p[minmin].v)) minmin = i;
        if (p[i].h < p[minmax].h || (p[i].h == p[minmax].h && p[i].v > p[minmax].v)) minmax = i;
        if (p[i].h > p[maxmin].h || (p[i].h == p[maxmin].h && p[i].v < p[maxmin].v)) maxmin = i;
        if (p[i].h > p[maxmax].h || (p[i].h == p[maxmax].h && p[i].v > p[maxmax].v)) maxmax = i;
    }
    const int xmin = p[minmin].h, xmax = p[maxmin].h;
    // All points share one column, which would make the division below one by zero; the answer is
    // that column's one or two ends.
    if (xmin == xmax) {
        hull[0] = p[minmin];
        if (p[minmax].v == p[minmin].v) return 1;
        hull[1] = p[minmax];
        return 2;
    }
    k = std::max(1, k);
    struct Bin { int lo = -1, hi = -1; };
    std::vector<Bin> bins(size_t(k) + 2);
    bins[0].lo = minmin;
    bins[0].hi = minmax;
    bins[size_t(k) + 1].lo = maxmin;
    bins[size_t(k) + 1].hi = maxmax;
    for (int i = 0; i < n; ++i) {
        if (p[i].h == xmin || p[i].h == xmax) continue;
        // The first and last bins are reserved for the extreme columns. With k = 4 and h from 0 to
        // 100, a point at 60 goes to 1 + 2 = 3.
        const size_t b = 1 + size_t(double(k) * (p[i].h - xmin) / double(xmax - xmin));
        if (b > size_t(k)) continue;
        // Only points strictly outside the lines joining the extreme columns can be on the hull;
        // the rest are dropped here.
        if (isLeft(p[minmin], p[maxmin], p[i]) < 0) {
            if (bins[b].lo < 0 || p[i].v < p[bins[b].lo].v) bins[b].lo = i;
        } else if (isLeft(p[minmax], p[maxmax], p[i]) > 0) {
            if (bins[b].hi < 0 || p[i].v > p[bins[b].hi].v) bins[b].hi = i;
        }
    }
    // The lower chain left to right, then the upper chain right to left, each kept convex.
    std::vector<Point> out;
    const auto push = [&](const Point& q, bool lower) {
        while (out.size() >= 2) {
            const float t = isLeft(out[out.size() - 2], out.back(), q);
            if ((lower && t > 0) || (!lower && t > 0)) break;
            out.pop_back();
        }
        out.push_back(q);
    };
    for (size_t b = 0; b < bins.size(); ++b)
        if (bins[b].lo >= 0) push(p[bins[b].lo], true);
    // The upper chain may pop back only to this size, or it would eat into the finished lower
    // chain.
    const size_t lowerSize = out.size();
    if (maxmax != maxmin) out.push_back(p[maxmax]);
    // When the right column has a single point, this chain begins by repeating it. The repeat
    // makes isLeft 0 for the next point and is popped there.
    for (size_t b = bins.size(); b-- > 0;) {
        if (bins[b].hi < 0) continue;
        const Point q = p[bins[b].hi];
        if (b + 1 == bins.size() && maxmax != maxmin) continue;
        while (out.size() > lowerSize && isLeft(out[out.size() - 2], out.back(), q) <= 0)
            out.pop_back();
        out.push_back(q);
    }
    // When the left column has a single point, the upper chain ends where the lower one began, and
    // that repeat is removed.
    if (out.size() > 1 && out.back().h == out.front().h && out.back().v == out.front().v)
        out.pop_back();
    std::copy(out.begin(), out.end(), hull);
    return int(out.size());
}
