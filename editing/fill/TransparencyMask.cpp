/*
 * Converts between a stored pixel and a transparency with its colour as seen over white. Decoding
 * mixes each stored channel towards 255 by t, and encoding takes that white share out again.
 */
#include "editing/fill/TransparencyMask.h"

namespace {

// The factor 65535 - 257 * t falls from 65535 to 0 as t rises to 255: black at t = 128 shows as
// 128, and t = 255 gives white.
short over_white(UInt32 pixel, int shift, int t) {
    const int c = int((pixel >> shift) & 0xFF);
    return short(255 - (((255 - c) * (65535 - 257 * t) + 32768) >> 16));
}

void decode(UInt32 pixel, short& t, short& r, short& g, short& b) {
    t = short(pixel >> 24);
    r = over_white(pixel, 16, t);
    g = over_white(pixel, 8, t);
    b = over_white(pixel, 0, t);
}

}  // namespace

bool trans_mask_decode(UInt32 pixel, short& t, short& r, short& g, short& b) {
    decode(pixel, t, r, g, b);
    return t != 0;
}

bool trans_mask_load(UInt32 pixel, int amount, short& t, short& r, short& g, short& b) {
    if (amount == 0) return false;
    decode(pixel, t, r, g, b);
    const int old = t;
    if (old == 0) return true;
    if (amount == 255 || old == 255)
        t = short(255 - amount);
    else
        t = short(255 - amount - (((255 - amount) * (255 - old) * 257 + 32768) >> 16));
    return true;
}

UInt32 trans_mask_encode(int t, int r, int g, int b) {
    if (t == 0 || t == 255)
        return (UInt32(t) << 24) | (UInt32(r & 0xFF) << 16) | (UInt32(g & 0xFF) << 8) |
               UInt32(b & 0xFF);
    int lowest = r < g ? r : g;
    if (b < lowest) lowest = b;
    // A colour over white can't be darker than t, so t drops to the lowest channel and c - t never
    // goes negative.
    if (lowest < t) t = lowest;
    // The colour is stored as the part of it that the transparency does not already give.
    const int k = t < 255 ? 8355840 / (255 - t) : 0;
    auto channel = [&](int c) { return UInt32(((k * (c - t) + 16384) >> 15) & 0xFF); };
    return (UInt32(t & 0xFF) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void trans_mask_store(UInt32* pixel, int t, int r, int g, int b) {
    *pixel = trans_mask_encode(t, r, g, b);
}
