/*
 * Carries mosaic operations between four forms: script text, binary tokens, entries of the script
 * list and the action on the current document. Each handler picks the conversion by its mode; an
 * operation's text reader and its recorder end in the same writer, so both give the same layout.
 * Readers count down the bytes of the token body, and every path has to walk the elements in the
 * writer's order. Playing works on the current document, and tile changes are noted into the
 * newest undo record, which therefore has to be opened before the first note and closed after the
 * last. The recorders of erased and recoloured tiles take their locations from that same newest
 * record.
 */
#include "effects/mosaic/MosaicScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "effects/mosaic/MosaicLay.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileRender.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Bounds the count in script text and in the script list. A played token is not held to it: there
// the bytes left end the loop.
constexpr long kMaxTiles = 1000000;
// Bytes of a tile before its points: colour 4, eight values 32, two point counts of 2 each, 40
// together.
constexpr SInt32 kTileRecordSize = 40;
// Script-list labels.
constexpr short kCountLabel = 321, kColourLabel = 324, kWidthLabel = 325, kLengthLabel = 326,
                kPressureLabel = 327, kGroutLabel = 328, kPointsLabel = 329, kOutsetPointsLabel = 330,
                kXLabel = 331, kYLabel = 332, kRandomLabels = 333, kGroutColourLabel = 337,
                kSwitchLabel = 338;
// Indexed like the values of a tile record. The text reader and the printer both walk this table,
// so a printed value is read back into the slot it came from.
const char* const kValueWords[kMosaicValueCount] = {"width", "length", "pressure", "grout",
                                                    "random_cut", "random_width", "random_length", "random_grout"};

// Fetched anew by each caller; null when no document is current, which callers have to test before
// use.
canvas* doc_now() { return canvas::main_buffer; }

// Elements out, to one channel or to every recording one.
struct out {
    token_writer w;
    // Used for counts, coordinates and values alike, and for the tile colours of lay_tiles. The
    // reader has to ask for the same element kind, which is why s32 defaults to fixed.
    void count(SInt32 v) const { w.put(&v, 4, kElementFixed); }
    // The colours of the other tokens travel as longs, so their readers pass kElementLongs.
    void colour(UInt32 v) const { w.put(&v, 4, kElementLongs); }
};

// Elements in, never past the token's end.
struct in {
    session_channel* c;
    // Bytes of the token body not yet read. reader_of starts it at the header's length less the 8
    // header bytes, so a 12-byte token yields one 4-byte element and the next read fails. A null
    // header gives 0, which makes every read fail at once.
    SInt32 left;
    // Tests the remaining length before touching the channel; a nonzero result of
    // session_get_bytes counts as failure, and left shrinks only after a good read.
    bool s32(SInt32* v, short kind = kElementFixed) {
        if (left < 4 || session_get_bytes(c, reinterpret_cast<char*>(v), 4, kind)) return false;
        left -= 4;
        return true;
    }
    bool s16(SInt16* v) {
        if (left < 2 || session_get_bytes(c, reinterpret_cast<char*>(v), 2, kElementShorts)) return false;
        left -= 2;
        return true;
    }
    // Skips one element of n bytes, for the script list; its offset first.
    bool skip(short n) {
        // A null buffer moves past the bytes without keeping them.
        if (left < n || session_get_bytes(c, nullptr, n, kElementBytes)) return false;
        left -= n;
        return true;
    }
    // Has to be taken before the element is read or skipped, since a list entry needs the place
    // where the value begins.
    long at() const { return get_session_offset(c); }
};
in reader_of(session_channel* c, const token_header* h) { return {c, h ? h->length - 8 : 0}; }

// The top byte of the colour is dropped here and comes back as 0 from read_rgb.
void rgb_text(char* p, size_t n, UInt32 c) {
    std::snprintf(p, n, "red %d green %d blue %d", int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
}

// The three words must come in this order, each 0 to 255; red 255 green 128 blue 0 gives
// 0x00FF8000. On failure the colour is left as it was.
bool read_rgb(char** text, UInt32* colour) {
    short r = 0, g = 0, b = 0;
    if (!kw_short(text, "red", &r, 0, 255) || !kw_short(text, "green", &g, 0, 255) || !kw_short(text, "blue", &b, 0, 255))
        return false;
    *colour = UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
    return true;
}

// A 16.16 value of the text, unbounded.
bool read_fixed(char** text, const char* keyword, SInt32* v) {
    // A lower bound of 1 above an upper bound of 0 asks for no range check; the "length", "n_pts"
    // and "n_out_pts" words are read the same way.
    long value = 0;
    if (!kw_fixed(text, keyword, &value, 1, 0)) return false;
    *v = SInt32(value);
    return true;
}

// For printing only: 0x00018000 becomes 1.5. The two decimals of the text are coarser than 16.16,
// so 0x1999 (0.09999) prints as 0.10 and is read back slightly changed.
double fixed_value(SInt32 v) { return double(v) / 65536.0; }

// Counts leave out the closing copy of the first point, which read_outline adds itself. Both the
// text reader and the player test them before reserving room.
bool counts_usable(long p, long q) { return p >= 2 && p <= kTileBoundaryMaxPoints && q >= 1 && q <= kTileBoundaryMaxPoints; }

// One tile of "lay_tiles" as it travels.
struct tile_record {
    UInt32 colour = 0;
    // In the order of mosaic_attributes::values, so they can be copied to and from an attribute
    // record as a block.
    SInt32 values[kMosaicValueCount] = {};
    std::vector<tb_point> outline, outset;
};

// The 12 is the 8-byte header and the 4-byte tile count. One tile with 4 outline and 4 outset
// points makes 12 + 40 + 8 * 8 = 116. The sum runs in 64 bits and is capped at the largest SInt32
// instead of wrapping.
SInt32 lay_tiles_length(const std::vector<tile_record>& tiles) {
    int64_t n = 12;
    for (const tile_record& t : tiles) n += kTileRecordSize + 8 * int64_t(t.outline.size() + t.outset.size());
    return SInt32(std::min<int64_t>(n, 0x7FFFFFFF));
}

// Fixes the layout that read_tile_head, the printer, the player and the list builder follow:
// count, then for each tile the colour, eight values, both point counts, the outline points and
// the outset points. A change here has to be made in all of them.
void write_lay_tiles(session_channel* c, const std::vector<tile_record>& tiles) {
    const out o{{c}};
    // The header goes out first and carries the whole length, so the length is worked out from the
    // records before any element is written.
    o.w.header(kMosaicLaidToken, lay_tiles_length(tiles));
    o.count(SInt32(tiles.size()));
    for (const tile_record& t : tiles) {
        o.count(SInt32(t.colour));
        for (SInt32 v : t.values) o.count(v);
        o.w.s16(SInt16(t.outline.size()));
        o.w.s16(SInt16(t.outset.size()));
        for (const auto* pts : {&t.outline, &t.outset})
            for (const tb_point& p : *pts) {
                o.count(p.x);
                o.count(p.y);
            }
    }
}

// A missing outline gives an empty list. The closing point past count is not copied, because it
// isn't stored in the token.
void points_of(const tile_boundary* b, std::vector<tb_point>& out) {
    out.clear();
    if (b) out.assign(tb_points(b), tb_points(b) + b->count);
}

// Collects the complete block before writing anything, so a bad line in the middle leaves no
// partial token on the channel.
bool lay_tiles_text(session_channel* c, char** text) {
    long count = 0, length = 0;
    if (!kw_long(text, "tiles", &count, 0, kMaxTiles) || !kw_long(text, "length", &length, 1, 0) || !assure_eol(text))
        return false;
    std::vector<tile_record> tiles;
    char line[258];
    for (long k = 0; k < count; ++k) {
        tile_record t;
        short p = 0, q = 0;
        if (!continuation_line(text, line, "mosaic_tile") || !kw_next(text, "color") || !read_rgb(text, &t.colour))
            return false;
        for (int i = 0; i < kMosaicValueCount; ++i)
            if (!read_fixed(text, kValueWords[i], &t.values[i])) return false;
        if (!kw_short(text, "n_pts", &p, 1, 0) || !kw_short(text, "n_out_pts", &q, 1, 0) || !assure_eol(text))
            return false;
        // Counts no outline can hold are refused before any room is made for them.
        if (!counts_usable(p, q)) {
            // The kw_ readers were given no range for these counts, so the error has to be set
            // here.
            set_script_text_error(kTextBadValue);
            return false;
        }
        // One run over both lists: with p = 4 and q = 5, points 0 to 3 go to the outline and 4 to
        // 8 to the outset.
        for (short i = 0; i < p + q; ++i) {
            tb_point pt{};
            if (!continuation_line(text, line, "mosaic_tile_boundary_point") || !read_fixed(text, "x", &pt.x) ||
                !read_fixed(text, "y", &pt.y) || !assure_eol(text))
                return false;
            (i < p ? t.outline : t.outset).push_back(pt);
        }
        tiles.push_back(std::move(t));
    }
    // The closing line is required, so a block with more tiles than its count says is refused
    // instead of being cut short.
    if (!continuation_line(text, line, "end_lay_tiles") || !assure_eol(text)) return false;
    // The length the tiles make, whatever the line said.
    write_lay_tiles(c, tiles);
    return true;
}

// Reads one tile record's fixed part; false at the token's end.
bool read_tile_head(in& r, tile_record& t, SInt16* p, SInt16* q) {
    SInt32 colour = 0;
    if (!r.s32(&colour)) return false;
    t.colour = UInt32(colour);
    for (SInt32& v : t.values)
        if (!r.s32(&v)) return false;
    return r.s16(p) && r.s16(q);
}

// Prints while it reads. When the token ends early the lines already put out remain and the result
// is false, without the closing line.
bool lay_tiles_to_text(session_channel* c, token_header* h) {
    in r = reader_of(c, h);
    SInt32 count = 0;
    if (!r.s32(&count)) return false;
    char line[600];
    std::snprintf(line, sizeof line, "lay_tiles tiles %ld length %ld\n", long(count), long(h->length));
    script_output(line);
    for (SInt32 k = 0; k < count; ++k) {
        tile_record t;
        SInt16 p = 0, q = 0;
        if (!read_tile_head(r, t, &p, &q)) return false;
        char rgb[64];
        rgb_text(rgb, sizeof rgb, t.colour);
        int at = std::snprintf(line, sizeof line, "  mosaic_tile color %s", rgb);
        // The rest of the line can't run out: eight words of at most 13 letters with values of at
        // most 9 characters, such as -32768.00, stay far below 600, so the size left over never
        // wraps.
        for (int i = 0; i < kMosaicValueCount; ++i)
            at += std::snprintf(line + at, sizeof line - size_t(at), " %s %5.2f", kValueWords[i], fixed_value(t.values[i]));
        std::snprintf(line + at, sizeof line - size_t(at), " n_pts %d n_out_pts %d\n", int(p), int(q));
        script_output(line);
        // Only negative counts stop the printing. The range of counts_usable is not applied, so a
        // token the player would refuse can still be shown as text.
        if (p < 0 || q < 0) return false;
        // The sum is taken as a long because two SInt16 counts can exceed a short together.
        for (long i = 0; i < long(p) + q; ++i) {
            tb_point pt{};
            if (!r.s32(&pt.x) || !r.s32(&pt.y)) return false;
            std::snprintf(line, sizeof line, "    mosaic_tile_boundary_point x %5.2f y %5.2f\n", fixed_value(pt.x),
                          fixed_value(pt.y));
            script_output(line);
        }
    }
    script_output("end_lay_tiles\n");
    return true;
}

// Reads count points into a new outline closed by its first point, bounds computed; null at the
// token's end or without memory.
tile_boundary* read_outline(in& r, short count) {
    // The caller owns the result. A half-filled outline is freed here, so null covers both lack of
    // memory and a short token.
    tile_boundary* o = alloc_tile_boundary(count);
    if (!o) return nullptr;
    tb_point* p = tb_points(o);
    for (short k = 0; k < count; ++k)
        if (!r.s32(&p[k].x) || !r.s32(&p[k].y)) {
            free_tile_boundary(o);
            return nullptr;
        }
    // The closing copy sits at index count, which lets edge walks use p[i] and p[i + 1] without
    // wrapping round, as tile_location does.
    p[count] = p[0];
    // Has to follow the points: the repainted area and tile_location both work from these bounds.
    tile_boundary_bounds(o);
    return o;
}

// An area nothing was added to has no usable bounds, so it paints nothing.
void rerender_area(canvas* doc, const tile_bounds_union& area, bool progress) {
    if (area.any) rerender_mosaic_rect(doc, area.left, area.top, area.right, area.bottom, progress);
}

// A failure part way does not take back the tiles already laid: they stay in the document, are
// painted, recorded and noted for undo, and false is returned afterwards.
bool play_lay_tiles(session_channel* c, token_header* h) {
    canvas* doc = doc_now();
    if (!doc) return false;
    // A null next marks a list head that was never set up; inserting needs a head linked to
    // itself.
    if (!doc->mosaic_tiles.next) initqueue(&doc->mosaic_tiles);
    in r = reader_of(c, h);
    SInt32 count = 0;
    if (!r.s32(&count)) return false;
    // Borrowed pointers: once linked, the tiles belong to the document's list.
    std::vector<mosaic_tile*> saved;
    tile_bounds_union area;
    bool ok = true;
    for (SInt32 k = 0; k < count; ++k) {
        tile_record t;
        SInt16 p = 0, q = 0;
        // A token that ends here stops the loop with ok still true, so the tiles read so far count
        // as success; bad point counts and lack of memory make it false.
        if (!read_tile_head(r, t, &p, &q)) break;
        if (!counts_usable(p, q)) {
            ok = false;
            break;
        }
        // A token that ends before the points stops the reading.
        if (r.left < 8 * (long(p) + q)) break;
        mosaic_tile* tile = alloc_mosaic_tile();
        if (!tile) {
            ok = false;
            break;
        }
        tile->colour = t.colour;
        // The attribute records belong to the document, so the token carries the values themselves
        // and the index is worked out again for this document.
        const long index = assign_mosaic_attributes_index(doc, t.values);
        // A negative result is stored as index 0. When no record answers to a tile's index,
        // rec_lay_tiles writes the current settings instead.
        tile->attributes = SInt16(index < 0 ? 0 : index);
        tile->outline = read_outline(r, p);
        // The outset's points follow the outline's in the token, so it can be read only after the
        // outline was read completely.
        tile->outset = tile->outline ? read_outline(r, q) : nullptr;
        if (!tile->outline || !tile->outset) {
            // The tile is not linked yet, so it is freed directly without being taken out of a
            // list.
            free_mosaic_tile(tile);
            ok = false;
            break;
        }
        // Inserted after the last entry, so the document's order is the token's order.
        insqueue(doc->mosaic_tiles.previous, &tile->link);
        area.add(tile->outline);
        area.add(tile->outset);
        saved.push_back(tile);
    }
    // One repaint over the union of the new tiles instead of one for each tile.
    rerender_area(doc, area, false);
    if (!saved.empty()) {
        doc->changed = true;
        // Takes its tiles from saved and not from the undo record, so it may run before that
        // record is opened.
        rec_lay_tiles(saved);
        // When no record can be opened the tiles stay, but without undo.
        if (init_other_undo(doc, kUndoMosaicLaid, kMosaicLaidToken, false)) {
            for (mosaic_tile* t : saved) note_mosaic_tile(doc, t);
            done_with_undo();
        }
    }
    return ok;
}

// Walks the token without changing it and adds an entry at the offset of each value. A short token
// ends the walk and keeps the entries already added.
void lay_tiles_elements(session_channel* c, token_header* h) {
    in r = reader_of(c, h);
    add_sl_long(kCountLabel, r.at(), 0, kMaxTiles);
    SInt32 count = 0;
    if (!r.s32(&count)) return;
    for (SInt32 k = 0; k < count; ++k) {
        add_sl_Pixel(kColourLabel, r.at());
        if (!r.skip(4)) return;
        // In the order of the stored values, since each entry is tied to the offset reached at
        // that moment. In 16.16 the upper ends are 32.0 and 1.0, and the steps 0x1999 and 0x28F
        // are about 0.1 and 0.01.
        const struct {
            short label;
            long max, step;
            short form;
        } sliders[kMosaicValueCount] = {
            {kWidthLabel, 32 << 16, 0x1999, 2},      {kLengthLabel, 32 << 16, 0x1999, 2},
            {kPressureLabel, 1 << 16, 0x28F, 0},     {kGroutLabel, 32 << 16, 0x1999, 2},
            {kRandomLabels, 1 << 16, 0x28F, 0},      {short(kRandomLabels + 1), 1 << 16, 0x28F, 0},
            {short(kRandomLabels + 2), 1 << 16, 0x28F, 0}, {short(kRandomLabels + 3), 1 << 16, 0x28F, 0},
        };
        for (const auto& s : sliders) {
            add_sl_slider_fixed(s.label, r.at(), 0, s.max, s.step, s.form);
            if (!r.skip(4)) return;
        }
        SInt16 p = 0, q = 0;
        // The point counts are listed and also read, because the loop over the points needs them.
        add_sl_short(kPointsLabel, r.at(), 3, 100);
        if (!r.s16(&p)) return;
        add_sl_short(kOutsetPointsLabel, r.at(), 3, 100);
        if (!r.s16(&q) || p < 0 || q < 0) return;
        for (long i = 0; i < long(p) + q; ++i) {
            add_sl_Fixed(kXLabel, r.at(), -0x7FFFFFFF, 0x7FFFFFFF);
            if (!r.skip(4)) return;
            add_sl_Fixed(kYLabel, r.at(), -0x7FFFFFFF, 0x7FFFFFFF);
            if (!r.skip(4)) return;
        }
    }
}

// ---- erase_tiles and color_tiles: tile locations, with a colour each for color_tiles.

struct location {
    // A 16.16 picture point inside the tile. Tokens name tiles by such a point, and pick_tile
    // finds the tile again when they are played.
    SInt32 x, y;
    UInt32 colour;
};

// The flag and the token have to agree, as the layout does not say whether colours are present.
// Three tiles take 12 + 3 * 12 = 48 bytes with colours and 12 + 3 * 8 = 36 without.
void write_locations(session_channel* c, short token, const std::vector<location>& places, bool coloured) {
    const out o{{c}};
    o.w.header(token, SInt32(12 + (coloured ? 12 : 8) * int64_t(places.size())));
    o.count(SInt32(places.size()));
    for (const location& l : places) {
        o.count(l.x);
        o.count(l.y);
        if (coloured) o.colour(l.colour);
    }
}

// Like lay_tiles_text, writes only after the closing line was found, so failing text leaves the
// channel untouched.
bool locations_text(session_channel* c, char** text, short token, bool coloured) {
    long count = 0;
    if (!kw_long(text, "tiles", &count, 0, kMaxTiles) || !assure_eol(text)) return false;
    std::vector<location> places;
    char line[258];
    for (long k = 0; k < count; ++k) {
        location l{};
        if (!continuation_line(text, line, "tile_location") || !read_fixed(text, "x", &l.x) || !read_fixed(text, "y", &l.y))
            return false;
        if (coloured && (!kw_next(text, "color") || !read_rgb(text, &l.colour))) return false;
        if (!assure_eol(text)) return false;
        places.push_back(l);
    }
    if (!continuation_line(text, line, coloured ? "end_color_tiles" : "end_erase_tiles") || !assure_eol(text))
        return false;
    write_locations(c, token, places, coloured);
    return true;
}

// The opening and closing words have to match those locations_text and the keyword table expect,
// or the printed text could not be read back.
bool locations_to_text(session_channel* c, token_header* h, bool coloured) {
    in r = reader_of(c, h);
    SInt32 count = 0;
    if (!r.s32(&count)) return false;
    char line[200];
    std::snprintf(line, sizeof line, "%s tiles %ld\n", coloured ? "color_tiles" : "erase_tiles", long(count));
    script_output(line);
    for (SInt32 k = 0; k < count; ++k) {
        location l{};
        SInt32 colour = 0;
        // The colour is read only for color_tiles; asking for it in an erase token would swallow
        // the next tile's x.
        if (!r.s32(&l.x) || !r.s32(&l.y) || (coloured && !r.s32(&colour, kElementLongs))) return false;
        int at = std::snprintf(line, sizeof line, "  tile_location x %5.2f y %5.2f", fixed_value(l.x), fixed_value(l.y));
        if (coloured) {
            char rgb[64];
            rgb_text(rgb, sizeof rgb, UInt32(colour));
            at += std::snprintf(line + at, sizeof line - size_t(at), " color %s", rgb);
        }
        std::snprintf(line + at, sizeof line - size_t(at), "\n");
        script_output(line);
    }
    script_output(coloured ? "end_color_tiles\n" : "end_erase_tiles\n");
    return true;
}

// Entries follow the writer's order x, y, colour; every element is skipped after its offset was
// listed, so the next offset is right.
void locations_elements(session_channel* c, token_header* h, bool coloured) {
    in r = reader_of(c, h);
    add_sl_long(kCountLabel, r.at(), 0, kMaxTiles);
    SInt32 count = 0;
    if (!r.s32(&count)) return;
    for (SInt32 k = 0; k < count; ++k) {
        add_sl_Fixed(kXLabel, r.at(), -0x7FFFFFFF, 0x7FFFFFFF);
        if (!r.skip(4)) return;
        add_sl_Fixed(kYLabel, r.at(), -0x7FFFFFFF, 0x7FFFFFFF);
        if (!r.skip(4)) return;
        if (coloured) {
            add_sl_Pixel(kColourLabel, r.at());
            if (!r.skip(4)) return;
        }
    }
}

// A point that hits no tile is passed over, and a token that ends early simply ends the erasing;
// both still give true.
bool play_erase_tiles(session_channel* c, token_header* h) {
    in r = reader_of(c, h);
    SInt32 count = 0;
    if (!r.s32(&count)) return false;
    canvas* doc = doc_now();
    if (!doc) return false;
    // Shared by all points of the token, so the whole erasing becomes one undo step, opened when
    // the first tile is hit.
    bool opened = false, any = false;
    for (SInt32 k = 0; k < count; ++k) {
        SInt32 x = 0, y = 0;
        if (!r.s32(&x) || !r.s32(&y)) break;
        process_eraser_point(doc, x, y, &any, &opened);
    }
    if (opened) done_with_undo();
    return true;
}

// Tiles recoloured before a failure keep their new colour and are repainted.
bool play_color_tiles(session_channel* c, token_header* h) {
    in r = reader_of(c, h);
    SInt32 count = 0;
    if (!r.s32(&count)) return false;
    canvas* doc = doc_now();
    tile_bounds_union area;
    bool opened = false, any = false, ok = true;
    for (SInt32 k = 0; k < count; ++k) {
        SInt32 x = 0, y = 0, colour = 0;
        if (!r.s32(&x) || !r.s32(&y)) break;
        // A token ending between two tiles is accepted; one ending between a location and its
        // colour is a failure.
        if (!r.s32(&colour, kElementLongs)) {
            ok = false;
            break;
        }
        // Tested only once a location was read, so a token with a count of 0 succeeds without a
        // document.
        if (!doc) return false;
        mosaic_tile* t = pick_tile(doc, x, y);
        if (!t) continue;
        // Opened at the first tile found and tried only once; if that fails, this and the later
        // tiles are recoloured without undo.
        if (!any) opened = init_other_undo(doc, kUndoMosaicRecoloured, kMosaicRecolouredToken, false);
        any = true;
        // Has to come before the assignment below, which overwrites the colour the note keeps.
        if (opened) note_mosaic_colour(doc, t, t->colour);
        t->colour = UInt32(colour);
        area.add(t->outline);
        doc->changed = true;
    }
    if (any) rerender_area(doc, area, false);
    if (opened) done_with_undo();
    return ok;
}

// ---- the tokens of one colour, one switch or none.

bool read_colour_token(session_channel* c, token_header* h, UInt32* colour) {
    in r = reader_of(c, h);
    SInt32 v = 0;
    if (!r.s32(&v, kElementLongs)) return false;
    *colour = UInt32(v);
    return true;
}

// 8 bytes of header and 4 of colour make the length of 12.
void write_colour_token(session_channel* c, short token, UInt32 colour) {
    const out o{{c}};
    o.w.header(token, 12);
    o.colour(colour);
}

// The length is the header alone, so a reader of this token starts with nothing left to read.
void write_bare_token(session_channel* c, short token) { token_writer{c}.header(token, 8); }

// 8 bytes of header and one 2-byte switch make 10; the switch is written as 0 or 1.
void write_switch_token(session_channel* c, bool on) {
    const token_writer w{c};
    w.header(kRespectEdgeToken, 10);
    w.s16(on ? 1 : 0);
}

void repaint_all(canvas* doc) {
    // The service may not be installed, and then nothing is invalidated.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

bool play_init_mosaic(session_channel* c, token_header* h) {
    UInt32 colour = 0;
    if (!read_colour_token(c, h, &colour)) return false;
    canvas* doc = doc_now();
    if (!doc) return false;
    aborted = false;
    // Opened before the paper colour and the picture change, so the record saves the picture as it
    // was before the start.
    const bool opened = open_mosaic_start_undo(doc);
    doc->paper_color = colour & 0x00FFFFFFu;
    // Starting the mosaic records the token itself.
    const bool started = init_mosaic(doc);
    if (started) rtb_setup(doc);
    // The record is closed even when the start failed, so it is not left open for the next
    // operation.
    if (opened) done_with_undo();
    return started;
}

bool play_grout_change(session_channel* c, token_header* h) {
    UInt32 colour = 0;
    if (!read_colour_token(c, h, &colour)) return false;
    canvas* doc = doc_now();
    if (!doc) return false;
    if (init_other_undo(doc, kUndoMosaicGrout, kMosaicGroutToken, false)) {
        // A grout record holds no tiles, just the previous paper colour, stored before the new one
        // replaces it.
        newest_entry(&doc->undo_queue)->saved_long = SInt32(doc->paper_color);
        done_with_undo();
    }
    // The top byte is set to 0xFF here, whereas a start clears it; reset_mosaic masks it off
    // before it uses the grout.
    doc->paper_color = colour | 0xFF000000u;
    rerender_mosaic(doc);
    doc->changed = true;
    // Reads the colour from the document, so it has to follow the assignment of paper_color.
    rec_grout_color_change();
    return true;
}

// A missing document is handled by reset_mosaic, which returns false for null.
bool play_reset_mosaic() { return reset_mosaic(doc_now()); }

bool play_respect_edge(session_channel* c, token_header* h) {
    in r = reader_of(c, h);
    SInt16 v = 0;
    if (!r.s16(&v)) return false;
    canvas* doc = doc_now();
    if (!doc) return false;
    // Any nonzero value switches it on: a stored 7 plays as on and is recorded again as 1.
    respect_edge = v != 0;
    if (respect_edge)
        turn_on_respect_edge();
    else
        turn_off_respect_edge();
    doc->changed = true;
    rec_respect_edge(respect_edge);
    return true;
}

// The text of the colour tokens: "init_mosaic grout_color red …" and "grout_color_change red …".
bool colour_text(session_channel* c, char** text, short token, const char* keyword) {
    UInt32 colour = 0;
    // A null keyword means the colour follows the operation's name directly, as in
    // "grout_color_change red 10 green 20 blue 30".
    if ((keyword && !kw_next(text, keyword)) || !read_rgb(text, &colour) || !assure_eol(text)) return false;
    write_colour_token(c, token, colour);
    return true;
}

// The start of the line has to hold every word up to the colour, including "grout_color" for
// init_mosaic, so that colour_text can read the line back.
bool colour_to_text(session_channel* c, token_header* h, const char* line_start) {
    UInt32 colour = 0;
    if (!read_colour_token(c, h, &colour)) return false;
    char rgb[64], line[128];
    rgb_text(rgb, sizeof rgb, colour);
    std::snprintf(line, sizeof line, "%s%s\n", line_start, rgb);
    script_output(line);
    return true;
}

bool bare_text(session_channel* c, char** text, short token) {
    if (!assure_eol(text)) return false;
    write_bare_token(c, token);
    return true;
}

bool bare_to_text(const char* keyword) {
    char line[64];
    std::snprintf(line, sizeof line, "%s\n", keyword);
    script_output(line);
    return true;
}

// Ties one handler to both ways of reaching it, the word in script text and the number in a token,
// and marks the token as needing a document.
void register_mosaic(const char* keyword, short token, script_handler handler) {
    register_keyword(keyword, handler);
    register_token(token, handler, kTokenNeedsDocument);
}

// Added in 64 bits: two 16.16 coordinates of 20000.0 already exceed an SInt32 together.
SInt32 centre(SInt32 a, SInt32 b) { return SInt32((int64_t(a) + b) / 2); }

}  // namespace

// Finds a point that lies inside the tile, so that pick_tile can meet the tile there. A null tile
// or outline gives 0, 0; if no row below succeeds, the centre of the bounds remains as the answer.
void tile_location(const mosaic_tile* t, SInt32* x, SInt32* y) {
    const tile_boundary* o = t ? t->outline : nullptr;
    if (!o) {
        *x = *y = 0;
        return;
    }
    *x = centre(o->left, o->right);
    *y = centre(o->top, o->bottom);
    // Enough for an ordinary convex tile, whose bounds have their centre inside it.
    if (pt_in_tile_boundary(*x, *y, o)) return;
    // Cut and concave tiles: rows through the tile, the middle of the first span inside.
    const tb_point* p = tb_points(o);
    // Eighths of the height, beginning at a quarter; the top and bottom edges themselves are left
    // out.
    for (int k : {2, 1, 3, 4, 5, 6, 7}) {
        // Setting bit 7 keeps the row off whole and half pixels, where corners are likely to lie.
        // With top 0 and bottom 8.0, k = 2 gives 0x20000, which becomes 0x20080.
        const SInt32 row = SInt32(o->top + (int64_t(o->bottom) - o->top) * k / 8) | 0x80;
        std::vector<SInt32> xs;
        for (short i = 0; i < o->count; ++i) {
            const tb_point a = p[i], b = p[i + 1];
            // An edge counts when one end is at or above the row and the other below it. That
            // skips level edges, so the division below never meets zero, and counts a shared
            // corner once, so a closed outline gives crossings in pairs.
            if ((a.y <= row) == (b.y <= row)) continue;
            // Worked in doubles because the product of two 16.16 differences would overflow. An
            // edge from (0, 0) to (8, 4) crosses row 1 at x = 2.
            xs.push_back(SInt32(a.x + (double(b.x) - a.x) * (double(row) - a.y) / (double(b.y) - a.y)));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings taken two at a time bound the stretches inside the tile, hence the step
        // of 2.
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            const SInt32 cx = centre(xs[i], xs[i + 1]);
            // Tested with the same routine as the centre, so a stretch whose rounded middle falls
            // outside is passed over.
            if (pt_in_tile_boundary(cx, row, o)) {
                *x = cx;
                *y = row;
                return;
            }
        }
    }
}

// Copies colours, values and points out of the tiles, so they must still exist when it is called.
// An empty list writes a token with a count of 0.
void rec_lay_tiles(const std::vector<mosaic_tile*>& tiles) {
    std::vector<tile_record> records;
    for (const mosaic_tile* t : tiles) {
        tile_record r;
        r.colour = t->colour;
        if (const mosaic_attributes* a = get_mosaic_attributes(t->attributes))
            std::copy(a->values, a->values + kMosaicValueCount, r.values);
        else {
            // Stands in when no record has the tile's index; the order has to be that of
            // mosaic_attributes::values.
            const SInt32 v[kMosaicValueCount] = {base_tile_width,    base_tile_height,        pressure_min_fraction,
                                                 grout_width,        random_angle_spread,     random_length_tolerance,
                                                 random_width_tolerance, random_grout_tolerance};
            std::copy(v, v + kMosaicValueCount, r.values);
        }
        points_of(t->outline, r.outline);
        points_of(t->outset, r.outset);
        records.push_back(std::move(r));
    }
    // With a null channel the writer sends the token to every recording channel.
    write_lay_tiles(nullptr, records);
}

namespace {

// The locations of the tiles the newest undo record of the current document refers to.
std::vector<location> undo_locations() {
    // Stays empty when there is no document, no undo record or no tile list in it; the recorders
    // then write a token with a count of 0.
    std::vector<location> places;
    canvas* doc = doc_now();
    undo_stack_entry* e = doc ? newest_entry(&doc->undo_queue) : nullptr;
    if (!e || !e->mosaic_tiles.next) return places;
    // The list is circular and its head holds no tile, so the walk ends on coming back to the
    // head.
    for (queue* q = e->mosaic_tiles.next; q != &e->mosaic_tiles; q = q->next) {
        // The cast relies on link being the first member of mosaic_tile_reference.
        const auto* ref = reinterpret_cast<const mosaic_tile_reference*>(q);
        // The tile's present colour, which after a recolouring is the new one; the reference's
        // value keeps the previous colour and isn't used here.
        location l{0, 0, ref->tile->colour};
        tile_location(ref->tile, &l.x, &l.y);
        places.push_back(l);
    }
    return places;
}

}  // namespace

// To be called while the erasing's record is still the newest, since the removed tiles are reached
// only through it.
void rec_erase_tiles() { write_locations(nullptr, kMosaicRemovedToken, undo_locations(), false); }
// Has to run after the tiles took their new colours, which are read from the tiles themselves.
void rec_color_tiles() { write_locations(nullptr, kMosaicRecolouredToken, undo_locations(), true); }
// Records whatever paper colour the document has now, so the colour must be set before the call.
void rec_init_mosaic() {
    if (canvas* doc = doc_now()) write_colour_token(nullptr, kMosaicStartedToken, doc->paper_color);
}
void rec_grout_color_change() {
    if (canvas* doc = doc_now()) write_colour_token(nullptr, kMosaicGroutToken, doc->paper_color);
}
void rec_respect_edge(bool on) { write_switch_token(nullptr, on); }
void rec_reset_mosaic() { write_bare_token(nullptr, kResetMosaicToken); }
void rec_rerender_mosaic() { write_bare_token(nullptr, kRerenderMosaicToken); }
void rec_render_tiles_into_mask() { write_bare_token(nullptr, kTilesIntoMaskToken); }
void rec_alloc_fd() { write_bare_token(nullptr, kAllocFdToken); }

// Missing arguments give false in the modes that need them. Listing gives true even when the token
// ends early, and modes not named here are accepted without doing anything.
bool proc_lay_tiles(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister: register_mosaic("lay_tiles", kMosaicLaidToken, proc_lay_tiles); return true;
        case kScriptTextToToken: return c && text && lay_tiles_text(c, text);
        case kScriptTokenToText: return c && h && lay_tiles_to_text(c, h);
        case kScriptPlay: return c && h && play_lay_tiles(c, h);
        case kScriptListElements:
            if (c && h) lay_tiles_elements(c, h);
            return true;
        default: return true;
    }
}

bool proc_erase_tiles(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister: register_mosaic("erase_tiles", kMosaicRemovedToken, proc_erase_tiles); return true;
        case kScriptTextToToken: return c && text && locations_text(c, text, kMosaicRemovedToken, false);
        case kScriptTokenToText: return c && h && locations_to_text(c, h, false);
        case kScriptPlay: return c && h && play_erase_tiles(c, h);
        case kScriptListElements:
            if (c && h) locations_elements(c, h, false);
            return true;
        default: return true;
    }
}

bool proc_color_tiles(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister: register_mosaic("color_tiles", kMosaicRecolouredToken, proc_color_tiles); return true;
        case kScriptTextToToken: return c && text && locations_text(c, text, kMosaicRecolouredToken, true);
        case kScriptTokenToText: return c && h && locations_to_text(c, h, true);
        case kScriptPlay: return c && h && play_color_tiles(c, h);
        case kScriptListElements:
            if (c && h) locations_elements(c, h, true);
            return true;
        default: return true;
    }
}

namespace {

// Shared by the two tokens that hold a single colour. self is the public handler, which has to be
// the one registered because the extra arguments here are not part of a script_handler.
bool colour_handler(short mode, session_channel* c, token_header* h, char** text, short token, const char* keyword,
                    const char* text_keyword, const char* line_start, script_handler self, bool (*play)(session_channel*, token_header*)) {
    switch (mode) {
        case kScriptRegister: register_mosaic(keyword, token, self); return true;
        case kScriptTextToToken: return c && text && colour_text(c, text, token, text_keyword);
        case kScriptTokenToText: return c && h && colour_to_text(c, h, line_start);
        case kScriptPlay: return c && h && play(c, h);
        case kScriptListElements:
            // Nothing has been read from the body yet, so the channel's present offset is that of
            // the colour.
            if (c && h) add_sl_Pixel(kGroutColourLabel, get_session_offset(c));
            return true;
        default: return true;
    }
}

// For tokens without a body: printing needs only the keyword, and listing falls to the default
// because there are no elements.
bool bare_handler(short mode, session_channel* c, token_header*, char** text, short token, const char* keyword,
                  script_handler self, bool (*play)()) {
    switch (mode) {
        case kScriptRegister: register_mosaic(keyword, token, self); return true;
        case kScriptTextToToken: return c && text && bare_text(c, text, token);
        case kScriptTokenToText: return bare_to_text(keyword);
        case kScriptPlay: return play();
        default: return true;
    }
}

}  // namespace

bool proc_init_mosaic(short mode, session_channel* c, token_header* h, char** text, bool) {
    return colour_handler(mode, c, h, text, kMosaicStartedToken, "init_mosaic", "grout_color", "init_mosaic grout_color ",
                          proc_init_mosaic, play_init_mosaic);
}

bool proc_grout_color_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    return colour_handler(mode, c, h, text, kMosaicGroutToken, "grout_color_change", nullptr, "grout_color_change ",
                          proc_grout_color_change, play_grout_change);
}

bool proc_reset_mosaic(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_handler(mode, c, h, text, kResetMosaicToken, "reset_mosaic", proc_reset_mosaic, play_reset_mosaic);
}

bool proc_rerender_mosaic(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_handler(mode, c, h, text, kRerenderMosaicToken, "rerender_mosaic", proc_rerender_mosaic, [] {
        canvas* doc = doc_now();
        if (!doc) return false;
        rerender_mosaic(doc);
        doc->changed = true;
        // Recorded only when a document was there and was painted, so a refused play leaves no
        // token.
        rec_rerender_mosaic();
        return true;
    });
}

bool proc_render_tiles_into_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_handler(mode, c, h, text, kTilesIntoMaskToken, "render_tiles_into_mask", proc_render_tiles_into_mask, [] {
        canvas* doc = doc_now();
        if (!doc) return false;
        render_tiles_into_friskets(doc);
        rec_render_tiles_into_mask();
        doc->changed = true;
        return true;
    });
}

bool proc_alloc_fd(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_handler(mode, c, h, text, kAllocFdToken, "alloc_fd", proc_alloc_fd, [] {
        canvas* doc = doc_now();
        // A failed allocation returns before the recording, so the token is not recorded for
        // something that did not happen.
        if (!doc || !alloc_td(doc)) return false;
        rec_alloc_fd();
        rtb_setup(doc);
        return true;
    });
}

bool proc_respect_edge(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister: register_mosaic("respect_edge", kRespectEdgeToken, proc_respect_edge); return true;
        case kScriptTextToToken: {
            short v = 0;
            // Text may give any value from 0 to 255, but the token holds just 0 or 1.
            if (!c || !text || !kw_short(text, "is", &v, 0, 255) || !assure_eol(text)) return false;
            write_switch_token(c, v != 0);
            return true;
        }
        case kScriptTokenToText: {
            in r = reader_of(c, h);
            SInt16 v = 0;
            // The reader above may be built before this test, because reader_of accepts a null
            // header and the channel is used only in the read that comes last here.
            if (!c || !h || !r.s16(&v)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "respect_edge is %d\n", int(v));
            script_output(line);
            return true;
        }
        case kScriptPlay: return c && h && play_respect_edge(c, h);
        case kScriptListElements:
            if (c && h) add_sl_short(kSwitchLabel, get_session_offset(c), 0, 1);
            return true;
        default: return true;
    }
}

void install_mosaic_scripts() {
    static const script_handler handlers[] = {proc_lay_tiles,          proc_erase_tiles,   proc_color_tiles,
                                              proc_init_mosaic,        proc_grout_color_change, proc_reset_mosaic,
                                              proc_rerender_mosaic,    proc_render_tiles_into_mask, proc_respect_edge,
                                              proc_alloc_fd};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
    // Starts from a copy of the services already installed, so the others survive when the set is
    // put back with its recorder replaced.
    MosaicServices m = mosaic_services();
    m.record = [](canvas*, const char* name) {
        static const struct {
            const char* name;
            void (*rec)();
        } recorders[] = {{"init_mosaic", rec_init_mosaic},         {"grout_color_change", rec_grout_color_change},
                         {"erase_tiles", rec_erase_tiles},         {"color_tiles", rec_color_tiles},
                         {"reset_mosaic", rec_reset_mosaic},       {"rerender_mosaic", rec_rerender_mosaic},
                         {"render_tiles_into_mask", rec_render_tiles_into_mask}, {"alloc_fd", rec_alloc_fd}};
        // An unknown name records nothing. lay_tiles and respect_edge are not in the table, since
        // their recorders need the tiles or the switch and are called directly.
        for (const auto& r : recorders)
            if (std::strcmp(r.name, name) == 0) r.rec();
    };
    install_mosaic_services(&m);
}

// Empties the mosaic as one undoable removal, fills the picture with the grout colour and records
// a single reset token.
bool reset_mosaic(canvas* doc) {
    if (!doc) return false;
    if (!doc->mosaic_tiles.next) initqueue(&doc->mosaic_tiles);
    bool opened = false;
    // Takes the first tile until none is left, so each pass has to unlink its tile, through the
    // undo note or by hand, or the loop would not end.
    while (!emptyqueue(&doc->mosaic_tiles)) {
        auto* t = reinterpret_cast<mosaic_tile*>(doc->mosaic_tiles.next);
        // Opened only when there is a tile, so an empty mosaic makes no removal record; a failed
        // opening is tried again at the next tile.
        if (!opened) opened = init_other_undo(doc, kUndoMosaicRemoved, kMosaicRemovedToken, false);
        if (!opened || !remove_mosaic_tile_for_undo(doc, t)) {
            remqueue(&t->link);
            // An edge tile is freed with the others; it is forgotten below.
            free_mosaic_tile(t);
        }
    }
    if (opened) done_with_undo();
    respect_edge = false;
    // The remembered edge tiles were among those just removed or freed, so no pointer to them may
    // be kept.
    forget_edge_tiles();
    // The grout goes into the colour bytes only: each pixel keeps its selection byte.
    if (doc->pd.valid()) {
        // A negative width is taken as 0, and an empty row skips the filling.
        std::vector<UInt32> row(size_t(std::max<short>(doc->width, 0)));
        const UInt32 grout = doc->paper_color & 0x00FFFFFFu;
        if (!row.empty())
            for (short y = 0; y < doc->height; ++y) {
                RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
                // With grout 0x00808080 a pixel 0xFF123456 becomes 0xFF808080.
                for (UInt32& p : row) p = (p & 0xFF000000u) | grout;
                RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
            }
    }
    doc->changed = true;
    repaint_all(doc);
    rec_reset_mosaic();
    return true;
}

// Removes the tile under a point and returns whether one went; edge tiles are left alone. The
// caller keeps any and opened for a whole stroke and closes the record itself when opened is true.
bool process_eraser_point(canvas* doc, SInt32 x, SInt32 y, bool* any, bool* opened) {
    mosaic_tile* t = doc ? pick_tile(doc, x, y) : nullptr;
    if (!t || is_edge_tile(t)) return false;
    // Tried just once in a stroke, at its first tile: if it fails, any is still set and later
    // tiles are erased without undo.
    if (!*any) *opened = init_other_undo(doc, kUndoMosaicRemoved, kMosaicRemovedToken, false);
    *any = true;
    // The bounds are copied first because the tile and its outline may be freed before the repaint
    // needs them.
    const tile_boundary b = *t->outline;
    if (!*opened || !remove_mosaic_tile_for_undo(doc, t)) {
        // Without room for the reference the tile still goes, only not undoably.
        remqueue(&t->link);
        free_mosaic_tile(t);
    }
    // Runs after the tile has left the list, so the area is painted without it.
    rerender_mosaic_rect(doc, b.left, b.top, b.right, b.bottom, false);
    doc->changed = true;
    return true;
}
