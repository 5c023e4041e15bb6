// A four-connected flood fill over an abstract raster: from a seed it finds every horizontal
// run of interior pixels connected to it and reports each run once. Each run found casts
// shadows (ranges still to examine) on the rows above and below; shadows that overlap the run
// already found are clipped so that no pixel is examined from both sides.
#pragma once

// Nonzero when (x, y) is interior. It must answer zero for a pixel it has already answered
// interior (the caller marks pixels as it answers), or the fill never ends.
using flood_inside_fn = int (*)(int x, int y);
// Called once for each run found, left..right inclusive on row y.
using flood_span_fn = void (*)(int left, int right, int y);

// How many pixels from (x, y) on, stepping by dx (1 or -1), are interior, answered as that
// many calls of the inside function would answer them, stopping at the first that is not.
using flood_run_fn = int (*)(int x, int y, int dx);

// 0 when the fill ran to its end, -1 when it was stopped by abort_flood or ran out of memory;
// what the callbacks did so far stays done. span may be null; run, when given, stands for the
// inside calls that extend a run.
int flood_fill(int x, int y, flood_inside_fn inside, flood_span_fn span, flood_run_fn run = nullptr);
// Asks the running fill to stop before its next shadow; may be called from either callback.
void abort_flood();
