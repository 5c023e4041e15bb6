// Hostile Brush Creator settings: any bytes, after the stored byte-order conversion, read as a
// record only at its full size, and a read record made safe names one of the three tabs and a
// window on the monitor no smaller than the minimum. Its palette-state order, applied to the
// stroke designer's tabs whatever its count and ids, only reorders them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "BrushLab/creator/BLSettings.h"
#include "app/resources/ResourceFlippers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    flip_resource(true, FOUR_CHAR_CODE("BLSE"), UInt32(bytes.size()), bytes.data());
    BLSettings s;
    std::memset(&s, 0, sizeof s);
    const bool read = read_bl_settings(bytes.data(), bytes.size(), s);
    if (read != (size == sizeof(BLSettings) && s.version >= 1)) std::abort();
    if (!read) return 0;
    // Before the record is made safe: the order alone must hold any count.
    const std::vector<SInt32> kTabs = {12, 13, 24, 1, 14, 26, 39};
    std::vector<SInt32> tabs = kTabs;
    SInt32 current = -1;
    restore_palette_state_order(s, tabs, current);
    std::vector<SInt32> sorted = tabs, expected = kTabs;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    if (sorted != expected) std::abort();
    if (current != -1 && std::find(kTabs.begin(), kTabs.end(), current) == kTabs.end()) std::abort();
    const Rect monitor{22, 0, 1024, 1280};
    sanitize_bl_settings(s, monitor, 0);
    if (s.currentTab < 0 || s.currentTab >= kBLTabCount) std::abort();
    const Rect& r = s.windowRect;
    if (r.top < monitor.top || r.left < monitor.left || r.bottom > monitor.bottom || r.right > monitor.right) std::abort();
    if (r.right - r.left < kBLMinWindowWidth || r.bottom - r.top < kBLMinWindowHeight) std::abort();
    if (!(s.randomAmount >= 0.0f && s.randomAmount <= 1.0f)) std::abort();
    if (s.paletteCount < 0 || s.paletteCount > 20 || s.transposerCategory[0] > 63 || s.transposerVariant[0] > 63)
        std::abort();
    // The stored conversion runs both ways: what is written back reads back the same.
    std::vector<uint8_t> out(sizeof s);
    std::memcpy(out.data(), &s, sizeof s);
    flip_resource(false, FOUR_CHAR_CODE("BLSE"), UInt32(out.size()), out.data());
    flip_resource(true, FOUR_CHAR_CODE("BLSE"), UInt32(out.size()), out.data());
    if (std::memcmp(out.data(), &s, sizeof s) != 0) std::abort();
    return 0;
}
