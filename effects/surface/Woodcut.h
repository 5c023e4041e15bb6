// Woodcut: black cut lines found by a high-pass and eroded by repeated soften-and-stretch
// passes, laid over flat areas of colour, each area taking the fill colour of the palette entry
// whose match colour is nearest. The palette comes from the picture by median cut, from the
// current colour set, or is kept as it is (as a played-back script keeps its recorded one).
// Named presets of the settings (not the palette) live in the presets file as 'WCPS' records.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kWoodcutToken = 303, kWoodcutDialog = 530, kWoodcutPresetMenu = 531 };

// The settings, 24 bytes as a preset stores them (big-endian there).
struct woodcut_preset {
    UInt8 output_black = 1;
    UInt8 output_color = 1;
    SInt16 color_source = 1;  // 0 the colour set, 1 from the picture, 2 kept
    SInt16 n_colors = 16;     // 1 ... 256
    SInt16 erosion_time = 4;  // 0 ... 20
    float black_edge = 40.0f;
    float erosion_edge = 2.0f;
    float heaviness = 0.5f;
    float color_edge = 3.0f;
};
extern woodcut_preset G;

// What Woodcut reads above the effects, installed at start-up.
struct WoodcutServices {
    // The current colour set's colours (0x00RRGGBB), at most max; 0 without a set.
    int (*color_set)(UInt32* out, int max) = nullptr;
};
void install_woodcut_services(const WoodcutServices* services);  // null removes them
// The palette: match colours and fill colours, entries 0 ... n_colors - 1 in use.
extern UInt32 global_colors[256];
extern UInt32 global_sub_colors[256];

constexpr size_t kWoodcutPresetSize = 24;
constexpr UInt32 kWoodcutPresetType = 'WCPS';
// A stored preset into settings and back; false for a record of another size. Values out of
// range are held to the settings' ranges.
bool woodcut_preset_from_bytes(const UInt8* data, size_t size, woodcut_preset* out);
void woodcut_preset_to_bytes(const woodcut_preset& p, UInt8 out[kWoodcutPresetSize]);
// The settings held to their ranges.
void woodcut_hold(woodcut_preset& p);

// Each pixel's colour becomes the fill colour of its nearest match colour (lowest index on a
// tie); its mask byte stays. A four-entry cache serves flat areas.
void separate_scanline(UInt32* row, short count, const UInt32* match, const UInt32* fill, short n);
// The entry whose fill colour lies nearest the pixel (squared RGB distance, lowest index on a
// tie); -1 for no entries.
short nearest_fill_index(UInt32 pixel, const UInt32* fill, short n);
// The palette for the settings' colour source; false (nothing changed) for an empty colour set.
bool calculate_color_set(picture* target, const Rect* rect, UInt32* match, UInt32* fill);

void do_woodcut(short played_back);
void woodcut_rect(picture* target, const Rect* rect, bool masked, bool preview);
void rec_woodcut();
bool proc_woodcut(short mode, session_channel* c, token_header* h, char** text, bool);
void install_woodcut();

// The presets: saved from the settings under a name asked for, restored by name.
bool woodcut_save_preset(const unsigned char* name);
void restore_woodcut_preset(const unsigned char* name);
