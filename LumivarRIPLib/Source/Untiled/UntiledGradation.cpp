/*
 * Computes the weight of one position in a gradation: a shaped ramp times a blend of weak and
 * strong, scaled to 4096.
 */
#include "LumivarRIPLib/Source/Untiled/UntiledGradation.h"

#include "core/FixedMath.h"

double GradationShape(short kind, double t) {
    switch (kind) {
        case 1:
            return t * t * (3 - 2 * t);
        case 2:
            return t * t;
        case 3:
            return 2 * t - t * t;
        default:
            return t;
    }
}

long GradationWeight(short direction, double weak, double strong, short kind, long position,
                     long extent) {
    double t, o;
    if (direction == 0 || direction == 1) {
        const double s = double(position) / double(extent);
        t = 1 - s;
        o = strong + (weak - strong) * s;
    } else {
        // Counting from position + 1 lets the last position reach full strength, as position 0
        // does above. With extent 4, kind 0, weak 0 and strong 1, position 2 gives 0.75 × 0.75 ×
        // 4096 = 2304.
        const double s = double(position + 1) / double(extent);
        t = s;
        o = weak + (strong - weak) * s;
    }
    return truncInt(GradationShape(kind, t) * o * 4096);
}
