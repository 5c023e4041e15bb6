/*
 * Packs and unpacks the paint of a text as a big-endian record: a kind byte, then either one flat
 * colour or a rectangle followed by its pixels row by row. The pack side expects a buffer of
 * GetPackedSize bytes, since PackData checks no bounds, while UnpackData tests the remaining
 * length before each read. The pixel block belongs to the object, and a new allocation frees the
 * old one first.
 */
#include "editing/text/ColorPattern.h"

#include "core/KVMemory.h"
#include "editing/text/MemorySaver.h"

namespace {

UInt32 readLong(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return UInt32(b[0]) << 24 | UInt32(b[1]) << 16 | UInt32(b[2]) << 8 | b[3];
}
SInt16 readShort(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Going through unsigned char keeps a high byte from being sign-extended into its neighbours;
    // the final cast restores the sign, so FF FE reads as -2.
    return SInt16(UInt16(b[0] << 8 | b[1]));
}
void writeLong(char*& p, UInt32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) *p++ = char(v >> shift);
}
void writeShort(char*& p, SInt16 v) {
    *p++ = char(UInt16(v) >> 8);
    *p++ = char(v);
}

constexpr long kFlatSize = 5;
constexpr long kGridHeader = 9;

}  // namespace

void CColorPattern::FreePattern() {
    KVfree(pixels);
    pixels = nullptr;
}

bool CColorPattern::AllocPattern(const Rect& r) {
    FreePattern();
    grid = r;
    const SInt64 count = SInt64(Width()) * Height();
    if (Width() <= 0 || Height() <= 0) return false;
    pixels = static_cast<CPixel*>(DSMmalloc(UInt32(count * 4)));
    return pixels != nullptr;
}

long CColorPattern::GetPackedSize() const {
    return kind == 0 ? kFlatSize : kGridHeader + 4 * long(Width()) * Height();
}

void CColorPattern::PackData(char*& cursor) const {
    *cursor++ = char(kind);
    if (kind == 0) {
        writeLong(cursor, colour.Get());
        return;
    }
    writeShort(cursor, grid.top);
    writeShort(cursor, grid.left);
    writeShort(cursor, grid.bottom);
    writeShort(cursor, grid.right);
    const long count = long(Width()) * Height();
    // A grid without pixels still writes a zero for each one, so the length matches GetPackedSize.
    for (long i = 0; i < count; ++i) writeLong(cursor, pixels ? pixels[i].Get() : 0);
}

bool CColorPattern::UnpackData(const char*& cursor, long remaining) {
    if (remaining < 1) return false;
    kind = SInt8(*cursor++);
    --remaining;
    if (kind == 0) {
        if (remaining < kFlatSize - 1) return false;
        colour.Put(readLong(cursor));
        cursor += 4;
        return true;
    }
    if (remaining < kGridHeader - 1) return false;
    const Rect r{readShort(cursor), readShort(cursor + 2), readShort(cursor + 4),
                 readShort(cursor + 6)};
    // The grid's size is known before anything is allocated: a record that claims more pixels
    // than the bytes that remain is damaged.
    const SInt64 width = SInt64(r.right) - r.left, height = SInt64(r.bottom) - r.top;
    // The kind byte is already taken, so 8 header bytes come off: a 2 by 3 grid needs 24 bytes
    // after them. An empty grid passes here and fails in AllocPattern.
    if (width > 0 && height > 0 && width * height * 4 > remaining - (kGridHeader - 1)) {
        FreePattern();
        grid = r;
        return false;
    }
    if (!AllocPattern(r)) return false;
    const char* p = cursor + 8;
    for (SInt64 i = 0; i < width * height; ++i, p += 4) pixels[i].Put(readLong(p));
    cursor = p;
    return true;
}

short convert_composite_method(short method) {
    static const short kCompositor[26] = {0, 6, 1,  2,  6,  3,  4,  0,  0,  5,  0,  6,  7,
                                          8, 9, 10, 0,  11, 12, 13, 0, 14, 15, 16, 17, 6};
    // Methods outside 0 to 25 give 0.
    return method < 0 || method > 25 ? 0 : kCompositor[method];
}
