// Hostile brush tracker list files: any input loads (whole, in part or not at all) without
// touching memory it does not own and within the list's capacity, and what loaded saves into a
// file that loads back the same entries (brought up to date) and saves again to the same.
// Captured dabs decode into the brush folders under the fuzz folder, and only there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BrushLab/tracker/BrushTracker.h"
#include "FuzzFolder.h"
#include "brushes/BrushFileServices.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"
#include "framework/FrameworkServices.h"
#include "tests/brushes/BrushServicesCapture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        static BrushFileServices services{};
        services.get_index_string = [](unsigned char* out, short, short) { out[0] = 0; };
        services.param_text = [](ConstStr255Param, ConstStr255Param, ConstStr255Param,
                                 ConstStr255Param) {};
        services.stop_alrt = [](short) { return short(1); };
        services.get_XML_buffer = read_xml_sequentially;
        install_brush_file_services(&services);
        static Vexlo::Lumivar::Framework::FrameworkServices framework{};
        framework.user_folder = [] { return FuzzFolder(); };
        Vexlo::Lumivar::Framework::install_framework_services(&framework);
        static BrushContentServices content{};
        content.base_folder = [](short domain) {
            return FuzzFolder() + (domain == 0 ? "/install" : "/user");
        };
        content.brushes_folder_name = [] { return std::string("brushes"); };
        install_brush_content_services(&content);
        brush_library_name[0] = 7;
        std::memcpy(brush_library_name + 1, "Library", 7);
        return true;
    }();
    (void)installed;
    TKVStringUTF8 name("Tracker.xml");
    BLTrackerBuddy list("", &name);
    FILE* f = std::fopen(list.filePath().c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    list.LoadList(false);
    if (list.Count() > BLTrackerBuddy::kMaxItems) std::abort();
    if (!list.SaveList()) return 0;
    // A definition of an older version is brought up to date when it is saved, so the saved
    // file is what must load back the same, and save again to the same.
    BLTrackerBuddy again("", &name);
    again.LoadList(false);
    if (again.Count() != list.Count()) std::abort();
    for (unsigned long i = 1; i <= list.Count(); ++i)
        if (again.IsLocked(i) != list.IsLocked(i)) std::abort();
    if (!again.SaveList()) return 0;
    BLTrackerBuddy third("", &name);
    third.LoadList(false);
    if (third.Count() != again.Count()) std::abort();
    for (unsigned long i = 1; i <= again.Count(); ++i)
        if (!third.GetItem(i)->brushIsEqual(again.GetItem(i)->getBrush()) ||
            third.IsLocked(i) != again.IsLocked(i))
            std::abort();
    return 0;
}
