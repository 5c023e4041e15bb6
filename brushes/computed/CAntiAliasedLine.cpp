/*
 * Draws thin anti-aliased lines into the tiles of a picture, or averages the pixels beneath such a
 * line when sampling. PictureLineTo works in picture pixels and walks the touched tiles;
 * draw_computed_tile saves and locks the planes of a tile and calls back with a target, and LineTo
 * clips the segment to it before Inner steps along the longer axis. SetContext has to come before
 * PictureLineTo, while the low-level context is set anew for every tile drawn. Sampling sums live
 * in the line object across tiles and wrapped copies, and become one colour at the end.
 */
#include "brushes/computed/CAntiAliasedLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/BrushDefinition.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "brushes/wet/DyePixel.h"
#include "brushes/wet/WaterColorLayer.h"
#include "core/FixedMath.h"
#include "document/layers/Cruiser.h"

namespace {

// What the tile walk hands each tile procedure.
struct LineRequest {
    // The end points are in picture pixels, and LineToTileProc subtracts the tile origin. The walk
    // holds a pointer to the request, so it must stay alive until the walk returns.
    CAntiAliasedLine* line;
    float x0, y0, opacity0;
    CPixel color0;
    float x1, y1, opacity1;
    CPixel color1;
    UInt8 sampling;
};

// A float as 16.16, truncated toward zero; far-off values saturate instead of wrapping.
inline SInt32 fix(float v) {
    // The negated comparison also catches a value that is no number. The lower bound is 0x80000001
    // rather than the smallest integer, so that the result can be negated without overflow, as
    // LineToRect does.
    const double d = double(v) * 65536.0;
    if (!(d > -2147483648.0)) return SInt32(0x80000001);
    if (d >= 2147483647.0) return 0x7FFFFFFF;
    return SInt32(d);
}
// low rounds down to a whole pixel. up goes to the next whole pixel strictly above, so a value
// already whole moves a full pixel: up(0x20000) is 0x30000. The coverage sums rely on this to give
// such an edge a full pixel and not none.
inline SInt32 low(SInt32 v) { return v & ~0xFFFF; }
inline SInt32 up(SInt32 v) { return low(v + 0x10000); }
inline SInt32 floor16(SInt32 v) { return v >> 16; }
inline SInt32 ceil16(SInt32 v) { return SInt32((SInt64(v) + 0xFFFF) >> 16); }

bool is_canvas(picture* pic) {
    return pic && glbFunc.picture_is_canvas && glbFunc.picture_is_canvas(pic);
}

// Zero stands both for no mask and for no hook to ask, and drawing_mask_set takes zero as not set.
SInt16 mask_kind() {
    mask_entry* m = *glbLumivar.main_drawing_mask;
    return m && glbFunc.get_mask_kind ? glbFunc.get_mask_kind(m) : 0;
}

bool drawing_mask_set() {
    const SInt16 k = mask_kind();
    return k >= 1 && k <= 4;
}

UInt8 clamp_byte(SInt32 v) { return UInt8(v < 0 ? 0 : v > 255 ? 255 : v); }

// The undo record's copy of the picture's plane that db is (the colour copy for the colour
// plane; the document's own choice for a mask channel).
IPictureDatabase* undo_copy_of(picture* pic, IPictureDatabase* db, IPictureDatabase* colour) {
    // The plane is found by comparing database pointers, since the caller knows the database but
    // not its number. A database that is none of the picture's five planes has no copy.
    for (SInt16 plane = 0; plane < 5; ++plane) {
        if (glbFunc.get_picture_database(pic, plane) != db) continue;
        if (plane == 0) return colour;
        picture* buffer = *glbLumivar.main_drawing_buffer;
        return glbFunc.get_undo_plane ? glbFunc.get_undo_plane(buffer, plane) : nullptr;
    }
    return nullptr;
}

}  // namespace

// c is the share of a in 256ths, and 0 returns b. With channels a = 200, b = 100 and c = 128 the
// sum is (100 * 128 * 257 + 0x8000) >> 16 = 50, giving 150. The colour branch drops the top byte;
// the depth branch treats the whole word as one value.
UInt32 LocalMix(UInt32 a, UInt32 b, SInt32 c) {
    if (override_depth) {
        const SInt64 k = (c + 256 * c) >> 2;
        return UInt32(SInt64(b) + ((k * (SInt64(a) - SInt64(b)) + 8192) >> 14));
    }
    UInt32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const SInt32 ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // A whole step (c = 256) weighs 65,792: held to the channel's range.
        const SInt32 v = cb + SInt32((SInt64(ca - cb) * c * 257 + 0x8000) >> 16);
        out |= UInt32(clamp_byte(v)) << shift;
    }
    return out;
}

// Scales a 16.16 amount by the selection's top byte at that position; mode 3 uses the inverse.
// With anyMode every mode but 1 applies the selection, otherwise modes 2 and 3 do.
void selection_multiply(picture* pic, int x, int y, SInt32& a, bool anyMode) {
    if (!pic) return;
    const SInt8 mode = pBSR->mask_mode;
    if (anyMode ? mode == 1 : mode != 2 && mode != 3) return;
    SInt32 s = SInt32(glbFunc.load_pixel(pic, SInt16(x), SInt16(y)) >> 24);
    if (mode == 3) s = 255 - s;
    // Adding sa >> 8 makes the division by 256 act almost like one by 255. For a = 0x10000, a
    // selection of 255 gives 0xFFFF and one of 128 gives 0x8080.
    const SInt64 sa = SInt64(s) * a;
    a = SInt32((sa + (sa >> 8)) >> 8);
}

// The red, green and blue bytes index the density table, and the entries found, scaled by a, are
// added to cyan, magenta and yellow in that order. At a = 0x10000 the whole entry is added. With
// neither table present the dye is returned as it was.
UInt32 WCDyeAdd(UInt32 color, UInt32 dye, SInt32 a) {
    // Without a dye table of its own a channel lays its absorption, as the watercolour
    // methods lay it, so that a computed watercolour dab is not dye-less.
    const short* D = pBSR->dye_density_table ? pBSR->dye_density_table : pBSR->absorption_table;
    if (!D) return dye;
    dyePixel p;
    p.Put(dye);
    const auto add = [&](UInt32 amount, UInt32 channel) {
        return amount + UInt32(SInt32((SInt64(D[channel & 0xFF]) * a) >> 16));
    };
    dyePixel out;
    out.StoreLimitHi(add(p.GetCyan(), color >> 16), add(p.GetMagenta(), color >> 8),
                     add(p.GetYellow(), color));
    return out.Get();
}

// The pixel word holds the bits of a float, so it is copied into one, added to and copied back.
// With a wetness of 38, a = 0x8000 adds 19.
UInt32 WCWaterAdd(UInt32 water, SInt32 a) {
    float w;
    std::memcpy(&w, &water, sizeof w);
    w = float(double(w) + (a / 65536.0) * double(engine_bdef().wetness));
    UInt32 out;
    std::memcpy(&out, &w, sizeof out);
    return out;
}

// The coverages passed in count 128ths of a pixel, and the weights going out count 256ths, which
// is why they are doubled. Inner's band is at least one pixel thick, so a single row occurs when
// the band fills it exactly: 128 becomes 256.
void calc_fractions_1_pixel_case(SInt32 cT, SInt32* w) { w[0] = 2 * cT; }

void calc_fractions_2_pixel_case(SInt32 cT, SInt32 cB, SInt32* w) {
    w[0] = 2 * cT;
    w[1] = 2 * cB;
}

// The band covers the middle row completely, so its weight is held at 255. The outer rows enter
// undoubled: a fifth of a pixel at the top gives 25.
void calc_fractions_3_pixel_case(SInt32 cT, SInt32 cB, SInt32 thickness, SInt32* w) {
    w[0] = cT;
    w[1] = std::min<SInt32>(255, thickness >> 8);
    w[2] = cB;
}

// Weights the end column of a segment that joins one already painted there. If the earlier segment
// laid w times the remaining share, this one lays w * a / (1 - (1 - a) * w), and the two together
// cover w. With a = 128 and w = 128, c is 192, f is 170 and the result is 85; over an earlier 64
// that comes to about 128. The test for c = 0, reached with a = 0 and w = 256, avoids dividing by
// zero.
SInt32 JointCompensation(SInt32 a, SInt32 w) {
    const SInt32 c = 256 - (((256 - a) * w) >> 8);
    const SInt32 f = c == 0 ? 256 : (a * (65536 / c)) >> 8;
    return (w * f) >> 8;
}

// The rectangle is in picture pixels and bounds what LineToRect reports, and so which tiles are
// visited. The picture also decides which plane is painted.
void CAntiAliasedLine::SetContext(picture* pic, canvas* doc, mask_entry* mask, CRect& context) {
    fPicture = pic;
    fCanvas = doc;
    fMaskEntry = mask;
    fContext = context;
}

// Inner calls the procedure once per column and then leaves the colour to it. With a null
// procedure the colour runs evenly between the two ends.
void CAntiAliasedLine::SetProc(void* data, LineColorProc proc) {
    fProcData = data;
    fProc = proc;
}

// Every overload sets all the target fields, so nothing of the previous tile's target carries
// over. Which of them are set is what selects the write path in Inner.
void CAntiAliasedLine::SetLowLevelContext(CPicture* target, bool maskInTopByte, CRect& clip) {
    fPrimary = target;
    fSecond = nullptr;
    fMask8 = nullptr;
    fMaskInTopByte = maskInTopByte;
    fClip = clip;
}

void CAntiAliasedLine::SetLowLevelContext(CPicture* primary, CPicture* second, bool maskInTopByte,
                                          CRect& clip) {
    fPrimary = primary;
    fSecond = second;
    fMask8 = nullptr;
    fMaskInTopByte = maskInTopByte;
    fClip = clip;
}

void CAntiAliasedLine::SetLowLevelContext(CMask8* target, CRect& clip) {
    fPrimary = nullptr;
    fSecond = nullptr;
    fMask8 = target;
    fMaskInTopByte = false;
    fClip = clip;
}

bool CAntiAliasedLine::PictureLineTo(float x0, float y0, float opacity0, CPixel color0, float x1,
                                     float y1, float opacity1, CPixel color1, CRect& changed,
                                     bool sampling) {
    // A segment that continues the last one and turns from mostly horizontal to mostly vertical,
    // or back, along the same rising or falling diagonal has its start moved one pixel along the
    // new major axis. With a start of (10, 10) and dx = 2, dy = -4 it becomes (9.5, 11). same_turn
    // requires both differences to be non-zero, which keeps the divisions defined.
    if (fLineState && x0 == fLineState->x1 && y0 == fLineState->y1) {
        const float pdx = fLineState->x1 - fLineState->x0, pdy = fLineState->y1 - fLineState->y0;
        const float dx = x1 - x0, dy = y1 - y0;
        const bool was_horizontal = std::fabs(pdx) > std::fabs(pdy);
        const bool is_horizontal = std::fabs(dx) > std::fabs(dy);
        const bool same_turn = (pdx > 0 && pdy < 0 && dx > 0 && dy < 0) ||
                               (pdx < 0 && pdy > 0 && dx < 0 && dy > 0);
        if (was_horizontal != is_horizontal && same_turn) {
            if (was_horizontal) {
                y0 += 1;
                x0 += dx / dy;
            } else {
                x0 += 1;
                y0 += dy / dx;
            }
        }
    }
    const SInt16 mode = computed_plane_mode(fPicture, true);
    // The sums are cleared once here, not per tile, because the line may cross several tiles and
    // wrapped copies.
    if (sampling) {
        fDepth = fSum8 = fRed = fGreen = fBlue = 0;
        fWeight = 0;
    }
    changed.Nullify();
    LineRequest request{this, x0, y0, opacity0, color0, x1, y1, opacity1, color1, sampling};
    SInt16 alias = 0;
    for (;;) {
        // An empty rectangle skips the tile walk but not the search for aliases: a wrapped copy
        // may lie in the context even where the line itself does not.
        CRect r;
        LineToRect(request.x0, request.y0, request.x1, request.y1, r);
        if (!r.Null()) {
            changed.Add(r);
            Rect rect{SInt16(r.top), SInt16(r.left), SInt16(r.bottom), SInt16(r.right)};
            contextinfo context{fPicture, mode, &rect, pBSR, &request};
            for_all_tiles_touching_rect(&context, LineToTileProc);
        }
        // The number is copied before the first call advances it, so that both end points are
        // moved by the same alias and the segment keeps its shape.
        SInt16 second = alias;
        picture* geometry = reinterpret_cast<picture*>(fCanvas);
        if (!CBrush::NextWrapAroundAlias(alias, request.x0, request.y0, geometry)) break;
        CBrush::NextWrapAroundAlias(second, request.x1, request.y1, geometry);
    }
    // Drawing reports true even if nothing was touched. Sampling reports false when no pixel
    // carried weight, leaving the colour as it was and avoiding the division below.
    if (!sampling) return true;
    if (fWeight == 0) return false;
    const float k = 1 / fWeight;
    if (!fColor) return true;
    if (mode == kTileKindDepth) {
        *fColor = UInt32(SInt32(fDepth * k));
    } else if (drawing_mask_set()) {
        *fColor = UInt32(SInt32(fSum8 * k));
    } else {
        const auto channel = [&](float sum) { return UInt32(clamp_byte(trueround32(sum * k))); };
        *fColor = channel(fRed) << 16 | channel(fGreen) << 8 | channel(fBlue);
    }
    return true;
}

// Gives the picture rectangle the line can touch, cut to the context and null if they do not meet.
// Its half-pixel offset and thickness must agree with LineTo and Inner, or the walk could miss a
// tile that has pixels to paint.
void CAntiAliasedLine::LineToRect(float x0, float y0, float x1, float y1, CRect& r) {
    r.Nullify();
    const float dx = x1 - x0, dy = y1 - y0;
    const bool horizontal = std::fabs(dx) > std::fabs(dy);
    // Major (u) and minor (v) axes.
    float u0 = horizontal ? x0 : y0, v0 = (horizontal ? y0 : x0) + 0.5f;
    float u1 = horizontal ? x1 : y1, v1 = (horizontal ? y1 : x1) + 0.5f;
    if (u0 > u1) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    const float du = u1 - u0, dv = v1 - v0;
    SInt32 H = 0;
    // A non-zero dv implies a non-zero du, because the major axis is the longer one, so the
    // division is defined. H is half the thickness measured along the minor axis: 0.5 for a level
    // line, about 0.707 at 45 degrees.
    if (dv != 0) {
        const double l2 = double(du) * du + double(dv) * dv;
        const float length = float(l2 * fsqrtrecip(l2, 0.5f, 3.0f));
        H = fix(0.5f * length / du);
    }
    H = H < 0 ? -H : H;
    if (H <= 0x8000) H = 0x8000;
    const SInt32 lo = floor16(fix(u0)), hi = ceil16(fix(u1));
    if (lo >= hi) return;
    // Painting starts at the left edge of the first whole column, so the minor position is carried
    // back there from u0. A line of no length has no slope to follow.
    const float vl = v0 + (float(lo) - u0) * (du != 0 ? dv / du : 0);
    const SInt32 VL = fix(vl), V1 = fix(v1);
    // Rounding outward keeps partly covered rows. A level line at y = 10 has v = 10.5 and H = 0.5,
    // giving rows 10 to 11 exclusive: a single row.
    const SInt32 top = SInt32((SInt64(std::min(VL, V1)) - H) >> 16);
    const SInt32 bottom = SInt32((SInt64(std::max(VL, V1)) + H + 0xFFFF) >> 16);
    CRect box = horizontal ? CRect(top, lo, bottom, hi) : CRect(lo, top, hi, bottom);
    const CRect& c = fContext;
    if (box.left < c.right && c.left < box.right && box.top < c.bottom && c.top < box.bottom) {
        box.Intersect(c);
        r = box;
    }
}

void save_picture_tiles(picture* pic, IPictureDatabase* db, SInt16 top, SInt16 left, SInt16 bottom,
                        SInt16 right) {
    if (!pic || !db || !glbFunc.touch_tile || bottom <= top || right <= left) return;
    IPictureDatabase* colour_copy = nullptr;
    const bool document_saves =
        glbFunc.get_undo_database && glbLumivar.main_drawing_buffer &&
        glbFunc.get_undo_database(*glbLumivar.main_drawing_buffer, &colour_copy);
    const bool save = glbLumivar.main_drawing_undo && *glbLumivar.main_drawing_undo && document_saves;
    IPictureDatabase* copy = save ? undo_copy_of(pic, db, colour_copy) : nullptr;
    // Bottom and right are exclusive, hence the minus one: rows 200 to 240 end at tile row 0,
    // while rows 200 to 241 reach tile row 1. Tiles are touched even when nothing is to be saved.
    for (SInt16 row = SInt16(top / 240); row <= (bottom - 1) / 240; ++row)
        for (SInt16 col = SInt16(left / 240); col <= (right - 1) / 240; ++col)
            glbFunc.touch_tile(db, col, row, save, copy);
}

// Prepares one tile for painting: saves its planes, loads them for writing, describes them in a
// target, calls draw, and then holds the result to the stroke's cap where one applies. A plane
// that cannot be loaded or saved leaves the whole tile undrawn.
void draw_computed_tile(contextinfo* context, tileinfo* t, canvas* doc, void* data,
                        ComputedTileDraw draw, bool lists) {
    const SInt16 mode = context->kind;
    picture* pic = context->pic;
    // A mask tile 960 wide has one byte per pixel; the other mask tiles keep the mask in the top
    // byte of 32-bit pixels, 240 to a row.
    const bool mask8 = mode == kTileKindMask && t->width == 960;

    IPictureDatabase* colour_copy = nullptr;
    const bool document_saves =
        glbFunc.get_undo_database &&
        glbFunc.get_undo_database(*glbLumivar.main_drawing_buffer, &colour_copy);
    const bool undo_on = glbLumivar.main_drawing_undo && *glbLumivar.main_drawing_undo;
    const bool save = mask8 ? undo_on : undo_on && document_saves;

    // The planes written, in the order they are saved.
    IPictureDatabase* planes[3] = {};
    int count = 0;
    switch (mode) {
        case kTileKindDepth:
            planes[count++] = t->db[2];
            break;
        case kTileKindWet:
            // The order here is tied to the target set up below, where index 1 becomes the primary
            // picture that takes the dye and index 2 the second one that takes the water. Index 0
            // is saved and locked but not handed to draw.
            planes[count++] = t->db[0];
            planes[count++] = t->db[2];
            planes[count++] = t->db[1];
            break;
        default:
            planes[count++] = t->db[0];
            break;
    }
    ITile* tiles[3] = {};
    bool usable = true;
    for (int i = 0; i < count && usable; ++i) {
        IPictureDatabase* db = planes[i];
        ITile* tile = db ? RIP_load_tile(db, t->col, t->row, false, false) : nullptr;
        if (!tile) {
            usable = false;
            break;
        }
        // The lock holds the tile in place while the undo copy is taken, and is released before
        // the outcome is examined, so a failure leaves no lock behind.
        tile->Lock();
        IPictureDatabase* copy =
            save && !mask8 ? undo_copy_of(pic, db, colour_copy) : nullptr;
        const bool failed = glbFunc.touch_tile(db, t->col, t->row, save, copy);
        tile->Unlock();
        if (failed) usable = false;
    }
    // The tiles to write, loaded again after the save, locked while they are drawn.
    for (int i = 0; i < count && usable; ++i) {
        tiles[i] = RIP_load_tile(planes[i], t->col, t->row, true, false);
        if (tiles[i])
            tiles[i]->Lock();
        else
            usable = false;
    }
    if (usable) {
        SInt16 height = 0, width = 0;
        glbFunc.zvtGetPictureSize(pic, &height, &width);
        ComputedTileTarget target;
        // The clip is in tile pixels and stops at the picture's edge: with a picture 500 wide, the
        // tile at 480 is painted up to column 20.
        target.clip = CRect(0, 0, t->height, t->width);
        if (width - t->h_org < target.clip.right) target.clip.right = width - t->h_org;
        if (height - t->v_org < target.clip.bottom) target.clip.bottom = height - t->v_org;
        target.h_org = t->h_org;
        target.v_org = t->v_org;
        CPicture primary, second;
        CMask8 bytes;
        const auto over = [](CPicture& p, ITile* tile) {
            p.Init(240, 240, reinterpret_cast<CPixel*>(tile->GetData()));
        };
        if (mask8) {
            bytes.Init(t->height, t->width, reinterpret_cast<unsigned char*>(tiles[0]->GetData()));
            target.bytes = &bytes;
        } else if (mode == kTileKindWet) {
            over(primary, tiles[1]);
            over(second, tiles[2]);
            target.primary = &primary;
            target.second = &second;
        } else {
            over(primary, tiles[0]);
            target.primary = &primary;
            target.maskInTopByte = mode == kTileKindMask;
        }
        if (!is_canvas(pic) || mode == kTileKindDepth || mask8) {
            cruiser* c = static_cast<cruiser*>(pic);
            // The layer's origin plus the tile's origin turns a tile pixel into a document
            // position, which is what the selection is looked up by.
            target.offsetX = SInt16((glbFunc.GetOrgX ? glbFunc.GetOrgX(c) : 0) + t->h_org);
            target.offsetY = SInt16((glbFunc.GetOrgY ? glbFunc.GetOrgY(c) : 0) + t->v_org);
            target.selection = reinterpret_cast<picture*>(doc);
        }
        // Under the stroke's cap the marks' pixels are held like a dab's, in the colour plane
        // and in a mask alike: the mark's part of the tile, as it was before.
        Rect held{0, 0, 0, 0};
        if ((mode == kTileKindColour || mode == kTileKindMask) && context->rect && computed_marks_capped()) {
            // The mark's rectangle is brought into tile pixels and cut to the tile. If they do not
            // overlap, the width or height is not positive, and the tests below then skip the
            // copying.
            held.top = std::max<SInt32>(context->rect->top - t->v_org, 0);
            held.left = std::max<SInt32>(context->rect->left - t->h_org, 0);
            held.bottom = std::min<SInt32>(context->rect->bottom - t->v_org, target.clip.bottom);
            held.right = std::min<SInt32>(context->rect->right - t->h_org, target.clip.right);
        }
        const int held_w = held.right - held.left, held_h = held.bottom - held.top;
        std::vector<UInt32> before;
        std::vector<UInt8> bytes_before;
        MarkChanges changes;
        // Holding applies to the colour and mask planes, which have a single tile, so index 0 is
        // the one that draw writes.
        UInt32* pixels = static_cast<UInt32*>(tiles[0]->GetData());
        UInt8* mask_bytes = reinterpret_cast<UInt8*>(tiles[0]->GetData());
        if (held_w > 0 && held_h > 0 && mask8) {
            bytes_before.resize(size_t(held_w) * size_t(held_h));
            for (int r = 0; r < held_h; ++r)
                std::copy_n(mask_bytes + (held.top + r) * t->width + held.left, held_w,
                            bytes_before.begin() + r * held_w);
        } else if (held_w > 0 && held_h > 0) {
            changes.top = held.top;
            changes.left = held.left;
            changes.bottom = held.bottom;
            changes.right = held.right;
            if (lists && mode == kTileKindColour && gMarksListed && held_w * held_h <= MarkChanges::kRoom &&
                t->h_org % 240 == 0 && t->v_org % 240 == 0 &&
                ask_for_mark_starts(t->h_org, t->v_org, changes)) {
                // A small mark lists what it changes as it paints: a spray's thousands of marks
                // a stroke pay no copy and comparison of their rectangles.
                target.changes = &changes;
            } else {
                before.resize(size_t(held_w) * size_t(held_h));
                for (int r = 0; r < held_h; ++r)
                    std::copy_n(pixels + (held.top + r) * 240 + held.left, held_w,
                                before.begin() + r * held_w);
            }
        }
        // The earlier pixels or the change list must be ready before this call, since the holding
        // afterwards compares against the tile's state before the mark.
        draw(data, target);
        if (target.changes || !before.empty() || !bytes_before.empty()) {
            // One of the stroke's marks at full cover: the main colour at the stroke's opacity;
            // in a mask its low byte, as the marks lay it, in the mask's byte or top byte.
            struct Full {
                UInt32 colour;
                SInt32 amount;
            } full{*glbLumivar.fore_rgb_color, DoubleToFixed(engine_bdef().opacity)};
            // These functions capture nothing and take their values through the pointer, so they
            // convert to plain function pointers. The plus signs in the last call force that
            // conversion, giving both branches of the choice one type.
            const auto mix = [](UInt32 start, const void* d) {
                const Full& f = *static_cast<const Full*>(d);
                return NewBrushMix(f.colour, start, f.amount);
            };
            const auto mask_mix = [](UInt32 start, const void* d) {
                const Full& f = *static_cast<const Full*>(d);
                return UInt32(NewBrushMaskMix(UInt8(f.colour), UInt8(start), f.amount));
            };
            const auto top_mix = [](UInt32 start, const void* d) {
                const Full& f = *static_cast<const Full*>(d);
                return (start & 0x00FFFFFF) | UInt32(NewBrushMaskMix(UInt8(f.colour), UInt8(start >> 24), f.amount)) << 24;
            };
            // The mask's marks take another key: a cap found for a colour is not one for a byte.
            const UInt64 key = (UInt64(full.colour) << 32 | UInt32(full.amount)) ^ (UInt64(mode) << 56);
            if (!bytes_before.empty())
                hold_computed_mask_marks(mask_bytes + held.top * t->width + held.left, t->width, t->h_org + held.left,
                                         t->v_org + held.top, held_w, held_h, bytes_before.data(), mask_mix, &full,
                                         key);
            else if (target.changes)
                hold_listed_marks(pixels, changes, mix, &full, key);
            else
                hold_computed_marks(pixels + held.top * 240 + held.left, 240, t->h_org + held.left,
                                    t->v_org + held.top, held_w, held_h, before.data(),
                                    mode == kTileKindMask ? +top_mix : +mix, &full, key);
        }
        // Dye and water laid into a watercolour layer move again and show once they have.
        if (mode == kTileKindWet && context->rect)
            if (auto* layer = dynamic_cast<water_color_layer*>(static_cast<cruiser*>(pic))) {
                layer->wake(*context->rect);
                layer->stroke_laid_dye = 1;
            }
    }
    // This runs for an unusable tile too: some planes may have been locked before a later one
    // failed to load.
    for (ITile* tile : tiles)
        if (tile) tile->Unlock();
}

// The order sets the priority: a depth override beats a drawing mask, and a mask beats the
// watercolour planes, which also need the caller to ask for them and a watercolour layer.
SInt16 computed_plane_mode(picture* pic, bool wet) {
    if (override_depth) return kTileKindDepth;
    if (drawing_mask_set()) return kTileKindMask;
    if (wet && pic && !is_canvas(pic) && static_cast<cruiser*>(pic)->kind == kCruiserWatercolor)
        return kTileKindWet;
    return kTileKindColour;
}

// Runs for one tile of PictureLineTo's walk. Any byte target is tested first, then the wet pair,
// then a plain picture. The tile-local rectangle from LineTo is dropped because the caller has
// already added the picture rectangle.
void CAntiAliasedLine::LineToTileProc(contextinfo* context, tileinfo* t) {
    const LineRequest& request = *static_cast<LineRequest*>(context->pen);
    draw_computed_tile(context, t, request.line->fCanvas, context->pen, [](void* data, ComputedTileTarget& g) {
        const LineRequest& q = *static_cast<LineRequest*>(data);
        CAntiAliasedLine& L = *q.line;
        if (g.bytes)
            L.SetLowLevelContext(g.bytes, g.clip);
        else if (g.second)
            L.SetLowLevelContext(g.primary, g.second, false, g.clip);
        else
            L.SetLowLevelContext(g.primary, g.maskInTopByte, g.clip);
        CRect ignored;
        L.LineTo(q.x0 - g.h_org, q.y0 - g.v_org, q.opacity0, q.color0, q.x1 - g.h_org,
                 q.y1 - g.v_org, q.opacity1, q.color1, ignored, q.sampling != 0, g.offsetX,
                 g.offsetY, g.selection);
    });
}

bool CAntiAliasedLine::LineTo(float x0, float y0, float opacity0, CPixel color0, float x1,
                              float y1, float opacity1, CPixel color1, CRect& changed,
                              bool sampling, SInt16 offsetX, SInt16 offsetY, picture* selection) {
    changed.Nullify();
    // The fourth value is the position along the segment as given, 0 at the start and 1 at the
    // end. It travels with the end point through clipping and swapping, so a colour procedure
    // still sees the right place on the line.
    End a{x0, y0, opacity0, 0, color0}, b{x1, y1, opacity1, 1, color1};
    if (!Clip(a, b)) return false;
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) > std::fabs(dy)) {
        a.y += 0.5f;
        b.y += 0.5f;
        // Inner walks upward along the major axis, so the ends are ordered here. The swap takes
        // opacity, colour and position along, and the reversed position later tells Inner which
        // end was the start.
        if (a.x > b.x) std::swap(a, b);
        Inner<false>(a, b, changed, sampling, offsetX, offsetY, selection);
    } else {
        // Here the height is the larger difference, so zero means a line without length. It has to
        // leave before Inner divides by that difference.
        if (dy == 0) return true;
        a.x += 0.5f;
        b.x += 0.5f;
        if (a.y > b.y) std::swap(a, b);
        Inner<true>(a, b, changed, sampling, offsetX, offsetY, selection);
    }
    return true;
}

bool CAntiAliasedLine::Clip(End& a, End& b) {
    // The margin of two pixels leaves room for the line's thickness and its half-pixel offset, and
    // puts a cut end outside the visible columns, where no end weighting shows.
    const float L = float(fClip.left - 2), R = float(fClip.right + 2);
    const float T = float(fClip.top - 2), B = float(fClip.bottom + 2);
    const auto code = [&](const End& e) {
        int c = e.x > R ? 1 : e.x < L ? 2 : 0;
        c |= e.y > B ? 8 : e.y < T ? 4 : 0;
        return c;
    };
    int ca = code(a), cb = code(b);
    for (int step = 0;; ++step) {
        if (!(ca | cb)) return true;
        // Both ends beyond the same edge means that nothing can be visible. The limit of eight
        // steps ends the loop should rounding keep an end outside.
        if ((ca & cb) || step == 8) return false;
        End& p = ca ? a : b;
        const End& other = ca ? b : a;
        int& cp = ca ? ca : cb;
        const int edge = (cp & 2) ? 2 : (cp & 1) ? 1 : (cp & 8) ? 8 : 4;
        const bool on_x = edge <= 2;
        const float e = edge == 2 ? L : edge == 1 ? R : edge == 8 ? B : T;
        float& pa = on_x ? p.x : p.y;
        const float qa = on_x ? other.x : other.y;
        if (pa != qa) {
            // E is the share of the way from this end to the other. With the edge at -2, an end at
            // -22 and the other at 18 it is 20 / 40 = 0.5, so the other coordinate, opacity,
            // position and colour all move halfway; LocalMix receives 128.
            const float E = (e - pa) / (qa - pa);
            float& pb = on_x ? p.y : p.x;
            pb += E * ((on_x ? other.y : other.x) - pb);
            p.opacity += E * (other.opacity - p.opacity);
            p.t += E * (other.t - p.t);
            p.color.Put(LocalMix(other.color.Get(), p.color.Get(), fix(E) >> 8));
        }
        // The coordinate is set to the edge itself rather than computed, so that the new code
        // counts it as inside on this side.
        pa = e;
        cp = code(p);
    }
}

template <bool kVertical>
void CAntiAliasedLine::Inner(End a, End b, CRect& changed, bool sampling, SInt16 offsetX,
                             SInt16 offsetY, picture* selection) {
    // u is the major axis and v the minor one, so one body serves both directions. The ends must
    // arrive with u0 below u1, as LineTo orders them.
    const float u0 = kVertical ? a.y : a.x, v0 = kVertical ? a.x : a.y;
    const float u1 = kVertical ? b.y : b.x, v1 = kVertical ? b.x : b.y;
    const float du = u1 - u0, dv = v1 - v0, k = 1 / du;
    SInt32 H = 0x8000;
    if (v1 != v0) H = std::max<SInt32>(0x8000, fix(0.5f * k * std::sqrt(du * du + dv * dv)));
    const SInt32 U0 = fix(u0), V0 = fix(v0), U1 = fix(u1), V1 = fix(v1);
    const SInt32 slope = fix(dv * k), opacity_step = fix((b.opacity - a.opacity) * k);
    const SInt32 t_step = fix((b.t - a.t) * k);
    SInt32 opacity = fix(a.opacity), t = fix(a.t);
    const bool depth = override_depth != 0;
    const UInt32 c0 = a.color.Get(), c1 = b.color.Get();
    SInt32 depth_step = 0, channel_step[3] = {};
    // Depth is accumulated with 14 fraction bits while the conversion gives 16, hence the quarter:
    // a rise of 8 over 4 columns gives a step of 0x8000, which is 2 in that scale. Colour channels
    // are kept as 16.16.
    if (!sampling) {
        if (depth)
            depth_step = fix((float(c1) - float(c0)) * k * 0.25f);
        else
            for (int i = 0; i < 3; ++i)
                channel_step[i] =
                    fix((SInt32((c1 >> (16 - 8 * i)) & 0xFF) - SInt32((c0 >> (16 - 8 * i)) & 0xFF)) *
                        k);
    }
    const SInt32 major_lo = kVertical ? fClip.top : fClip.left;
    const SInt32 major_hi = kVertical ? fClip.bottom : fClip.right;
    const SInt32 minor_lo = kVertical ? fClip.left : fClip.top;
    const SInt32 minor_hi = kVertical ? fClip.right : fClip.bottom;
    const SInt32 first = std::max(major_lo, floor16(U0));
    const SInt32 end = std::min(major_hi, ceil16(U1));
    if (first >= end) return;
    // The distance from the line's start to the first painted column's left edge is negative when
    // the line starts inside that column and positive when the clip cut columns away. All running
    // values are moved by it, so neighbouring tiles continue the same line.
    const SInt32 d = first * 65536 - U0;
    SInt32 y = V0 + ZFixMul(d, slope);
    opacity += ZFixMul(d, opacity_step);
    t += ZFixMul(d, t_step);
    SInt32 depth_acc = 0, acc[3] = {};
    if (!sampling) {
        if (depth)
            depth_acc = SInt32(c0 << 14) + std::clamp<SInt32>(ZFixMul(d, depth_step), -0x10000,
                                                               0x10000);
        else
            for (int i = 0; i < 3; ++i)
                acc[i] = SInt32(((c0 >> (16 - 8 * i)) & 0xFF) << 16) + ZFixMul(d, channel_step[i]);
    }
    const SInt32 minor_top = SInt32((SInt64(std::min(y, V1)) - H) >> 16);
    const SInt32 minor_bottom = SInt32((SInt64(std::max(y, V1)) + H + 0xFFFF) >> 16);
    CRect box = kVertical ? CRect(first, minor_top, end, minor_bottom)
                          : CRect(minor_top, first, minor_bottom, end);
    // Rows are tested one by one further down only if the box sticks out of the clip. This must be
    // settled before the box is intersected, after which it would fit.
    const bool row_clip = !(box.left >= fClip.left && box.top >= fClip.top &&
                            box.right <= fClip.right && box.bottom <= fClip.bottom);
    if (box.right <= fClip.left || box.left >= fClip.right || box.bottom <= fClip.top ||
        box.top >= fClip.bottom)
        return;
    box.Intersect(fClip);
    changed = box;

    // Pixel (major, minor) is at base + major * major_stride + minor * minor_stride.
    UInt32* base32 = nullptr;
    UInt32* second32 = nullptr;
    UInt8* base8 = nullptr;
    SInt32 major_stride = 0, minor_stride = 0;
    if (fPrimary) {
        // Swapping the two strides is what lets the loop address pixels by major and minor
        // position in either direction.
        const SInt32 inc = fPrimary->RowIncrement();
        major_stride = kVertical ? inc : 1;
        minor_stride = kVertical ? 1 : inc;
        base32 = reinterpret_cast<UInt32*>(fPrimary->RowPointer(0));
        if (fSecond) second32 = reinterpret_cast<UInt32*>(fSecond->RowPointer(0));
    } else if (fMask8) {
        const SInt32 inc = fMask8->RowIncrement();
        major_stride = kVertical ? inc : 1;
        minor_stride = kVertical ? 1 : inc;
        base8 = fMask8->RowPointer(0);
    } else {
        return;
    }

    // These come from the line's own ends, not from the clipped range, so that end weighting falls
    // on real ends and not at every tile border.
    const SInt32 first_column = floor16(U0), last_column = ceil16(U1) - 1;
    // The covered share of the two end columns in 256ths: a start at 2.25 gives 192, an end at
    // 5.25 gives 64, and a whole coordinate gives 256 at either end.
    const SInt32 l = (up(U0) - U0) >> 8, h = (U1 - low(U1 - 1)) >> 8;
    const bool forward = b.t - a.t > 0;
    CPixel color = a.color;
    for (SInt32 c = first; c < end; ++c) {
        SInt32 column_opacity = opacity;
        // The procedure may change the column's opacity, which is a copy and so does not disturb
        // the running value. A colour it sets stays in place for the next column unless replaced.
        if (fProc) fProc(fProcData, t, color, column_opacity);
        if (column_opacity > 0 || sampling) {
            const SInt32 T = y - H, B = y + H;
            // Shifting by 9 leaves the covered part of the outer rows in 128ths. The band is
            // between 1 and about 1.41 pixels thick, so it meets three rows at most, which is why
            // three weights are enough.
            const SInt32 cT = SInt32(UInt32(up(T) - T) >> 9);
            const SInt32 cB = SInt32(UInt32(B - low(B - 1)) >> 9);
            const SInt32 rT = floor16(T), rB = ceil16(B) - 1;
            SInt32 w[3] = {};
            int rows = 3;
            if (rB == rT) {
                calc_fractions_1_pixel_case(cT, w);
                rows = 1;
            } else if (rB == rT + 1) {
                calc_fractions_2_pixel_case(cT, cB, w);
                rows = 2;
            } else {
                calc_fractions_3_pixel_case(cT, cB, B - T, w);
            }
            for (int i = 0; i < rows; ++i) {
                // Opacity above one is treated as one. Sampling ignores opacity and weighs pixels
                // by coverage alone.
                if (column_opacity <= 0x10000 && !sampling)
                    w[i] = SInt32((SInt64(w[i]) * column_opacity) >> 16);
                // The segment's start is compensated for what the previous segment left in that
                // column, and its finish is laid in plain proportion. When the ends were swapped,
                // the roles swap too. A line within one column gets both.
                if (c == first_column) w[i] = forward ? JointCompensation(l, w[i]) : (w[i] * l) >> 8;
                if (c == last_column) w[i] = forward ? (w[i] * h) >> 8 : JointCompensation(h, w[i]);
            }
            if (!fProc && !sampling) {
                if (depth) {
                    color.Put(UInt32((depth_acc + 0x2000) >> 14));
                } else if (c == first_column) {
                    // The first column takes the end colour unrounded. Later ones are built from
                    // the running channels and keep the colour's top byte.
                    color = a.color;
                } else {
                    UInt32 v = color.Get() & 0xFF000000;
                    for (int i = 0; i < 3; ++i)
                        v |= UInt32(clamp_byte((acc[i] + 0x8000) >> 16)) << (16 - 8 * i);
                    color.Put(v);
                }
            }
            for (int i = 0; i < rows; ++i) {
                const SInt32 r = rT + i;
                if (row_clip && (r < minor_lo || r >= minor_hi)) continue;
                const SInt32 px = kVertical ? r : c, py = kVertical ? c : r;
                const SInt32 at = c * major_stride + r * minor_stride;
                if (sampling) {
                    // The position handed to SumColor is a document position, needed when it looks
                    // beneath the layer; byte masks need no position.
                    if (base32 && fMaskInTopByte)
                        SumColor8(UInt8(base32[at] >> 24), w[i]);
                    else if (base32)
                        SumColor(base32[at], w[i], px + offsetX, py + offsetY);
                    else
                        SumColor8(base8[at], w[i]);
                    continue;
                }
                if (w[i] <= 0) continue;
                // Full coverage is never more than full opacity.
                SInt32 amount = std::min<SInt32>(w[i] * 257, 0x10000);
                // The selection narrows the amount after opacity and coverage have been applied,
                // so all the write paths below receive the same final share.
                selection_multiply(selection, px + offsetX, py + offsetY, amount);
                if (base8) {
                    base8[at] = NewBrushMaskMix(UInt8(color.Get()), base8[at], amount);
                } else if (fMaskInTopByte) {
                    const UInt32 p = base32[at];
                    const UInt8 m = NewBrushMaskMix(UInt8(color.Get()), UInt8(p >> 24), amount);
                    base32[at] = (p & 0x00FFFFFF) | UInt32(m) << 24;
                } else if (second32) {
                    base32[at] = WCDyeAdd(color.Get(), base32[at], amount);
                    second32[at] = WCWaterAdd(second32[at], amount);
                } else {
                    base32[at] = NewBrushMix(color.Get(), base32[at], amount);
                }
            }
        }
        // The running values advance for skipped columns too, otherwise the line would shift after
        // a transparent stretch.
        y += slope;
        opacity += opacity_step;
        t += t_step;
        if (depth)
            depth_acc = SInt32(float(depth_acc) + float(depth_step));
        else
            for (int i = 0; i < 3; ++i) acc[i] += channel_step[i];
    }
}

void CAntiAliasedLine::SumColor(UInt32 pixel, SInt32 weight, int x, int y) {
    // The scale of the weight does not matter to the result, since PictureLineTo divides the sums
    // by the total weight gathered in the same way.
    const float g = weight / 65536.0f;
    if (override_depth) {
        fDepth += float(SInt32(pixel)) * g;
        fWeight += g;
        return;
    }
    // Where the layer's pixel has something in its top byte, the sample is what lies beneath with
    // that pixel combined over it, so the brush picks up the visible mixture. Depth samples have
    // returned before this point.
    if (pBSR->pick_up_underlying && (pixel >> 24) != 0 && fCanvas) {
        cruiser* c = static_cast<cruiser*>(fPicture);
        UInt32 below = glbFunc.load_pixel_composited_below_floater(fCanvas, c, SInt16(x), SInt16(y));
        glbFunc.pixel_combine(reinterpret_cast<layer*>(fPicture), &below, &pixel);
        pixel = below;
    } else if (pBSR->write_transparency) {
        pixel = TransparencyMaskColor(pixel);
    }
    fRed += float((pixel >> 16) & 0xFF) * g;
    fGreen += float((pixel >> 8) & 0xFF) * g;
    fBlue += float(pixel & 0xFF) * g;
    fWeight += g;
}

// The byte counterpart of SumColor, used for both forms of mask. It shares the total weight but
// keeps a separate sum, which PictureLineTo reads when a drawing mask is set.
void CAntiAliasedLine::SumColor8(UInt8 value, SInt32 weight) {
    const float g = weight / 65536.0f;
    fSum8 += value * g;
    fWeight += g;
}
