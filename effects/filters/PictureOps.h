// Whole-rectangle operations on picture databases that the filter effects chain into
// pipelines: copies, swaps, blends, conversions of colour into float planes (luminance,
// affinity) and back (by value or by the anti-aliased contour at a threshold), and a median-cut
// colour set. Each walks the rectangle's rows top to bottom, in place, holding at most three
// rows, and reports (row - top) / height after every row. A float plane is a pixel database
// whose words hold single-precision floats; nothing records which a database holds. Main
// thread only.
#pragma once

#include <functional>

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "platform/core/MacTypes.h"

typedef void (*FracProc)(float fraction);

class picture;

// The run of an effect made of several steps: each step's fraction x is shown as
// x * wk_stepfactor + wk_offset (the effect adds wk_stepfactor to wk_offset after each step).
extern float wk_stepfactor;
extern float wk_offset;
// The standard progress callback of such runs; a stop request sets `aborted`, which the effect
// looks at between its steps.
void fracproc(float fraction);

// count representative colours (0x00RRGGBB) of the rectangle by median cut at 5 bits a channel.
void compute_color_set_database(picture_database db, const Rect* r, short count, UInt32* colours,
                                FracProc progress);
void swap_databases(picture_database a, picture_database b, const Rect* r, FracProc progress);
// With mask, the mask values (one a column, in byte 0) of two mask planes.
void copy_database(picture_database source, picture_database destination, const Rect* r,
                   FracProc progress, bool mask = false);
// Float plane: (v - low) / (high - low), limited to 0 ... 1.
void transfer_database(picture_database db, const Rect* r, float low, float high, FracProc progress);
// a's colour channels times b's, over 256; a's mask byte kept.
void overlay_database(picture_database a, picture_database b, const Rect* r, FracProc progress);
// Colour to luminance 0 ... 1 (0.30, 0.59, 0.11).
void convert_to_luminance(picture_database db, const Rect* r, FracProc progress);
// Colour to the squared distance from colour, 0 (the same) ... 3 (farthest).
void convert_to_affinity(picture_database db, const Rect* r, UInt32 colour, FracProc progress);
// Float plane to grey: white where the plane lies above threshold, black where at or below,
// the contour anti-aliased.
void convert_to_pixel(picture_database db, const Rect* r, float threshold, FracProc progress);
// The same coverage in the mask byte over colour.
void convert_to_masked_pixel(picture_database db, const Rect* r, float threshold, UInt32 colour,
                             FracProc progress);
// Float plane 0 ... 1 to grey by value.
void convert_to_pixel_classic(picture_database db, const Rect* r, FracProc progress);

// The start of a run of such steps: previewing, the preview's scan-line writer in *dst (false
// when it cannot be had) and no progress; otherwise the busy cursor and the progress display
// titled by string `title` of string list `list` (the general messages unless given),
// *progress the standard callback.
bool plane_run_start(bool preview, short title, FracProc* progress, UInt32** dst, short list = 1);
// Its end: the preview writer closed after rows, or the progress display ended.
void plane_run_end(bool preview, UInt32* dst, short rows);
// The computed rows of r written back into target, through the selection when masked and a
// layer keeping its mask bytes; with *dst, handed to the preview writer instead. fresh and old
// hold a row each.
void put_plane_rows(picture_database computed, picture* target, const Rect* r, bool masked, UInt32** dst,
                    UInt32* fresh, UInt32* old, FracProc progress);
// The same with each computed row made into fresh by make(row); stops early once a run's stop
// was asked for.
void put_made_rows(picture* target, const Rect* r, bool masked, UInt32** dst, UInt32* fresh,
                   UInt32* old, FracProc progress, const std::function<void(short, UInt32*)>& make);

// A pixel's luminance (0 ... 1) as the float planes hold it, and a float plane's value back as a
// grey pixel (mask byte 0).
inline float plane_luminance_of(UInt32 w) {
    float v = float((w >> 16) & 0xFF) * 0.0011764706f;
    v += float((w >> 8) & 0xFF) * 0.0023137254f;
    v += float(w & 0xFF) * 0.00043137255f;
    return v;
}
// One row of the contour conversions from a float row and the row below it (the last column
// repeated): each sample's coverage level over threshold, as a mask byte over colour when masked,
// else as grey.
void contour_row(const float* at, const float* below, long w, float threshold, bool masked,
                 UInt32 colour, UInt32* out);
// n plane values as grey pixels.
void classic_pixels_of(const float* values, UInt32* out, long n);
inline UInt32 classic_pixel_of(float v) {
    UInt32 w = 0;
    classic_pixels_of(&v, &w, 1);
    return w;
}

// The coverage (0 ... 1) of the cell whose corners, less the threshold, are the four samples.
float contour_coverage(float tl, float tr, float bl, float br);
