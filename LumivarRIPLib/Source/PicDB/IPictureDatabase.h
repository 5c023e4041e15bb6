// One tiled raster plane: a grid of 240 x 240 tiles of 32-bit elements. The database holds
// only the per-tile entries; tile memory belongs to the tile pool and the paging file.
#pragma once

#include <string>

#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "platform/core/MacTypes.h"

class ITile;
class ScanLineIter;

typedef SInt8 tile_data_type;

// True when the two values are equal within 1e-32.
bool KV_Equal(double a, double b);

class IPictureDatabase {
public:
    IPictureDatabase() = default;
    IPictureDatabase(const IPictureDatabase&) = delete;
    IPictureDatabase& operator=(const IPictureDatabase&) = delete;

    // Creation and destruction.
    bool new_database(short width, short height, UInt32 constValue, tile_data_type type, double min,
                      double max);
    bool new_database(short width, short height, IPictureDatabase* like);
    void init_database();
    void free_database();
    // Deletes the database object itself when it is valid.
    void dispose_database();
    void ClearTiles();
    void database_new_picture();

    // Tile access.
    ITile* load_tile(short col, short row, bool dirty, bool noFill);
    ITile* GetLoadTile(short col, short row, bool dirty, ITile* keep);
    UInt32 GetPixel(short row, short col);
    UInt32 GetMaskPixel(short row, short x);
    // Copies the block of rows x cols elements at (row, col), which lies inside one tile, into
    // out (cols a row): the tile pinned while it is read, a constant tile's value without
    // loading it. False, with out untouched, when the tile cannot be had.
    bool GetTileBlock(short row, short col, short rows, short cols, UInt32* out);
    // The rows x cols elements from (row, col), row after row, as pb_get gives each row (each
    // tile taken once for the block): what lies outside the grid is left as it was.
    void pb_get_block(short row, short col, short rows, short cols, UInt32* out);
    // pb_put for rows rows of cols elements from (row, col), row after row in in, each tile
    // taken once for the block; what lies outside the grid is not written. A caller that writes
    // every element of `whole` (over several blocks, from any threads) before anything reads
    // it says so: its tiles wholly inside are then not filled with their constant first.
    void pb_put_block(short row, short col, short rows, short cols, const UInt32* in,
                      const Rect* whole = nullptr);
    // The tile of (col, row) pinned for direct element access by several threads at once, each
    // thread touching its own elements; marked modified when writing. The caller Unpin()s it.
    // Null outside the grid or when the tile cannot be had. A caller that writes every element
    // before anything reads the tile says so (unfilled): a constant entry's tile is then not
    // filled with its value first.
    ITile* HoldTile(int col, int row, bool write, bool unfilled = false);
    void preload_tile(short col, short row);
    void preload_tile(short left, short top, short right, short bottom);

    // Spans, column runs and mask runs.
    void pb_get(short row, short x, short count, UInt32* out);
    void pb_put(short row, short x, short count, const UInt32* in);
    void pb_put_nomask(short row, short x, short count, const UInt32* in);
    void pb_put_alpha(short row, short x, short count, const UInt32* in);
    // The top bytes of a row's words alone, a byte a pixel: read as pb_get reads them, written
    // keeping the other three bytes as pb_put_alpha does.
    void pb_get_top_bytes(short row, short x, short count, UInt8* out);
    void pb_put_top_bytes(short row, short x, short count, const UInt8* in);
    // The same for an area of rows x columns from (row, x), `stride` bytes between its rows in
    // memory: each tile it crosses pinned once and its rows taken one after another.
    void pb_get_top_bytes_area(short row, short x, short rows, short columns, UInt8* out,
                               long stride);
    void pb_put_top_bytes_area(short row, short x, short rows, short columns, const UInt8* in,
                               long stride);
    void pb_get_extended(short row, short x, short count, UInt32* out);
    void pb_get_column(short row, short x, short count, UInt32* out);
    void pb_put_column(short row, short x, short count, const UInt32* in);
    void pb_get_column_extended(short row, short x, short count, UInt32* out);
    void pb_get_mask(short row, short x, short count, UInt32* out, short byteIndex, bool invert);
    void pb_put_mask(short row, short x, short count, const UInt32* in, short byteIndex,
                     bool invert);
    void pb_get_mask_packed(short row, short x, short count, UInt8* out, bool invert);
    // whole, when given, as pb_put_block takes it (in mask pixels).
    void pb_put_mask_packed(short row, short x, short count, const UInt8* in,
                            const Rect* whole = nullptr);
    // pb_get_mask_packed (not inverted) for rows rows of count bytes from (row, x), row after
    // row in out, each tile taken once for the block: what lies outside the grid is left as it
    // was.
    void pb_get_mask_packed_block(short row, short x, short rows, short count, UInt8* out);
    // pb_put_mask_packed for rows rows of count bytes from (row, x), row after row in in, each
    // tile taken once for the block; what lies outside the grid is not written.
    void pb_put_mask_packed_block(short row, short x, short rows, short count, const UInt8* in,
                                  const Rect* whole = nullptr);
    void pb_get_mask_column(short row, short x, short count, UInt32* out, short byteIndex);
    void pb_put_mask_column(short row, short x, short count, const UInt32* in, short byteIndex);
    void pb_get_rect(const Rect* r, UInt32* out);
    void pb_put_rect(const Rect* r, const UInt32* in);
    void invert_mask_database(int rows, int width);
    void pb_get_scanline(short row, short x, short count, UInt32* scratch, ScanLineIter& it);

    // Whole-database operations.
    ITile* load_unaligned_tile(const Rect* where, bool force);
    bool resize_database(short addTop, short addLeft, short addBottom, short addRight);
    void FillExtraData(int width, int height, int value);
    bool FindDatabaseTileBounds(int& top, int& left, int& bottom, int& right, long mask);
    std::string GetDataAsText(int width, int height, bool checksum);

    // Undo tile sharing (UndoTileSharing.cpp). Called on the layer: save the tiles of rows
    // top..bottom and columns left..right (tile units) into undo, by handing over their slots
    // (alias) or by copying; save one tile before its first change; write dirty tiles in slot
    // order; exchange the saved tiles with undo's. Called on the undo database: end the
    // sharing, read the picture as it was, the rectangle of the saved tiles. Copies go on
    // workers threads, each tile copied by one.
    bool alias_db(bool alias, IPictureDatabase* undo, int top, int left, int bottom, int right,
                  int workers = 1);
    // Saves the tile of (col, row) into undo by copying, on the calling thread: threads may save
    // tiles apart at once.
    bool copy_tile_for_undo(IPictureDatabase* undo, int col, int row);
    int cleanup_aliased_pdb();
    void flush_database();
    bool TouchTile(IPictureDatabase* undo, short col, short row);
    // As TouchTile before a change that stays inside part (tile coordinates): undo saves only
    // the blocks part meets that it does not hold yet. The tile's other blocks are saved as
    // soon as anything else is to change them, or anything reads undo as a whole.
    bool TouchTileBlocks(IPictureDatabase* undo, short col, short row, const Rect& part);
    // Whether TouchTileBlocks would find nothing to do: t is the entry's resident tile, marked
    // modified already, and undo holds the whole tile or every block part meets. A stroke's
    // dabs ask this of the tile they paint, and only the first dab in each block goes further.
    bool PartSaved(const IPictureDatabase* undo, short col, short row, const Rect& part,
                   const ITile* t) const;
    // Called on the undo database: saves the rest of every tile it holds in part, from the
    // layer whose undo copy it is. Needed before its pixels are read as a picture of their own.
    void complete_partial_tiles();
    void pb_get_combined(IPictureDatabase* current, short row, short x, short count, UInt32* out);
    Rect GetUndoneRect();
    void SwapTileArrays(IPictureDatabase* undo, bool isMask, Rect& changed);
    // Called on the layer, whose new pixels for the tiles of rows top..bottom and columns
    // left..right lie whole in fresh (of the same grid and kind): the layer takes fresh's tiles
    // and undo the layer's own, as they were, for those it does not hold yet (no pixel is
    // copied); fresh is left with what it gives back. False, with nothing moved, when the grids
    // differ, a paging file shares slots, or a tile saved in part cannot be completed.
    bool hand_over_for_undo(IPictureDatabase* undo, IPictureDatabase* fresh, int top, int left,
                            int bottom, int right);
    void swap_tile_identities(short col, short row, IPictureDatabase* other, short otherCol,
                              short otherRow);

    // Accessors.
    bool IsValid() const { return valid_ != 0; }
    void SetValid(bool v) { valid_ = v ? 1 : 0; }
    tile_data_type GetType() const { return type_; }
    UInt32 GetConstValue() const { return constValue_; }
    void SetConstValue(UInt32 v) { constValue_ = v; }
    double GetMinVal() const { return minValue_; }
    double GetMaxVal() const { return maxValue_; }
    short GetXTiles() const { return RGetXTiles(); }
    short RGetXTiles() const { return xTiles_; }
    short GetYTiles() const { return RGetYTiles(); }
    short RGetYTiles() const { return yTiles_; }
    ITileControl* GetTileControl(int i) { return RGetTileControl(i); }
    ITileControl* RGetTileControl(int i) { return &controls_[i]; }
    int GetEntryCount() const { return int(xTiles_) * int(yTiles_); }
    IPictureDatabase* GetAliasSource() const { return aliasSource_; }
    void SetAliasSource(IPictureDatabase* db) { aliasSource_ = db; }
    IPictureDatabase* GetAliasOwner() const { return aliasOwner_; }
    void SetAliasOwner(IPictureDatabase* db) { aliasOwner_ = db; }

private:
    ITileControl* entry(int col, int row) { return &controls_[row * int(xTiles_) + col]; }
    // load_tile's work inside the load section, apart so that the resident case stays short.
    [[gnu::noinline]] ITile* load_tile_in_section(short col, short row, bool dirty, bool noFill);
    // The tile of (col, row), resident or loaded, stamped, marked modified when writing and
    // pinned so that no other thread's request takes it until the caller unpins it; null
    // when it cannot be had.
    ITile* pin_tile(int col, int row, bool write, bool unfilled = false);
    // Reads count elements from from along row fixed (alongRow) or column fixed; constant
    // entries are not loaded. The extended form reads the constant outside the grid.
    void read_run(int fixed, int from, int count, UInt32* out, bool alongRow, bool reserve);
    void read_run_extended(int fixed, int from, int count, UInt32* out, bool alongRow);
    // Writes a row span keeping the bits keep of each tile element.
    void put_merged(short row, short x, short count, const UInt32* in, UInt32 keep);
    // Before a multi-tile read: prepares free tiles for the run's tiles that are not resident.
    // The run lies along tile row fixed (alongRow) or tile column fixed.
    void reserve_for_run(int fixed, int from, int count, bool alongRow);
    template <class F>
    void each_band(int row, int rows, F&& f) const;
    // Copies the part of r inside the grid between the database and the buffer.
    void copy_rect(const Rect* r, UInt32* buffer, bool write);
    static bool GetTileOPMSafe(ITile** out, ITileControl* e, int type, UInt32 value);
    static void release_entry(ITileControl* e);
    // Called on the layer before the tile of (col, row) is changed: the open undo copy that
    // holds it in part saves the rest first.
    void complete_pending(int col, int row) {
        if (pendingUndo_ && entry(col, row)->GetFlag(ITileControl::kPending))
            complete_pending_tile(col, row);
    }
    void complete_pending_tile(int col, int row);
    // Called on the undo database: saves the rest of its partial tile of (col, row) from layer.
    bool complete_entry(IPictureDatabase* layer, int col, int row);
    // alias_db's copies of the tiles of rows top..bottom, columns left..right, on workers threads.
    bool copy_for_undo(IPictureDatabase* undo, int top, int left, int bottom, int right,
                       int workers);
    // Makes undo the copy that holds this layer's tiles in part, and lets go of the one before.
    void link_pending(IPictureDatabase* undo);
    void unlink_pending();
    // Saves the rest of every tile saved in part, in either role, and unlinks: before the
    // entries themselves are moved or reset.
    void settle_partial();
    // Exchanges the saved blocks of a partial entry between this layer and undo.
    void swap_saved_blocks(int col, int row, IPictureDatabase* undo);

    UInt8 valid_ = 0;
    tile_data_type type_ = 0;
    short xTiles_ = 0;
    short yTiles_ = 0;
    double minValue_ = 0;
    double maxValue_ = 0;
    UInt32 constValue_ = 0;
    ITileControl* controls_ = nullptr;
    IPictureDatabase* aliasSource_ = nullptr;
    IPictureDatabase* aliasOwner_ = nullptr;
    // A layer's undo copy holding some of its tiles in part, and that copy's layer.
    IPictureDatabase* pendingUndo_ = nullptr;
    IPictureDatabase* pendingOwner_ = nullptr;
    // Set on an undo database while some entry may be partial.
    bool hasPartial_ = false;
};
