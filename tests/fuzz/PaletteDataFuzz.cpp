// Hostile compiled palettes: the input is taken as a whole 'L3PA' resource, or (its first byte
// even) as changes to a sound one built here: bytes to overwrite and a length to cut it to. A
// palette the reader takes packs to bytes that read back and pack the same; nothing is read
// outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Rails.h"
#include "palettes/classic/ScoreCards.h"

namespace {

const unsigned char kName[] = "\6Fuzzed";

std::vector<char> sound_palette() {
    set_palette_windows_enabled(false);
    // Missing pictures of hostile ids are told to nobody.
    static ClassicPaletteServices quiet;
    quiet.error = +[](const char*) {};
    install_classic_palette_services(&quiet);
    palette* p = add_palette(kName, Rect{0, 0, 40, 60}, 7, 0, 10, false);
    add_rb_group(p, nullptr, 147, false);
    add_object(p, nullptr, nullptr, kTypeVerticalRail, 1, Rect{0, 0, 40, 4}, kName, false, false);
    palette_state* s = add_state(p, kName, Rect{0, 0, 20, 60}, 1, 8);
    add_rb_group(p, s, -1, false);
    add_object(p, s, nullptr, kTypeHorizontalDivider, 2, Rect{4, 4, 6, 56}, nullptr, false, false);
    // One of each picture, menu and program-drawn class, whose tails the changes then reach.
    short id = 3;
    for (short type : std::initializer_list<short>{kTypePopup, kTypePictureMenu, kTypeMenuBar, kTypeMasked24, kTypeShapedShadow,
                       kTypeRectProgram, kTypeFlatColor, kTypeRectPicture, kTypeQDrawRect, kTypeBrowser})
        add_object(p, s, nullptr, type, id++, Rect{8, 4, 18, 40}, kName, false, false);
    std::vector<char> bytes = pack_palette_data(p, 1);
    dispose_palette(p);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<char> sound = sound_palette();
    std::vector<char> input;
    if (size > 0 && (data[0] & 1)) {
        input.assign(data + 1, data + size);
    } else {
        input = sound;
        size_t i = 1;
        if (size >= 3) {
            input.resize(std::min<size_t>(input.size(), size_t(data[1]) << 8 | data[2]));
            i = 3;
        }
        for (; i + 2 < size; i += 3) {
            if (input.empty()) break;
            input[(size_t(data[i]) << 8 | data[i + 1]) % input.size()] = char(data[i + 2]);
        }
    }
    // A copy of exactly the input's length, so that a read past it is caught.
    char* exact = static_cast<char*>(std::malloc(input.size() ? input.size() : 1));
    if (!input.empty()) std::memcpy(exact, input.data(), input.size());
    palette* p = unpack_palette_data(exact, input.size(), 0);
    std::free(exact);
    if (!p) return 0;
    const std::vector<char> once = pack_palette_data(p, 1);
    dispose_palette(p);
    palette* again = unpack_palette_data(once.data(), once.size(), 0);
    if (!again) std::abort();
    if (pack_palette_data(again, 1) != once) std::abort();
    dispose_palette(again);
    return 0;
}
