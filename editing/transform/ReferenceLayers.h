// Reference layers: image layers whose pixels are rendered from an untouched source picture
// through an affine transform, so that changing the transform never degrades the image. The
// transform maps a source point (x, y) to F·(x − source, y − source) + dest in the canvas, all
// in 16.16 picture pixels; B, the backward matrix, is F's inverse.
#pragma once

#include "document/layers/Cruiser.h"

struct pyramid;
class canvas;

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

// The readable form of a transform: the length of the image of the source's x axis, the extent
// of the image of its y axis at right angles to it, the angle (16.16 radians; the x axis drawn
// turned by −angle) and the slant by which the y axis leans from the right angle.
struct standard_xform {
    SInt32 h_scale = 0x10000, v_scale = 0x10000, angle = 0, slant = 0;
};
void transform_to_standard_xform(const ref_trans& t, standard_xform& s);
// The forward matrix and its inverse from the readable form; origins and destinations are left
// as they are. False, with t unchanged, for a slant at right angles (no such matrix).
bool standard_xform_to_transform(const standard_xform& s, ref_trans& t);

// The layer's outline paths rebuilt: the source's own carried through the transform (retain
// mask, picture source), or the transformed source rectangle as one path.
void compute_reference_frisket(layer* l);
// Carries every outline path of the list through the transform into p's own coordinates.
void transform_frisket_queue(picture* p, queue* paths, const ref_trans& t);

// Free transform: the current image layer of the current document becomes a reference layer in
// its place, as one undo step; its layer mask moves to the new layer and undo gives it back.
// False when there is nothing to turn.
bool floater_to_reference();
// Commit transform: a reference layer becomes an ordinary image layer rendered interpolated
// from its source, as one undo step that brings the reference layer back. False when the layer
// is no reference layer in the current document.
bool reference_to_floater(layer* l);

// The layer made current and selected, with the document's mask switches on, its area redrawn.
void make_reference_current(canvas* doc, layer* l);

// The free-transform and commit-transform steps, and the undo labels they carry.
constexpr short kFreeTransformToken = 184, kCommitTransformToken = 185;
