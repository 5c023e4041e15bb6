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

// Whether a stored record can be used: of its exact size and every value within the range the
// preferences page allows.
bool brushtracking_record_usable(const void* data, long size);
// The four globals from a stored record, or the defaults when there is none or it cannot be
// used; true when the record was taken.
bool use_brushtracking_record(const void* data, long size);
void read_brushtracking_settings(BTST_resource* record);
// The globals from the record and the pressure table rebuilt; the caller stores the record.
void write_brushtracking_settings(const BTST_resource* record);
