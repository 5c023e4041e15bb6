// Hostile files read by their kind, as File > Open reads them: the first byte names the file
// (its extension, or none), the rest is what it holds. Whatever the name claims, the file is
// read by its kind's reader or refused, without touching memory outside what the readers own;
// a document read carries the kind it was read as.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "app/hosts/DocumentWindowServices.h"
#include "brushes/wet/WetLayers.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/native/NativeDocument.h"
#include "fileio/native/RiffCodec.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

bool set_up() {
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager* pool = ITileManager::instance();
    if (!pool->init_tiles()) return false;
    pool->SetPhysicalMemoryUsage(20);
    static DocumentServices s{};
    install_selection_document_services(s);
    install_wet_media_document_services(s);
    install_native_document_services(s);
    install_document_services(&s);
    install_document_file_kinds();
    return riff_init();
}

const char* const kNames[] = {"input.rif", "input.png", "input.jpg", "input.tif", "input.bmp", "input.pcx", "input.tga",
                              "input",     "input.eps", "input.brs", "input.RIFF", "input.psd", "input.gif", "input.pct"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size < 1) return 0;
    const std::string path = FuzzFolder() + "/" + kNames[data[0] % (sizeof kNames / sizeof *kNames)];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data + 1, 1, size - 1, f) == size - 1;
    if (std::fclose(f) != 0 || !written) return 0;
    canvas* doc = nullptr;
    short kind = 0;
    const bool read = open_and_read_buffer(TKVStringUTF8(path.c_str()), false, true, &doc, &kind,
                                           false, false, false, false, false);
    if (read != (doc != nullptr)) std::abort();
    if (doc) {
        if (!doc->file_type || doc->file_type->GetFileType() != kind) std::abort();
        dispose_picture(doc);
    }
    std::remove(path.c_str());
    return 0;
}
