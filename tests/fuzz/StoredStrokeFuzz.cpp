// A damaged stored stroke as the presets file gives it: converted from file order, read into a
// stroke array of the recorder's capacity, and converted back. Nothing may be read or written
// outside the record or the array, a stroke is read only with the count its file gives, and
// every record converts back to its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/resources/ResourceFlippers.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokeTokens.h"

using namespace Vexlo::Lumivar::Tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size || size > 2 + 32 * (kSavedStrokeCapacity + 2)) return 0;
    std::vector<UInt8> record(data, data + size);
    flip_resource(true, 'STRK', UInt32(record.size()), record.data());
    std::vector<BrushSavePnt> points(kSavedStrokeCapacity);
    short count = -1;
    if (read_stored_stroke(record.data(), record.size(), &count, points.data()) &&
        (count < 0 || count > kSavedStrokeCapacity || count != SInt16(data[0] << 8 | data[1])))
        std::abort();
    flip_resource(false, 'STRK', UInt32(record.size()), record.data());
    if (std::memcmp(record.data(), data, size) != 0) std::abort();
    return 0;
}
