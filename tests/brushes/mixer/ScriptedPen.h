// A mixer pen for tests: it reports the points in turn, then the button's release.
#pragma once

#include <memory>
#include <vector>

#include "brushes/mixer/CColorMixCanvas.h"

inline MixerPointerPoll ScriptedPen(std::vector<Point> points) {
    auto next = std::make_shared<size_t>(0);
    return [points, next](Point& where) {
        if (*next >= points.size()) return false;
        where = points[(*next)++];
        return true;
    };
}
