#include "platform/frameworks/KestrioHeaders.h"

#include <bit>
#include <cstring>

#include "platform/core/ByteOrder.h"

namespace {

SInt16 get16(const UInt8* b, size_t at) { return SInt16(ReadBigEndian16(b + at)); }
SInt32 get32(const UInt8* b, size_t at) { return SInt32(ReadBigEndian32(b + at)); }
void put16(UInt8* b, size_t at, SInt32 v) { WriteBigEndian16(b + at, UInt16(v)); }
void put32(UInt8* b, size_t at, SInt32 v) { WriteBigEndian32(b + at, UInt32(v)); }

}  // namespace

void riffByteSwapHeader(const UInt8* b, RIFF_Header& h) {
    h.version = get32(b, 0);
    h.rows = get16(b, 4);
    h.width = get16(b, 6);
    h.flags = UInt16(get16(b, 8));
    h.format = get16(b, 10);
    h.levels = get16(b, 12);
    for (int i = 0; i < 3; ++i) h.chunk[i] = get32(b, 14 + 4 * size_t(i));
    h.extended_table = get32(b, 26);
    h.resolution_int = get16(b, 30);
    h.resolution_frac = get16(b, 32);
    h.dictionary_entries = get16(b, 34);
    h.top = get16(b, 36);
    h.left = get16(b, 38);
    h.mask_settings = std::bit_cast<float>(ReadBigEndian32(b + 40));
    for (int i = 0; i < 4; ++i) h.wet_rect[i] = get16(b, 44 + 2 * size_t(i));
    h.resources = get32(b, 52);
    h.length = get32(b, 56);
    h.feather = get32(b, 60);
}

void riffByteSwapHeader(const RIFF_Header& h, UInt8* b) {
    put32(b, 0, h.version);
    put16(b, 4, h.rows);
    put16(b, 6, h.width);
    put16(b, 8, h.flags);
    put16(b, 10, h.format);
    put16(b, 12, h.levels);
    for (int i = 0; i < 3; ++i) put32(b, 14 + 4 * size_t(i), h.chunk[i]);
    put32(b, 26, h.extended_table);
    put16(b, 30, h.resolution_int);
    put16(b, 32, h.resolution_frac);
    put16(b, 34, h.dictionary_entries);
    put16(b, 36, h.top);
    put16(b, 38, h.left);
    WriteBigEndian32(b + 40, std::bit_cast<UInt32>(h.mask_settings));
    for (int i = 0; i < 4; ++i) put16(b, 44 + 2 * size_t(i), h.wet_rect[i]);
    put32(b, 52, h.resources);
    put32(b, 56, h.length);
    put32(b, 60, h.feather);
}

double getPictureResolution(const RIFF_Header& h) {
    return double(UInt16(h.resolution_int)) + double(UInt16(h.resolution_frac)) / 65536.0;
}

void riffByteSwapPixMap(void* data, long length) {
    if (!data || length <= 0) return;
    UInt8* b = static_cast<UInt8*>(data);
    const size_t n = size_t(length);
    size_t at = 0;
    for (; at < 8 && at + 2 <= n; at += 2) {
        const UInt16 v = ReadBigEndian16(b + at);
        std::memcpy(b + at, &v, 2);
    }
    for (; at + 4 <= n; at += 4) {
        const UInt32 v = ReadBigEndian32(b + at);
        std::memcpy(b + at, &v, 4);
    }
}
