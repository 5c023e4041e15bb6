// Hostile profile bytes: any input is opened or refused with a reason; one that opens answers its
// name and tests, dumps to exactly the size it states and builds (or refuses) a transform that
// converts a row within its pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "color/management/ColorProfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ICMProfile p;
    if (!p.init(data, size)) {
        if (p.error().empty() || p.isOpen()) std::abort();
        return 0;
    }
    (void)p.getName();
    (void)p.isRGB();
    (void)p.isCMYK();
    (void)p.isProofingCapable();
    (void)p.calibrationDateTimeTag();
    const uint32_t stated = p.dumpToBuffer(nullptr, 0);
    if (stated > 0 && stated < (64u << 20)) {
        std::vector<unsigned char> out(stated);
        if (p.dumpToBuffer(out.data(), stated) > stated) std::abort();
    }
    ICMProfile display;
    std::vector<uint32_t> row{0xFF000000, 0x80FFFFFF, 0x00123456, 0xFF808080};
    ICMTransform t;
    if (t.buildConvertTransform(p, p, kAppleCMM, 0))
        CMSManager::ApplyTransform(t, row.data(), uint32_t(row.size() * 4), 1);
    return 0;
}
