/*
 * Passes stroke points to a sink and holds back those that continue a straight, steady run.
 * QueueFirst draws its point at once and turns thinning on; QueueNext then holds or draws the
 * later ones. A run's newest point stays held until another breaks the run, so a stroke has to
 * finish with DrawRemaining for its end to be drawn.
 */
#include "tools/stroke/DrawPointProcessor.h"

#include <algorithm>
#include <cmath>

#include "brushes/library/CurrentBrush.h"
#include "tools/stroke/StrokeDrawing.h"

namespace Vexlo::Lumivar::Tools {

namespace {

const DrawPointProcessor::Sink kStrokeDrawing{draw_first_point, draw_next_point};
const DrawPointProcessor::Sink* gSink = &kStrokeDrawing;

bool within_two_percent(SInt32 a, SInt32 b) {
    const float fa = float(a), fb = float(b);
    // For a negative a the bounds swap (-100 gives -98 and -102), hence the min and max below. An
    // a of 0 matches only 0.
    const float low = fa * 0.98f, high = fa * 1.02f;
    return std::min(low, high) <= fb && fb <= std::max(low, high);
}

}  // namespace

void DrawPointProcessor::SetSink(const Sink* sink) { gSink = sink ? sink : &kStrokeDrawing; }

DrawPointProcessor& DrawPointProcessor::Instance() {
    static DrawPointProcessor drawPointProcessor;
    return drawPointProcessor;
}

void DrawPointProcessor::Draw(BrushSavePnt point) {
    mLast = point;
    gSink->next(&point);
}

void DrawPointProcessor::QueueFirst(BrushSavePnt point) {
    // Flushes the earlier stroke's held point before mLast is replaced and the new stroke starts.
    DrawRemaining();
    mLast = point;
    mHolding = false;
    CheckBrush();
    gSink->first(&point);
}

void DrawPointProcessor::QueueNext(BrushSavePnt point) {
    if (mEnabled)
        ProcessNextPoint(point);
    else
        Draw(point);
}

void DrawPointProcessor::ProcessNextPoint(const BrushSavePnt& p) {
    if (!mHolding) {
        if (CheckTabletParams(mLast, p)) {
            mRunStart = mHeld = p;
            mHolding = true;
        } else {
            Draw(p);
        }
        return;
    }
    // Comparing with the last drawn point and the run's start, not just the newest point, keeps
    // many small changes from adding up unnoticed.
    if (CheckLine(mLast, mRunStart, p) && CheckLine(mLast, mHeld, p) &&
        CheckTabletParams(mLast, p)) {
        mHeld = p;
        return;
    }
    Draw(mHeld);
    mRunStart = mHeld = p;
}

void DrawPointProcessor::DrawRemaining() {
    if (!mHolding) return;
    mHolding = false;
    Draw(mHeld);
}

bool DrawPointProcessor::CheckLine(const BrushSavePnt& a, const BrushSavePnt& b,
                                   const BrushSavePnt& c) {
    const double k = 1.0 / 65536.0;
    const double ux = (b.h - double(a.h)) * k, uy = (b.v - double(a.v)) * k;
    const double vx = (c.h - double(b.h)) * k, vy = (c.v - double(b.v)) * k;
    const double angle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (std::fabs(angle) > 0.031847) return false;
    // A radius of 10 counts as 25. The boost multiplies the squared limit, so a boost of 4 doubles
    // that reach to 50.
    const double L = std::min(std::max(double(bdef.radius), 25.0), 100.0);
    return vx * vx + vy * vy <= L * L * double(bdef.boost);
}

bool DrawPointProcessor::CheckTabletParams(const BrushSavePnt& a, const BrushSavePnt& b) {
    return within_two_percent(a.pressure, b.pressure) && within_two_percent(a.tilt, b.tilt) &&
           within_two_percent(a.bearing, b.bearing) && within_two_percent(a.wheel, b.wheel) &&
           within_two_percent(a.rotation, b.rotation);
}

}  // namespace Vexlo::Lumivar::Tools
