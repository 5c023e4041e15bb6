// Interface pictures: the small offscreen pictures the classic palettes compose in and keep
// their images in. A picture is a handle whose block holds a 16-bit rectangle (top, left,
// bottom, right; top and left 0 for pictures made here) and then height × width 32-bit pixels,
// row after row (bits 24-31 transparency, 0 opaque and 255 clear), or one byte a pixel in the
// 8-bit form. Here they are made, copied, blended, filled, tiled, resized, written as text and
// given soft shadows, all in integer arithmetic over a precomputed fall-off. Main thread only.
#pragma once

#include <iosfwd>

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

class CPicture;

typedef Handle pic_handle;

// The block's header and its pixels; 0 / null for a null or malformed handle.
short pic_height(pic_handle pic);
short pic_width(pic_handle pic);
UInt32* pic_pixels(pic_handle pic);
UInt8* pic8_pixels(pic_handle pic);

pic_handle make_new_pic(short height, short width);
pic_handle make_new_pic8(short height, short width);  // cleared
void dispose_pic(pic_handle pic);
// The shared scratch picture of the palette redraw: null while in use or when it cannot be
// that large.
pic_handle quick_make_new_pic(short height, short width);
void dispose_quick_pic();
inline long max_quick_pic = 314984;
inline bool quick_pic_in_use = false;

bool load_pic(pic_handle pic);
// Whether a block (in memory order) is a picture whose rectangle's pixels fill it exactly.
bool pic_block_sound(const void* data, long length, long bytes_per_pixel);
// The picture resource ('L3PC') of that id in the current resource chain, checked; null when
// there is none or it does not describe a picture. The handle is the resource's.
pic_handle get_pic_resource(short id);
pic_handle duplicate_pic(pic_handle pic);
void get_rect_from_pic(pic_handle pic, Rect* rect);
UInt32 GetBackgroundColor();

// The general family: source picture and rectangle, destination picture and rectangle, in
// pixel coordinates; nothing happens unless both lie inside their pictures with one size.
void unmasked_pic_to_pic_general(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr);
void unmasked_pic8_to_pic8_general(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr);
void masked_pic_to_pic_general(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr);
void ghosted_masked_pic_to_pic_general(pic_handle src, const Rect* sr, pic_handle dst,
                                       const Rect* dr, Fixed intensity);
void ghosted_unmasked_pic_to_pic_general(pic_handle src, const Rect* sr, pic_handle dst,
                                         const Rect* dr, Fixed intensity);
void shadow_to_pic_general(pic_handle mask8, const Rect* sr, pic_handle dst, const Rect* dr,
                           Fixed intensity);

void fill_pic_rect(pic_handle pic, const Rect* rect, UInt32 colour);
// A drawing of premultiplied 0xAARRGGBB words (width by height, row after row) blended into the
// picture over the update rectangle, the drawing's (0, 0) at its top-left; each pixel with
// alpha becomes opaque. Rows and columns beyond the drawing or the picture are left alone.
void blend_drawing_into_pic(pic_handle pic, const Rect& update, const UInt32* drawing, int width, int height);
void transparent_fill_pic_rect(pic_handle pic, const Rect* rect, UInt32 colour, Fixed opacity);
void fill_pic_with_pic_pattern(pic_handle pic, short h, short v, pic_handle pattern);
void fill_pic_with_pic8_pattern(pic_handle pic, short h, short v, pic_handle pattern8);
void remove_mask_from_pic(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr);

// Into the current port: the whole picture over rect (dithered copy), or through a mask.
void draw_pic(pic_handle pic, const Rect* rect);
void draw_masked_pic(pic_handle pic, const Rect* rect, pic_handle mask, bool dispose_mask);
// The raster picture over the interface picture's pixels (shared, not copied).
void pic_to_CPicture(pic_handle pic, CPicture& out);

// The same handle at its own size, else a new picture resampled from it (box filtering down,
// interpolating up); null on failure. The old picture is kept.
pic_handle resize_pic(pic_handle pic, short height, short width);

// The text form, lines ended by carriage returns. Reading refuses a picture whose size does
// not match its rectangle, whose top or left is not 0 or whose sides are beyond 4096.
void serialize_pic(pic_handle pic, std::ostream& out);
pic_handle deserialize_pic(std::istream& in);

// Soft shadows, drawn into a picture whose pixel (0, 0) is update's top-left; rectangles are
// in window coordinates and nothing outside update (or the picture) changes. Intensities are
// 16.16 fractions.
inline long shadow_x_offset = 3, shadow_y_offset = 3, shadow_softness = 6;
inline long emphasis_x_offset = 2, emphasis_y_offset = 2, emphasis_softness = 4;
// 512 entries of 1 - 3x² + 2x³ in 1/4096; null when memory is short.
const SInt16* compute_shadow_kernal_table();
void render_left_shadow(const Rect* rect, Fixed intensity, pic_handle pic, const Rect* update);
void render_top_shadow(const Rect* rect, Fixed intensity, pic_handle pic, const Rect* update);
void render_inside_shadow(const Rect* rect, short depth, Fixed intensity, pic_handle pic,
                          const Rect* update, bool lighten);
void render_outside_shadow(const Rect* rect, short dx, short dy, short softness, Fixed intensity,
                           pic_handle pic, const Rect* update, bool lighten);
void render_outside_emphasis(const Rect* rect, short dx, short dy, short softness,
                             Fixed intensity, pic_handle pic, const Rect* update);
void get_outside_shadow_rect(const Rect* rect, short dx, short dy, short softness, Rect* out);
void get_outside_emphasis_rect(const Rect* rect, short dx, short dy, short softness, Rect* out);
