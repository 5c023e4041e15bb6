// Hostile liquid-ink script input: the first half of the input is read as the text of a
// "liquid_ink_options" or "create_new_liquid_ink_layer" line and turned into tokens, the rest as
// a stream chunk of any bytes read token by token and written back as text: a token's length is
// checked before its values are read, and values out of range never get through.
#include <string>

#include "TokenHandlerFuzz.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

void tokens_to_text(const uint8_t* data, size_t size, script_handler handler) {
    fuzz_read_tokens(data, size, [&](session_channel* c, token_header* h, long) {
        handler(kScriptTokenToText, c, h, nullptr, false);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static char text[1 << 16];
    ochan = fmemopen(text, sizeof text, "w");
    const script_handler handlers[2] = {proc_liquid_ink_options, proc_create_new_liquid_ink_layer};
    const size_t half = size / 2;
    // A line of text into a recording channel of its own, then written back.
    if (session_channel* rec = token_start(0, 1)) {
        std::string line(reinterpret_cast<const char*>(data), half);
        line.push_back('\0');
        char* cursor = line.data();
        const script_handler h = handlers[half % 2];
        if (h(kScriptTextToToken, rec, nullptr, &cursor, false)) {
            const SInt32 n = rec->capacity - rec->room;
            tokens_to_text(reinterpret_cast<const uint8_t*>(*rec->buffer), size_t(n), h);
        }
        kill_all_sessions();
    }
    tokens_to_text(data + half, size - half, handlers[size % 2]);
    std::fclose(ochan);
    ochan = nullptr;
    return 0;
}
