/*
 * Keeps the four tracking settings as globals, filled from a stored record, the defaults or a
 * caller's record. BrushTrackingStroke works apart from them: add gathers maxima and sums from a
 * test stroke, and derive turns these into a record. The globals change only once that record is
 * passed to write_brushtracking_settings.
 */
#include "tools/stroke/BrushTracking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/stroke/PointSpooler.h"

// Until settings are loaded the pressure table is the plain square.
SInt32 vscale = kDefaultVScale;
SInt32 vpower = kDefaultVPower;
SInt32 pscale = 0x10000;
SInt32 ppower = 0x20000;

namespace {

bool within(SInt32 v, SInt32 low, SInt32 high) { return v >= low && v <= high; }

}  // namespace

bool brushtracking_record_usable(const void* data, long size) {
    if (!data || size != long(sizeof(BTST_resource))) return false;
    BTST_resource r;
    std::memcpy(&r, data, sizeof r);
    // The ranges of the preferences page's sliders; a scale of 0 would divide by zero.
    return within(r.vscale, kLeastVScale, kMostVScale) && within(r.vpower, -kMostPower, kMostPower) &&
           within(r.pscale, kLeastPScale, kMostPScale) && within(r.ppower, -kMostPower, kMostPower);
}

bool use_brushtracking_record(const void* data, long size) {
    BTST_resource r{kDefaultVScale, kDefaultVPower, kDefaultPScale, kDefaultPPower};
    const bool usable = brushtracking_record_usable(data, size);
    // r already holds the defaults, so a refused record sets all four globals from them, never a
    // mix.
    if (usable) std::memcpy(&r, data, sizeof r);
    vscale = r.vscale;
    vpower = r.vpower;
    pscale = r.pscale;
    ppower = r.ppower;
    return usable;
}

void read_brushtracking_settings(BTST_resource* record) {
    if (!record) return;
    *record = {vscale, vpower, pscale, ppower};
}

void write_brushtracking_settings(const BTST_resource* record) {
    if (!record) return;
    vscale = record->vscale;
    vpower = record->vpower;
    pscale = record->pscale;
    ppower = record->ppower;
    // Comes after the assignments because the pressure table is built from pscale and ppower.
    CSpooler::getInstance()->tableCalc(true);
}

SInt32 BrushTrackingStroke::add(SInt32 x, SInt32 y, SInt32 pressure, SInt32 time) {
    if (!havePrevious_) {
        havePrevious_ = true;
        px_ = x, py_ = y, pt_ = time;
        return -1;
    }
    // The previous point is kept, so the next point with a new time is measured from it; this also
    // avoids dividing by zero.
    if (time == pt_) return -1;
    const double length = std::hypot(double(x) - px_, double(y) - py_);
    // 10 pixels in 4 ticks: 655360 / 4 gives 163840, which is 2.5 pixels per tick.
    const double speed = std::trunc(length / (double(time - pt_) * 65536.0) * 65536.0);
    // A point from before the previous one starts the measuring again.
    if (speed < 0) {
        px_ = x, py_ = y, pt_ = time;
        return -1;
    }
    ++count_;
    maxSpeed_ = std::max(maxSpeed_, speed);
    maxPressure_ = std::max(maxPressure_, double(pressure));
    speedSum_ += speed;
    pressureSum_ += pressure;
    px_ = x, py_ = y, pt_ = time;
    // Only the result is capped, to fit SInt32; the sums keep the full speed.
    return SInt32(std::min(speed, 2147483647.0));
}

namespace {

// The scale and power that make the maximum full and the mean half.
bool derive_pair(double mean, double maximum, SInt32 leastScale, SInt32 mostScale, SInt32& scale, SInt32& power) {
    if (mean == maximum || !(maximum > 0) || !(mean > 0)) return false;
    scale = SInt32(std::clamp(maximum, double(leastScale), double(mostScale)));
    // Solves (mean / maximum) ^ power = 1/2: a mean of a quarter of the maximum gives 0.5, stored
    // as 32768.
    const double p = std::trunc(0.5 + 65536.0 * std::log(0.5) / std::log(mean / maximum));
    power = SInt32(std::clamp(p, double(-kMostPower), double(kMostPower)));
    return true;
}

}  // namespace

bool BrushTrackingStroke::derive(BTST_resource& record) const {
    if (count_ == 0) return false;
    // Both calls run before the results are combined, so one pair can be set while the other keeps
    // what the record held.
    const bool speed = derive_pair(speedSum_ / count_, maxSpeed_, kLeastVScale, kMostVScale, record.vscale, record.vpower);
    const bool press = derive_pair(pressureSum_ / count_, maxPressure_, kLeastPScale, kMostPScale, record.pscale,
                                   record.ppower);
    return speed || press;
}
