// The native-file framework's byte-order service: the 64-byte block header of a native raster
// file between its file form (big-endian, fields at fixed offsets) and the program's record of
// it, the resolution a header carries, the byte order of a stored thumbnail, and a reader of a
// native file's size through the program's own stream.
#pragma once

#include <cstddef>
#include <ios>

#include "platform/core/MacTypes.h"

constexpr size_t kRiffHeaderSize = 64;

// The header in host order. Fields go to and from the file one by one at their offsets (given
// beside each), never as the memory of this record.
struct RIFF_Header {
    SInt32 version = 0;          // 0
    SInt16 rows = 0;             // 4: scanlines per chunk
    SInt16 width = 0;            // 6: pixels per scanline
    UInt16 flags = 0;            // 8
    SInt16 format = 0;           // 10: pixel format of chunks 0 to 2
    SInt16 levels = 0;           // 12
    SInt32 chunk[3] = {0, 0, 0};  // 14, 18, 22: offsets from the block start, 0 absent
    SInt32 extended_table = 0;   // 26
    SInt16 resolution_int = 0;   // 30: integer part of 16.16 pixels per inch, or a layer's opacity
    SInt16 resolution_frac = 0;  // 32
    SInt16 dictionary_entries = 0;  // 34
    SInt16 top = 0;              // 36
    SInt16 left = 0;             // 38
    float mask_settings = 0;     // 40
    SInt16 wet_rect[4] = {0, 0, 0, 0};  // 44: top, left, bottom, right
    SInt32 resources = 0;        // 52: offset of the resource section, 0 none
    SInt32 length = 0;           // 56: the block's total length, 0 for the last block
    SInt32 feather = 0;          // 60
};

// File form to host order, and back. Every byte of the 64 belongs to a field, so the two are
// each other's inverse.
void riffByteSwapHeader(const UInt8* file_bytes, RIFF_Header& host);
void riffByteSwapHeader(const RIFF_Header& host, UInt8* file_bytes);

// The resolution stored at offsets 30 and 32 as unsigned 16.16 pixels per inch.
double getPictureResolution(const RIFF_Header& header);

// A stored thumbnail (four 16-bit rectangle values, then 32-bit pixel words) from file order to
// host order in place; a trailing part too short for a whole value is left alone.
void riffByteSwapPixMap(void* data, long length);

// The stream the framework reads a file through; the program gives it its own adapter.
class IDataStream {
public:
    virtual ~IDataStream() = default;
    // The bytes read or written (0 when the stream failed).
    virtual int read(void* buffer, int count) = 0;
    virtual int write(const void* buffer, int count) = 0;
    virtual void seek(int offset, std::ios::seekdir direction) = 0;
    virtual long long tellg() = 0;
    virtual bool fail() = 0;
    virtual void clear() = 0;
    // Destroys the adapter.
    virtual void release() = 0;
};

// What the framework learns of a native file without reading its pictures.
class IRiffFileReader {
public:
    // The first block's height and width.
    virtual void getSize(short& height, short& width) = 0;
    virtual void release() = 0;

protected:
    virtual ~IRiffFileReader() = default;
};

// A reader of the file from its start, or null when it holds no readable first block header.
// The stream stays the caller's.
IRiffFileReader* riffOpenFile(IDataStream* stream);
