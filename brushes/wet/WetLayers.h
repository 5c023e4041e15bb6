// The wet media a document carries: the digital wet-paint state of a picture, the impasto
// depth plane, and the watercolour and liquid-ink layers with their extra planes.
#pragma once

#include "brushes/wet/DigitalWet.h"
#include "document/DocumentServices.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/layers/Cruiser.h"

// Gives p an impasto depth plane when it lacks one; false when it cannot be had.
bool create_impasto_db(picture* p);

void install_wet_media_document_services(DocumentServices& s);
