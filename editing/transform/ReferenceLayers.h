// Reference layers: image layers whose pixels are rendered from an untouched source picture
// through an affine transform, so that changing the transform never degrades the image. The
// transform maps a source point (x, y) to F·(x − source, y − source) + dest in the canvas, all
// in 16.16 picture pixels; B, the backward matrix, is F's inverse.
#pragma once

#include "document/layers/Cruiser.h"

struct pyramid;

// Places of the twelve values in ref_trans::v.
enum : int {
    kRefSourceX = 0,
    kRefSourceY = 1,
    kRefForwardsXX = 2,
    kRefForwardsXY = 3,
    kRefForwardsYX = 4,
    kRefForwardsYY = 5,
    kRefBackwardsXX = 6,
    kRefBackwardsXY = 7,
    kRefBackwardsYX = 8,
    kRefBackwardsYY = 9,
    kRefDestX = 10,
    kRefDestY = 11,
};

// Source kinds of layer::ref_kind.
enum : UInt8 { kRefNone = 0, kRefPicture = 1, kRefPyramid = 2 };

// Render quality: nearest pixel while adjusting, interpolated when committed.
enum : short { kRenderNearest = 0, kRenderInterpolated = 1 };

// The reference state kept in the layer's reference words: the render quality and whether the
// outline paths are the source's own (retain mask).
inline short& ref_render_quality(layer& l) { return l.ref_extra_words[0]; }
inline UInt8& ref_retain_mask(layer& l) { return l.ref_extra_bytes[0]; }

// A source point (two 16.16 values, x then y) into the canvas, in place; and back.
void reference_to_instance(const ref_trans& t, long* point);
void instance_to_reference(const ref_trans& t, long* point);
// The four corners of r carried into the canvas: minimum x, minimum y, maximum x, maximum y.
void ref_extents(const Rect& r, const ref_trans& t, long out[4]);
// Integer bounds covering extents: whole parts of the minima, maxima rounded up.
Rect bounds_from_extents(const long extents[4]);
// The backward matrix from the forward one; left as it was for a singular matrix.
void compute_backwards(ref_trans& t);

// A new reference layer of the current document over the source picture, or over the given
// pyramid, or, with build_pyramid, over a pyramid built from the source (a picture source when
// it cannot be built), rendered; the caller links it into the stack. The layer takes the
// source's layer mask and holds one count on its source or its pyramid. Null when the layer's
// picture cannot be made.
layer* create_reference(picture* source, pyramid* pyr, const ref_trans& t, bool retain_mask,
                        bool build_pyramid);
// Renders the layer's pixels from its source; false (pixels untouched) without a source, for an
// unknown quality or when no row buffer can be had.
bool render_reference(layer* l);
// New bounds for the layer's transform, fresh planes, rendered. A picture that cannot be made
// beeps and leaves the layer as it was.
void redo_reference(layer* l);
// The pyramid level a transform renders from: the level above the first at which an axis of the
// forward matrix reaches one pixel (level 0 of a pyramid of one level); t's matrices become
// the level's own.
int pyramid_level_for(const pyramid& p, ref_trans& t);
