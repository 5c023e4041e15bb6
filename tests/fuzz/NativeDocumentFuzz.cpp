// Hostile native documents: the reader must refuse or read every input without touching memory
// outside its buffers, leave no half-made document behind, and a document it read must write.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/wet/WetLayers.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/text/CText.h"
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
    install_text_document_services(s);
    install_document_services(&s);
    return riff_init();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready) return 0;
    std::stringstream in(std::string(reinterpret_cast<const char*>(data), size),
                         std::ios::in | std::ios::out | std::ios::binary);
    canvas* doc = open_RIFF(in, "fuzz", false, true, false, false, false, false, false);
    if (!doc) return 0;
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    write_RIFF(&out, doc, true, false);
    doc->Dispose();
    return 0;
}
