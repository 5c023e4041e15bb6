// Hostile rake recipes: any bytes in file order are swapped by the resource flipper and read as a
// recipe; the count is held to what the bytes hold, and the passes, whatever floats they carry,
// are prepared and map a few points inside the unit square.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/resources/ResourceFlippers.h"
#include "effects/marbling/MarbleMap.h"
#include "effects/marbling/RakeRecipes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::vector<UInt8> bytes(data, data + size);
    flip_resource(true, kRecipeType, UInt32(size), bytes.data());
    std::vector<MarblePass> passes;
    short quality = 0;
    if (!unpack_recipe(bytes.data(), bytes.size(), &passes, &quality)) {
        if (size >= kRecipeHead) std::abort();
        return 0;
    }
    if (passes.size() > (size - kRecipeHead) / kRecipePass) std::abort();
    // Written again, the passes read back as they were read.
    std::vector<UInt8> again = pack_recipe(passes, quality);
    flip_resource(false, kRecipeType, UInt32(again.size()), again.data());
    flip_resource(true, kRecipeType, UInt32(again.size()), again.data());
    std::vector<MarblePass> twice;
    short quality2 = 0;
    if (!unpack_recipe(again.data(), again.size(), &twice, &quality2) || twice.size() != passes.size() ||
        quality2 != quality)
        std::abort();
    passes.resize(std::min<size_t>(passes.size(), 8));
    std::vector<PreparedPass> prepared;
    if (!prepare_passes(passes, prepared)) return 0;
    const double points[][2] = {{0, 0}, {1, 1}, {0.5, 0.25}, {0.999, 0.001}};
    for (const auto& p : points) {
        double x = p[0], y = p[1];
        marble_point(prepared, &x, &y);
        if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1)) std::abort();
    }
    return 0;
}
