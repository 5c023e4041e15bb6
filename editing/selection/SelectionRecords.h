// The selection records that documents and pictures hold: selection paths, mask entries
// (channels and the transparency mask), layer masks and selection edges, as far as a document
// needs them to be made, moved and freed.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "core/KVStringUTF8.h"
#include "core/Queue.h"
#include "core/geometry/FixedGeometry.h"
#include "document/DocumentServices.h"
#include "editing/selection/Frisket.h"

class canvas;
class cruiser;
class picture;

// The selection saved when it was dropped, for Reselect: its paths.
struct frisket_backup {
    queue paths;
    frisket_backup() { initqueue(&paths); }
    ~frisket_backup() { free_frisket_queue(&paths); }
    frisket_backup(const frisket_backup&) = delete;
    frisket_backup& operator=(const frisket_backup&) = delete;
    // Whether the saved selection can be selected again: it holds a path.
    bool can_reselect() const;
};

// Kinds of mask entry.
enum mask_type : short {
    kMaskTransparency = 0,
    kMaskChannel = 1,
};

struct mask_entry {
    queue link{nullptr, nullptr};  // first
    mask_type type = kMaskTransparency;
    TKVStringUTF8 name;
    picture* owner = nullptr;
    picture_database plane;  // the channel's values, when it has its own
};

struct layer_mask {
    picture_database plane;
    bool enabled = true;
    Rect full_rect{0, 0, 0, 0};
};

struct selection_edge {
    queue link{nullptr, nullptr};  // first
};

// A new entry of type with the length-prefixed name (at most 255 characters), linked at the
// end of c's mask list; null on failure.
mask_entry* new_mask(canvas* c, picture* owner, short type, const unsigned char* name, void*);
void select_mask(canvas* c, mask_entry* m);
// Frees the picture's mask entries.
void dispose_mask_params(picture* p);
// Frees the entries of the document's mask list.
void free_mask_list(canvas* c);

void dispose_layer_mask(cruiser* c);
// Grows c's layer mask to cover bounds; 0 (nothing to do without a mask).
short layer_mask_cover_oversize(cruiser* c, const Rect& bounds, bool);

void init_edges(canvas* c);
void cleanup_edges(canvas* c);
// Drops the document's selection.
void do_selection_none(canvas* c);

// Whether the selection marquee of layers is shown.
extern bool display_item_marquee;

// Fills the document services that this subsystem answers.
void install_selection_document_services(DocumentServices& s);
