/*
 * Keeps the current port, makes and frees off-screen ports, and copies pixels between maps. The
 * three copy calls share one worker, transfer, which finds the part of the destination that may be
 * written and goes back from each pixel there to the source and mask pixels it comes from. The
 * current port supplies the colours, and its clip and visible regions limit the copy when its own
 * map is the destination. SetPort and the clip calls therefore have to come before the copy they
 * are to affect.
 */
#include "platform/qd/QDPorts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/qd/QDPictures.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDTransfer.h"

namespace {

// Not owned. DisposeGWorld clears it when the port it names goes away.
GrafPtr current_port = nullptr;
void (*port_flushed_hook)() = nullptr;

UInt32* row_of(const PixMap* pm, int v) { return QDPixelRow(pm, v); }

}  // namespace

// Two allocations, the map and the pointer to it, which DisposePixMap deletes in turn.
PixMapHandle NewPixMap() { return new PixMapPtr(new PixMap); }

void DisposePixMap(PixMapHandle pm) {
    if (!pm) return;
    delete *pm;
    delete pm;
}

void SetPixMapBounds(PixMapHandle pm, Ptr base, short rows, short columns, SInt32 rowBytes) {
    (*pm)->baseAddr = base;
    (*pm)->bounds = {0, 0, rows, columns};
    (*pm)->rowBytes = rowBytes;
    (*pm)->pixelSize = 32;
}

OSErr NewGWorld(GWorldPtr* world, short depth, const Rect* bounds) {
    *world = nullptr;
    if ((depth != 0 && depth != 32) || EmptyRect(bounds)) return paramErr;
    const int w = bounds->right - bounds->left, h = bounds->bottom - bounds->top;
    // Row lengths must fit below the flag bits: 4095 pixels take 16380 bytes and pass, 4096 take
    // 16384 and are refused.
    if (SInt64(w) * 4 > kPixMapRowBytesMask) return paramErr;
    // Zeroed by the allocator: a large one comes as fresh pages, which nothing writes until
    // they are drawn in.
    Ptr pixels = static_cast<Ptr>(std::calloc(size_t(w) * size_t(h), 4));
    if (!pixels) return memFullErr;
    auto* port = new GrafPort;
    port->portPixMap = NewPixMap();
    (*port->portPixMap)->baseAddr = pixels;
    (*port->portPixMap)->rowBytes = w * 4;
    (*port->portPixMap)->bounds = *bounds;
    port->portRect = *bounds;
    port->visRgn = NewRgn();
    RectRgn(port->visRgn, bounds);
    port->clipRgn = NewRgn();
    // Practically unlimited, so at first just the visible region and the map's bounds confine
    // drawing.
    SetRectRgn(port->clipRgn, -32767, -32767, 32767, 32767);
    port->flushed = NewRgn();
    // Tells DisposeGWorld to free the pixels along with the port.
    port->owns_pixels = true;
    *world = port;
    return noErr;
}

void DisposeGWorld(GWorldPtr world) {
    if (!world) return;
    // Without this, later drawing calls would use a freed port.
    if (current_port == world) current_port = nullptr;
    // The pixels go first, since their address is held in the map freed next.
    if (world->owns_pixels) std::free((*world->portPixMap)->baseAddr);
    DisposePixMap(world->portPixMap);
    DisposeRgn(world->visRgn);
    DisposeRgn(world->clipRgn);
    DisposeRgn(world->flushed);
    delete world;
}

PixMapHandle GetGWorldPixMap(GWorldPtr world) { return world ? world->portPixMap : nullptr; }

void SetPort(GrafPtr port) { current_port = port; }
void GetPort(GrafPtr* port) { *port = current_port; }
GrafPtr CurrentPort() { return current_port; }

PixMapHandle GetPortPixMap(CGrafPtr port) { return port->portPixMap; }
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) { return *port->portPixMap; }

Rect* GetPortBounds(CGrafPtr port, Rect* r) {
    *r = port->portRect;
    return r;
}

RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle out) {
    // The caller gets a copy in its own region, so changing it does not alter the port.
    CopyRgn(port->visRgn, out);
    return out;
}

void SetPortVisibleRegion(CGrafPtr port, RgnHandle rgn) { CopyRgn(rgn, port->visRgn); }

void SetClip(RgnHandle rgn) {
    if (current_port) CopyRgn(rgn, current_port->clipRgn);
}

void GetClip(RgnHandle out) {
    if (current_port)
        CopyRgn(current_port->clipRgn, out);
    else
        SetEmptyRgn(out);
}

void ClipRect(const Rect* r) {
    if (current_port) RectRgn(current_port->clipRgn, r);
}

Boolean QDIsPortBuffered(CGrafPtr port) { return port && port->buffered; }

void QDFlushPortBuffer(CGrafPtr port, RgnHandle region) {
    if (!port) return;
    if (region) {
        // Flushed areas add up over several calls. The union is made before the hook runs, so the
        // hook finds the new area included.
        UnionRgn(port->flushed, region, port->flushed);
    } else {
        UnionRgn(port->flushed, port->visRgn, port->flushed);
    }
    if (port_flushed_hook) port_flushed_hook();
}

void SetPortFlushedHook(void (*hook)()) { port_flushed_hook = hook; }

void InitBitMap(BitMap* bm, Ptr base, SInt32 rowBytes, const Rect* bounds) {
    bm->baseAddr = base;
    bm->rowBytes = rowBytes;
    bm->bounds = *bounds;
    bm->pixelSize = 1;
}

namespace {

bool map_usable(const BitMap* m) {
    return m && m->baseAddr &&
           (m->pixelSize == 1 || m->pixelSize == 8 || m->pixelSize == 32) && !EmptyRect(&m->bounds);
}

// v is in the map's bounds coordinates, and the flag bits are masked off rowBytes before it is
// used as a stride.
const UInt8* byte_row(const BitMap* m, int v) {
    return reinterpret_cast<const UInt8*>(m->baseAddr) +
           SInt64(v - m->bounds.top) * (m->rowBytes & kPixMapRowBytesMask);
}

bool bit_at(const BitMap* m, int h, int v) {
    const int x = h - m->bounds.left;
    // The leftmost pixel is the high bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5.
    return (byte_row(m, v)[x >> 3] >> (7 - (x & 7))) & 1;
}

// A source sample: a bit of a 1-bit map, else a colour.
struct Sample {
    bool isBit;
    bool bit;
    UInt32 rgb;
};

Sample sample_at(const BitMap* m, int h, int v) {
    switch (m->pixelSize) {
        case 1:
            return {true, bit_at(m, h, v), 0};
        case 8: {
            const UInt32 g = byte_row(m, v)[h - m->bounds.left];
            // Repeats the grey level in all three channels, so 0x80 becomes 0x808080.
            return {false, false, g * 0x010101u};
        }
        default:
            return {false, false, row_of(m, v)[h - m->bounds.left]};
    }
}

// The mask's weight of the source, per colour channel (0xFFFFFF copies it whole).
UInt32 mask_weight(const BitMap* m, int h, int v) {
    const Sample s = sample_at(m, h, v);
    if (s.isBit) return s.bit ? 0xFFFFFFu : 0u;
    // Black in the mask means full weight, so colours are inverted: grey 0x40 gives 0xBF in each
    // channel.
    return ~s.rgb & 0xFFFFFFu;
}

bool ink_of(const Sample& s) {
    if (s.isBit) return s.bit;
    const UInt32 sum = ((s.rgb >> 16) & 0xFF) + ((s.rgb >> 8) & 0xFF) + (s.rgb & 0xFF);
    // Ink is anything darker on average than 128: grey 127 sums to 381 and is ink, grey 128 sums
    // to 384 and is not.
    return sum < 3 * 128;
}

// Called with a destination position to find its source. Enlarging 2 pixels to 4 takes sources 0,
// 0, 1, 1; shrinking 4 to 2 takes 0 and 2. from_len must not be 0, which transfer ensures by
// turning empty rectangles away, and the product is taken in 64 bits.
int scaled(int x, int from0, int from_len, int to0, int to_len) {
    return to0 + int(SInt64(x - from0) * to_len / from_len);
}

// Copies by walking the destination, so every allowed pixel is visited once at any scale. An 8-bit
// map can be a source or a mask but not a destination.
void transfer(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* src_rect,
              const Rect* mask_rect, const Rect* dst_rect, short mode, RgnHandle mask_rgn) {
    if (!map_usable(src) || !map_usable(dst) || (dst->pixelSize == 8) || EmptyRect(src_rect) ||
        EmptyRect(dst_rect))
        return;
    if (mask && (!map_usable(mask) || !mask_rect || EmptyRect(mask_rect))) return;
    // The early returns stand above this point; from here on both regions have to be disposed of
    // before leaving.
    RgnHandle allowed = NewRgn();
    RectRgn(allowed, &dst->bounds);
    RgnHandle tmp = NewRgn();
    RectRgn(tmp, dst_rect);
    SectRgn(allowed, tmp, allowed);
    if (mask_rgn) SectRgn(allowed, mask_rgn, allowed);
    // Clip and visible regions are in the port's coordinates, so they apply just when dst is that
    // port's own map.
    if (current_port && current_port->portPixMap && *current_port->portPixMap == dst) {
        SectRgn(allowed, current_port->clipRgn, allowed);
        SectRgn(allowed, current_port->visRgn, allowed);
    }
    const QDColours colours = QDPortColours(current_port);
    const int sw = src_rect->right - src_rect->left, sh = src_rect->bottom - src_rect->top;
    const int dw = dst_rect->right - dst_rect->left, dh = dst_rect->bottom - dst_rect->top;
    const int mw = mask ? mask_rect->right - mask_rect->left : 0;
    const int mh = mask ? mask_rect->bottom - mask_rect->top : 0;
    for (const Rect& r : (*allowed)->rects) {
        for (int v = r.top; v < r.bottom; ++v) {
            const int sv = scaled(v, dst_rect->top, dh, src_rect->top, sh);
            // The source rectangle may reach outside its map; destination pixels whose source lies
            // there are left as they were.
            if (sv < src->bounds.top || sv >= src->bounds.bottom) continue;
            // Mask positions are derived from the source position, not the destination's, which is
            // how mask_rect is laid over src_rect.
            const int mv = mask ? scaled(sv, src_rect->top, sh, mask_rect->top, mh) : 0;
            if (mask && (mv < mask->bounds.top || mv >= mask->bounds.bottom)) continue;
            // Only the widths need to agree, because the source row has already been found for
            // this v.
            if (!mask && sw == dw && src->pixelSize == 32 && dst->pixelSize == 32) {
                // Unscaled colour rows: the same pixels without finding each one's source anew.
                const int shift = src_rect->left - dst_rect->left;
                const int from = std::max<int>(r.left, src->bounds.left - shift);
                const int to = std::min<int>(r.right, src->bounds.right - shift);
                const UInt32* s_row = row_of(src, sv);
                UInt32* d_row = row_of(dst, v);
                // Offsets that turn a destination column straight into an index in each row.
                const int s0 = shift - src->bounds.left, d0 = -dst->bounds.left;
                if ((mode == srcCopy || mode == ditherCopy) && to > from)
                    std::memcpy(d_row + from + d0, s_row + from + s0, size_t(to - from) * 4);
                else
                    for (int h = from; h < to; ++h)
                        d_row[h + d0] = QDTransferPixel(mode, d_row[h + d0], s_row[h + s0], colours);
                continue;
            }
            for (int h = r.left; h < r.right; ++h) {
                const int s_h = scaled(h, dst_rect->left, dw, src_rect->left, sw);
                if (s_h < src->bounds.left || s_h >= src->bounds.right) continue;
                UInt32 weight = 0xFFFFFFu;
                if (mask) {
                    const int m_h = scaled(s_h, src_rect->left, sw, mask_rect->left, mw);
                    if (m_h < mask->bounds.left || m_h >= mask->bounds.right) continue;
                    weight = mask_weight(mask, m_h, mv);
                    if (weight == 0) continue;
                }
                const Sample s = sample_at(src, s_h, sv);
                if (dst->pixelSize == 1) {
                    // A 1-bit pixel cannot be blended, so the mask's green channel decides: 0x80
                    // and above copies, less leaves the pixel.
                    if ((weight & 0xFF00) < 0x8000) continue;
                    UInt8* byte = const_cast<UInt8*>(byte_row(dst, v)) + ((h - dst->bounds.left) >> 3);
                    const UInt8 bitmask = UInt8(0x80 >> ((h - dst->bounds.left) & 7));
                    bool ink = ink_of(s);
                    const bool old = *byte & bitmask;
                    // In the source modes bit 2 inverts the ink and the low two bits pick the
                    // operation: notSrcXor, 6, is inversion followed by srcXor.
                    if (mode & 4) ink = !ink;
                    bool out = ink;
                    switch (mode & 3) {
                        case srcOr: out = old || ink; break;
                        case srcXor: out = old != ink; break;
                        case srcBic: out = old && !ink; break;
                        default: break;
                    }
                    *byte = out ? UInt8(*byte | bitmask) : UInt8(*byte & ~bitmask);
                    continue;
                }
                UInt32& d = row_of(dst, v)[h - dst->bounds.left];
                const UInt32 result = s.isBit ? QDTransferBit(mode, d, s.bit, colours)
                                              : QDTransferPixel(mode, d, s.rgb, colours);
                // The transfer mode is worked out in full first, then mixed with the old pixel by
                // the mask's weight.
                d = weight == 0xFFFFFFu ? result : QDBlendPixel(d, result, weight);
            }
        }
    }
    DisposeRgn(tmp);
    DisposeRgn(allowed);
}

}  // namespace

void CopyBits(const BitMap* src, const BitMap* dst, const Rect* src_rect, const Rect* dst_rect,
              short mode, RgnHandle mask) {
    // Recorded before the transfer, which may change the source when both maps share pixels.
    QDRecordPixelCopy(src, dst, src_rect, dst_rect, mode);
    transfer(src, nullptr, dst, src_rect, nullptr, dst_rect, mode, mask);
}

void CopyMask(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* src_rect,
              const Rect* mask_rect, const Rect* dst_rect) {
    // Masked copies go straight to transfer and are not offered to the picture recorder.
    transfer(src, mask, dst, src_rect, mask_rect, dst_rect, srcCopy, nullptr);
}

void CopyDeepMask(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* src_rect,
                  const Rect* mask_rect, const Rect* dst_rect, short mode, RgnHandle mask_rgn) {
    transfer(src, mask, dst, src_rect, mask_rect, dst_rect, mode, mask_rgn);
}

// The right and bottom bounds are exclusive. A 32-bit pixel comes back as stored, high byte
// included, so callers wanting just the colour mask it with 0x00FFFFFF.
UInt32 GetPixel32(const PixMap* pm, short h, short v) {
    if (!map_usable(pm) || h < pm->bounds.left || h >= pm->bounds.right || v < pm->bounds.top ||
        v >= pm->bounds.bottom)
        return 0;
    const Sample s = sample_at(pm, h, v);
    if (s.isBit) return s.bit ? 0u : 0xFFFFFFu;
    return s.rgb;
}
