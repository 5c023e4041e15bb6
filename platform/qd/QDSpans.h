// Shapes as runs of whole pixels, row by row: what the drawing calls build before they paint,
// turned into a region at the end. Each row's runs are sorted and disjoint, so a pixel is never
// painted twice (which exclusive-or drawing relies on).
#pragma once

#include <vector>

#include "platform/qd/QDRegions.h"

class QDSpans {
public:
    struct Run {
        int left, right;  // right exclusive
    };

    // Adds the pixels left..right-1 of row v.
    void Add(int v, int left, int right);
    void AddRect(int top, int left, int bottom, int right);
    // Removes every pixel of other.
    void Subtract(const QDSpans& other);
    // Keeps only the pixels other holds too.
    void Intersect(const QDSpans& other);
    void AddRegion(RgnHandle rgn);
    bool Empty() const;
    // The pixels as a region; rows with the same runs become one rectangle each.
    void ToRegion(RgnHandle out) const;

private:
    std::vector<Run>* RowFor(int v);
    const std::vector<Run>* Row(int v) const;
    int mTop = 0;
    std::vector<std::vector<Run>> mRows;
};
