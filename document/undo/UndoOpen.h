// Opening an undo record before an operation changes a document, and saving into it what the
// change will destroy: pixels tile by tile (shared with the document until the record closes),
// selections, channels, whole pictures for flips and transforms.
#pragma once

#include "LumivarRIPLib/Source/PicDB/PlaneCopy.h"
#include "document/undo/UndoStore.h"

class layer;
struct mask_entry;

// Undo kinds that callers open by number.
enum : short {
    kUndoPixels = 1,
    kUndoSelectionOnly = 2,
    kUndoLayerAdded = 3,
    kUndoLayerRemoved = 4,
    kUndoLayerMoved = 5,
    kUndoPixelsLayerAdded = 6,
    kUndoPixelsLayerRemoved = 7,
    kUndoLayerReplaced = 8,
    kUndoLayerOffsetNameNote = 16,
    kUndoLayerOwnMask = 17,
    kUndoLayerOpacity = 18,
    kUndoLayerFeather = 19,
    kUndoLayerComposite = 20,
    kUndoNothing = 29,
    kUndoOperations = 30,
    kUndoOperationsRedo = 31,
    kUndoLayerMaskPixels = 40,
    kUndoWholeCanvas = 42,
};

// Each answers whether a record was opened: false while the document's undo is off, and for
// the null arguments noted.
bool init_undo(canvas* doc, bool mask, short token, mask_entry* entry);
bool init_floating_undo(canvas* doc, layer* target, bool mask, short token, mask_entry* entry);
bool init_other_undo(canvas* doc, short kind, short token, bool wet);
bool init_operations_undo(short token, canvas* doc = nullptr);
// False, with no record left open, when either is null or the pixel copy cannot be made.
bool init_layer_mask_undo(canvas* doc, picture* target, short token);

void save_for_undo(canvas* doc, Rect* r, short token);
void save_for_undo_inner(canvas* doc, Rect* r, bool mask, short token);
void background_undo_save(canvas* doc, Rect* r, bool mask);
void save_floating_for_undo(canvas* doc, Rect* r, short token);
void save_floating_for_undo_inner(canvas* doc, Rect* r, bool mask, short token);
void save_floating_for_undo(canvas* doc, cruiser* target, Rect* r, short token);
// Saves the tiles of r (in the target's data coordinates) into the newest record.
void save_pixels_for_undo(canvas* doc, picture* target, Rect* r, bool mask);
bool undo_save_tile_loop(undo_stack_entry* entry, picture_database& source, picture_database& copy,
                         short first_row, short first_column, short last_row, short last_column);
// While one lives, tiles saved by copying are copied on this many workers (each tile by one
// thread); the count before is put back at its end.
class UndoSaveTeam {
public:
    explicit UndoSaveTeam(int workers);
    ~UndoSaveTeam();
    UndoSaveTeam(const UndoSaveTeam&) = delete;
    UndoSaveTeam& operator=(const UndoSaveTeam&) = delete;

private:
    int kept_;
};
// While one lives, a pixel record opened (without a channel) leaves its target's colour tiles
// unsaved, for a run that writes its whole result into fresh tiles (the record then takes the
// target's tiles as they were in exchange for the fresh ones, and no pixel is copied) or that
// saves each tile itself just before changing it, while the tile is in the cache.
class UndoColourHandOver {
public:
    UndoColourHandOver();
    ~UndoColourHandOver();
    UndoColourHandOver(const UndoColourHandOver&) = delete;
    UndoColourHandOver& operator=(const UndoColourHandOver&) = delete;

private:
    bool kept_;
};
// Whether doc's newest record still waits for target's colour tiles.
bool colour_unsaved_for_undo(canvas* doc, const picture* target);
// target takes fresh's tiles where that record waits for its own, and the record target's; false,
// with nothing moved, when there is no such record or the tiles cannot be exchanged.
bool hand_over_colour_for_undo(canvas* doc, picture* target, picture_database& fresh);
// Saves the tiles that record waits for by copying, as a record opened otherwise would have.
void save_colour_for_undo(canvas* doc, picture* target);
// Saves the tile of (col, row) of target that record waits for, before its first change: true
// when saved or not waited for. Threads may save tiles apart at once.
bool save_colour_tile_for_undo(canvas* doc, picture* target, int col, int row);
// Ends the wait of that record once each of its tiles that changed was saved tile by tile: the
// rest are as they were and need no saving.
void colour_tiles_saved_for_undo(canvas* doc, picture* target);
// Prepares one tile for a change, saving it first with `save`; 1 when it could not be saved.
short touch_tile(IPictureDatabase* db, short column, short row, bool save,
                 IPictureDatabase* copy = nullptr);
// As touch_tile saving, before a change inside part (tile coordinates) only: what part meets
// is saved now, the rest of the tile before anything else changes it.
short touch_tile_part(IPictureDatabase* db, short column, short row, IPictureDatabase* copy,
                      const Rect* part);
void touch_wet_undo(IPictureDatabase* db, short column, short row);

void save_frisket_undo(canvas* doc);
void save_frisket_only_undo(canvas* doc, short token);
void save_selection_undo(canvas* doc, Rect* r, short token);
void save_user_masks_for_undo(canvas* doc);
// The undo of a canvas flip: the document's planes kept for undo and copies put in their place.
// With a lay other than AsIs the copies of the colour and wet planes are laid so (the colour
// plane's selection byte left in place), and the answer says whether they were.
bool save_flip_undo(canvas* doc, PlaneLay lay = PlaneLay::AsIs);
// A whole-picture exchange of doc (its sizes, bounds and offset as they are now) appended to the
// record; null after the memory alert.
struct picture_data_swap;
picture_data_swap* append_picture_swap(undo_stack_entry* e, canvas* doc, bool whole);
void save_transform_undo(canvas* doc, Rect* r, short token);
