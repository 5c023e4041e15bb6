// Hostile JPEG documents: the reader opens a document of the size the file holds or refuses the
// file, whatever its header claims (the size probe too), without touching memory outside its
// buffers, and leaves nothing behind when it refuses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

bool set_up() {
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager* pool = ITileManager::instance();
    if (!pool->init_tiles()) return false;
    pool->SetPhysicalMemoryUsage(20);
    static DocumentServices s{};
    install_document_services(&s);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready) return 0;
    const std::string path = FuzzFolder() + "/document.jpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    const TKVStringUTF8 name(path.c_str());
    short h = -1, w = -1;
    read_JPEG_size(name, &h, &w);
    if ((h != -1 || w != -1) && (h < 1 || w < 1 || h > kJPEGLargestSide || w > kJPEGLargestSide)) std::abort();
    canvas* doc = open_JPEG(name, false, size % 2 == 0, false, false);
    if (!doc) return 0;
    // The probe saw the size the reader read.
    if (doc->height != h || doc->width != w) std::abort();
    dispose_picture(doc);
    return 0;
}
