/*
 * Turns tablet packets into 16.16 stroke values through one spooler created on first use.
 * mouseDown refreshes the pressure table and asks the tablet to match the press; the answer sets
 * mDone, which decides whether dragEvent reads packets, until one arrives with the button up.
 * moveEvent converts hover packets the same way but leaves mDone alone. Both go through
 * convertPacket, which falls back to mouse values, or to zero for rotation, where a packet's
 * validity flags are off.
 */
#include "tools/stroke/PointSpooler.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "core/FixedMath.h"
#include "platform/core/FixMath.h"
#include "platform/ui/MacWindows.h"
#include "tools/stroke/BrushTracking.h"

CSpooler* CSpooler::mpInstance = nullptr;

namespace {

void (*gMouseUpHook)() = nullptr;

// Adding 0.5 before the cut rounds a non-negative value to the nearest 16.16 step.
SInt32 fraction(double v) { return SInt32(std::trunc(v * 65536.0 + 0.5)); }

UInt16 tablet_levels() { return tablet ? tablet->GetPressureLevels() : 4096; }

}  // namespace

void set_spooler_mouse_up_hook(void (*hook)()) { gMouseUpHook = hook; }

CSpooler* CSpooler::getInstance() {
    if (!mpInstance) mpInstance = new CSpooler;
    return mpInstance;
}

void CSpooler::dispose() {
    delete mpInstance;
    mpInstance = nullptr;
}

void CSpooler::init() {
    if (wacom_available) getInstance()->tableCalc(false);
}

// Without rebuild only a new level count is noticed: after pscale or ppower changes, the table
// keeps its old curve until a call with rebuild true.
void CSpooler::tableCalc(bool rebuild) {
    if (!wacom_available || !tablet) return;
    const UInt16 levels = tablet->GetPressureLevels();
    const SInt32 n = SInt32(levels) - 1;
    if (n != mTableLast) {
        // At least two entries, so that the short case below can write both even for zero or one
        // level.
        mPressureTable.assign(std::max<size_t>(levels, 2), 0);
    } else if (!rebuild) {
        return;
    }
    mTableLast = SInt16(n);
    if (n <= 1) {
        mPressureTable[0] = mPressureTable[1] = 0x10000;
        return;
    }
    // A pscale below 65536 makes full pressure come early: with 32768 and 1024 levels, level 512
    // has the ratio 32800, which becomes 65600 and is capped at 65536.
    const double scale = pscale > 0 ? double(pscale) : 65536.0;
    for (SInt32 i = 0; i <= n; ++i) {
        // FixRatio takes 16-bit arguments; the ratio of larger counts is the same 16.16 value.
        const SInt32 r = n <= 0x7FFF ? FixRatio(short(i), short(n)) : SInt32((SInt64(i) << 16) / n);
        SInt32 s = SInt32(std::trunc(double(r) / scale * 65536.0));
        s = std::min(s, SInt32(0x10000));
        mPressureTable[size_t(i)] = FixedPower(s, ppower);
    }
}

SInt32 CSpooler::pressureOfLevel(SInt32 level) const {
    if (!mPressureTable.empty()) {
        const SInt32 last = SInt32(mPressureTable.size()) - 1;
        return mPressureTable[size_t(std::clamp(level, SInt32(0), last))];
    }
    const SInt32 n = SInt32(tablet_levels()) - 1;
    if (n <= 0) return 0x10000;
    // Widening to 64 bits keeps the shift from overflowing; with 4096 levels, level 2048 gives
    // 32776.
    return SInt32((SInt64(std::clamp(level, SInt32(0), n)) << 16) / n);
}

void CSpooler::convertPacket(const TKVScaledTabletPacket& p, SInt32* x, SInt32* y, SInt32* pressure,
                             SInt32* time, SInt32* tilt, SInt32* bearing, SInt32* wheel,
                             SInt32* rotation) {
    const TKVTabletPacket& r = p.raw;
    // Nearest 16.16 value, ties to even (the default rounding of the floating-point unit).
    *x = SInt32(std::nearbyint(p.x * 65536.0));
    *y = SInt32(std::nearbyint(p.y * 65536.0));
    *pressure = r.pressureValid ? pressureOfLevel(r.pressure) : global_mouse_pressure;
    *time = r.eventTime;
    if (r.tiltValid) {
        *tilt = fraction(p.tilt);
        *bearing = fraction(p.bearing);
    } else {
        *tilt = fraction(bdef.mouse_tilt);
        *bearing = fraction(bdef.mouse_bearing);
    }
    *wheel = r.tangentialPressureValid ? fraction(p.wheel) : global_mouse_wheel;
    if (rotation) *rotation = r.rotationValid ? fraction(p.rotation) : 0;
}

bool CSpooler::mouseDown(Point where, UInt32 when) {
    tableCalc(false);
    LocalToGlobal(&where);
    const bool synced = tablet && tablet->SyncOSMouseDown(long(when), where.h, where.v);
    // An unmatched press counts as finished at once, so dragEvent returns false without touching
    // its outputs.
    mDone = !synced;
    return synced;
}

bool CSpooler::dragEvent(SInt32* x, SInt32* y, SInt32* pressure, SInt32* time, SInt32* tilt,
                         SInt32* bearing, SInt32* wheel, SInt32* rotation) {
    if (mDone || !tablet) return false;
    TKVScaledTabletPacket packet{};
    if (!tablet->ReadScaledPacket(packet)) return false;
    convertPacket(packet, x, y, pressure, time, tilt, bearing, wheel, rotation);
    // After the release packet, further calls stop at the first test until mouseDown matches a new
    // press.
    mDone = !packet.raw.buttonDown;
    return !mDone;
}

bool CSpooler::moveEvent(SInt32* x, SInt32* y, SInt32* pressure, SInt32* time, SInt32* tilt,
                         SInt32* bearing, SInt32* wheel, SInt32* rotation) {
    if (!tablet) return false;
    TKVScaledTabletPacket packet{};
    if (!tablet->ReadScaledHoverPacket(packet)) return false;
    convertPacket(packet, x, y, pressure, time, tilt, bearing, wheel, rotation);
    return true;
}

void CSpooler::mouseUp() {
    if (gMouseUpHook) gMouseUpHook();
}
