#include "platform/qd/QDPorts.h"

#include <new>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/qd/QDRects.h"

namespace {

GrafPtr current_port = nullptr;

UInt32* row_of(const PixMap* pm, int v) {
    return reinterpret_cast<UInt32*>(pm->baseAddr + SInt64(v - pm->bounds.top) *
                                                        (pm->rowBytes & kPixMapRowBytesMask));
}

}  // namespace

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
    if (SInt64(w) * 4 > kPixMapRowBytesMask) return paramErr;
    Ptr pixels = new (std::nothrow) char[size_t(w) * 4 * size_t(h)]();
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
    SetRectRgn(port->clipRgn, -32767, -32767, 32767, 32767);
    port->flushed = NewRgn();
    port->owns_pixels = true;
    *world = port;
    return noErr;
}

void DisposeGWorld(GWorldPtr world) {
    if (!world) return;
    if (current_port == world) current_port = nullptr;
    if (world->owns_pixels) delete[](*world->portPixMap)->baseAddr;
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
        UnionRgn(port->flushed, region, port->flushed);
    } else {
        UnionRgn(port->flushed, port->visRgn, port->flushed);
    }
}

void CopyBits(const BitMap* src, const BitMap* dst, const Rect* src_rect, const Rect* dst_rect,
              short mode, RgnHandle mask) {
    if (!src || !dst || !src->baseAddr || !dst->baseAddr || EmptyRect(src_rect) ||
        EmptyRect(dst_rect))
        return;
    // Where the destination may be written.
    RgnHandle allowed = NewRgn();
    RectRgn(allowed, &dst->bounds);
    RgnHandle tmp = NewRgn();
    RectRgn(tmp, dst_rect);
    SectRgn(allowed, tmp, allowed);
    if (mask) SectRgn(allowed, mask, allowed);
    if (current_port && current_port->portPixMap && *current_port->portPixMap == dst) {
        SectRgn(allowed, current_port->clipRgn, allowed);
        SectRgn(allowed, current_port->visRgn, allowed);
    }
    const int sw = src_rect->right - src_rect->left, sh = src_rect->bottom - src_rect->top;
    const int dw = dst_rect->right - dst_rect->left, dh = dst_rect->bottom - dst_rect->top;
    for (const Rect& r : (*allowed)->rects) {
        for (int v = r.top; v < r.bottom; ++v) {
            const int sv = src_rect->top + int(SInt64(v - dst_rect->top) * sh / dh);
            if (sv < src->bounds.top || sv >= src->bounds.bottom) continue;
            const UInt32* srow = row_of(src, sv);
            UInt32* drow = row_of(dst, v);
            for (int h = r.left; h < r.right; ++h) {
                const int s_h = src_rect->left + int(SInt64(h - dst_rect->left) * sw / dw);
                if (s_h < src->bounds.left || s_h >= src->bounds.right) continue;
                const UInt32 p = srow[s_h - src->bounds.left];
                UInt32& d = drow[h - dst->bounds.left];
                if (mode == srcXor)
                    d ^= p & 0xFFFFFF;
                else if (mode == srcOr)
                    d |= p;
                else
                    d = p;
            }
        }
    }
    DisposeRgn(tmp);
    DisposeRgn(allowed);
}

UInt32 GetPixel32(const PixMap* pm, short h, short v) {
    if (!pm || !pm->baseAddr || h < pm->bounds.left || h >= pm->bounds.right ||
        v < pm->bounds.top || v >= pm->bounds.bottom)
        return 0;
    return row_of(pm, v)[h - pm->bounds.left];
}
