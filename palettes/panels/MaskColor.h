// The selection palette's mask colour swatch: drawn in the mask colour, a click on it opens the
// colour picker from that colour.
#pragma once

#include "platform/core/MacTypes.h"

struct EventRecord;
struct rect_program_object;

// The swatch's drawing procedure: at stage 2 the picture filled with the mask colour.
void compute_mask_color(char** picture, Rect* area, short stage, bool* changed);
void mask_color_hit(rect_program_object* object, EventRecord* event);

void install_mask_color_swatch();
