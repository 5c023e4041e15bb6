// Auto Brushstroke: repaints the whole document with the current brush variant in a field of
// dabs that follow the contours of the clone source. The clone source's brightness is written
// into the mask byte of every canvas pixel and blurred; each dab takes its angle from the
// direction in which that brightness changes around its point, and every canvas pixel gets its
// mask byte back at the end. No dialog and no parameters. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kAutoBrushstrokeToken = 106 };

// What the run needs of the tools, installed at start-up: the drawing buffer made ready for
// dabs on the document (false: it cannot be painted) and whether the current variant is wet.
struct AutoBrushstrokeServices {
    bool (*set_drawing_buffer)() = nullptr;
    bool (*variant_is_wet)() = nullptr;
};
void install_auto_brushstroke_services(const AutoBrushstrokeServices* services);

// One point of the point set, in [0, 1)²: the authored 'PST2' 1 of the application's resource
// file, which the static-bristle speckles read too.
struct PointSetPoint {
    double x, y;
};

// The blur of the mask bytes of a w × h plane: four passes of the radius-4 disc, edges
// replicated. False when stopped, or, after the memory alert and with the plane unchanged,
// when its working rows cannot be had.
bool lowpass_plane(std::vector<UInt8>& plane, int w, int h, bool report);
// The two brightness differences at distance r around (x, y) of the unit square; true when
// they are strong enough to give a direction.
bool load_gradient(const std::vector<UInt8>& plane, int w, int h, double x, double y, double* across, double* up,
                   int r);

// The states of the rnd and eng_rnd generators as a run began, which its token carries (16
// bytes: the two 32-bit states; a token of 8 bytes, without them, plays from the states as
// they are).
struct AutoBrushstrokeSeeds {
    SInt32 rnd = 0, eng = 0;
};

void do_auto_brushstroke(bool played_back);
void rec_auto_brushstroke();
bool proc_auto_brushstroke(short mode, session_channel* c, token_header* h, char** text, bool);
void install_auto_brushstroke();
