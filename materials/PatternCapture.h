// Capture Pattern: a rectangle of the current document (its selection's bounds, or the whole
// document or layer) becomes a new named item of the user's pattern library, repeating by the
// wrap-around type and half-drop offset chosen in a dialog with a live tiled preview; the
// selector is rebuilt and the new pattern made current. Played from a script it runs without
// the dialog. Also the period search that finds the shift under which opposite edges of a
// rectangle match best. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"

class layer;
class picture;
struct session_channel;
struct token_header;

constexpr short kCapturePatternToken = 128;
enum : short {
    kCapturePatternDialog = 39,
    kCapturePreviewItem = 3,
    kCaptureFirstTypeItem = 4,  // then 5 and 6: types 1 to 3
    kCaptureOffsetItem = 7,
    kCaptureNameItem = 8,
};
// The side of the preview's reduced copy that is the longer.
constexpr short kPreviewCopySide = 48;
constexpr short kReadOnlyPatternsAlert = 563, kReplacePatternAlert = 131, kLongNameAlert = 335;

// What the program above installs at start-up; null entries decline (a caution alert declined
// keeps the existing item).
struct PatternCaptureServices {
    short (*stop_alert)(short alert) = nullptr;
    short (*caution_alert)(short alert) = nullptr;
};
void install_pattern_capture_services(const PatternCaptureServices* services);

// The offset slider's change procedure: the dialog's offset taken, the preview's tiling rebuilt
// under the watch cursor and drawn.
void capture_preview_update();

// The settings of the last capture, kept for the next within a run: type 1 to 3, offset 0 to 1
// and the name (Pascal, at most 31 characters).
extern short cp_wrap_around_type;
extern double cp_half_drop_offset;
extern unsigned char cp_name_string[32];

// The reduced copy's size for a rectangle of width x height: the longer side 48, the other in
// proportion, rounded (at least 1).
void preview_copy_size(short width, short height, short* copy_width, short* copy_height);
// The shift of the reduced copy's tiles for a type and a 16.16 offset.
short preview_shift(short type, long offset, short copy_width, short copy_height);

// A tiling of a small picture: type 1 a plain grid, 2 rows shifted right by shift per row of
// tiles, 3 columns shifted down by shift per column; any other type writes nothing.
struct PatternTiling {
    const UInt32* pixels = nullptr;  // width x height, row by row
    short width = 0, height = 0, shift = 0, type = 1;
};
// count pixels of row `row` from column `column` of the endless tiling (either may be negative).
void preview_pattern_get(const PatternTiling& tiling, long row, long column, long count, UInt32* destination);
// Reduces rect of the picture's own pixels to height x width into buffer; false when the
// resampler fails.
bool resample_pattern_for_display(picture* p, const Rect& rect, short height, short width, UInt32* buffer);

// The rectangle of the source (its composite, for a whole document) as a free-standing layer to
// be saved as a library item; null after stop alert 11 or 249.
layer* copy_as_item_layer(picture* source, bool whole_document, const Rect& rect);

// The capture: with from_script, no dialog and the settings as they stand.
void do_capture_pattern(bool from_script);
void rec_capture_pattern();
bool proc_capture_pattern(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_pattern_capture_scripts();

// The sum of colour differences between a and b moved cyclically by offset (0 .. count - 1).
UInt32 amdf_scans(const UInt32* a, const UInt32* b, long count, long offset);
// The shift under which the rectangle's bottom row matches its top (vertical false) or its
// right column its left (vertical true) best; smaller shifts and horizontal ones win ties.
// False when its buffers cannot be had.
bool correllate_rectangle(picture* p, const Rect& rect, bool* vertical, short* offset);
