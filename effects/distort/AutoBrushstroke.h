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

// What the run needs of the tools and the application, installed at start-up: the drawing
// buffer made ready for dabs on the document (false: it cannot be painted), whether the
// current variant is wet, and the application's own resource file.
struct AutoBrushstrokeServices {
    bool (*set_drawing_buffer)() = nullptr;
    bool (*variant_is_wet)() = nullptr;
    short (*application_file)() = nullptr;
};
void install_auto_brushstroke_services(const AutoBrushstrokeServices* services);

// The point set: points in [0, 1)², from 'PST2' 1 of the application's resource file.
struct PointSetPoint {
    double x, y;
};
// Decodes a stored point set: a 16-bit count, then 12 bytes a point (x and y in units of
// 2^-32); only whole points inside the block are read. False for a block shorter than its count.
bool decode_point_set(const UInt8* data, size_t length, std::vector<PointSetPoint>* out);

// The blur of the mask bytes of a w × h plane: four passes of the radius-4 disc, edges
// replicated. False when stopped.
bool lowpass_plane(std::vector<UInt8>& plane, int w, int h, bool report);
// The two brightness differences at distance r around (x, y) of the unit square; true when
// they are strong enough to give a direction.
bool load_gradient(const std::vector<UInt8>& plane, int w, int h, double x, double y, double* across, double* up,
                   int r);

void do_auto_brushstroke(bool played_back);
void rec_auto_brushstroke();
bool proc_auto_brushstroke(short mode, session_channel* c, token_header* h, char** text, bool);
void install_auto_brushstroke();
