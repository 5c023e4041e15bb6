/*
 * Reads, repairs and fills the Brush Creator's stored record. read_bl_settings copies it out of
 * raw bytes, sanitize_bl_settings then bounds its fields before use, and the palette functions
 * convert between a tab list and the fixed id array.
 */
#include "BrushLab/creator/BLSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool read_bl_settings(const void* data, size_t size, BLSettings& out) {
    if (!data || size != sizeof(BLSettings)) return false;
    // The local copy needs no alignment from data and leaves out untouched when the version is
    // refused.
    BLSettings s;
    std::memcpy(&s, data, sizeof s);
    if (s.version < 1) return false;
    out = s;
    return true;
}

namespace {

// One side of the window: at least the minimum, at most the monitor's, then inside it.
void fit_span(short& lo, short& hi, short monLo, short monHi, short minimum) {
    const int room = std::max(0, int(monHi) - int(monLo));
    // On a monitor of 0 to 1000 with a minimum of 737, a span of 900 to 1100 grows to 737 and
    // moves to 263 to 1000. The minimum itself yields to a smaller monitor.
    int size = std::clamp(int(hi) - int(lo), int(std::min<int>(minimum, room)), room);
    int start = std::clamp(int(lo), int(monLo), int(monHi) - size);
    lo = short(start);
    hi = short(start + size);
}

}  // namespace

void sanitize_bl_settings(BLSettings& s, const Rect& monitor, SInt32 currentTab) {
    if (s.currentTab < 0 || s.currentTab >= kBLTabCount) s.currentTab = currentTab;
    if (!(s.randomAmount >= 0.0f)) s.randomAmount = 0.0f;  // NaN too
    s.randomAmount = std::min(s.randomAmount, 1.0f);
    s.paletteCount = std::clamp<SInt32>(s.paletteCount, 0, 20);
    Rect& r = s.windowRect;
    fit_span(r.left, r.right, monitor.left, monitor.right, kBLMinWindowWidth);
    fit_span(r.top, r.bottom, monitor.top, monitor.bottom, kBLMinWindowHeight);
    // Byte 0 is the string's length, and 63 characters are all that fit behind it.
    s.transposerCategory[0] = std::min<unsigned char>(s.transposerCategory[0], 63);
    s.transposerVariant[0] = std::min<unsigned char>(s.transposerVariant[0], 63);
}

void store_palette_state_order(const std::vector<SInt32>& tabs, SInt32 current, BLSettings& s) {
    constexpr size_t room = sizeof s.paletteIDs / sizeof s.paletteIDs[0];
    const size_t n = std::min(tabs.size(), room);
    s.paletteCount = SInt32(n);
    // Clears the slots past n, so no ids of an earlier order stay in the record.
    std::fill(std::begin(s.paletteIDs), std::end(s.paletteIDs), 0);
    std::copy(tabs.begin(), tabs.begin() + long(n), s.paletteIDs);
    s.currentPalette = current;
}

void restore_palette_state_order(const BLSettings& s, std::vector<SInt32>& tabs, SInt32& current) {
    constexpr SInt32 room = SInt32(sizeof s.paletteIDs / sizeof s.paletteIDs[0]);
    // A stored count is trusted no further than the record's slots and the tabs there are.
    const SInt32 n = std::clamp<SInt32>(s.paletteCount, 0, std::min<SInt32>(room, SInt32(tabs.size())));
    for (SInt32 i = 0; i < n; ++i) {
        const SInt32 id = s.paletteIDs[i];
        const auto found = std::find(tabs.begin(), tabs.end(), id);
        if (found == tabs.end()) continue;
        // With tabs 5, 7, 9 and stored ids 9, 5, the swaps give 9, 7, 5 and then 9, 5, 7.
        std::iter_swap(found, tabs.begin() + i);
        if (id == s.currentPalette) current = id;
    }
}
