// The paper texture (the grain): one greyscale tile under every document, held once for the
// whole process. A paper record is a handle of a 22-byte header (`fillpat_header`, native
// order in memory) and its texels; loading one builds the grain body, whose rows repeat their
// start for 240 bytes past the texture width so that short runs are read without wrapping.
// Scale, contrast, brightness and inversion are applied when a record is loaded, never when
// the grain is sampled.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

// Offsets of the header's fields; the texels start at the data offset.
constexpr Size kPaperKindOffset = 0, kPaperWidthOffset = 2, kPaperHeightOffset = 4;
constexpr Size kPaperResolutionOffset = 10, kPaperDataOffsetOffset = 18;
constexpr Size kPaperHeaderSize = 22;
// Every row of the body repeats this many texels past the width, and is at least kGrainMinStride.
constexpr SInt16 kGrainTail = 240, kGrainMinStride = 300;
// The largest side a loaded texture may have, so that width + tail fits the 16-bit stride.
constexpr SInt16 kMaxPaperSide = 32767 - kGrainTail;

// The palette update categories the paper settings are shown through.
constexpr short kPaperBrightnessCategory = 245, kPaperColumnsCategory = 246,
                kPaperContrastCategory = 247, kPaperDirectionalCategory = 248,
                kPaperInvertCategory = 250, kPaperRowsCategory = 253, kPaperScaleCategory = 254;
// Alerts of list 1: a paper record that cannot be used, and no memory for the body.
constexpr short kAlertBadPaper = 91, kAlertPaperNoMemory = 11;
// The bit a paper change adds to the recorder's change mask.
constexpr UInt32 kPaperChanged = 4;

// The grain state the brush engine is bound to (it reads these at every dab).
extern Handle grain_body;
extern SInt16 grain_nrows, grain_ncols, grain_x_ncols;
extern SInt16 grain_row_org, grain_col_org;
// Statistics of the texture proper, 0..255.
extern SInt16 gGrainMin, gGrainMax, gGrainMedian;
// Settings, 16.16: scale 1.0, contrast 1.0 and brightness 0.5 leave a texture as stored.
extern Fixed paper_scale, paper_contrast, paper_brightness;
extern bool grain_inverted, directional_grain;
// The current library holds old-style records (32-bit pixels); the library counts as changed.
extern bool grain_old_style, grain_modified;
extern Str63 cur_grain_name, grain_file_name;

// What loading needs of the shell: its stop alerts of list 1.
struct PaperServices {
    short (*stop_alert)(short n) = nullptr;
};
void install_paper_services(const PaperServices* services);

// True when the record's header and size describe texels that lie inside it (old_style: four
// bytes a texel) with sides from 1 to kMaxPaperSide.
bool paper_record_valid(Handle record, bool old_style);

// An old-style record (32-bit pixels) as an 8-bit one of the same grain; null when it is not a
// valid old-style record or without memory.
Handle paper_record_to_8bit(Handle record);
// An 8-bit record as an old-style library holds it (four bytes a texel, the grey in each
// colour); null when it is no valid record or memory is short.
Handle paper_record_to_old_style(Handle record);

// Makes the record the current texture; the caller keeps the record. A record that cannot be
// used shows stop alert 91 and a body that cannot be had stop alert 11; the texture that was
// current stays so. False when nothing was loaded (also for a null record).
bool load_paper_from_handle(Handle record);
// Loads the named record of the current paper library.
void load_fill_pattern(ConstStr255Param name);
// Makes the named paper of the current library the current texture and its name the current
// paper's (kept to 63 bytes); false, nothing changed, when the library has no such paper or it
// cannot be loaded.
bool set_paper(ConstStr255Param name);

// The settings take effect at the next load.
void set_paper_scale(Fixed value);
void set_paper_contrast(Fixed value);
void set_paper_brightness(Fixed value);
void set_directional_grain(bool on);
// The low 16 bits as a truth value; a change inverts the body in place.
void set_grain_inverted(long value);
void invert_grain();
void update_grain_stats();
void get_grain_stats(UInt8& min, UInt8& max, UInt8& median);

Fixed GetPaperScale();
Fixed GetPaperContrast();
Fixed GetPaperBrightness();
bool GetDirectionalGrain();
bool GetGrainInverted();
const unsigned char* GetCurrentGrainName();

// count grain bytes of the row from the column, in the coordinates of the picture being drawn
// (its offset is added, so the paper stays fixed to the canvas); runs wrap around the texture
// as often as needed. Nothing is written while there is no texture.
void grain_get(SInt16 row, SInt16 column, SInt16 count, UInt8* out);
// As grain_get without the picture's offset, each texel g as g x 0x01010101.
void grain_get_expanded(SInt16 row, SInt16 column, SInt16 count, UInt32* out);

// Covers rect of the port with copies of the 8-bit pixmap's tile from its top-left corner, rows
// and columns of whole tiles clipped at the rectangle's bottom and right (the paper previews of
// the library lists).
void image_grain(PixMapHandle pixmap, const Rect* rect, CGrafPtr port);

// Forgets the texture and puts every setting back as at start (tests).
void reset_paper_texture();
