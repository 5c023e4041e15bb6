// The one scan converter of the vector rasteriser: straight directed edges in 16.16 pixels
// become, row by row, the exact area of the filled region inside each pixel, under the
// non-zero winding or the even-odd rule, handed to a span callback.
//
// Inside, coordinates are 17.15. Each row first gathers the mean winding number over each
// pixel: whole-height spans between the crossings of the row's top boundary, each at the
// winding number there, and, per edge piece in the row, the area between the piece and the
// vertical through its entry point, down to the row's bottom, signed by the edge's direction.
// The fill rule then turns that mean into coverage (non-zero: its size up to one; even-odd:
// its distance from the nearest even number), so contours may be given in any orientation.
//
// One converter serves the whole program, on the main thread; a render must not start inside
// the callback of another.
#pragma once

#include "core/KVArray.h"
#include "platform/core/MacTypes.h"

// coverage[i] is the share of pixel (x + i, row) that is filled, in 1/65536 of its area; it may
// stray a little outside 0..65536 and the callback may overwrite it.
typedef void (*ScanSpanProc)(void* context, long row, long x, long count, Fixed* coverage);

class CScanConverterBase {
public:
    virtual bool StartRender(bool nonZero, long width, long height) = 0;
    virtual bool AddEdge(long x0, long y0, long x1, long y1) = 0;
    virtual bool AddEdge(float x0, float y0, float x1, float y1) = 0;
    virtual bool Render(void* context, ScanSpanProc span) = 0;
    virtual ~CScanConverterBase() = default;
};

class CScanConverter : public CScanConverterBase {
public:
    // Null when memory is short.
    static CScanConverter* Create();

    CScanConverter();
    ~CScanConverter() override = default;

    // False when the row or bucket storage cannot grow, when a side is negative or beyond
    // 32767, or inside another render's callback; nothing is rendered then.
    bool StartRender(bool nonZero, long width, long height) override;
    // False, storing nothing, for an edge wholly above row 0 or beginning at or below the last
    // row, when the segment storage cannot grow, or for coordinates that are no number.
    bool AddEdge(long x0, long y0, long x1, long y1) override;
    bool AddEdge(float x0, float y0, float x1, float y1) override;
    // False, without calling span, when fewer than two edges were accepted. Every row with
    // touched pixels is delivered once, top to bottom; every bucket is empty afterwards.
    bool Render(void* context, ScanSpanProc span) override;

    struct Segment {
        UInt32 link;  // next segment of the same bucket, then of the active list
        SInt32 firstRow, lastRow;  // not clamped
        UInt16 direction;  // 1 given top to bottom (horizontal too), 0 bottom to top
        UInt16 rowState;   // 1 begins in the row, 2 ends in it, 3 both, 0 crosses it
        SInt32 topX, topY, bottomX, bottomY;  // 17.15, ordered by y
        // Per row, x in 17.15 with 16 more fraction bits: wide enough for a nearly horizontal
        // edge, whose change of x per row does not fit a 16.16 ratio.
        SInt64 xStep;
        // Per 17.15 unit of x, y with 16 fraction bits; 0 for a vertical edge.
        SInt64 yStep;
        SInt64 currentX;  // where the line meets the top of the current row, as xStep
    };
    struct Bucket {
        UInt32 head;  // first segment beginning in the row
        UInt32 events;  // a segment begins or ends in the row
    };
    static constexpr UInt32 kNone = 0xFFFFFF;

private:
    void ProduceRow(void* context, ScanSpanProc span);
    void AccountPiece(const Segment& s, SInt64 px, SInt64 py, SInt64 qx, SInt64 qy,
                      SInt64 rowBottom);
    void FindSpans();
    void FillSpan(SInt64 left, SInt64 right, int winding);
    void ApplyRule();
    void Touch(SInt32 first, SInt32 end);
    void ClearTouched();
    void EmptyBuckets();

    TKVArray<Segment> mSegments;
    TKVArray<Segment*> mCrossings;  // of the current row, by x once sorted
    TKVArray<Bucket> mBuckets;
    SInt32 mFirstRow = 0, mEndRow = 0, mRow = 0;
    UInt32 mActive = kNone;
    TKVArray<SInt32> mCoverage;
    SInt32 mWidth = 0, mHeight = 0;
    bool mNonZero = true;
    bool mPending = false;  // an edge was accepted and Render has not run yet
    bool mInCallback = false;
    SInt32 mTouchFirst = 1, mTouchEnd = 0;
};

// The converter every renderer and the glyph cache are given, made at start-up.
extern CScanConverterBase* the_scan_converter;
