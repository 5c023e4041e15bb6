// Hostile brush-control tokens: the input is read as parameter-change tokens (a parameter number,
// then a 16.16 or 16-bit value of any bits) and each is played through the handler that
// registered its number, as a script plays it; between tokens a slider's drag and release run
// with the control value the token left, and at the end every control is refreshed for the
// brush, the readouts and queries that read the values are run and the dab preview is drawn in
// each of its three modes. Values stay unclamped, as scripts give them; nothing may crash, overflow or
// write outside the preview.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/controls/MediaControls.h"
#include "brushes/controls/ResetInterface.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"

namespace {

constexpr short kRows = 48, kColumns = 48;
std::vector<UInt32> gPreview(size_t(kRows) * kColumns + 1, 0);

bool set_up() {
    // The engine reads the program's brush, as at start-up.
    glbLumivar.bdef = &bdef;
    BrushControlHooks hooks;
    hooks.picture_pixels = [](char**, short* rows, short* columns) {
        *rows = kRows;
        *columns = kColumns;
        return gPreview.data();
    };
    hooks.zoom = [] { return Fixed(0x20000); };
    install_brush_control_hooks(&hooks);
    BrushInstallHooks install;
    install.build_brush = [](const std::vector<UInt8>&, bool) { return short(0); };
    install_brush_install_hooks(&install);
    clear_script_handlers();
    install_brush_controls();
    return initialize_scripts();
}

// One sentinel past the picture: the preview must leave it alone.
constexpr UInt32 kSentinel = 0xA5A5A5A5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size > 4096) return 0;
    bdef = BrushDefinition();
    bdef.radius = 10;
    bdef.min_radius_fraction = 0.2f;
    static const char* const kDragged[] = {"boost",        "damping",       "feature_size", "ncubicintermediates",
                                           "height_min",   "post_diffuse",  "resat_taper",  "mouse_bearing",
                                           "impasto_depth", "fringe"};
    for (size_t at = 0; at + 5 <= size;) {
        const short parameter = short(data[at] % kParameterCount);
        bool isLong = false;
        script_handler handler = script_parameter_handler(parameter, &isLong);
        const size_t bytes = isLong ? 4 : 2;
        if (at + 1 + bytes > size) break;
        std::vector<UInt8> token = {0, UInt8(isLong ? 5 : 6), 0, UInt8(parameter), 0, 0, 0, UInt8(8 + bytes)};
        token.insert(token.end(), data + at + 1, data + at + 1 + bytes);
        at += 1 + bytes;
        if (!handler || is_stand_in_script_handler(handler)) continue;
        session_channel c{};
        c.buffer = NewHandle(Size(token.size()));
        if (!c.buffer) return 0;
        std::memcpy(*c.buffer, token.data(), token.size());
        c.cursor = *c.buffer;
        c.readable = c.room = c.capacity = SInt32(token.size());
        c.flags = kChannelLastChunk | kChannelHoldsChunk;
        c.next_id = 1;
        token_header h{};
        if (session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) == 0)
            handler(kScriptPlay, &c, &h, nullptr, false);
        session_term(&c);
        const char* stem = kDragged[parameter % 10];
        drag_brush_control(stem);
        release_brush_control(stem);
        size_changeproc();
        opacity_changeproc();
        grain_changeproc();
    }
    change_radius(true);
    GetRadiusValue();
    update_brush_globals();
    // What reads the played values as counts, indices and sizes: the refresh of every control,
    // the readouts and the queries of effects.
    reset_interface();
    unsigned char readout[256];
    resat_taper_report_proc(global_resat_taper, readout, false);
    get_brush_area();
    draw_to_valueproc();
    depth_method_valueproc();
    get_liquid_ink_type_value();
    gPreview[size_t(kRows) * kColumns] = kSentinel;
    for (int mode = 0; mode < 3; ++mode) {
        brush_preview_hit(nullptr, nullptr);
        compute_brush_preview(nullptr, nullptr, 2, nullptr);
    }
    if (gPreview[size_t(kRows) * kColumns] != kSentinel) __builtin_trap();
    return 0;
}
