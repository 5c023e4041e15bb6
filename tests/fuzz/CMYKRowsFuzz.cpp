// Hostile CMYK profile bytes and rows: a profile that opens as CMYK converts a row of any
// length into sRGB within the row's pixels; one that does not convert builds no transform and
// touches no pixel. Input: an intent byte, a two-byte profile length, the profile, the row.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/management/ColorProfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int intent = data[0] % 5;
    const size_t length = std::min<size_t>(size_t(data[1]) << 8 | data[2], size - 3);
    ICMProfile source;
    if (!source.init(data + 3, length) || !source.isCMYK()) return 0;
    const size_t rest = size - 3 - length;
    const size_t width = std::min<size_t>(rest / 4, 4096);
    std::vector<uint32_t> row(width + 1, 0), out(width + 1, 0xA5A5A5A5u);
    if (width) std::memcpy(row.data(), data + 3 + length, width * 4);
    ICMTransform t;
    const bool built = t.buildConvertTransform(source, display_profile(), kAppleCMM, intent);
    if (intent > 3 && built) std::abort();
    const bool done =
        CMSManager::ConvertToRGB(t, row.data(), true, out.data(), uint32_t(width * 4), 1);
    if (done != built) std::abort();
    // The word past the row stays as it was.
    if (out[width] != 0xA5A5A5A5u || (!built && width && out[0] != 0xA5A5A5A5u)) std::abort();
    return 0;
}
