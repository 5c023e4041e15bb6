/*
 * Turns pixel copies into a stream of big-endian opcodes and such a stream back into drawing. A
 * single Recording, held in gRecording, collects the opcodes: OpenPicture starts it, CopyBits
 * feeds it through QDRecordPixelCopy, and ClosePicture moves the stream into the handle that
 * OpenPicture had already returned. DrawPicture walks a handle with a Reader and passes direct
 * pixel opcodes to PlayDirectBits, which draws through CopyBits. PictureOfPixels and
 * PixelsOfPicture run these two paths in a temporary off-screen world and put the caller's port
 * back afterwards.
 */
#include "platform/qd/QDPictures.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr size_t kHeaderBytes = 10;  // size and frame
constexpr UInt16 kVersionOp = 0x0011, kHeaderOp = 0x0C00, kDirectBitsRect = 0x009A,
                 kEndOp = 0x00FF;
// Pictures larger than this each way are not believed.
constexpr long kLargestSide = 8192;

// The recording in progress. The opcodes grow in a vector, so the handle is resized just once, at
// the close. The caller holds the same handle from OpenPicture on and must not dispose of it
// before ClosePicture.
struct Recording {
    GrafPtr port = nullptr;
    Rect frame{0, 0, 0, 0};
    Handle picture = nullptr;
    std::vector<UInt8> ops;
};
// Null when nothing is being recorded, which is how the other functions tell.
Recording* gRecording = nullptr;

void Put16(std::vector<UInt8>& out, UInt16 v) {
    out.push_back(UInt8(v >> 8));
    out.push_back(UInt8(v));
}
void Put32(std::vector<UInt8>& out, UInt32 v) {
    Put16(out, UInt16(v >> 16));
    Put16(out, UInt16(v));
}
void PutRect(std::vector<UInt8>& out, const Rect& r) {
    Put16(out, UInt16(r.top));
    Put16(out, UInt16(r.left));
    Put16(out, UInt16(r.bottom));
    Put16(out, UInt16(r.right));
}

// A reader over the opcodes that never steps past its end.
struct Reader {
    const UInt8* p;
    size_t size;
    size_t at;
    // Compares with what is left rather than adding n to at, so a huge n cannot wrap round. This
    // relies on at never exceeding size, which each method here keeps.
    bool has(size_t n) const { return n <= size - at; }
    bool skip(size_t n) {
        if (!has(n)) return false;
        at += n;
        return true;
    }
    bool u16(UInt16& v) {
        if (!has(2)) return false;
        v = ReadBigEndian16(p + at);
        at += 2;
        return true;
    }
    bool u32(UInt32& v) {
        if (!has(4)) return false;
        v = ReadBigEndian32(p + at);
        at += 4;
        return true;
    }
    bool rect(Rect& r) {
        UInt16 a, b, c, d;
        if (!u16(a) || !u16(b) || !u16(c) || !u16(d)) return false;
        r = Rect{SInt16(a), SInt16(b), SInt16(c), SInt16(d)};
        return true;
    }
    // Opcodes start at even offsets, so data of odd length is followed by a pad byte. The header
    // is 10 bytes, so offsets from the start of the handle have the right parity. At the end of
    // the data it stays at size.
    void align() {
        if (at & 1) at = at + 1 <= size ? at + 1 : size;
    }
};

// Fixed data lengths of the opcodes that carry no pixels; -1 for those that cannot be
// stepped over here.
long FixedLength(UInt16 op) {
    switch (op) {
        case 0x0000: case 0x001C: case 0x001E: case 0x0038: case 0x0039: case 0x003A:
        case 0x003B: case 0x003C: return 0;
        case 0x0004: return 1;
        case 0x0003: case 0x0005: case 0x0008: case 0x000D: case 0x0011: case 0x00A0: return 2;
        case 0x0007: return 4;
        case 0x001A: case 0x001B: case 0x001D: case 0x001F: return 6;
        case 0x0002: case 0x0009: case 0x000A: case 0x0030: case 0x0031: case 0x0032:
        case 0x0033: case 0x0034: return 8;
        // The same 24 bytes that OpenPicture writes after this opcode: two words, two longs, a
        // rectangle and a long.
        case kHeaderOp: return 24;
        default: return -1;
    }
}

// Scales r from the frame onto the destination.
Rect MapRect(const Rect& r, const Rect& frame, const Rect& dst) {
    const long fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    const long dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    auto h = [&](long x) { return short(dst.left + (fw ? (x - frame.left) * dw / fw : 0)); };
    auto v = [&](long y) { return short(dst.top + (fh ? (y - frame.top) * dh / fh : 0)); };
    return Rect{v(r.top), h(r.left), v(r.bottom), h(r.right)};
}

// One direct pixel copy: drawn when it is of unpacked 32-bit pixels wholly in the picture.
bool PlayDirectBits(Reader& in, const Rect& frame, const Rect& dst) {
    UInt32 base, packSize, hRes, vRes, planeBytes, table, reserved;
    UInt16 rowBytes, version, packType, pixelType, pixelSize, cmpCount, cmpSize, mode;
    Rect bounds, srcRect, dstRect;
    // The fields are read in stream order, and the first that does not fit ends the chain, so none
    // is used unread.
    if (!in.u32(base) || !in.u16(rowBytes) || !in.rect(bounds) || !in.u16(version) ||
        !in.u16(packType) || !in.u32(packSize) || !in.u32(hRes) || !in.u32(vRes) ||
        !in.u16(pixelType) || !in.u16(pixelSize) || !in.u16(cmpCount) || !in.u16(cmpSize) ||
        !in.u32(planeBytes) || !in.u32(table) || !in.u32(reserved) || !in.rect(srcRect) ||
        !in.rect(dstRect) || !in.u16(mode))
        return false;
    const long width = long(bounds.right) - bounds.left, height = long(bounds.bottom) - bounds.top;
    // Drops the flag bits above the row length, such as the 0x8000 that QDRecordPixelCopy sets.
    const size_t rb = rowBytes & kPixMapRowBytesMask;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return false;
    // A row must hold its whole width, or the loop below would read into the next row and, on the
    // last one, past the bytes checked.
    if (pixelSize != 32 || rb < size_t(width) * 4) return false;
    const bool unpacked = packType == 1 || (packType == 0 && rb < 8);
    if (!unpacked) return false;
    const size_t bytes = rb * size_t(height);
    if (!in.has(bytes)) return false;
    // Rows are closed up to width * 4 bytes and put in host order, since CopyBits reads native
    // 32-bit pixels.
    std::vector<UInt32> pixels(size_t(width) * size_t(height));
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            pixels[size_t(y * width + x)] =
                ReadBigEndian32(in.p + in.at + size_t(y) * rb + size_t(x) * 4) & 0x00FFFFFFu;
    // The reader moves on before the port is looked at, so that with no port the following opcodes
    // are still found.
    in.at += bytes;
    in.align();
    GrafPtr port = CurrentPort();
    PixMapHandle to = port ? GetPortPixMap(port) : nullptr;
    if (!to) return true;
    PixMap from;
    from.baseAddr = reinterpret_cast<Ptr>(pixels.data());
    from.rowBytes = SInt32(width * 4);
    from.bounds = bounds;
    from.pixelSize = 32;
    // dstRect is in the coordinates of the picture's frame and has to be mapped to the caller's
    // rectangle.
    const Rect target = MapRect(dstRect, frame, dst);
    // Going through CopyBits applies the port's clip, and also records the copy again if a picture
    // is open on this port.
    CopyBits(&from, *to, &srcRect, &target, srcCopy, nullptr);
    return true;
}

}  // namespace

PicHandle OpenPicture(const Rect* frame) {
    if (gRecording || !frame) return nullptr;
    Handle h = NewHandleClear(kHeaderBytes);
    if (!h) return nullptr;
    gRecording = new Recording;
    // The port is fixed here, so SetPort has to come before OpenPicture. Copies into another port
    // are not recorded.
    gRecording->port = CurrentPort();
    gRecording->frame = *frame;
    gRecording->picture = h;
    std::vector<UInt8>& ops = gRecording->ops;
    Put16(ops, kVersionOp);
    Put16(ops, 0x02FF);
    Put16(ops, kHeaderOp);
    Put16(ops, 0xFFFE);
    Put16(ops, 0);
    Put32(ops, 0x00480000);
    Put32(ops, 0x00480000);
    PutRect(ops, *frame);
    Put32(ops, 0);
    // The handle is filled when the picture closes.
    static_assert(sizeof(Picture) == kHeaderBytes);
    Picture* pic = reinterpret_cast<Picture*>(*h);
    // The frame can be read from the handle at once, but picSize stays 0 until ClosePicture.
    pic->picFrame = *frame;
    return reinterpret_cast<PicHandle>(h);
}

void QDRecordPixelCopy(const BitMap* src, const BitMap* dst, const Rect* srcRect,
                       const Rect* dstRect, short mode) {
    if (!gRecording || !src || !dst || !srcRect || !dstRect) return;
    GrafPtr port = CurrentPort();
    // Maps are compared by address, so a copy counts only when dst is the very map of the
    // recording port and that port is still current.
    if (port != gRecording->port || !port || !port->portPixMap || *port->portPixMap != dst) return;
    const long width = long(srcRect->right) - srcRect->left;
    const long height = long(srcRect->bottom) - srcRect->top;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return;
    std::vector<UInt8>& ops = gRecording->ops;
    Put16(ops, kDirectBitsRect);
    Put32(ops, 0x000000FF);
    // The row length with the flag that marks a pixel map: a width of 100 gives 0x8000 | 400 =
    // 0x8190.
    Put16(ops, UInt16(0x8000 | (width * 4)));
    // Just the source rectangle is stored, so it serves both as the bounds of the stored pixels
    // and, below, as the rectangle to copy from.
    PutRect(ops, *srcRect);
    Put16(ops, 0);       // version
    Put16(ops, 1);       // unpacked
    Put32(ops, 0);       // packed size
    Put32(ops, 0x00480000);
    Put32(ops, 0x00480000);
    Put16(ops, 16);      // direct pixels
    Put16(ops, 32);
    Put16(ops, 3);
    Put16(ops, 8);
    Put32(ops, 0);
    Put32(ops, 0);
    Put32(ops, 0);
    PutRect(ops, *srcRect);
    PutRect(ops, *dstRect);
    Put16(ops, UInt16(mode));
    // GetPixel32 turns 1-bit and grey sources into 32-bit colours and gives 0 outside the source's
    // bounds, so the number of pixels written always matches the bounds above.
    for (long y = srcRect->top; y < srcRect->bottom; ++y)
        for (long x = srcRect->left; x < srcRect->right; ++x)
            Put32(ops, GetPixel32(src, short(x), short(y)) & 0x00FFFFFFu);
}

void ClosePicture() {
    if (!gRecording) return;
    Recording* r = gRecording;
    // Recording ends before anything else is done, so a new picture can be opened even when the
    // resize below fails.
    gRecording = nullptr;
    Put16(r->ops, kEndOp);
    const size_t total = kHeaderBytes + r->ops.size();
    SetHandleSize(r->picture, Size(total));
    if (MemError() == noErr && size_t(GetHandleSize(r->picture)) == total) {
        // The handle is dereferenced after the resize, as resizing may move its block.
        std::memcpy(*r->picture + kHeaderBytes, r->ops.data(), r->ops.size());
        Picture* pic = reinterpret_cast<Picture*>(*r->picture);
        // The field holds just the low 16 bits: a total of 70000 is stored as 4464. DrawPicture
        // therefore goes by the size of the handle.
        pic->picSize = short(total & 0xFFFF);
        pic->picFrame = r->frame;
    }
    delete r;
}

void KillPicture(PicHandle picture) {
    if (picture) DisposeHandle(reinterpret_cast<Handle>(picture));
}

bool GetPictureFrame(PicHandle picture, Rect* frame) {
    Handle h = reinterpret_cast<Handle>(picture);
    if (!h || !*h || GetHandleSize(h) < Size(kHeaderBytes) || !frame) return false;
    // The frame follows the two bytes of picSize and is already in host order, unlike the opcodes.
    std::memcpy(frame, *h + 2, sizeof(Rect));
    return true;
}

void DrawPicture(PicHandle picture, const Rect* destination) {
    Rect frame;
    if (!destination || !GetPictureFrame(picture, &frame)) return;
    Handle h = reinterpret_cast<Handle>(picture);
    Reader in{reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), kHeaderBytes};
    UInt16 op = 0;
    // Version 1 pictures (one-byte opcodes) hold no direct pixels.
    if (in.has(2) && in.p[in.at] == 0x11 && in.p[in.at + 1] == 0x01) return;
    while (in.u16(op)) {
        if (op == kEndOp) return;
        if (op == kDirectBitsRect) {
            if (!PlayDirectBits(in, frame, *destination)) return;
            // PlayDirectBits has already aligned the reader.
            continue;
        }
        if (op == 0x0001) {  // a clip region: its size word counts itself
            UInt16 size = 0;
            // The size is tested before 2 is taken off, which would otherwise wrap. A size of 10
            // leaves 8 bytes to skip.
            if (!in.u16(size) || size < 2 || !in.skip(size - 2u)) return;
        } else if (op == 0x00A1) {  // a long comment
            UInt16 kind = 0, size = 0;
            // Here the size counts neither itself nor the kind.
            if (!in.u16(kind) || !in.u16(size) || !in.skip(size)) return;
        } else {
            const long n = FixedLength(op);
            // The test for -1 must come before the cast, which would make it a huge length.
            if (n < 0 || !in.skip(size_t(n))) return;
        }
        in.align();
    }
}

PicHandle PictureOfPixels(const UInt32* pixels, short rows, short columns) {
    if (!pixels || rows < 1 || columns < 1) return nullptr;
    const Rect frame{0, 0, rows, columns};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &frame) != noErr || !world) return nullptr;
    GrafPtr saved = CurrentPort();
    // The world must be current before OpenPicture, as both the recording and the test in
    // QDRecordPixelCopy go by the current port.
    SetPort(world);
    // Null when the caller is already recording a picture; the world is then disposed of and null
    // returned.
    PicHandle pict = OpenPicture(&frame);
    if (pict) {
        PixMap from;
        from.baseAddr = reinterpret_cast<Ptr>(const_cast<UInt32*>(pixels));
        // Fits in a short, because NewGWorld has refused widths above 4095.
        from.rowBytes = short(columns * 4);
        from.bounds = frame;
        from.pixelSize = 32;
        CopyBits(&from, *GetGWorldPixMap(world), &frame, &frame, srcCopy, nullptr);
        ClosePicture();
    }
    SetPort(saved);
    DisposeGWorld(world);
    return pict;
}

bool PixelsOfPicture(PicHandle pict, long largestSide, long largestPixels, UInt32 background,
                     std::vector<UInt32>& pixels, short* rows, short* columns) {
    Rect frame;
    if (!GetPictureFrame(pict, &frame)) return false;
    const long h = long(frame.bottom) - frame.top, w = long(frame.right) - frame.left;
    if (h < 1 || w < 1 || h > largestSide || w > largestSide || h * w > largestPixels) return false;
    // Results are built here and swapped in at the end, which is what leaves the caller's vector
    // alone on failure.
    std::vector<UInt32> out;
    try {
        out.resize(size_t(h) * size_t(w));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const Rect bounds{0, 0, short(h), short(w)};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds) != noErr || !world) return false;
    GrafPtr saved = CurrentPort();
    SetPort(world);
    PixMapHandle pm = GetGWorldPixMap(world);
    const long rowBytes = (*pm)->rowBytes & kPixMapRowBytesMask;
    // A new world is zeroed, which is black, so the background is written straight into its rows.
    // It remains wherever the picture draws nothing.
    for (long y = 0; y < h; ++y) {
        UInt32* row = reinterpret_cast<UInt32*>((*pm)->baseAddr + y * rowBytes);
        for (long x = 0; x < w; ++x) row[x] = background;
    }
    DrawPicture(pict, &bounds);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) out[size_t(y * w + x)] = GetPixel32(*pm, short(x), short(y)) & 0x00FFFFFFu;
    SetPort(saved);
    DisposeGWorld(world);
    pixels.swap(out);
    if (rows) *rows = short(h);
    if (columns) *columns = short(w);
    return true;
}
