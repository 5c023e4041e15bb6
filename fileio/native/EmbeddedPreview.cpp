/*
 * Finds the thumbnail stored in the first block of a native file, turns it into a picture handle,
 * and adapts a file stream to the framework's reader. read_RIFF_preview decodes the header and
 * hands it to getEmbeddedThumbnail, which walks the records by their totals, copies the RETP
 * record into a temporary handle, swaps its bytes and lets PixMapToPicHandle build the result. The
 * size query takes another path, through riffOpenFile over a CRiffDataStream.
 */
#include "fileio/native/EmbeddedPreview.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <new>

#include "fileio/native/RiffCodec.h"
#include "platform/core/MacMemory.h"

namespace {

bool read_exact(std::istream& in, void* buffer, SInt64 count) {
    in.read(static_cast<char*>(buffer), std::streamsize(count));
    return SInt64(in.gcount()) == count;
}

// The rectangle of a thumbnail and whether its pixels are all inside length bytes.
bool thumbnail_fits(const UInt8* data, long length, SInt16& height, SInt16& width) {
    if (length < 8) return false;
    SInt16 r[4];
    std::memcpy(r, data, 8);
    const long h = long(r[2]) - r[0], w = long(r[3]) - r[1];
    // The byte count is made in 64 bits because each side can span 65535, and four times their
    // product overflows 32 bits. A 2 by 3 thumbnail needs 8 + 4 * 2 * 3 = 32 bytes.
    if (h <= 0 || w <= 0 || 8 + 4 * SInt64(h) * w > length) return false;
    height = SInt16(h);
    width = SInt16(w);
    return true;
}

}  // namespace

Handle getEmbeddedThumbnail(std::istream& in, const RIFF_Header* header) {
    if (!header) return nullptr;
    in.clear();
    in.seekg(0, std::ios::end);
    const SInt64 stream_end = SInt64(in.tellg());
    if (stream_end < 0) return nullptr;
    SInt64 start = header->resources;
    const SInt64 end =
        header->length > 0 ? std::min<SInt64>(header->length, stream_end) : stream_end;
    if (start <= 0) return nullptr;
    Handle result = nullptr;
    while (start + SInt64(kRiffResourceHeaderSize) <= end) {
        UInt8 bytes[kRiffResourceHeaderSize];
        // A read that hit the end leaves the stream failed, and seekg does nothing on a failed
        // stream.
        in.clear();
        in.seekg(std::streamoff(start));
        if (!in || !read_exact(in, bytes, sizeof bytes)) break;
        RIFF_Resource_Header h;
        swap_resource_header(bytes, h);
        if (!resource_header_sound(h)) break;
        if (h.type != FOUR_CHAR_CODE("RETP")) {
            start += h.total;
            continue;
        }
        if (start + h.data_offset + h.length > end) break;
        Handle data = NewHandle(Size(h.length));
        if (!data) break;
        in.seekg(std::streamoff(start + h.data_offset));
        if (h.length > 0 && !read_exact(in, *data, h.length)) {
            DisposeHandle(data);
            break;
        }
        riffByteSwapPixMap(*data, h.length);
        PixMapToPicHandle(data, &result);
        DisposeHandle(data);
        // The first RETP record ends the scan, even when its rectangle was refused and result is
        // still null.
        break;
    }
    in.clear();
    return result;
}

void PixMapToPicHandle(Handle thumbnail, Handle* out) {
    if (!out) return;
    *out = nullptr;
    if (!thumbnail || !*thumbnail) return;
    const UInt8* data = reinterpret_cast<const UInt8*>(*thumbnail);
    SInt16 height, width;
    if (!thumbnail_fits(data, long(GetHandleSize(thumbnail)), height, width)) return;
    const long pixels = long(height) * width;
    Handle pic = NewHandle(Size(8 + 4 * pixels));
    if (!pic) return;
    const SInt16 rect[4] = {0, 0, height, width};
    std::memcpy(*pic, rect, 8);
    std::memcpy(*pic + 8, data + 8, size_t(4 * pixels));
    *out = pic;
}

void read_preview(const FSSpec&, Handle&) {}

void read_RIFF_preview(std::istream& in, const FSSpec& file, Handle& out) {
    out = nullptr;
    in.clear();
    in.seekg(0);
    UInt8 bytes[kRiffHeaderSize];
    if (in && read_exact(in, bytes, sizeof bytes)) {
        RIFF_Header header;
        riffByteSwapHeader(bytes, header);
        out = getEmbeddedThumbnail(in, &header);
    }
    if (!out) read_preview(file, out);
}

int CRiffDataStream::read(void* buffer, int count) {
    if (count <= 0) return 0;
    // At the end of the file fewer bytes come back than were asked for, and the stream stays
    // failed until clear().
    stream_.read(static_cast<char*>(buffer), count);
    return int(stream_.gcount());
}

int CRiffDataStream::write(const void* buffer, int count) {
    if (count <= 0) return 0;
    stream_.write(static_cast<const char*>(buffer), count);
    return stream_ ? count : 0;
}

void CRiffDataStream::seek(int offset, std::ios::seekdir direction) {
    // A file stream keeps one position for reading and writing, so this also moves where write()
    // puts its bytes.
    stream_.seekg(offset, direction);
}

long long CRiffDataStream::tellg() { return (long long)stream_.tellg(); }
bool CRiffDataStream::fail() { return stream_.fail(); }
void CRiffDataStream::clear() { stream_.clear(); }
// The adapter must come from new, as in read_RIFF_size, and cannot be touched after this call.
void CRiffDataStream::release() { delete this; }

void read_RIFF_size(std::fstream& file, short& height, short& width) {
    CRiffDataStream* stream = new (std::nothrow) CRiffDataStream(file);
    if (!stream) return;
    if (IRiffFileReader* reader = riffOpenFile(stream)) {
        reader->getSize(height, width);
        // The reader goes first, while the stream it was opened on still exists.
        reader->release();
    }
    stream->release();
}
