// A hostile lighting library: the input is the resource file, opened as the current lighting
// library; its style list is built, and each style loaded, its thumbnail read and its lights
// run over a small picture. Nothing may read past a record or a thumbnail, and no light may
// divide by zero.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "effects/filters/LightingLibrary.h"
#include "effects/filters/Lights.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        static LightingServices services;
        services.open_file = [](const std::string& p) -> short {
            FSRef ref;
            if (FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr) != noErr) return -1;
            const short f = FSOpenResFile(&ref, fsRdPerm);
            return f == kResFileNotOpened ? short(-1) : f;
        };
        install_lighting_services(&services);
        return true;
    }();
    if (!ready || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Lightings";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    // The record's reader straight on the bytes too.
    LightingStyle direct;
    if (decode_lighting_style(data, size, &direct)) load_lighting_style(direct);
    if (open_lighting_file(path)) {
        init_cl_list(nullptr, 0);
        std::vector<UInt32> picture(16 * 12, 0xFF808080), lit(picture.size());
        for (size_t i = 0; i < lighting_entries().size() && i < 16; ++i) {
            choose_lighting_entry(short(i));
            std::vector<UInt32> thumb;
            int rows = 0, columns = 0;
            lighting_thumbnail(lighting_entries()[i].key, thumb, &rows, &columns);
            if (lights.size() <= 64) compute_subsamples(picture.data(), lit.data(), 12, 16);
        }
        close_lighting_file();
    }
    init_lights();
    CloseAllResFiles();
    return 0;
}
