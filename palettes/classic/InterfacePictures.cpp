/*
 * Keeps pictures as handles: an eight-byte rectangle of four shorts, then the pixels row after row
 * without padding. The copying code reads the top byte of a four-byte pixel as transparency, 0 for
 * opaque and 255 for invisible. Blocks are measured through head_of and sides before pixels are
 * touched, so a null, purged or short one makes the copies and fills do nothing. Pixel pointers
 * hold only while the block stays where it is. The shadow code takes window coordinates and treats
 * the update rectangle's top-left as the picture's first pixel.
 */
#include "palettes/classic/InterfacePictures.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "editing/resample/ResampleKernels.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"

namespace {

constexpr long kHeader = 8;
constexpr short kLargestTextSide = 4096;

// Laid over the first eight bytes of a block, so the order and size of these fields are part of
// the stored format.
struct header {
    SInt16 top, left, bottom, right;
};

// Also returns null for a handle whose data is purged. The result points into the block and goes
// stale if the block moves.
header* head_of(pic_handle pic) {
    if (!pic || !*pic || GetHandleSize(pic) < kHeader) return nullptr;
    return reinterpret_cast<header*>(*pic);
}

// Height and width when the block holds all its pixels of that many bytes each.
bool sides(pic_handle pic, long bytes, long& h, long& w) {
    const header* hd = head_of(pic);
    if (!hd) return false;
    h = long(hd->bottom) - hd->top;
    w = long(hd->right) - hd->left;
    // A larger block passes too. The quick picture depends on this, since its block is usually
    // bigger than the picture in it.
    return h >= 0 && w >= 0 && GetHandleSize(pic) >= kHeader + h * w * bytes;
}

// A 3 x 5 picture of four-byte pixels takes 8 + 60 = 68 bytes. Unless clear is set the pixels hold
// whatever was in memory, so the caller must write them all before reading.
pic_handle new_block(short height, short width, long bytes, bool clear) {
    if (height < 0 || width < 0) return nullptr;
    const long size = kHeader + long(height) * width * bytes;
    if (!RIP_memory_prep(UInt64(size))) return nullptr;
    pic_handle h = clear ? NewHandleClear(size) : NewHandle(size);
    if (!h) return nullptr;
    *reinterpret_cast<header*>(*h) = header{0, 0, height, width};
    return h;
}

// Empty rectangles count as inside; only reversed or overhanging ones are refused.
bool inside(const Rect& r, long h, long w) {
    return r.top >= 0 && r.left >= 0 && r.bottom <= h && r.right <= w && r.bottom >= r.top &&
           r.right >= r.left;
}

// The rows of the general family, once both rectangles are checked.
template <class Pixel, class Rule>
void general(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr, Rule rule) {
    if (!src || !sr || !dst || !dr) return;
    long sh, sw, dh, dw;
    if (!sides(src, sizeof(Pixel), sh, sw) || !sides(dst, 4, dh, dw)) return;
    if (!inside(*sr, sh, sw) || !inside(*dr, dh, dw)) return;
    // There is no scaling and no clipping here: rectangles of different sizes leave the
    // destination untouched.
    if (sr->bottom - sr->top != dr->bottom - dr->top || sr->right - sr->left != dr->right - dr->left)
        return;
    const Pixel* s = reinterpret_cast<const Pixel*>(*src + kHeader);
    UInt32* d = reinterpret_cast<UInt32*>(*dst + kHeader);
    // The rule gets the source pixel by value and the destination by reference, so a rule that
    // assigns nothing leaves that pixel as it was.
    for (long y = 0; y < sr->bottom - sr->top; ++y)
        for (long x = 0; x < sr->right - sr->left; ++x)
            rule(s[(sr->top + y) * sw + sr->left + x], d[(dr->top + y) * dw + dr->left + x]);
}

// Each channel d + floor(((s - d) × w + 0x4000) / 32768), transparency 0.
UInt32 blend_channels(UInt32 s, UInt32 d, long w) {
    UInt32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const long sc = long((s >> shift) & 0xFF), dc = long((d >> shift) & 0xFF);
        out |= UInt32(dc + (((sc - dc) * w + 0x4000) >> 15)) << shift;
    }
    return out;
}

// Maps transparency to a blend weight: 0 gives 32767, 128 gives 16319 and 255 gives 0.
long transparency_weight(UInt32 t) { return long((255 - t) * 257) / 2; }

}  // namespace

// Reads the header alone, so a height can come back even when the block is too short for its
// pixels; pic_pixels is the fuller test.
short pic_height(pic_handle pic) {
    const header* h = head_of(pic);
    return h ? short(h->bottom - h->top) : 0;
}
short pic_width(pic_handle pic) {
    const header* h = head_of(pic);
    return h ? short(h->right - h->left) : 0;
}
// Null unless the block holds all its four-byte pixels. Fetch the pointer again after a call that
// could move memory.
UInt32* pic_pixels(pic_handle pic) {
    long h, w;
    return sides(pic, 4, h, w) ? reinterpret_cast<UInt32*>(*pic + kHeader) : nullptr;
}
UInt8* pic8_pixels(pic_handle pic) {
    long h, w;
    return sides(pic, 1, h, w) ? reinterpret_cast<UInt8*>(*pic + kHeader) : nullptr;
}

pic_handle make_new_pic(short height, short width) { return new_block(height, width, 4, false); }
// One byte per pixel, and cleared to zero, unlike the four-byte pictures above.
pic_handle make_new_pic8(short height, short width) { return new_block(height, width, 1, true); }
void dispose_pic(pic_handle pic) {
    if (pic) DisposeHandle(pic);
}

namespace {
// A single block kept between uses, so repeated short-lived pictures cost no allocation.
pic_handle g_quick_pic = nullptr;
}

// Hands out the one shared block, so a second request before dispose_quick_pic gets null and
// callers need a fallback. The result must go back through dispose_quick_pic; disposing of the
// handle itself would leave g_quick_pic dangling.
pic_handle quick_make_new_pic(short height, short width) {
    if (quick_pic_in_use || height < 0 || width < 0) return nullptr;
    while (!g_quick_pic) {
        if (max_quick_pic < 10000) return nullptr;
        if (RIP_memory_prep(UInt64(max_quick_pic))) g_quick_pic = NewHandle(max_quick_pic);
        // Each failed allocation halves the limit and the lower limit stays for later calls; below
        // 10000 the attempt is given up.
        if (!g_quick_pic) max_quick_pic /= 2;
    }
    // A 100 x 100 picture needs 40008 bytes, so it is refused once the limit has dropped below
    // that.
    if (4L * height * width + kHeader > max_quick_pic) return nullptr;
    *reinterpret_cast<header*>(*g_quick_pic) = header{0, 0, height, width};
    quick_pic_in_use = true;
    return g_quick_pic;
}

// Gives the block back for reuse without freeing it; its old pixels stay until overwritten.
void dispose_quick_pic() { quick_pic_in_use = false; }

bool load_pic(pic_handle pic) {
    if (!pic) return false;
    // Data already in memory needs no reading, so repeated calls are cheap.
    if (*pic) return true;
    // Room is asked for before the read, and a negative size reported for the resource counts as
    // 0.
    RIP_memory_prep(UInt64(std::max(0L, GetResourceSizeOnDisk(pic))));
    LoadResource(pic);
    return *pic != nullptr;
}

// Stricter than sides: the length must match exactly, so a 2 x 3 picture of four-byte pixels has
// to be 32 bytes. Sides are held to 32767 because heights and widths travel as short.
bool pic_block_sound(const void* data, long length, long bytes_per_pixel) {
    if (!data || length < kHeader) return false;
    header h;
    // Copied out because data may have any alignment.
    std::memcpy(&h, data, sizeof h);
    const long height = long(h.bottom) - h.top, width = long(h.right) - h.left;
    return height >= 0 && width >= 0 && height <= 32767 && width <= 32767 &&
           length == kHeader + height * width * bytes_per_pixel;
}

// The handle remains the resource's own, so it is not a private copy; duplicate_pic makes one of
// those.
pic_handle get_pic_resource(short id) {
    Handle h = GetResource(FOUR_CHAR_CODE("L3PC"), id);
    if (!h || !load_pic(h)) return nullptr;
    if (!pic_block_sound(*h, GetHandleSize(h), 4)) {
        ReleaseResource(h);
        return nullptr;
    }
    return h;
}

pic_handle duplicate_pic(pic_handle pic) {
    if (!head_of(pic)) return nullptr;
    // Copies the whole block, so a duplicate of the quick picture has that block's full size,
    // spare bytes included.
    const long size = GetHandleSize(pic);
    if (!RIP_memory_prep(UInt64(size))) return nullptr;
    pic_handle copy = NewHandle(size);
    if (copy) std::memcpy(*copy, *pic, size_t(size));
    return copy;
}

void get_rect_from_pic(pic_handle pic, Rect* rect) {
    const header* h = head_of(pic);
    // On a bad picture the caller's rectangle keeps its old contents.
    if (h && rect) *rect = Rect{h->top, h->left, h->bottom, h->right};
}

// Grey 185 in all three channels with a top byte of 255, which the masked copies would treat as
// invisible.
UInt32 GetBackgroundColor() { return 0xFFB9B9B9u; }

void unmasked_pic_to_pic_general(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr) {
    // The whole word is copied, transparency byte included.
    general<UInt32>(src, sr, dst, dr, [](UInt32 s, UInt32& d) { d = s; });
}

// Both sides have one byte per pixel here, while general writes four-byte destinations; hence the
// same checks are repeated and whole rows copied.
void unmasked_pic8_to_pic8_general(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr) {
    if (!src || !sr || !dst || !dr) return;
    long sh, sw, dh, dw;
    if (!sides(src, 1, sh, sw) || !sides(dst, 1, dh, dw)) return;
    if (!inside(*sr, sh, sw) || !inside(*dr, dh, dw)) return;
    if (sr->bottom - sr->top != dr->bottom - dr->top || sr->right - sr->left != dr->right - dr->left)
        return;
    for (long y = 0; y < sr->bottom - sr->top; ++y)
        std::memcpy(*dst + kHeader + (dr->top + y) * dw + dr->left,
                    *src + kHeader + (sr->top + y) * sw + sr->left, size_t(sr->right - sr->left));
}

void masked_pic_to_pic_general(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr) {
    general<UInt32>(src, sr, dst, dr, [](UInt32 s, UInt32& d) {
        // Opaque pixels are copied and invisible ones skipped, so only the partly transparent ones
        // pay for a blend. Both written cases leave a top byte of 0.
        const UInt32 t = s >> 24;
        if (t == 0)
            d = s;
        else if (t != 255)
            d = blend_channels(s, d, transparency_weight(t));
    });
}

void ghosted_masked_pic_to_pic_general(pic_handle src, const Rect* sr, pic_handle dst,
                                       const Rect* dr, Fixed intensity) {
    general<UInt32>(src, sr, dst, dr, [intensity](UInt32 s, UInt32& d) {
        const UInt32 t = s >> 24;
        // Intensity is 16.16, 0x10000 being full strength. An opaque pixel at 0x8000 has its
        // weight cut from 32767 to 16383, so a 200 over 100 gives 150.
        if (t != 255) d = blend_channels(s, d, long((SInt64(transparency_weight(t)) * intensity) >> 16));
    });
}

void ghosted_unmasked_pic_to_pic_general(pic_handle src, const Rect* sr, pic_handle dst,
                                         const Rect* dr, Fixed intensity) {
    // Halving turns 16.16 into the blend's scale, so 0x10000 becomes 32768, an exact replacement.
    // The source's transparency byte has no effect.
    const long w = long(UInt32(intensity) / 2);
    general<UInt32>(src, sr, dst, dr, [w](UInt32 s, UInt32& d) { d = blend_channels(s, d, w); });
}

void shadow_to_pic_general(pic_handle mask8, const Rect* sr, pic_handle dst, const Rect* dr,
                           Fixed intensity) {
    general<UInt8>(mask8, sr, dst, dr, [intensity](UInt8 m, UInt32& d) {
        if (m == 255) return;
        // u is the share of the destination that survives. A mask byte of 0 at intensity 0x8000
        // gives 32767 - 16383 = 16384, which takes a channel of 200 down to 100; at 0x10000 u is 0
        // and the pixel turns black.
        const SInt64 u = 0x7FFF - ((SInt64(transparency_weight(m)) * intensity) >> 16);
        UInt32 out = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            out |= UInt32(((SInt64((d >> shift) & 0xFF) * u + 0x4000) >> 15) & 0xFF) << shift;
        d = out;
    });
}

// Lays the drawing's first pixel at the update rectangle's top-left. Its top byte is alpha, 255
// for opaque, the reverse of a picture's transparency byte.
void blend_drawing_into_pic(pic_handle pic, const Rect& update, const UInt32* drawing, int width, int height) {
    UInt32* dst = pic_pixels(pic);
    const int dw = pic_width(pic), dh = pic_height(pic);
    if (!dst || !drawing || update.top < 0 || update.left < 0) return;
    // The smallest of the three extents keeps both buffers in bounds; a negative one just means
    // the loop never runs.
    const int rows = std::min({update.bottom - update.top, height, dh - update.top});
    const int cols = std::min({update.right - update.left, width, dw - update.left});
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const UInt32 c = drawing[size_t(y) * size_t(width) + size_t(x)];
            const double a = (c >> 24) / 255.0;
            if (a <= 0) continue;
            UInt32& d = dst[size_t(update.top + y) * size_t(dw) + size_t(update.left + x)];
            UInt32 out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                // The drawing's channel already carries its alpha.
                const double v = ((d >> shift) & 0xFF) * (1 - a) + ((c >> shift) & 0xFF);
                out |= UInt32(std::min(255.0, v)) << shift;
            }
            d = out;
        }
}

void fill_pic_rect(pic_handle pic, const Rect* rect, UInt32 colour) {
    long h, w;
    // Unlike the transparent fill below, a rectangle that overhangs the picture is refused, not
    // clipped. The fill also writes the colour's top byte.
    if (!rect || !sides(pic, 4, h, w) || !inside(*rect, h, w) || EmptyRect(rect)) return;
    UInt32* p = pic_pixels(pic);
    for (long y = rect->top; y < rect->bottom; ++y)
        std::fill(p + y * w + rect->left, p + y * w + rect->right, colour);
}

void transparent_fill_pic_rect(pic_handle pic, const Rect* rect, UInt32 colour, Fixed opacity) {
    long h, w;
    if (!rect || !sides(pic, 4, h, w)) return;
    // Kept inside the picture whatever the caller gives.
    const long top = std::max<long>(rect->top, 0), left = std::max<long>(rect->left, 0);
    const long bottom = std::min<long>(rect->bottom, h), right = std::min<long>(rect->right, w);
    UInt32* p = pic_pixels(pic);
    for (long y = top; y < bottom; ++y)
        for (long x = left; x < right; ++x) {
            UInt32& d = p[y * w + x];
            // The pixel's own transparency byte survives; the colour's top byte is ignored.
            UInt32 out = d & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const SInt64 dc = (d >> shift) & 0xFF, c = (colour >> shift) & 0xFF;
                // Opacity is 16.16: at 0x8000 a channel of 100 moves towards 201 by 50 and ends at
                // 150. The shift binds tighter than the mask, so the mask trims the already
                // shifted value to its channel.
                out |= UInt32(dc + ((SInt64(opacity) * (c - dc)) >> 16)) << shift & (0xFFu << shift);
            }
            d = out;
        }
}

namespace {
// C++ remainders take the sign of the dividend, so -3 by 8 gives -3, which is lifted to 5.
// Negative origins therefore still index inside the pattern.
long wrap(long v, long n) {
    const long r = v % n;
    return r < 0 ? r + n : r;
}
template <class Colour>
void tile(pic_handle pic, short h, short v, long ph, long pw, Colour colour) {
    long ht, wd;
    if (!sides(pic, 4, ht, wd) || ph <= 0 || pw <= 0) return;
    UInt32* p = pic_pixels(pic);
    for (long y = 0; y < ht; ++y) {
        const long py = wrap(v + y, ph);
        for (long x = 0; x < wd; ++x)
            p[y * wd + x] = (p[y * wd + x] & 0xFF000000u) | (colour(py, wrap(h + x, pw)) & 0xFFFFFF);
    }
}
}  // namespace

void fill_pic_with_pic_pattern(pic_handle pic, short h, short v, pic_handle pattern) {
    long ph, pw;
    if (!sides(pattern, 4, ph, pw)) return;
    const UInt32* s = pic_pixels(pattern);
    tile(pic, h, v, ph, pw, [s, pw](long y, long x) { return s[y * pw + x]; });
}

void fill_pic_with_pic8_pattern(pic_handle pic, short h, short v, pic_handle pattern8) {
    long ph, pw;
    if (!sides(pattern8, 1, ph, pw)) return;
    const UInt8* s = pic8_pixels(pattern8);
    // Multiplying copies the byte into three channels, so 0x80 becomes the grey 0x808080.
    tile(pic, h, v, ph, pw, [s, pw](long y, long x) { return UInt32(s[y * pw + x]) * 0x010101u; });
}

// Uses the source purely as a mask: where its transparency byte is not 0, the destination pixel
// becomes opaque white. No colour is copied, and other pixels are left alone.
void remove_mask_from_pic(pic_handle src, const Rect* sr, pic_handle dst, const Rect* dr) {
    long sh, sw, dh, dw;
    if (!sr || !dr || !sides(src, 4, sh, sw) || !sides(dst, 4, dh, dw)) return;
    const UInt32* s = pic_pixels(src);
    UInt32* d = pic_pixels(dst);
    // The source rectangle alone sets the extent; the destination one gives only the starting
    // corner. Their sizes need not agree because positions are tested one by one.
    for (long y = 0; y < sr->bottom - sr->top; ++y)
        for (long x = 0; x < sr->right - sr->left; ++x) {
            const long sy = sr->top + y, sx = sr->left + x, dy = dr->top + y, dx = dr->left + x;
            // Only pixels inside both pictures are looked at.
            if (sy < 0 || sx < 0 || sy >= sh || sx >= sw || dy < 0 || dx < 0 || dy >= dh || dx >= dw)
                continue;
            if (s[sy * sw + sx] >> 24) d[dy * dw + dx] = 0x00FFFFFFu;
        }
}

namespace {
// A pixel map over the picture's pixels; null when it has none.
PixMapHandle make_pic_pixmap(pic_handle pic) {
    UInt32* p = pic_pixels(pic);
    if (!p) return nullptr;
    PixMapHandle pm = NewPixMap();
    // The map refers to the picture's own pixels and copies nothing, so it must be released before
    // the picture is disposed of or its block moves.
    if (pm) SetPixMapBounds(pm, reinterpret_cast<Ptr>(p), pic_height(pic), pic_width(pic),
                            SInt32(pic_width(pic)) * 4);
    return pm;
}
void free_pic_pixmap(PixMapHandle pm) { DisposePixMap(pm); }
}  // namespace

void draw_pic(pic_handle pic, const Rect* rect) {
    GrafPtr port = CurrentPort();
    PixMapHandle pm = rect && port ? make_pic_pixmap(pic) : nullptr;
    if (!pm) return;
    // Starts at 0, 0 whatever the header's corner is, to agree with the map's bounds. CopyBits
    // scales when rect has another size.
    const Rect from{0, 0, pic_height(pic), pic_width(pic)};
    CopyBits(reinterpret_cast<const BitMap*>(*pm), GetPortBitMapForCopyBits(port), &from, rect,
             ditherCopy, nullptr);
    free_pic_pixmap(pm);
}

void draw_masked_pic(pic_handle pic, const Rect* rect, pic_handle mask, bool dispose_mask) {
    GrafPtr port = CurrentPort();
    PixMapHandle pm = rect && port ? make_pic_pixmap(pic) : nullptr;
    // The mask is a four-byte picture as well. If none can be mapped, the picture is drawn whole.
    PixMapHandle mm = pm ? make_pic_pixmap(mask) : nullptr;
    if (pm) {
        const Rect from{0, 0, pic_height(pic), pic_width(pic)};
        // One source rectangle serves picture and mask, so the mask should have the picture's
        // dimensions.
        if (mm)
            CopyMask(reinterpret_cast<const BitMap*>(*pm), reinterpret_cast<const BitMap*>(*mm),
                     GetPortBitMapForCopyBits(port), &from, &from, rect);
        else
            CopyBits(reinterpret_cast<const BitMap*>(*pm), GetPortBitMapForCopyBits(port), &from,
                     rect, srcCopy, nullptr);
    }
    free_pic_pixmap(mm);
    free_pic_pixmap(pm);
    // With dispose_mask set, ownership of the mask passes to this call even when nothing could be
    // drawn.
    if (dispose_mask) dispose_pic(mask);
}

void pic_to_CPicture(pic_handle pic, CPicture& out) {
    UInt32* p = pic_pixels(pic);
    // out keeps its former state when the picture lacks its pixels.
    if (p) out.Init(pic_height(pic), pic_width(pic), reinterpret_cast<CPixel*>(p));
}

namespace {
// A cursor over a picture's rows: row is the next one to copy and length its pixel count. The two
// scan callbacks below advance it by one row per call.
struct pic_trav_rec {
    UInt32* row;
    long length;
};
short getpicscan(void* c, UInt32* row) {
    auto* t = static_cast<pic_trav_rec*>(c);
    std::memcpy(row, t->row, size_t(t->length) * 4);
    t->row += t->length;
    return 0;
}
short putpicscan(void* c, UInt32* row) {
    auto* t = static_cast<pic_trav_rec*>(c);
    std::memcpy(t->row, row, size_t(t->length) * 4);
    t->row += t->length;
    return 0;
}
}  // namespace

// The caller keeps ownership of pic. When the size already matches, the same handle comes back, so
// compare the two before disposing of both.
pic_handle resize_pic(pic_handle pic, short height, short width) {
    long h, w;
    if (!sides(pic, 4, h, w)) return nullptr;
    if (h == height && w == width) return pic;
    if (h <= 0 || w <= 0 || height <= 0 || width <= 0) return nullptr;
    pic_handle out = make_new_pic(height, width);
    if (!out) return nullptr;
    pic_trav_rec from{pic_pixels(pic), w}, to{pic_pixels(out), width};
    // The source rows are read one past the last when the kernel asks again for the last.
    pic_trav_rec guarded = from;
    // Counts the rows delivered. In a picture of 3 rows, a fourth request finds read at 3, steps
    // the cursor back one row and copies row 3 again; the copy moves it forward, so further
    // requests repeat the same row.
    struct reader {
        pic_trav_rec* t;
        long rows;
        long read = 0;
    } r{&guarded, h};
    // Captures nothing, which lets it convert to a plain function pointer; its state arrives
    // through c.
    auto get = [](void* c, UInt32* row) -> short {
        auto* rd = static_cast<reader*>(c);
        if (rd->read >= rd->rows) rd->t->row -= rd->t->length;  // repeat the last row
        else ++rd->read;
        return getpicscan(rd->t, row);
    };
    if (resizepic(false, h, w, height, width, get, &r, putpicscan, &to, false, kResizeColour, 0.0,
                  0.0) != kResizeDone) {
        // A resize that stopped early may have filled only some rows, so the partial result is
        // dropped.
        dispose_pic(out);
        return nullptr;
    }
    return out;
}

// Writes text lines ended by '\r': a marker, the block size, the corners, then the pixels in
// hexadecimal. deserialize_pic returns null for the "No Icon" marker.
void serialize_pic(pic_handle pic, std::ostream& out) {
    long h, w;
    if (!sides(pic, 4, h, w)) {
        out << "No Icon\r";
        return;
    }
    const header* hd = head_of(pic);
    const long size = GetHandleSize(pic);
    // The corners go out as top, bottom, left, right, which is not the header's field order; the
    // reader follows the same sequence.
    out << "Has Icon\r" << size << '\r' << hd->top << '\r' << hd->bottom << '\r' << hd->left << '\r'
        << hd->right << '\r';
    const long count = (size - kHeader) / 4;
    const UInt32* p = reinterpret_cast<const UInt32*>(*pic + kHeader);
    // std::hex stays set on a stream, so the caller's flags are saved here and put back after the
    // loop.
    const auto flags = out.flags();
    out << std::hex << std::nouppercase;
    for (long i = 0; i < count; ++i) {
        out << p[i];
        // Four bytes per pixel and 40 bytes per line make ten pixels a line; the last pixel also
        // ends its line.
        out << (((i + 1) * 4 % 40 == 0 || i + 1 == count) ? '\r' : ' ');
    }
    out.flags(flags);
}

namespace {
// Consumes the whole line but keeps at most 83 characters, so a long line cannot grow the string.
// An empty line still succeeds; failure means the input ended with nothing read.
bool read_line(std::istream& in, std::string& line) {
    line.clear();
    char c;
    while (in.get(c)) {
        if (c == '\r') return true;
        if (line.size() < 83) line += c;
    }
    return !line.empty();
}
// A number after any blanks, decimal or hexadecimal.
bool read_number(std::istream& in, long long& v, bool hex) {
    char c;
    while (in.get(c) && (c == ' ' || c == '\r' || c == '\n' || c == '\t')) {
    }
    if (!in) return false;
    bool negative = false;
    // Signs are accepted in decimal numbers only.
    if (!hex && (c == '-' || c == '+')) {
        negative = c == '-';
        if (!in.get(c)) return false;
    }
    long long value = 0;
    int digits = 0;
    for (;; ++digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) {
            // The character that ended the number goes back, which leaves the closing '\r' for the
            // next reader.
            in.unget();
            break;
        }
        // Tested before the multiplication, so value cannot overflow 64 bits. One more digit may
        // still carry it past 32 bits, which is why the pixel loop in deserialize_pic checks
        // again.
        if (value > 0xFFFFFFFFLL) return false;
        value = value * (hex ? 16 : 10) + d;
        if (!in.get(c)) {
            // Input that ends right after a digit still gives a number, so the failure bit is
            // cleared; the digit is counted here because break skips the loop's increment.
            in.clear(in.rdstate() & ~std::ios::failbit);
            ++digits;
            break;
        }
    }
    if (digits == 0) return false;
    v = negative ? -value : value;
    return true;
}
}  // namespace

// Returns a new picture owned by the caller, or null on malformed text. The stream is not rewound
// on failure.
pic_handle deserialize_pic(std::istream& in) {
    std::string line;
    if (!read_line(in, line) || line.compare(0, 8, "Has Icon") != 0) return nullptr;
    long long size = 0, top, bottom, left, right;
    if (!read_number(in, size, false) || size <= 0) return nullptr;
    if (!read_number(in, top, false) || !read_number(in, bottom, false) ||
        !read_number(in, left, false) || !read_number(in, right, false))
        return nullptr;
    // The file is the user's: its numbers must describe one picture made here.
    const long long h = bottom - top, w = right - left;
    // A 2 x 3 picture must state a size of 8 + 24 = 32. Checking in long long before the casts
    // keeps a huge number from wrapping into a plausible short.
    if (top != 0 || left != 0 || h < 0 || w < 0 || h > kLargestTextSide || w > kLargestTextSide ||
        size != kHeader + 4 * h * w)
        return nullptr;
    pic_handle pic = make_new_pic(short(h), short(w));
    if (!pic) return nullptr;
    UInt32* p = pic_pixels(pic);
    for (long long i = 0; i < h * w; ++i) {
        long long v;
        if (!read_number(in, v, true) || v > 0xFFFFFFFFLL) {
            dispose_pic(pic);
            return nullptr;
        }
        p[i] = UInt32(v);
    }
    // Takes the '\r' the last number left unread, so the stream stands at the start of the next
    // line.
    read_line(in, line);
    return pic;
}

// ---- shadows

namespace {

// Built on first use by compute_shadow_kernal_table and shared by the shadow renderers from then
// on.
SInt16* g_kernel = nullptr;

enum Walk { kNone, kForward, kBackward };

// One region's walk: from its start side over n pixels.
struct walk {
    Walk dir = kNone;
    long n = 1;
};

// Spreads the 512 entries over n pixels in 16.16 steps, sampling at pixel centres. For n = 4 the
// step is 128 entries and the first sample is at 64, so j = 0 to 3 reads entries 64, 192, 320 and
// 448.
long kernel_at(const SInt16* k, long n, long j) {
    const SInt64 step = 0x2000000 / n;
    const SInt64 index = 0x2000000 / (2 * n) + j * step;
    // A fall-off of 512 pixels or more would reach past the table's last entry.
    return k[std::clamp<SInt64>((index + 0x8000) >> 16, 0, 511)];
}

// F is a factor out of 4096, so 2048 halves a channel. The top byte comes out as 0.
UInt32 darken(UInt32 p, long F) {
    UInt32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= UInt32(((SInt64((p >> shift) & 0xFF) * F) >> 12) & 0xFF) << shift;
    return out;
}

UInt32 shade(UInt32 p, Fixed c, long k, bool lighten) {
    // c is a 16.16 intensity and k a kernel value out of 4096. Half intensity at k = 4096 gives F
    // = 2048.
    const long F = 4096 - long((SInt64(c) * k + 0x8000) >> 16);
    if (!lighten) return darken(p, F);
    // Lightening darkens the complement and flips it back: at F = 2048 a channel of 200 becomes
    // 55, then 27, then 228.
    return (darken(p ^ 0xFFFFFFu, F) ^ 0xFFFFFFu) & 0xFFFFFFu;
}

// Shades region (window coordinates) clipped to update and the picture. Row and column walks
// run from the region's top / left (forward) or bottom / right (backward).
void shade_region(const SInt16* k, Rect region, walk rows, walk cols, Fixed c, pic_handle pic,
                  const Rect& update, bool lighten) {
    long ph, pw;
    if (!sides(pic, 4, ph, pw)) return;
    const long top = std::max<long>({region.top, update.top}),
               left = std::max<long>({region.left, update.left});
    const long bottom = std::min<long>({region.bottom, update.bottom, update.top + ph}),
               right = std::min<long>({region.right, update.right, update.left + pw});
    // Besides saving work, this keeps a negative width from becoming a huge vector size.
    if (top >= bottom || left >= right) return;
    UInt32* p = pic_pixels(pic);
    // The columns' kernel values once, so that a pixel costs a look-up and its multiplications.
    std::vector<long> kc(size_t(right - left), 4096);
    if (cols.dir != kNone)
        for (long x = left; x < right; ++x)
            kc[size_t(x - left)] =
                kernel_at(k, cols.n, cols.dir == kForward ? x - region.left : region.right - 1 - x);
    for (long y = top; y < bottom; ++y) {
        long kr = 4096;
        if (rows.dir != kNone)
            kr = kernel_at(k, rows.n, rows.dir == kForward ? y - region.top : region.bottom - 1 - y);
        UInt32* d = p + (y - update.top) * pw;
        for (long x = left; x < right; ++x) {
            const long c_k = kc[size_t(x - left)];
            // With both directions active the values multiply: 2048 and 2048 give 1024, a quarter
            // strength. With one active its value stands alone.
            const long kk = cols.dir == kNone ? kr : rows.dir != kNone ? (kr * c_k) >> 12 : c_k;
            UInt32& pixel = d[x - update.left];
            pixel = shade(pixel, c, kk, lighten);
        }
    }
}

}  // namespace

// Returns null if memory runs out, and the next call tries again. The callers draw nothing in that
// case.
const SInt16* compute_shadow_kernal_table() {
    if (g_kernel) return g_kernel;
    g_kernel = new (std::nothrow) SInt16[512];
    if (!g_kernel) return nullptr;
    for (long i = 0; i < 512; ++i) {
        // With t = i / 512 the entry is 4096 x (1 - 3t² + 2t³), a smooth fall from full strength:
        // i = 0 gives 4096, i = 256 gives 2048, and the end comes close to 0.
        const double x = double(i * 128);
        const SInt64 a = SInt64(double(i * 256 - 0x30000) * x / 65536.0);
        const SInt64 b = SInt64(double(a) * x / 65536.0);
        g_kernel[i] = SInt16((b + 0x10000) >> 4);
    }
    return g_kernel;
}

// Darkest at the left edge, fading across the rectangle's full width; the width is therefore the
// length of the fall-off.
void render_left_shadow(const Rect* rect, Fixed intensity, pic_handle pic, const Rect* update) {
    const SInt16* k = compute_shadow_kernal_table();
    if (!k || !rect || !update || rect->right <= rect->left || rect->bottom <= rect->top) return;
    shade_region(k, *rect, {}, {kForward, rect->right - rect->left}, intensity, pic, *update, false);
}

void render_top_shadow(const Rect* rect, Fixed intensity, pic_handle pic, const Rect* update) {
    const SInt16* k = compute_shadow_kernal_table();
    if (!k || !rect || !update || rect->right <= rect->left || rect->bottom <= rect->top) return;
    // The same fade turned downward: rows carry the fall-off and the columns stay flat.
    shade_region(k, *rect, {kForward, rect->bottom - rect->top}, {}, intensity, pic, *update, false);
}

void render_inside_shadow(const Rect* rect, short depth, Fixed intensity, pic_handle pic,
                          const Rect* update, bool lighten) {
    const SInt16* k = compute_shadow_kernal_table();
    if (!k || !rect || !update || depth <= 0 || EmptyRect(rect)) return;
    // One band along the top and one along the left, each fading inward over depth pixels. They
    // overlap in the top-left corner, which is shaded by both.
    const Rect a{rect->top, rect->left, short(rect->top + depth), rect->right};
    const Rect b{rect->top, rect->left, rect->bottom, short(rect->left + depth)};
    shade_region(k, a, {kForward, depth}, {}, intensity, pic, *update, lighten);
    shade_region(k, b, {}, {kForward, depth}, intensity, pic, *update, lighten);
}

void get_outside_shadow_rect(const Rect* rect, short dx, short dy, short softness, Rect* out) {
    if (!rect || !out) return;
    *out = *rect;
    OffsetRect(out, dx, dy);
    // A negative inset grows the rectangle by half the softness on each side. Sides from 10 to 30,
    // moved by 3 with softness 8, run from 9 to 37. An odd softness rounds down, so 5 adds 2.
    InsetRect(out, short(-(softness / 2)), short(-(softness / 2)));
}

void get_outside_emphasis_rect(const Rect* rect, short dx, short dy, short softness, Rect* out) {
    if (!rect || !out) return;
    Rect a, b;
    get_outside_shadow_rect(rect, dx, dy, softness, &a);
    get_outside_shadow_rect(rect, short(-dx), short(-dy), softness, &b);
    // Covers both passes of render_outside_emphasis, which draw at opposite offsets.
    UnionRect(&a, &b, out);
}

void render_outside_shadow(const Rect* rect, short dx, short dy, short softness, Fixed intensity,
                           pic_handle pic, const Rect* update, bool lighten) {
    const SInt16* k = compute_shadow_kernal_table();
    // No softness is no fall-off to walk: nothing is drawn.
    if (!k || !rect || !update || softness <= 0 || EmptyRect(rect)) return;
    Rect R;
    get_outside_shadow_rect(rect, dx, dy, softness, &R);
    const long s = softness;
    const short t = R.top, l = R.left, b = R.bottom, r = R.right;
    // The inner edges lie one softness inside R. For sides 9 to 37 and softness 8 they are 17 and
    // 29, leaving an interior 12 pixels wide.
    const short ti = short(t + s), li = short(l + s), bi = short(b - s), ri = short(r - s);
    // Corners and bands fall off outward from the interior.
    shade_region(k, {t, l, ti, li}, {kBackward, s}, {kBackward, s}, intensity, pic, *update, lighten);
    shade_region(k, {t, ri, ti, r}, {kBackward, s}, {kForward, s}, intensity, pic, *update, lighten);
    shade_region(k, {bi, l, b, li}, {kForward, s}, {kBackward, s}, intensity, pic, *update, lighten);
    shade_region(k, {bi, ri, b, r}, {kForward, s}, {kForward, s}, intensity, pic, *update, lighten);
    // The bands between the corners fade in one direction and stay flat along the edge. When R is
    // too narrow for a band, its rectangle is reversed and shade_region returns at once.
    shade_region(k, {t, li, ti, ri}, {kBackward, s}, {}, intensity, pic, *update, lighten);
    shade_region(k, {bi, li, b, ri}, {kForward, s}, {}, intensity, pic, *update, lighten);
    shade_region(k, {ti, l, bi, li}, {}, {kBackward, s}, intensity, pic, *update, lighten);
    shade_region(k, {ti, ri, bi, r}, {}, {kForward, s}, intensity, pic, *update, lighten);
    // Without room between the inner edges there is no interior left to shade.
    if (r - l <= 2 * s || b - t <= 2 * s) return;
    long ph, pw;
    if (!sides(pic, 4, ph, pw)) return;
    const long top = std::max<long>(ti, update->top), left = std::max<long>(li, update->left);
    const long bottom = std::min<long>({long(bi), long(update->bottom), update->top + ph});
    const long right = std::min<long>({long(ri), long(update->right), update->left + pw});
    UInt32* p = pic_pixels(pic);
    // The interior has uniform strength, so it needs no kernel: an intensity of 0x4000 keeps
    // 0xC000, which turns a channel of 200 into 150.
    const SInt64 keep = 0x10000 - SInt64(intensity);
    for (long y = top; y < bottom; ++y)
        for (long x = left; x < right; ++x) {
            UInt32& d = p[(y - update->top) * pw + (x - update->left)];
            // Lightening works on the complement here too, matching the edges that shade_region
            // drew.
            const UInt32 in = lighten ? d ^ 0xFFFFFFu : d;
            UInt32 out = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                out |= UInt32(((SInt64((in >> shift) & 0xFF) * keep) >> 16) & 0xFF) << shift;
            d = lighten ? (out ^ 0xFFFFFFu) & 0xFFFFFFu : out;
        }
}

void render_outside_emphasis(const Rect* rect, short dx, short dy, short softness,
                             Fixed intensity, pic_handle pic, const Rect* update) {
    // The light pass goes first and the dark one, at the opposite offset, works on its result.
    // Pixels under both are therefore lightened and then darkened.
    render_outside_shadow(rect, dx, dy, softness, intensity, pic, update, true);
    render_outside_shadow(rect, short(-dx), short(-dy), softness, intensity, pic, update, false);
}
