// Hostile packed dynamic-layer records: any bytes unpack to a layer whose pack data lies within
// the record, or leave the layer as it was; what was read packs again to the same head and data,
// and the holds and lens count go back to nothing with the layer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "platform/core/MacMemory.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"

namespace {

AIErr quiet(const char*, void*) { return kNoErr; }

// One installed kind, "lens", of a plug-in that answers everything.
AI_plugin_instance* installed() {
    static AI_plugin_instance* kind = [] {
        static code_module module{};
        module.entry = quiet;
        auto* k = static_cast<AI_plugin_instance*>(std::calloc(1, sizeof(AI_plugin_instance)));
        k->kind = kEntryFloater;
        k->owner = &module;
        std::memcpy(k->identifier, "\x04lens", 5);
        insqueue(plugin_floater_pcps.previous, &k->link);
        // A layer's holds go with it, as the program's layers' do.
        DocumentServices s = document_services();
        s.release_plugin = release_plugin_floater;
        install_document_services(&s);
        return k;
    }();
    return kind;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AI_plugin_instance* kind = installed();
    const std::vector<UInt8> bytes(data, data + size);
    auto* l = new cruiser_plugin;
    const unpack_result r = pf_unpack_save_obj(bytes.data(), bytes.size(), l, nullptr, nullptr);
    if (r == unpack_result::kind_found) {
        if (l->plugin_instance != kind) std::abort();
        const size_t n = l->plugin_data ? size_t(GetHandleSize(l->plugin_data)) : 0;
        if (n + kPackedFloaterHead > size) std::abort();
        const std::vector<UInt8> again = pf_pack_save_obj(l, bytes[0], bytes[1]);
        if (again.size() != n + kPackedFloaterHead + 1) std::abort();
        // The identifier's bytes past its length are not kept; the rest is.
        if (std::memcmp(again.data() + 34, bytes.data() + 34, 16 + n) != 0) std::abort();
    } else if (r == unpack_result::legacy_text) {
        // An older document's text layer: its data kept for the reader, no kind, no hold.
        if (l->plugin_instance || !l->plugin_data) std::abort();
    } else if (l->plugin_data || l->plugin_instance || l->plugin_flags) {
        std::abort();
    }
    delete l;
    if (lensCount != 0 || kind->owner->layer_holds != 0) std::abort();
    return 0;
}
