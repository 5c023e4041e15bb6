// The wet media a document carries: the digital wet-paint state of a picture, the impasto
// depth plane, and the watercolour and liquid-ink layers with their extra planes.
#pragma once

#include "brushes/wet/DigitalWet.h"
#include "document/DocumentServices.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/layers/Cruiser.h"

// Gives p an impasto depth plane when it lacks one; false when it cannot be had.
bool create_impasto_db(picture* p);

// A liquid-ink layer: colour, an ink-depth plane of floats and a water plane.
class liquid_ink_layer : public layer {
public:
    liquid_ink_layer() { kind = kCruiserLiquidInk; }
    static liquid_ink_layer* Create(canvas* c, const Rect* r);

    // The ink's parameters, in the order the document keeps them.
    float li_reals[8] = {};
    SInt16 li_shorts[3] = {0, 0, 0};
    UInt8 li_bytes[2] = {0, 0};
    SInt32 li_word = 0;
    SInt16 li_shorts_2[3] = {0, 0, 0};
    UInt8 li_bytes_2[2] = {0, 0};
    bool li_flag = false;
};

void install_wet_media_document_services(DocumentServices& s);
