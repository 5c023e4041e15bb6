// The selection records that documents and pictures hold: the list of mask entries (the canvas,
// the current layer's layer mask and channels, the canvas's channels), the channels themselves,
// layer masks, and the small pixel routines other subsystems use on them.
//
// A picture's channels are linked in its `masks` queue; the document's entries in its
// `mask_list`, in the order: canvas, current layer's layer mask, current layer's channels,
// canvas channels. Channel and layer-mask values are bytes, four to a 32-bit word of their
// plane: value column c of row r lies in tile column c div 960. A layer's own channel or mask
// is addressed in its plane's coordinates and no access leaves a plane.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "core/KVStringUTF8.h"
#include "core/Queue.h"
#include "core/geometry/FixedGeometry.h"
#include "document/DocumentServices.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionState.h"
#include "platform/ui/Menus.h"

class canvas;
class cruiser;
class picture;

// Kinds of mask entry. Scripts name an entry by kind and ordinal, so the numbers are fixed.
enum mask_type : SInt8 {
    kMaskCanvas = 0,             // the canvas itself (its selection); always first
    kMaskFloaterTransparency = 1,  // the current floater's transparency (read, never made)
    kMaskCanvasChannel = 2,
    kMaskLayerChannel = 3,
    kMaskLayerMask = 4,
};

// Longest entry or channel name, in characters.
constexpr int kMaskNameLength = 63;
// Most channels one picture holds.
constexpr int kMaxUserMasks = 32;
// Note alert when a picture already holds kMaxUserMasks channels.
constexpr short kTooManyChannelsAlert = 569;
// Mask values a tile row holds, and its rows.
constexpr int kMaskTileValues = 960;
constexpr int kMaskTileRows = 240;

// A channel: named 8-bit values over its picture's size. Not polymorphic: its queue link is at
// its start, where the channel queues find it.
struct user_mask {
    user_mask() = default;
    ~user_mask();
    user_mask(const user_mask&) = delete;
    user_mask& operator=(const user_mask&) = delete;

    queue link{nullptr, nullptr};  // first: in its picture's channel queue
    UInt8 view_masked = 0;         // values in the selection byte's sense (the masked amount)
    UInt8 visible = 0;
    UInt16 opacity = 0x8000;  // of the colour overlay that shows it
    TKVStringUTF8 name;
    UInt32 color = 0xFFFF0000u;  // red in bits 16-23
    picture_database pixels;

    // Mirrors the values over the current document's height (rows) or width (columns).
    bool FlipVertical();
    bool FlipHorizontal();
    // Turns the values by the angle (radians) with three shears into a larger plane, whose
    // rectangle replaces r, re-centred on it; fill goes where no value lands. False (and the
    // channel unchanged) when memory runs out.
    bool Rotate(double angle, Rect& r, UInt8 fill);
};

// A plane of width x height mask values, four to a word, filled with the constant; false when
// the sizes cannot be addressed or memory runs out.
bool new_mask_plane(picture_database& out, long width, long height, UInt32 constant);
// The channel m of a w x h canvas turned by angle (radians) with its own Rotate into out, a plane
// of width x height, the canvas's turned size, in register with the canvas's turned pixels: the
// extra row and column Rotate makes are cropped, fill goes where no value lands. m keeps its
// plane; false (out unmade) when memory runs out.
bool rotate_channel_onto(user_mask* m, long w, long h, double angle, long width, long height,
                         picture_database& out, UInt8 fill);
// A layer's channel m turned with its layer: its values over the w x h area at (row, column) of
// the layer's planes, turned by angle, fitted to width x height and placed at (to_row,
// to_column) of to's planes, where the layer's turned pixels lie; appended to to's channels
// with m's name, colour and showing. Null (to unchanged) when memory runs out.
user_mask* rotate_layer_channel(const user_mask* m, long row, long column, long w, long h, double angle,
                                picture* to, long to_row, long to_column, long width, long height);
// One run of l values of v shifted by the fractional offset o into m values of d, linearly
// interpolated, fill where no value lands.
void skew_mask(const UInt8* v, long l, long m, double o, UInt8* d, UInt8 fill);

// A layer's own mask: its values cover mask_rect (relative to origin_rect's top-left), every
// other place reads outside_value. 255 shows the layer, 0 hides it.
struct layer_mask : user_mask {
    // The mask's area in document coordinates.
    Rect GetFullRect() const;
    // The layer's bounds relative to the mask's first value.
    Rect GetUpdateRect() const;
    // One 240-row tile of the mask at document (row, column): byte (r, c) is the value at
    // (row + r, column + c), rows 960 bytes apart. Valid until the next call.
    const UInt8* GetApplyTile(short row, short column) const;
    // The n values along document row from column left, the outside value where none lies.
    void GetRow(short row, short left, short n, UInt8* values) const;
    // Mirrors about the line between document rows (columns) axis - 1 and axis; false (and the
    // mask unchanged) when the new plane cannot be had.
    bool FlipVertical(short axis);
    bool FlipHorizontal(short axis);
    // The values resampled to the scaled size, then the rectangles scaled.
    bool Resample(float sx, float sy);
    void scale(float sx, float sy);
    static bool IsLayerMaskSelected(cruiser* layer, canvas* c);

    UInt8 enabled = 1;
    UInt8 outside_value = 0;
    UInt8 linked = 0;  // kept for the document file: the mask moves with its layer
    Rect origin_rect{0, 0, 0, 0};
    Rect mask_rect{0, 0, 0, 0};
};

// One row of the document's mask list.
struct mask_entry {
    queue link{nullptr, nullptr};  // first
    mask_type kind = kMaskCanvas;
    UInt8 selected = 0;
    TKVStringUTF8 name;
    cruiser* layer = nullptr;    // kinds 1, 3 and 4
    user_mask* mask = nullptr;   // the channel (kinds 2, 3) or layer mask (kind 4)
};

// Making and freeing.
// A new channel of p (the canvas or a layer), values 0, appended to p's channels and named name
// (a length-prefixed string) or a generated name; null at 32 channels (after note alert 569) or
// when its plane cannot be had.
user_mask* new_user_mask(canvas* c, picture* p, const unsigned char* name);
void init_user_mask(canvas* c, picture* p, user_mask* m, const unsigned char* name);
// The next channel name: for a layer its name and " Mask", else "Alpha", then " n" from the
// document's counter, which moves on.
TKVStringUTF8 generate_mask_name(canvas* c, picture* p, bool for_layer);
// A new entry of kind, linked at its place in c's list; null for kind 1 or an unknown kind.
mask_entry* new_mask(canvas* c, picture* p, short kind, const unsigned char* name, void* mask);
void delete_mask(canvas* c, mask_entry* m);
void delete_user_mask(picture* p, user_mask* m);
void dispose_user_mask(user_mask* m);
void dispose_layer_mask(cruiser* c);
void dispose_layer_mask(layer_mask* m);
// Frees a document's entries and every channel of p.
void dispose_mask_params(picture* p);
// Frees the entries of the document's mask list.
void free_mask_list(canvas* c);

// Selecting and showing.
void select_mask(canvas* c, mask_entry* m);
// Selects the entry matching saved (a copy taken before the list was rebuilt), else the first.
void reselect_mask(canvas* c, const mask_entry& saved);
short set_mask_visibility(canvas* c, mask_entry* m, bool show);
bool mask_is_visible(const mask_entry* m);
// Whether the dropper reads the selected mask rather than the image: while the document shows
// one mask alone, or while the selected entry is a layer mask shown over its layer.
bool view_samples_mask(const canvas* c);
short update_canvas_view_mask();
void set_floater_mask_visibility(cruiser* l);
void temp_view_mask(bool on);
user_mask* get_visible_user_mask(picture* p);
bool is_layer_mask_visible(picture* p);

// Indexing, on the current document unless one is given.
short num_masks(canvas* c);
mask_entry* get_nth_mask(canvas* c, short n);
mask_entry* get_indexed_mask(short n, bool skip_layer_entries);
short get_mask_script_index(const mask_entry* m);
mask_entry* get_scripted_mask(short kind, short index);
mask_entry* find_mask_entry_from_user_mask(const user_mask* m);
// Appends the current document's channel-list names after its first entry to a source menu,
// behind a separator when the menu already has items and there are names to add. Answers the
// selected entry's position among the appended names (1 the first), 0 when it is not one.
short stuff_mask_menu(MenuRef menu);

// The list rebuilt from the document's layers and channels, the selection kept.
void mask_list_reset();
// Rebuilds only the part of the list that no longer matches the document.
void synchronize_mask_list_items();

// Pixels. A channel's rows are read and written in value columns; byte chooses the byte of
// each 32-bit word (3 the top byte).
void clear_user_mask_rect(user_mask* m, const Rect& r);
void clear_mask_rect(mask_entry* m, const Rect& r);
void put_mask_span(user_mask* m, short row, short column, short count, const UInt32* words,
                   short byte);
void get_mask_span(user_mask* m, short row, short column, short count, UInt32* words,
                   short byte);
void get_mask_span_packed(user_mask* m, short row, short column, short count, UInt8* bytes);
void pack_mask(UInt32* buffer, long n);
void unpack_mask(UInt32* buffer, long n);
// The value at (x, y), wrapped on a pattern, else clamped to the picture.
UInt8 load_pixel_mask(picture* p, user_mask* m, short x, short y);
// Bilinear value at 16.16 (x, y), in the top byte.
UInt32 pb_get_tmap_mask(picture* p, user_mask* m, Fixed x, Fixed y);
// The same in 1/16 units (0 to 4080), as fine as the colour readers' samples.
UInt16 pb_get_tmap_mask_fine(picture* p, user_mask* m, Fixed x, Fixed y);

// Layer-mask placement. A new mask over r1 and r2 (document coordinates) filled with fill;
// false when the layer already has one or the plane cannot be had.
bool initialize_layer_mask(cruiser* c, const Rect& r1, const Rect& r2, UInt8 fill);
// Brings the mask in step with the layer's bounds and makes it cover rect.
bool layer_mask_cover_oversize(cruiser* c, const Rect& rect, bool force);
bool layer_mask_update_pixel_database_size(layer_mask* m, Rect& wanted, const Rect& current);
bool layer_mask_update_pixel_database_size_to_the_left(layer_mask* m, Rect& wanted,
                                                       const Rect& current);
void layer_mask_trans_rect(Rect& r, short dv, short dh, bool add);
short GetOrgX(cruiser* c);
short GetOrgY(cruiser* c);
bool copy_layer_mask(cruiser* from, cruiser* to, const Rect& rect);

// Whether the selection marquee of layers is shown.
extern bool display_item_marquee;

// Fills the compositing services of layer masks and shown channels.
struct CompositeServices;
void install_selection_composite_services(CompositeServices& s);

// Fills the document services that this subsystem answers.
void install_selection_document_services(DocumentServices& s);
