// Shapes made pixels: a shape's fill or stroke drawn with exact-area coverage into a 32-bit
// buffer (compositing, thumbnails, the window) and into the tiles of image layers.
//
// Coverage comes from the one scan converter; every sub-path of a shape goes into one
// conversion so the fill rule decides its holes. Spans are composited through one process-wide
// line buffer of 2,048 pixels, longer spans in strips of its width. Main thread only, not
// re-entrant.
#pragma once

#include "core/CRect.h"
#include "editing/shapes/COffsetAffine2D.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

class layer;
class shape;
struct CompositeServices;

constexpr short kShapeLineBufferPixels = 2048;

// The line buffer (and the scan converter when none was made yet); true when both exist.
bool init_render_shape();
void term_render_shape();

// The fill (stroke false) or the stroke of the shape into the width × height buffer: picture
// area's top-left lands on destination's top-left, scaled down by reduction. Replace writes
// the colour with a transparency from coverage; mask only lowers the transparency byte;
// otherwise the shape's opacity and composite method apply. Nothing for a fill opacity of 0.
void render_shape(shape* s, const Rect& area, short reduction, UInt32* pixels, short width,
                  short height, const Rect& destination, bool stroke, bool replace,
                  bool mask_only);
// The same through the caller's transform, clipped to destination, compositing. The window
// redraws the same shapes at the same view over and over: each render's coverage is kept under
// everything it was made from (the shape's points, members, fill rule and stroke settings, the
// transform and the clipped area) and replayed while all of it stays the same.
void screen_render_shape(shape* s, const COffsetAffine2D& transform, UInt32* pixels,
                         short width, short height, const Rect& destination, bool stroke);
// Lets the window's kept coverage go.
void forget_screen_coverage();
// The filled area's edges (own outline and compound members) to the scan converter, mapped
// and moved so that the target's top-left is (0, 0). Straight segments go in as one edge;
// curves wholly above or below the target are passed by unflattened.
void ShapeSegments(shape* s, const COffsetAffine2D& transform, const CRect& target);

// The fill or stroke into the tiles under the layer's rectangle (only those are made), the
// colour everywhere with transparency from coverage; the layer takes the shape's name and
// opacity. A tile that cannot be had ends it with the tiles done so far.
void tile_render_shape(shape* s, layer* l, bool stroke);
// New floating image layers of the shape's fill and stroke, each with its composite method and
// its selection path; either may stay null. False when nothing can be made.
bool rasterize_shape_into_floaters(shape* s, layer** fill, layer** stroke);

// The shape replaced in its place by one image layer named after it, holding its fill with its
// stroke laid above, with undo (recorded into the current undo step); the layer mask passes to
// the new layer.
// False, the document unchanged, when the shape has nothing to show or no layer can be made.
bool shape_to_floater(shape* s);

// The compositor's entries: fills and strokes in composited reads and thumbnails, made layers,
// the window.
void install_shape_composite_services(CompositeServices& s);
