// Turns the platform's outline segments into the outline callbacks of a font request.
#pragma once

#include "core/fonts/KVFont.h"

inline constexpr short kKVCurveCubic = 1;
inline constexpr short kKVCurveQuadratic = 2;

// Quadratic outlines announce a contour with its first segment (move-to gets false); cubic
// ones at once (true), and close back to the first vertex when the contour does not end there.
// The callbacks' results are not looked at.
struct OutlineAdapter {
    KVMoveToProc moveTo;
    KVLineToProc lineTo;
    KVQuadToProc quadTo;
    KVCubicToProc cubicTo;
    KVClosePathProc close;
    void* data;
    short curve;
    bool firstPoint = false;
    TOutlinePoint first = {0, 0}, last = {0, 0};

    void Start() {
        if (!firstPoint) return;
        firstPoint = false;
        if (moveTo) moveTo(first, false, data);
    }
    static OutlineAdapter* A(void* d) { return static_cast<OutlineAdapter*>(d); }

    static long Move(float x, float y, void* d) {
        OutlineAdapter* a = A(d);
        a->first = a->last = TOutlinePoint{x, y};
        if (a->curve == kKVCurveQuadratic) {
            a->firstPoint = true;
        } else if (a->moveTo) {
            a->moveTo(a->first, true, a->data);
        }
        return 0;
    }
    static long Line(float x, float y, void* d) {
        OutlineAdapter* a = A(d);
        a->Start();
        a->last = TOutlinePoint{x, y};
        if (a->lineTo) a->lineTo(a->last, a->data);
        return 0;
    }
    static long Quad(float cx, float cy, float x, float y, void* d) {
        OutlineAdapter* a = A(d);
        a->Start();
        a->last = TOutlinePoint{x, y};
        if (a->quadTo) a->quadTo(TOutlinePoint{cx, cy}, a->last, a->data);
        return 0;
    }
    static long Cubic(float c1x, float c1y, float c2x, float c2y, float x, float y, void* d) {
        OutlineAdapter* a = A(d);
        a->Start();
        a->last = TOutlinePoint{x, y};
        if (a->cubicTo)
            a->cubicTo(TOutlinePoint{c1x, c1y}, TOutlinePoint{c2x, c2y}, a->last, a->data);
        return 0;
    }
    static long Close(void* d) {
        OutlineAdapter* a = A(d);
        if (a->curve == kKVCurveCubic && (a->last.x != a->first.x || a->last.y != a->first.y)) {
            if (a->lineTo) a->lineTo(a->first, a->data);
            a->last = a->first;
        }
        a->firstPoint = false;
        if (a->close) a->close(a->data);
        return 0;
    }
};
