/*
 * Keeps one library item as the current pattern and another as the current nozzle, reading each
 * from its record into a picture and resampling it to a 16.16 scale. Choosing an item stores its
 * name and location, sets the scale to 1 and builds the picture; a later scale change reads the
 * record again, so losses do not build up. The pictures are owned here, so the clone source or the
 * hose must let go of one before it is freed. Menus, recording, alerts and cloning go through an
 * installed table of optional callbacks.
 */
#include "materials/CurrentPattern.h"

#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "brushes/engine/ImageHoseState.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/fill/BucketSettings.h"
#include "editing/transform/ResizeImage.h"
#include "fileio/nozzles/NozzleFiles.h"
#include "materials/FloatingItems.h"
#include "materials/PatternLibrary.h"
#include "palettes/classic/UpdateTable.h"
#include "scripts/playback/Playback.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr short kMemoryAlert = 11;

// Every callback in this table is null, so each use has to test its pointer first.
const PatternServices kNoServices{};
const PatternServices* gServices = &kNoServices;
const PatternServices& svc() { return *gServices; }

// The state owns pic: whoever replaces it must dispose of the old one. A scale of 0 is the
// starting state and counts as 1 when the item is made into a picture.
struct ItemState {
    picture* pic = nullptr;
    UInt8 name[64] = {0};
    attr_pointer where = kNullAttr;
    // The library the record was read from: a record location means nothing in another.
    portfolio_port* port = nullptr;
    SInt32 scale = 0;  // 16.16, as the palette's sliders hold it
};
ItemState gPattern, gNozzle;
// A 16.16 fraction of the tile, 0x8000 being half. It is kept as a fraction because the shift in
// pixels changes with the scale.
SInt32 gPatternOffset = 0;

void menu_update() {
    if (svc().menu_update) svc().menu_update();
}

// Turns the offset into pixels along the side the shift is measured on: 0x4000 of a side of 200
// gives 50.
short shift_for(const picture* p, long offset) {
    const long size = p->pattern_type == kPatternHorizontalShift ? p->width : p->height;
    return short(scale_fixed(size, offset));
}

// Byte 0 is the length, cut to 63 so that the text fits the 64-byte field; a null name becomes an
// empty one. Callers must not pass the state's own name, since memcpy does not allow overlapping
// ranges.
void set_name(ItemState& s, ConstStr255Param name) {
    s.name[0] = name ? std::min<UInt8>(name[0], 63) : 0;
    if (s.name[0]) std::memcpy(s.name + 1, name + 1, s.name[0]);
}

// The item's record location: as asked, else found by name in the application library, then
// the user one. The library where it is found becomes current, so that the item is read from
// the file that holds it.
bool locate(PortfolioFolder& folders, ConstStr255Param name, attr_pointer& where) {
    // A location passed in is not searched for. It is taken to belong to the library that is
    // current, so a caller with a stored location must make its library current first.
    if (!where.null()) return folders.GetCurrentPortfolioPort() != nullptr;
    if (!name || !name[0]) return false;
    for (portfolio_port* port : {folders.GetApplicationPortfolioPort(), folders.GetUserPortfolioPort()}) {
        if (port && lookup_FLOT_resource(port, name, &where)) {
            folders.SetCurrentPortfolioPort(port);
            return true;
        }
    }
    return false;
}

// The item as a picture; where and port come back as the record it was read from.
// The item as a picture; at a scale other than 1 its reduced images wait for the resampling.
picture* instance_of(PortfolioFolder& folders, ConstStr255Param name, attr_pointer& where,
                     portfolio_port*& port, long scale) {
    if (!locate(folders, name, where)) return nullptr;
    // Asked for after locate, which may have switched the current library.
    port = folders.GetCurrentPortfolioPort();
    cruiser* c = floating_item_instance(port, where, true, 1, true, nullptr, scale == kUnitScale);
    auto* p = dynamic_cast<picture*>(c);
    // An item that is a cruiser but not a picture is freed here, as the failed cast leaves the
    // caller no pointer to it.
    if (!p && c) dispose_cruiser(c);
    return p;
}

bool item_name(portfolio_port* port, attr_pointer where, Str255 name) {
    if (!port) return false;
    OSType type = 0;
    Handle record = read_attr(port, where, &type);
    if (!record) return false;
    // The size test covers the whole 64-byte name field, so a shorter record is refused before its
    // name is read.
    const bool ok = type == kRecordItem && GetHandleSize(record) >= long(kItemName + 64);
    if (ok) {
        const UInt8* b = reinterpret_cast<const UInt8*>(*record);
        name[0] = std::min<UInt8>(b[kItemName], 63);
        std::memcpy(name + 1, b + kItemName + 1, name[0]);
    }
    DisposeHandle(record);
    return ok;
}

// The pyramid is laid out for the picture's present size and then filled, so this has to follow
// the resampling. Nozzles pass their grid with cells on; patterns pass a single cell with cells
// off.
void rebuild_item_pyramid(picture* p, short columns, short rows, bool cells) {
    if (!p->mip) return;
    p->mip->Create(p, cells, columns, rows);
    if (cells)
        p->mip->UpdateAll(nullptr);
    else
        p->mip->Update(nullptr, 0);
}

// Resamples the picture to height x width in place; its place starts at the origin.
bool resample_item_picture(picture* p, short height, short width) {
    // On failure the place fields below stay untouched, and the callers go on with the picture at
    // its old size.
    if (!resample_picture_to(p, height, width)) return false;
    p->bounds = Rect{0, 0, height, width};
    p->origin_h = p->origin_v = 0;
    p->data_left = p->data_top = 0;
    return true;
}

}  // namespace

// The product needs 64 bits: a side of 10,000 at scale 4 gives 2,621,440,000, too much for a
// signed 32-bit value. Adding 0x8000 rounds to the nearest: 101 at 0x8000 is 50.5 and gives 51.
long scale_fixed(long v, long scale) { return long((SInt64(v) * scale + 0x8000) >> 16); }

// Scales one cell and multiplies by the count of whole cells, so that cell edges fall on whole
// pixels. A picture 100 wide and 70 high with 32-pixel cells has 3 columns and 2 rows; at 0x8000
// the cell becomes 16 and the picture 48 by 32.
NozzleCells scaled_nozzle_cells(short height, short width, short item_height, short item_width, long scale) {
    NozzleCells c;
    if (item_height < 1 || item_width < 1) return c;
    c.columns = short(width / item_width);
    c.rows = short(height / item_height);
    if (c.rows < 1 || c.columns < 1) return c;
    const long item_h = std::max(1L, scale_fixed(item_height, scale)), item_w = std::max(1L, scale_fixed(item_width, scale));
    c.height = short(std::min<long>(kLargestPatternSide, c.rows * item_h));
    c.width = short(std::min<long>(kLargestPatternSide, c.columns * item_w));
    // Worked out again from the capped side: 3 rows of 4000 would be 12,000, which is cut to 8191,
    // so the cell becomes 2730.
    c.item_height = short(c.height / c.rows);
    c.item_width = short(c.width / c.columns);
    return c;
}

void scale_pattern_picture(picture* p, long scale) {
    // At scale 1 there is nothing to do, because instance_of has already had the reduced images
    // made.
    if (!p || scale == kUnitScale) return;
    const short h = short(std::clamp<long>(scale_fixed(p->height, scale), 1, kLargestPatternSide));
    const short w = short(std::clamp<long>(scale_fixed(p->width, scale), 1, kLargestPatternSide));
    // Without memory for the scaled planes the item is used as it is.
    if (!resample_item_picture(p, h, w)) {
        // instance_of put off the reduced images at this scale, so they are made here although the
        // size did not change.
        rebuild_item_pyramid(p, 1, 1, false);
        return;
    }
    // The shift is in pixels and has to follow the sides: a tile 200 wide with shift 100 becomes,
    // at 0x8000, 100 wide with shift 50, still half a tile.
    p->pattern_shift = short(scale_fixed(p->pattern_shift, scale));
    p->pattern_aux_1 = short(scale_fixed(p->pattern_aux_1, scale));
    p->pattern_aux_2 = short(scale_fixed(p->pattern_aux_2, scale));
    rebuild_item_pyramid(p, 1, 1, false);
}

void scale_nozzle_picture(picture* p, NozzleGeometry& g, long scale) {
    if (!p || scale == kUnitScale) return;
    const NozzleCells c = scaled_nozzle_cells(p->height, p->width, g.item_height, g.item_width, scale);
    if (c.rows < 1 || !resample_item_picture(p, c.height, c.width)) {
        // Used as it is: its reduced images from the cells its reading gave the hose.
        rebuild_item_pyramid(p, structured_clone_cols, structured_clone_rows, true);
        return;
    }
    // Changed after the resampling has succeeded, so that on the fallback path g still describes
    // the unscaled cells.
    g.item_height = c.item_height;
    g.item_width = c.item_width;
    rebuild_item_pyramid(p, c.columns, c.rows, true);
}

// The pointer is kept, not a copy, so the table must live as long as it is installed. Null goes
// back to the empty table.
void install_pattern_services(const PatternServices* services) { gServices = services ? services : &kNoServices; }

picture* GetCurrentPatternFromLibrary() { return gPattern.pic; }
const UInt8* GetCurrentPatternName() { return gPattern.name; }
attr_pointer GetCurrentPatternPointer() { return gPattern.where; }
portfolio_port* GetCurrentPatternPort() { return gPattern.port; }
long GetPatternOffset() { return gPatternOffset; }
// A plain store: unlike set_pat_offset it does not clamp, change the picture's shift or tell the
// palette.
void SetPatternOffset(long offset) { gPatternOffset = SInt32(offset); }
long GetPatternScale() { return gPattern.scale; }
// The address holds for the life of the program, because the state is reset in place.
SInt32* pattern_offset_slot() { return &gPatternOffset; }
SInt32* pattern_scale_slot() { return &gPattern.scale; }
void SetPatternScale(long scale) { gPattern.scale = SInt32(scale); }

void set_pattern_type(short t) {
    picture* p = gPattern.pic;
    if (!p || t < 0 || t > 2) return;
    p->pattern_type = short(t + 1);
    update_void_dispatcher(kPatternPreviewCategory, false);
    // Zeroed before the recording below, so that a rectangular pattern is recorded with offset 0.
    if (t == 0) {
        gPatternOffset = 0;
        update_fixed_dispatcher(kPatternOffsetCategory, 0, false);
    }
    update_short_dispatcher(kPatternTypeCategory, t, false);
    if (svc().record_pattern_options) svc().record_pattern_options(t, gPatternOffset);
}

short get_pattern_type() { return gPattern.pic ? short(gPattern.pic->pattern_type - 1) : short(1); }

void set_pat_offset(long offset) {
    // Stored even without a shifted pattern, in which case the picture and the palette are left
    // alone. An offset of 0x18000 is cut to 0x10000, one whole tile.
    gPatternOffset = SInt32(std::clamp<long>(offset, 0, kUnitScale));
    picture* p = gPattern.pic;
    if (!p || (p->pattern_type != kPatternHorizontalShift && p->pattern_type != kPatternVerticalShift)) return;
    p->pattern_shift = shift_for(p, gPatternOffset);
    update_fixed_dispatcher(kPatternOffsetCategory, gPatternOffset, false);
    update_void_dispatcher(kPatternPreviewCategory, false);
}

// Changes the number and the palette; the picture keeps its pixels until pat_scale_respond or
// instantiate_pattern makes it again.
void set_pattern_scale(long scale) {
    gPattern.scale = SInt32(scale);
    if (gPattern.pic && svc().clone_source && svc().clone_source() == gPattern.pic && svc().set_clone_source)
        svc().set_clone_source(gPattern.pic);
    update_fixed_dispatcher(kPatternScaleCategory, scale, false);
}

void pat_scale_respond() {
    // Type and offset are saved because the remake replaces the picture and, through
    // set_clone_to_pattern, may overwrite the offset with the item's own.
    const short type = gPattern.pic ? gPattern.pic->pattern_type : kPatternRectangular;
    const long offset = gPatternOffset;
    // The record is read again from the library it came from, whichever was looked at since.
    if (gPattern.port) pattern_folders().SetCurrentPortfolioPort(gPattern.port);
    // A failed remake has replaced neither the picture nor the offset, so there is nothing to put
    // back.
    if (!instantiate_pattern(gPattern.name, gPattern.where, false)) return;
    gPatternOffset = SInt32(offset);
    picture* p = gPattern.pic;
    p->pattern_type = type;
    // Worked out from the fraction against the new size: half a tile is 50 pixels at width 100 and
    // 100 at width 200.
    p->pattern_shift = type == kPatternRectangular ? short(0) : shift_for(p, offset);
    update_void_dispatcher(kPatternPreviewCategory, false);
    update_short_dispatcher(kPatternRowsCategory, p->height, false);
    update_short_dispatcher(kPatternColumnsCategory, p->width, false);
    if (svc().record_scale) svc().record_scale(kPatternScaleParameter, gPattern.scale);
}

// The reverse of shift_for: a shift of 50 in a width of 100 gives the offset 0x8000. The size
// tests keep FixRatio from a zero divisor; the old offset then stays.
void set_clone_to_pattern(picture* p) {
    if (!p) return;
    if (svc().set_clone_source) svc().set_clone_source(p);
    p->pattern_flag = 1;
    if (p->pattern_type == kPatternRectangular)
        gPatternOffset = 0;
    else if (p->pattern_type == kPatternHorizontalShift && p->width > 0)
        gPatternOffset = FixRatio(p->pattern_shift, p->width);
    else if (p->pattern_type == kPatternVerticalShift && p->height > 0)
        gPatternOffset = FixRatio(p->pattern_shift, p->height);
}

namespace {

bool clone_movie() { return svc().clone_movie && svc().clone_movie(); }

void make_document_pattern(canvas* doc, short token, bool keep_movie) {
    // Read before the clone source is replaced, since that may change the answer, and set again
    // afterwards if the movie is to be kept.
    const bool movie = clone_movie();
    if (svc().set_clone_source) svc().set_clone_source(doc);
    if (keep_movie && movie && svc().set_clone_movie) svc().set_clone_movie(true);
    doc->pattern_flag = 1;
    doc->pattern_type = kPatternRectangular;
    if (svc().record_token) svc().record_token(token);
}

}  // namespace

// A movie's frame that is its own clone source keeps cloning from the movie.
bool keeps_movie(canvas* doc, bool in_movie) {
    return in_movie && svc().clone_source && svc().clone_source() == doc;
}

void toggle_pattern(bool in_movie) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    // Switching off clears the flag alone; the clone source and the pattern type stay.
    if (doc->pattern_flag) {
        doc->pattern_flag = 0;
        return;
    }
    make_document_pattern(doc, kTogglePatternToken, keeps_movie(doc, in_movie));
}

void do_define_pattern(bool in_movie) {
    if (canvas* doc = canvas::main_buffer) make_document_pattern(doc, kDefinePatternToken, keeps_movie(doc, in_movie));
}

// set_pattern falls back on this when no callback answers the question. A null global_pbs counts
// as no.
bool keeps_movie_clone_source() { return global_pbs && global_pbs->mode == 3 && clone_movie(); }

bool clone_source_is_document_or_none() {
    // Without the callback the source counts as none, which makes the answer true. An is_document
    // callback is preferred to the picture's own field.
    picture* source = svc().clone_source ? svc().clone_source() : nullptr;
    if (!source) return true;
    return svc().is_document ? svc().is_document(source) : source->is_document != 0;
}

void play_document_pattern(bool toggle, bool in_movie) {
    // Frames cloned from another movie keep that source: the command is not for them.
    if (in_movie && clone_movie() && (!svc().clone_source || svc().clone_source() != canvas::main_buffer)) return;
    if (toggle)
        toggle_pattern(in_movie);
    else
        do_define_pattern(in_movie);
}

bool set_pattern(portfolio_port* port, attr_pointer where) {
    gPattern.where = where;
    Str255 name;
    // The name is read from port, but instantiate_pattern reads from the current library, so port
    // has to be made current first.
    if (!pattern_folders().SetCurrentPortfolioPort(port) || !item_name(port, where, name)) return false;
    set_name(gPattern, name);
    // Set before the item is read, so that it comes in unscaled and skips the resampling.
    set_pattern_scale(kUnitScale);
    const bool keep = svc().keep_movie_clone_source ? svc().keep_movie_clone_source() : keeps_movie_clone_source();
    if (!instantiate_pattern(gPattern.name, gPattern.where, keep)) return false;
    picture* p = gPattern.pic;
    update_text_dispatcher(kPatternNameCategory, gPattern.name, false);
    update_void_dispatcher(kPatternPreviewCategory, false);
    update_short_dispatcher(kPatternRowsCategory, p->height, false);
    update_short_dispatcher(kPatternColumnsCategory, p->width, false);
    // Sent after the remake, which may have taken a new offset from the item's shift.
    update_fixed_dispatcher(kPatternOffsetCategory, gPatternOffset, false);
    update_void_dispatcher(kFillPreviewCategory, false);
    update_short_dispatcher(kPatternTypeCategory, get_pattern_type(), false);
    return true;
}

bool instantiate_pattern(ConstStr255Param name, attr_pointer where, bool keep_clone_source) {
    portfolio_port* port = nullptr;
    // The new picture is made before any pattern state changes, so a failure here leaves the old
    // picture and the clone source in use.
    picture* p = instance_of(pattern_folders(), name, where, port,
                             gPattern.scale ? gPattern.scale : kUnitScale);
    if (!p) {
        menu_update();
        return false;
    }
    scale_pattern_picture(p, gPattern.scale ? gPattern.scale : kUnitScale);
    // The picture's name and record are the current item's, for the next remake.
    if (name != gPattern.name) set_name(gPattern, name);
    gPattern.where = where;
    gPattern.port = port;
    picture* old = gPattern.pic;
    gPattern.pic = p;
    // If the old picture is the clone source, the new one takes over even when the caller asked to
    // keep the source. Otherwise cloning would go on reading a picture freed below.
    const bool old_was_source = old && svc().clone_source && svc().clone_source() == old;
    if (!keep_clone_source || old_was_source)
        set_clone_to_pattern(p);
    if (old) dispose_cruiser(old);
    menu_update();
    return true;
}

picture* GetCurrentNozzleFromLibrary() { return gNozzle.pic; }
const UInt8* GetCurrentNozzleName() { return gNozzle.name; }
attr_pointer GetCurrentNozzlePointer() { return gNozzle.where; }
portfolio_port* GetCurrentNozzlePort() { return gNozzle.port; }
long GetNozzleScale() { return gNozzle.scale; }
SInt32* nozzle_scale_slot() { return &gNozzle.scale; }

void set_nozzle_scale(long scale) {
    gNozzle.scale = SInt32(scale);
    update_fixed_dispatcher(kNozzleScaleCategory, scale, false);
}

void noz_scale_respond() {
    if (gNozzle.port) nozzle_folders().SetCurrentPortfolioPort(gNozzle.port);
    instantiate_nozzle(gNozzle.name, gNozzle.where);
    if (svc().record_scale) svc().record_scale(kNozzleScaleParameter, gNozzle.scale);
}

bool set_nozzle(portfolio_port* port, attr_pointer where) {
    gNozzle.where = where;
    Str255 name;
    if (!nozzle_folders().SetCurrentPortfolioPort(port) || !item_name(port, where, name)) return false;
    set_name(gNozzle, name);
    set_nozzle_scale(kUnitScale);
    return instantiate_nozzle(gNozzle.name, gNozzle.where);
}

bool instantiate_nozzle(ConstStr255Param name, attr_pointer where) {
    // Reading the item writes its geometry into the hose's; a failed read puts the old one back.
    const NozzleGeometry before = hose_geometry();
    portfolio_port* port = nullptr;
    picture* p = instance_of(nozzle_folders(), name, where, port,
                             gNozzle.scale ? gNozzle.scale : kUnitScale);
    if (!p) {
        put_hose_geometry(before);
        menu_update();
        return false;
    }
    // Reading the item has already filled the hose's geometry, so this copy starts from the new
    // item's cells. Scaling changes the copy, which is then handed over with the picture.
    NozzleGeometry g = hose_geometry();
    scale_nozzle_picture(p, g, gNozzle.scale ? gNozzle.scale : kUnitScale);
    // The old nozzle goes before the new one is installed, so from here on a failure leaves no
    // nozzle, where a pattern would keep its old picture. It must also precede the assignment to
    // gNozzle.pic, or the old picture would leak.
    cleanup_sclone_buffers();
    if (!set_image_hose_nozzle(p, g)) {
        if (svc().stop_alert) svc().stop_alert(kMemoryAlert);
        // gNozzle has not taken the picture yet, so it has to be freed here.
        dispose_cruiser(p);
        return false;
    }
    if (name != gNozzle.name) set_name(gNozzle, name);
    gNozzle.where = where;
    gNozzle.port = port;
    gNozzle.pic = p;
    update_text_dispatcher(kNozzleNameCategory, gNozzle.name, false);
    update_bool_dispatcher(kHoseGridCategory, g.grid, false);
    update_fixed_dispatcher(kNozzleScaleCategory, gNozzle.scale, false);
    update_short_dispatcher(kNozzleCategory, g.index_rank, false);
    menu_update();
    return true;
}

void cleanup_sclone_buffers() {
    // The hose gives up its nozzle before the picture is freed. Clearing pic afterwards lets a
    // second call find nothing to free.
    clear_image_hose_nozzle();
    if (gNozzle.pic) dispose_cruiser(gNozzle.pic);
    gNozzle.pic = nullptr;
}

void dispose_current_pattern_and_nozzle() {
    cleanup_sclone_buffers();
    if (gPattern.pic) {
        // The clone source is cleared first if it is this picture, so that it does not point at
        // freed memory.
        if (svc().clone_source && svc().clone_source() == gPattern.pic && svc().set_clone_source)
            svc().set_clone_source(nullptr);
        dispose_cruiser(gPattern.pic);
    }
    gPattern = ItemState{};
    gNozzle = ItemState{};
    gPatternOffset = 0;
}
