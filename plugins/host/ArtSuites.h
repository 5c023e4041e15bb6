// The art suites: the current document seen as a tree of art (groups, paths and compound
// paths, and art of the type other), its layers, the art matching a request, and the geometry,
// style and marks (clipping, guide, centre point) of paths and groups. Art handles are the
// document's own layer objects.
#pragma once

#include "plugins/host/PluginInterface.h"

class shape;

// The not-implemented notice naming the operation (the host's text), then 0.
AIErr plugin_not_implemented(const char* operation);

const AIArtSuite* zvtArtInit();
const AIGroupSuite* zvtGroupInit();
const AILayerSuite* zvtLayerInit();
const AIMatchingArtSuite* zvtMatchingArtInit();
const AIPathSuite* zvtPathInit();
const AIPathStyleSuite* zvtPathStyleInit();

// The document layer, standing for the whole document; the document's own entries are the
// other layers, their handles the entries' addresses.
constexpr uintptr_t kDummyLayer = 7;

// The colour conversions of path styles: four-colour and grey to an RGB pixel and back.
uint32_t AIColor_to_Pixel(const AIColor& colour);
void Pixel_to_AIColor(uint32_t pixel, AIColor* colour);
AIErr zvtGetDefaultPathStyle(AIPathStyle* style);

// The depth of the open compound-path walks and the reference cache's counts (tests).
int16_t art_hole_depth();
