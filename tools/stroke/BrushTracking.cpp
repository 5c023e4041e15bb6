#include "tools/stroke/BrushTracking.h"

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
    return within(r.vscale, 6554, 100 * 0x10000) && within(r.vpower, -4 * 0x10000, 4 * 0x10000) &&
           within(r.pscale, 655, 0x10000) && within(r.ppower, -4 * 0x10000, 4 * 0x10000);
}

bool use_brushtracking_record(const void* data, long size) {
    BTST_resource r{kDefaultVScale, kDefaultVPower, kDefaultPScale, kDefaultPPower};
    const bool usable = brushtracking_record_usable(data, size);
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
    CSpooler::getInstance()->tableCalc(true);
}
