// The built-in brush modules handed arbitrary variant data through "Plugin Brush Unpack", then
// locked and made to paint one dab on a small picture of arbitrary pixels and to unlock again.
// Layout: module, brush number, mask mode, flags, 16.16 opacity (also the grain), 16.16 direction, pen side,
// dab row and column, picture rows and columns, then the variant's Pascal string (at most 45
// bytes) and the picture's pixels. No dab may write outside the picture, and every block a
// lock allocates must be freed by its unlock.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "commands/labels/CommandLabels.h"
#include "core/CRandom.h"
#include "editing/fill/TransparencyMask.h"
#include "platform/core/FixMath.h"
#include "plugins/host/PluginHost.h"
#include "tests/plugins/builtin/FakeBrushHost.h"

using namespace fake_brush_host;

namespace {

// What the modules call of the program, kept in it while something here uses them.
const void* const kServices[] = {
    reinterpret_cast<const void*>(static_cast<bool (*)(const std::string&, std::wstring&)>(&GetUIItemString)),
    reinterpret_cast<const void*>(&rnd),
    reinterpret_cast<const void*>(&FixRand),
    reinterpret_cast<const void*>(&seed),
    reinterpret_cast<const void*>(&random_going),
    reinterpret_cast<const void*>(&mix_colors),
    reinterpret_cast<const void*>(&mix_colors_mask),
    reinterpret_cast<const void*>(&trans_mask_decode),
    reinterpret_cast<const void*>(&FracSin),
    reinterpret_cast<const void*>(&FracCos),
};

struct module {
    AIPluginMain entry = nullptr;
    void* globals = nullptr;
};

module open_module(const char* name) {
    for (const void* service : kServices)
        if (!service) std::abort();
    const size_t before = registered_builtin_entries().size();
    const std::string path = std::string(LUMIVAR_BUILTIN_PLUGINS) + "/" + name + ".so";
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::abort();
    }
    const auto after = registered_builtin_entries();
    if (after.size() != before + 1) std::abort();
    module m{after.back()};
    AIPluginMessage head{nullptr, nullptr, &kBasic};
    if (m.entry(ai_selector::kStartup, &head) != kNoErr) std::abort();
    m.globals = head.globals;
    return m;
}

SInt32 word(const uint8_t* p) {
    SInt32 v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHead = 17, kVariant = 45;
    if (size < kHead) return 0;
    static module modules[] = {open_module("GlowBrush"), open_module("HueBrush"), open_module("ReliefBrush"),
                              open_module("TransLayerBrush"), open_module("LiquidBrush")};
    const module& m = modules[data[0] % 5];
    BrushStateRec s;
    s.mask_mode = SInt8(1 + data[2] % 3);
    s.write_transparency = data[3] & 1;
    s.masked_target = (data[3] >> 1) & 1;
    s.opacity = word(data + 4);
    s.opacity_16447 = UInt16(data[5] * 64);
    s.opacity_516 = UInt16(data[5] * 2);
    s.opacity_257 = UInt16(data[5] % 258);
    s.grain = word(data + 4);
    direction = word(data + 8);
    const int side = 1 + data[12] % 40;
    const int v = int(data[13] % 60) - 20, h = int(data[14] % 60) - 20;
    pic.fill(SInt16(1 + data[15] % 40), SInt16(1 + data[16] % 40), 0);
    const size_t variant = std::min(kVariant, size - kHead);
    const uint8_t* pixels = data + kHead + variant;
    const size_t pixel_bytes = size - kHead - variant;
    for (size_t i = 0; i < pic.colour.size() && pixel_bytes >= 4; ++i) {
        std::memcpy(&pic.colour[i], pixels + (i * 4) % (pixel_bytes - pixel_bytes % 4), 4);
        pic.selection[i] = pic.colour[i] ^ 0x5A5A5A5Au;
    }
    const size_t area = pic.colour.size();

    PluginBrushDataMessage unpack{};
    unpack.d = AIPluginMessage{nullptr, m.globals, &kBasic};
    std::memcpy(unpack.data, data + kHead, variant);
    m.entry(ai_selector::kBrushUnpack, &unpack);

    installed_store = nullptr;
    installed_vector = nullptr;
    const int held = allocations;
    AIPluginMessage lock{reinterpret_cast<void*>(intptr_t(data[1] % 13)), m.globals, &kBasic};
    if (m.entry(ai_selector::kLock, &lock) == kNoErr) {
        if (installed_store) {
            square_pen pen(side, data[12]);
            installed_store(pen.get(), Point{SInt16(v), SInt16(h)}, nullptr, reinterpret_cast<picture*>(&pic), &s);
        } else if (installed_vector) {
            std::vector<UInt8> cov(size_t(pic.columns), data[12]), grain(size_t(pic.columns), data[13]);
            VectorBrushMessage run{};
            run.flags = UInt16(s.mask_mode) | kVectorGrainPresent;
            run.count = pic.columns;
            run.dest = pic.colour.data();
            run.coverage = cov.data();
            run.grain = grain.data();
            run.mask = pic.selection.data();
            installed_vector(&run, &s);
        }
    }
    m.entry(ai_selector::kUnlock, &lock);
    if (allocations != held || pic.colour.size() != area) std::abort();
    return 0;
}
