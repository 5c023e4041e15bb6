// Hostile wind-direction script input: the first half of the input is the text after the
// "wind_direction" keyword, turned into a token and played; the rest a stream chunk of any bytes
// read token by token, each printed, played and listed as the wind-direction token. A played
// angle is stored as it comes (any float bits: huge, negative, not a number); the readout and
// the dial's picture must take it without undefined conversions or drawing outside the picture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TokenHandlerFuzz.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/WindDirection.h"
#include "brushes/library/CurrentBrush.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

constexpr short kSide = 33;
std::vector<UInt32> gDial(size_t(kSide) * kSide + 1, 0);
constexpr UInt32 kSentinel = 0xA5A5A5A5;

bool set_up() {
    static BrushControlHooks hooks;
    hooks.update_text = [](short, const unsigned char* text, bool) {
        if (text[0] > 255) __builtin_trap();
    };
    install_brush_control_hooks(&hooks);
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    return the_scan_converter != nullptr;
}

void show() {
    wind_direction_update_proc(false);
    gDial[size_t(kSide) * kSide] = kSentinel;
    wind_direction_draw(gDial.data(), kSide, kSide);
    if (gDial[size_t(kSide) * kSide] != kSentinel) __builtin_trap();
}

void play_stream(const uint8_t* data, size_t size) {
    fuzz_read_tokens(data, size, [](session_channel* c, token_header* h, long start) {
        for (short mode : {kScriptTokenToText, kScriptPlay, kScriptListElements}) {
            session_address(c, start);
            proc_wind_direction_change(mode, c, h, nullptr, false);
            show();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size > 4096) return 0;
    static char text[1 << 14];
    ochan = fmemopen(text, sizeof text, "w");
    bdef = BrushDefinition();
    const size_t half = size / 2;
    if (session_channel* rec = token_start(0, 1)) {
        std::string line(reinterpret_cast<const char*>(data), half);
        line.push_back('\0');
        char* cursor = line.data();
        if (proc_wind_direction_change(kScriptTextToToken, rec, nullptr, &cursor, false)) {
            const SInt32 n = rec->capacity - rec->room;
            std::vector<UInt8> bytes(reinterpret_cast<const UInt8*>(*rec->buffer),
                                     reinterpret_cast<const UInt8*>(*rec->buffer) + n);
            play_stream(bytes.data(), bytes.size());
            // A direction read from text stays within a turn.
            if (!(bdef.diffuse_direction >= 0.0f && bdef.diffuse_direction <= kWindFullTurn)) __builtin_trap();
        }
        kill_all_sessions();
    }
    play_stream(data + half, size - half);
    std::fclose(ochan);
    ochan = nullptr;
    return 0;
}
