/*
 * Turns a raw pen or mouse point into brush values, with tilt and bearing interpolated from tables
 * rather than computed for each packet. The constructor fills the tables. A scaled read then
 * fetches the raw packet through a virtual call, and ScalePacket derives the other fields, handing
 * valid tilt to ConvertTiltBearing.
 */
#include "core/tablet/KVTablet.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.28318530717959;

// The corner cells of the tilt table come to about 360, so the upper limit holds them at 255.
UInt16 ByteRange(long v) {
    SInt16 s = SInt16(v);
    if (s < 0) return 0;
    if (s >= 256) return 255;
    return UInt16(s);
}

}  // namespace

TKVTablet* tablet = nullptr;
bool wacom_available = false;

TKVTablet::TKVTablet() : mHasTablet(false), mPressureLevels(0) {
    // Cells are 5 degrees apart; tilt magnitude runs to 255 at 75 degrees.
    for (int i = -15; i <= 15; ++i) {
        double a = i * M_PI / 36.0;
        for (int j = -15; j <= 15; ++j) {
            double b = j * M_PI / 36.0;
            UInt16 m = ByteRange(long(std::sqrt(a * a + b * b) * 12 * 255 / 15.707963267948966));
            // Bearing 0 lies along positive tilt x and grows towards positive tilt y; a quarter
            // turn is stored as 63.
            double theta = std::atan2(a, b);
            if (theta < 0) theta += kTwoPi;
            if (theta >= kTwoPi) theta -= kTwoPi;
            UInt16 bearing = ByteRange(long(theta * 255 / kTwoPi));
            mTiltTable[(i + 15) * kTiltCells + (j + 15)] = UInt16(m * 256 + bearing);
        }
    }
    // A tilt component t falls in cell t / 7 (whole cells 5 degrees apart) at fraction r / 7.
    for (int t = -100; t <= 100; ++t) {
        // The remainder is made non-negative so that cells round down on both sides of zero: -3
        // becomes cell -1 with r = 4, a fraction of 37449. At t = 100 the cell is 14, which leaves
        // a further row and column to interpolate towards.
        int r = ((t % 7) + 7) % 7;
        int q = (t - r) / 7;
        if (q < -15) q = -15, r = 0;
        if (q > 15) q = 15, r = 0;
        mTiltColumn[t + 100] = UInt16(q + 15);
        mTiltRowOffset[t + 100] = UInt16(q * 31 + 465);
        mTiltFraction[t + 100] = UInt16(r * 65536 / 7);
    }
}

TKVTablet::~TKVTablet() = default;

bool TKVTablet::ReadScaledPacket(TKVScaledTabletPacket& packet) {
    // On failure the scaled fields keep whatever they held before.
    if (!ReadPacket(packet.raw)) return false;
    ScalePacket(packet);
    return true;
}

bool TKVTablet::ReadScaledHoverPacket(TKVScaledTabletPacket& packet) {
    if (!ReadHoverPacket(packet.raw)) return false;
    ScalePacket(packet);
    return true;
}

void TKVTablet::ScalePacket(TKVScaledTabletPacket& p) {
    const TKVTabletPacket& r = p.raw;
    if (r.kind == kKVMousePacket) {
        p.x = r.h;
        p.y = r.v;
        p.pressure = 1.0;
        p.z = p.wheel = p.tilt = p.bearing = p.rotation = 0;
        return;
    }
    p.x = r.subPixelValid ? r.subPixelX : r.h;
    p.y = r.subPixelValid ? r.subPixelY : r.v;
    p.z = r.zValid ? r.z : 0;
    // A pen that reports no pressure counts as pressing fully, like the mouse.
    p.pressure = r.pressureValid ? std::min(r.pressure / 4095.0, 1.0) : 1.0;
    p.wheel = r.tangentialPressureValid ? std::min(r.tangentialPressure / 4095.0, 1.0) : 1.0;
    if (r.tiltValid) {
        ConvertTiltBearing(p);
    } else {
        p.tilt = p.bearing = 0;
    }
    p.rotation = r.rotationValid ? std::min(r.rotation / 23040.0, 1.0) : 0;
}

void TKVTablet::ConvertTiltBearing(TKVScaledTabletPacket& p) {
    // Capture gives -64 to 63; the tables end at +-100, so nothing beyond is looked up.
    int tx = std::clamp(int(SInt8(p.raw.tiltX & 0xFF)), -100, 100);
    int ty = std::clamp(int(SInt8(p.raw.tiltY & 0xFF)), -100, 100);
    SInt32 fx = mTiltFraction[tx + 100], fy = mTiltFraction[ty + 100];
    int cell = mTiltRowOffset[ty + 100] + mTiltColumn[tx + 100];
    auto M = [&](int k) { return SInt32(mTiltTable[k] >> 8); };
    auto B = [&](int k) { return SInt32(mTiltTable[k] & 0xFF); };
    // Along tilt y from cell k to the next row; a bearing that wraps past 255 stays continuous.
    auto alongY = [&](int k, SInt32& t, SInt32& w) {
        t = M(k) * 65536 + (M(k + 31) - M(k)) * fy;
        SInt32 b0 = B(k), b1 = B(k + 31);
        // From a cell of 223 to one of 0, the end is taken as 256, so halfway gives about 239
        // instead of 111.
        if (b1 == 0 && b0 > 128) b1 = 256;
        w = b0 * 65536 + (b1 - b0) * fy;
    };
    SInt32 T, W;
    if (fx == 0 && fy == 0) {
        T = M(cell) * 65536;
        W = B(cell) * 65536;
    } else if (fx == 0) {
        alongY(cell, T, W);
    } else if (fy == 0) {
        T = M(cell) * 65536 + (M(cell + 1) - M(cell)) * fx;
        // Tilt y keeps its sign within a row, so the bearing cannot cross the wrap here.
        W = B(cell) * 65536 + (B(cell + 1) - B(cell)) * fx;
    } else {
        SInt32 T0, W0, T1, W1;
        alongY(cell, T0, W0);
        alongY(cell + 1, T1, W1);
        // The product can need about 40 bits, too many for SInt32, hence the double.
        T = T0 + SInt32(double(T1 - T0) * fx * 0x1p-16);
        W = W0 + SInt32(double(W1 - W0) * fx * 0x1p-16);
    }
    // Table bytes carry 16 fraction bits, so 2 to the -24 scales a byte of 255 to about 0.996.
    p.tilt = std::clamp(T * 0x1p-24, 0.0, 1.0);
    double bearing = W * 0x1p-24;
    if (bearing < 0) bearing += 1.0;
    if (bearing >= 1.0) bearing -= 1.0;
    p.bearing = bearing;
}
