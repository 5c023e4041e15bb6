// Hostile text tokens: a stream chunk of any bytes is read token by token, and each token is
// handed to the text command of its number (or to one chosen by its number when none has it) to
// be written as text and described as script-list elements, as playback reads it: a token of
// the wrong length, a range, count or number out of bounds is refused before anything past it
// is read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "editing/text/TextScripts.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    session_channel c{};
    c.buffer = NewHandle(Size(size));
    if (!c.buffer) return 0;
    if (size) std::memcpy(*c.buffer, data, size);
    c.cursor = *c.buffer;
    c.readable = c.room = c.capacity = SInt32(size);
    c.flags = kChannelLastChunk | kChannelHoldsChunk;
    c.first_id = 0;
    c.next_id = 1;
    static char text[1 << 16];
    ochan = fmemopen(text, sizeof text, "w");
    const struct {
        short token;
        script_handler handler;
    } handlers[] = {{kTextBackspaceToken, proc_text_backspace},
                    {kTypeCharacterToken, proc_type_character},
                    {kTextCreateToken, proc_text_create},
                    {kTextCharToken, proc_text_char},
                    {kTextDeleteToken, proc_text_delete},
                    {kTextToLayersToken, proc_text_to_layers},
                    {kTextToShapesToken, proc_text_to_shapes},
                    {kTextParameterChangeToken, proc_text_parameter_change},
                    {kTextCurveChangeToken, proc_text_curve_change},
                    {kTextCutToken, proc_text_cut},
                    {kTextPasteToken, proc_text_paste},
                    {kTextClearToken, proc_text_clear}};
    constexpr size_t kHandlers = sizeof handlers / sizeof handlers[0];
    for (int n = 0; n < 4096; ++n) {
        token_header h{};
        if (session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
        const long start = get_session_offset(&c);
        script_handler handler = handlers[UInt16(h.token) % kHandlers].handler;
        for (const auto& e : handlers)
            if (e.token == h.token) handler = e.handler;
        handler(kScriptTokenToText, &c, &h, nullptr, false);
        session_address(&c, start);
        handler(kScriptListElements, &c, &h, nullptr, false);
        session_address(&c, start);
        if (!skip_token(&c, &h)) break;
    }
    std::fclose(ochan);
    ochan = nullptr;
    session_term(&c);
    return 0;
}
