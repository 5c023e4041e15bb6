/*
 * Keeps a path of cubic Bezier segments, lets its points be edited, and lays text points along it.
 * The path is held twice: fBase is unturned and is what gets packed, fDisplayed is the same path
 * turned by fAngle about its start. Edits are made on fDisplayed and copied to fBase through
 * WriteBack, after which RebuildCurve samples the displayed path into points, running lengths and
 * tangents and renews the handles. Transform and AddBezierPoint read those samples, so a change of
 * shape must end in RebuildCurve.
 */
#include "editing/text/DTCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/CAALine.h"
#include "editing/text/DTRenderers.h"

UInt32 kBezierColor = 0x000000FF, kBezierLineColor = 0x000000FF, kBezierHandle = 0x000000FF,
       kBezierHandleCPout = 0x000000FF;

namespace {

constexpr float kTwoPi = 6.2831855f;
// The most samples one path keeps; further segments add only their end points.
constexpr long kMaxSamples = 1L << 18;

bool Finite(const Vector2D& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
float Dot(const Vector2D& a, const Vector2D& b) { return a.x * b.x + a.y * b.y; }

// The clamping comes before the cast because converting a float outside the range of short is
// undefined in C++. 40000 gives 32767 and -2.7 gives -2.
short ToShort(float v) {
    if (!(v > -32768.0f)) return -32768;  // also for a value that is no number
    if (v > 32767.0f) return 32767;
    return short(v);  // toward zero
}
Point ToPoint(const Vector2D& v) { return Point{ToShort(v.y), ToShort(v.x)}; }
Vector2D FromPoint(const Point& p) { return {float(p.h), float(p.v)}; }

// Undoes the turn of the displayed curve: (x cos φ − y sin φ, x sin φ + y cos φ).
Vector2D Unturn(const Vector2D& v, float angle) {
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    return {float(v.x * c - v.y * s), float(v.x * s + v.y * c)};
}

UInt32 ReadBE32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return UInt32(u[0]) << 24 | UInt32(u[1]) << 16 | UInt32(u[2]) << 8 | UInt32(u[3]);
}
void WriteBE32(char*& p, UInt32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) *p++ = char((v >> shift) & 0xFF);
}
// Only the byte order differs between the two forms. The copies through memcpy avoid alignment and
// aliasing trouble.
float ReadFloat(const char* p, bool native) {
    UInt32 bits;
    if (native) std::memcpy(&bits, p, 4);
    else bits = ReadBE32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
void WriteFloat(char*& p, float f) {
    UInt32 bits;
    std::memcpy(&bits, &f, 4);
    WriteBE32(p, bits);
}

}  // namespace

// Numbers the points of the path in one row: 0 is the start, and 3k+1, 3k+2 and 3k+3 are c1, c2
// and end of segment k. So 5 is c2 of segment 1. The number must not exceed three times the
// segment count, as it is not checked.
Vector2D& DTCurve::Point(long j) {
    if (j <= 0) return start;
    DTBezier& b = segments[size_t((j - 1) / 3)];
    switch ((j - 1) % 3) {
        case 0: return b.c1;
        case 1: return b.c2;
        default: return b.end;
    }
}

// ---------------------------------------------------------------------------------------------
// Sampling

DTCurveSegment::DTCurveSegment(DTCurve& curve, float step) {
    float total = 0;
    // The first sample goes in with length 1, so the running lengths begin at 1: a straight
    // segment of 200 units ends at 201.
    AddSegment(curve.start, total, 1.0f);
    Vector2D from = curve.start;
    for (DTBezier& b : curve.segments) {
        AddBezier(from, DTBezier(b), total, step);
        // Remembers which sample is the segment's end, so that AddBezierPoint can tell from a
        // sample index which segment was hit.
        b.lastSample = SInt32(Count() - 1);
        from = b.end;
    }
    const long n = Count();
    // Inner samples get the direction between their two neighbours, which smooths the turn from
    // chord to chord. The first and last keep the direction of their only chord.
    for (long i = 1; i + 1 < n; ++i) {
        Vector2D d = points[size_t(i + 1)] - points[size_t(i - 1)];
        const float len = d.GetNorm();
        tangents[size_t(i)] = len < 1.0e-15f || !std::isfinite(len) ? Vector2D(1, 0) : d / len;
    }
}

// The length must be the distance from the previous sample, since it also scales the chord to a
// unit direction. The new sample borrows that direction until the next chord replaces it, so the
// last one ends with the chord that reaches it. The three lists grow together and share indices.
void DTCurveSegment::AddSegment(const Vector2D& point, float& total, float length) {
    total += length;
    if (points.empty()) {
        tangents.push_back({1, 0});
    } else {
        // A chord of no length has no direction of its own: it keeps the one before.
        Vector2D dir = tangents.back();
        if (length > 1.0e-15f && std::isfinite(length)) {
            const Vector2D d = (point - points.back()) / length;
            if (Finite(d)) dir = d;
        }
        tangents.back() = dir;
        tangents.push_back(dir);
    }
    points.push_back(point);
    lengths.push_back(total);
}

void DTCurveSegment::AddBezier(const Vector2D& p0, const DTBezier& bz, float& total, float step,
                               int depth) {
    const Vector2D &c1 = bz.c1, &c2 = bz.c2, &p3 = bz.end;
    const Vector2D chord = p3 - p0, a = c1 - p0, b = p3 - c2;
    const float L = chord.GetNorm(), tolerance = L * step;
    const bool finite = Finite(p0) && Finite(c1) && Finite(c2) && Finite(p3) && std::isfinite(L);
    // A determinant with the chord is the control point's distance from the chord line times L, so
    // comparing it with L * step asks whether that distance is under step. When both ends coincide
    // L is 0 and this strict test fails, so a loop goes on splitting until its arms are shorter
    // than step. The depth and sample limits end the recursion in any case.
    if (!finite || depth >= kMaxDepth || Count() >= kMaxSamples ||
        (std::fabs(Determinant(a, chord)) < tolerance && std::fabs(Determinant(b, chord)) < tolerance) ||
        (step > L && step * step > a.GetSqrNorm() && step * step > b.GetSqrNorm())) {
        AddSegment(p3, total, L);
        return;
    }
    const Vector2D m01 = (p0 + c1) / 2, m12 = (c1 + c2) / 2, m23 = (c2 + p3) / 2;
    const Vector2D m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2, mid = (m012 + m123) / 2;
    // Splits at the middle by repeated halving. The first half must go first: samples are appended
    // in path order, and its last sample is mid, from which the second half measures.
    AddBezier(p0, DTBezier{m01, m012, mid, 0, bz.kind}, total, step, depth + 1);
    AddBezier(mid, DTBezier{m123, m23, p3, 0, bz.kind}, total, step, depth + 1);
}

// ---------------------------------------------------------------------------------------------
// Handles

void DTEditHandle::AddHandle(int number, const Point& position, int kind) {
    fHandles.push_back(DTHandle{position, number, kind});
}

int DTEditHandle::FindIndex(int number) const {
    for (size_t i = 0; i < fHandles.size(); ++i)
        if (fHandles[i].number == number) return int(i);
    return -1;
}

void DTEditHandle::RemoveHandle(int number) {
    // A number that is not in the list is ignored, which lets SelectBezierPoint remove both
    // control handles although an end anchor has just one.
    const int i = FindIndex(number);
    if (i >= 0) fHandles.erase(fHandles.begin() + i);
}

void DTEditHandle::MoveHandle(int number, const Point& position, int kind) {
    const int i = FindIndex(number);
    if (i < 0) return;
    fHandles[size_t(i)].position = position;
    fHandles[size_t(i)].kind = kind;
}

int DTEditHandle::FindHandle(const Point& p) const {
    // The reach is cut to a whole number but is at least 1, so a small scale still leaves handles
    // that can be hit.
    long t = long(float(fHandleSize) * fScale);
    if (t == 0) t = 1;
    // Searches from the newest handle back, so a control handle, added after the anchors, wins
    // over an anchor at the same place.
    for (size_t i = fHandles.size(); i-- > 0;) {
        const Point& h = fHandles[i].position;
        if (std::labs(long(h.h) - p.h) <= t && std::labs(long(h.v) - p.v) <= t)
            return fHandles[i].number;
    }
    return -1;
}

bool DTEditHandle::MoveHandle(int number, const Point& position, bool constrain, bool toggle) {
    const int i = FindIndex(number);
    if (i < 0) return false;
    // This reference points into the list that MoveHandlePriv rebuilds, so it must not be used
    // after that call.
    const Point& h = fHandles[size_t(i)].position;
    if (h.h == position.h && h.v == position.v) return false;
    return MoveHandlePriv(number, position, constrain, toggle);
}

// ---------------------------------------------------------------------------------------------
// The path

DTCurveTransformation::DTCurveTransformation() {
    SetRotationAngle(0);
    ResetCurve();
}

DTCurveTransformation::~DTCurveTransformation() { delete fSampling; }

bool DTCurveTransformation::ResetCurve() {
    // The fresh path starts where the text stands.
    const Vector2D at = fDisplayed.start;
    fBase.start = at;
    fBase.segments.assign(1, DTBezier{at + Vector2D(70, -70), at + Vector2D(130, -70), at + Vector2D(200, 0), 0,
                                      kBezierCreated});
    fAngle = 0;
    RotateCurve();
    return true;
}

void DTCurveTransformation::RotateCurve() {
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    // Starts again from the unturned path each time, so rounding errors do not add up over many
    // turns. With a quarter turn an offset of (10, 0) from the start becomes (0, -10); the start
    // itself stays put.
    fDisplayed = fBase;
    const Vector2D B = fBase.start;
    for (long j = 3 * fBase.Count(); j >= 0; --j) {
        const Vector2D d = fBase.Point(j) - B;
        fDisplayed.Point(j) = B + Vector2D(d.x * c + d.y * s, d.y * c - d.x * s);
    }
    RebuildCurve();
}

bool DTCurveTransformation::RotateCurve(double delta) {
    double a = double(fAngle) + delta;
    // Brings the angle back into 0 to one full turn with a single step, which is enough for a
    // delta shorter than a turn when fAngle is in that range: 6 + 1 becomes about 0.717, and 0 -
    // 0.5 about 5.783.
    if (a >= 0 && a >= double(kTwoPi)) a -= double(kTwoPi);
    if (a < 0) a += double(kTwoPi);
    const float angle = float(a);
    // Compared after narrowing to float, so a delta too small to change the stored angle causes no
    // rebuild.
    if (angle == fAngle) return false;
    fAngle = angle;
    RotateCurve();
    return true;
}

bool DTCurveTransformation::ResetCurveRotation() {
    if (fAngle == 0) return false;
    fAngle = 0;
    RotateCurve();
    return true;
}

void DTCurveTransformation::SetRotationAngle(float degrees) {
    // This turns the direction used for heights in mode 1, not the path: 0 degrees gives (0, 1)
    // and 90 gives nearly (1, 0).
    const float r = degrees * 6.283f / 360.0f;
    fGlyphDirection = {std::sin(r), std::cos(r)};
}

void DTCurveTransformation::SetJustification(UInt8 j) {
    // The value is a fraction of the path's length, which Transform multiplies out: start, middle
    // or end.
    fTextPos = j == 0 ? 0.0f : j == 1 ? 0.5f : 1.0f;
}

bool DTCurveTransformation::SetTextPos(float position) {
    if (position == fTextPos) return false;
    fTextPos = position;
    return true;
}

bool DTCurveTransformation::SetCurveMode(CurveToolItems mode) {
    if (mode == fMode) return false;
    fMode = mode;
    return true;
}

bool DTCurveTransformation::ToggleDrawHandle(bool on) {
    if (UInt8(on) == fDrawHandles) return false;
    fDrawHandles = on;
    return true;
}

void DTCurveTransformation::MoveBezier(const Vector2D& p) {
    const Vector2D d = p - fDisplayed.start;
    if (d.x == 0 && d.y == 0) return;
    fDisplayed.start = p;
    for (DTBezier& b : fDisplayed.segments) b.c1 += d, b.c2 += d, b.end += d;
    // The unturned path goes along, so that turning it later does not take it back.
    fBase.start += d;
    for (DTBezier& b : fBase.segments) b.c1 += d, b.c2 += d, b.end += d;
    // A shift leaves lengths, tangents and sample indices valid, so the samples are moved along
    // instead of being computed again.
    if (fSampling)
        for (Vector2D& q : fSampling->points) q += d;
    RebuildHandleList();
}

void DTCurveTransformation::Transform(const Vector2D& point, Vector2D& out,
                                      const Vector2D& base) const {
    const long n = fSampling ? fSampling->Count() : 1;
    if (fMode == 0 || n <= 1) {
        out = point + fDisplayed.start;
        return;
    }
    const std::vector<float>& L = fSampling->lengths;
    const std::vector<Vector2D>& P = fSampling->points;
    const std::vector<Vector2D>& T = fSampling->tangents;
    // In mode 2 the base alone is looked up on the path and the point keeps its offset from it, so
    // points sharing a base move rigidly. In the other modes each point is looked up by itself and
    // shapes bend with the path.
    const Vector2D uv = fMode == 2 ? base : point;
    const float s = fTextPos * L[size_t(n - 1)] + uv.x;
    long i0 = 0, i1 = 0;
    float w0 = 1, t = 0;
    // Before the start both indices stay 0 with full weight on the first sample, so the text runs
    // on straight along the first tangent. Past the end the last sample does the same.
    if (s < 0) {
    } else if (s >= L[size_t(n - 1)]) {
        i0 = i1 = n - 1;
    } else if (std::isfinite(s)) {
        long lo = 0, hi = n - 1;
        // Finds the last sample whose length is not above s. Rounding mid up makes lo = mid always
        // advance. With lengths 1, 11, 31 and s = 16 it ends at lo = 1; the span is 20, so t =
        // 0.25 and w0 = 0.75.
        while (hi > lo) {
            const long mid = (lo + hi + 1) / 2;
            if (L[size_t(mid)] > s) {
                hi = mid - 1;
            } else {
                lo = mid;
                if (L[size_t(mid)] == s) hi = mid;
            }
        }
        i0 = lo, i1 = std::min(lo + 1, n - 1);
        const float span = L[size_t(i1)] - L[size_t(i0)];
        t = span > 0 ? (s - L[size_t(i0)]) / span : 0;
        w0 = 1 - t;
    }
    // Each of the two samples is extended along its own tangent to s and the results are blended,
    // so the line curves between samples and passes through them exactly.
    out = w0 * (P[size_t(i0)] + T[size_t(i0)] * (s - L[size_t(i0)])) +
          t * (P[size_t(i1)] + T[size_t(i1)] * (s - L[size_t(i1)]));
    const Vector2D tan = w0 * T[size_t(i0)] + t * T[size_t(i1)];
    // A quarter turn of the tangent: (1, 0) gives (0, 1), so on a level path a height in y stays a
    // height in y.
    const Vector2D normal(-tan.y, tan.x);
    if (fMode == 1) out += uv.y * fGlyphDirection;
    else out += uv.y * normal;
    if (fMode == 2) {
        const Vector2D d = point - base;
        out += d.x * tan + d.y * normal;
    }
}

void DTCurveTransformation::RebuildCurve() {
    delete fSampling;
    // Sampling also writes lastSample into the segments of fDisplayed, so the samples and these
    // indices belong together. Curves are split to within half a unit.
    fSampling = new DTCurveSegment(fDisplayed, 0.5f);
    RebuildHandleList();
}

bool DTCurveTransformation::Clone(const DTCurveTransformation& other) {
    fAngle = other.fAngle;
    fBase = other.fBase;
    // RotateCurve sets the path down at fBase.start; MoveBezier then carries it to where the other
    // path is shown, as the two places can differ after the start was dragged on a turned path.
    RotateCurve();
    MoveBezier(other.fDisplayed.start);
    fSelected = other.fSelected;
    fMode = other.fMode;
    fDrawHandles = other.fDrawHandles;
    fText = other.fText;
    fTextPos = other.fTextPos;
    fGlyphDirection = other.fGlyphDirection;
    return true;
}

// Writes 12 bytes and then 28 for each segment, which the caller's buffer must hold. Points are
// stored relative to the start, so the place of the path is not kept.
void DTCurveTransformation::PackData(char*& cursor) const {
    WriteBE32(cursor, UInt32(fBase.Count()));
    WriteFloat(cursor, fAngle);
    WriteFloat(cursor, fTextPos);
    const Vector2D S = fBase.start;
    for (const DTBezier& b : fBase.segments) {
        for (const Vector2D& v : {b.c1, b.c2, b.end}) {
            WriteFloat(cursor, v.x - S.x);
            WriteFloat(cursor, v.y - S.y);
        }
        // The kind is widened with its sign, so FF becomes FFFFFFFF; reading keeps just the low
        // byte and gets the same kind back.
        WriteBE32(cursor, UInt32(SInt32(SInt8(b.kind))));
    }
}

bool DTCurveTransformation::UnpackData(const char*& cursor, long remaining, bool nativeFloats) {
    if (!cursor || remaining < 12) return false;
    const SInt32 n = SInt32(ReadBE32(cursor));
    // Checked in 64 bits before the list is reserved, so a huge count can neither overflow nor
    // allocate. Two segments need 68 bytes.
    if (n < 0 || 12 + 28 * SInt64(n) > SInt64(remaining)) return false;
    const float angle = ReadFloat(cursor + 4, nativeFloats);
    const float position = ReadFloat(cursor + 8, nativeFloats);
    if (!std::isfinite(angle) || !std::isfinite(position)) return false;
    // Collects into a local list, so a value that is not finite leaves the path and the cursor as
    // they were. nativeFloats applies to the floats alone; count and kinds are read big-endian
    // either way.
    std::vector<DTBezier> segments;
    segments.reserve(size_t(n));
    for (SInt32 i = 0; i < n; ++i) {
        const char* p = cursor + 12 + 28 * SInt64(i);
        float v[6];
        for (int k = 0; k < 6; ++k) {
            v[k] = ReadFloat(p + 4 * k, nativeFloats);
            if (!std::isfinite(v[k])) return false;
        }
        segments.push_back(DTBezier{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, 0,
                                    UInt8(ReadBE32(p + 24) & 0xFF)});
    }
    fBase.segments.swap(segments);
    fBase.start = {0, 0};
    fAngle = angle;
    fTextPos = position;
    cursor += 12 + 28 * SInt64(n);
    RotateCurve();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing

void DTCurveTransformation::WriteBack(long j) {
    if (j > 0) {
        // Keeps the rule that offsets from the start are the same in both copies once the turn is
        // undone.
        fBase.Point(j) = fBase.start + Unturn(fDisplayed.Point(j) - fDisplayed.start, fAngle);
    } else if (fBase.Count() > 0) {
        // The start cannot be measured from itself, so c1 serves as the fixed point. The other
        // base points then stay right relative to the new start without being rewritten.
        fBase.start = fBase.segments[0].c1 +
                      Unturn(fDisplayed.start - fDisplayed.segments[0].c1, fAngle);
    }
}

void DTCurveTransformation::InsertSegment(long k, const DTBezier& displayed) {
    fDisplayed.segments.insert(fDisplayed.segments.begin() + k, displayed);
    // fBase gets turned coordinates for the moment; the caller must follow with WriteBack for the
    // points of the new segment.
    fBase.segments.insert(fBase.segments.begin() + k, displayed);
}

void DTCurveTransformation::EraseSegment(long k) {
    fDisplayed.segments.erase(fDisplayed.segments.begin() + k);
    fBase.segments.erase(fBase.segments.begin() + k);
}

void DTCurveTransformation::RebuildHandleList() {
    const int remembered = fSelected;
    ClearHandles();
    // The selection is cleared first because SelectBezierPoint returns at once for the number
    // already selected and would add no control handles. A remembered number beyond the last
    // anchor leaves nothing selected.
    fSelected = -1;
    AddHandle(0, ToPoint(fDisplayed.start), 0);
    for (long k = 0; k < fDisplayed.Count(); ++k)
        AddHandle(int(k + 1), ToPoint(fDisplayed.segments[size_t(k)].end), 0);
    SelectBezierPoint(remembered);
}

bool DTCurveTransformation::SelectBezierPoint(int k) {
    const long n = fDisplayed.Count();
    if (k < 0) k = -1;
    if (k == fSelected || k > n) return false;
    // Anchors have the numbers 0 to n, so n+1 is the control point before the selected anchor and
    // n+2 the one after it. With n = 3 and anchor 1 selected, handle 4 is c2 of segment 0 and
    // handle 5 is c1 of segment 1. The count must be the one the old handles were numbered with.
    if (fSelected >= 0) {
        RemoveHandle(int(n + 1));
        RemoveHandle(int(n + 2));
    }
    fSelected = k;
    if (k >= 0) {
        if (k > 0) AddHandle(int(n + 1), ToPoint(fDisplayed.segments[size_t(k - 1)].c2), 0);
        if (k < n) AddHandle(int(n + 2), ToPoint(fDisplayed.segments[size_t(k)].c1), 0);
    }
    return true;
}

bool DTCurveTransformation::MoveHandlePriv(int number, const Point& position, bool constrain,
                                           bool toggle) {
    const Vector2D p = FromPoint(position);
    const long n = fDisplayed.Count();
    if (number > n) {
        const long k = number - n, s = fSelected;
        if (s < 0 || n == 0) return false;
        if (s == 0) {
            fDisplayed.segments[0].c1 = p;
            WriteBack(1);
        } else if (s == n) {
            fDisplayed.segments[size_t(n - 1)].c2 = p;
            WriteBack(3 * n - 1);
        } else {
            // A ends at the selected anchor and B leaves it. For s = 2 the anchor is point 6, with
            // its control points at 5 and 7.
            DTBezier& A = fDisplayed.segments[size_t(s - 1)];
            DTBezier& B = fDisplayed.segments[size_t(s)];
            const Vector2D Q = A.end;
            Vector2D& target = k == 1 ? A.c2 : B.c1;
            Vector2D& other = k == 1 ? B.c1 : A.c2;
            const long targetIndex = k == 1 ? 3 * s - 1 : 3 * s + 1;
            const long otherIndex = k == 1 ? 3 * s + 1 : 3 * s - 1;
            // Done before the test for smooth, so the new kind already governs this move.
            if (toggle) {
                A.kind = A.kind == kBezierSmooth ? kBezierCorner : kBezierSmooth;
                fBase.segments[size_t(s - 1)].kind = A.kind;
            }
            // A smooth anchor keeps its control points on one line through Q. With Q at (0, 0), p
            // at (3, 4) and the other arm 10 long, the other goes to (-6, -8), or to (-3, -4) when
            // constrained. A target lying on Q gives no direction, so the other then stays unless
            // constrained.
            if (A.kind == kBezierSmooth) {
                const Vector2D v = p - Q;
                const float len = v.GetNorm();
                if (constrain) other = Q - v;
                else if (len > 1.0e-10f) other = Q - v * ((other - Q).GetNorm() / len);
                WriteBack(otherIndex);
            }
            target = p;
            WriteBack(targetIndex);
        }
    } else {
        // MoveBezier has already shifted the samples and renewed the handles, so no rebuild is
        // needed.
        if (number == 0 && fWholeText) {
            MoveBezier(p);
            return true;
        }
        Vector2D& anchor = fDisplayed.Point(3L * number);
        const Vector2D d = p - anchor;
        anchor = p;
        // Must run before c1 is moved: for the start, WriteBack measures from c1 and needs its old
        // value in both copies. The control points then follow by the same d, which keeps the
        // shape around the anchor.
        WriteBack(3L * number);
        if (number > 0) {
            fDisplayed.segments[size_t(number - 1)].c2 += d;
            WriteBack(3L * number - 1);
        }
        if (number < n) {
            fDisplayed.segments[size_t(number)].c1 += d;
            WriteBack(3L * number + 1);
        }
    }
    RebuildCurve();
    return true;
}

int DTCurveTransformation::AddBezierPoint(const Point& point) {
    if (FindHandle(point) >= 0) return -1;
    const Vector2D v = FromPoint(point);
    const long n = fDisplayed.Count();
    long hit = -1;
    // A click counts as on the path when it is less than 4 units to the side of a sample's tangent
    // and within that chord's length. The closest one wins, the earlier on a tie.
    float best = 4.0f, arc = 0;
    const long m = fSampling ? fSampling->Count() : 0;
    for (long i = 0; i + 1 < m; ++i) {
        const Vector2D d = v - fSampling->points[size_t(i)];
        const Vector2D& T = fSampling->tangents[size_t(i)];
        const float along = Dot(d, T), across = std::fabs(Determinant(d, T));
        const float Li = fSampling->lengths[size_t(i)];
        if (across < best && along >= 0 && fSampling->lengths[size_t(i + 1)] >= along + Li)
            hit = i, arc = along + Li, best = across;
    }
    long anchor;
    if (hit < 0) {
        DTBezier b{{}, {}, v, 0, kBezierSmooth};
        if (n > 0) {
            const DTBezier& last = fDisplayed.segments[size_t(n - 1)];
            // Mirrors the last control point through the end so the path goes on without a kink:
            // end (200, 0) and c2 (130, -70) give c1 (270, 70).
            b.c1 = 2.0f * last.end - last.c2;
            b.c2 = (b.c1 + v) / 2;
        } else {
            const Vector2D S = fDisplayed.start;
            // Control points at one and two thirds make the first segment a straight line.
            b.c1 = (2.0f / 3.0f) * S + (1.0f / 3.0f) * v;
            b.c2 = (1.0f / 3.0f) * S + (2.0f / 3.0f) * v;
        }
        InsertSegment(n, b);
        for (long j = 3 * n + 1; j <= 3 * n + 3; ++j) WriteBack(j);
        anchor = n + 1;
    } else {
        long k = 0;
        // Chord i runs from sample i to i + 1, so it belongs to the first segment whose last
        // sample lies beyond i. With last samples 8 and 20, chord 8 is in segment 1.
        for (long i = 0; i < n; ++i)
            if (fDisplayed.segments[size_t(i)].lastSample > hit) {
                k = i;
                break;
            }
        const Vector2D P0 = k > 0 ? fDisplayed.segments[size_t(k - 1)].end : fDisplayed.start;
        const long i0 = k > 0 ? fDisplayed.segments[size_t(k - 1)].lastSample : 0;
        DTBezier& seg = fDisplayed.segments[size_t(k)];
        const float L0 = fSampling->lengths[size_t(i0)];
        const float span = fSampling->lengths[size_t(seg.lastSample)] - L0;
        // The share of the segment's length stands in for the curve parameter. The new anchor may
        // therefore lie a little away from the click, but the split below keeps the shape for
        // whatever t is used.
        const float t = span > 0 ? (arc - L0) / span : 0.5f, u = 1 - t;
        const Vector2D q0 = u * P0 + t * seg.c1, q1 = u * seg.c1 + t * seg.c2,
                       q2 = u * seg.c2 + t * seg.end;
        const Vector2D r0 = u * q0 + t * q1, r1 = u * q1 + t * q2, mid = u * r0 + t * r1;
        // seg refers into the vector and is invalid after the insertion, so it is changed first.
        // It keeps its end and kind as the second half, while the first half goes in before it.
        seg.c1 = r1;
        seg.c2 = q2;
        InsertSegment(k, DTBezier{q0, r0, mid, 0, kBezierSmooth});
        // Five points changed: three of the new segment and both control points of the second
        // half. Its end, point 3k+6, did not move.
        for (long j = 3 * k + 1; j <= 3 * k + 5; ++j) WriteBack(j);
        anchor = k + 1;
    }
    RebuildCurve();
    return int(anchor);
}

bool DTCurveTransformation::RemoveBezierPoint(int k) {
    const long n = fDisplayed.Count();
    if (n == 0 || k < 0 || k > n) return false;
    // Deselecting comes before the erasure, while the count still matches the numbers of the
    // control handles.
    if (k == fSelected) SelectBezierPoint(-1);
    if (k == 0) {
        fDisplayed.start = fDisplayed.segments[0].end;
        fBase.start = fBase.segments[0].end;
        EraseSegment(0);
    } else if (k < n) {
        // Joins the two segments at the anchor into one that leaves with the first's c1 and
        // arrives with the second's c2. Keeping the later segment preserves the kind of the next
        // anchor.
        fDisplayed.segments[size_t(k)].c1 = fDisplayed.segments[size_t(k - 1)].c1;
        fBase.segments[size_t(k)].c1 = fBase.segments[size_t(k - 1)].c1;
        EraseSegment(k - 1);
    } else {
        // The anchor before becomes the end of the path and is marked smooth; with k = 1 just the
        // start remains.
        if (k > 1) {
            fDisplayed.segments[size_t(k - 2)].kind = kBezierSmooth;
            fBase.segments[size_t(k - 2)].kind = kBezierSmooth;
        }
        EraseSegment(k - 1);
    }
    RebuildCurve();
    return true;
}

EBezierType DTCurveTransformation::GetSelectedBezierKind() const {
    if (fSelected < 0) return kBezierCreated;
    if (fSelected == 0) return kBezierSmooth;
    // The kind of an anchor is kept in the segment that ends there, so anchor s is found at s - 1
    // and the start has none of its own.
    return EBezierType(fDisplayed.segments[size_t(fSelected - 1)].kind);
}

bool DTCurveTransformation::SetSelectedBezierKind(EBezierType kind) {
    const long n = fDisplayed.Count(), s = fSelected;
    // Only anchors between two segments can change kind, which is also what makes both A and B
    // exist below.
    if (s <= 0 || s >= n || fDisplayed.segments[size_t(s - 1)].kind == kind) return false;
    DTBezier& A = fDisplayed.segments[size_t(s - 1)];
    DTBezier& B = fDisplayed.segments[size_t(s)];
    A.kind = kind;
    fBase.segments[size_t(s - 1)].kind = kind;
    if (kind == kBezierSmooth) {
        // Lines the arms up along the direction between the control points, each keeping its
        // length. Around Q = (0, 0), c1 at (10, 0) and c2 at (0, 10) move to about (7.07, -7.07)
        // and (-7.07, 7.07).
        const Vector2D Q = A.end, u = B.c1 - Q, w = A.c2 - Q, dir = u - w;
        const float len = dir.GetNorm();
        if (len >= 1.0e-10f) {
            const Vector2D unit = dir / len;
            B.c1 = Q + unit * u.GetNorm();
            A.c2 = Q - unit * w.GetNorm();
        } else {
            // Both control points lie at the same place, so there is no direction between them;
            // the arms are opened at right angles to the old one instead.
            const Vector2D e(u.y, -u.x);
            B.c1 = Q + e;
            A.c2 = Q - e;
        }
        WriteBack(3 * s + 1);
        WriteBack(3 * s - 1);
        RebuildCurve();
    }
    return true;
}

namespace {

// The squares of the handles: anchors 2 and control points 1 screen pixel wide each side.
template <class F>
void ForEachSquare(const DTCurve& c, long s, float g, F f) {
    const long n = c.Count();
    // Dividing by the scale keeps the squares the same size on screen: at g = 4 an anchor reaches
    // 0.5 path units. The caller must make sure that g is above 0.
    const float anchor = 2 / g, control = 1 / g;
    Vector2D from = c.start;
    for (long k = 0; k < n; ++k) {
        const DTBezier& b = c.segments[size_t(k)];
        f(from, anchor, kBezierHandle);
        if (s == k) f(b.c1, control, kBezierHandleCPout);
        if (s == k + 1) f(b.c2, control, kBezierHandleCPout);
        from = b.end;
    }
    f(from, anchor, kBezierHandle);
}

}  // namespace

bool DTCurveTransformation::RenderBezierIntoPicture(CPicture* picture, const CRect& area,
                                                    const DTAffine2D& view) {
    if (!picture || fMode == 0) return true;
    // The lines go into the area's own part of the picture, as the quadrilaterals do.
    CRect frame(0, 0, picture->Height(), picture->Width()), sub = area;
    sub.left = std::max<SInt32>(sub.left, 0), sub.top = std::max<SInt32>(sub.top, 0);
    sub.right = std::min<SInt32>(sub.right, frame.right);
    sub.bottom = std::min<SInt32>(sub.bottom, frame.bottom);
    if (sub.right <= sub.left || sub.bottom <= sub.top) return true;
    CPicture slice;
    picture->SubSlice(&frame, &sub, &slice);
    CRect clip(0, 0, sub.bottom - sub.top, sub.right - sub.left);
    CAALine line;
    line.SetContext(&slice, &clip);
    DTAffine2D t = view;
    // The slice has its own origin at the corner of sub, so the lines need the view shifted by
    // that corner. The squares further down are drawn into the whole picture and use the view as
    // given.
    t.Translate(Vector2D(float(-sub.left), float(-sub.top)));
    auto draw = [&](Vector2D a, Vector2D b, UInt32 colour) {
        t.Transform(a);
        t.Transform(b);
        line.LineTo(a.x, a.y, b.x, b.y, 65536.0f, colour);
    };
    if (fSampling)
        for (long i = 0; i + 1 < fSampling->Count(); ++i)
            draw(fSampling->points[size_t(i)], fSampling->points[size_t(i + 1)], kBezierColor);
    const long n = fDisplayed.Count(), s = fSelected;
    if (s >= 0) {
        const Vector2D Q = fDisplayed.Point(3 * s);
        if (s > 0) draw(fDisplayed.segments[size_t(s - 1)].c2, Q, kBezierLineColor);
        if (s < n) draw(Q, fDisplayed.segments[size_t(s)].c1, kBezierLineColor);
    }
    const float g = t.GetScale();
    // Written as a negation so that a scale that is not a number also stops here, before the
    // squares divide by it.
    if (!(g > 0) || !std::isfinite(g)) return true;
    CScanConverterBase* converter = init_dtrender_shape();
    ForEachSquare(fDisplayed, s, g, [&](const Vector2D& c, float h, UInt32 colour) {
        const Vector2D tl(c.x - h, c.y - h), tr(c.x + h, c.y - h), br(c.x + h, c.y + h),
            bl(c.x - h, c.y + h);
        DTBounds box;
        box.Nullify();
        for (const Vector2D& v : {tl, br}) box.AddPoint(v);
        CPixel pixel;
        pixel.Put(colour);
        DTRenderQuadrilateralIntoPicture(converter, &box, &tl, &tr, &br, &bl, pixel, 1.0f, 0, &view,
                                         picture, &sub);
    });
    return true;
}

void DTCurveTransformation::BezierPictureBounds(DTBounds& out, float g) const {
    out.Nullify();
    if (fMode == 0 || !(g > 0)) return;
    if (fSampling)
        for (const Vector2D& p : fSampling->points) out.AddPoint(p);
    const long n = fDisplayed.Count(), s = fSelected;
    if (s > 0) {
        out.AddPoint(fDisplayed.segments[size_t(s - 1)].c2);
        out.AddPoint(fDisplayed.segments[size_t(s - 1)].end);
    }
    if (s >= 0 && s < n) {
        out.AddPoint(s == 0 ? fDisplayed.start : fDisplayed.segments[size_t(s - 1)].end);
        out.AddPoint(fDisplayed.segments[size_t(s)].c1);
    }
    // The negative inset widens the box by one screen pixel for the lines. The squares come
    // afterwards because they bring their own width.
    out.Inset(-1 / g, -1 / g);
    ForEachSquare(fDisplayed, s, g, [&](const Vector2D& c, float h, UInt32) {
        out.AddPoint(Vector2D(c.x - h, c.y - h));
        out.AddPoint(Vector2D(c.x + h, c.y + h));
    });
}

void DTCurveTransformation::ComputeBezierBounds(DTBounds& out) const {
    out.Nullify();
    if (fMode == 0) return;
    // A Bezier curve stays inside the hull of its control points, so these points bound it without
    // any samples. Mode 0 leaves the box null.
    out.AddPoint(fDisplayed.start);
    for (const DTBezier& b : fDisplayed.segments)
        for (const Vector2D& v : {b.c1, b.c2, b.end}) out.AddPoint(v);
    out.Inset(-10.0f, -10.0f);
}
