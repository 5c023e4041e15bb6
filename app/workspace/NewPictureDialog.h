// The New Image dialog (dialog 9): the new document's width and height in their units, its
// resolution per inch or per centimetre, its paper colour, and a still picture or a movie of a
// number of frames. The summary over the size fields shows the memory the picture takes while
// the user types; the last accepted size, resolution and paper colour are kept in the settings
// file ('NEWP' 0) and offered the next time.
#pragma once

#include <string>

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

// Resolutions are held in dots per inch; these convert to and from what the user sees.
inline double dpi_to_dpu(double x) { return x; }
inline double dpu_to_dpi(double x) { return x; }
inline double dpcm_to_dpu(double x) { return x * 2.54; }
inline double dpu_to_dpcm(double x) { return x / 2.54; }
// The dots per inch of a resolution shown in its unit (1 per inch, any other per centimetre),
// and back.
inline double shown_resolution_to_dpu(double shown, short unit) {
    return unit == 1 ? dpi_to_dpu(shown) : dpcm_to_dpu(shown);
}
inline double dpu_to_shown_resolution(double dpu, short unit) {
    return unit == 1 ? dpu_to_dpi(dpu) : dpu_to_dpcm(dpu);
}

// Runs the dialog. The caller's size, resolution, resolution unit and colour serve only when no
// remembered values exist; its movie flag and frame count are the starting choice. On OK: whole
// pixels, dots per inch, the units, colour, movie flag and frames, the next untitled name, and
// true. Cancelled or missing, it changes nothing.
bool new_picture_size(SInt16* width, SInt16* height, double* resolution, SInt16* width_unit,
                      SInt16* height_unit, SInt16* resolution_unit, UInt32* paper_color,
                      bool* is_movie, SInt16* frames, TKVStringUTF8& name);
// Over the program's new-picture settings.
bool new_picture_size(TKVStringUTF8& name);

// The memory line's size part for that many frames of the size: kilobytes rounded up below
// 1,048,576 bytes, megabytes above.
std::string picture_memory_text(long width, long height, long frames = 1);
// That many bytes as the size dialogs write them, kilobytes or megabytes rounded up; a whole
// megabyte itself in kilobytes when `megabyte_in_kilobytes` (the Resize dialog's rule).
std::string memory_size_text(double bytes, bool megabyte_in_kilobytes);
// The summary above the size fields for a size in pixels (not yet rounded) and the frames a
// movie gets (1 for a picture): false, with the title alone, outside 1 to 16,382 pixels in
// either direction.
bool new_picture_summary(double width, double height, std::string* title, long frames = 1);

// The remembered values, 22 bytes big-endian in the file ('NEWP' 0).
#pragma pack(push, 1)
struct save_new_parms {
    Fixed width;   // pixels before rounding
    Fixed height;
    SInt16 one_a;  // written as 1, not read
    SInt16 one_b;
    Fixed resolution;  // dots per inch
    SInt16 resolution_unit;
    UInt32 paper_color;
};
#pragma pack(pop)
static_assert(sizeof(save_new_parms) == 22);
constexpr OSType kNewPictureParmsType = FOUR_CHAR_CODE("NEWP");

struct new_picture_parms {
    double width = 0, height = 0, resolution = 0;  // pixels, pixels, dots per inch
    SInt16 resolution_unit = 1;
    UInt32 paper_color = 0xFFFFFFFF;
};
// 'NEWP' 0 of the settings file, else of the presets file; a record of any other size than 22
// bytes counts as none. False when neither holds one.
bool read_new_picture_parms(new_picture_parms* out);
// Rewrites 'NEWP' 0 of the settings file (one of another size is removed first).
bool write_new_picture_parms(const new_picture_parms& p);

constexpr short kNewPictureDialog = 9;
