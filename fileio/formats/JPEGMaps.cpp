#include "fileio/formats/JPEGMaps.h"

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/files/Files.h"

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JumpOut(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }
void Silent(j_common_ptr) {}

// Data that ends before the picture does is refused, not padded out with grey: libjpeg only
// warns of it, once when the file ends early and once when a scan stops at a marker.
void WarningsOfLostData(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) JumpOut(info);
}

jpeg_error_mgr* Errors(ErrorJump& errors, bool decoding = false) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpOut;
    errors.manager.output_message = Silent;
    if (decoding) errors.manager.emit_message = WarningsOfLostData;
    return &errors.manager;
}

template <typename Row>
short Compress(const std::string& path, short width, short height, Row fill) {
    if (width <= 0 || height <= 0) return kJPEGCodecErr;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return kJPEGFileErr;
    jpeg_compress_struct info;
    ErrorJump errors;
    info.err = Errors(errors);
    std::vector<JSAMPLE> row(size_t(width) * 3);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        return kJPEGCodecErr;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (short y = 0; y < height; ++y) {
        fill(y, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0 ? kJPEGNoErr : kJPEGFileErr;
}

// What decoding may take, whatever the file claims: a picture of the largest size callers accept
// (a few megapixels) needs far less.
constexpr long kDecoderMemory = 64L << 20;
// Progressive files may hold any number of scans, each a pass over the whole picture.
constexpr int kMostScans = 256;

void LimitScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->is_decompressor && info->input_scan_number > kMostScans)
        std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

// Tells begin the picture's size, then hands every decoded row as RGB triples to take.
template <typename Begin, typename Take>
short Decompress(const std::string& path, short maxHeight, short maxWidth, Begin begin, Take take) {
    // Pictures are regular files: a FIFO named like one must not hold the reader.
    const int fd = FSOpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0) close(fd);
        return kJPEGFileErr;
    }
    jpeg_decompress_struct info;
    ErrorJump errors;
    info.err = Errors(errors, true);
    std::vector<JSAMPLE> row;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return kJPEGCodecErr;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kDecoderMemory;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = LimitScans;
    info.progress = &progress;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // The size the file claims decides what decoding would take: refused before any of it.
    if (info.image_width == 0 || info.image_height == 0 || maxHeight <= 0 || maxWidth <= 0 ||
        info.image_width > JDIMENSION(maxWidth) || info.image_height > JDIMENSION(maxHeight)) {
        const bool empty = info.image_width == 0 || info.image_height == 0;
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return empty ? kJPEGCodecErr : kJPEGTooLargeErr;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > 32767 ||
        info.output_height > 32767 || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return kJPEGCodecErr;
    }
    if (!begin(short(info.output_height), short(info.output_width))) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return kJPEGCodecErr;
    }
    row.resize(size_t(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) std::longjmp(errors.jump, 1);
        take(short(y), row.data());
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return kJPEGNoErr;
}

}  // namespace

short jCompressByteMap(const std::string& path, short width, short height, const UInt8* grey) {
    if (!grey) return kJPEGCodecErr;
    return Compress(path, width, height, [&](short y, JSAMPLE* out) {
        const UInt8* in = grey + size_t(y) * size_t(width);
        for (short x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    });
}

short jCompressPixMap(const std::string& path, short width, short height, const UInt32* pixels) {
    if (!pixels) return kJPEGCodecErr;
    return Compress(path, width, height, [&](short y, JSAMPLE* out) {
        const UInt32* in = pixels + size_t(y) * size_t(width);
        for (short x = 0; x < width; ++x) {
            out[3 * x] = JSAMPLE((in[x] >> 16) & 0xFF);
            out[3 * x + 1] = JSAMPLE((in[x] >> 8) & 0xFF);
            out[3 * x + 2] = JSAMPLE(in[x] & 0xFF);
        }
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
        [&](short, const JSAMPLE* in) {
            for (short x = 0; x < w; ++x)
                out.push_back(UInt8((30 * in[3 * x] + 59 * in[3 * x + 1] + 11 * in[3 * x + 2]) / 100));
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
    std::vector<UInt32> line;
    return Decompress(
        path, maxHeight, maxWidth,
        [&](short rows, short columns) {
            line.resize(size_t(columns));
            return begin(rows, columns);
        },
        [&](short y, const JSAMPLE* in) {
            for (size_t x = 0; x < line.size(); ++x)
                line[x] = (UInt32(in[3 * x]) << 16) | (UInt32(in[3 * x + 1]) << 8) | in[3 * x + 2];
            row(y, line.data());
        });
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
