/*
 * Computes what a pixel becomes under each transfer mode, and which pixels of a port may be
 * painted at all. QDTransferBit takes a one-bit source coloured by the port, QDTransferPixel a
 * source that is itself a colour, and both try the logical modes first, then transparent and
 * hilite, then the arithmetic ones. Pixels are 32-bit with red, green and blue in the low 24 bits;
 * the top byte is mostly carried over from the destination by keep_top.
 */
#include "platform/qd/QDTransfer.h"

#include <algorithm>

namespace {

constexpr UInt32 kRGB = 0xFFFFFF;

UInt32 channel(UInt32 p, int shift) { return (p >> shift) & 0xFF; }

// Applies op to each colour channel of a and b.
template <class Op>
UInt32 per_channel(UInt32 a, UInt32 b, Op op) {
    UInt32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= (UInt32(op(int(channel(a, shift)), int(channel(b, shift)))) & 0xFF) << shift;
    return out;
}

UInt32 keep_top(UInt32 dst, UInt32 rgb) { return (dst & ~kRGB) | (rgb & kRGB); }

// The arithmetic modes; false for the others.
bool arithmetic(short mode, UInt32 dst, UInt32 src, UInt32& out) {
    switch (mode) {
        case blend:
            out = per_channel(dst, src, [](int d, int s) { return (d + s + 1) / 2; });
            return true;
        case addPin:
            out = per_channel(dst, src, [](int d, int s) { return std::min(255, d + s); });
            return true;
        case addOver:
            out = per_channel(dst, src, [](int d, int s) { return d + s; });
            return true;
        case subPin:
            out = per_channel(dst, src, [](int d, int s) { return std::max(0, d - s); });
            return true;
        case subOver:
            out = per_channel(dst, src, [](int d, int s) { return d - s; });
            return true;
        case addMax:
            out = per_channel(dst, src, [](int d, int s) { return std::max(d, s); });
            return true;
        case adMin:
            out = per_channel(dst, src, [](int d, int s) { return std::min(d, s); });
            return true;
        default:
            return false;
    }
}

// These modes are bit patterns: the low two bits pick copy, or, xor or bic, and the bit of value 4
// inverts the source. Pattern modes therefore behave like the source modes with the same low bits.
bool logical(short mode) { return mode >= 0 && mode <= notPatBic; }

}  // namespace

UInt32 QDColour24(const RGBColor& c) {
    return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}

RGBColor QDColour48(UInt32 rgb) {
    // Multiplying by 0x101 repeats the byte, so 0x80 becomes 0x8080 and 0xFF the full 0xFFFF;
    // QDColour24 gets the same byte back.
    return RGBColor{UInt16(channel(rgb, 16) * 0x101), UInt16(channel(rgb, 8) * 0x101),
                    UInt16(channel(rgb, 0) * 0x101)};
}

QDColours QDPortColours(GrafPtr port) {
    QDColours c;
    if (port) {
        c.fg = QDColour24(port->rgbFgColor);
        c.bg = QDColour24(port->rgbBkColor);
    }
    return c;
}

UInt32 QDTransferBit(short mode, UInt32 dst, bool ink, const QDColours& c) {
    if (logical(mode)) {
        if (mode & 4) ink = !ink;
        switch (mode & 3) {
            case srcCopy: return keep_top(dst, ink ? c.fg : c.bg);
            case srcOr: return ink ? keep_top(dst, c.fg) : dst;
            case srcXor: return ink ? dst ^ kRGB : dst;
            default: return ink ? keep_top(dst, c.bg) : dst;
        }
    }
    if (mode == transparent) return ink ? keep_top(dst, c.fg) : dst;
    if (mode == hilite) return ink ? dst ^ kRGB : dst;
    UInt32 out;
    // The bit's colour, foreground or background, serves as the source. An unknown mode falls
    // through to a plain copy of it.
    if (arithmetic(mode, dst, ink ? c.fg : c.bg, out)) return keep_top(dst, out);
    return keep_top(dst, ink ? c.fg : c.bg);
}

UInt32 QDTransferPixel(short mode, UInt32 dst, UInt32 src, const QDColours& c) {
    if (logical(mode)) {
        UInt32 s = src & kRGB;
        if (mode & 4) s = ~s & kRGB;
        switch (mode & 3) {
            // A plain copy takes the source pixel whole, top byte included; the inverted copy
            // keeps the destination's top byte.
            case srcCopy: return (mode & 4) ? keep_top(dst, s) : src;
            // Black acts as ink and white as paper. Under or, xor and bic a white source leaves
            // the destination's colour alone, while black turns it black, inverts it or turns it
            // white.
            case srcOr: return keep_top(dst, dst & s);
            case srcXor: return dst ^ (~s & kRGB);
            default: return dst | (~s & kRGB);
        }
    }
    // The source is masked before the comparison, so c.bg must have a zero top byte, as QDColour24
    // produces.
    if (mode == transparent) return (src & kRGB) == c.bg ? dst : src;
    if (mode == hilite) return dst ^ (~src & kRGB);
    UInt32 out;
    if (arithmetic(mode, dst, src, out)) return keep_top(dst, out);
    return src;
}

UInt32 QDBlendPixel(UInt32 dst, UInt32 to, UInt32 weight_rgb) {
    UInt32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = int(channel(dst, shift)), t = int(channel(to, shift));
        const int w = int(channel(weight_rgb, shift));
        // Division truncates towards zero, so the 127 takes the sign of the change to round both
        // directions alike. From 0 to 255 at weight 128, (32640 + 127) / 255 gives 128; the
        // reverse subtracts 128 and leaves 127. Weights 0 and 255 give exactly d and t.
        out |= UInt32(d + ((t - d) * w + (t >= d ? 127 : -127)) / 255) << shift;
    }
    return keep_top(weight_rgb == kRGB ? to : dst, out);
}

void QDPortDrawableRegion(GrafPtr port, RgnHandle shape, RgnHandle out) {
    // Without pixels to draw on the region is empty, so a caller walking it paints nothing.
    if (!port || !port->portPixMap || !*port->portPixMap || !(*port->portPixMap)->baseAddr) {
        SetEmptyRgn(out);
        return;
    }
    // Starts from the whole pixel map and narrows it step by step; a null clip, visible region or
    // shape sets no limit. out is overwritten here before the others are read, so it must not be
    // one of them.
    RectRgn(out, &(*port->portPixMap)->bounds);
    if (port->clipRgn) SectRgn(out, port->clipRgn, out);
    if (port->visRgn) SectRgn(out, port->visRgn, out);
    if (shape) SectRgn(out, shape, out);
}
