// Colour quantisation by popularity and median cut: a histogram of colours at a few bits per
// channel is filled row by row, then cut into boxes of about equal population whose mean
// colours fill a colour table. One histogram exists at a time (main thread only).
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

// Allocates and clears the histogram for 1 to 8 bits per channel; paramErr for other bits,
// memFullErr when it cannot be had.
OSErr init_quantize(short bits);
// Counts count pixels (0x??RRGGBB, the top byte ignored); nothing without a histogram of those
// bits.
void add_popularity(const UInt32* pixels, long count, short bits);
// Fills entries first.. of the table with at most colours mean colours of the histogram's boxes
// and returns how many it filled; ctSize becomes the last filled entry.
short do_median_cut(ColorTable** table, short colours, short bits, short first);
void term_quantize();
