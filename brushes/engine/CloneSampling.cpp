/*
 * Fills runs of pixels from the clone source. The three clone_get entries share fetch and differ
 * in the Outside value they hand it. With two or more control points fetch delegates to the warped
 * spans of CloneMapping; with fewer, the source run is a straight row, which is wrapped for a
 * pattern or clipped to the picture and then read. clone_source_pixel bypasses the clone map and
 * reads one source position. The map is used as refigure_clone_mapping last left it, since nothing
 * here recomputes it.
 */
#include "brushes/engine/CloneSampling.h"

#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneMapping.h"
#include "document/canvas/Canvas.h"

namespace {

// Keep does more than leave outside pixels untouched: in fetch it also skips the clone offset and
// reads a canvas source composited. With two or more control points the choice has no effect.
enum class Outside { Paper, Black, Keep };

constexpr SInt16 kPatternTile = 1, kPatternRowsShifted = 2, kPatternColumnsShifted = 3;

// v mod n in 0 .. n - 1, and the floor quotient that goes with it.
SInt32 floor_mod(SInt32 v, SInt32 n) {
    // The remainder takes the sign of v, so a negative one is lifted by n: -3 with n = 10 gives 7,
    // and floor_div then gives (-3 - 7) / 10 = -1. n must be positive.
    const SInt32 r = v % n;
    return r < 0 ? r + n : r;
}
SInt32 floor_div(SInt32 v, SInt32 n) { return (v - floor_mod(v, n)) / n; }

// composited may be set only when the picture is a canvas and the host has pb_get_composited,
// because read casts and calls without testing either.
struct Source {
    picture* pic;
    SInt16 height, width;
    bool composited;  // read the document's layers composited
};

void read(const Source& s, SInt32 row, SInt32 column, SInt32 count, UInt32* dst) {
    if (count <= 0) return;
    if (s.composited) {
        glbFunc.pb_get_composited(static_cast<canvas*>(s.pic), SInt16(row), SInt16(column),
                                  SInt16(count), dst, false, false, false);
        return;
    }
    IPictureDatabase* db = glbFunc.get_picture_database ? glbFunc.get_picture_database(s.pic, 0)
                                                        : nullptr;
    if (db && db->IsValid()) RIP_pb_get(db, SInt16(row), SInt16(column), SInt16(count), dst);
}

// A repeating source read in pieces that end at its right edge; in the modes whose pieces all
// lie on one row, whole widths after the first are copies of it.
void read_pattern(const Source& s, SInt16 mode, SInt32 shift, SInt32 v, SInt32 h, SInt32 count,
                  UInt32* dst) {
    const SInt32 H = s.height, W = s.width;
    SInt32 row, col;
    switch (mode) {
        case kPatternTile:
            row = floor_mod(v, H);
            col = floor_mod(h, W);
            break;
        case kPatternRowsShifted:
            row = floor_mod(v, H);
            // Each repeat downward moves the pattern right by shift: with W = 100, H = 50 and
            // shift = 10, the point h = 5, v = 60 reads row 10, column 95.
            col = floor_mod(h - floor_div(v, H) * shift, W);
            break;
        case kPatternColumnsShifted:
            col = floor_mod(h, W);
            row = floor_mod(v - floor_div(h, W) * shift, H);
            break;
        default:
            return;
    }
    const UInt32* whole = nullptr;  // the first whole width read from column 0
    SInt32 done = 0;
    while (done < count) {
        const SInt32 n = std::min(W - col, count - done);
        UInt32* out = dst + done;
        if (whole && mode != kPatternColumnsShifted && col == 0)
            std::memcpy(out, whole, size_t(n) * sizeof(UInt32));
        else
            read(s, row, col, n, out);
        // Only a piece covering columns 0 to W - 1 qualifies, so later copies of up to W pixels
        // stay inside it and never overlap it.
        if (col == 0 && n == W && !whole) whole = out;
        done += n;
        if (col + n == W) {
            col = 0;
            // Crossing the right edge raises floor_div(h, W) by one, so the row drops by one more
            // shift, matching the starting formula.
            if (mode == kPatternColumnsShifted) row = floor_mod(row - shift, H);
        }
    }
}

// The order here is v before h, while the map and span functions take h first.
void fetch(SInt16 v, SInt16 h, SInt16 count, UInt32* dst, Outside outside) {
    picture* src = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
    if (!src || count <= 0 || !dst) return;
    const SInt16 points = *glbLumivar.clone_max;
    if (points >= 2) {
        canvas* doc = *glbLumivar.main_buffer;
        const UInt32 paper = doc && glbFunc.get_paper_color ? glbFunc.get_paper_color(doc) : 0xFFFFFFFFu;
        // The spans leave pixels without a source as they find them, apart from the top byte, so
        // the paper must be laid first. It is the paper of the document in main_buffer, not of the
        // source.
        std::fill(dst, dst + count, paper);
        // Clone type 8 is the perspective map; any other four-point type goes through the bilinear
        // span.
        if (points <= 3)
            get_affine_clone_span(h, v, count, dst);
        else if (points == 4)
            (engine_bdef().clone_type == 8 ? get_perspective_clone_span : get_bilinear_clone_span)(
                h, v, count, dst);
        return;
    }
    SInt32 sh = h, sv = v;
    if (outside != Outside::Keep) {
        SInt16 mh, mv;
        // Mapping the first pixel is enough: with fewer than two points the map is a plain
        // translation.
        map_clone_short_short(h, v, &mh, &mv);
        sh = mh;
        sv = mv;
    }
    Source s{src, 0, 0, false};
    // An empty picture must stop here, since the pattern arithmetic divides by both sizes.
    if (glbFunc.zvtGetPictureSize(src, &s.height, &s.width) != 0 || s.height <= 0 || s.width <= 0)
        return;
    const bool is_doc = glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(src);
    s.composited = outside == Outside::Keep && is_doc && glbFunc.pb_get_composited;
    SInt16 mode = 0, shift = 0;
    if (glbFunc.get_pattern && glbFunc.get_pattern(src, &mode, &shift)) {
        read_pattern(s, mode, shift, sv, sh, count, dst);
        return;
    }
    const SInt32 end = sh + count;
    const SInt32 left = std::max<SInt32>(sh, 0), right = std::min<SInt32>(end, s.width);
    if (outside == Outside::Keep) {
        if (sv >= 0 && sv < s.height && left < right) read(s, sv, left, right - left, dst + (left - sh));
        return;
    }
    const UInt32 out = outside == Outside::Black ? 0u
                       : is_doc && glbFunc.get_paper_color ? glbFunc.get_paper_color(src)
                                                           : 0xFFFFFFFFu;
    // Past this test left < right holds, which keeps both fills below within the run. For sh = -3,
    // count = 10 and width 5, they cover dst[0..2] and dst[8..9], and five pixels are read into
    // dst + 3.
    if (sv < 0 || sv >= s.height || end <= 0 || sh >= s.width) {
        std::fill(dst, dst + count, out);
        return;
    }
    std::fill(dst, dst + (left - sh), out);
    std::fill(dst + (right - sh), dst + count, out);
    read(s, sv, left, right - left, dst + (left - sh));
}

}  // namespace

void clone_get(SInt16 v, SInt16 h, SInt16 count, UInt32* dst) { fetch(v, h, count, dst, Outside::Paper); }
void clone_get_lum(SInt16 v, SInt16 h, SInt16 count, UInt32* dst) {
    fetch(v, h, count, dst, Outside::Black);
}
void clone_get_composited(SInt16 v, SInt16 h, SInt16 count, UInt32* dst) {
    fetch(v, h, count, dst, Outside::Keep);
}

bool clone_source_pixel(SInt16 h, SInt16 v, UInt32* colour) {
    picture* src = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
    if (!src || !colour) return false;
    Source s{src, 0, 0, false};
    if (glbFunc.zvtGetPictureSize(src, &s.height, &s.width) != 0 || s.height <= 0 || s.width <= 0)
        return false;
    s.composited = glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(src) && glbFunc.pb_get_composited;
    SInt16 mode = 0, shift = 0;
    if (glbFunc.get_pattern && glbFunc.get_pattern(src, &mode, &shift)) {
        read_pattern(s, mode, shift, v, h, 1, colour);
        return true;
    }
    // A position off an unpatterned source takes the nearest edge pixel.
    read(s, std::clamp<SInt32>(v, 0, s.height - 1), std::clamp<SInt32>(h, 0, s.width - 1), 1, colour);
    return true;
}
