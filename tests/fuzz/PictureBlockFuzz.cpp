// Hostile picture blocks, as 'PIKT' resources and brush-look libraries supply them: any bytes
// are swapped to host order, checked, blitted through their mask into a port when they hold
// their rectangle's pixels, and swapped back, without reading or writing past the block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDPorts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static GWorldPtr world = [] {
        GWorldPtr w = nullptr;
        const Rect r{0, 0, 64, 64};
        NewGWorld(&w, 32, &r);
        return w;
    }();
    if (!world) return 0;
    Handle h = NewHandle(Size(size));
    if (!h) return 0;
    if (size) std::memcpy(*h, data, size);
    ByteSwapPIKT(h, true);
    if (PictureBlockHolds(h)) {
        Rect r;
        std::memcpy(&r, *h, sizeof r);
        if (r.bottom - r.top > 64 || r.right - r.left > 64) {
            ByteSwapPIKT(h, false);
            DisposeHandle(h);
            return 0;
        }
        const Rect dest{0, 0, short(r.bottom - r.top), short(r.right - r.left)};
        GrafPtr saved = CurrentPort();
        SetPort(world);
        AlphaBlit(nullptr, h, dest, Rect{0, 0, 64, 64}, size & 1);
        SetPort(saved);
    }
    ByteSwapPIKT(h, false);
    DisposeHandle(h);
    return 0;
}
