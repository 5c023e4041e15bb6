/*
 * Writes a document to the native block format and reads it back. write_RIFF writes the document's
 * block, then one block per item of the layer tree, with a reference layer's source and a layer
 * mask as further blocks right after their layer; Writer holds the row buffers these share.
 * open_RIFF walks the same chain by each header's length, zero marking the last, and Reader
 * rebuilds the tree from the nesting levels. Chunk indexes, record ids and block order are agreed
 * between the two halves, so a change to one needs the matching change in the other.
 */
#include "fileio/native/NativeDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/wet/WetLayers.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/transform/ReferenceLayers.h"
#include "editing/shapes/PackedShape.h"
#include "editing/text/CText.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/native/DocumentRecords.h"
#include "fileio/native/OutputFiles.h"
#include "fileio/native/RiffCodec.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "plugins/host/PluginFloater.h"

// Set by open_RIFF once a whole document has been read and a pixel of it had a nonzero top byte.
// While it is already true, document_block does not look for such pixels.
bool has_selection = false;

namespace {

const DocumentServices& svc() { return document_services(); }

// The writer's and reader's alerts are messages of the general list; only a document that
// cannot be made has an alert of its own.
void alert(short number) {
    // The message list is preferred, but without that service the number falls through to the
    // plain stop alert, and without either nothing is shown.
    if (number != kRevertFailedAlert && svc().stop_message_alert) {
        svc().stop_message_alert(number);
        return;
    }
    if (svc().stop_alert) svc().stop_alert(number);
}

constexpr OSType kChannelType = FOUR_CHAR_CODE("MASK");
constexpr OSType kPropertiesType = FOUR_CHAR_CODE("IPAR");
constexpr OSType kLiquidInkType = FOUR_CHAR_CODE("LIPR");
constexpr OSType kNoteType = FOUR_CHAR_CODE("NOTE");
constexpr OSType kTextType = FOUR_CHAR_CODE("TEXT");
constexpr OSType kTextLevelType = FOUR_CHAR_CODE("TXGL");
constexpr OSType kFrisketType = FOUR_CHAR_CODE("FSKT");
constexpr short kStringList = 1;
constexpr short kSavingText = 2;
constexpr short kReadingText = 1;
constexpr short kLayerNameText = 239;

// Dynamic layers are stored with their pixels as image layers are, and their packed record.
bool is_raster(const cruiser* c) {
    return c->kind == kCruiserPicture || c->kind == kCruiserWatercolor ||
           c->kind == kCruiserLiquidInk || c->kind == kCruiserPlugin;
}

// Two megabytes. write_RIFF lowers its size estimate only on volumes with less free space than
// this.
constexpr UInt64 kNearlyFullVolume = 0x200000;

constexpr OSType kDynamicLayerType = FOUR_CHAR_CODE("PGFL");
constexpr short kUnknownDynamicLayerAlert = 565;

// Wet paint counts when there is an engine, a plane and something not yet dry. The same test
// decides whether chunk 2 is written and whether its rows are counted for the progress display, so
// the two stay in step.
bool wet_active(picture* p) {
    return p->digital_wet && p->fd.valid() && !p->digital_wet->AllDry();
}

bool depth_enabled(picture* p) { return p->dd.valid(); }

// The source a reference layer's block is followed by: an image layer with pixels, else null
// (the layer is then written as an ordinary image layer, its rendered pixels kept).
layer* reference_source(const cruiser* c) {
    if (c->kind != kCruiserPicture) return nullptr;
    const auto* l = static_cast<const layer*>(c);
    if (l->ref_kind != kRefPicture || !l->ref_picture || l->ref_picture->is_document) return nullptr;
    auto* src = dynamic_cast<layer*>(l->ref_picture);
    // A source that is itself a reference is refused, so the chain in the file is one deep: a
    // layer's block is followed by at most one source block.
    if (!src || src->kind != kCruiserPicture || src->ref_kind != kRefNone || !src->pd.valid())
        return nullptr;
    const Rect& b = src->bounds;
    return b.bottom > b.top && b.right > b.left ? src : nullptr;
}

// The reference fields of a layer's properties: the transform, with the source point taken
// from the source's top-left.
void reference_properties(const layer* l, const picture* src, RIFF_Layer_Properties& p) {
    const SInt32* v = l->ref_transform.v;
    p.reference = kRefPicture;
    p.reference_byte = l->ref_extra_bytes[0];
    p.reference_count = l->ref_extra_words[0];
    // The edge is moved into the upper 16 bits and subtracted in unsigned arithmetic, which wraps
    // where signed arithmetic would be undefined, also for negative edges. A source x of
    // 0x000A8000 with a left edge of 4 gives 0x00068000; with a left edge of -2 it gives
    // 0x000C8000.
    p.source_offset[0] = SInt32(UInt32(v[kRefSourceX]) - (UInt32(UInt16(src->bounds.left)) << 16));
    p.source_offset[1] = SInt32(UInt32(v[kRefSourceY]) - (UInt32(UInt16(src->bounds.top)) << 16));
    std::copy(v + kRefForwardsXX, v + kRefForwardsXX + 8, p.transform);
    p.further[0] = v[kRefDestX];
    p.further[1] = v[kRefDestY];
}

// The reverse, once the source has arrived: a render quality outside the known ones reads as
// the nearest pixel.
void take_reference(layer* l, layer* src, const RIFF_Layer_Properties& p) {
    SInt32* v = l->ref_transform.v;
    // Adds back what reference_properties took away, so src must already have its final bounds
    // when this runs; layer_block sets them before it reads any rows.
    v[kRefSourceX] = SInt32(UInt32(p.source_offset[0]) + (UInt32(UInt16(src->bounds.left)) << 16));
    v[kRefSourceY] = SInt32(UInt32(p.source_offset[1]) + (UInt32(UInt16(src->bounds.top)) << 16));
    std::copy(p.transform, p.transform + 8, v + kRefForwardsXX);
    v[kRefDestX] = p.further[0];
    v[kRefDestY] = p.further[1];
    l->ref_extra_bytes[0] = p.reference_byte ? 1 : 0;
    l->ref_extra_words[0] =
        p.reference_count == kRenderInterpolated ? kRenderInterpolated : kRenderNearest;
    l->ref_picture = src;
    l->ref_kind = kRefPicture;
    // Counts the new reference's hold on the source, which stands outside the layer tree and is
    // reached through ref_picture.
    ++src->use_count;
}

// The progress display over the rows of one call.
class Progress {
public:
    // The total is at least 1, so that row() can divide by it even when there is nothing to write.
    // Without a wk_start service the object stays silent, and step() then reports no cancel.
    Progress(short text, long total) : total_(std::max<long>(1, total)) {
        if (!svc().wk_start) return;
        unsigned char title[256] = {0};
        if (svc().get_index_string) svc().get_index_string(title, kStringList, text);
        svc().wk_start(title);
        shown_ = true;
    }
    ~Progress() {
        if (shown_ && svc().wk_done) svc().wk_done();
    }
    // True when the user cancelled.
    bool step(double fraction) {
        // The cap keeps the display at full when more rows are stepped than were counted in the
        // total.
        return shown_ && svc().wk_fraction && svc().wk_fraction(float(std::min(1.0, fraction)));
    }
    bool row() { return step(double(++done_) / double(total_)); }

private:
    long total_;
    long done_ = 0;
    bool shown_ = false;
};

// ---- writing ---------------------------------------------------------------------------------

// Rows coded or decoded together, on several threads.
constexpr short kBatchRows = 256;

// The rows [row0, row0 + rows) of a plane fetched a batch at a time into `batch`, each batch
// handed to `use` (its first row, its count).
template <class Use>
bool in_batches(std::vector<UInt32>& batch, picture_database& db, short row0, short col0,
                short rows, short width, Use use) {
    const size_t w = size_t(std::max<short>(width, 0));
    try {
        // The buffer only grows and is kept between calls, so planes of one size allocate once. It
        // holds at most kBatchRows rows, plus 16 spare words.
        if (batch.size() < size_t(std::min<short>(rows, kBatchRows)) * w + 16)
            batch.resize(size_t(std::min<short>(rows, kBatchRows)) * w + 16);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (short y = 0; y < rows;) {
        // The last batch takes what is left: 600 rows go as 256, 256 and 88, with y at 0, 256 and
        // 512.
        const short n = short(std::min<int>(kBatchRows, rows - y));
        for (short k = 0; k < n; ++k)
            RIP_pb_get_extended(db, short(row0 + y + k), col0, width, batch.data() + size_t(k) * w);
        use(y, n);
        y = short(y + n);
    }
    return true;
}

// What the blocks of one save share: the stream, the document, the raw setting and row buffers
// that are reused from block to block. fit() must have succeeded for a width before `line` or
// `bytes` is used at that width; `batch` is sized by in_batches itself.
struct Writer {
    Writer(std::ostream& o, canvas* d, bool r) : out(o), doc(d), raw(r) {}
    std::ostream& out;
    canvas* doc;
    bool raw;
    std::vector<UInt32> line;
    std::vector<UInt8> bytes;
    std::vector<UInt32> batch;  // rows coded together
    Progress* progress = nullptr;

    // Grows the one-row buffers and does not shrink them, so a narrow layer after a wide one costs
    // nothing. A negative width, which reversed bounds would give, is refused before it can turn
    // into a huge size_t.
    bool fit(short width) {
        if (width < 0) return false;
        try {
            if (line.size() < size_t(width) + 16) line.resize(size_t(width) + 16);
            if (bytes.size() < size_t(width) + 16) bytes.resize(size_t(width) + 16);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    void rows_of(RIFF_IO_Block* b, picture_database& db, short format, short index, short row0,
                 short col0, short rows, short width) {
        // The chunk has to be opened before its first row, since this gives the format and index
        // under which the reader looks it up.
        ro_chunk(b, format, index);
        const bool fetched = in_batches(batch, db, row0, col0, rows, width, [&](short, short n) {
            ro_scan_lines(b, batch.data(), size_t(width) * 4, n);
            if (progress)
                for (short k = 0; k < n; ++k) progress->row();
        });
        // The routine returns nothing, so a failed allocation is recorded as a stream failure. The
        // callers test the stream once the block is done, and the save then ends as one that could
        // not be written.
        if (!fetched) b->out->setstate(std::ios::failbit);
    }

    void channel_rows(RIFF_IO_Block* b, user_mask* m, short index, short row0, short col0,
                      short rows, short width) {
        ro_chunk(b, 8, index);
        for (short y = 0; y < rows; ++y) {
            // One byte per pixel, fetched into `bytes` with the channel's inversion passed along.
            // The reader stores the row as it comes and inverts the finished plane back once it
            // knows the polarity.
            RIP_pb_get_mask_packed(m->pixels, short(row0 + y), col0, width, bytes.data(),
                                   m->view_masked != 0);
            ro_scan(b, bytes.data());
            if (progress) progress->row();
        }
    }

    void channel_records(RIFF_IO_Block* b, const std::vector<user_mask*>& channels) {
        // Ids run from 1 in the order of the channels' chunks. The reader has no other link
        // between a record and its rows, so chunks and records must be written from the same list.
        // With two channels, chunks 3 and 4 belong to records 1 and 2.
        short id = 1;
        for (user_mask* m : channels) {
            RIFF_Channel_Settings s;
            // An inverted channel's rows are stored as it shows them.
            s.polarity = m->view_masked ? 0 : 1;
            s.visible = m->visible;
            s.opacity = m->opacity;
            s.colour = m->color;
            s.name = std::string(m->name);
            UInt8 record[kChannelRecordSize];
            pack_channel_settings(s, record);
            ro_AddResource(b, record, kChannelRecordSize, kChannelType, id++, nullptr);
        }
    }

    void note_record(RIFF_IO_Block* b, cruiser* c) {
        // An empty note writes no record, and note_of gives an empty note when it finds none.
        if (std::string(c->note).empty()) return;
        UInt8 note[kNoteRecordSize];
        store_pascal_text(c->note, note, sizeof note);
        ro_AddResource(b, note, kNoteRecordSize, kNoteType, 0, kNoteTextName);
    }

    // The properties every item has: selected flag, nesting level, item flags and name.
    void item_properties(RIFF_IO_Block* b, cruiser* c) {
        // Fields not set here keep the defaults of the record type. Groups, shapes and texts come
        // this way; raster layers fill a fuller record in raster_block. The level is at least 1,
        // the level of an item directly in the document.
        RIFF_Layer_Properties p;
        p.selected = c->selected;
        p.nest_level = std::max<short>(1, c->nest_level);
        p.flags = SInt32(c->flags);
        p.name = std::string(c->name);
        UInt8 record[kLayerPropertiesRecordSize];
        pack_layer_properties(p, record);
        ro_AddResource(b, record, kLayerPropertiesRecordSize, kPropertiesType, 0, nullptr);
    }

    bool raster_block(RIFF_IO_Block* b, layer* l);
    // source: c is a reference layer's source, written after it with no blocks of its own.
    bool item_block(cruiser* c, bool more, RIFF_IO_Block*& open, bool source = false);
};

bool Writer::raster_block(RIFF_IO_Block* b, layer* l) {
    const short rows = short(l->bounds.bottom - l->bounds.top);
    const short width = short(l->bounds.right - l->bounds.left);
    // Turns document coordinates into rows and columns of the layer's planes: with bounds.top 120
    // and origin_v 100, the first stored row is plane row 20. All planes and channels of the layer
    // are read from this same corner.
    const short row0 = short(l->bounds.top - l->origin_v);
    const short col0 = short(l->bounds.left - l->origin_h);
    const std::vector<user_mask*> channels = channels_of(l);
    // A compressed block needs its dictionary ahead of the rows, so the colour plane is run
    // through twice: once here to count, once below to code. The counts come from that plane
    // alone, and raw blocks skip the pass.
    if (!b->raw) {
        long counts[256] = {};
        if (!in_batches(batch, l->pd, row0, col0, rows, width, [&](short, short n) {
                ro_compute_lines(b, batch.data(), size_t(width) * 4, n, counts);
            }))
            return false;
        if (!ro_write_dictionary(b, counts)) return false;
    }
    ro_write_extended_table(b);
    rows_of(b, l->pd, 7, 0, row0, col0, rows, width);
    // Chunks 1 and 2 are left out when the layer has no such plane, and their numbers stay unused.
    // The reader asks for each by index, so a gap is normal and the channels still begin at 3.
    if (l->wd.valid()) rows_of(b, l->wd, 7, 1, row0, col0, rows, width);
    if (wet_active(l)) rows_of(b, l->fd, 7, 2, row0, col0, rows, width);
    short index = 3;
    for (user_mask* m : channels) channel_rows(b, m, index++, row0, col0, rows, width);
    // The depth plane takes the first index after the channels: 3 with none, 5 with two. Its
    // format, 9, is what tells the reader that it is not one more channel, whose format is 8.
    if (depth_enabled(l)) rows_of(b, l->dd, 9, index, row0, col0, rows, width);
    channel_records(b, channels);

    RIFF_Layer_Properties p;
    p.feather = l->feather_set ? l->feather : 0;
    p.selected = l->selected;
    p.composite_method = l->composite_method;
    p.nest_level = std::max<short>(1, l->nest_level);
    p.opacity = l->opacity;
    p.name = std::string(l->name);
    p.flags = SInt32(l->flags);
    p.composite_depth = l->composite_depth;
    // The same test makes item_block write the source's block. If the two disagreed, the reader
    // would wait for a source that does not come, or take a source for a layer of its own.
    if (const layer* src = reference_source(l)) reference_properties(l, src, p);
    UInt8 record[kLayerPropertiesRecordSize];
    pack_layer_properties(p, record);
    ro_AddResource(b, record, kLayerPropertiesRecordSize, kPropertiesType, 0, nullptr);
    if (l->kind == kCruiserLiquidInk) {
        auto* ink = static_cast<liquid_ink_layer*>(l);
        liquid_ink_parameters q;
        std::copy(std::begin(ink->li_reals), std::end(ink->li_reals), q.reals);
        std::copy(std::begin(ink->li_shorts), std::end(ink->li_shorts), q.shorts);
        std::copy(std::begin(ink->li_bytes), std::end(ink->li_bytes), q.bytes_38);
        q.word = ink->li_word;
        std::copy(std::begin(ink->li_shorts_2), std::end(ink->li_shorts_2), q.shorts_2);
        std::copy(std::begin(ink->li_bytes_2), std::end(ink->li_bytes_2), q.bytes_50);
        q.flag = ink->li_flag;
        UInt8 ink_record[kLiquidInkRecordSize];
        pack_liquid_ink(q, ink_record);
        ro_AddResource(b, ink_record, kLiquidInkRecordSize, kLiquidInkType, 0, nullptr);
    }
    // A null next means that the queue was not set up, so it is tested before emptyqueue looks at
    // the links.
    if (l->friskets.next && !emptyqueue(&l->friskets)) {
        Handle paths = pack_frisket_queue(&l->friskets, 0, true);
        if (!paths) {
            alert(kNativeMemoryAlert);
            return false;
        }
        ro_AddResource(b, paths, kFrisketType, 0, kFrisketsName);
        DisposeHandle(paths);
    }
    if (l->kind == kCruiserPlugin) {
        // The first byte says the layer's pixels are stored in the block.
        const std::vector<UInt8> packed = pf_pack_save_obj(static_cast<cruiser_plugin*>(l), 1, 0);
        ro_AddResource(b, packed.data(), long(packed.size()), kDynamicLayerType, 0, nullptr);
    } else if (l->kind == kCruiserPicture && !l->absent_kind_record.empty()) {
        // An image layer that came from a dynamic layer of a kind not installed gives its record
        // back byte for byte. item_block also sets kRiffPlugin for it, so the next reader tries
        // the kind again.
        ro_AddResource(b, l->absent_kind_record.data(), long(l->absent_kind_record.size()),
                       kDynamicLayerType, 0, nullptr);
    }
    if (l->kind == kCruiserPicture && !l->annotations.empty()) {
        const std::vector<UInt8> notes = pack_annotations(l->annotations);
        ro_AddResource(b, notes.data(), long(notes.size()), FOUR_CHAR_CODE("ANNO"), 0, kAnnotationsName);
    }
    note_record(b, l);
    return true;
}

// Writes c as one complete block, then its source and its mask. `open` is the block the caller
// must close if this returns false: it is set while the block is open and null otherwise. `more`
// says whether another item follows, which the last block written here has to pass on.
bool Writer::item_block(cruiser* c, bool more, RIFF_IO_Block*& open, bool source) {
    const bool raster = is_raster(c);
    layer* l = raster ? static_cast<layer*>(c) : nullptr;
    const short rows = raster ? short(c->bounds.bottom - c->bounds.top) : 0;
    const short width = raster ? short(c->bounds.right - c->bounds.left) : 0;
    // Sizes the table of chunks that ro_open reserves. Two channels and a depth plane give 2 + 5 +
    // 1 = 8. Items without pixels have no chunks and pass 0, which also gives them the plain
    // version number below.
    const short entries = raster ? short(channels_of(l).size() + 5 + (depth_enabled(l) ? 1 : 0)) : 0;
    if (raster && !fit(width)) return false;
    RIFF_IO_Block* b = ro_open(out, rows, width, 7, entries, raw, -1);
    if (!b) return false;
    open = b;
    RIFF_Header& h = b->header;
    h.version = entries > 0 ? kRiffVersionExtended : kRiffVersion;
    h.rows = rows;
    h.width = width;
    h.flags = UInt16(h.flags | kRiffLayer | kRiffNoValueTable);
    h.format = 7;
    h.levels = kRiffLevels;
    h.top = c->bounds.top;
    h.left = c->bounds.left;
    // A source has no place in the tree, so it is not marked as the current layer even if it is
    // the floating picture.
    if (c == doc->floating_picture && !source) h.flags |= kRiffCurrentLayer;
    switch (c->kind) {
        case kCruiserWatercolor: h.flags |= kRiffWatercolourOrWet; break;
        case kCruiserLiquidInk: h.flags |= kRiffLiquidInk; break;
        case kCruiserShape: h.flags |= kRiffShape; break;
        case kCruiserText: h.flags |= kRiffText; break;
        case kCruiserPlugin: h.flags |= kRiffPlugin; break;
        default: break;
    }
    // Goes with the kept record that raster_block writes; without the flag the block would be read
    // as a plain image layer and the record ignored.
    if (raster && c->kind == kCruiserPicture && !l->absent_kind_record.empty())
        h.flags |= kRiffPlugin;
    if (raster) {
        // The item mask is the layer's own transparency weighting it; frisket drawing is its
        // paths limiting what paints it.
        if (l->layer_flags[kLayerOwnMaskUsed]) h.flags |= kRiffMaskProtect;
        if (l->layer_flags[kLayerOwnMaskInverted]) h.flags |= kRiffMaskInverted;
        if (l->selection_flags[kSelDrawModeOn]) h.flags |= kRiffFrisketDrawing;
        if (l->selection_flags[kSelDrawModeInside]) h.flags |= kRiffFrisketSecondMode;
        // In a raster layer's block this field holds the opacity, not a resolution. The reader
        // takes it first and replaces it when the properties record has a value.
        h.resolution_int = SInt16(l->opacity);
        h.feather = c->kind == kCruiserPicture && l->feather_set ? l->feather : 0;
        if (c->kind == kCruiserPicture && l->digital_wet) {
            const Rect w = *l->digital_wet->GetWetRect();
            h.wet_rect[0] = w.top;
            h.wet_rect[1] = w.left;
            h.wet_rect[2] = w.bottom;
            h.wet_rect[3] = w.right;
        }
    }
    ro_write_header(b);
    if (raster) {
        if (!raster_block(b, l)) return false;
    } else if (c->kind == kCruiserShape) {
        // The shape's bytes go straight to the stream behind the header, not into a record, and
        // the reader looks for them exactly there. Nothing may be written between ro_write_header
        // and this call.
        if (!filepack_shape(static_cast<shape*>(c), out)) return false;
    } else if (c->kind == kCruiserText) {
        auto* t = static_cast<text_cruiser*>(c);
        if (t->text) {
            Handle record = t->text->PackData();
            if (!record) {
                alert(kNativeMemoryAlert);
                return false;
            }
            ro_AddResource(b, *record, long(GetHandleSize(record)), kTextType, 0, nullptr);
            DisposeHandle(record);
        } else {
            // A text layer without a text object writes its kept record unchanged.
            ro_AddResource(b, t->kept_text.data(), long(t->kept_text.size()), kTextType, 0, nullptr);
        }
        // A text's level has a two-byte record of its own, and that is where the reader takes it
        // from. From the properties record, written next, the reader takes the name alone.
        UInt8 level[2];
        WriteBigEndian16(level, UInt16(std::max<short>(1, c->nest_level)));
        ro_AddResource(b, level, 2, kTextLevelType, 0, nullptr);
        // The layer's own name, which a rename gives it; a reader without it names the layer
        // from its text.
        item_properties(b, c);
    } else {
        item_properties(b, c);
        note_record(b, c);
    }
    ro_EndResources(b);
    // A layer mask is a block of its own right after its layer's (and a reference layer's
    // source), so the layer's block always has a follower then.
    const bool with_mask = !source && c->mask && c->mask->pixels.valid();
    layer* ref_source = source ? nullptr : reference_source(c);
    // Cleared before ro_close, so that a failure in the blocks that follow does not make the
    // caller close this one a second time.
    open = nullptr;
    ro_close(b, more || with_mask || ref_source);
    // The source comes before the mask, and its block is told of the mask that follows. On
    // reading, the source does not become the previous item, so the mask still lands on the layer
    // that refers to it.
    if (ref_source && !item_block(ref_source, more || with_mask, open, true)) return false;
    if (with_mask && !write_layer_mask(out, c->mask, raw, more)) return false;
    return bool(out);
}

// The layer's packed record: false when it is missing, damaged or of a kind not installed. A
// kind not installed leaves the whole record on the layer, to be written back as it came.
bool read_dynamic_layer(RIFF_IO_Block* b, cruiser_plugin* l) {
    Handle record = ri_GetResource(b, kDynamicLayerType, 0, nullptr, nullptr);
    if (!record) return false;
    const auto* bytes = reinterpret_cast<const UInt8*>(*record);
    const size_t size = size_t(GetHandleSize(record));
    const unpack_result r = pf_unpack_save_obj(bytes, size, l, nullptr, nullptr);
    // The bytes are copied here because they point into the handle, which is disposed of on the
    // next line.
    if (r == unpack_result::unknown_kind) l->absent_kind_record.assign(bytes, bytes + size);
    DisposeHandle(record);
    return r == unpack_result::kind_found;
}

void expand_mask_row(const UInt8* bytes, UInt32* words, short width) {
    // Repeats the mask byte in the three lower bytes under a full top byte, so that a mask can be
    // coded as pixels: 0x80 becomes 0xFF808080. read_layer_mask takes bits 8 to 15 back out.
    for (short x = 0; x < width; ++x) words[x] = 0xFF000000u | UInt32(bytes[x]) * 0x010101u;
}

// ---- reading ---------------------------------------------------------------------------------

// p's wet-paint engine with a wet plane of p's size; null when either cannot be had.
DigitalWet* give_wet(picture* p) {
    // The plane is made here, not by the wet-paint object, which asks the brush engine.
    if (!p->fd.valid())
        picture_database::new_database(p->fd, p, p->width, p->height, 0, 0, true, 0,
                                       4294967295.0);
    // The engine is made only over a valid plane, so a caller that gets a non-null result can read
    // rows into p->fd at once.
    if (!p->fd.valid()) return nullptr;
    if (!p->digital_wet) p->digital_wet = new (std::nothrow) DigitalWet(p, 153, true);
    return p->digital_wet;
}

// The wet rectangle the file kept when it lies inside the document and holds paint, else the
// one the plane's own paint gives.
void take_wet_rect(picture* p, DigitalWet* wet, const RIFF_Header& h, short height, short width) {
    const Rect r{h.wet_rect[0], h.wet_rect[1], h.wet_rect[2], h.wet_rect[3]};
    if (wet_rect_inside(h, height, width) && r.right > r.left && r.bottom > r.top) {
        wet->m_wetRect = r;
        // Marking the paint as not dry is what makes wet_active true again, and with it the
        // writing of chunk 2 at the next save.
        wet->m_allDry = false;
    } else {
        wet->SetWetRect(p);
    }
}

// Holds the one block being read and closes it on every way out of open_RIFF.
struct BlockCloser {
    RIFF_IO_Block* b = nullptr;
    ~BlockCloser() { reset(nullptr); }
    void reset(RIFF_IO_Block* n) {
        // The old block is closed after the argument has been evaluated, so reset(ri_open(...)) on
        // a held block would have two open at once. open_RIFF therefore resets to null before it
        // opens the next.
        if (b) ri_close(b);
        b = n;
    }
};

// The state of one read. container is the group, layer or document that new items go into, and
// stack holds the containers around it, outermost first, so stack.size() + 1 is the level of the
// next child. open_RIFF sets doc and container once the document exists, before any block is read
// into it.
struct Reader {
    explicit Reader(std::istream& i) : in(i) {}
    std::istream& in;
    canvas* doc = nullptr;
    bool is_new = false;
    std::vector<UInt32> line;
    std::vector<UInt8> bytes;
    std::vector<UInt32> batch;  // rows decoded together
    Progress* progress = nullptr;
    double factor = 0;
    cruiser_group* container = nullptr;
    std::vector<cruiser_group*> stack;  // the enclosing containers of the open levels
    // A reference layer whose source is the next block, and its properties.
    layer* pending_reference = nullptr;
    RIFF_Layer_Properties pending_properties;

    bool fit(short width) {
        if (width < 0) return false;
        try {
            if (line.size() < size_t(width) + 16) line.resize(size_t(width) + 16);
            if (bytes.size() < size_t(width) + 16) bytes.resize(size_t(width) + 16);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // False when the user cancelled.
    bool report() {
        if (!progress) return true;
        // The file position stands for the work done, scaled by factor to 0..65535. In a file of
        // 131070 bytes the factor is 0.5, so position 65535 gives 32767.5, which is half. A tellg
        // of -1 counts as the start.
        const double at = std::max<double>(0, double(SInt64(in.tellg())));
        return !progress->step(std::min(65535.0, at * factor) / 65535.0);
    }

    bool read_rows(RIFF_IO_Block* b, picture_database& db, short row0, short col0, bool mask_byte,
                   bool* seen, bool clear) {
        // Reads the current chunk into db from (row0, col0), in batches. The caller has selected
        // the chunk with ri_chunk and given the block a size that fits the plane. False covers
        // damage, lack of memory and a cancel alike. `seen` and `clear` have an effect only
        // together with mask_byte.
        const size_t width = size_t(std::max<short>(b->width, 0));
        for (short y = 0; y < b->rows;) {
            const short want = short(std::min<int>(kBatchRows, b->rows - y));
            try {
                if (batch.size() < size_t(want) * width) batch.resize(size_t(want) * width);
            } catch (const std::bad_alloc&) {
                return false;
            }
            short got = 0;
            const short r = ri_scan_lines(b, batch.data(), width * 4, want, &got);
            // Rows that did arrive are stored before the result is judged, and y moves with them.
            for (short k = 0; k < got; ++k, ++y) {
                UInt32* px = batch.data() + size_t(k) * width;
                if (mask_byte) {
                    for (size_t x = 0; x < width; ++x) {
                        // The top byte is looked at before it is cleared, because it is gone
                        // afterwards.
                        if (seen && (px[x] & 0xFF000000u)) *seen = true;
                        if (clear) px[x] &= 0x00FFFFFFu;
                    }
                }
                RIP_pb_put(db, short(row0 + y), col0, b->width, px);
                if (!report()) return false;
            }
            // A short batch ends the read. Going on would either repeat the request without
            // progress or leave a gap in the plane.
            if (r != kRiffScanDone || got < want) return false;
        }
        return true;
    }

    bool read_channel(RIFF_IO_Block* b, user_mask* m, short row0, short col0) {
        for (short y = 0; y < b->rows; ++y) {
            // Uses `bytes`, so fit() must have been called for at least the block's width.
            if (ri_scan(b, bytes.data()) != kRiffScanDone) return false;
            RIP_pb_put_mask_packed(m->pixels, short(row0 + y), col0, b->width, bytes.data());
        }
        return true;
    }

    // Channels from index 3 on into p's new channels; the next free index into next.
    bool read_channels(RIFF_IO_Block* b, picture* p, short row0, short col0, short& next) {
        // Stops at the first missing index or at a chunk that is not of format 8. With channels in
        // 3 and 4 and depth in 5, the loop leaves at 5 and next is 5, which is where the callers
        // look for the depth plane.
        short index = 3;
        for (; ri_chunk(b, index); ++index) {
            if (b->format != 8) break;
            user_mask* m = new_user_mask(doc, p, nullptr);
            if (!m) break;
            if (!read_channel(b, m, row0, col0)) return false;
        }
        next = index;
        return true;
    }

    void channel_records(RIFF_IO_Block* b, picture* p) {
        short id = 1;
        for (user_mask* m : channels_of(p)) {
            Handle h = ri_GetResource(b, kChannelType, id++, nullptr, nullptr);
            // Ids have no gaps, so the first missing record ends the search, and the channels
            // after it keep the settings they were made with. A record that is too short is passed
            // over and the next id still tried.
            if (!h) break;
            if (GetHandleSize(h) >= kChannelRecordSize) {
                RIFF_Channel_Settings s;
                unpack_channel_settings(reinterpret_cast<const UInt8*>(*h), s);
                // Polarity 0 means inverted. The rows were read before this was known, so the
                // callers invert the planes of such channels after this routine has run.
                m->view_masked = s.polarity == 0 ? 1 : 0;
                m->visible = s.visible;
                m->opacity = s.opacity;
                m->color = s.colour;
                m->name = TKVStringUTF8(s.name);
            }
            DisposeHandle(h);
        }
    }

    TKVStringUTF8 note_of(RIFF_IO_Block* b) {
        Handle h = ri_GetResource(b, kNoteType, 0, nullptr, nullptr);
        TKVStringUTF8 note;
        if (h && GetHandleSize(h) >= 1) {
            // The copy is filled up with zeros to the full record size, so a length byte larger
            // than a cut-off record finds zeros and not memory beyond it.
            std::vector<UInt8> n(size_t(kNoteRecordSize), 0);
            std::memcpy(n.data(), *h, size_t(std::min<long>(GetHandleSize(h), kNoteRecordSize)));
            note = read_pascal_text(n.data(), n.size());
        }
        if (h) DisposeHandle(h);
        return note;
    }

    // Puts c at level in the tree; containers open a level of their own. False when the file
    // nests deeper than a document may.
    bool place(cruiser* c, short level, bool opens) {
        level = std::max<short>(1, level);
        // Closes levels until level - 1 containers enclose the current one. Take a group at 1, a
        // layer at 2, a layer at 1: the group opens a level, the second item goes into it, and the
        // third pops the stack and lands in the document.
        while (short(stack.size()) >= level) {
            container = stack.back();
            stack.pop_back();
        }
        container->AppendChild(c);
        // The level is taken from where c really went. A file that says 5 with one level open gets
        // 2.
        c->nest_level = short(stack.size() + 1);
        if (opens) {
            // c is already a child of the container when this fails; the callers dispose of it.
            if (int(stack.size()) >= kNativeMaxNesting) return false;
            stack.push_back(container);
            container = static_cast<cruiser_group*>(c);
        }
        return true;
    }

    // A layer the file gives no name is named as New Layer names one: the template's number
    // one past the highest the document's names already carry.
    TKVStringUTF8 default_name() {
        unsigned char base[256] = {0};
        if (svc().get_index_string) svc().get_index_string(base, kStringList, kLayerNameText);
        TKVStringUTF8 name;
        name.FromPPtr(base);
        std::string text = name;
        if (text.empty()) text = "Layer";
        // The numbering needs a place for the number, so a template without one gets it at the
        // end: "Layer" becomes "Layer %d".
        if (text.find("%d") == std::string::npos) text += " %d";
        set_cruiser_name_to_highest_number(doc, TKVStringUTF8(text), name);
        return name;
    }

    bool document_block(RIFF_IO_Block* b, bool with_records, bool clear_mask_byte, bool& seen);
    // Older files keep the document's wet paint in chunk 1, over the header's wet rectangle.
    bool older_wet_paint(RIFF_IO_Block* b);
    // Whether stored paths are asked about, and the last answer given again.
    bool ask_convert_paths = false, reuse_paths_answer = false;
    // 1 read, 0 reading stops (the document so far is kept), -1 failure.
    int layer_block(RIFF_IO_Block* b, cruiser*& previous);
};

bool Reader::older_wet_paint(RIFF_IO_Block* b) {
    const RIFF_Header& h = b->header;
    if (!ri_chunk(b, 1)) return true;
    const Rect r{h.wet_rect[0], h.wet_rect[1], h.wet_rect[2], h.wet_rect[3]};
    // The rectangle says where the chunk's lines go: one outside the document is damage.
    if (!wet_rect_inside(h, doc->height, doc->width)) return false;
    // An empty rectangle means there was no wet paint, which is not an error.
    if (r.bottom <= r.top || r.right <= r.left) return true;
    DigitalWet* wet = give_wet(doc);
    if (!wet) return false;
    const short rows = b->rows, width = b->width;
    // The chunk's lines are as wide as the wet rectangle, not the document, so the block's line
    // size is changed for this one chunk.
    if (!ri_set_line_size(b, short(r.bottom - r.top), short(r.right - r.left))) return false;
    const bool read = read_rows(b, doc->fd, r.top, r.left, false, nullptr, false);
    // Put back before the result is tested, so the block has its own size again on failure too;
    // the channel and depth chunks that follow are read at that size.
    ri_set_line_size(b, rows, width);
    if (!read) return false;
    wet->m_wetRect = r;
    wet->m_allDry = false;
    return true;
}

bool Reader::document_block(RIFF_IO_Block* b, bool with_records, bool clear_mask_byte,
                            bool& seen) {
    const RIFF_Header& h = b->header;
    read_embedded_profile(doc, b);
    // write_RIFF takes its raw setting from save_option, so a file that was stored raw is saved
    // raw again.
    doc->save_option = (h.flags & kRiffRaw) ? 1 : 0;
    doc->resolution = b->resolution;
    doc->resolution_unit = (h.flags & kRiffCentimetres) ? 2 : 1;
    if (doc->file_type) doc->file_type->SetFileType(1);
    read_document_flags(doc, b);
    if (!ri_chunk(b, 0)) return false;
    // The document's colour rows are the only ones whose top byte is examined, and the only ones
    // that can have it cleared. Layers keep theirs.
    if (!read_rows(b, doc->pd, 0, 0, true, has_selection ? nullptr : &seen, clear_mask_byte))
        return false;
    if ((h.flags & kRiffWatercolourOrWet) && !older_wet_paint(b)) return false;
    if (ri_chunk(b, 2)) {
        DigitalWet* wet = give_wet(doc);
        if (!wet) return false;
        if (!read_rows(b, doc->fd, 0, 0, false, nullptr, false)) return false;
        take_wet_rect(doc, wet, h, doc->height, doc->width);
    }
    short next = 3;
    if (!read_channels(b, doc, 0, 0, next)) return false;
    // The checks run left to right, so a depth plane is made only for the newer version and only
    // when the next chunk really has the depth format.
    if (is_new && ri_chunk(b, next) && b->format == 9 && create_impasto_db(doc)) {
        if (!read_rows(b, doc->dd, 0, 0, false, nullptr, false)) return false;
    }
    channel_records(b, doc);
    // Has to follow channel_records, which sets view_masked. The rows were stored as the inverted
    // channel shows them, and this turns them back to the plane's own sense.
    for (user_mask* m : channels_of(doc))
        if (m->view_masked) RIP_invert_mask_database(m->pixels, doc->height, doc->width);
    if (with_records && !read_resources(doc, b, false, ask_convert_paths, reuse_paths_answer)) return false;
    doc->selection_rect = Rect{0, 0, doc->height, doc->width};
    return true;
}

int Reader::layer_block(RIFF_IO_Block* b, cruiser*& previous) {
    // The header decides the kind: a mask flag first, then any size means a raster layer, then
    // shape, text and dynamic layer by flag, and what is left is a group. `previous` is the last
    // item placed in the tree, which a mask block belongs to.
    const RIFF_Header& h = b->header;
    // A reference layer's source comes right after it; any other block leaves the layer an
    // ordinary image layer with its rendered pixels.
    layer* referring = pending_reference;
    pending_reference = nullptr;
    if (h.flags & kRiffLayerMask) {
        if (!previous || !read_layer_mask(previous, doc->bounds, b)) {
            alert(kNativeLineAlert);
            return -1;
        }
        return 1;
    }
    // The writer gives groups, shapes and texts zero rows and columns. One of the two being
    // nonzero is enough to come here, where a block with the other missing is refused.
    const bool raster = h.rows != 0 || h.width != 0;
    if (raster) {
        if (h.rows < 1 || h.width < 1 || !fit(h.width)) {
            alert(kNativeLayerAlert);
            return -1;
        }
        Rect bounds{h.top, h.left, short(h.top + h.rows), short(h.left + h.width)};
        // The far edges must still fit 16 bits, so the sums are made again in 32: top 32000 with
        // 1000 rows ends at 33000, above 32767, and the block is refused before the narrowed
        // bounds are used.
        if (SInt32(h.top) + h.rows > 0x7FFF || SInt32(h.left) + h.width > 0x7FFF) {
            alert(kNativeLayerAlert);
            return -1;
        }
        layer* l = nullptr;
        if (h.flags & kRiffLiquidInk)
            l = liquid_ink_layer::Create(doc, &bounds);
        else if (h.flags & kRiffWatercolourOrWet)
            l = water_color_layer::Create(doc, &bounds);
        else if (h.flags & kRiffPlugin) {
            cruiser_plugin* p = pf_allocate();
            if (p && make_plugin_floater_picture(p, h.rows, h.width)) {
                p->plugin_canvas = doc;
                l = p;
            } else {
                delete p;
            }
        } else
            l = make_floating_picture(doc, &bounds, 0xFF000000);
        if (!l) {
            alert(kNativeLayerAlert);
            return -1;
        }
        l->layer_flags[kLayerOwnMaskUsed] = (h.flags & kRiffMaskProtect) ? 1 : 0;
        l->layer_flags[kLayerOwnMaskInverted] = (h.flags & kRiffMaskInverted) ? 1 : 0;
        l->selection_flags[kSelDrawModeOn] = (h.flags & kRiffFrisketDrawing) ? 1 : 0;
        l->selection_flags[kSelDrawModeInside] = (h.flags & kRiffFrisketSecondMode) ? 1 : 0;
        l->bounds = bounds;
        // Chosen so that bounds.top - origin_v is data_top again, the row raster_block starts
        // from. With top 120 and data_top 2 the origin is 118.
        l->origin_h = short(bounds.left - l->data_left);
        l->origin_v = short(bounds.top - l->data_top);
        // Opacity and feather from the header serve blocks that have no properties record; a
        // record further down overrides both.
        l->opacity = UInt16(h.resolution_int);
        l->feather = h.feather;
        l->feather_set = h.feather >= 1 ? 1 : 0;
        // In the tree at once, so that a failure further on disposes of it with the document.
        container->AppendChild(l);
        l->name = default_name();
        const short row0 = l->data_top, col0 = l->data_left;
        if (!ri_chunk(b, 0) || !read_rows(b, l->pd, row0, col0, false, nullptr, false)) {
            alert(kNativeLineAlert);
            return -1;
        }
        // In a layer, chunk 1 is the wd plane; in the document's block the same index is older wet
        // paint. The plane is made here if the layer came without one.
        if (ri_chunk(b, 1)) {
            if (!l->wd.valid())
                picture_database::new_database(l->wd, l, l->width, l->height, 0xFFFFFFFFu, 0,
                                               false, 0, 0);
            if (!l->wd.valid() || !read_rows(b, l->wd, row0, col0, false, nullptr, false)) {
                alert(kNativeLineAlert);
                return -1;
            }
        }
        if (ri_chunk(b, 2)) {
            DigitalWet* wet = give_wet(l);
            if (!wet || !read_rows(b, l->fd, row0, col0, false, nullptr, false)) {
                alert(kNativeLineAlert);
                return -1;
            }
            // The rectangle was held to the document's size; one outside it is dropped.
            take_wet_rect(l, wet, h, doc->height, doc->width);
        }
        short next = 3;
        if (!read_channels(b, l, row0, col0, next)) {
            alert(kNativeLineAlert);
            return -1;
        }
        if (is_new && ri_chunk(b, next) && b->format == 9 &&
            (l->dd.valid() || create_impasto_db(l))) {
            if (!read_rows(b, l->dd, row0, col0, false, nullptr, false)) {
                alert(kNativeLineAlert);
                return -1;
            }
        }
        channel_records(b, l);
        for (user_mask* m : channels_of(l))
            if (m->view_masked) RIP_invert_mask_database(m->pixels, l->height, l->width);

        short level = 1;
        Handle props = ri_GetResource(b, kPropertiesType, 0, nullptr, nullptr);
        if (props && GetHandleSize(props) >= kLayerPropertiesRecordSize) {
            RIFF_Layer_Properties p;
            unpack_layer_properties(reinterpret_cast<const UInt8*>(*props), p);
            level = std::max<short>(1, p.nest_level);
            // A layer that is itself being read as a source cannot start another reference, which
            // keeps the chain one deep, as the writer does. The properties are kept because the
            // transform needs the source's bounds, known only after the next block.
            if (p.reference == kRefPicture && l->kind == kCruiserPicture && !referring) {
                pending_reference = l;
                pending_properties = p;
            }
            l->selected = p.selected;
            if (!p.name.empty()) l->name = TKVStringUTF8(p.name);
            l->feather = p.feather;
            l->feather_set = p.feather >= 1 ? 1 : 0;
            l->flags = UInt32(p.flags);
            l->opacity = p.opacity;
            // Values outside the known ranges, 0 to 25 for the method and 0 to 3 for the depth,
            // fall back to 0 and do not refuse the layer.
            l->composite_method = p.composite_method >= 0 && p.composite_method <= 25
                                      ? p.composite_method : 0;
            l->composite_depth = p.composite_depth >= 0 && p.composite_depth <= 3
                                     ? p.composite_depth : 0;
        }
        if (props) DisposeHandle(props);
        // The layer's paths, with its item mask protected as the writer marks it.
        if (h.flags & kRiffMaskProtect) {
            if (Handle paths = ri_GetResource(b, kFrisketType, 0, nullptr, nullptr)) {
                if (!l->friskets.next) initqueue(&l->friskets);
                // A damaged record leaves the layer without paths; the rest still reads.
                unpack_frisket_queue(&l->friskets, paths, false, nullptr);
                DisposeHandle(paths);
            }
        }
        if (l->kind == kCruiserLiquidInk) {
            long position = 0;
            Handle ink = ri_GetResource(b, kLiquidInkType, 0, nullptr, &position);
            liquid_ink_parameters q;
            if (ink && unpack_liquid_ink(reinterpret_cast<const UInt8*>(*ink), GetHandleSize(ink), q)) {
                auto* li = static_cast<liquid_ink_layer*>(l);
                std::copy(std::begin(q.reals), std::end(q.reals), li->li_reals);
                std::copy(std::begin(q.shorts), std::end(q.shorts), li->li_shorts);
                std::copy(std::begin(q.bytes_38), std::end(q.bytes_38), li->li_bytes);
                li->li_word = q.word;
                std::copy(std::begin(q.shorts_2), std::end(q.shorts_2), li->li_shorts_2);
                std::copy(std::begin(q.bytes_50), std::end(q.bytes_50), li->li_bytes_2);
                li->li_flag = q.flag;
            }
            if (ink) DisposeHandle(ink);
        }
        if (l->kind == kCruiserPicture) {
            // Whole records only, as for the document's own.
            if (Handle notes = ri_GetResource(b, FOUR_CHAR_CODE("ANNO"), 0, nullptr, nullptr)) {
                unpack_annotations(l->annotations, reinterpret_cast<const UInt8*>(*notes),
                                   size_t(GetHandleSize(notes)));
                DisposeHandle(notes);
            }
        }
        l->note = note_of(b);
        if (l->kind == kCruiserPlugin && !read_dynamic_layer(b, static_cast<cruiser_plugin*>(l))) {
            // A kind that is not installed: the layer stays, as an image layer of its pixels.
            l->kind = kCruiserPicture;
            if (svc().caution_alert) svc().caution_alert(kUnknownDynamicLayerAlert);
        }
        // Takes the layer out of its temporary place at the end of the container. It is then
        // either handed to its reference layer or placed at its proper level, and would otherwise
        // be linked twice.
        remqueue(&l->link);
        if (referring && l->kind == kCruiserPicture) {
            // Kept by its reference layer, outside the tree; a layer mask next is the layer's.
            take_reference(referring, l, pending_properties);
            // `previous` stays as it was, on the referring layer. This is also where the user's
            // cancel is noticed, and -1 then drops the document.
            return report() ? 1 : -1;
        }
        // Older files have no layers inside raster layers.
        if (!place(l, level, is_new)) {
            dispose_cruiser(l);
            alert(kNativeLayerAlert);
            return -1;
        }
        if (h.flags & kRiffCurrentLayer) set_floating_picture(doc, l);
        normalize_orphan_layer_border(l, doc->height, doc->width);
        previous = l;
        return report() ? 1 : -1;
    }
    if (h.flags & kRiffShape) {
        // The shape's data may reach as far as the next block, or to the end of the stream when
        // this block is the last and its length is 0.
        const SInt64 end = h.length > 0 ? b->base + h.length : b->stream_end;
        in.clear();
        // The shape lies right behind the fixed header, where filepack_shape put it, so the
        // position is set by hand and no chunk is asked for.
        in.seekg(std::streamoff(b->base + SInt64(kRiffHeaderSize)));
        shape* s = fileunpack_shape(in, std::min<SInt64>(end, b->stream_end));
        // fileunpack_shape has shown its own alert. Zero stops the reading but keeps the items
        // placed so far.
        if (!s) return 0;
        if (!place(s, s->nest_level, false)) {
            dispose_cruiser(s);
            alert(kNativeLayerAlert);
            return -1;
        }
        if (h.flags & kRiffCurrentLayer) set_floating_picture(doc, s);
        previous = s;
        return 1;
    }
    if (h.flags & kRiffText) {
        Handle record = ri_GetResource(b, kTextType, 0, nullptr, nullptr);
        if (!record) return 0;
        // The text is made in the document, at its origin; the record moves it to its place.
        text_cruiser* t = new_text(0, 0, doc, &doc->transforms);
        if (!t) {
            DisposeHandle(record);
            alert(kNativeMemoryAlert);
            return -1;
        }
        const bool read = t->text->UnpackData(record, false);
        DisposeHandle(record);
        if (!read) {
            // Never an empty text in its place: the document is refused, the file kept as it is.
            dispose_cruiser(t);
            alert(kNativeTextAlert);
            return -1;
        }
        // The bounds are worked out from the text just unpacked, and the layer is named from it. A
        // name in the properties record then replaces that one.
        t->text->UpdateFloaterBounds();
        update_text_layer_name(t);
        if (Handle props = ri_GetResource(b, kPropertiesType, 0, nullptr, nullptr)) {
            if (GetHandleSize(props) >= kLayerPropertiesRecordSize) {
                RIFF_Layer_Properties p;
                unpack_layer_properties(reinterpret_cast<const UInt8*>(*props), p);
                if (!p.name.empty()) t->name = TKVStringUTF8(p.name);
            }
            DisposeHandle(props);
        }
        short level = 1;
        if (Handle lv = ri_GetResource(b, kTextLevelType, 0, nullptr, nullptr)) {
            if (GetHandleSize(lv) >= 2) level = SInt16(ReadBigEndian16(reinterpret_cast<const UInt8*>(*lv)));
            DisposeHandle(lv);
        }
        if (!place(t, level, false)) {
            dispose_cruiser(t);
            alert(kNativeLayerAlert);
            return -1;
        }
        if (h.flags & kRiffCurrentLayer) set_floating_picture(doc, t);
        previous = t;
        return 1;
    }
    if (h.flags & kRiffPlugin) return 0;  // a dynamic layer without pixels holds nothing to read

    // A group starts as an empty rectangle at the header's corner. Its children come in later
    // blocks, so compute_group_rects gives it its extent at the very end.
    const Rect empty{h.top, h.left, h.top, h.left};
    cruiser_group* g = make_empty_cruiser_group(&empty, default_name());
    if (!g) {
        alert(kNativeLayerAlert);
        return -1;
    }
    short level = 1;
    Handle props = ri_GetResource(b, kPropertiesType, 0, nullptr, nullptr);
    if (props && GetHandleSize(props) >= kLayerPropertiesRecordSize) {
        RIFF_Layer_Properties p;
        unpack_layer_properties(reinterpret_cast<const UInt8*>(*props), p);
        level = std::max<short>(1, p.nest_level);
        g->selected = p.selected;
        g->flags = UInt32(p.flags);
        if (!p.name.empty()) g->name = TKVStringUTF8(p.name);
    }
    if (props) DisposeHandle(props);
    g->note = note_of(b);
    // True opens a level: the items that follow with a higher level go into this group.
    if (!place(g, level, true)) {
        dispose_cruiser(g);
        alert(kNativeLayerAlert);
        return -1;
    }
    if (h.flags & kRiffCurrentLayer) set_floating_picture(doc, g);
    previous = g;
    return report() ? 1 : -1;
}

// Works from the innermost groups outward, so a nested group's rectangle is ready before its
// parent uses it. Children with empty bounds are left out. Children of {10, 10, 50, 50} and {0,
// 20, 30, 80} give {0, 10, 50, 80}. A group with nothing to measure keeps its rectangle, and the
// document, not being of the group kind, is not resized.
void compute_group_rects(cruiser_group* g) {
    bool any = false;
    Rect r{0, 0, 0, 0};
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserGroup) compute_group_rects(static_cast<cruiser_group*>(c));
        if (c->bounds.bottom <= c->bounds.top || c->bounds.right <= c->bounds.left) continue;
        r = any ? Rect{std::min(r.top, c->bounds.top), std::min(r.left, c->bounds.left),
                       std::max(r.bottom, c->bounds.bottom), std::max(r.right, c->bounds.right)}
                : c->bounds;
        any = true;
    }
    if (g->kind == kCruiserGroup && any) g->bounds = r;
}

}  // namespace

// ---- the writer's routines -------------------------------------------------------------------

short compute_huffman(RIFF_IO_Block* b, picture* p, UInt32* buffer, bool show_progress) {
    std::unique_ptr<Progress> progress;
    if (show_progress) progress = std::make_unique<Progress>(16, b->rows);
    // The document's rows start at 0, while a layer's start where its bounds lie within its plane,
    // as in raster_block. buffer must hold a row of b->width words; write_RIFF passes the line
    // that fit() has sized.
    const short row0 = p->is_document ? 0 : short(p->bounds.top - p->origin_v);
    const short col0 = p->is_document ? 0 : short(p->bounds.left - p->origin_h);
    long counts[256] = {};
    for (short y = 0; y < b->rows; ++y) {
        RIP_pb_get_extended(p->pd, short(row0 + y), col0, b->width, buffer);
        ro_compute(b, buffer, counts);
        if (progress) progress->row();
    }
    // Returns the number of dictionary entries, or -1 when the dictionary could not be written, so
    // callers test for a negative value.
    if (!ro_write_dictionary(b, counts)) return -1;
    return b->header.dictionary_entries;
}

namespace {

// Counts the rows the writer will step through below g: one pass for each plane and channel a
// layer has. A layer of 100 rows with wet paint and two channels counts 400. Raster layers can
// have children too, so they are descended into like groups. The conditions must match those in
// raster_block.
long group_rows(cruiser_group* g) {
    long rows = 0;
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (is_raster(c)) {
            auto* l = static_cast<layer*>(c);
            const long h = c->bounds.bottom - c->bounds.top;
            rows += group_rows(l) + h;
            if (l->wd.valid()) rows += h;
            if (wet_active(l)) rows += h;
            if (depth_enabled(l)) rows += h;
            rows += h * long(channels_of(l).size());
        } else if (c->kind == kCruiserGroup) {
            rows += group_rows(static_cast<cruiser_group*>(c));
        }
    }
    return rows;
}

}  // namespace

// The long total is held to 32767, the largest value the short result can take.
short get_group_rows(picture* p) { return short(std::min<long>(group_rows(p), 0x7FFF)); }

bool filepack_shape(const shape* s, std::ostream& out) {
    const long size = externalized_shape_size(s);
    if (size <= 0) return false;
    std::vector<char> buffer;
    try {
        buffer.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The buffer has exactly the size asked for above, so externalized_shape_size and
    // externalize_shape_tree must agree on the same unchanged tree. Building it in memory lets a
    // failure of size or memory leave the stream untouched.
    externalize_shape_tree(buffer.data(), s);
    out.write(buffer.data(), std::streamsize(size));
    return bool(out);
}

bool write_layer_mask(std::ostream& out, layer_mask* mask, bool raw, bool more) {
    if (!mask || !mask->pixels.valid()) return false;
    const Rect r = mask->GetFullRect();
    const short rows = short(r.bottom - r.top), width = short(r.right - r.left);
    if (rows < 1 || width < 1) return false;
    std::vector<UInt8> bytes;
    std::vector<UInt32> words;
    try {
        bytes.resize(size_t(width));
        words.resize(size_t(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    RIFF_IO_Block* b = ro_open(out, rows, width, 7, 0, raw, -1);
    if (!b) return false;
    RIFF_Header& h = b->header;
    h.version = kRiffVersion;
    h.rows = rows;
    h.width = width;
    h.flags = UInt16(h.flags | kRiffLayer | kRiffNoValueTable | kRiffLayerMask);
    h.format = 7;
    h.levels = kRiffLevels;
    h.top = r.top;
    h.left = r.left;
    // Three settings share one number: the outside value in the low eight bits, then 256 for
    // linked and 512 for enabled. A value of 128 with both set is 896, and a float holds whole
    // numbers of this size exactly. read_layer_mask splits them again.
    h.mask_settings = float(mask->outside_value + (mask->linked ? 256 : 0) + (mask->enabled ? 512 : 0));
    ro_write_header(b);
    if (!b->raw) {
        Progress progress(16, rows);
        long counts[256] = {};
        for (short y = 0; y < rows; ++y) {
            RIP_pb_get_mask_packed(mask->pixels, y, 0, width, bytes.data(), false);
            expand_mask_row(bytes.data(), words.data(), width);
            ro_compute(b, words.data(), counts);
            progress.row();
        }
        if (!ro_write_dictionary(b, counts)) {
            // Unlike item_block, this routine closes its own block on failure, so the caller has
            // nothing left open.
            ro_close(b, false);
            return false;
        }
    }
    ro_chunk(b, 7, 0);
    for (short y = 0; y < rows; ++y) {
        // Rows are counted from the top of the mask's own plane; its place in the document is in
        // the header's top and left.
        RIP_pb_get_mask_packed(mask->pixels, y, 0, width, bytes.data(), false);
        expand_mask_row(bytes.data(), words.data(), width);
        ro_scan(b, words.data());
    }
    ro_EndResources(b);
    ro_close(b, more);
    return bool(out);
}

short write_RIFF(std::ostream* stream, canvas* doc, bool with_resources, bool with_previews) {
    // Returns 0 on success and 1 on failure. With a null stream the routine opens an output file
    // for the document itself, and that file replaces the old one only at commit; with a given
    // stream it neither opens nor commits anything.
    if (!doc || !doc->pd.valid()) return 1;
    std::unique_ptr<OutputFileStream> own;
    if (!stream) {
        const bool raw = doc->save_option != 0;
        // Four bytes a pixel with small extras, and a third of that for a compressed save. A
        // document of 1000 by 1000 gives 4003320 raw and 1334440 compressed.
        long estimate = long(doc->height) * (4L * doc->width + 3) + 320;
        if (!raw) estimate /= 3;
        // On a nearly full volume the estimate (a guess before compression) is not held
        // against the save: it is lowered to what the volume has, less a margin, and a file
        // that truly does not fit fails while written, the old one kept.
        const std::string path(doc->getFullPathPOSIX());
        const size_t slash = path.rfind('/');
        UInt64 free_bytes = 0;
        if (volume_free_space(slash == std::string::npos ? std::string() : path.substr(0, slash),
                              free_bytes) &&
            free_bytes < kNearlyFullVolume && UInt64(estimate) + 65536 > free_bytes)
            estimate = long(SInt64(free_bytes) - 65536);
        own.reset(hsave_open(doc, estimate, FOUR_CHAR_CODE("RIFF"), kLumivarCreator));
        if (!own) return 1;
        stream = own.get();
    }
    // Read after hsave_open and reset at once, so this save's value does not reach the next one.
    // fail uses the copy to choose its alert.
    const bool replaced = save_finder_info;
    save_finder_info = false;
    auto fail = [&](short number) -> short {
        // A step that stopped because the stream failed (a full disk, say) could not write.
        if (number == kNativeMemoryAlert && !*stream) number = kNativeWriteFailedAlert;
        // One alert for the one failure: a write over the document's own file that failed says
        // that the file is as it was.
        if (replaced && number == kNativeWriteFailedAlert) number = kNativeReplacedFailedAlert;
        if (number) alert(number);
        // Only a file this call made goes: uncommitted, it is removed and the old one stays.
        own.reset();
        return 1;
    };
    if (svc().set_cursor) svc().set_cursor(4);
    Writer w(*stream, doc, doc->save_option != 0);
    // The shared dictionary is set up on first use, and later saves find it in place.
    if (!w.fit(doc->width) || (!dictionary && !riff_init())) return fail(kNativeMemoryAlert);

    const std::vector<user_mask*> channels = channels_of(doc);
    // The rows that will be stepped, counted under the same conditions that decide below which
    // chunks are written. A plane added to one needs adding to the other, or the display runs off.
    long total = doc->height;
    if (wet_active(doc)) total += doc->height;
    total += long(doc->height) * long(channels.size());
    if (depth_enabled(doc)) total += doc->height;
    total += group_rows(doc);
    Progress progress(kSavingText, total);
    w.progress = &progress;

    stream->seekp(0);
    const short entries = short(channels.size() + 5 + (depth_enabled(doc) ? 1 : 0));
    RIFF_IO_Block* b = ro_open(*stream, doc->height, doc->width, 7, entries, w.raw, 0);
    if (!b) return fail(kNativeMemoryAlert);
    RIFF_Header& h = b->header;
    h.version = kRiffVersionExtended;
    h.rows = doc->height;
    h.width = doc->width;
    h.flags = UInt16(h.flags | kRiffDocument);
    h.format = 7;
    h.levels = kRiffLevels;
    h.mask_settings = 1.8f;
    if (wet_active(doc)) {
        // Kept so that the wet paint stays where it was, not over the whole document.
        const Rect wr = *doc->digital_wet->GetWetRect();
        h.wet_rect[0] = wr.top;
        h.wet_rect[1] = wr.left;
        h.wet_rect[2] = wr.bottom;
        h.wet_rect[3] = wr.right;
    }
    // The resolution is rounded to 16.16 fixed point and split into its two halves: 72.5 becomes
    // 0x00488000, stored as 72 and 0x8000.
    const UInt32 fixed = UInt32(std::trunc(double(doc->resolution) * 65536.0 + 0.5));
    h.resolution_int = SInt16(fixed >> 16);
    h.resolution_frac = SInt16(fixed & 0xFFFF);
    ro_write_header(b);
    ro_write_value_table(b);
    if (!b->raw && compute_huffman(b, doc, w.line.data(), true) < 0) {
        // A block that is open must be closed before fail() resets the output file, because it
        // writes to that stream.
        ro_close(b, false);
        return fail(kNativeMemoryAlert);
    }
    ro_write_extended_table(b);
    w.rows_of(b, doc->pd, 7, 0, 0, 0, doc->height, doc->width);
    if (wet_active(doc)) w.rows_of(b, doc->fd, 7, 2, 0, 0, doc->height, doc->width);
    short index = 3;
    for (user_mask* m : channels) w.channel_rows(b, m, index++, 0, 0, doc->height, doc->width);
    if (depth_enabled(doc)) w.rows_of(b, doc->dd, 9, index, 0, 0, doc->height, doc->width);
    w.channel_records(b, channels);
    if (with_resources && write_resources(doc, b, with_previews) != 0) {
        ro_close(b, false);
        return fail(kNativeMemoryAlert);
    }
    ro_EndResources(b);

    std::vector<cruiser*> items;
    // The items are gathered before the document's block is closed, since each block has to be
    // told whether another follows: the first by whether the list is empty, the others by their
    // index.
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* c = it.next_item()) {
        // A raster layer without bounds has nothing to keep; left out here, not in its block,
        // so that the block before it does not claim one more after it.
        if (is_raster(c) && (c->bounds.bottom <= c->bounds.top || c->bounds.right <= c->bounds.left))
            continue;
        items.push_back(c);
    }
    ro_close(b, !items.empty());
    for (size_t i = 0; i < items.size(); ++i) {
        RIFF_IO_Block* open = nullptr;
        if (!w.item_block(items[i], i + 1 < items.size(), open)) {
            if (open) ro_close(open, false);
            return fail(kNativeMemoryAlert);
        }
    }
    // Buffered bytes may meet a full disk only now. The stream is flushed and tested before
    // commit, so a save that failed late does not replace the old file.
    stream->flush();
    if (!*stream) return fail(kNativeWriteFailedAlert);
    if (own && !own->commit()) return fail(kNativeWriteFailedAlert);
    return 0;
}

short save_data(canvas* doc, bool with_resources) {
    return write_RIFF(nullptr, doc, with_resources, true);
}

// ---- the reader's routines -------------------------------------------------------------------

bool read_layer_mask(cruiser* item, const Rect& bounds, RIFF_IO_Block* b) {
    if (!item || !ri_chunk(b, 0)) return false;
    const RIFF_Header& h = b->header;
    // The last row and column must stay within 16 bits, as for a layer, before the rectangle is
    // narrowed to shorts.
    if (b->rows < 1 || b->width < 1 || SInt32(h.top) + b->rows > 0x7FFF ||
        SInt32(h.left) + b->width > 0x7FFF)
        return false;
    const Rect r{h.top, h.left, short(h.top + b->rows), short(h.left + b->width)};
    const float setting = h.mask_settings;
    // The largest packed value is 255 + 256 + 512 = 1023. A setting that is not finite or lies
    // outside that range reads as 0, which means an outside value of 0, not linked and not
    // enabled. Checking first also keeps the conversion to long defined.
    const long value = std::isfinite(setting) && setting >= 0 && setting < 1024 ? long(setting) : 0;
        // The stored rectangle is the mask's whole area; an earlier mask of the item goes.
    (void)bounds;
    dispose_layer_mask(item);
    if (!initialize_layer_mask(item, r, r, UInt8(value & 0xFF))) return false;
    item->mask->linked = (value & 0x100) != 0;
    item->mask->enabled = (value & 0x200) != 0;
    std::vector<UInt32> words;
    std::vector<UInt8> bytes;
    try {
        words.resize(size_t(b->width) + 16);
        bytes.resize(size_t(b->width) + 16);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (short y = 0; y < b->rows; ++y) {
        if (ri_scan(b, words.data()) != kRiffScanDone) return false;
        // Undoes expand_mask_row: 0xFF808080 shifted by 8 gives 0x80 in the low byte.
        for (short x = 0; x < b->width; ++x) bytes[size_t(x)] = UInt8(words[size_t(x)] >> 8);
        RIP_pb_put_mask_packed(item->mask->pixels, y, 0, b->width, bytes.data());
    }
    return true;
}

shape* fileunpack_shape(std::istream& in, SInt64 end) {
    // Reads from the stream's present position up to end, so the caller must have placed it at the
    // shape's first byte. Each failure shows its own alert and gives null, and the caller adds
    // none.
    const SInt64 at = SInt64(in.tellg());
    if (at < 0 || end <= at) {
        alert(kShapeDataDamagedAlert);
        return nullptr;
    }
    std::vector<char> data;
    try {
        data.resize(size_t(end - at));
    } catch (const std::bad_alloc&) {
        alert(kShapePointsMemoryAlert);
        return nullptr;
    }
    if (!in.read(data.data(), std::streamsize(data.size()))) {
        alert(kShapeDataDamagedAlert);
        return nullptr;
    }
    const char* cursor = data.data();
    long remaining = long(data.size());
    shape* s = internalize_shape_tree(cursor, remaining);
    if (!s) alert(kShapeDataDamagedAlert);
    return s;
}

canvas* open_RIFF(std::istream& in, const TKVStringUTF8& name, bool reverting, bool with_records,
                  bool ask_convert_paths, bool reuse_paths_answer, bool clear_mask_byte, bool, bool) {
    in.clear();
    in.seekg(0, std::ios::end);
    // The size limits where a further block may begin and scales the progress display.
    const SInt64 size = SInt64(in.tellg());
    // An empty file, a header that cannot be read and a block claimed beyond the file's end
    // are damage, not a want of memory.
    if (size <= 0) {
        alert(kNativeLineAlert);
        return nullptr;
    }
    BlockCloser block;
    block.reset(ri_open(in, kRiffLevels, 0));
    if (!block.b) {
        alert(kNativeLineAlert);
        return nullptr;
    }
    const RIFF_Header& h = block.b->header;
    if (h.format != 0 && h.format != 7) {
        alert(kNativeFormatAlert);
        return nullptr;
    }
    Reader r(in);
    r.ask_convert_paths = ask_convert_paths;
    r.reuse_paths_answer = reuse_paths_answer;
    // The version of the first block settles this for the whole file: depth planes are read, and
    // raster layers may have children, only in the newer one.
    r.is_new = h.version >= kRiffVersionExtended;
    r.factor = 65535.0 / double(size);
    // A document of no rows or columns, or of a negative count, is a damaged header.
    if (h.rows < 1 || h.width < 1) {
        alert(kNativeFormatAlert);
        return nullptr;
    }
    if (!r.fit(h.width)) {
        alert(kNativeMemoryAlert);
        return nullptr;
    }
    canvas* doc = reverting ? revert_picture(h.rows, h.width, true)
                            : make_picture(h.rows, h.width, name, 0xFFFFFFFF, false);
    if (!doc) {
        alert(kRevertFailedAlert);
        return nullptr;
    }
    // Whatever goes wrong from here on takes the half-made document with it.
    auto fail = [&]() -> canvas* {
        riff_main_buffer = nullptr;
        // A document from make_picture is disposed of here; one that revert_picture returned is
        // left standing.
        if (!reverting) dispose_picture(doc);
        return nullptr;
    };
    // Points at the document for the length of the read. It is cleared on success and by fail(),
    // so from here on each way out must pass through one of them.
    riff_main_buffer = doc;
    r.doc = doc;
    r.container = doc;
    Progress progress(kReadingText, 1);
    r.progress = &progress;
    bool seen = false;
    // False may also mean that the user cancelled; the alert is then the same as for damage.
    if (!r.document_block(block.b, with_records, clear_mask_byte, seen)) {
        alert(kNativeLineAlert);
        return fail();
    }
    // Damaged records were skipped and the rest read: the user learns that some went.
    if (!last_damaged_records().empty()) alert(kNativeLineAlert);

    cruiser* previous = nullptr;
    while (block.b->header.length != 0) {
        // A block's length counts from its own base and leads to the next header: base 1000 and
        // length 500 give 1500. It is worked out before the reset, which closes the block that
        // holds the header.
        const SInt64 next = block.b->base + block.b->header.length;
        block.reset(nullptr);
        if (next >= size) {
            alert(kNativeLineAlert);
            return fail();
        }
        block.reset(ri_open(in, kRiffLevels, long(next)));
        if (!block.b) {
            alert(kNativeLineAlert);
            return fail();
        }
        const int got = r.layer_block(block.b, previous);
        if (got < 0) return fail();
        // Zero ends the loop without failing: what has been placed so far becomes the document.
        if (got == 0) break;
    }
    block.reset(nullptr);
    // Waits until all blocks are in, because a group's children come after the group itself.
    compute_group_rects(doc);
    // Set on success alone, so a document that was given up does not leave the mark behind.
    if (seen) has_selection = true;
    riff_main_buffer = nullptr;
    return doc;
}

void install_native_document_services(DocumentServices& s) {
    // These services work on a stream the caller provides, so no output file is opened or
    // committed. Records are written without previews, and reading takes the records in without
    // asking about stored paths.
    s.write_native = [](std::ostream& out, canvas* c) { return write_RIFF(&out, c, true, false); };
    s.read_native = [](std::istream& in, const TKVStringUTF8& name) {
        return open_RIFF(in, name, false, true, false, false, false, false, false);
    };
}
