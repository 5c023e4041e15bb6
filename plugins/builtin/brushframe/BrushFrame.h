// The frame the built-in brush plug-ins share: the suites and globals block kept between calls,
// the random state saved at start-up and put back on every lock and reload (so a brush that
// draws random numbers repeats its sequence), registration of each brush through the brush
// suite under its "Plugins|" menu key, and lock and unlock by brush number. Each brush module
// compiles its own copy.
#pragma once

#include <cstdint>

#include "brushes/engine/BrushSuite.h"
#include "plugins/host/PluginInterface.h"

namespace builtin_brush_frame {

struct brush_entry {
    int number;               // passed to add_brush and back in every later message
    const char* name_key;     // "Plugins|…": the menu name's key in the item data
    const char* identifier;   // stored in brush variants, compared byte for byte
    AIErr (*lock)();          // installs the brush's procedures
    AIErr (*unlock)();        // frees what lock allocated; may be null
};

struct brush_kind {
    const brush_entry* brushes;
    int count;  // registered in this order
};

// Copied into a block of the host's, kept between unload and reload. The host's blocks are
// not aligned for pointers, so the copy goes in and out byte by byte.
struct brush_globals {
    const AIBlockSuite* block;
    const AIBrushSuite* brush;
    const ZVTPictureSuite* picture;
    SInt32 seed;
    UInt8 random_going;
    // The paper and other materials; null when the host serves none (the brushes then read the
    // paper as flat).
    const ZVTArtMaterialSuite* material;
};

extern brush_globals g;
extern const AIBrushSuite* brush_suite;

// The entry point's body. Lock and unlock of a number outside the kind do nothing and answer 0.
AIErr dispatch(const brush_kind& kind, const char* selector, void* message);

// The record add_brush reads for one brush: its menu name (by its key), identifier, method flag.
void fill_add_brush_data(const brush_entry& entry, AddBrushData* data);

}  // namespace builtin_brush_frame
