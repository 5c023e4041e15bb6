/*
 * Turns a document's settings into the tagged records of a native file and back again.
 * write_resources puts them into a block one by one and read_resources restores them in turn,
 * while the flags and the colour profile have readers of their own. Packing lays each field at a
 * fixed offset; records with a swap routine pass through it after packing and again before
 * unpacking, so both directions must list the same offsets. The types of records that could not be
 * used collect in g_damaged, which the readers share. The layer packers at the end touch no
 * document and work only on a buffer the caller has sized to the record.
 */
#include "fileio/native/DocumentRecords.h"

#include "document/canvas/Guides.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "color/management/CMDocument.h"
#include "color/management/CMOpening.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/PathsToShapes.h"
#include "fileio/native/RiffCodec.h"
#include "fileio/native/Thumbnails.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/cf/CFString.h"
#include "platform/core/MacMemory.h"
#include "platform/core/UTF8.h"

const unsigned char kPreviewName[] = "\x07Preview";
// The length byte stands in a literal of its own because a hex escape takes in every hex digit
// that follows: "\x09Composite" would read the C as part of the number. Names starting with A or F
// need the same split; those starting with P or N do not.
const unsigned char kCompositeName[] =
    "\x09"
    "Composite";
const unsigned char kPaperColorName[] = "\x0BPaper Color";
const unsigned char kPaperTextureName[] = "\x0DPaper Texture";
const unsigned char kAnnotationsName[] =
    "\x0B"
    "Annotations";
const unsigned char kNoteTextName[] = "\x09Note Text";
const unsigned char kFrisketsName[] =
    "\x08"
    "Friskets";

namespace {

// The alert of an allocation that failed.
constexpr short kMemoryAlert = 11;

using Bytes = std::vector<UInt8>;

// Emptied at the start of each read_resources. read_document_flags only appends, so its entry
// survives only if read_resources does not run after it.
std::vector<OSType> g_damaged;

// Memory order: the start-up's flippers turn these fields big-endian on their way to the file.
void put_n16(UInt8* p, UInt16 v) { std::memcpy(p, &v, 2); }
void put_n32(UInt8* p, UInt32 v) { std::memcpy(p, &v, 4); }
UInt16 get_n16(const UInt8* p) {
    UInt16 v;
    std::memcpy(&v, p, 2);
    return v;
}
UInt32 get_n32(const UInt8* p) {
    UInt32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The records converted here: every field is laid down little-endian, the swap routines then
// turn the big-endian ones.
void put_le(UInt8* p, UInt64 v, int n) {
    for (int i = 0; i < n; ++i) p[i] = UInt8(v >> (8 * i));
}
UInt64 get_le(const UInt8* p, int n) {
    UInt64 v = 0;
    // The cast to 64 bits has to come before the shift: a UInt8 is promoted to int, which cannot
    // be shifted by the 32 to 56 bits the upper half of a double needs.
    for (int i = 0; i < n; ++i) v |= UInt64(p[i]) << (8 * i);
    return v;
}
void put_le_double(UInt8* p, double d) {
    UInt64 v;
    // The bits travel through an integer, so the eight bytes come out in the same order on any
    // machine.
    std::memcpy(&v, &d, 8);
    put_le(p, v, 8);
}
double get_le_double(const UInt8* p) {
    const UInt64 v = get_le(p, 8);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
void put_n_float(UInt8* p, float f) { std::memcpy(p, &f, 4); }
float get_n_float(const UInt8* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

void rev(UInt8* p, UInt32 at, int n) { std::reverse(p + at, p + at + n); }
void rev_all(UInt8* p, std::initializer_list<UInt32> at, int n) {
    for (UInt32 a : at) rev(p, a, n);
}

void damaged(OSType type) { g_damaged.push_back(type); }

// The record's data in memory order; found tells an absent record from an empty one.
Bytes get_record(RIFF_IO_Block* b, OSType type, bool& found, long* position = nullptr) {
    // The handle is this function's to dispose of; callers get a copy of the bytes. An absent
    // record and an empty one both give an empty vector, so callers test found before reporting
    // damage.
    Handle h = ri_GetResource(b, type, 0, nullptr, position);
    found = h != nullptr;
    Bytes out;
    if (h) {
        out.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
        DisposeHandle(h);
    }
    return out;
}

void add(RIFF_IO_Block* b, const Bytes& data, OSType type, const unsigned char* name = nullptr) {
    ro_AddResource(b, data.data(), long(data.size()), type, 0, name);
}

// Every field of this record is in the swap list, so it ends up wholly big-endian: words[0] = 1 is
// laid down as 01 00 00 00 and leaves as 00 00 00 01.
Bytes pack_golden_grid(const RIFF_Golden_Grid& g) {
    Bytes r(kGoldenGridRecordSize, 0);
    put_le(&r[0], UInt32(g.words[0]), 4);
    put_le(&r[4], UInt32(g.words[1]), 4);
    put_le_double(&r[8], g.reals[0]);
    put_le_double(&r[16], g.reals[1]);
    for (int i = 0; i < 6; ++i) put_le(&r[24 + 4 * i], UInt32(g.values[i]), 4);
    put_le_double(&r[48], g.positions[0]);
    put_le_double(&r[56], g.positions[1]);
    put_le(&r[64], UInt16(g.shorts[0]), 2);
    put_le(&r[66], UInt16(g.shorts[1]), 2);
    swap_golden_grid_param(r.data());
    return r;
}

// The record is taken by value because the swap works in place. The caller must have checked its
// length, since the offsets are read without a test.
RIFF_Golden_Grid unpack_golden_grid(Bytes r) {
    swap_golden_grid_param(r.data());
    RIFF_Golden_Grid g;
    g.words[0] = SInt32(get_le(&r[0], 4));
    g.words[1] = SInt32(get_le(&r[4], 4));
    g.reals[0] = get_le_double(&r[8]);
    g.reals[1] = get_le_double(&r[16]);
    for (int i = 0; i < 6; ++i) g.values[i] = SInt32(get_le(&r[24 + 4 * i], 4));
    g.positions[0] = get_le_double(&r[48]);
    g.positions[1] = get_le_double(&r[56]);
    g.shorts[0] = SInt16(get_le(&r[64], 2));
    g.shorts[1] = SInt16(get_le(&r[66], 2));
    return g;
}

// host_word at 12 and the five measures at 16 to 55 are not in the swap list and stay
// little-endian, while the fields around them are turned big-endian. A field added here needs a
// decision on which group it joins.
Bytes pack_layout_grid(const RIFF_Layout_Grid& g) {
    Bytes r(kLayoutGridRecordSize, 0);
    put_le(&r[0], UInt32(g.word), 4);
    put_le(&r[4], UInt16(g.shorts[0]), 2);
    put_le(&r[6], UInt16(g.shorts[1]), 2);
    put_le(&r[8], UInt32(g.colour), 4);
    put_le(&r[12], UInt32(g.host_word), 4);
    for (int i = 0; i < 5; ++i) put_le_double(&r[16 + 8 * i], g.measures[i]);
    for (int i = 0; i < 4; ++i) put_le(&r[56 + 4 * i], UInt32(g.values[i]), 4);
    put_le(&r[72], UInt16(g.flag), 2);
    swap_layout_grid_param(r.data());
    return r;
}

RIFF_Layout_Grid unpack_layout_grid(Bytes r) {
    swap_layout_grid_param(r.data());
    RIFF_Layout_Grid g;
    g.word = SInt32(get_le(&r[0], 4));
    g.shorts[0] = SInt16(get_le(&r[4], 2));
    g.shorts[1] = SInt16(get_le(&r[6], 2));
    g.colour = SInt32(get_le(&r[8], 4));
    g.host_word = SInt32(get_le(&r[12], 4));
    for (int i = 0; i < 5; ++i) g.measures[i] = get_le_double(&r[16 + 8 * i]);
    for (int i = 0; i < 4; ++i) g.values[i] = SInt32(get_le(&r[56 + 4 * i], 4));
    g.flag = SInt16(get_le(&r[72], 2));
    return g;
}

// A visible, colour-managed document gets no record at all, and the reader then leaves its flags
// alone. A document without a CMDocument counts as unmanaged; hidden and unmanaged together give
// 0x05.
void write_flags(canvas* doc, RIFF_IO_Block* b) {
    const CMDocument* cm = doc->getCMDoc();
    const bool unmanaged = !cm || cm->doNotColorManage();
    if (!doc->IsHidden() && !unmanaged) return;
    Bytes r(kFlagsRecordSize, 0);
    if (doc->IsHidden()) r[0] |= 0x01;
    // Only an unmanaged document sets the bit: it is read back as "do not colour manage", and a
    // managed document that merely does not embed its profile must stay managed.
    if (unmanaged) r[0] |= 0x04;
    add(b, r, FOUR_CHAR_CODE("CFLG"));
}

}  // namespace

void store_pascal_text(const TKVStringUTF8& text, UInt8* out, size_t capacity) {
    if (!out || capacity == 0) return;
    std::memset(out, 0, capacity);
    const std::string s = text;
    const UInt8* p = reinterpret_cast<const UInt8*>(s.data());
    // One byte of the field goes to the length, and that byte can count no further than 255. A
    // 64-byte field thus holds 63 bytes of text and a 256-byte field 255.
    const size_t limit = std::min<size_t>({s.size(), capacity - 1, 255});
    // Backing up to a boundary keeps a character from being split: 62 ASCII letters and a two-byte
    // character make 64 bytes, the limit of 63 falls inside the last one, and 62 are stored.
    const size_t n = UTF8BoundaryAtOrBelow(p, s.size(), limit);
    out[0] = UInt8(n);
    std::memcpy(out + 1, p, n);
}

TKVStringUTF8 read_pascal_text(const UInt8* in, size_t capacity) {
    if (!in || capacity == 0) return TKVStringUTF8();
    // The stored length is not taken at its word: a length byte of 200 in a 64-byte field reads 63
    // bytes, so the read stays inside the field.
    const size_t n = std::min<size_t>(in[0], capacity - 1);
    CFStringRef s =
        CFStringCreateWithBytes(nullptr, in + 1, CFIndex(n), kCFStringEncodingUTF8, false);
    // The UTF-8 attempt returns null for malformed bytes, which is what selects Mac Roman. The
    // order matters, because Mac Roman gives a character to every byte value and would accept
    // UTF-8 text as the wrong letters.
    if (!s)
        s = CFStringCreateWithBytes(nullptr, in + 1, CFIndex(n), kCFStringEncodingMacRoman, false);
    TKVStringUTF8 out;
    if (s) {
        out.FromCFStringRef(s);
        CFRelease(s);
    }
    return out;
}

void swap_golden_grid_param(UInt8* r) {
    rev_all(r, {0, 4, 24, 28, 32, 36, 40, 44}, 4);
    rev_all(r, {8, 16, 48, 56}, 8);
    rev_all(r, {64, 66}, 2);
}

void swap_layout_grid_param(UInt8* r) {
    rev_all(r, {0, 8, 56, 60, 64, 68}, 4);
    rev_all(r, {4, 6, 72}, 2);
}

// Only these six four-byte fields near the end are reversed; the rest of the record goes to the
// file just as it lies in memory.
void swap_autopainting_settings_param(UInt8* r) {
    rev_all(r, {11772, 11780, 11788, 11796, 11800, 11804}, 4);
}

// Two shorts and seven four-byte fields fill the light exactly: 4 + 7 × 4 = 32 bytes, the stride
// its caller steps by.
void swap_illuminant(UInt8* light) {
    rev_all(light, {0, 2}, 2);
    for (UInt32 i = 0; i < 7; ++i) rev(light, 4 + 4 * i, 4);
}

// The twenty lights start at byte 6 and take 20 × 32 = 640 bytes, so the fields after them begin
// at 646. Bytes 672 to 675 and those from 678 on are left as they are.
void swap_packed_emap_impasto(UInt8* r) {
    rev_all(r, {0, 2, 4}, 2);
    for (UInt32 i = 0; i < 20; ++i) swap_illuminant(r + 6 + kImpastoLightSize * i);
    rev_all(r, {646, 650, 654, 658, 662}, 4);
    rev_all(r, {666, 668, 670, 676}, 2);
}

// The eight floats fill bytes 0 to 31. Bytes 38, 39 and 50 to 52 are single-byte fields with no
// order to change, which is why the lists step over them.
void convert_v9_LIPR_to_v10(UInt8* r) {
    for (UInt32 i = 0; i < 8; ++i) {
        float f;
        std::memcpy(&f, r + 4 * i, 4);
        f = float_swap(f);
        std::memcpy(r + 4 * i, &f, 4);
    }
    rev_all(r, {32, 34, 36, 44, 46, 48}, 2);
    rev(r, 40, 4);
}

float float_swap(float value) {
    UInt8 b[4];
    std::memcpy(b, &value, 4);
    std::reverse(b, b + 4);
    std::memcpy(&value, b, 4);
    return value;
}

// The colour is left in memory order, as the 'PCOL' reader expects it. The caller disposes of the
// handle.
Handle save_background_color(canvas* doc) {
    if (!doc) return nullptr;
    Handle h = NewHandle(4);
    if (h) put_n32(reinterpret_cast<UInt8*>(*h), doc->paper_color);
    return h;
}

Handle save_embedded_profile(canvas* doc) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm || !cm->embedProfile()) return nullptr;
    // The first call, with no buffer, only asks for the size. The second must deliver exactly that
    // many bytes, or the handle is dropped and no profile is saved rather than a partial one.
    const unsigned long size = cm->getProfileContent(nullptr, 0);
    if (size == 0) return nullptr;
    Handle h = NewHandle(Size(size));
    if (!h) return nullptr;
    if (cm->getProfileContent(reinterpret_cast<unsigned char*>(*h), size) != size) {
        DisposeHandle(h);
        return nullptr;
    }
    return h;
}

// Handles made for this save are disposed of once they are added. The paths come last, so when
// they fail and 1 is returned, the records before them are already in the block.
short write_resources(canvas* doc, RIFF_IO_Block* b, bool with_previews) {
    if (!doc || !b) return 0;
    if (with_previews) {
        if (Handle thumbnail = createThumbnail(doc)) {
            ro_AddResource(b, thumbnail, FOUR_CHAR_CODE("RETP"), 0, kPreviewName);
            DisposeHandle(thumbnail);
        }
        mystringbuf jpeg;
        if (createJPEGPreview(doc, jpeg))
            ro_AddResource(b, jpeg.buffer(), jpeg.size(), FOUR_CHAR_CODE("TJPG"), 0,
                           kCompositeName);
    }
    if (Handle colour = save_background_color(doc)) {
        ro_AddResource(b, colour, FOUR_CHAR_CODE("PCOL"), 0, kPaperColorName);
        DisposeHandle(colour);
    }
    // This handle comes from the document and is not disposed of here, unlike the ones made for
    // the save.
    if (Handle texture = doc->getPaperTexture())
        ro_AddResource(b, texture, FOUR_CHAR_CODE("FSPG"), 0, kPaperTextureName);
    if (!doc->annotations.empty())
        add(b, pack_annotations(doc->annotations), FOUR_CHAR_CODE("ANNO"), kAnnotationsName);
    if (doc->note.Length() > 0) {
        Bytes note(kNoteRecordSize, 0);
        store_pascal_text(doc->note, note.data(), note.size());
        add(b, note, FOUR_CHAR_CODE("NOTE"), kNoteTextName);
    }

    // Written with every save, even when wrap-around is off. It has no swap routine, so its fields
    // stay little-endian; they end at byte 10 and the last two bytes remain zero.
    Bytes wrap(kWrapRecordSize, 0);
    put_le(&wrap[0], doc->wrap_around, 2);
    put_le(&wrap[2], UInt16(doc->wrap_mode), 2);
    for (int i = 0; i < 3; ++i) put_le(&wrap[4 + 2 * i], UInt16(doc->wrap_values[i]), 2);
    add(b, wrap, FOUR_CHAR_CODE("WRAP"));
    // The mosaic goes with every save that can write it, tiles or none.
    if (document_services().pack_mosaic_tiles) {
        if (Handle mosaic = document_services().pack_mosaic_tiles(doc)) {
            ro_AddResource(b, mosaic, FOUR_CHAR_CODE("MOSA"), 0, nullptr);
            DisposeHandle(mosaic);
        }
    }
    if (doc->ruler_info) add(b, pack_ruler_guide_prefs(doc), FOUR_CHAR_CODE("RULR"));
    if (doc->guide_info) add(b, pack_guides(doc), FOUR_CHAR_CODE("GUID"));

    // The lighting as it is now; a document that never had one keeps what its file gave.
    if (doc->impasto_map) {
        packed_emap_impasto packed;
        doc->impasto_map->pack_emap_impasto(&packed);
        // Refreshing the kept copy first lets one path below write both cases: lighting that is
        // live now and lighting that was only carried over from a file.
        doc->kept_impasto_lighting.assign(packed.bytes, packed.bytes + sizeof packed.bytes);
    }
    if (doc->kept_impasto_lighting.size() == size_t(kImpastoRecordSize)) {
        // The swap is done on a copy because the document keeps its lighting in memory order;
        // swapping the original would make the next save write it reversed.
        Bytes r = doc->kept_impasto_lighting;
        swap_packed_emap_impasto(r.data());
        add(b, r, FOUR_CHAR_CODE("EIMP"));
    }
    RIFF_Golden_Grid golden;
    if (doc->SaveGoldenGridSettings(&golden))
        add(b, pack_golden_grid(golden), FOUR_CHAR_CODE("GGIO"));
    // This runs before the size test below, so that the record is written from whatever the
    // settings are after the call. Only the main buffer is asked; other documents write the
    // settings they already hold.
    if (doc == canvas::main_buffer && document_services().store_auto_painting)
        document_services().store_auto_painting(doc);
    if (doc->autopainting_settings.size() == size_t(kAutoPaintingRecordSize)) {
        Bytes r = doc->autopainting_settings;
        swap_autopainting_settings_param(r.data());
        add(b, r, FOUR_CHAR_CODE("APST"));
    }
    RIFF_Layout_Grid layout;
    if (doc->SaveLayoutGridSettings(&layout))
        add(b, pack_layout_grid(layout), FOUR_CHAR_CODE("LGIO"));
    if (Handle profile = save_embedded_profile(doc)) {
        ro_AddResource(b, profile, FOUR_CHAR_CODE("PRFL"), 0, nullptr);
        DisposeHandle(profile);
    }
    write_flags(doc, b);
    // The document's own paths, those drawn on the canvas.
    if (doc->friskets.next && !emptyqueue(&doc->friskets)) {
        Handle paths = pack_frisket_queue(&doc->friskets, 0, true);
        if (!paths) return 1;
        ro_AddResource(b, paths, FOUR_CHAR_CODE("FSKT"), 0, kFrisketsName);
        DisposeHandle(paths);
    }
    return 0;
}

// Records are looked up by type, so their order in the block does not matter here. Most missing or
// unusable records leave a default or the document's present value, and reading goes on. The
// result says nothing about damage: it is false only when the paths question is cancelled, and
// true even without a document.
bool read_resources(canvas* doc, RIFF_IO_Block* b, bool skip, bool ask, bool reuse) {
    g_damaged.clear();
    if (!doc) return true;
    // White is set before the block is tested, so it also stands when there is no block, no 'PCOL'
    // record, or one shorter than four bytes.
    doc->paper_color = 0xFFFFFFFFu;
    if (!b) return true;
    bool found = false;

    Bytes r = get_record(b, FOUR_CHAR_CODE("PCOL"), found);
    if (found && r.size() >= 4)
        doc->paper_color = get_n32(r.data());
    else if (found)
        damaged(FOUR_CHAR_CODE("PCOL"));
    r = get_record(b, FOUR_CHAR_CODE("FSPG"), found);
    if (found && r.size() >= size_t(kPaperTextureFixedSize)) {
        Handle texture = NewHandle(Size(r.size()));
        if (texture) std::memcpy(*texture, r.data(), r.size());
        // The new handle is passed on and not disposed of here. When memory for it ran out, null
        // is passed, the same as for a file without a texture.
        doc->setPaperTexture(texture);
    } else {
        if (found) damaged(FOUR_CHAR_CODE("FSPG"));
        doc->setPaperTexture(nullptr);
    }

    if (!skip) {
        // The file is the paths' only source: those the document had go.
        if (!doc->friskets.next) initqueue(&doc->friskets);
        free_frisket_queue(&doc->friskets);
        r = get_record(b, FOUR_CHAR_CODE("FSKT"), found);
        // A block that does not unpack is treated from here on as absent: the question about paths
        // is not asked, and the selection is reset if the queue is empty.
        if (found && !unpack_frisket_block(&doc->friskets,
                                           reinterpret_cast<const char*>(r.data()),
                                           long(r.size()), false, nullptr)) {
            damaged(FOUR_CHAR_CODE("FSKT"));
            found = false;
        }
        // Asked, the stored paths become outline shapes or go.
        short answer = -1;
        // An answer of −1 means that nothing was asked and the paths stay as paths. 0 drops them,
        // 1 turns them into shapes first, and 2 cancels the reading.
        if (found && ask && !emptyqueue(&doc->friskets)) {
            answer = convert_paths_answer(reuse);
            // A path that could not become a shape goes with the rest: the painter is told.
            if (answer == 1 && !convert_frisket_q_to_shapes(&doc->friskets, doc) &&
                document_services().stop_alert)
                document_services().stop_alert(kMemoryAlert);
            // Any answer given empties the queue, including 1, where the shapes have been made by
            // now. A cancel therefore returns without paths, and with the records below still
            // unread.
            if (answer >= 0) free_frisket_queue(&doc->friskets);
            if (answer == 2) return false;
        }
        // With no paths left, the selection becomes the whole document and its flags are cleared.
        // A stored record that was read unasked but held no paths does not come here and leaves
        // the selection alone.
        if ((!found || answer >= 0) && emptyqueue(&doc->friskets)) {
            doc->selection_rect = Rect{0, 0, doc->height, doc->width};
            std::fill(std::begin(doc->selection_flags), std::end(doc->selection_flags), UInt8(0));
        }
    }

    // Whole records only: a remainder is left unread.
    doc->annotations.clear();
    r = get_record(b, FOUR_CHAR_CODE("ANNO"), found);
    if (found) unpack_annotations(doc->annotations, r.data(), r.size());
    r = get_record(b, FOUR_CHAR_CODE("NOTE"), found);
    if (found && !r.empty()) {
        // The text needs its length byte as well: in a five-byte record a length of 4 fits, while
        // 5 would run one byte past the end.
        if (r[0] >= r.size())
            damaged(FOUR_CHAR_CODE("NOTE"));
        else
            doc->note = read_pascal_text(r.data(), std::min<size_t>(r.size(), kNoteRecordSize));
    } else if (found) {
        damaged(FOUR_CHAR_CODE("NOTE"));
    }

    // The defaults go in first so that a missing or short record leaves wrap-around off instead of
    // keeping the document's earlier setting.
    doc->wrap_around = 0;
    doc->wrap_mode = 1;
    std::fill(std::begin(doc->wrap_values), std::end(doc->wrap_values), short(0));
    r = get_record(b, FOUR_CHAR_CODE("WRAP"), found);
    if (found && r.size() >= size_t(kWrapRecordSize)) {
        // Any nonzero value counts as on and is stored as 1; a stored 2 is written back as 1 by
        // the next save.
        doc->wrap_around = UInt8(get_le(&r[0], 2) != 0);
        doc->wrap_mode = SInt16(get_le(&r[2], 2));
        for (int i = 0; i < 3; ++i) doc->wrap_values[i] = SInt16(get_le(&r[4 + 2 * i], 2));
    } else if (found) {
        damaged(FOUR_CHAR_CODE("WRAP"));
    }

    if (!skip) {
        // The file's guides replace the document's; a record whose length is not a whole
        // number of guides gives none.
        free_guides(doc->guide_info);
        r = get_record(b, FOUR_CHAR_CODE("GUID"), found);
        if (found && !unpack_guides(doc, r.data(), r.size())) damaged(FOUR_CHAR_CODE("GUID"));
    }
    // The ruler settings are read even when skip is set; only the guides and the paths are held
    // back by it.
    r = get_record(b, FOUR_CHAR_CODE("RULR"), found);
    if (found && !unpack_ruler_guide_prefs(doc, r.data(), r.size())) damaged(FOUR_CHAR_CODE("RULR"));

    r = get_record(b, FOUR_CHAR_CODE("EIMP"), found);
    if (found && r.size() == size_t(kImpastoRecordSize)) {
        swap_packed_emap_impasto(r.data());
        // Kept in memory order, and kept whether or not a lighting can be made below, so that a
        // document opened without one still writes the record at its next save.
        doc->kept_impasto_lighting = r;
        // The document is lit as it was when saved.
        packed_emap_impasto packed;
        std::memcpy(packed.bytes, r.data(), sizeof packed.bytes);
        // A new lighting is made only where the document can free it again.
        if (!doc->impasto_map && document_services().destroy_impasto_map)
            doc->impasto_map = new (std::nothrow) emap_impasto;
        if (doc->impasto_map) {
            // The map is computed from the unpacked lighting, so the two calls cannot change
            // places.
            doc->impasto_map->unpack_emap_impasto(&packed);
            doc->impasto_map->compute_map();
            // A document saved with its lighting opens with its relief lit, whether or not it
            // was shown when saved; it needs its depth plane for that.
            if (document_services().create_impasto_db) document_services().create_impasto_db(doc);
            doc->impasto_on = 1;
        }
    } else if (found) {
        damaged(FOUR_CHAR_CODE("EIMP"));
    }

    r = get_record(b, FOUR_CHAR_CODE("GGIO"), found);
    // The length must match exactly, because the unpacking reads fixed offsets up to byte 67
    // without further tests.
    if (found && r.size() == size_t(kGoldenGridRecordSize)) {
        const RIFF_Golden_Grid g = unpack_golden_grid(r);
        doc->RestoreGoldenGridSettings(&g);
    } else if (found) {
        damaged(FOUR_CHAR_CODE("GGIO"));
    }
    r = get_record(b, FOUR_CHAR_CODE("APST"), found);
    if (found && r.size() == size_t(kAutoPaintingRecordSize)) {
        // Put into memory order before it is stored; write_resources swaps a copy back on the way
        // out.
        swap_autopainting_settings_param(r.data());
        doc->autopainting_settings = r;
    } else if (found) {
        damaged(FOUR_CHAR_CODE("APST"));
    }
    r = get_record(b, FOUR_CHAR_CODE("LGIO"), found);
    if (found && r.size() == size_t(kLayoutGridRecordSize)) {
        const RIFF_Layout_Grid g = unpack_layout_grid(r);
        doc->RestoreLayoutGridSettings(&g);
    } else if (found) {
        damaged(FOUR_CHAR_CODE("LGIO"));
    }

    long mosaic_position = 0;
    // Fetched directly instead of through get_record, since the unpacking service takes the handle
    // itself together with the position. It is disposed of here even when no service is installed.
    if (Handle mosaic = ri_GetResource(b, FOUR_CHAR_CODE("MOSA"), 0, nullptr, &mosaic_position)) {
        if (document_services().unpack_mosaic_tiles) document_services().unpack_mosaic_tiles(doc, mosaic, mosaic_position);
        DisposeHandle(mosaic);
    }
    return true;
}

void read_document_flags(canvas* doc, RIFF_IO_Block* b) {
    if (!doc || !b) return;
    bool found = false;
    const Bytes r = get_record(b, FOUR_CHAR_CODE("CFLG"), found);
    if (!found) return;
    if (r.size() < size_t(kFlagsRecordSize)) {
        damaged(FOUR_CHAR_CODE("CFLG"));
        return;
    }
    // The hidden flag is only ever set here, so a cleared bit does not show a document that is
    // already hidden. The colour management setting, in contrast, is assigned either way once a
    // record exists.
    if (r[0] & 0x01) doc->flags |= kCruiserHidden;
    if (CMDocument* cm = doc->getCMDoc()) cm->doNotColorManage((r[0] & 0x04) != 0);
}

void read_embedded_profile(canvas* doc, RIFF_IO_Block* b) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm || !b) return;
    bool found = false;
    const Bytes r = get_record(b, FOUR_CHAR_CODE("PRFL"), found);
    if (!found || r.empty()) return;
    cm->setProfileContent(r.data(), (unsigned long)r.size());
    // Marks the profile for embedding, which is what makes save_embedded_profile write it out
    // again at the next save.
    cm->embedProfile() = true;
}

bool take_embedded_profile(canvas* doc, const std::wstring& file) {
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm) return true;
    const std::vector<unsigned char> bytes = cm->profileBytes();
    // A document that carried no profile passes null with size 0. The bytes are held in a local
    // copy so that the pointer stays valid for the whole call.
    return loadingRGBProfile(*cm, bytes.empty() ? nullptr : bytes.data(), bytes.size(), file, true);
}

// The rectangle is in the order top, left, bottom, right. Bottom and right may equal the
// document's size: for 100 × 200, {0, 0, 100, 200} passes, but {10, 10, 10, 50} has no height and
// fails.
bool wet_rect_inside(const RIFF_Header& h, short height, short width) {
    const SInt16* r = h.wet_rect;
    if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) return true;
    return r[0] >= 0 && r[1] >= 0 && r[0] < r[2] && r[1] < r[3] && r[2] <= height && r[3] <= width;
}

const std::vector<OSType>& last_damaged_records() { return g_damaged; }

// The name field starts at 40 and its 64 bytes end the record at 104. Bytes 8 to 39 are not used
// here and are written as zero.
void pack_channel_settings(const RIFF_Channel_Settings& in, UInt8* r) {
    std::memset(r, 0, kChannelRecordSize);
    r[0] = in.polarity;
    r[1] = in.visible;
    put_n16(r + 2, in.opacity);
    put_n32(r + 4, in.colour);
    store_pascal_text(TKVStringUTF8(in.name), r + 40, 64);
}

void unpack_channel_settings(const UInt8* r, RIFF_Channel_Settings& out) {
    out.polarity = r[0];
    out.visible = r[1];
    out.opacity = get_n16(r + 2);
    out.colour = get_n32(r + 4);
    out.name = std::string(read_pascal_text(r + 40, 64));
}

// The name takes bytes 32 to 287, so the source offsets follow it at 288. Clearing the record
// first gives every offset not filled below a fixed value of zero.
void pack_layer_properties(const RIFF_Layer_Properties& in, UInt8* r) {
    std::memset(r, 0, kLayerPropertiesRecordSize);
    put_n32(r + 0, UInt32(in.feather));
    r[8] = in.selected;
    put_n16(r + 12, UInt16(in.composite_method));
    put_n16(r + 28, UInt16(in.nest_level));
    put_n16(r + 30, in.opacity);
    store_pascal_text(TKVStringUTF8(in.name), r + 32, 256);
    put_n32(r + 336, UInt32(in.flags));
    put_n16(r + 346, UInt16(in.composite_depth));
    // Every field an ordinary layer needs must be stored above this line, even those that lie
    // further on in the record, such as the flags at 336. A field added below it is lost for
    // layers that are not references.
    if (!in.reference) return;
    r[10] = in.reference;
    r[14] = in.reference_byte;
    put_n16(r + 18, UInt16(in.reference_count));
    // The source offsets stay in host order, which the file keeps little-endian.
    put_le(r + 288, UInt32(in.source_offset[0]), 4);
    put_le(r + 292, UInt32(in.source_offset[1]), 4);
    for (int i = 0; i < 8; ++i) put_n32(r + 296 + 4 * i, UInt32(in.transform[i]));
    put_n32(r + 328, UInt32(in.further[0]));
    put_n32(r + 332, UInt32(in.further[1]));
}

// The reference fields are read without testing reference; for an ordinary layer written by
// pack_layer_properties they come out as zero.
void unpack_layer_properties(const UInt8* r, RIFF_Layer_Properties& out) {
    out.feather = SInt32(get_n32(r + 0));
    out.selected = r[8];
    out.reference = r[10];
    out.composite_method = SInt16(get_n16(r + 12));
    out.reference_byte = r[14];
    out.reference_count = SInt16(get_n16(r + 18));
    out.nest_level = SInt16(get_n16(r + 28));
    out.opacity = get_n16(r + 30);
    out.name = std::string(read_pascal_text(r + 32, 256));
    out.source_offset[0] = SInt32(get_le(r + 288, 4));
    out.source_offset[1] = SInt32(get_le(r + 292, 4));
    for (int i = 0; i < 8; ++i) out.transform[i] = SInt32(get_n32(r + 296 + 4 * i));
    out.further[0] = SInt32(get_n32(r + 328));
    out.further[1] = SInt32(get_n32(r + 332));
    out.flags = SInt32(get_n32(r + 336));
    out.composite_depth = SInt16(get_n16(r + 346));
}

// Always writes the current 54-byte form. The fields end at byte 52, so the last byte stays zero.
void pack_liquid_ink(const liquid_ink_parameters& in, UInt8* r) {
    std::memset(r, 0, kLiquidInkRecordSize);
    for (int i = 0; i < 8; ++i) put_n_float(r + 4 * i, in.reals[i]);
    for (int i = 0; i < 3; ++i) put_n16(r + 32 + 2 * i, UInt16(in.shorts[i]));
    r[38] = in.bytes_38[0];
    r[39] = in.bytes_38[1];
    put_n32(r + 40, UInt32(in.word));
    for (int i = 0; i < 3; ++i) put_n16(r + 44 + 2 * i, UInt16(in.shorts_2[i]));
    r[50] = in.bytes_50[0];
    r[51] = in.bytes_50[1];
    r[52] = in.flag ? 1 : 0;
}

bool unpack_liquid_ink(const UInt8* record, long length, liquid_ink_parameters& out) {
    if (length != kLiquidInkRecordSize && length != kOldLiquidInkRecordSize) return false;
    // The zeroed buffer has the current size, so a 53-byte record leaves its missing last byte as
    // zero and both lengths share the reads below. The length test above is what keeps the copy
    // within it.
    UInt8 r[kLiquidInkRecordSize] = {};
    std::memcpy(r, record, size_t(length));
    // The conversion runs on the local copy, so the caller's record is not changed, and it has to
    // come before the first field is read.
    if (length == kOldLiquidInkRecordSize) convert_v9_LIPR_to_v10(r);
    for (int i = 0; i < 8; ++i) out.reals[i] = get_n_float(r + 4 * i);
    for (int i = 0; i < 3; ++i) out.shorts[i] = SInt16(get_n16(r + 32 + 2 * i));
    out.bytes_38[0] = r[38];
    out.bytes_38[1] = r[39];
    out.word = SInt32(get_n32(r + 40));
    for (int i = 0; i < 3; ++i) out.shorts_2[i] = SInt16(get_n16(r + 44 + 2 * i));
    out.bytes_50[0] = r[50];
    out.bytes_50[1] = r[51];
    out.flag = r[52] != 0;
    return true;
}
