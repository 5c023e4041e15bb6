// A hostile saved palette layout, as a settings file brought in from elsewhere may hold it: the
// stored bytes are turned as the Resource Manager turns a layout, then applied over section
// palettes built from the defaults (windowless). A record whose length does not hold the
// entries it counts is refused and changes nothing; nothing is read outside the record, and the
// start-up record is the one left afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/resources/ResourceFlippers.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteLayouts.h"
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
    load_interface_data(nullptr, 0);
    build_new_brush_controls_palette();
    const std::vector<char> startup = interface_data();
    // Exactly the input's bytes, so that a read past them is seen.
    std::vector<char> bytes(data, data + size);
    if (!bytes.empty()) flip_resource(true, kPaletteLayoutType, UInt32(bytes.size()), bytes.data());
    const char* record = bytes.empty() ? nullptr : bytes.data();
    const bool applied = apply_palette_layout_record(record, bytes.size());
    if (applied != (record && verify_PLOC(record, bytes.size()))) __builtin_trap();
    if (interface_data() != startup) __builtin_trap();
    const std::vector<char> packed = pack_interface_data();
    if (!packed.empty() && !verify_PLOC(packed.data(), packed.size())) __builtin_trap();
    dispose_all_palettes();
    CScoreCardMgr::RemoveAll();
    interface_data().clear();
    return 0;
}
