// Hostile menu resources: a 'MENU' resource of any bytes makes a menu within its bounds, or
// none, and the menu it makes can be searched for keys, without touching memory the Menu
// Manager does not own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzFolder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ResFileRefNum file = [] {
        FSSpec spec{};
        std::strncpy(spec.parentPath, FuzzFolder().c_str(), sizeof spec.parentPath - 1);
        std::memcpy(spec.name, "\x0Amenus.rsrc", 11);
        FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0);
        return FSpOpenResFile(&spec, fsRdWrPerm);
    }();
    if (file == kResFileNotOpened) return 0;
    UseResFile(file);
    Handle h = NewHandle(Size(size));
    if (!h) return 0;
    if (size) std::memcpy(*h, data, size);
    AddResource(h, FOUR_CHAR_CODE("MENU"), 128, reinterpret_cast<const unsigned char*>("\0"));
    if (MenuRef menu = GetMenu(128)) {
        if (CountMenuItems(menu) > kMostMenuItems) __builtin_trap();
        InsertMenu(menu, 0);
        MenuKey('a');
        ClearMenuBar();
        DisposeMenu(menu);
    }
    RemoveResource(h);
    DisposeHandle(h);
    return 0;
}
