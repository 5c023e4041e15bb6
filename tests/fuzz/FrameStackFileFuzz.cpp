// Hostile frame-stack files: a header that does not add up (a frame size other than its pixels,
// an unknown depth, a short header) is refused, and every frame the header names is read, or
// refused where the file holds too little, in both byte orders and all four depths, without
// touching memory outside the frame buffer and the picture it is read into; a frame read and
// written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/movies/FrameStackFile.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

// Larger frames are refused by the tile store's room before anything is read; the fuzzer keeps
// to frames it can hold many of.
constexpr SInt64 kMostPixels = 1 << 18;
constexpr SInt32 kMostFrames = 8;

bool set_up() {
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager* pool = ITileManager::instance();
    if (!pool->init_tiles()) return false;
    pool->SetPhysicalMemoryUsage(20);
    movie_auto_drop = false;
    return true;
}

std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> v(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, v.data() + size_t(y) * size_t(p->width));
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready) return 0;
    const std::string path = FuzzFolder() + "/input.fs";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    short height = 0, width = 0;
    SInt32 frames = 0;
    const bool sized = read_movie_size(path, &height, &width, &frames);
    if (size >= size_t(kFrameStackHeaderSize)) {
        const multiframe_file_header h = parse_multiframe_header(data);
        if (sized != multiframe_header_sound(h)) std::abort();
        if (sized && (SInt64(h.height) * h.width > kMostPixels)) return 0;
    }
    multiframe_file* file = open_multiframe_file(TKVStringUTF8(path.c_str()), false, 1, 0);
    if (!file) return 0;
    if (!sized) std::abort();  // opened a header the size reader refused
    if (SInt64(file->header.frame_size) !=
        SInt64(file->header.height) * file->header.width * frame_bytes_per_pixel(file->header.depth))
        std::abort();
    canvas* doc = make_picture(file->header.height, file->header.width, "", 0, false);
    if (doc) {
        for (SInt32 i = 0; i < file->header.frame_count && i < kMostFrames; ++i) {
            if (!load_frame_from_file(file, i, doc)) continue;
            // A frame stored back reads as it was read: a depth's packing loses nothing twice.
            const std::vector<UInt32> once = pixels(doc);
            doc->changed = true;
            if (!store_frame_to_file(file, i, doc) || !load_frame_from_file(file, i, doc)) std::abort();
            if (pixels(doc) != once) std::abort();
        }
        dispose_picture(doc);
    }
    close_multiframe_file(file);
    delete file;
    return 0;
}
