// Rows of a plane copied or mirrored band by band, the rows of a band shared among the threads:
// each thread holds the tiles its rows cross once and moves whole rows through them, where the
// element calls would find and pin a tile for every span of every row.
#pragma once

#include <functional>

#include "platform/core/MacTypes.h"

class IPictureDatabase;

enum class PlaneLay { AsIs, Reversed, Upturned };

// Told after each band of rows (on the calling thread) how many rows it held; false stops.
using PlaneBandDone = std::function<bool(int rows)>;

// Copies rows x columns elements of from at (from_top, from_left) to to at (to_top, to_left),
// each row mirrored (Reversed) or the rows in turned order (Upturned) when asked; from and to
// are different databases. The bits keep of each element come from the element at the same
// place, unmirrored (a mirrored copy that leaves a selection byte where it was). A part outside
// either grid is copied as the element calls copy it. False when stopped.
bool RIP_copy_plane_laid(IPictureDatabase* from, IPictureDatabase* to, int from_top, int from_left,
                         int to_top, int to_left, int rows, int columns, PlaneLay lay,
                         const PlaneBandDone& band_done = nullptr, UInt32 keep = 0);

// Mirrors the rectangle of db in place, each row (horizontal) or the order of the rows; the bits
// keep of every element stay where they were. False when stopped.
bool RIP_mirror_plane(IPictureDatabase* db, int top, int left, int rows, int columns,
                      bool horizontal, UInt32 keep, const PlaneBandDone& band_done = nullptr);
