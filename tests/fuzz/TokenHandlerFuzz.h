// The shared body of the token fuzz targets: a stream chunk of any bytes is read token by
// token, and each token is handed to the handler of its number (or to one chosen by its number
// when none has it) to be written as text and, when asked, described as script-list elements,
// as playback reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"

struct FuzzedHandler {
    short token;
    script_handler handler;
};

inline int fuzz_token_handlers(const uint8_t* data, size_t size, std::initializer_list<FuzzedHandler> handlers,
                               bool list_elements = false) {
    if (size > (1u << 16) || handlers.size() == 0) return 0;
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
    for (int n = 0; n < 4096; ++n) {
        token_header h{};
        if (session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
        const long start = get_session_offset(&c);
        script_handler handler = handlers.begin()[UInt16(h.token) % handlers.size()].handler;
        for (const auto& e : handlers)
            if (e.token == h.token) handler = e.handler;
        handler(kScriptTokenToText, &c, &h, nullptr, false);
        session_address(&c, start);
        if (list_elements) {
            handler(kScriptListElements, &c, &h, nullptr, false);
            session_address(&c, start);
        }
        if (!skip_token(&c, &h)) break;
    }
    std::fclose(ochan);
    ochan = nullptr;
    session_term(&c);
    return 0;
}
