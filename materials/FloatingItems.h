// Layers and groups of layers kept as named items of a library container: saving one as an item
// (its pixels tile by tile, its selection paths, the fields its library kind carries and, for a
// listed item, a 32 x 32 preview), rebuilding an item as a layer, a group or a new document,
// and drawing the preview. The container's file type decides the extra fields: the image
// portfolio keeps the layer's place and composite method, a pattern library the pattern fields,
// a nozzle library the image hose's geometry. Main thread only.
#pragma once

#include "materials/PortfolioFile.h"

class cruiser;
class picture;

// Stop alerts: the item record cannot be had; no room or no buffer while saving; no picture
// while rebuilding; no pixel buffer while rebuilding.
constexpr short kItemMemoryAlert = 11;
constexpr short kItemNoRoomAlert = 246;
constexpr short kItemNoPictureAlert = 249;
constexpr short kItemNoBufferAlert = 6;

// What the program above installs at start-up: the next number of an untitled document (the
// running count is shared with new documents). Without it a count of this file's own is used.
struct FloatingItemServices {
    short (*next_untitled_index)() = nullptr;
};
void install_floating_item_services(const FloatingItemServices* services);

// Writes the layer or group as an item; *where is its record, or null on failure (everything
// written given back). A listed (top) item replaces one of the same name (kept when the save
// fails) and gets a preview.
// A layer with no pixels (0 x 0) is not saved.
void save_floating_item(portfolio_port* port, cruiser* item, ConstStr255Param name, bool top,
                        short origin_x, short origin_y, attr_pointer* where);
// Rebuilds the item: a floating layer (as_layer) or a new document; a group item always gives a
// group. With where (and a current document) the layer is made in that document, moved by where.
// Null when the record is not a whole item, or after the stop alert when a picture cannot be had.
// A pattern or nozzle item gets its reduced images unless reduced is false: then its empty
// pyramid is left to a caller that resamples the picture first and builds them once after.
cruiser* floating_item_instance(portfolio_port* port, attr_pointer at, bool at_origin, short level,
                                bool as_layer, const Point* where, bool reduced = true);
// The 32 x 32 preview (0x00RRGGBB, row by row) of a layer or group; on_white blends a masked
// layer toward white by its mask. Null without memory.
Handle make_floating_item_pict(cruiser* item, bool on_white);
// The 30 x 30 icon of a listed item: its preview without the outer pixel, as a picture block.
// Null when the item has no readable preview or memory runs out.
Handle item_preview_icon(portfolio_port* port, const UInt8* item);
