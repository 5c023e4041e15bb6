#include "fileio/formats/JPEGMaps.h"

#include <string>
#include <vector>

#include "core/files/KVFile.h"
#include "fileio/formats/jpeg/JpegStream.h"
#include "platform/core/MacErrors.h"
#include "platform/files/Files.h"

namespace {

// Brush pictures are kept at full quality.
constexpr float kMapQuality = 1.0f;
constexpr UInt16 kMapDPI = 72;
constexpr OSType kJPEGType = FOUR_CHAR_CODE("JPEG"), kCreator = FOUR_CHAR_CODE("DED1");
// What decoding may take, whatever the file claims: a picture of the largest size callers accept
// (a few megapixels) needs far less.
constexpr long kDecoderMemory = 64L << 20;

struct FileHold {
    ~FileHold() {
        if (file) {
            file->Close();
            file->Release();
        }
    }
    TKVFile* file = nullptr;
};

// The four-byte row of each line from fill, written to a file made (or emptied) at path.
template <typename Fill>
short Compress(const std::string& path, short width, short height, Fill fill) {
    if (width <= 0 || height <= 0) return kJPEGCodecErr;
    FileHold f;
    TKVFile::Create(&f.file);
    if (!f.file || f.file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false) != 0) return kJPEGFileErr;
    if (!f.file->Exists() && f.file->CreateOnDisk() != 0) return kJPEGFileErr;
    f.file->SetPermissions(TKVFile::kFilePermReadWrite);
    if (f.file->Open() != 0 || f.file->SetEOF(0) != 0) return kJPEGFileErr;
    APIFileInfo info;
    if (f.file->GetFileInfo(info) == 0) {
        info.fType = kJPEGType;
        info.fCreator = kCreator;
        f.file->SetFileInfo(info);
    }
    JpegInfo* writer = JpegWriteCreate(f.file, nullptr, width, height, 3, kJpegRGB, false, kMapQuality, 0,
                                       kMapDPI, 0, nullptr);
    if (!writer) return kJPEGCodecErr;
    std::vector<UInt32> row(static_cast<size_t>(width));
    bool written = writer->error == kJpegFine;
    for (short y = 0; written && y < height; ++y) {
        fill(y, row.data());
        written = JpegWriteScanline(writer, reinterpret_cast<const unsigned char*>(row.data())) == 0;
    }
    const int finished = JpegWriteDestroy(writer);
    if (!written || (finished & kJpegWriteUnfinished)) return kJPEGCodecErr;
    const KVErr closed = f.file->Close();
    return closed == 0 ? kJPEGNoErr : kJPEGFileErr;
}

// Icons and brush pictures are all far below this: a file up to it is read whole, a larger one
// streamed.
constexpr size_t kWholeFileBytes = 4 << 20;

// Tells begin the picture's size, then hands every decoded row as 0x00RRGGBB pixels to take.
// A picture whose data ends early or breaks off is refused, not padded out.
template <typename Begin, typename Take>
short Decompress(const std::string& path, short maxHeight, short maxWidth, Begin begin, Take take) {
    // Pictures are regular files: a FIFO named like one must not hold the reader. A small file
    // is decoded from its bytes, read through the one opening that checks it: opening it again
    // as a file object costs as much as decoding an icon.
    std::string bytes;
    const OSErr read = FSReadRegularFile(path.c_str(), bytes, kWholeFileBytes);
    if (read != noErr && read != fsDataTooBigErr) return kJPEGFileErr;
    FileHold f;
    if (read == fsDataTooBigErr) {
        TKVFile::Create(&f.file);
        if (!f.file) return kJPEGFileErr;
        f.file->SetPermissions(TKVFile::kFilePermRead);
        if (f.file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false) != 0 || f.file->Open() != 0)
            return kJPEGFileErr;
    }
    JpegReadLimits limits;
    // A limit below 1 takes no picture at all.
    limits.max_width = maxHeight <= 0 || maxWidth <= 0 ? 0 : maxWidth;
    limits.max_height = maxHeight <= 0 || maxWidth <= 0 ? 0 : maxHeight;
    limits.max_memory = kDecoderMemory;
    // The streamed reader reads an embedded profile too; the bytes' reader does the same, so that
    // a file cut inside its profile is refused alike.
    limits.collect_profile = true;
    JpegInfo* reader = f.file ? JpegReadCreateTFile(f.file, &limits)
                              : JpegReadCreate(bytes.data(), int(bytes.size()), &limits);
    if (!reader) return kJPEGCodecErr;
    struct Destroy {
        ~Destroy() { JpegReadDestroy(r); }
        JpegInfo* r;
    } destroy{reader};
    if (reader->error == kJpegTooLarge) return kJPEGTooLargeErr;
    const bool grey = reader->color_space == kJpegGrey;
    if (reader->error || (!grey && reader->color_space != kJpegRGB && reader->color_space != kJpegYCbCr) ||
        reader->output_width <= 0 || reader->output_height <= 0 || reader->output_width > 32767 ||
        reader->output_height > 32767)
        return kJPEGCodecErr;
    const short height = short(reader->output_height), width = short(reader->output_width);
    if (!begin(height, width)) return kJPEGCodecErr;
    std::vector<unsigned char> row(static_cast<size_t>(reader->row_bytes));
    std::vector<UInt32> line(static_cast<size_t>(width));
    for (short y = 0; y < height; ++y) {
        if (JpegReadScanline(reader, row.data()) != 0 || reader->data_lost) return kJPEGCodecErr;
        for (short x = 0; x < width; ++x) {
            if (grey) {
                line[size_t(x)] = UInt32(row[size_t(x)]) * 0x010101u;
            } else {
                const unsigned char* p = row.data() + 4 * size_t(x);
                line[size_t(x)] = UInt32(p[2]) << 16 | UInt32(p[1]) << 8 | p[0];
            }
        }
        take(y, line.data());
    }
    return kJPEGNoErr;
}

}  // namespace

short jCompressByteMap(const std::string& path, short width, short height, const UInt8* grey) {
    if (!grey) return kJPEGCodecErr;
    return Compress(path, width, height, [&](short y, UInt32* out) {
        const UInt8* in = grey + size_t(y) * size_t(width);
        for (short x = 0; x < width; ++x) out[x] = UInt32(in[x]) * 0x01010101u;
    });
}

short jCompressPixMap(const std::string& path, short width, short height, const UInt32* pixels) {
    if (!pixels) return kJPEGCodecErr;
    return Compress(path, width, height, [&](short y, UInt32* out) {
        const UInt32* in = pixels + size_t(y) * size_t(width);
        for (short x = 0; x < width; ++x) out[x] = in[x];
    });
}

short jDecompressByteMap(const std::string& path, short& height, short& width,
                         std::vector<UInt8>& grey, short maxHeight, short maxWidth) {
    std::vector<UInt8> out;
    short h = 0, w = 0;
    const short result = Decompress(
        path, maxHeight, maxWidth,
        [&](short rows, short columns) {
            h = rows;
            w = columns;
            out.reserve(size_t(h) * size_t(w));
            return true;
        },
        [&](short, const UInt32* in) {
            for (short x = 0; x < w; ++x) {
                const UInt32 p = in[x];
                out.push_back(UInt8((30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF)) / 100));
            }
        });
    if (result != kJPEGNoErr) return result;
    height = h;
    width = w;
    grey = std::move(out);
    return kJPEGNoErr;
}

short jDecompressRows(const std::string& path, short maxHeight, short maxWidth,
                      const std::function<bool(short height, short width)>& begin,
                      const std::function<void(short y, const UInt32* pixels)>& row) {
    return Decompress(path, maxHeight, maxWidth, begin, row);
}

short jDecompressPixMap(const std::string& path, short& height, short& width,
                        std::vector<UInt32>& pixels, bool, short maxHeight, short maxWidth) {
    std::vector<UInt32> out;
    short h = 0, w = 0;
    const short result = jDecompressRows(
        path, maxHeight, maxWidth,
        [&](short rows, short columns) {
            h = rows;
            w = columns;
            // Taken from the system as rows arrive: a file that ends early never costs the whole.
            out.reserve(size_t(h) * size_t(w));
            return true;
        },
        [&](short, const UInt32* in) { out.insert(out.end(), in, in + w); });
    if (result != kJPEGNoErr) return result;
    height = h;
    width = w;
    pixels = std::move(out);
    return kJPEGNoErr;
}
