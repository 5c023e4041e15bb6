// The calls other subsystems make into the raster image processor: each forwards to the
// database, the tile pool or the processor. They do not test the database: callers check
// picture_database::valid() first.
#pragma once

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"

// Asks the processor for its pool at each call and keeps no pointer. The result of RIP_instance()
// is used untested, so the processor must exist before any of the pool calls below.
inline ITileManager* RIP_pool() { return RIP_instance()->GetTileManager(); }

// Spans and columns.
inline void RIP_pb_get(IPictureDatabase* db, short row, short x, short count, UInt32* out) {
    db->pb_get(row, x, count, out);
}
// Row, x and count are shorts in these calls, so a larger int is narrowed before the database sees
// it: 40,000 arrives as -25,536. Callers must keep coordinates and counts within 32,767.
inline void RIP_pb_put(IPictureDatabase* db, short row, short x, short count, const UInt32* in) {
    db->pb_put(row, x, count, in);
}
// The arguments keep the order row, x, count although the run is a column; both coordinates are
// shorts, so the compiler does not catch a swap.
inline void RIP_pb_get_column(IPictureDatabase* db, short row, short x, short count, UInt32* out) {
    db->pb_get_column(row, x, count, out);
}
inline void RIP_pb_put_column(IPictureDatabase* db, short row, short x, short count,
                              const UInt32* in) {
    db->pb_put_column(row, x, count, in);
}
inline void RIP_pb_get_extended(IPictureDatabase* db, short row, short x, short count,
                                UInt32* out) {
    db->pb_get_extended(row, x, count, out);
}
inline void RIP_pb_get_column_extended(IPictureDatabase* db, short row, short x, short count,
                                       UInt32* out) {
    db->pb_get_column_extended(row, x, count, out);
}
inline void RIP_pb_put_nomask(IPictureDatabase* db, short row, short x, short count,
                              const UInt32* in) {
    db->pb_put_nomask(row, x, count, in);
}
inline void RIP_pb_put_alpha(IPictureDatabase* db, short row, short x, short count,
                             const UInt32* in) {
    db->pb_put_alpha(row, x, count, in);
}
inline void RIP_pb_get_top_bytes(IPictureDatabase* db, short row, short x, short count,
                                 UInt8* out) {
    db->pb_get_top_bytes(row, x, count, out);
}
inline void RIP_pb_put_top_bytes(IPictureDatabase* db, short row, short x, short count,
                                 const UInt8* in) {
    db->pb_put_top_bytes(row, x, count, in);
}
// The size is given as rows, then columns, the same order as row and x before it. The stride is a
// long of its own, so the caller's buffer need not be exactly as wide as the area.
inline void RIP_pb_get_top_bytes_area(IPictureDatabase* db, short row, short x, short rows,
                                      short columns, UInt8* out, long stride) {
    db->pb_get_top_bytes_area(row, x, rows, columns, out, stride);
}
inline void RIP_pb_put_top_bytes_area(IPictureDatabase* db, short row, short x, short rows,
                                      short columns, const UInt8* in, long stride) {
    db->pb_put_top_bytes_area(row, x, rows, columns, in, stride);
}

// Masks and scan lines.
inline void RIP_pb_get_mask(IPictureDatabase* db, short row, short x, short count, UInt32* out,
                            short byteIndex, bool invert) {
    db->pb_get_mask(row, x, count, out, byteIndex, invert);
}
inline void RIP_pb_put_mask(IPictureDatabase* db, short row, short x, short count, const UInt32* in,
                            short byteIndex, bool invert) {
    db->pb_put_mask(row, x, count, in, byteIndex, invert);
}
inline void RIP_pb_get_mask_packed(IPictureDatabase* db, short row, short x, short count,
                                   UInt8* out, bool invert) {
    db->pb_get_mask_packed(row, x, count, out, invert);
}
// Unlike the packed read, this takes no invert flag: a caller that read the mask inverted must
// turn it back itself before putting it.
inline void RIP_pb_put_mask_packed(IPictureDatabase* db, short row, short x, short count,
                                   const UInt8* in) {
    db->pb_put_mask_packed(row, x, count, in);
}
// The column forms choose a byte with byteIndex but have no invert flag, where the row forms take
// both.
inline void RIP_pb_get_mask_column(IPictureDatabase* db, short row, short x, short count,
                                   UInt32* out, short byteIndex) {
    db->pb_get_mask_column(row, x, count, out, byteIndex);
}
inline void RIP_pb_put_mask_column(IPictureDatabase* db, short row, short x, short count,
                                   const UInt32* in, short byteIndex) {
    db->pb_put_mask_column(row, x, count, in, byteIndex);
}
// Takes ints where the span calls take shorts, so sizes over 32,767 reach the database whole.
inline void RIP_invert_mask_database(IPictureDatabase* db, int rows, int width) {
    db->invert_mask_database(rows, width);
}
// The iterator holds plain pointers and does not own scratch, so scratch must outlive its use.
// Tiles listed in it stay locked until it is initialised again, released or destroyed; keep it no
// longer than the row is needed.
inline void RIP_pb_get_scanline(IPictureDatabase* db, short row, short x, short count,
                                UInt32* scratch, ScanLineIter& it) {
    db->pb_get_scanline(row, x, count, scratch, it);
}

// Tiles and whole databases.
inline ITile* RIP_load_tile(IPictureDatabase* db, short col, short row, bool dirty, bool noFill) {
    return db->load_tile(col, row, dirty, noFill);
}
// Works on the bare pointer and cannot clear any handle's holder; RIP_dispose_database is the call
// that does so.
inline void RIP_free_database(IPictureDatabase* db) { db->free_database(); }
inline void RIP_database_new_picture(IPictureDatabase* db) { db->database_new_picture(); }
inline ITile* RIP_load_unaligned_tile(IPictureDatabase* db, const Rect* where, bool force) {
    return db->load_unaligned_tile(where, force);
}
inline bool RIP_resize_database(IPictureDatabase* db, short addTop, short addLeft, short addBottom,
                                short addRight) {
    return db->resize_database(addTop, addLeft, addBottom, addRight);
}
// Takes the handle, not the pointer, because dispose() sets the database to null in the shared
// holder, so every copy of the handle turns invalid at once. The handle then drops its own share.
// One that is already invalid is left as it is.
inline void RIP_dispose_database(picture_database& h) { h.dispose(); }

// Tiles are locked with ITile::Lock and ITile::Unlock; these are kept for callers.
inline void LockTile(ITile*) {}
// Releases nothing: a tile locked with ITile::Lock stays locked after this call.
inline void UnlockTile(ITile*) {}

// The tile pool and its paging file.
inline ITile* RIP_grab_tile() { return RIP_pool()->grab_tile(); }
inline void RIP_ungrab_tile(ITile* t) { RIP_pool()->ungrab_tile(t); }
inline bool RIP_write_dirty_buffer() { return RIP_pool()->write_dirty_buffer(); }
inline long RIP_GetDesiredFreeMem() { return RIP_pool()->GetDesiredFreeMem(); }
// The count is unsigned and 64 bits wide, so a negative long passed here would turn into an
// enormous request.
inline bool RIP_memory_prep(UInt64 bytes) { return RIP_pool()->memory_prep(bytes); }
inline bool RIP_GetTempFileOpen() { return RIP_pool()->GetTempFileOpen(); }
inline bool RIP_GetTempFileOverflow() { return RIP_pool()->GetTempFileOverflow(); }
inline void RIP_SetTempFileOverflow(bool v) { RIP_pool()->SetTempFileOverflow(v); }
inline bool RIP_GetDiskError() { return RIP_pool()->GetDiskError(); }
inline void RIP_SetDiskError(bool v) { RIP_pool()->SetDiskError(v); }
inline bool RIP_cleanupTiles() { return RIP_pool()->cleanupTiles(); }

// The processor.
inline bool RIP_init() { return IRIP::init(); }
// RIP_colormix1 mixes from the tables handed to the processor, so set them before the first mix.
// No length goes with either pointer.
inline void RIP_SetAbsorbtionDensityTables(short* absorption, unsigned char* density) {
    RIP_instance()->SetAbsorbtionDensityTables(absorption, density);
}
// A plain function pointer with no context argument: a lambda that captures cannot be passed, and
// whatever state the callback needs must be reachable from a static or global.
inline void RIP_SetFreeMemoryRequestCallback(bool (*callback)()) {
    RIP_instance()->SetFreeMemoryRequestCallback(callback);
}
inline void RIP_SetReportRipErrorCallback(void (*callback)(short, unsigned char*)) {
    RIP_instance()->SetReportRipErrorCallback(callback);
}
inline TileToViewProc RIP_get_view_tracing(short mode) {
    return RIP_instance()->get_view_tracing(mode);
}
