/*
 * Collects directed edges into one bucket per starting row, then sweeps the rows from top to
 * bottom with a list of active edges. The order is StartRender, AddEdge for each edge, then
 * Render; Render consumes the edges, so another picture begins with StartRender again. For each
 * row, ProduceRow adds edge pieces and spans into mCoverage, ApplyRule turns the sums into
 * coverage, and the span callback receives the touched range. Only that range is cleared
 * afterwards, so whatever writes coverage must report it through Touch.
 */
#include "editing/shapes/raster/CScanConverter.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <new>

#include "core/FixedMath.h"
#include "core/KVUtils.h"

CScanConverterBase* the_scan_converter = nullptr;

namespace {

constexpr SInt32 kUnit = 32768;  // one pixel in 17.15
constexpr int kShift = 15;

SInt32 clamp32(long v) {
    return SInt32(std::clamp<long>(v, long(INT32_MIN), long(INT32_MAX)));
}

bool crossingGreater(void* a, void* b) {
    return (*static_cast<CScanConverter::Segment**>(a))->currentX >
           (*static_cast<CScanConverter::Segment**>(b))->currentX;
}

}  // namespace

CScanConverter* CScanConverter::Create() { return new (std::nothrow) CScanConverter; }

CScanConverter::CScanConverter() = default;

// Widens the range of columns written in this row, cut to the raster. An empty range leaves the
// marks alone, with first at mWidth and end at 0.
void CScanConverter::Touch(SInt32 first, SInt32 end) {
    first = std::max(first, SInt32(0));
    end = std::min(end, mWidth);
    if (first >= end) return;
    mTouchFirst = std::min(mTouchFirst, first);
    mTouchEnd = std::max(mTouchEnd, end);
}

void CScanConverter::ClearTouched() {
    const SInt32 end = std::min(mTouchEnd, SInt32(mCoverage.GetElemCount()));
    for (SInt32 c = std::max(mTouchFirst, SInt32(0)); c < end; ++c) mCoverage[UInt32(c)] = 0;
    mTouchFirst = mWidth;
    mTouchEnd = 0;
}

void CScanConverter::EmptyBuckets() {
    const SInt32 end = std::min(mEndRow, SInt32(mBuckets.GetElemCount()));
    for (SInt32 r = std::max(mFirstRow, SInt32(0)); r < end; ++r)
        mBuckets[UInt32(r)] = {kNone, 0};
}

// Leftovers are removed under the old row and touch limits before the arrays are resized. Kept
// buckets and columns are therefore already empty, and only newly grown elements need setting.
bool CScanConverter::StartRender(bool nonZero, long width, long height) {
    assert(!mInCallback && "a render started inside another render's callback");
    if (mInCallback || width < 0 || height < 0 || width > 32767 || height > 32767) return false;
    // A render abandoned after its edges were added must not leave them in the buckets.
    if (mPending) EmptyBuckets();
    mPending = false;
    ClearTouched();
    const UInt32 oldBuckets = mBuckets.GetElemCount();
    if (!mBuckets.SetElemCount(UInt32(height))) return false;
    for (UInt32 r = oldBuckets; r < UInt32(height); ++r) mBuckets[r] = {kNone, 0};
    const UInt32 oldColumns = mCoverage.GetElemCount();
    if (!mCoverage.SetElemCount(UInt32(width))) return false;
    for (UInt32 c = oldColumns; c < UInt32(width); ++c) mCoverage[c] = 0;
    mWidth = SInt32(width);
    mHeight = SInt32(height);
    mTouchFirst = mWidth;
    mTouchEnd = 0;
    mFirstRow = INT32_MAX;
    mEndRow = INT32_MIN;
    mSegments.SetElemCount(0);
    mNonZero = nonZero;
    return true;
}

bool CScanConverter::AddEdge(long x0, long y0, long x1, long y1) {
    assert(!mInCallback && "an edge added inside a render's callback");
    if (mInCallback) return false;
    // Halving turns 16.16 into 17.15 and leaves room for the difference of two coordinates to stay
    // below 2^31.
    SInt32 ax = clamp32(x0) >> 1, ay = clamp32(y0) >> 1;
    SInt32 bx = clamp32(x1) >> 1, by = clamp32(y1) >> 1;
    UInt16 direction = 1;
    if (by < ay) {
        std::swap(ax, bx);
        std::swap(ay, by);
        direction = 0;
    }
    // An edge that ends exactly on a row boundary has the row below as its last row. ProduceRow
    // relies on this when it counts crossings.
    const SInt32 firstRow = ay >> kShift, lastRow = by >> kShift;
    if (lastRow < 0 || firstRow >= mHeight) return false;
    // Indices must stay below kNone, which marks the end of a list.
    if (mSegments.GetElemCount() >= kNone) return false;
    // An edge from above the raster is filed under row 0, while firstRow stays negative so that it
    // is taken as crossing that row and not as beginning in it.
    const SInt32 row = std::max(firstRow, SInt32(0));
    const SInt64 dx = SInt64(bx) - ax, dy = SInt64(by) - ay;
    Segment s;
    s.firstRow = firstRow;
    s.lastRow = lastRow;
    s.direction = direction;
    s.rowState = 0;
    s.topX = ax;
    s.topY = ay;
    s.bottomX = bx;
    s.bottomY = by;
    // One row is 2^15 units and x carries 16 more fraction bits, hence 2^31. An edge with dx = dy
    // gets 2^31, one pixel per row.
    s.xStep = dy ? (dx * (SInt64(1) << 31)) / dy : 0;
    s.yStep = dx ? (dy * 65536) / dx : 0;
    // The line is extended up to the top of its starting row, even if the edge begins lower, so
    // that adding xStep gives the exit at the bottom. The product can pass 64 bits, hence the
    // wider type.
    s.currentX = SInt64(ax) * 65536;
    if (dy)
        s.currentX += SInt64(__int128(dx) * ((SInt64(row) << kShift) - ay) * 65536 / dy);
    const UInt32 index = mSegments.GetElemCount();
    Bucket& b = mBuckets[UInt32(row)];
    s.link = b.head;
    if (!mSegments.AddElem(s)) return false;
    b.head = index;
    b.events = 1;
    // The row where the edge ends must be marked too, or ProduceRow would neither cut the piece
    // there nor drop the edge.
    if (lastRow < mHeight) mBuckets[UInt32(lastRow)].events = 1;
    mFirstRow = std::min(mFirstRow, row);
    mEndRow = std::max(mEndRow, std::min(mHeight, lastRow + 1));
    mPending = true;
    return true;
}

bool CScanConverter::AddEdge(float x0, float y0, float x1, float y1) {
    for (float v : {x0, y0, x1, y1})
        if (!std::isfinite(v)) return false;
    // Far beyond any raster, but inside what 16.16 holds.
    auto fixed = [](float v) { return long(DoubleToFixed(std::clamp(v, -32767.0f, 32767.0f))); };
    return AddEdge(fixed(x0), fixed(y0), fixed(x1), fixed(y1));
}

void CScanConverter::AccountPiece(const Segment& s, SInt64 px, SInt64 py, SInt64 qx, SInt64 qy,
                                  SInt64 rowBottom) {
    // A vertical piece encloses no area with the vertical through its entry point.
    if (px == qx) return;
    // The signed area between the vertical through the entry point and the piece, down to
    // the row's bottom: positive when the piece runs right, and added for a downward edge.
    const bool negative = (qx < px) != (s.direction == 0);
    SInt64 xa = px, ya = py, xb = qx, yb = qy;
    if (xb < xa) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    const SInt64 yLow = std::min(ya, yb), yHigh = std::max(ya, yb);
    // Interpolates y at a column border; the ends are returned exactly, and the clamp keeps
    // rounding from leaving the piece.
    auto yAt = [&](SInt64 x) {
        if (x == xa) return ya;
        if (x == xb) return yb;
        const SInt64 y = ya + (((x - xa) * s.yStep) >> 16);
        return std::clamp(y, yLow, yHigh);
    };
    const SInt64 first = std::max<SInt64>(xa >> kShift, 0);
    // Taking one off xb keeps a piece that ends on a column border out of the next column.
    const SInt64 last = std::min<SInt64>((xb - 1) >> kShift, mWidth - 1);
    if (first > last) return;
    SInt64 l = std::max(xa, first << kShift);
    SInt64 yl = yAt(l);
    for (SInt64 c = first; c <= last; ++c) {
        const SInt64 r = std::min(xb, (c + 1) << kShift);
        const SInt64 yr = yAt(r);
        // Width times twice the mean height: a full pixel is 2^15 * 2^16, which the shift turns
        // into 2^15, the scale FillSpan uses.
        const SInt64 area = ((r - l) * (2 * rowBottom - yl - yr) + 0x8000) >> 16;
        mCoverage[UInt32(c)] += SInt32(negative ? -area : area);
        l = r;
        yl = yr;
    }
    Touch(SInt32(first), SInt32(last + 1));
}

void CScanConverter::FillSpan(SInt64 left, SInt64 right, int winding) {
    const SInt64 limit = SInt64(mWidth) << kShift;
    left = std::clamp<SInt64>(left, 0, limit);
    right = std::clamp<SInt64>(right, 0, limit);
    if (left >= right || winding == 0) return;
    // Splits the span into two partial end pixels and full ones between. From 1.25 to 3.5 at
    // winding 1, column 1 gets 24576, column 2 gets 32768 and column 3 gets 16384.
    const SInt32 cl = SInt32(left >> kShift), cr = SInt32(right >> kShift);
    const SInt32 fl = SInt32(left & (kUnit - 1)), fr = SInt32(right & (kUnit - 1));
    if (cl == cr) {
        mCoverage[UInt32(cl)] += winding * (fr - fl);
    } else {
        mCoverage[UInt32(cl)] += winding * (kUnit - fl);
        for (SInt32 c = cl + 1; c < cr; ++c) mCoverage[UInt32(c)] += winding * kUnit;
        if (cr < mWidth) mCoverage[UInt32(cr)] += winding * fr;
    }
    Touch(cl, cr + 1);
}

void CScanConverter::FindSpans() {
    const UInt32 n = mCrossings.GetElemCount();
    Segment** c = mCrossings.BaseAddress();
    if (n == 2) {
        if (c[1]->currentX < c[0]->currentX) std::swap(c[0], c[1]);
    } else if (n > 2) {
        quicksort(reinterpret_cast<char*>(c), n, SInt16(sizeof(Segment*)), crossingGreater);
    }
    // Between two crossings the row's top lies at the winding number of every crossing left
    // of it: an upward edge turns it one way, a downward one the other.
    int winding = 0;
    for (UInt32 i = 0; i + 1 < n; ++i) {
        winding += c[i]->direction == 0 ? 1 : -1;
        FillSpan(c[i]->currentX >> 16, c[i + 1]->currentX >> 16, winding);
    }
}

void CScanConverter::ApplyRule() {
    // Each touched pixel holds the mean winding number over its area; the rule makes that
    // a coverage. Where one pixel sees only two neighbouring windings (an edge of one
    // contour), this is exact for any orientation of the contours.
    for (SInt32 c = mTouchFirst; c < mTouchEnd; ++c) {
        SInt32 v = mCoverage[UInt32(c)];
        v = v < 0 ? -v : v;
        if (mNonZero) {
            v = std::min(v, kUnit);
        } else {
            // Folds the winding at every even number: 1.25 is 40960, which becomes 65536 - 40960 =
            // 24576, or 0.75. The doubling below brings the result to 1/65536 units.
            v %= 2 * kUnit;
            if (v > kUnit) v = 2 * kUnit - v;
        }
        mCoverage[UInt32(c)] = 2 * v;
    }
}

void CScanConverter::ProduceRow(void* context, ScanSpanProc span) {
    Bucket& bucket = mBuckets[UInt32(mRow)];
    const bool events = bucket.events != 0;
    if (events && bucket.head != kNone) {
        // Appends the active list to the bucket's chain, so the edges beginning here join it
        // without copying.
        UInt32 tail = bucket.head;
        while (mSegments[tail].link != kNone) tail = mSegments[tail].link;
        mSegments[tail].link = mActive;
        mActive = bucket.head;
    }
    bucket = {kNone, 0};
    ClearTouched();
    mCrossings.SetElemCount(0);

    const SInt64 rowTop = SInt64(mRow) << kShift, rowBottom = rowTop + kUnit;
    for (UInt32 i = mActive; i != kNone; i = mSegments[i].link) {
        Segment& s = mSegments[i];
        s.rowState = events ? UInt16((s.firstRow == mRow ? 1 : 0) | (s.lastRow == mRow ? 2 : 0))
                            : 0;
        // Entry and exit are where the line meets the row's top and bottom; a piece that begins or
        // ends inside the row uses its stored end point instead.
        const SInt64 entryX = s.currentX >> 16, exitX = (s.currentX + s.xStep) >> 16;
        switch (s.rowState) {
            case 0:
                AccountPiece(s, entryX, rowTop, exitX, rowBottom, rowBottom);
                break;
            case 1:
                AccountPiece(s, s.topX, s.topY, exitX, rowBottom, rowBottom);
                break;
            case 2:
                AccountPiece(s, entryX, rowTop, s.bottomX, s.bottomY, rowBottom);
                break;
            default:
                AccountPiece(s, s.topX, s.topY, s.bottomX, s.bottomY, rowBottom);
                break;
        }
        // An edge crosses the top if it begins above this row and ends in it or below. Counting an
        // end on the boundary but not a beginning there makes two edges that meet on it count
        // once.
        if (s.rowState == 0 || s.rowState == 2) mCrossings.AddElem(&s);
    }
    if (mCrossings.GetElemCount() & 1) mCrossings.SetElemCount(mCrossings.GetElemCount() - 1);
    if (mActive != kNone && mCrossings.GetElemCount() > 0) FindSpans();

    if (events) {
        // Unlinks finished edges through a pointer to the link that leads to them, so the head
        // needs no special case.
        UInt32* link = &mActive;
        while (*link != kNone) {
            Segment& s = mSegments[*link];
            if (s.lastRow <= mRow)
                *link = s.link;
            else
                link = &s.link;
        }
    }
    ApplyRule();
    // Must follow FindSpans, which still needs the crossings at this row's top.
    for (UInt32 i = mActive; i != kNone; i = mSegments[i].link)
        mSegments[i].currentX += mSegments[i].xStep;
    if (mTouchFirst < mTouchEnd) {
        mInCallback = true;
        span(context, mRow, mTouchFirst, mTouchEnd - mTouchFirst, mCoverage.Pointer(mTouchFirst));
        mInCallback = false;
    }
    ++mRow;
}

bool CScanConverter::Render(void* context, ScanSpanProc span) {
    assert(!mInCallback && "a render started inside another render's callback");
    if (mInCallback) return false;
    mPending = false;
    // The buckets still hold indices into mSegments, so they are emptied before the segments go.
    if (mSegments.GetElemCount() < 2) {
        EmptyBuckets();
        mSegments.SetElemCount(0);
        return false;
    }
    mActive = kNone;
    for (mRow = mFirstRow; mRow < mEndRow;) ProduceRow(context, span);
    mSegments.SetElemCount(0);
    mActive = kNone;
    return true;
}
