// Records outline callbacks as short text: "M x,y f", "L x,y", "Q x,y", "C x,y", "Z".
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "core/fonts/KVFont.h"

// Stores each outline callback as a string, in call order, so a test can compare a whole path with
// a literal list. The static functions get their log back from the void* argument, so that pointer
// must be the address of an OutlineLog. Coordinates are rounded to whole numbers, halves away from
// zero.
struct OutlineLog {
    std::vector<std::string> calls;

    static std::string P(const TOutlinePoint& p) {
        return std::to_string(long(std::lround(p.x))) + "," +
               std::to_string(long(std::lround(p.y)));
    }
    static OutlineLog* L(void* d) { return static_cast<OutlineLog*>(d); }
    static long Move(const TOutlinePoint& p, bool first, void* d) {
        L(d)->calls.push_back("M" + P(p) + (first ? " t" : " f"));
        return 0;
    }
    static long Line(const TOutlinePoint& p, void* d) {
        L(d)->calls.push_back("L" + P(p));
        return 0;
    }
    // Control points are dropped here and in Cubic: the log shows where a curve ends, not its
    // shape.
    static long Quad(const TOutlinePoint&, const TOutlinePoint& p, void* d) {
        L(d)->calls.push_back("Q" + P(p));
        return 0;
    }
    static long Cubic(const TOutlinePoint&, const TOutlinePoint&, const TOutlinePoint& p, void* d) {
        L(d)->calls.push_back("C" + P(p));
        return 0;
    }
    static long Close(void* d) {
        L(d)->calls.push_back("Z");
        return 0;
    }
    int Count(char kind) const {
        int n = 0;
        for (const std::string& c : calls) n += c[0] == kind;
        return n;
    }
};
