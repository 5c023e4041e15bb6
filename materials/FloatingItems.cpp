/*
 * Turns layers and layer groups into records of a library container and back. Saving writes the
 * parts first, child items or pixel tiles, then preview and paths, and last the item record that
 * points to them, so a failed save can give back what it wrote. Rebuilding checks the whole tree,
 * then recurses over it and reads the tiles into fresh pictures. Several record fields change
 * meaning with the container's file type, so fill_kind_fields and instance must be changed
 * together. A nozzle's geometry passes through the structured_clone globals in both directions
 * instead of through the item.
 */
#include "materials/FloatingItems.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/RIPColor.h"
#include "brushes/engine/ImageHoseState.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/PixelLoading.h"
#include "editing/selection/PackedFrisket.h"
#include "fileio/documents/PathNames.h"
#include "materials/LibraryKinds.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"

namespace {

// Held by pointer and not copied, so the installed table has to outlive its use here.
const FloatingItemServices* gServices = nullptr;
short gOwnUntitled = 1;

constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr int kPreviewSide = 32;
// The item passed to save_floating_item is at depth 0, so a child at depth 65 is refused and the
// whole save fails with it.
constexpr int kMaxNesting = 64;

void stop(short alert) {
    if (library_services().stop_alert) library_services().stop_alert(alert);
}

short next_untitled() {
    if (gServices && gServices->next_untitled_index) return gServices->next_untitled_index();
    return gOwnUntitled++;
}

// Null for a group, a null item or a picture that is no layer; callers use that null to choose the
// path for everything that is not a plain layer.
layer* as_image_layer(cruiser* c) {
    return c && c->kind != kCruiserGroup ? dynamic_cast<layer*>(c) : nullptr;
}
// A document fails this test, so the mask, feather and opacity fields of the record are filled
// from a real layer only.
bool is_layer(picture* p) { return p && !p->is_document && dynamic_cast<layer*>(p); }

// The address of the block as it is now: resizing the handle would leave a pointer taken earlier
// stale.
UInt8* bytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

// Whether the item being rebuilt gets its reduced images now (see floating_item_instance).
bool gBuildReduced = true;

// The name is kept as a length byte and at most 63 bytes: one of 70 bytes is cut to its first 63,
// and a null name is stored with length 0.
void copy_name(UInt8* body, ConstStr255Param name) {
    const UInt8 n = name ? std::min<UInt8>(name[0], 63) : 0;
    body[kItemName] = n;
    if (n) std::memcpy(body + kItemName + 1, name + 1, n);
}
// The length is clamped again because it comes from the stored record; a larger value would read
// past the name field.
TKVStringUTF8 name_of(const UInt8* body) {
    const UInt8 n = std::min<UInt8>(body[kItemName], 63);
    return TKVStringUTF8(std::string(reinterpret_cast<const char*>(body + kItemName + 1), n));
}
void pascal_of(const TKVStringUTF8& s, Str255 out) {
    const std::string t = s;
    out[0] = UInt8(std::min<size_t>(t.size(), 255));
    std::memcpy(out + 1, t.data(), out[0]);
}

// Everything one save wrote, given back in reverse when it fails.
void undo_save(portfolio_port* port, const UInt8* body, bool group, long entries, bool alert, bool top) {
    // A group's array holds 8-byte record pointers and a layer's holds 4-byte tile numbers, so the
    // flag must match what was written into the body.
    if (group) {
        for (long i = 0; i < entries; ++i) {
            const attr_pointer p = item_pointer(body, UInt32(kItemArray + 8 * i));
            // Null marks a child that was not reached or whose own save failed and cleaned up
            // after itself.
            if (!p.null()) delete_dp_item_by_addr(port, p, false);
        }
    } else {
        for (long i = 0; i < entries; ++i) {
            const SInt32 tile = SInt32(item_u32(body, UInt32(kItemArray + 4 * i)));
            if (tile != -1) free_tile(port, tile);
        }
    }
    // A group passes false when a child fails, as the child had its own chance to alert; one
    // failure deep in a tree thus stops the user at most once.
    if (alert) stop(kItemNoRoomAlert);
    // Nested saves leave the header and the flush to the listed item, which undoes its own part
    // last.
    if (top && write_port_header(port)) FSFlushFork(port->fork);
}

// Must run after the flags and the opacity are in the record: for a nozzle it adds to the stored
// flags and overwrites the field that held the opacity.
void fill_kind_fields(portfolio_port* port, UInt8* b, cruiser* item, short origin_x, short origin_y) {
    const OSType kind = port->header.file_type;
    picture* p = dynamic_cast<picture*>(item);
    if (kind == kPortImagePortfolio) {
        // At every depth the offset is taken from the corner of the listed group, not of the
        // direct parent. With that group at left 100, a layer at left 130 stores 30 even inside a
        // nested group.
        set_item_u16(b, kItemField16, UInt16(item->bounds.left - origin_x));
        set_item_u16(b, kItemField18, UInt16(item->bounds.top - origin_y));
        if (layer* l = as_image_layer(item)) set_item_u16(b, kItemField120, UInt16(l->composite_method));
    } else if (kind == kPortPatterns && p) {
        set_item_u16(b, kItemField16, UInt16(p->pattern_type));
        set_item_u16(b, kItemField18, UInt16(p->pattern_shift));
        set_item_u16(b, kItemField120, UInt16(p->pattern_aux_1));
        set_item_u16(b, kItemField122, UInt16(p->pattern_aux_2));
    } else if (kind == kPortNozzles) {
        // These values come from the globals and not from the item, so the globals have to
        // describe this nozzle when it is saved.
        set_item_u16(b, kItemField16, UInt16(structured_clone_rank_1_items));
        set_item_u16(b, kItemField18, UInt16(structured_clone_rank_2_items));
        set_item_u16(b, kItemField120, UInt16(structured_clone_rank_3_items));
        set_item_u16(b, kItemField122, UInt16(structured_clone_index_rank));
        // Width goes into the high 16 bits and height into the low: a cell 40 wide and 30 high is
        // stored as 0x0028001E.
        set_item_u32(b, kItemField20, (UInt32(UInt16(structured_clone_item_width)) << 16) |
                                          UInt16(structured_clone_item_height));
        // In a nozzle library this bit carries the grid setting; instance reads it back that way
        // and leaves the picture unfeathered.
        if (structured_clone_grid) set_item_u32(b, kItemFlags, item_u32(b, kItemFlags) | kItemFeathered);
    }
}

// The layer's pixels, tile by tile through one buffer; false when a tile or the buffer could
// not be had (the tiles taken stay in the array for the undo).
bool save_tiles(portfolio_port* port, layer* l, UInt8* b, short rows, short columns) {
    // Room for all the tiles is asked for before the first one is taken.
    if (!extend_portfolio(port, SInt32(rows) * columns)) return false;
    std::vector<UInt32> buffer;
    try {
        buffer.resize(kPortDataBytes / 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    composite_start();
    canvas* doc = canvas::main_buffer;
    // Turns the document position of the bounds into the layer's own rows and columns: bounds.left
    // 120 with origin_h 100 starts reading at column 20.
    const int top = l->bounds.top - l->origin_v, left = l->bounds.left - l->origin_h;
    bool failed = false;
    for (short i = 0; i < rows; ++i)
        for (short j = 0; j < columns; ++j) {
            const UInt32 at = UInt32(kItemArray + 4 * (i * columns + j));
            const SInt32 tile = alloc_port_tile(port, 1);
            if (tile < 0) {
                failed = true;
                // The -1 tells undo_save that there is nothing to free here. The loop goes on
                // after a failure, so the remaining slots are filled in too.
                set_item_u32(b, at, UInt32(-1));
                continue;
            }
            // One buffer serves all the tiles, so it is whitened each time; otherwise a partly
            // covered edge tile would keep pixels of the tile before it.
            std::fill(buffer.begin(), buffer.end(), kWhite);
            const int first = top + kPortTileSide * i;
            const int x0 = left + kPortTileSide * j;
            // Stops at the layer's right edge, and the outer max keeps the count at zero instead
            // of negative when the tile starts beyond that edge.
            const int x1 = std::max(x0, std::min<int>(l->width, x0 + kPortTileSide));
            for (int y = first; y < std::min<int>(l->height, first + kPortTileSide); ++y) {
                // A row outside the layer's data is not read and stays white in the tile.
                if (y < 0 || x1 <= x0 || x0 < 0) continue;
                UInt32* row = buffer.data() + size_t(y - first) * kPortTileSide;
                if (doc)
                    pb_get_layer_rendered(doc, l, short(y), short(x0), short(x1 - x0), row);
                else
                    get_wet_combined(static_cast<picture*>(l), short(y), short(x0), short(x1 - x0), row);
            }
            // The tile number goes into the array even when writing fails, because the tile is
            // already allocated and the undo has to find it.
            if (!write_data_tile(port, tile, buffer.data())) failed = true;
            set_item_u32(b, at, UInt32(tile));
        }
    return !failed;
}

// Calls itself for the children of a group, with top false: they get no name lookup, no preview
// and no count in the header. *where stays null until the item record is written, so every early
// return reads as a failure to the caller.
void save_item(portfolio_port* port, cruiser* item, ConstStr255Param name, bool top, short origin_x,
               short origin_y, attr_pointer* where, int depth) {
    *where = kNullAttr;
    const bool group = item && item->kind == kCruiserGroup;
    layer* l = as_image_layer(item);
    // These refusals raise no alert; the caller learns of them only through the null *where.
    if (!port_writable(port) || (!group && !l) || depth > kMaxNesting) return;
    // An item of the same name is removed only once its successor is whole, so that a save that
    // fails leaves it as it was.
    attr_pointer replaced = kNullAttr;
    if (top && !lookup_FLOT_resource(port, name, &replaced)) replaced = kNullAttr;
    // A listed group makes its own corner the origin for everything below it, whatever origin the
    // caller passed.
    if (top && group) {
        origin_x = item->bounds.left;
        origin_y = item->bounds.top;
    }
    // entries counts the children or tiles, and array is the bytes they take behind the fixed part
    // of the record: 8 for each child, 4 for each tile.
    long entries = 0, array = 0;
    short rows = 0, columns = 0;
    if (group) {
        entries = countqueue(&static_cast<cruiser_group*>(item)->children);
        // An empty group has no size: an item of 0 x 0 could never be rebuilt.
        if (entries > 0x7FFF || item->bounds.bottom <= item->bounds.top || item->bounds.right <= item->bounds.left)
            return;
        array = 8 * entries;
    } else {
        // The bounds are recomputed before anything is measured, since the tile grid, the stored
        // size and the path offsets all rest on them.
        recompute_mask_bounds(l, true);
        const int height = l->bounds.bottom - l->bounds.top, width = l->bounds.right - l->bounds.left;
        // A layer with no pixels makes no item: it could never be rebuilt.
        if (height < 1 || width < 1) return;
        // Rounds up, so a height one pixel over a tile side takes two rows; load_tiles cuts the
        // unused part off again by the stored height and width.
        rows = short((height + kPortTileSide - 1) / kPortTileSide);
        columns = short((width + kPortTileSide - 1) / kPortTileSide);
        entries = long(rows) * columns;
        array = 4 * entries;
    }
    Handle record = NewHandleClear(Size(kItemRecordSize + array));
    if (!record) {
        stop(kItemMemoryAlert);
        return;
    }
    UInt8* b = bytes(record);
    set_item_u16(b, kItemHeight, UInt16(item->bounds.bottom - item->bounds.top));
    set_item_u16(b, kItemWidth, UInt16(item->bounds.right - item->bounds.left));
    UInt32 flags = 0;
    if (group) {
        flags = kItemGroup;
        // For a group this field holds the number of children, which the limit of 0x7FFF above
        // keeps within a signed 16-bit value.
        set_item_u16(b, kItemRows, UInt16(entries));
    } else {
        set_item_u16(b, kItemRows, UInt16(rows));
        set_item_u16(b, kItemColumns, UInt16(columns));
        if (is_layer(l)) {
            if (l->layer_flags[kLayerOwnMaskUsed]) flags |= kItemMaskProtect;
            if (l->layer_flags[kLayerOwnMaskInverted]) flags |= kItemMaskInverted;
            if (l->feather_set) flags |= kItemFeathered;
            set_item_u32(b, kItemField20, l->opacity);
        }
        set_item_u32(b, kItemFeather, UInt32(l->feather));
    }
    if (top) flags |= kItemTopLevel;
    set_item_u32(b, kItemFlags, flags);
    set_item_u32(b, kItemScale, 0x10000);
    set_item_pointer(b, kItemPaths, kNullAttr);
    set_item_pointer(b, kItemPreview, kNullAttr);
    set_item_pointer(b, kItemReserved, kNullAttr);
    fill_kind_fields(port, b, item, origin_x, origin_y);
    copy_name(b, name);

    // Gives back the children or tiles and the record, but not the preview or the paths; once
    // those are written, a failing step must delete them before calling this.
    auto fail = [&](bool alert) {
        undo_save(port, b, group, entries, alert, top);
        DisposeHandle(record);
    };
    if (group) {
        // All slots are set to null before the first child is saved, so that a failure midway
        // leaves undo_save only finished children and nulls to look at.
        long i = 0;
        for (queue* q = static_cast<cruiser_group*>(item)->children.next;
             q != &static_cast<cruiser_group*>(item)->children; q = q->next, ++i) {
            set_item_pointer(b, UInt32(kItemArray + 8 * i), kNullAttr);
        }
        i = 0;
        for (queue* q = static_cast<cruiser_group*>(item)->children.next;
             q != &static_cast<cruiser_group*>(item)->children; q = q->next, ++i) {
            cruiser* child = cruiser::FromLink(q);
            Str255 child_name;
            pascal_of(child->name, child_name);
            attr_pointer at;
            save_item(port, child, child_name, false, origin_x, origin_y, &at, depth + 1);
            set_item_pointer(b, UInt32(kItemArray + 8 * i), at);
            // One child that cannot be saved fails the whole group, and the children already
            // written are deleted.
            if (at.null()) {
                fail(false);
                return;
            }
        }
    } else if (!save_tiles(port, l, b, rows, columns)) {
        fail(true);
        return;
    }
    attr_pointer preview = kNullAttr, paths = kNullAttr;
    if (top) {
        // Without memory for the picture the item is saved with a null preview pointer; a preview
        // that was made but cannot be written fails the save.
        if (Handle pict = make_floating_item_pict(item, port->header.file_type == kPortImagePortfolio)) {
            add_attr_record(port, bytes(pict), UInt32(GetHandleSize(pict)), &preview, kRecordPreview);
            DisposeHandle(pict);
            if (preview.null()) {
                fail(true);
                return;
            }
            set_item_pointer(b, kItemPreview, preview);
        }
    }
    if (l && !emptyqueue(&l->friskets)) {
        // The paths are kept relative to the item's top-left corner.
        long delta[2] = {-long(l->bounds.left - l->origin_h) * 65536, -long(l->bounds.top - l->origin_v) * 65536};
        // The layer's own paths are moved for the packing and moved straight back, before any
        // return, or the open document would keep them shifted. Offsets are 16.16 fixed: a corner
        // 20 columns into the layer gives -1310720 and then +1310720.
        long back[2] = {-delta[0], -delta[1]};
        translate_frisket_queue(&l->friskets, delta);
        Handle packed = pack_frisket_queue(&l->friskets, 0, true);
        translate_frisket_queue(&l->friskets, back);
        if (packed) {
            add_attr_record(port, bytes(packed), UInt32(GetHandleSize(packed)), &paths, kRecordPaths);
            DisposeHandle(packed);
            if (paths.null()) {
                if (!preview.null()) delete_attr_record(port, preview);
                fail(true);
                return;
            }
            set_item_pointer(b, kItemPaths, paths);
        }
    }
    const canvas* doc = canvas::main_buffer;
    // Stored as 16.16 fixed point, rounded by the added half: 72 becomes 4718592, which is also
    // the value used when no document is open.
    set_item_u32(b, kItemResolution, doc ? UInt32(SInt32(doc->resolution * 65536.0f + 0.5f)) : 72u << 16);
    attr_pointer at;
    // Written last because it contains the addresses of the tiles or children, the preview and the
    // paths.
    add_attr_record(port, b, UInt32(kItemRecordSize + array), &at, kRecordItem);
    if (at.null()) {
        if (!paths.null()) delete_attr_record(port, paths);
        if (!preview.null()) delete_attr_record(port, preview);
        fail(true);
        return;
    }
    DisposeHandle(record);
    *where = at;
    if (top) {
        // The count and header take in the new item before the old one of that name is deleted,
        // and the flush comes last so that it covers both.
        ++port->header.items;
        write_port_header(port);
        if (!replaced.null()) delete_dp_item_by_addr(port, replaced, true);
        FSFlushFork(port->fork);
    }
}

// The item's pixels into the layer's colour plane at its data origin.
bool load_tiles(portfolio_port* port, const UInt8* b, picture* p) {
    // The size comes from the record, so p must have been made with at least this height and
    // width.
    const SInt16 height = SInt16(item_u16(b, kItemHeight)), width = SInt16(item_u16(b, kItemWidth));
    const short rows = SInt16(item_u16(b, kItemRows)), columns = SInt16(item_u16(b, kItemColumns));
    std::vector<UInt32> buffer;
    try {
        buffer.resize(kPortDataBytes / 4);
    } catch (const std::bad_alloc&) {
        stop(kItemNoBufferAlert);
        return false;
    }
    for (short i = 0; i < rows; ++i)
        for (short j = 0; j < columns; ++j) {
            const SInt32 tile = SInt32(item_u32(b, UInt32(kItemArray + 4 * (i * columns + j))));
            // A tile that cannot be read ends the load with the picture partly filled; the caller
            // disposes of it.
            if (!read_data_tile(port, tile, buffer.data())) return false;
            // The last column is usually narrower: for a width 10 over one tile side, column 0
            // copies a full side and column 1 copies 10 pixels.
            const int count = std::min<int>(width, kPortTileSide * j + kPortTileSide) - kPortTileSide * j;
            for (int row = kPortTileSide * i; row < std::min<int>(height, kPortTileSide * i + kPortTileSide); ++row)
                RIP_pb_put(p->pd, short(row + p->data_top), short(p->data_left + kPortTileSide * j), short(count),
                           buffer.data() + size_t(row - kPortTileSide * i) * kPortTileSide);
        }
    return true;
}

// Builds one item and, for a group, its children by recursion. The caller owns the result; a
// failure at any depth disposes of what was built on the way up and gives null, so a partial tree
// is never returned.
cruiser* instance(portfolio_port* port, attr_pointer at, bool at_origin, short level, bool as_layer,
                  const Point* where, int depth) {
    OSType type = 0;
    Handle record = read_attr(port, at, &type);
    if (!record) return nullptr;
    if (type != kRecordItem) {
        DisposeHandle(record);
        return nullptr;
    }
    const UInt8* b = bytes(record);
    const UInt32 flags = item_u32(b, kItemFlags);
    const OSType kind = port->header.file_type;
    cruiser* result = nullptr;
    picture* p = nullptr;
    if (flags & kItemGroup) {
        cruiser_group* g = make_empty_cruiser_group(nullptr, name_of(b));
        if (!g) {
            DisposeHandle(record);
            return nullptr;
        }
        g->selected = 0;
        g->group_open = 0;
        // The number of children is taken from the length of the pointer array, 8 bytes each.
        const long children = item_array_bytes(b) / 8;
        // Children are built with at_origin false so that they keep their stored places. Each
        // layer adds where itself, so the group must not be moved again afterwards.
        for (long i = 0; i < children; ++i) {
            cruiser* child = instance(port, item_pointer(b, UInt32(kItemArray + 8 * i)), false, short(level + 1),
                                      true, where, depth + 1);
            if (!child) {
                dispose_cruiser(g);
                DisposeHandle(record);
                return nullptr;
            }
            g->AppendChild(child);
        }
        // The group's rectangle follows from its children, so it is computed once they are all
        // attached.
        compute_group_rect(g);
        result = g;
    } else {
        const SInt16 height = SInt16(item_u16(b, kItemHeight)), width = SInt16(item_u16(b, kItemWidth));
        if (height < 1 || width < 1) {
            DisposeHandle(record);
            return nullptr;
        }
        layer* l = nullptr;
        if (as_layer) {
            Rect r{0, 0, height, width};
            if (!at_origin) {
                // These two fields hold a place only in an image portfolio; the other kinds keep
                // pattern or nozzle values in them.
                const short left = SInt16(item_u16(b, kItemField16)), top = SInt16(item_u16(b, kItemField18));
                r = Rect{top, left, short(top + height), short(left + width)};
            }
            canvas* doc = canvas::main_buffer;
            if (doc && where) {
                // Moves the stored place into the document: an item at left 30 with where->h 200
                // lands at left 230.
                r = Rect{short(r.top + where->v), short(r.left + where->h), short(r.bottom + where->v), short(r.right + where->h)};
                l = make_floating_picture(doc, &r, 0xFF000000);
            } else {
                l = make_picture_scrap(height, width, 0xFF000000);
            }
            if (l) {
                // Chosen so that the first data column falls on the rectangle's left edge: with
                // r.left 230 and data_left 2 the origin is 228, and column 2 lies at 230 in the
                // document.
                l->origin_h = short(r.left - l->data_left);
                l->origin_v = short(r.top - l->data_top);
                l->bounds = r;
                l->name = name_of(b);
            }
            p = l;
        } else {
            Str255 untitled;
            GetIndString(untitled, 1, 6);
            const std::string base(reinterpret_cast<const char*>(untitled + 1), untitled[0]);
            const std::string name = base + "-" + std::to_string(next_untitled());
            p = make_picture(height, width, GetUserFolderFile(TKVStringUTF8(name)), 0xFFFFFFFF, false);
        }
        if (!p) {
            stop(kItemNoPictureAlert);
            DisposeHandle(record);
            return nullptr;
        }
        result = p;
        if (l) {
            l->layer_flags[kLayerOwnMaskUsed] = (flags & kItemMaskProtect) ? 1 : 0;
            l->layer_flags[kLayerOwnMaskInverted] = (flags & kItemMaskInverted) ? 1 : 0;
            // A nozzle's record holds its cell size where an image keeps its opacity: the
            // nozzle comes back opaque rather than with its cell size taken for one.
            l->opacity = kind == kPortNozzles ? UInt16(0xFFFF) : UInt16(item_u32(b, kItemField20));
            if (kind == kPortImagePortfolio) l->composite_method = SInt16(item_u16(b, kItemField120));
        } else if (auto* c = dynamic_cast<canvas*>(p)) {
            // A new document has its own mask, opacity and composite fields, filled from the same
            // parts of the record as a layer's.
            c->mask_used = (flags & kItemMaskProtect) ? 1 : 0;
            c->mask_inverted = (flags & kItemMaskInverted) ? 1 : 0;
            c->doc_opacity = kind == kPortNozzles ? UInt16(0xFFFF) : UInt16(item_u32(b, kItemField20));
            if (kind == kPortImagePortfolio) c->doc_composite_method = SInt16(item_u16(b, kItemField120));
        }
        // In a nozzle record the bit is the grid flag and is read further down.
        p->feather_set = (flags & kItemFeathered) && kind != kPortNozzles ? 1 : 0;
        p->feather = SInt32(item_u32(b, kItemFeather));
        if (kind == kPortPatterns) {
            p->pattern_flag = 1;
            p->pattern_type = SInt16(item_u16(b, kItemField16));
            p->pattern_shift = SInt16(item_u16(b, kItemField18));
            p->pattern_aux_1 = SInt16(item_u16(b, kItemField120));
            p->pattern_aux_2 = SInt16(item_u16(b, kItemField122));
        } else if (kind == kPortNozzles) {
            const UInt32 size = item_u32(b, kItemField20);
            const SInt16 cell_w = SInt16(size >> 16), cell_h = SInt16(size & 0xFFFF);
            // The cell grid divides by the cell size: a cell that is empty or larger than the
            // picture is no nozzle.
            if (cell_w < 1 || cell_h < 1 || cell_w > width || cell_h > height) {
                dispose_cruiser(p);
                DisposeHandle(record);
                return nullptr;
            }
            structured_clone_item_width = cell_w;
            structured_clone_item_height = cell_h;
            // Whole cells only: a picture 100 wide with cells of 30 has 3 columns, and the last 10
            // pixels lie outside the grid.
            structured_clone_cols = SInt16(width / cell_w);
            structured_clone_rows = SInt16(height / cell_h);
            structured_clone_rank_1_items = SInt16(item_u16(b, kItemField16));
            structured_clone_rank_2_items = SInt16(item_u16(b, kItemField18));
            structured_clone_rank_3_items = SInt16(item_u16(b, kItemField120));
            structured_clone_index_rank = SInt16(item_u16(b, kItemField122));
            structured_clone_grid = (flags & kItemFeathered) ? 1 : 0;
        }
        if (!load_tiles(port, b, p)) {
            dispose_cruiser(p);
            DisposeHandle(record);
            return nullptr;
        }
    }
    // Paths come back relative to the picture's own coordinates of the item's corner.
    const attr_pointer paths = item_pointer(b, kItemPaths);
    // Paths are optional: when their record is missing, of another type or cannot be unpacked, the
    // item still comes back, without them.
    if (p && !paths.null()) {
        OSType ptype = 0;
        if (Handle packed = read_attr(port, paths, &ptype)) {
            if (ptype == kRecordPaths && unpack_frisket_queue(&p->friskets, packed, true, nullptr)) {
                // Reverses the shift made while saving: bounds.left 230 with origin_h 228 moves
                // the paths right by 2, or 131072 in 16.16.
                long delta[2] = {long(p->bounds.left - p->origin_h) * 65536, long(p->bounds.top - p->origin_v) * 65536};
                // A document's paths are left at the item's corner, with no shift.
                if (p->is_document) delta[0] = delta[1] = 0;
                translate_frisket_queue(&p->friskets, delta);
            }
            DisposeHandle(packed);
        }
    }
    result->nest_level = level;
    // The pyramid object is attached even when gBuildReduced is false, so the caller that fills it
    // later finds it there.
    if (p && (kind == kPortPatterns || kind == kPortNozzles) && !p->mip) p->mip = new Mip;
    if (p && (kind == kPortPatterns || kind == kPortNozzles) && gBuildReduced) {
        // Building the reduced images of a large item takes a while.
        SetThemeCursor(kThemeWatchCursor);
        // A pattern is reduced as a single cell, a nozzle cell by cell; the column and row counts
        // are the globals set above from this same record.
        if (kind == kPortPatterns) {
            p->mip->Create(p, false, 1, 1);
            p->mip->Update(nullptr, 0);
        } else {
            p->mip->Create(p, true, structured_clone_cols, structured_clone_rows);
            p->mip->UpdateAll(nullptr);
        }
        SetThemeCursor(kThemeArrowCursor);
    }
    DisposeHandle(record);
    return result;
}

}  // namespace

void install_floating_item_services(const FloatingItemServices* services) { gServices = services; }

void save_floating_item(portfolio_port* port, cruiser* item, ConstStr255Param name, bool top, short origin_x,
                        short origin_y, attr_pointer* where) {
    attr_pointer ignored;
    save_item(port, item, name, top, origin_x, origin_y, where ? where : &ignored, 0);
}

cruiser* floating_item_instance(portfolio_port* port, attr_pointer at, bool at_origin, short level,
                                bool as_layer, const Point* where, bool reduced) {
    // The whole tree is checked first, so that nothing is built of a damaged item.
    if (!port || !check_item(port, at)) return nullptr;
    // A file-wide flag spares the recursion a parameter. It is set back to true on the way out, so
    // it holds for this one call only.
    gBuildReduced = reduced;
    cruiser* made = instance(port, at, at_origin, level, as_layer, where, 0);
    gBuildReduced = true;
    return made;
}

// Fits the item into the square by its longer side and centres the other on white, taking one
// sample for each preview pixel. The caller owns the handle.
Handle make_floating_item_pict(cruiser* item, bool on_white) {
    Handle h = NewHandle(kPreviewSide * kPreviewSide * 4);
    if (!h) return nullptr;
    UInt32* out = reinterpret_cast<UInt32*>(*h);
    // The block comes uncleared; this fill supplies the padding and is the whole preview when
    // there is no item or nothing to sample.
    std::fill(out, out + kPreviewSide * kPreviewSide, kWhite);
    if (!item) return h;
    composite_start();
    const Rect bounds = item->bounds;
    const int ph = bounds.bottom - bounds.top, pw = bounds.right - bounds.left;
    // Nothing to sample: the preview stays white.
    if (ph < 1 || pw < 1) return h;
    const bool group = item->kind == kCruiserGroup;
    picture* p = group ? nullptr : dynamic_cast<picture*>(item);
    if (!group && !p) return h;
    layer* l = as_image_layer(item);
    int content_rows = kPreviewSide, content_cols = kPreviewSide, top_pad = 0, left_pad = 0;
    Fixed row_step, col_step;
    // At least one sample along the short side, however thin the layer.
    if (ph < pw) {
        // For an item 50 high and 200 wide this gives (1600 + 100) / 200 = 8 rows, a top_pad of
        // 12, and steps of 6.25 pixels both ways.
        content_rows = std::max(1, std::min(kPreviewSide, (32 * ph + pw / 2) / pw));
        top_pad = (kPreviewSide - content_rows) / 2;
        // The shift is done in 64 bits because a side of 32768 or more would not fit a signed
        // 32-bit value after it.
        row_step = Fixed((SInt64(ph) << 16) / content_rows);
        col_step = Fixed((SInt64(pw) << 16) / kPreviewSide);
    } else {
        content_cols = std::max(1, std::min(kPreviewSide, (ph / 2 + 32 * pw) / ph));
        left_pad = (kPreviewSide - content_cols) / 2;
        row_step = Fixed((SInt64(ph) << 16) / kPreviewSide);
        col_step = Fixed((SInt64(pw) << 16) / content_cols);
    }
    canvas* doc = canvas::main_buffer;
    // Relief is sampled as drawn only while the document shows it.
    const bool impasto =
        p && p->dd.valid() && doc && doc->impasto_on && (p == doc || (l && l->composite_depth != 0));
    // Only a layer that uses its mask or has selection paths is blended; others show their pixels
    // unchanged.
    const bool blend = on_white && l && (l->layer_flags[kLayerOwnMaskUsed] || !emptyqueue(&l->friskets));
    for (int r = 0; r < content_rows; ++r)
        for (int c = 0; c < content_cols; ++c) {
            const int x = bounds.left + int((SInt64(c) * col_step) >> 16);
            const int y = bounds.top + int((SInt64(r) * row_step) >> 16);
            UInt32 sample;
            if (group) {
                sample = load_pixel_composited_group(item, SInt16(x - item->origin_h), SInt16(y - item->origin_v));
            } else {
                const SInt16 px = SInt16(x - p->origin_h), py = SInt16(y - p->origin_v);
                if (impasto) {
                    sample = kWhite;
                    if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom)
                        pb_get_layer_rendered(doc, p, py, px, 1, &sample);
                } else {
                    sample = load_averaged_pixel(p, px, py, row_step / 3);
                }
                if (blend) {
                    const UInt32 a = load_pixel(p, px, py) >> 24;
                    // Widens the mask byte to 16 bits: 0 stays 0, 255 becomes 65535 and 128
                    // becomes 32896.
                    UInt32 m = 257 * a;
                    if (l->layer_flags[kLayerOwnMaskInverted]) m = 65535 - m;
                    // At an opacity of 65535 and m of 32896 the weight is 65535 - 32638 = 32897,
                    // and at opacity 0 it is 65535. The largest product, 65535 squared, still fits
                    // 32 unsigned bits.
                    const UInt32 weight = 65535 - (UInt32(l->opacity) * (65535 - m)) / 65536;
                    sample = RIP_mix_colors(sample, kWhite, UInt16(weight));
                }
            }
            // Clears the top byte, which holds the mask in a layer's pixels and must stay zero in
            // the preview.
            out[(top_pad + r) * kPreviewSide + left_pad + c] = sample & 0x00FFFFFF;
        }
    return h;
}

Handle item_preview_icon(portfolio_port* port, const UInt8* item) {
    constexpr int kIconSide = 30;
    OSType type = 0;
    Handle pict = read_attr(port, item_pointer(item, kItemPreview), &type);
    if (!pict) return nullptr;
    Handle icon = nullptr;
    // The length is checked against the full 4096 bytes because the copy below relies on it.
    if (type == kRecordPreview && GetHandleSize(pict) >= kPreviewSide * kPreviewSide * 4) {
        icon = NewHandle(8 + kIconSide * kIconSide * 4);
        if (icon) {
            UInt8* out = reinterpret_cast<UInt8*>(*icon);
            const SInt16 r[4] = {0, 0, kIconSide, kIconSide};
            std::memcpy(out, r, 8);
            const UInt8* in = reinterpret_cast<const UInt8*>(*pict);
            // Each row skips one preview row and one pixel: icon row 0 starts at byte 132 of the
            // preview, and row 29 comes from preview row 30.
            for (int y = 0; y < kIconSide; ++y)
                std::memcpy(out + 8 + y * kIconSide * 4, in + (y + 1) * kPreviewSide * 4 + 4, kIconSide * 4);
        }
    }
    DisposeHandle(pict);
    return icon;
}
