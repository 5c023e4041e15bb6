// Brush tracking: how hard the artist presses and how fast they move, as a scale and a power
// for pressure (the spooler's pressure table) and for velocity (read by the brush engine).
#pragma once

#include "platform/core/MacTypes.h"

extern SInt32 vscale;  // 16.16 pixels per tick
extern SInt32 vpower;  // 16.16
extern SInt32 pscale;  // 16.16 raw pressure that gives full pressure
extern SInt32 ppower;  // 16.16

// The settings resource 'BTST' 0: vscale, vpower, pscale, ppower.
struct BTST_resource {
    SInt32 vscale, vpower, pscale, ppower;
};
constexpr ResType kBrushTrackingType = FOUR_CHAR_CODE("BTST");

constexpr SInt32 kDefaultVScale = 0x40000, kDefaultVPower = 91012;
constexpr SInt32 kDefaultPScale = 18350, kDefaultPPower = 146145;

// The ranges the preferences page's sliders allow.
constexpr SInt32 kLeastVScale = 6554, kMostVScale = 100 * 0x10000;
constexpr SInt32 kLeastPScale = 655, kMostPScale = 0x10000;
constexpr SInt32 kMostPower = 4 * 0x10000;

// The test stroke of the brush tracking page: its points' speeds and pressures, and the four
// settings derived from them, so that the hardest press gives full pressure and the average
// press half (and the speeds alike).
class BrushTrackingStroke {
public:
    // One point: position 16.16 pixels, pressure 16.16, time in ticks. Answers the speed
    // (16.16 pixels per tick) of a counted point, -1 for one that is not counted.
    SInt32 add(SInt32 x, SInt32 y, SInt32 pressure, SInt32 time);
    int count() const { return count_; }
    // Sets the pairs the stroke tells (each pair only when its mean differs from its maximum
    // and the maximum is above 0), held to the page's ranges; false when it tells nothing.
    bool derive(BTST_resource& record) const;

private:
    bool havePrevious_ = false;
    SInt32 px_ = 0, py_ = 0, pt_ = 0;
    int count_ = 0;
    double maxSpeed_ = -1, maxPressure_ = -1, speedSum_ = 0, pressureSum_ = 0;
};

// Whether a stored record can be used: of its exact size and every value within the range the
// preferences page allows.
bool brushtracking_record_usable(const void* data, long size);
// The four globals from a stored record, or the defaults when there is none or it cannot be
// used; true when the record was taken.
bool use_brushtracking_record(const void* data, long size);
void read_brushtracking_settings(BTST_resource* record);
// The globals from the record and the pressure table rebuilt; the caller stores the record.
void write_brushtracking_settings(const BTST_resource* record);
