/*
 * Writes a canvas as a Photoshop PSD file. create_PhotoShop opens the output, write_PhotoShop
 * checks the canvas, and Writer::run gathers channels, guides, profile and paths, then writes the
 * sections in file order: header, resources, layer section, composite image. The canvas and its
 * layer objects are first flattened into a list of Records, which the size calculation, the layer
 * records and the channel data all walk in the same order. Raw files carry lengths computed
 * beforehand by the calc_ functions, which mirror the byte layout of record and channel_data and
 * must change with them. Compressed files learn their lengths while writing and complete them
 * through store_ and a seek.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/management/CMDocument.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/CText.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/PSDFiles.h"
#include "fileio/formats/PSDFormat.h"
#include "fileio/formats/PSDOffsets.h"
#include "fileio/native/OutputFiles.h"
#include "painting-aids/grids/GridDefinition.h"
#include "platform/core/ByteOrder.h"

using namespace psd;

namespace {

// The services are optional callbacks, so each call through them is preceded by a test of its
// pointer.
const DocumentServices& svc() { return document_services(); }

// String indexes for list kPSDStrings; kShadowSuffix below belongs to list kGeneralList instead.
constexpr short kWritingTitle = 2, kBackgroundName = 3;
constexpr short kGeneralList = 1, kShadowSuffix = 259;

// Lower and Upper bracket a group: the lower record comes first, then the members, then the upper
// one. Background is the canvas itself and is the first record of the list.
enum class Kind { Background, Image, Lower, Upper };

// One record of the layer section, in file order.
struct Record {
    Kind kind = Kind::Image;
    picture* pixels = nullptr;  // the canvas or the layer whose rows are written
    // Taken from the layer object that owns the raster, so a text's or shape's rasters share their
    // owner's mask.
    layer_mask* mask = nullptr;
    std::string name;
    Rect bounds{0, 0, 0, 0};
    short method = 0;
    bool wet = false;
    // Full scale is 0xFFFF; record divides by 257 to reach the file's single byte, so 65535
    // becomes 255 and 32896 becomes 128.
    UInt16 opacity = 0xFFFF;
    bool hidden = false;
    // Read for Upper records only, where it selects between kGroupOpen and kGroupClosed.
    bool open = false;
    // Stays 0 until records_of numbers the finished list.
    UInt32 id = 0;
    // How the layer's top bytes are shown: not at all (the layer covers its rectangle), as
    // coverage, or as transparency.
    bool covers = false, coverage = false;

    long width() const { return long(bounds.right) - bounds.left; }
    long height() const { return long(bounds.bottom) - bounds.top; }
    // Sizing and writing both ask this, so the fifth channel, the 20 mask bytes and the mask's
    // rows appear together or not at all.
    bool has_mask() const { return mask && mask->pixels.valid(); }
    Rect mask_rect() const { return has_mask() ? mask->GetFullRect() : Rect{0, 0, 0, 0}; }
    // The background has colour only; an image adds transparency and, if present, its mask. Groups
    // have no pixels but still declare four channels, each with just a two-byte compression code.
    long channels() const {
        return kind == Kind::Background ? 3 : kind == Kind::Image ? (has_mask() ? 5 : 4) : 4;
    }
};

// The string comes back as a Pascal string, its length in byte 0. A missing service or an empty
// entry leads to the fixed English name.
std::string background_name() {
    unsigned char text[256] = {0};
    if (svc().get_index_string) svc().get_index_string(text, kPSDStrings, kBackgroundName);
    std::string name(reinterpret_cast<const char*>(text + 1), text[0]);
    return name.empty() ? "Background" : name;
}

layer* as_layer(cruiser* c) { return dynamic_cast<layer*>(c); }

// The records of a document and the layers made for them only (a text's rasters), which go
// with it.
struct Records {
    std::vector<Record> list;
    // Records in the list point at these layers, so they must live until the channel data has been
    // written. Copying is disabled because two copies would dispose of the same layers twice.
    std::vector<layer*> made;
    Records() = default;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    ~Records() {
        for (layer* l : made) dispose_picture(l);
    }
};

// At most 31 bytes of the text, never half a character.
std::string leading(const std::string& text, size_t most) {
    // If the cut falls inside a UTF-8 sequence, the byte at n is a continuation byte (10xxxxxx)
    // and n steps back to the sequence's first byte. A two-byte character with room for one byte
    // therefore yields an empty string.
    size_t n = std::min(text.size(), most);
    while (n > 0 && n < text.size() && (UInt8(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string shadow_name(const std::string& text_name) {
    unsigned char suffix[256] = {0};
    if (svc().get_index_string) svc().get_index_string(suffix, kGeneralList, kShadowSuffix);
    std::string s(reinterpret_cast<const char*>(suffix + 1), suffix[0]);
    if (s.empty()) s = "Shadow";
    // The suffix is kept whole and the text's name gives way: beside the six bytes of "Shadow" it
    // keeps at most 25. A suffix of 31 bytes or more leaves nothing of it.
    return leading(text_name, s.size() < 31 ? 31 - s.size() : 0) + " " + s;
}

// Pixels, bounds, method and opacity come from the raster l, while mask, name and visibility come
// from its owner; for a plain layer the two are the same object. A null raster adds no record,
// which add_text uses to leave out a part.
void add_image(std::vector<Record>& out, layer* l, cruiser* owner, const std::string* name = nullptr) {
    if (!l) return;
    Record r;
    r.pixels = l;
    r.mask = owner->mask;
    r.name = name ? *name : std::string(owner->name.StrGet());
    r.bounds = l->bounds;
    r.method = l->composite_method;
    r.wet = l->digital_wet != nullptr;
    r.opacity = l->opacity;
    r.hidden = owner->IsHidden();
    // With neither flag set the top bytes carry no transparency for this layer, and channel_data
    // writes 255 throughout the transparency channel.
    r.covers = !l->layer_flags[kLayerOwnMaskUsed] && !l->selection_flags[kSelDrawModeOn];
    r.coverage = l->layer_flags[kLayerOwnMaskInverted] != 0;
    out.push_back(r);
}

// A text's rasters: its text and, when shown, its shadow, in the order they lie; none for an
// empty text.
void add_text(Records& records, text_cruiser* t) {
    if (!t->text) return;
    const std::string words = t->text->GetText();
    if (words.empty()) return;
    layer *text = nullptr, *shadow = nullptr;
    bool below = false;
    const std::string name = leading(words, 31);
    if (!t->text->RasterizeTextIntoLayers(text, shadow, below, TKVStringUTF8(name.c_str()))) {
        dispose_picture(text);
        dispose_picture(shadow);
        return;
    }
    // Both rasters are handed to the owner list before either pointer is cleared below, so one
    // that is not shown is still disposed of.
    if (text) records.made.push_back(text);
    if (shadow) records.made.push_back(shadow);
    const std::string shadow_named = shadow_name(name);
    const bool shadow_on = t->text->GetShadowMethod() != 0 && t->text->GetShadowOpacity() > 0;
    if (shadow && !shadow_on) shadow = nullptr;
    if (text && t->text->GetOpacity() <= 0) text = nullptr;
    // Earlier records lie lower in the stack, so a shadow below the text has to be added first.
    if (below) {
        add_image(records.list, shadow, t, &shadow_named);
        add_image(records.list, text, t, &name);
    } else {
        add_image(records.list, text, t, &name);
        add_image(records.list, shadow, t, &shadow_named);
    }
}

// The records of one layer object, a group's between its lower and upper records at any depth.
void add_object(Records& records, cruiser* c) {
    std::vector<Record>& out = records.list;
    if (c->kind == kCruiserGroup) {
        auto* g = static_cast<cruiser_group*>(c);
        Record lower;
        lower.kind = Kind::Lower;
        lower.name = std::string(c->name.StrGet());
        lower.hidden = c->IsHidden();
        out.push_back(lower);
        // The lists are circular with the head as end mark: the walk stops on returning to the
        // head, and a null next means the list was never set up.
        if (g->children.next)
            for (queue* q = g->children.next; q != &g->children; q = q->next)
                add_object(records, cruiser::FromLink(q));
        // Copying the lower record gives both ends of the group the same name and hidden state;
        // only kind and open differ.
        Record upper = lower;
        upper.kind = Kind::Upper;
        upper.open = c->group_open != 0;
        out.push_back(upper);
        return;
    }
    if (c->kind == kCruiserShape) {
        auto* s = static_cast<shape*>(c);
        // Once a shape has either raster, its flags alone decide what is written: filled and
        // stroked gives two records, neither gives none. The drawn cache at the end is used only
        // for shapes with no raster.
        if (s->fill_raster || s->stroke_raster) {
            if ((s->flags & kShapeFilled) && s->fill_raster) add_image(out, s->fill_raster, c);
            if ((s->flags & kShapeStroked) && s->stroke_raster) add_image(out, s->stroke_raster, c);
            return;
        }
    }
    if (c->kind == kCruiserText) {
        add_text(records, static_cast<text_cruiser*>(c));
        return;
    }
    if (layer* l = as_layer(c)) {
        add_image(out, l, c);
        return;
    }
    // Shapes without rasters are written as they are drawn.
    if (cruiser* cached = c->CreateLMCache()) add_image(out, as_layer(cached), c);
}

void records_of(canvas* doc, Records& records) {
    std::vector<Record>& out = records.list;
    Record bg;
    bg.kind = Kind::Background;
    bg.pixels = doc;
    bg.name = background_name();
    bg.bounds = Rect{0, 0, doc->height, doc->width};
    // A hidden canvas stays hidden: its colour (black under a picture opened with transparency)
    // is no part of what the document shows.
    bg.hidden = doc->IsHidden();
    out.push_back(bg);
    if (doc->children.next)
        for (queue* q = doc->children.next; q != &doc->children; q = q->next)
            add_object(records, cruiser::FromLink(q));
    // Running ids: a group's lower record takes the id after its upper one.
    UInt32 id = 1;
    // A background, then a group holding one layer, gives the records background, lower, layer,
    // upper. The background takes 1, the lower record 3 and the upper 2, and the layer 4. Upper
    // records are skipped in the walk because their lower one has already numbered them.
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].kind == Kind::Lower) {
            // Counting depth finds the upper record that closes this group rather than that of a
            // nested one: the count reaches 1 at i itself and returns to 0 at the match.
            size_t depth = 0, j = i;
            for (; j < out.size(); ++j) {
                if (out[j].kind == Kind::Lower) ++depth;
                if (out[j].kind == Kind::Upper && --depth == 0) break;
            }
            out[i].id = id + 1;
            if (j < out.size()) out[j].id = id;
            id += 2;
        } else if (out[i].kind != Kind::Upper) {
            out[i].id = id++;
        }
    }
}

// Both arrays hold their length in element 0 and the characters from element 1 on.
struct NameUnits {
    unsigned char pascal[256];
    UInt16 units[256];
};

// extra_of and record both take a name's lengths from here; if they measured it differently, the
// extra length in the file would not match the bytes that follow it.
NameUnits name_units(const std::string& name) {
    NameUnits n{};
    pascal_name_of(name, n.pascal);
    // When the conversion fails the units are all zero, with a count of at most 32, so the size
    // and the written block still agree.
    if (!PSD_MultiByteToWideChar(n.pascal, n.units)) {
        std::fill(std::begin(n.units), std::end(n.units), UInt16(0));
        n.units[0] = std::min<UInt16>(n.pascal[0], 32);
    }
    return n;
}

// Bytes for the UTF-16 units, rounded up to a multiple of four: 3 units take 6 bytes and give 8, 5
// units take 10 and give 12, and no units give 0.
long luni_payload(long units) { return 4 * ((2 * units + 3) / 4); }

// Must equal the bytes record writes after its extra length field, because a reader uses that
// length to find the next record.
long extra_of(const Record& r) {
    const NameUnits n = name_units(r.name);
    const long bytes = n.pascal[0], units = n.units[0];
    switch (r.kind) {
        case Kind::Background: return calc_ed_size(bytes, units, false);
        case Kind::Image: return calc_ed_size(bytes, units, r.has_mask());
        case Kind::Lower: return calc_group_ed_size(bytes, units, false);
        case Kind::Upper: return calc_group_ed_size(bytes, units, true);
    }
    return 0;
}

// Sizes the layer section for uncompressed data. With the background as the only record there is
// no layer section and both sizes stay zero.
PSDSectionSizes sizes_of(const std::vector<Record>& records) {
    PSDSectionSizes s;
    s.records = long(records.size());
    if (records.size() < 2) return s;
    UInt64 sum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const long extra = extra_of(r);
        if (r.kind == Kind::Background) {
            sum += UInt64(calc_bg_size(r.width(), r.height(), extra));
        } else if (r.kind == Kind::Image) {
            const Rect m = r.mask_rect();
            sum += UInt64(calc_layer_size(r.channels(), extra, r.width(), r.height(),
                                          long(m.right) - m.left, long(m.bottom) - m.top));
        } else if (r.kind == Kind::Lower) {
            // The pair counts once, with both extras.
            sum += 132 + UInt64(extra);
        } else {
            sum += UInt64(extra);
        }
    }
    // The layer data is padded to an even length, matching pad_even in run.
    if (sum & 1) ++sum;
    // The 10 bytes are the layer info length (4), the record count (2) and the empty global mask
    // length (4). Layer info itself covers only the count and the data, hence 8 less.
    s.section = UInt32(sum + 10);
    s.layer_info = s.section - 8;
    return s;
}

std::vector<Fixed> guides_of(const queue& list) {
    std::vector<Fixed> out;
    if (!list.next) return out;
    for (queue* q = list.next; q != &list; q = q->next) out.push_back(guide_of(q)->position);
    return out;
}

// The paths written, each a resource: group paths give their members.
void paths_written(queue* list, std::vector<frisket*>& out) {
    if (!list || !list->next) return;
    for (queue* q = list->next; q != list; q = q->next) {
        frisket* f = frisket_of(q);
        if (f->group)
            paths_written(&f->holes, out);
        else
            out.push_back(f);
    }
}

// Counts the 26-byte records subpath will write: one header for each subpath, one for each knot,
// and the same for all nested holes. A triangle given by points with point_count 2 has 3 knots and
// so 4 records. The choice between curves and points has to follow subpath.
long path_records(const frisket* f) {
    const long knots = f->cpts && f->cpt_count > 0 ? f->cpt_count : long(f->point_count) + 1;
    long n = 1 + std::max<long>(knots, 0);
    if (f->holes.next)
        for (queue* q = f->holes.next; q != &f->holes; q = q->next) n += path_records(frisket_of(q));
    return n;
}

// The length byte and the characters, rounded up to even: 3 characters take 4 bytes and 4 take 6.
// An empty name still takes 2.
long name_field(const unsigned char* pascal) { return (long(pascal[0]) + 2) & ~1L; }

// The path's name as written: at most its record's 63 characters.
void path_name(const frisket* f, unsigned char* out) {
    const size_t n = std::min<size_t>(f->name[0], size_t(kFrisketNameLength));
    // Clearing the buffer first supplies the zero pad byte that name_field may count. The longest
    // name needs 64 of the 66 bytes.
    std::memset(out, 0, 66);
    out[0] = UInt8(n);
    std::memcpy(out + 1, f->name + 1, n);
}

class Writer {
public:
    Writer(std::ostream& out, canvas* doc, bool save_alpha, bool raw)
        : out_(out), doc_(doc), raw_(raw), save_alpha_(save_alpha) {}
    short run();

private:
    // Only the low 16 bits are written, so callers may pass negative values cast to unsigned; -1
    // goes out as FF FF.
    void be16(UInt32 v) {
        UInt8 b[2];
        WriteBigEndian16(b, UInt16(v));
        bytes(b, 2);
    }
    void be32(UInt32 v) {
        UInt8 b[4];
        WriteBigEndian32(b, v);
        bytes(b, 4);
    }
    void bytes(const void* p, size_t n) {
        out_.write(static_cast<const char*>(p), std::streamsize(n));
    }
    void zeros(size_t n) {
        static const char z[64] = {};
        while (n) {
            const size_t k = std::min(n, sizeof z);
            out_.write(z, std::streamsize(k));
            n -= k;
        }
    }
    // Tests the position in the whole file, so it evens out a block's length only if that block
    // began at an even offset.
    void pad_even() {
        if (SInt64(out_.tellp()) & 1) zeros(1);
    }
    long pos() { return long(out_.tellp()); }

    long resources_size();
    void resources();
    void subpath(const frisket* f);
    void record(const Record& r, long index);
    void block(UInt32 key, UInt32 length, UInt32 value, const void* data = nullptr);
    bool channel_data(const Record& r, long index);
    bool row_out(const UInt8* row, long n, long index, long channel, long y,
                 std::vector<UInt16>* table);
    bool composite();

    std::ostream& out_;
    canvas* doc_;
    bool raw_, save_alpha_;
    // These lists are filled at the start of run, before resources_size is called, since that
    // length precedes the resources in the file. The pointers refer to the document's own masks
    // and paths.
    std::vector<user_mask*> channels_;
    // Empty means that no profile resource is written.
    std::vector<UInt8> profile_;
    std::vector<frisket*> paths_;
    std::vector<Fixed> vertical_, horizontal_;
    // Tracks the section, channel and row lengths of a compressed file; in raw mode its layer and
    // channel counters are still used, but no lengths go through it.
    PSD_Offsets_Storage store_;
    std::vector<UInt8> coded_;
    // One row of 32-bit pixels, from which plane_ receives one channel at a time; both are as wide
    // as the widest record, mask or canvas.
    std::vector<UInt32> pixels_;
    std::vector<UInt8> plane_;
};

// Gives the length of the whole resource section, both what resources writes and the path
// resources that run writes after it. Each branch has to count exactly what its writing
// counterpart puts out.
long Writer::resources_size() {
    // The resolution resource: 12 bytes of resource header and 16 of data.
    long size = 28;
    if (!channels_.empty()) {
        long names = 0;
        for (user_mask* m : channels_) {
            unsigned char p[256];
            pascal_name_of(std::string(m->name.StrGet()), p);
            names += 1 + p[0];
        }
        size += 12 + names + (names & 1);
        size += 12 + 14 * long(channels_.size());
    }
    if (!vertical_.empty() || !horizontal_.empty()) {
        const long data = 16 + 5 * long(vertical_.size() + horizontal_.size());
        size += 12 + data + (data & 1);
    }
    if (!profile_.empty()) size += 12 + long(profile_.size()) + long(profile_.size() & 1);
    for (size_t i = 0; i < paths_.size() && i < size_t(kMostPaths); ++i)
    {
        unsigned char name[66];
        path_name(paths_[i], name);
        size += 10 + name_field(name) + 26 * path_records(paths_[i]);
    }
    return size;
}

void Writer::resources() {
    // Resolution, in the document's unit.
    const bool cm = doc_->resolution_unit == 2;
    const double resolution = cm ? dpu_to_dpcm(doc_->resolution) : double(doc_->resolution);
    // Photoshop stores resolution as 16.16 fixed point, rounded here to the nearest step; 72
    // becomes 72 times 65536, or 4718592. The same value serves both directions.
    const UInt32 fixed = UInt32(std::trunc(resolution * 65536.0 + 0.5));
    const UInt16 unit = cm ? 2 : 1;
    be32(kResourceSignature);
    be16(kResolutionResource);
    be16(0);
    be32(16);
    be32(fixed);
    be16(unit);
    be16(unit);
    be32(fixed);
    be16(unit);
    be16(unit);
    if (!channels_.empty()) {
        std::vector<UInt8> names;
        for (user_mask* m : channels_) {
            unsigned char p[256];
            pascal_name_of(std::string(m->name.StrGet()), p);
            names.insert(names.end(), p, p + 1 + p[0]);
        }
        // The pad byte is added before the length is taken, so this resource's length includes it.
        // The profile below gives its true length and is padded afterwards.
        if (names.size() & 1) names.push_back(0);
        be32(kResourceSignature);
        be16(kChannelNamesResource);
        be16(0);
        be32(UInt32(names.size()));
        bytes(names.data(), names.size());
        be32(kResourceSignature);
        be16(kDisplayInfoResource);
        be16(0);
        be32(UInt32(14 * channels_.size()));
        for (user_mask* m : channels_) {
            be16(0);
            // Multiplying by 257 spreads a byte over the 16-bit range: 255 becomes 65535 and 128
            // becomes 32896.
            be16(((m->color >> 16) & 0xFF) * 257);
            be16(((m->color >> 8) & 0xFF) * 257);
            be16((m->color & 0xFF) * 257);
            be16(0);
            // Turns 16-bit opacity into a rounded percentage: 65535 gives 100, 32768 gives 50.
            be16((UInt32(m->opacity) * 100 + 32768) / 65536);
            const UInt8 tail[2] = {UInt8(m->view_masked == 0 ? 1 : 0), 0};
            bytes(tail, 2);
        }
    }
    if (!vertical_.empty() || !horizontal_.empty()) {
        // A 16-byte head and 5 bytes per guide, four for the position and one for the direction.
        // Three guides make 31 bytes, recorded as 32 with the pad.
        const long data = 16 + 5 * long(vertical_.size() + horizontal_.size());
        be32(kResourceSignature);
        be16(kGuidesResource);
        be16(0);
        be32(UInt32(data + (data & 1)));
        be32(1);
        // The grid the painter set travels with the guides, in 1/32 pixel.
        be32(UInt32(SInt32(global_grid_definition.spacing_x * 32.0f)));
        be32(UInt32(SInt32(global_grid_definition.spacing_y * 32.0f)));
        be32(UInt32(vertical_.size() + horizontal_.size()));
        auto guides = [&](const std::vector<Fixed>& list, UInt8 direction) {
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                // Guide positions are 16.16 fixed point and go out in 1/32 pixel: pixel 100 is
                // stored as 6553600 and written as 3200.
                be32(UInt32(SInt32(double(*it) / 65536.0 * 32.0)));
                bytes(&direction, 1);
            }
        };
        guides(vertical_, 0);
        guides(horizontal_, 1);
        pad_even();
    }
    if (!profile_.empty()) {
        be32(kResourceSignature);
        be16(kProfileResource);
        be16(0);
        be32(UInt32(profile_.size()));
        bytes(profile_.data(), profile_.size());
        pad_even();
    }
}

// Writes one outline as a header record and its knots, then each hole as a further subpath of the
// same resource. Every record is 26 bytes: the header is 2 + 2 + 22, and a knot is a type and
// three points of 8 bytes.
void Writer::subpath(const frisket* f) {
    const long height = doc_->height, width = doc_->width;
    const bool closed = (f->flags & kFrisketBezierClosed) != 0;
    const cpt* c = frisket_cpts(f);
    const bool curves = c && f->cpt_count > 0;
    const long knots = curves ? f->cpt_count : long(f->point_count) + 1;
    be16(closed ? 0 : 3);
    be16(UInt32(std::max<long>(knots, 0)));
    zeros(22);
    auto point = [&](const RUDPoint& p) {
        be32(UInt32(p.v));
        be32(UInt32(p.h));
    };
    if (curves) {
        // A knot in the file needs the handle arriving at it, its anchor and the handle leaving
        // it. The arriving handle is kept with the preceding control point, so knot 0 takes it
        // from the last one; with 3 knots that is c[2].
        for (long i = 0; i < knots; ++i) {
            const bool unlinked = (c[i].fl & 0x100000) != 0;
            be16(closed ? (unlinked ? 2 : 1) : (unlinked ? 5 : 4));
            RUDPoint before, anchor, leaving;
            lumivar_to_ps(c[i == 0 ? knots - 1 : i - 1], before, 2, height, width);
            lumivar_to_ps(c[i], anchor, 0, height, width);
            lumivar_to_ps(c[i], leaving, 1, height, width);
            point(before);
            point(anchor);
            point(leaving);
        }
    } else {
        const BPoint* p = frisket_points(f);
        for (long i = 0; i < knots; ++i) {
            RUDPoint q;
            if (p) lumivar_to_ps2(&p[i].x, q, height, width);
            be16(2);
            // Both handles coincide with the anchor, which makes the sides straight lines.
            point(q);
            point(q);
            point(q);
        }
    }
    if (f->holes.next)
        for (queue* q = f->holes.next; q != &f->holes; q = q->next) subpath(frisket_of(q));
}

// Writes one tagged block of a layer's extra data. The length covers value and what follows it, so
// data must supply length - 4 bytes. Without data, value is repeated until the length is filled:
// length 16 writes it four times, length 4 once.
void Writer::block(UInt32 key, UInt32 length, UInt32 value, const void* data) {
    be32(kResourceSignature);
    be32(key);
    be32(length);
    be32(value);
    if (data) {
        bytes(data, length - 4);
    } else {
        for (UInt32 k = 4; k < length; k += 4) be32(value);
    }
}

// Writes the descriptive part of one layer record; its pixels follow in channel_data after all the
// records. Any field added or removed after the extra length changes the constants in calc_ed_size
// and calc_group_ed_size.
void Writer::record(const Record& r, long index) {
    const bool group = r.kind == Kind::Lower || r.kind == Kind::Upper;
    be32(UInt32(SInt32(r.bounds.top)));
    be32(UInt32(SInt32(r.bounds.left)));
    be32(UInt32(SInt32(r.bounds.bottom)));
    be32(UInt32(SInt32(r.bounds.right)));
    const long channels = r.channels();
    be16(UInt32(channels));
    store_.CurChannelReset();
    const Rect m = r.mask_rect();
    for (long c = 0; c < channels; ++c) {
        store_.NextChannel();
        // Colours are channels 0 to 2, transparency is -1 and the layer mask -2, the format's own
        // numbering.
        const SInt16 id = c < 3 ? SInt16(c) : c == 3 ? SInt16(-1) : SInt16(-2);
        be16(UInt16(id));
        // The mask has a rectangle of its own, so its channel length comes from that and not from
        // the layer's bounds.
        const long rows = c == 4 ? long(m.bottom) - m.top : r.height();
        const long cols = c == 4 ? long(m.right) - m.left : r.width();
        if (group) {
            be32(2);
        } else if (raw_) {
            be32(UInt32(rows * cols + 2));
        } else {
            // The compressed length is not yet known. It starts with the 2 bytes of the
            // compression code; channel_data adds the row table and reports each row's length.
            store_.AddToLayerEntry(index, store_.CurChannel(), 2);
        }
    }
    be32(kResourceSignature);
    be32(group || r.kind == Kind::Background ? FOUR_CHAR_CODE("norm") : blend_key_of(r.method, r.wet));
    const UInt8 flags = UInt8((r.kind == Kind::Background ? kBackgroundFlags
                               : group                    ? kGroupFlags
                                                          : kLayerFlags) |
                              (r.hidden ? kHiddenFlag : 0));
    const UInt8 fields[4] = {UInt8(group || r.kind == Kind::Background ? 255 : r.opacity / 257), 0,
                             flags, 0};
    bytes(fields, 4);
    be32(UInt32(extra_of(r)));
    if (r.has_mask()) {
        be32(20);
        be32(UInt32(SInt32(m.top)));
        be32(UInt32(SInt32(m.left)));
        be32(UInt32(SInt32(m.bottom)));
        be32(UInt32(SInt32(m.right)));
        // A covering layer's mask is not shown, so it goes as a disabled one.
        const bool shown = r.mask->enabled && !r.covers;
        const UInt8 tail[4] = {r.mask->outside_value,
                               UInt8((r.mask->linked ? 0 : 1) | (shown ? 0 : 2)), 0, 0};
        bytes(tail, 4);
    } else {
        be32(0);
    }
    // Blending ranges: ten four-byte entries make the 40 bytes, each admitting the full range from
    // 0 to 255.
    be32(40);
    for (int k = 0; k < 10; ++k) be32(0x0000FFFF);
    const NameUnits n = name_units(r.name);
    // Length byte and characters, padded to a multiple of four: 3 characters take 4 bytes, 4 or 5
    // take 8. This is the 4 * (name_bytes / 4) + 4 contained in the calc_ functions.
    const size_t field = (size_t(n.pascal[0]) + 4) & ~size_t(3);
    std::vector<UInt8> name(field, 0);
    std::memcpy(name.data(), n.pascal, size_t(n.pascal[0]) + 1);
    bytes(name.data(), name.size());
    const long units = n.units[0];
    std::vector<UInt8> luni(size_t(luni_payload(units)), 0);
    for (long u = 0; u < units; ++u) WriteBigEndian16(luni.data() + 2 * u, n.units[1 + u]);
    block(FOUR_CHAR_CODE("luni"), UInt32(4 + luni.size()), UInt32(units),
          luni.empty() ? nullptr : luni.data());
    block(FOUR_CHAR_CODE("lnsr"), 4,
          r.kind == Kind::Background ? FOUR_CHAR_CODE("bgnd")
          : group                    ? FOUR_CHAR_CODE("lset")
                                     : FOUR_CHAR_CODE("layr"));
    block(FOUR_CHAR_CODE("lyid"), 4, r.id);
    if (group) {
        if (r.kind == Kind::Lower) {
            block(FOUR_CHAR_CODE("lsct"), 4, kGroupEnd);
        } else {
            // A group's upper record carries the group's blend key after the open or closed value,
            // which accounts for the 8 extra bytes calc_group_ed_size adds.
            UInt8 tail[8];
            WriteBigEndian32(tail, kResourceSignature);
            WriteBigEndian32(tail + 4, FOUR_CHAR_CODE("pass"));
            be32(kResourceSignature);
            be32(FOUR_CHAR_CODE("lsct"));
            be32(12);
            be32(r.open ? kGroupOpen : kGroupClosed);
            bytes(tail, 8);
        }
    } else {
        block(FOUR_CHAR_CODE("clbl"), 4, 0x01000000);
        block(FOUR_CHAR_CODE("infx"), 4, 0);
        block(FOUR_CHAR_CODE("knko"), 4, 0);
    }
    block(FOUR_CHAR_CODE("lspf"), 4, r.kind == Kind::Background ? 5 : 0);
    block(FOUR_CHAR_CODE("lclr"), 8, 0);
    block(FOUR_CHAR_CODE("fxrp"), 16, 0);
}

// Writes one row of n bytes, plain or run-length coded. A coded row's length goes to the given
// table or otherwise to store_; false means that coding or storing the length failed, not that the
// stream did.
bool Writer::row_out(const UInt8* row, long n, long index, long channel, long y,
                     std::vector<UInt16>* table) {
    if (raw_) {
        bytes(row, size_t(n));
        return true;
    }
    long length = 0;
    if (!CompressRLE(row, coded_.data(), n, &length)) return false;
    bytes(coded_.data(), size_t(length));
    if (table) {
        (*table)[size_t(y)] = UInt16(length);
        return true;
    }
    return store_.SetLayerCacheValue(index, channel, y, UInt16(length));
}

// Writes the pixels of one record, channel after channel, in the order record listed them. The
// file is planar and only one row is buffered, so each row is rendered again for every colour and
// transparency channel.
bool Writer::channel_data(const Record& r, long index) {
    if (r.kind == Kind::Lower || r.kind == Kind::Upper) {
        // Four channels of a bare two-byte compression code, matching the length 2 that record
        // declared for each.
        zeros(8);
        return true;
    }
    const long channels = r.channels();
    const long rows = r.height(), width = r.width();
    if (!raw_ && !store_.InitLayer(index, UInt16(channels), UInt16(std::max<long>(rows, 0))))
        return false;
    picture* p = r.pixels;
    // Bounds are in document coordinates while rows are fetched in the picture's own, so the
    // picture's origin is subtracted. The canvas starts at 0.
    const short row0 = r.kind == Kind::Background ? 0 : short(r.bounds.top - p->origin_v);
    const short col0 = r.kind == Kind::Background ? 0 : short(r.bounds.left - p->origin_h);
    for (long c = 0; c < channels; ++c) {
        const bool mask = c == 4;
        const Rect m = r.mask_rect();
        const long h = mask ? long(m.bottom) - m.top : rows;
        const long w = mask ? long(m.right) - m.left : width;
        be16(raw_ ? 0 : 1);
        if (!raw_) {
            const UInt16 table_rows = UInt16(std::max<long>(h, 0));
            // Called directly after the compression code, where the format places the channel's
            // table of row lengths. That table, two bytes per row, belongs to the channel's length
            // and is added next.
            if (!store_.InitChannel(index, c, &table_rows, false)) return false;
            store_.AddToLayerEntry(index, c, SInt32(2 * table_rows));
        }
        for (long y = 0; y < h; ++y) {
            if (mask) {
                RIP_pb_get_mask_packed(r.mask->pixels, short(y), 0, short(w), plane_.data(), false);
            } else {
                pb_get_layer_rendered(doc_, p, short(row0 + y), col0, short(w), pixels_.data());
                const int shift = c == 0 ? 16 : c == 1 ? 8 : c == 2 ? 0 : 24;
                for (long x = 0; x < w; ++x) {
                    const UInt8 v = UInt8(pixels_[size_t(x)] >> shift);
                    // The file wants 255 for opaque. Coverage already has that sense; transparency
                    // is inverted, so a top byte of 0 becomes 255 and 48 becomes 207.
                    plane_[size_t(x)] = c != 3       ? v
                                        : r.covers   ? 255
                                        : r.coverage ? v
                                                     : UInt8(255 - v);
                }
            }
            if (!row_out(plane_.data(), w, index, c, y, nullptr)) return false;
        }
    }
    return true;
}

// Writes the flattened picture: red, green and blue of the whole document, then the saved user
// masks as further planes. Returns false if memory or coding fails; a failed stream merely ends
// the loop and is caught by run's last check.
bool Writer::composite() {
    const long height = doc_->height, width = doc_->width;
    const size_t planes = 3 + channels_.size();
    be16(raw_ ? 0 : 1);
    FormatProgress progress(kPSDStrings, kWritingTitle);
    composite_start();
    std::vector<UInt16> tables;
    long tables_at = 0;
    if (!raw_) {
        if (!allocate(tables, planes * size_t(height))) return false;
        tables_at = pos();
        // All row lengths precede the first coded row, so their space is filled with zeros and
        // rewritten at the end. With 4 planes of 100 rows that is 400 entries or 800 bytes. The
        // output stream must therefore be seekable.
        zeros(tables.size() * 2);
    }
    const long total = height * long(planes);
    for (size_t c = 0; c < planes && out_; ++c) {
        std::vector<UInt16> table;
        for (long y = 0; y < height; ++y) {
            if (c < 3) {
                pb_get_composited(doc_, short(y), 0, short(width), pixels_.data(), false, false,
                                  false);
                const int shift = c == 0 ? 16 : c == 1 ? 8 : 0;
                for (long x = 0; x < width; ++x) plane_[size_t(x)] = UInt8(pixels_[size_t(x)] >> shift);
            } else {
                RIP_pb_get_mask_packed(channels_[c - 3]->pixels, short(y), 0, short(width),
                                       plane_.data(), false);
            }
            if (raw_) {
                bytes(plane_.data(), size_t(width));
            } else {
                long length = 0;
                if (!CompressRLE(plane_.data(), coded_.data(), width, &length)) return false;
                bytes(coded_.data(), size_t(length));
                // Entries run plane by plane: with 100 rows, row 5 of plane 2 is entry 205.
                tables[c * size_t(height) + size_t(y)] = UInt16(length);
            }
            progress.step(long(c) * height + y, total);
        }
    }
    if (!raw_) {
        std::vector<UInt8> be(tables.size() * 2);
        for (size_t i = 0; i < tables.size(); ++i) WriteBigEndian16(be.data() + 2 * i, tables[i]);
        const std::streampos end = out_.tellp();
        out_.seekp(tables_at);
        bytes(be.data(), be.size());
        // Returns to the end of the image, so that later writes do not land in its data.
        out_.seekp(end);
    }
    return true;
}

short Writer::run() {
    if (save_alpha_) channels_ = channels_of(doc_);
    if (channels_.size() > size_t(kMaxUserMasks)) channels_.resize(size_t(kMaxUserMasks));
    if (doc_->guide_info) {
        vertical_ = guides_of(doc_->guide_info->vertical);
        horizontal_ = guides_of(doc_->guide_info->horizontal);
    }
    if (CMDocument* cm = doc_->getCMDoc(); cm && cm->embedProfile()) {
        // The first call, without a buffer, asks for the size. The profile is kept only if the
        // second call delivers exactly that many bytes; otherwise the file goes without one.
        const unsigned long size = cm->getProfileContent(nullptr, 0);
        if (size > 0 && allocate(profile_, size_t(size) + 1) &&
            cm->getProfileContent(profile_.data(), size) == size)
            profile_.resize(size_t(size));
        else
            profile_.clear();
    }
    paths_written(&doc_->friskets, paths_);
    if (paths_.size() > size_t(kMostPaths)) {
        paths_.resize(size_t(kMostPaths));
        if (svc().stop_alert) svc().stop_alert(kPSDTooManyPathsAlert);
    }
    // Lives until run returns, so text rasters remain available to channel_data.
    Records made;
    records_of(doc_, made);
    const std::vector<Record>& records = made.list;
    long widest = doc_->width;
    for (const Record& r : records) {
        widest = std::max(widest, r.width());
        widest = std::max<long>(widest, long(r.mask_rect().right) - r.mask_rect().left);
    }
    // The row buffers are obtained before the header is written, so a lack of memory here leaves
    // the stream untouched.
    if (!allocate(pixels_, size_t(widest) + 16) || !allocate(plane_, size_t(widest) + 16) ||
        !allocate(coded_, packbits_room(size_t(widest)) + 16)) {
        format_alert(kFormatMemoryAlert);
        return 1;
    }

    UInt8 head[kHeaderBytes];
    Header h;
    h.channels = UInt16(3 + channels_.size());
    h.rows = UInt32(doc_->height);
    h.columns = UInt32(doc_->width);
    put_header(head, h);
    bytes(head, sizeof head);
    be32(0);
    // The length goes out before its contents and includes the paths written by the loop below.
    be32(UInt32(resources_size()));
    resources();
    UInt16 id = kFirstPathResource;
    for (frisket* f : paths_) {
        const long records_n = path_records(f);
        // Keeps the resource's byte length, 26 times the record count, within 0xFFFFFFF.
        if (records_n > 0xFFFFFFF / 26) {
            format_alert(kPSDPathFailedAlert);
            return 1;
        }
        be32(kResourceSignature);
        be16(id++);
        unsigned char name[66];
        path_name(f, name);
        bytes(name, size_t(name_field(name)));
        be32(UInt32(26 * records_n));
        subpath(f);
        pad_even();
        if (!out_) {
            // Lengths already written would not match what follows.
            if (svc().stop_alert) svc().stop_alert(kPSDPathFailedAlert);
            return 1;
        }
    }

    const PSDSectionSizes sizes = sizes_of(records);
    // The file counts its records in a signed 16-bit field.
    if (records.size() > 0x7FFF) {
        format_alert(kFormatMemoryAlert);
        return 1;
    }
    // A document with nothing above its canvas gets an empty layer section; the composite alone
    // carries the picture.
    if (records.size() < 2) {
        be32(0);
    } else {
        long section_start = 0;
        if (raw_) {
            // Both lengths are final here, because uncompressed data has a size known from its
            // dimensions.
            be32(sizes.section);
            section_start = pos();
            be32(sizes.layer_info);
        } else {
            if (!store_.Init(UInt16(records.size()), &out_)) {
                format_alert(kFormatMemoryAlert);
                return 1;
            }
            // Entries for the section length and the layer info length begin at 0 and receive
            // their values after the layer data. section_start is taken between them, since the
            // section length does not count its own field.
            store_.AddToMiscEntry(0);
            section_start = pos();
            store_.AddToRlsEntry(0);
        }
        be16(UInt32(records.size()));
        // The record pass and the pixel pass must step through the layers alike, as store_
        // collects each channel's length under the same layer index in both. The first layer needs
        // no NextLayer, whereas record calls NextChannel for its first channel too.
        store_.CurLayerReset();
        for (size_t i = 0; i < records.size(); ++i) {
            if (i > 0) store_.NextLayer();
            record(records[i], store_.CurLayer());
        }
        store_.CurLayerReset();
        for (size_t i = 0; i < records.size(); ++i) {
            if (i > 0) store_.NextLayer();
            if (!channel_data(records[i], store_.CurLayer())) {
                format_alert(kFormatMemoryAlert);
                return 1;
            }
        }
        pad_even();
        // The global layer mask section, empty. It counts towards the section length but not
        // towards layer info.
        be32(0);
        if (!raw_) {
            // The section measured from just after its own length field. Subtracting 8 removes the
            // layer info length field and the global mask length, as in sizes_of.
            const SInt32 section = SInt32(pos() - section_start);
            store_.AddToMiscEntry(section);
            store_.AddToRlsEntry(section - 8);
        }
    }
    if (!composite()) {
        format_alert(kFormatMemoryAlert);
        return 1;
    }
    // Completing the stored lengths waits until all data is out, and applies only where Init was
    // called: compressed files with more than the background.
    if (!raw_ && records.size() >= 2 && !store_.Store()) {
        format_alert(kFormatMemoryAlert);
        return 1;
    }
    // Flushing first brings buffered write errors to light. The stream keeps its failed state, so
    // this also catches errors from earlier sections.
    out_.flush();
    if (!out_) {
        format_alert(kFormatWriteFailedAlert);
        return 1;
    }
    return 0;
}

}  // namespace

// The constant covers the mask length, blending ranges, smallest name field and fixed blocks that
// record writes. A name of 5 bytes and 5 units without a mask gives 212 + 4 + 12 = 228.
long calc_ed_size(long name_bytes, long units, bool mask) {
    return 212 + (mask ? 20 : 0) + 4 * (name_bytes / 4) + luni_payload(units);
}

// A group has one section block where a layer has the three blocks clbl, infx and knko, so it is
// 32 bytes smaller; the upper record adds 8.
long calc_group_ed_size(long name_bytes, long units, bool upper) {
    return 180 + (upper ? 8 : 0) + 4 * (name_bytes / 4) + luni_payload(units);
}

// Fixed fields take 34 bytes and each channel 8: 6 in the record and 2 for its compression code. A
// 10 by 10 layer with 4 channels and 228 extra bytes takes 34 + 32 + 228 + 400 = 694. Without a
// mask the last product is 0.
long calc_layer_size(long channels, long extra, long width, long height, long mask_width,
                     long mask_height) {
    return 34 + 8 * channels + extra + 4 * width * height + mask_width * mask_height;
}

// The same layout with three channels: 34 + 3 * 8 = 58.
long calc_bg_size(long width, long height, long extra) { return 58 + 3 * width * height + extra; }

// Gives the sizes of the uncompressed form without writing anything. It builds the full record
// list, so texts are rasterized here too and their layers disposed of on return.
PSDSectionSizes psd_section_sizes(canvas* doc) {
    Records records;
    records_of(doc, records);
    return sizes_of(records.list);
}

// Returns 0 on success and 1 on failure, after an alert. An empty canvas is refused before any
// byte is written.
short write_PhotoShop(std::ostream& out, canvas* doc, bool save_alpha, bool raw) {
    if (!doc || doc->width < 1 || doc->height < 1 || !doc->pd.valid()) {
        format_alert(kFormatEmptyAlert);
        return 1;
    }
    return Writer(out, doc, save_alpha, raw).run();
}

// Returns 0 when the file is complete, 1 on failure, and 3 when the answer to the unrendered paths
// alert is 2, in which case no output has been opened.
short create_PhotoShop(canvas* doc, short save_alpha, bool, bool) {
    if (svc().set_cursor) svc().set_cursor(4);
    if (!doc) return 1;
    // Paths that the drawing mode relies on but that are not in the selection are not saved
    // as a selection.
    const bool draw_mode = doc->selection_flags[kSelDrawModeOn] || doc->selection_flags[kSelDrawModeInside];
    if (draw_mode && doc->friskets.next && !emptyqueue(&doc->friskets) &&
        !are_rendered_friskets(doc) && svc().caution_alert &&
        svc().caution_alert(kPSDUnrenderedPathsAlert) == 2)
        return 3;
    // Used only for the size passed to hsave_open, an estimate from the uncompressed planes plus
    // 2048 bytes; the actual file may differ.
    const long planes = save_alpha ? 4 : 3;
    std::unique_ptr<OutputFileStream> out(hsave_open(
        doc, long(doc->height) * doc->width * planes + 2048, kSignature, kImageCreator));
    if (!out) return 1;
    const short result = write_PhotoShop(*out, doc, save_alpha != 0, doc->save_option != 0);
    if (result != 0) return result;
    // Reached only after a successful write; a failure in finishing the file is still reported as
    // 1.
    return finish_output(*out) ? 0 : 1;
}
