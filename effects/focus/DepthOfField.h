// Depth of Field: a blur whose round aperture changes from pixel to pixel. A depth of 0 to 255
// from a chosen source (none, the paper, the image's luminance, the clone source's luminance,
// or a channel, layer mask or the layer's transparency) picks one of 256 apertures between the
// maximum radius (depth 0) and the minimum (depth 255). Every window reads the picture as it
// was: results are staged until the last row. On a layer with transparency the blur weights
// colours by coverage and the layer grows by the maximum radius. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;

enum : short { kDepthOfFieldToken = 257 };
// Sources: 1 none (every pixel the minimum radius), 2 paper, 3 luminance, 4 the clone source's
// luminance, 5 the separator, 6 and up the channel-list entry (value - 5).
enum : short { kDofNone = 1, kDofPaper = 2, kDofLuminance = 3, kDofClone = 4, kDofFirstChannel = 6 };

// The settings, kept while the program runs.
extern double dof_max_radius;  // 20.0
extern double dof_min_radius;  // 1.0
extern short dof_using;        // 3

// The 16.16 radius of aperture i (0 ... 255) between min and max (either may be the larger).
long dof_aperture_radius(long min_radius, long max_radius, int i);
// The bytes a run over area needs with apertures up to max_radius (16.16, the least 1.0).
long memory_needed_for_radius(const Rect* area, long max_radius);
// The greatest maximum radius (16.16) the tile store can make room for over area: from 100.0
// down by tenths, ending at 20.0 or just below.
long dof_radius_bound(const Rect* area);

// The computation over rect of p (its own coordinates); inner is the area as the user chose
// it, before growing. False on failure or a stop (the open undo record rolled back unless
// previewing).
bool depth_of_field_rect(picture* p, Rect* rect, Rect* inner, bool masked, bool preview);

// played_back 0: the dialog first.
void do_depth_of_field(short played_back);
void rec_depth_of_field();
bool proc_depth_of_field(short mode, session_channel* c, token_header* h, char** text, bool);
void install_depth_of_field();
