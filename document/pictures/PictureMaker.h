// Making documents, scraps and floating pictures; keeping a floating layer's margins; finding
// a layer's content; filling, copying, reverting and dumping pictures.
#pragma once

#include <string>

#include "document/canvas/Canvas.h"
#include "platform/qd/QDPictures.h"

// Largest document side: 16,382 pixels.
constexpr short kMaxPictureSide = 16382;
// A floating layer reaches at least this far beyond every canvas edge.
constexpr short kFloatingMargin = 50;

canvas* make_picture(short height, short width, const TKVStringUTF8& path, UInt32 fill,
                     bool busy_cursor);
// A new document, sharing db when it is valid; null for a side outside 1 to 16,382 or when
// something cannot be had.
canvas* make_picture_givendb(short height, short width, const TKVStringUTF8& path,
                             picture_database db, UInt32 fill, bool busy_cursor);
layer* make_picture_scrap(short height, short width, UInt32 fill);
// Gives the freshly built l its colour plane; null for a side below 1 or a plane that cannot
// be had, l staying the caller's.
layer* make_picture_scrap(layer* l, short height, short width, UInt32 fill);
// Makes a freshly filled scrap a plain opaque picture layer at 0, 0 of its own size: full
// opacity, its own mask used, no feather, normal composite.
void set_plain_picture_layer(layer* l);
// The largest picture a dropped picture layer is made of: 16,000,000 pixels, each side at least
// 2, no taller than a picture and no wider than an offscreen pixel map.
constexpr long kLargestPictureLayerPixels = 16000000;
constexpr long kSmallestPictureLayerSide = 2;
// A plain picture layer of the picture (drawn over white) at 0, 0; null when it is damaged, too
// small, too large or memory runs out.
layer* convert_PICT_to_floater(PicHandle pict);
// A scrap for the area r of c with margins; without c, a scrap of r's size.
layer* make_floating_picture(canvas* c, const Rect* r, UInt32 fill);
// A clear image layer of c over r (document pixels), its own mask used, in no list; null when
// its planes cannot be had.
layer* make_clear_layer(canvas* c, const Rect& r);

// A new image layer holding a copy of the document's colour pixels, its bounds the document's;
// null when its plane cannot be had.
layer* create_layer_from_canvas(canvas* c);

// Resets the current document; null after a stop alert.
canvas* revert_picture(short height, short width, bool full);

// Fills rows top..bottom-1 and columns left..right-1 of p's planes.
void fill_picture_rect(picture* p, const Rect* r, UInt32 color, bool whole_pixel,
                       bool show_progress);

void normalize_layer_border(layer* l);
void normalize_orphan_layer_border(layer* l, int canvas_height, int canvas_width);

// Tile rows and columns (inclusive) that hold content; false when none do.
bool find_layer_tile_bounds(picture* p, int& top, int& left, int& bottom, int& right);
// Shrinks r to the pixels whose masked value differs from the plane's masked constant.
bool find_database_bounds(picture_database db, Rect& r, long mask);
// The layer's bounds from its content; the layer-mask step's answer.
short recompute_mask_bounds(layer* l, bool keep_mask);
// After a change of p's pixels within area (in its own coordinates): when p is a layer and area
// reaches past its bounds (a soften's or blur's reach, a warp over the whole plane, a selection
// larger than the layer), content may lie there now, and a file keeps only the pixels within
// the bounds, so they are found from the content again, as Undo and Redo find them. A change
// within them leaves them as they were.
void cover_layer_content(picture* p, const Rect& area);

void inval_picture_rect(canvas* c, Rect* r);

// Copies colour pixels: (source AND mask) OR (destination AND NOT mask).
void blit_pd(const Rect* src, int dst_left, int dst_top, UInt32 mask, picture* from, picture* to);

// Stop alert when a reverted document cannot be made.
constexpr short kRevertFailedAlert = 73;
