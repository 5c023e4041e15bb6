// A small white off-screen port made current for drawing tests, and its pixels as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"

struct QDTestPort {
    explicit QDTestPort(short width = 8, short height = 8) {
        // Width comes first in the constructor, but Rect wants the bottom before the right.
        Rect r{0, 0, height, width};
        EXPECT_EQ(NewGWorld(&world, 32, &r), noErr);
        // The previous port is saved before this one becomes current. EraseRect works on the
        // current port, so it has to follow SetPort.
        GetPort(&saved);
        SetPort(world);
        EraseRect(&r);
    }
    ~QDTestPort() {
        // The earlier port is made current again before the world is disposed, so the current port
        // does not name a dead one.
        SetPort(saved);
        DisposeGWorld(world);
    }
    const PixMap* map() const { return *GetGWorldPixMap(world); }
    UInt32 at(short h, short v) const { return GetPixel32(map(), h, v) & 0xFFFFFF; }
    // '#' black, '.' white, '?' any other colour; rows end in '\n'.
    std::string picture() const {
        std::string s;
        const Rect& b = map()->bounds;
        for (short v = b.top; v < b.bottom; ++v) {
            for (short h = b.left; h < b.right; ++h) {
                const UInt32 p = at(h, v);
                s += p == 0 ? '#' : p == 0xFFFFFF ? '.' : '?';
            }
            s += '\n';
        }
        return s;
    }
    // Row by row, so with bounds at the origin (h, v) is entry v * width + h. Unlike at(), it
    // keeps the top byte.
    std::vector<UInt32> pixels() const {
        std::vector<UInt32> out;
        const Rect& b = map()->bounds;
        for (short v = b.top; v < b.bottom; ++v)
            for (short h = b.left; h < b.right; ++h) out.push_back(GetPixel32(map(), h, v));
        return out;
    }
    GWorldPtr world = nullptr;
    GrafPtr saved = nullptr;
};
