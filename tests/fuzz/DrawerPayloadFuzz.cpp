// Hostile flavour bytes of a brush dropped in the drawer: only a payload of the drawer's exact
// size whose brush record has its code-picking fields in range is taken, its reader's pointer
// cleared; anything else is refused and leaves the receiver's data as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "brushes/BrushDefinition.h"
#include "framework/controls/DrawerBrushes.h"

using Vexlo::Lumivar::Framework::DrawerDragData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        static Vexlo::Lumivar::Framework::DrawerBrushServices services;
        services.brush_record_size = sizeof(BrushDefinition);
        services.receive_record = receive_brush_record;
        Vexlo::Lumivar::Framework::install_drawer_brush_services(&services);
        return true;
    }();
    (void)installed;
    DrawerDragData received;
    const DrawerDragData before = received;
    if (!received.fromReceivedFlavor(data, size)) {
        if (std::memcmp(received.key, before.key, 256) != 0 || received.brush != before.brush)
            std::abort();
        return 0;
    }
    if (size != DrawerDragData::flavorSize() || received.brush.size() != sizeof(BrushDefinition))
        std::abort();
    BrushDefinition brush;
    std::memcpy(static_cast<void*>(&brush), received.brush.data(), sizeof brush);
    if (brush.parser != nullptr || !brush.fields_in_range()) std::abort();
    return 0;
}
