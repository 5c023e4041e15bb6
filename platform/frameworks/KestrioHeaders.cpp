/*
 * Moves the block header between file bytes and the host record through one shared list of
 * offsets, so reading and writing cannot disagree about a field's place. Opening a file reads the
 * first header from the start of the stream, converts it and returns a reader holding its own
 * copy, so later size queries do not touch the stream. The thumbnail swap stands apart and works
 * in place.
 */
#include "platform/frameworks/KestrioHeaders.h"

#include <bit>
#include <cstring>
#include <new>

#include "platform/core/ByteOrder.h"

namespace {

// Every field with its offset, for a visitor that reads or writes it.
template <class Header, class Visit>
void each_field(Header& h, Visit&& visit) {
    visit(0, h.version);
    visit(4, h.rows);
    visit(6, h.width);
    visit(8, h.flags);
    visit(10, h.format);
    visit(12, h.levels);
    for (size_t i = 0; i < 3; ++i) visit(14 + 4 * i, h.chunk[i]);
    visit(26, h.extended_table);
    visit(30, h.resolution_int);
    visit(32, h.resolution_frac);
    visit(34, h.dictionary_entries);
    visit(36, h.top);
    visit(38, h.left);
    visit(40, h.mask_settings);
    for (size_t i = 0; i < 4; ++i) visit(44 + 2 * i, h.wet_rect[i]);
    visit(52, h.resources);
    visit(56, h.length);
    visit(60, h.feather);
}

template <class T>
void get(const UInt8* b, size_t at, T& v) {
    // The field's size picks the read, and bit_cast keeps the bits, so the float mask_settings
    // travels as a 32-bit pattern and the bytes FF FE become -2 in an SInt16.
    if constexpr (sizeof(T) == 2)
        v = std::bit_cast<T>(ReadBigEndian16(b + at));
    else
        v = std::bit_cast<T>(ReadBigEndian32(b + at));
}

template <class T>
void put(UInt8* b, size_t at, T v) {
    if constexpr (sizeof(T) == 2)
        WriteBigEndian16(b + at, std::bit_cast<UInt16>(v));
    else
        WriteBigEndian32(b + at, std::bit_cast<UInt32>(v));
}

}  // namespace

void riffByteSwapHeader(const UInt8* b, RIFF_Header& h) {
    each_field(h, [b](size_t at, auto& v) { get(b, at, v); });
}

void riffByteSwapHeader(const RIFF_Header& h, UInt8* b) {
    each_field(h, [b](size_t at, const auto& v) { put(b, at, v); });
}

double getPictureResolution(const RIFF_Header& h) {
    // Both halves are taken as unsigned: 72 with a fraction of 0x8000 gives 72.5, where a signed
    // fraction would subtract.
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
    // Starts at byte 8, after the rectangle. A length of 15 swaps one word here and leaves bytes
    // 12 to 14.
    for (; at + 4 <= n; at += 4) {
        const UInt32 v = ReadBigEndian32(b + at);
        std::memcpy(b + at, &v, 4);
    }
}

namespace {

class RiffFileReader final : public IRiffFileReader {
public:
    explicit RiffFileReader(const RIFF_Header& h) : header_(h) {}
    void getSize(short& height, short& width) override {
        height = header_.rows;
        width = header_.width;
    }
    // The object comes from new and the interface's destructor is protected, so callers end it
    // through this and must not use it afterwards.
    void release() override { delete this; }

private:
    RIFF_Header header_;
};

}  // namespace

IRiffFileReader* riffOpenFile(IDataStream* stream) {
    if (!stream) return nullptr;
    stream->clear();
    stream->seek(0, std::ios::beg);
    UInt8 bytes[kRiffHeaderSize];
    if (stream->fail() || stream->read(bytes, int(kRiffHeaderSize)) != int(kRiffHeaderSize))
        return nullptr;
    RIFF_Header h;
    riffByteSwapHeader(bytes, h);
    // A size that no block can have says the bytes are no native file.
    if (h.rows < 0 || h.width < 0) return nullptr;
    // Running out of memory also gives null, not an exception.
    return new (std::nothrow) RiffFileReader(h);
}
