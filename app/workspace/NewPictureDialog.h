// The new-picture dialog: the size of a new document in its units, its resolution, its paper
// colour, and whether it is a picture or a movie of a number of frames.
#pragma once

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

// Runs the dialog over the new-picture settings; on OK stores the size in whole pixels, the
// resolution in pixels per inch, the colour and the movie choice, gives the next untitled name
// and answers true. Cancelled, it changes nothing.
bool new_picture_size(TKVStringUTF8& name);

// A length of the unit (1 pixels … 7 percent of reference) in pixels at the resolution, and
// back.
double unit_to_pixels(double value, short unit, double dpu, double reference);
double pixels_to_unit(double pixels, short unit, double dpu, double reference);
// The memory line's size part: kilobytes rounded up below 1,048,576 bytes, megabytes above.
std::string picture_memory_text(long width, long height);

constexpr short kNewPictureDialog = 520;
