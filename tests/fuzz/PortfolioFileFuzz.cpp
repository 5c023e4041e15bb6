// Hostile library containers: the input is the file. It is opened and checked, every record
// walked, every listed item looked up by name with its preview, rebuilt as a layer and as a
// document, and then deleted. Nothing may read outside the file or a record, loop, or leave a
// picture behind; a damaged file must stay unwritten.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/selection/Frisket.h"
#include "materials/FloatingItems.h"
#include "materials/LibraryKinds.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

bool set_up() {
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager* pool = ITileManager::instance();
    if (!pool->init_tiles()) return false;
    pool->SetPhysicalMemoryUsage(20);
    static DocumentServices s{};
    s.free_frisket_queue = free_frisket_queue;
    install_document_services(&s);
    InstallMipServices();
    static LibraryServices l{};
    l.stop_alert = [](short) { return short(1); };
    install_library_services(&l);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size > 8 * 57856) return 0;
    const std::string path = FuzzFolder() + "/container";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    portfolio_port* port = open_port_file(path);
    if (!port) return 0;
    std::vector<std::vector<UInt8>> names;
    start_attr_traversal(port);
    OSType type = 0;
    attr_pointer at;
    while (Handle h = next_general_attr(port, &type, &at)) {
        const UInt8* b = reinterpret_cast<const UInt8*>(*h);
        if (type == kRecordItem && (item_u32(b, kItemFlags) & kItemTopLevel))
            names.emplace_back(b + kItemName, b + kItemName + 1 + std::min<UInt8>(b[kItemName], 63));
        DisposeHandle(h);
    }
    for (const std::vector<UInt8>& name : names) {
        if (Handle p = pf_get_pict_resource(port, name.data())) DisposeHandle(p);
        if (!lookup_FLOT_resource(port, name.data(), &at)) continue;
        for (bool as_layer : {true, false})
            if (cruiser* c = floating_item_instance(port, at, true, 0, as_layer, nullptr)) dispose_cruiser(c);
        delete_dp_item_by_addr(port, at, true);
    }
    close_port_file(port);
    return 0;
}
