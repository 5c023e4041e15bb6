// The web address of a layer-list item's image-map area and the switches that say how it maps:
// the address is kept beside the item (empty when none) and let go with it.
#pragma once

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

class cruiser;

// Bits of cruiser::flags: the address is active, and the area it gives (the first set counts).
enum : UInt32 {
    kCruiserURLActive = 0x400,
    kCruiserMapRectangle = 0x800,
    kCruiserMapOval = 0x1000,
    kCruiserMapPolygon = 0x2000,
};

// The item's own address, else for an active image-map area its note (where the layer's options
// keep the link), else empty.
const TKVStringUTF8& cruiser_url(const cruiser* c);
// An empty address forgets the item's.
void set_cruiser_url(const cruiser* c, const TKVStringUTF8& url);
// The item is going: its address with it.
void forget_cruiser_url(const cruiser* c);
