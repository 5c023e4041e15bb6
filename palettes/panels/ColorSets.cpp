#include "palettes/panels/ColorSets.h"

#include <cstring>

#include "platform/core/MacMemory.h"

namespace {

Handle gSet = nullptr;
SInt16 gCount = 0;
bool gChanged = false;

constexpr SInt16 kMaxColors = 0x7FFF;

}  // namespace

Handle& current_color_set() { return gSet; }
SInt16& colors_in_current_set() { return gCount; }
bool color_set_changed() { return gChanged; }

UInt32 color_set_color(SInt16 index) {
    if (!gSet || !*gSet || index < 0 || index >= gCount) return 0;
    UInt32 c;
    std::memcpy(&c, *gSet + kColorSetRecordSize * index + 4, 4);
    return c;
}

bool add_color_to_color_set(UInt32 colour) {
    colour &= 0x00FFFFFF;
    for (SInt16 i = 0; i < gCount; ++i)
        if (color_set_color(i) == colour) return true;
    if (gCount >= kMaxColors) return false;
    const long size = kColorSetRecordSize * (gCount + 1L);
    if (!gSet) {
        gSet = NewHandleClear(size);
        if (!gSet) return false;
    } else {
        SetHandleSize(gSet, size);
        if (MemError() != noErr) return false;
    }
    char* record = *gSet + kColorSetRecordSize * gCount;
    std::memset(record, 0, kColorSetRecordSize);
    std::memcpy(record + 4, &colour, 4);
    ++gCount;
    gChanged = true;
    return true;
}

void add_colors_to_set(const UInt32* colours, long count) {
    for (long i = 0; colours && i < count; ++i)
        if (!add_color_to_color_set(colours[i])) return;
}

void clear_color_set() {
    if (gSet) DisposeHandle(gSet);
    gSet = nullptr;
    gCount = 0;
    gChanged = false;
}
