// Hostile plug-in property lists and format information: any bytes, read as a "PiPL" list and
// as "PiMI" information of a plug-in's resource file, register at most one record whose counts
// stay inside their tables, and never read outside the resource.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/host/PSPluginRegistry.h"
#include "tests/support/plugins/PluginTesting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    // A copy of exactly the input's size, so that a read past it is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    ps_plugin_file file;
    file.path = "/fuzz/plug-in.so";
    file.resources = "/fuzz/plug-in.rsrc";
    file.type = kPSFormatKind;
    file.data_size = 1;
    file.list.push_back({0x5069504C, 16000, "", bytes});  // "PiPL"
    file.list.push_back({0x50694D49, 16000, "", bytes});  // "PiMI"
    file.list.push_back({0x76657273, 1, "", bytes});      // "vers"
    reset_ps_plugins_for_tests();
    if (MakeEntryForFile(file, 0) > 1 || ps_plugin_list().size() > 1) std::abort();
    for (const auto& r : ps_plugin_list())
        if (r->read_type_count < 0 || r->read_type_count > kPSMaxReadTypes ||
            r->read_extension_count < 0 || r->read_extension_count > kPSMaxReadTypes || !r->valid ||
            r->image_modes < kPSModeLowestKnown)
            std::abort();
    // Without a list the same bytes are the older form's information.
    file.list.erase(file.list.begin());
    file.list.push_back({0x50575043, 16000, "", {}});  // "PWPC"
    reset_ps_plugins_for_tests();
    if (MakeEntryForFile(file, 0) > 1) std::abort();
    sPluginInfo record;
    pimi_read_format(bytes.data(), bytes.size(), record);
    if (record.read_type_count > kPSMaxReadTypes || record.read_extension_count > kPSMaxReadTypes)
        std::abort();
    reset_ps_plugins_for_tests();
    return 0;
}
