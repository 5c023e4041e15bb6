// Single pixels at whole-pixel positions: written by plane, read from the undo copy or with
// digital wet paint, blended layer by layer into the document as it looks (all of it, below one
// layer, or one group alone), over the paper, averaged over a cross of five, and the colour a
// dye brush picks up, averaged through absorption and density tables rather than in colour
// space. A colour result has bits 24–31 cleared. Main thread only.
#pragma once

#include "editing/resample/PictureSampling.h"

class canvas;
class cruiser;
class layer;
class shape;
struct mask_entry;

// Writes the plane's pixel at (x, y) after wrap_coord; nothing without the picture or the plane.
void save_pixel_layer(picture* p, PictureLayerType plane, SInt16 x, SInt16 y, UInt32 value);
void save_pixel(picture* p, SInt16 x, SInt16 y, UInt32 value);

// load_pixel_layer_plugin is declared beside load_pixel_layer, whose read it shares.
// The canvas as its current undo record saved it, clamped (never wrapped) to the canvas; 0
// without a record.
UInt32 load_pixel_undo(canvas* c, SInt16 x, SInt16 y);
// The colour plane with the picture's digital wet paint applied.
UInt32 load_pixel_wet_combined(picture* p, SInt16 x, SInt16 y);

// Blends one layer pixel, or one shape colour (its fill, or its stroke when stroke is set), over
// the accumulated pixel in place, by the layer's or shape's own method and opacity.
void pixel_combine(layer* l, UInt32* accumulated, UInt32* pixel);
void pixel_combine_shape(shape* s, UInt32* accumulated, UInt32* pixel, bool stroke);

// The layer object's colour at (x, y) over the canvas's paper colour.
UInt32 load_pixel_with_paper(canvas* c, cruiser* object, SInt16 x, SInt16 y);
// The document at a canvas pixel: the canvas with its wet paint and every shown layer object
// over it. A canvas without layer objects gives its pixel as stored, bits 24–31 included.
UInt32 load_pixel_composited(canvas* c, SInt16 x, SInt16 y);
// The document below object (which is left out), text layers skipped; the position wrapped.
UInt32 load_pixel_composited_below_floater(canvas* c, cruiser* object, SInt16 x, SInt16 y);
// A group's members alone over white, at a position relative to the group's offset; an empty
// group reads as 0xFFFFFFFF.
UInt32 load_pixel_composited_group(cruiser* group, SInt16 x, SInt16 y);

// Means over (x, y) and the four points d away, d the halved radius (16.16) rounded to whole
// pixels; a radius below 1.5 pixels gives the single read unchanged. Colour: rounded means of
// red, green and blue; depth: the truncated mean of the low 16 bits.
UInt32 load_averaged_pixel(picture* p, SInt16 x, SInt16 y, SInt32 radius);
UInt32 load_averaged_pixel_composited(canvas* c, SInt16 x, SInt16 y, SInt32 radius);
UInt32 load_averaged_pixel_depth(picture* p, SInt16 x, SInt16 y, SInt32 radius);

// What the dye pick-up reads of the stroke in progress: the brush state's tables and flags and
// the stroke's drawing picture, canvas and selected mask entry.
struct DyePickup {
    const short* absorption = nullptr;          // 256 absorptions by channel value
    const unsigned char* density = nullptr;     // channel values by absorption
    int density_length = 0;                     // entries of the density table
    bool pick_up = false;                       // pick up the colour underneath
    bool mask_decode = false;                   // decode transparency-mask pixels
    picture* drawing_picture = nullptr;
    canvas* drawing_buffer = nullptr;
    mask_entry* drawing_mask = nullptr;
};
// The colour a dye brush picks up at (x, y) of the plane: up to five samples, each channel
// carried through the absorption table, averaged, and brought back through the density table.
// Without tables the plain five-point colour mean.
UInt32 load_median_dye_pixel(const DyePickup& state, picture* p, PictureLayerType plane,
                             SInt16 x, SInt16 y, SInt32 radius);
