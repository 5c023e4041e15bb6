// Hostile weave script input: after a selector byte, the text up to a zero byte is read as a
// weave draft, fibre slider, fibre switch, colour command, weave change or weave body line
// (with its continuation lines) and made a token; the bytes after it are a stream chunk read
// token by token. Every token is written as text, listed and played on a current weave (a
// change is not played: with no library open it would only ask about the missing weave; a body
// finds no library to go to): no read passes a token's end, a played tie-up holds only 0 and 1,
// and the fibre values stay within their sliders' ranges.
#include <cstdlib>
#include <string>

#include "TokenHandlerFuzz.h"
#include "materials/WeaveBodies.h"
#include "materials/WeaveScripts.h"
#include "materials/Weaving.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

constexpr int kCount = 10;
const FuzzedHandler kHandlers[kCount] = {
    {kWeavingDraftToken, proc_weaving_draft},     {kFiberHScaleParameter, proc_fiber_h_scale},
    {kFiberVScaleParameter, proc_fiber_v_scale},  {kFiberHThickParameter, proc_fiber_h_thick},
    {kFiberVThickParameter, proc_fiber_v_thick},  {kFiberTypeParameter, proc_fiber_type},
    {kWeavingPutColorParameter, proc_weaving_put_color}, {kWeavingGetColorParameter, proc_weaving_get_color},
    {kWeavingToken, proc_weaving_change},         {kWeaveBodyToken, proc_weave_body}};

// Parameter tokens carry the parameter's number in the header's flags field.
script_handler handler_of(const token_header* h) {
    const short number = h->token == 5 || h->token == 6 ? h->flags : h->token;
    for (const FuzzedHandler& e : kHandlers)
        if (e.token == number) return e.handler;
    return kHandlers[UInt16(number) % kCount].handler;
}

void handle(session_channel* c, token_header* h, long start) {
    script_handler handler = handler_of(h);
    handler(kScriptTokenToText, c, h, nullptr, false);
    session_address(c, start);
    handler(kScriptListElements, c, h, nullptr, false);
    if (handler == proc_weaving_change) return;
    session_address(c, start);
    handler(kScriptPlay, c, h, nullptr, false);
}

void check() {
    if (global_fiber_h_scale < 0x10000 || global_fiber_h_scale > 20 * 0x10000) std::abort();
    if (global_fiber_v_scale < 0x10000 || global_fiber_v_scale > 20 * 0x10000) std::abort();
    if (h_ratio < 0 || h_ratio > 0x10000 || v_ratio < 0 || v_ratio > 0x10000) std::abort();
    const weaving* w = global_weaving;
    if (!w) std::abort();
    for (const auto& row : w->tieup)
        for (UInt8 cell : row)
            if (cell > 1) std::abort();
    if (w->warp_thickness < 1 || w->warp_gap < 0 || w->weft_thickness < 1 || w->weft_gap < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    static const bool ready = init_parsing();
    if (!ready) return 0;
    set_global_weaving(new_weaving());
    static char text[1 << 16];
    ochan = fmemopen(text, sizeof text, "w");

    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t zero = input.find('\0');
    fuzz_text_to_tokens(input.substr(0, zero), kHandlers[data[0] % kCount].handler, handle);
    check();
    if (zero != std::string::npos)
        fuzz_read_tokens(reinterpret_cast<const uint8_t*>(input.data()) + zero + 1, input.size() - zero - 1, handle);
    check();
    set_global_weaving(nullptr);
    std::fclose(ochan);
    ochan = nullptr;
    return 0;
}
