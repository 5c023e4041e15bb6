/*
 * Converts strokes between stored bytes and point arrays, and feeds a saved stroke's pen values
 * into a new one. Reading checks the count and the exact size before it copies a point; writing
 * produces the newer layout only. take_saved_stroke_values walks stroke_array with the shared
 * gstrokeoffset, so it has to be called once for each painted point, in order.
 */
#include "tools/stroke/StoredStrokes.h"

#include <cstring>

#include "tools/stroke/StrokeTokens.h"

namespace Vexlo::Lumivar::Tools {

UInt8 use_stroke_data = 0;

bool read_stored_stroke(const void* data, size_t size, short* count, BrushSavePnt* points) {
    if (!data || !count || !points || size < 2) return false;
    SInt16 n = 0;
    std::memcpy(&n, data, 2);
    if (n < 0 || n > kSavedStrokeCapacity) return false;
    const size_t points_size = size - 2;
    const auto* from = static_cast<const UInt8*>(data) + 2;
    // Three points take 96 bytes after the count here and 84 in the older layout; a count of 0
    // matches this branch and copies nothing.
    if (points_size == size_t(n) * kStoredPointSize) {
        std::memcpy(points, from, points_size);
    } else if (points_size == size_t(n) * kOldStoredPointSize) {
        for (SInt16 i = 0; i < n; ++i) {
            std::memcpy(&points[i], from + size_t(i) * kOldStoredPointSize, kOldStoredPointSize);
            points[i].rotation = 0;
        }
    } else {
        return false;
    }
    *count = n;
    return true;
}

bool set_stroke_array(Handle stroke, short* count, BrushSavePnt* points) {
    if (!stroke || !*stroke) return false;
    return read_stored_stroke(*stroke, size_t(GetHandleSize(stroke)), count, points);
}

Handle stored_stroke_handle(const BrushSavePnt* points, short count) {
    if (!points || count < 1 || count > kSavedStrokeCapacity) return nullptr;
    const Size size = Size(2 + size_t(count) * kStoredPointSize);
    Handle h = NewHandle(size);
    if (!h) return nullptr;
    const SInt16 n = count;
    std::memcpy(*h, &n, 2);
    std::memcpy(*h + 2, points, size_t(count) * kStoredPointSize);
    return h;
}

bool saved_stroke_data_in_use() { return use_stroke_data && nstroke > 0; }

void take_saved_stroke_values(BrushSavePnt& p, bool first, bool replaying) {
    if (!saved_stroke_data_in_use() || replaying) return;
    // Replays have returned by now, so they leave the read position alone.
    if (first) gstrokeoffset = 0;
    // nstroke is above 0 here, so n is at least 1 and n - 1 is a valid index.
    const short n = nstroke > kSavedStrokeCapacity ? kSavedStrokeCapacity : nstroke;
    // A read position out of range (another user of it left it so) counts as used up.
    const bool past = gstrokeoffset < 0 || gstrokeoffset >= n;
    const BrushSavePnt& s = stroke_array[past ? n - 1 : gstrokeoffset];
    if (!past) ++gstrokeoffset;
    p.pressure = past ? 0 : s.pressure;
    p.tilt = s.tilt;
    p.bearing = s.bearing;
    p.wheel = s.wheel;
    p.rotation = s.rotation;
}

}  // namespace Vexlo::Lumivar::Tools
