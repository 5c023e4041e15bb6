// The Art Material, Block and Document View suites: the current paper grain, gradient,
// pattern, weave, clone source and colours sampled into a plug-in's buffers; memory blocks
// and handles taken after the tile store was asked for room; the current view's geometry.
#pragma once

#include <cstdint>

#include "platform/core/MacTypes.h"
#include "plugins/host/PluginInterface.h"

class picture;

// The materials live above the host; start-up installs them. An entry left unset answers as
// the material being absent (no grain written, no gradient, no pattern, no weave).
struct art_material_services {
    void (*grain_get)(SInt16 row, SInt16 column, SInt16 count, UInt8* out) = nullptr;
    void (*ramp_scan)(UInt32* out, SInt16 x, SInt16 y, SInt16 count) = nullptr;
    // The gradient's extents and ramp computed again after its rectangle changed.
    void (*gradient_rect_changed)() = nullptr;
    picture* (*current_pattern)() = nullptr;
    bool (*weave_start)(const Rect& rect) = nullptr;
    void (*weave_get)(SInt16 row, SInt16 column, SInt16 count, UInt32* out) = nullptr;
    void (*weave_end)() = nullptr;
};
art_material_services& material_services();

const ZVTArtMaterialSuite* zvtArtMaterialInit();
const AIBlockSuite* zvtBlockInit();
const AIDocumentViewSuite* zvtDocumentViewInit();

// Whether a weave renderer is held started by WeaveLock (tests).
bool am_weave_is_locked();
