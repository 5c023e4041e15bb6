// The pixel coding of transparency layers, which belongs to the fill and edit operations; the
// painting code reaches it through procedures installed at start-up.
#pragma once

#include "platform/core/MacTypes.h"

struct TransparencyCoding {
    bool (*decode)(UInt32 pixel, short& t, short& r, short& g, short& b);
    bool (*load)(UInt32 pixel, int amount, short& t, short& r, short& g, short& b);
    void (*store)(UInt32* pixel, int t, int r, int g, int b);
};

// Null until installed; painting a transparency layer then treats its pixels as plain ones.
extern const TransparencyCoding* gTransparencyCoding;
void install_transparency_coding(const TransparencyCoding* coding);
