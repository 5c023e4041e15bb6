// A hostile interface state record, as a settings file brought in with a workspace may hold
// it: the stored bytes are turned as the Resource Manager turns them, then read, their entries
// asked for and their section palettes built (over a source palette of pages, windowless). A
// record whose length does not hold its counted entries is refused; nothing is read outside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/resources/ResourceFlippers.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/Rails.h"
#include "palettes/classic/ScoreCardPalettes.h"

namespace {

const unsigned char kName[] = "\6Source";

void make_source() {
    palette* p = add_palette(kName, Rect{0, 0, 1, 202}, kSectionSourcePalette, 0, 17, false);
    for (short i = 1; i <= 48; ++i) {
        palette_state* s = add_state(p, kName, Rect{0, 0, 40, 202}, i, 17);
        add_object(p, s, nullptr, kTypeHorizontalDivider, 1, Rect{36, 4, 38, 198}, nullptr, false, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        static ClassicPaletteServices quiet;
        quiet.error = +[](const char*) {};
        install_classic_palette_services(&quiet);
        set_palette_windows_enabled(false);
        install_score_card_palettes();
        return true;
    }();
    (void)ready;
    make_source();
    // Exactly the input's bytes, so that a read past them is seen.
    std::vector<char> bytes(data, data + size);
    if (!bytes.empty()) flip_resource(true, kInterfaceStateType, UInt32(bytes.size()), bytes.data());
    const bool used = load_interface_data(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    if (used != verify_PLOC(bytes.empty() ? nullptr : bytes.data(), bytes.size())) __builtin_trap();
    save_palette_state_info entry;
    Rect r;
    for (short n = -1; n < 20; ++n) {
        get_interface_palette_data(n, &entry);
        get_interface_palette_rect(n, &r);
    }
    bool shown = false;
    get_frame_stack_rect(&r);
    get_color_set_rect(&r, &shown);
    build_new_brush_controls_palette();
    RestoreDefaultPalettes();
    const std::vector<char> packed = pack_interface_data();
    if (!packed.empty() && !verify_PLOC(packed.data(), packed.size())) __builtin_trap();
    dispose_all_palettes();
    CScoreCardMgr::RemoveAll();
    interface_data().clear();
    return 0;
}
