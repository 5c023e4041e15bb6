// The built-in Brightness and Contrast, Equalize, Posterize, Kaleidoscope and Glass Distortion
// layers rendered from arbitrary pack data, and their update rectangle from arbitrary changed
// rectangles: the first byte picks the module, the next eight the changed rectangle, the rest is
// the layer's record as the host stores it. No render may write outside the layer, and none may
// fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/app/builtin/FakeLayerHost.h"

using namespace fake_layer_host;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    static AIPluginMain entries[5] = {open_module("BrightnessContrast"), open_module("Equalize"),
                                      open_module("Posterize"), open_module("Kaleidoscope"),
                                      open_module("GlassDistortion")};
    AIPluginMain entry = entries[data[0] % 5];
    if (!entry) std::abort();
    Host h;
    host = &h;
    PFloaterMessage m{};
    m.d.basic = &kBasic;
    m.layer = &h.layer;
    if (entry(ai_selector::kStartup, &m) != kNoErr) std::abort();
    entry(ai_selector::kUnload, &m);
    h.pack = NewHandle(Size(size - 9));
    if (size > 9) std::memcpy(*h.pack, data + 9, size - 9);
    entry(ai_selector::kReload, &m);
    if (entry(ai_selector::kFloaterRender, &m) != kNoErr) std::abort();
    PFloaterRect changed{};
    std::memcpy(&changed, data + 1, sizeof changed);
    PFloaterRect update{};
    PFloaterUpdateMessage u{};
    u.d = m.d;
    u.layer = &h.layer;
    u.changed = &changed;
    u.update = &update;
    entry(ai_selector::kFloaterUpdateRect, &u);
    entry(ai_selector::kUnload, &m);
    const bool empty = update.top == update.bottom || update.left == update.right;
    if (!empty && (update.top < 0 || update.left < 0 || update.bottom > kRows || update.right > kColumns ||
                   update.top > update.bottom || update.left > update.right))
        std::abort();
    for (uint32_t p : h.out)
        if (p >> 24) std::abort();  // every pixel rendered, its top byte cleared
    DisposeHandle(h.pack);
    h.pack = nullptr;
    free_held_blocks();
    host = nullptr;
    return 0;
}
