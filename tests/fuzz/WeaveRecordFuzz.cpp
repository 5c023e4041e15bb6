// Hostile 'WEAV' records: any bytes are either refused or loaded into a weave that derives,
// weaves and draws inside its own arrays, and writes back to a record of its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "materials/WeaveLibrary.h"
#include "materials/Weaving.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    weaving* w = new_weaving(reinterpret_cast<const unsigned char*>("\x01w"));
    if (!w) return 0;
    if (weave_from_record(data, long(size), w)) {
        std::vector<UInt32> px(40 * 30);
        const Rect area{0, 0, 30, 40};
        renderweaving(w, area, px.data(), 30, 40, area);
        std::vector<UInt8> back;
        if (weave_to_record(w, back) && back.size() != size_t(kWeaveRecordSize)) std::abort();
    }
    dispose_weaving(w);
    return 0;
}
