// Changing a raster's pixel dimensions one row at a time: rows are pulled from a source callback
// from the top and pushed to a sink from the top, so the same kernels serve tiled databases,
// masks, bitmaps and previews. Growth interpolates (bilinear or bicubic); a reduction in height
// that is no growth in width averages boxes.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "platform/core/MacTypes.h"

// Fills (source) or consumes (sink) the next row; a sink's 1 asks the kernel to stop.
typedef short (*resize_row_proc)(void* context, UInt32* row);

// Element kinds of the rows, as the databases' data types number them.
enum : tile_data_type {
    kResizeColour = 0,  // four bytes, transparency included, each by itself
    kResizeInteger = 2,
    kResizeFloat = 3,
    kResizeMask = 4,  // the value in bits 24-31
    kResizeDyes = 5,  // three 10-bit fields at bits 20, 10 and 0
};

// Results of resizepic.
enum : short {
    kResizeDone = 0,
    kResizeFailed = 1,  // no buffer, an unknown kind or a size outside 1 to 32,767
    kResizeStopped = 2,
    kResizeAborted = -32768,
};

// Resamples a source of sh × sw into dh × dw rows. minimum and maximum bound the bicubic and box
// results of the integer and float kinds. With abortable the user's stop request is looked at
// after every row.
short resizepic(bool bicubic, long sh, long sw, long dh, long dw, resize_row_proc source,
                void* source_context, resize_row_proc sink, void* sink_context, bool abortable,
                tile_data_type kind, double minimum, double maximum);

// The colour kind resampled as resizepic resamples it, from and into planes in memory whose rows
// lie stride elements apart, blocks of destination rows shared among up to workers threads:
// the same values for every count. kResizeDone, or kResizeFailed as resizepic fails.
short resize_colour_plane(bool bicubic, long sh, long sw, long dh, long dw, const UInt32* from,
                          long from_stride, UInt32* to, long to_stride, int workers);

// The four-point interpolation weights of a fraction: 256 rows of four in 1/8192 summing to
// 8192 exactly, selected by (p >> 8) & 255 of a 16.16 position, and 4,096 rows of floats
// selected by trunc(f × 4096). Built once at start-up and read-only afterwards.
extern const SInt16 (*cubic_table)[4];
extern const float (*cubic_4x4_table)[4];
// Builds the tables once; false when memory for them cannot be had.
bool init_cubic_tables();

// A region of a picture database read or written row by row.
struct resize_vars {
    picture_database database;
    short row_counter = 0;  // rows moved so far; 0 before a pass
    short height = 0;
    short width = 0;
    short left = 0;
    short top = 0;
    float progress_base = 0;  // of the whole operation, when this region starts
    float progress_step = 0;  // of the whole operation, per written row
};

// Row callbacks over a resize_vars: colour rows (reading repeats the region's last row) and
// mask rows, the value in bits 24-31. Writing colour rows reports progress.
short getscan(void* vars, UInt32* row);
short putscan(void* vars, UInt32* row);
short getmaskscan(void* vars, UInt32* row);
short putmaskscan(void* vars, UInt32* row);

// A paper's grain (width at byte 2, height at 4, data offset at 18, then rows of bytes)
// resampled bicubically as a repeating tile by the 16.16 scale into a new handle; null when
// the size would not change, the record is not sound or memory is short.
Handle resize_paper_texture(Handle paper, long scale);
