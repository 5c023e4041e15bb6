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
#include "editing/selection/SelectionState.h"

class canvas;
class cruiser;
class picture;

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
    // A channel's display: the stored values are the complement of what it shows when
    // inverted is set.
    UInt8 inverted = 0;
    UInt8 display_type = 0;
    UInt8 visible = 0;
    UInt16 opacity = 0x8000;
    UInt32 colour = 0xFFFF0000u;
};

struct layer_mask {
    picture_database plane;  // full_rect's size, one mask byte a pixel
    bool enabled = true;
    Rect full_rect{0, 0, 0, 0};
    bool linked = false;  // moves with its layer
    UInt8 fill = 0;       // the value outside full_rect
};

// A user channel of a picture, kept in its `masks` list: the entry's plane holds the values,
// one byte a pixel, over the picture's size.
struct user_mask : mask_entry {};
constexpr int kMaxUserMasks = 32;

// A new channel of p, plane filled with 0, appended to p's channel list and named name (a
// length-prefixed string) or "Alpha n"; null at 32 channels (after note alert 569) or when its
// plane cannot be had.
user_mask* new_user_mask(canvas* c, picture* p, const unsigned char* name);
void dispose_user_mask(user_mask* m);
// Gives c a layer mask over mask (document coordinates) filled with fill, replacing any it
// had; false when its plane cannot be had.
bool initialize_layer_mask(cruiser* c, const Rect& mask, const Rect& bounds, UInt8 fill);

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


// Whether the selection marquee of layers is shown.
extern bool display_item_marquee;

// Fills the document services that this subsystem answers.
void install_selection_document_services(DocumentServices& s);
