// The Brush Creator's settings record as it is kept in the settings file: 240 bytes, the
// window's own fields and each panel's. A record is read only at its full size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/MacTypes.h"

struct BLSettings {
    SInt32 version;        // 1
    SInt32 currentTab;     // 0 randomizer, 1 transposer, 2 stroke designer
    float randomAmount;    // 0 to 1
    Rect windowRect;       // the window's content, global
    UInt32 userColor;      // 0xRRGGBB
    SInt32 paletteCount;   // at most 20
    SInt32 paletteIDs[20];
    SInt32 currentPalette;
    unsigned char transposerCategory[64];  // Pascal strings
    unsigned char transposerVariant[64];
};
static_assert(sizeof(BLSettings) == 240, "the stored record is 240 bytes");
static_assert(offsetof(BLSettings, windowRect) == 12 && offsetof(BLSettings, transposerCategory) == 112 &&
                  offsetof(BLSettings, transposerVariant) == 176,
              "stored field offsets");

constexpr int kBLTabCount = 3;

// The smallest window the document window lets a Brush Creator window have: the panels and
// some scratch pad.
constexpr short kBLMinWindowWidth = 737, kBLMinWindowHeight = 557;

// A stored record: false, with out untouched, unless it is exactly the record's size and of
// version 1 or later.
bool read_bl_settings(const void* data, size_t size, BLSettings& out);
// Makes a read record safe to apply: a tab outside the three becomes the current one
// (currentTab), the window rectangle is put onto the monitor at no less than the minimum
// size and no more than the monitor's, the palette count is held to its 20 slots and the
// randomizer amount to 0..1.
void sanitize_bl_settings(BLSettings& s, const Rect& monitor, SInt32 currentTab);

// The stroke designer's tab order: the ids of the palette states in tab order (at most the
// record's 20) and the current one (0 without one) go into the record.
void store_palette_state_order(const std::vector<SInt32>& tabs, SInt32 current, BLSettings& s);
// A stored order applied to the tabs: the stored ids are taken in turn, no more of them than the
// record holds or there are tabs; each found among the tabs is swapped into the position of its
// turn, and one equal to the stored current id becomes current. Ids of no tab are skipped.
void restore_palette_state_order(const BLSettings& s, std::vector<SInt32>& tabs, SInt32& current);
