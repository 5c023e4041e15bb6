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
#include <string>

#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"

struct FuzzedHandler {
    short token;
    script_handler handler;
};

// Reads a stream chunk of any bytes token by token, handing each header to `handle` with the
// channel placed at the token's data; the channel is placed there again after the handler ran.
template <typename Handle>
inline void fuzz_read_tokens(const uint8_t* data, size_t size, Handle&& handle) {
    session_channel c{};
    c.buffer = NewHandle(Size(size));
    if (!c.buffer) return;
    if (size) std::memcpy(*c.buffer, data, size);
    c.cursor = *c.buffer;
    c.readable = c.room = c.capacity = SInt32(size);
    c.flags = kChannelLastChunk | kChannelHoldsChunk;
    c.first_id = 0;
    c.next_id = 1;
    for (int n = 0; n < 4096; ++n) {
        token_header h{};
        if (session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
        const long start = get_session_offset(&c);
        handle(&c, &h, start);
        session_address(&c, start);
        if (!skip_token(&c, &h)) break;
    }
    session_term(&c);
}

// Each token goes to the handler of its number, or to one chosen by its number when none has
// it, to be written as text (into `ochan`, which the caller opened) and, when asked, described
// as script-list elements.
inline void fuzz_tokens_to_text(const uint8_t* data, size_t size, std::initializer_list<FuzzedHandler> handlers,
                                bool list_elements = false) {
    if (handlers.size() == 0) return;
    fuzz_read_tokens(data, size, [&](session_channel* c, token_header* h, long start) {
        script_handler handler = handlers.begin()[UInt16(h->token) % handlers.size()].handler;
        for (const auto& e : handlers)
            if (e.token == h->token) handler = e.handler;
        handler(kScriptTokenToText, c, h, nullptr, false);
        if (list_elements) {
            session_address(c, start);
            handler(kScriptListElements, c, h, nullptr, false);
        }
    });
}

// Script text of any bytes: its first line through `first`'s text reader, the lines after it
// as that line's continuation lines; the token made, if any, is read back token by token
// through `handle`, as fuzz_read_tokens does.
template <typename Handle>
inline void fuzz_text_to_tokens(const std::string& text, script_handler first, Handle&& handle) {
    std::string lines = text;
    for (char& ch : lines)
        if (ch == '\n') ch = '\r';
    const size_t eol = lines.find('\r');
    std::string line = lines.substr(0, eol) + "\r";
    std::string rest = eol == std::string::npos ? "" : lines.substr(eol + 1);
    rest.push_back('\0');
    std::FILE* stream = fmemopen(rest.data(), rest.size(), "r");
    init_scriptin_stream(stream);
    if (session_channel* rec = token_start(0, 1)) {
        char* cursor = line.data();
        if (first(kScriptTextToToken, rec, nullptr, &cursor, false)) {
            const SInt32 n = rec->capacity - rec->room;
            fuzz_read_tokens(reinterpret_cast<const uint8_t*>(*rec->buffer), size_t(n), handle);
        }
        clear_script_text_error();
        kill_all_sessions();
    }
    term_scriptin_stream();
    std::fclose(stream);
}

inline int fuzz_token_handlers(const uint8_t* data, size_t size, std::initializer_list<FuzzedHandler> handlers,
                               bool list_elements = false) {
    if (size > (1u << 16)) return 0;
    static char text[1 << 16];
    ochan = fmemopen(text, sizeof text, "w");
    fuzz_tokens_to_text(data, size, handlers, list_elements);
    std::fclose(ochan);
    ochan = nullptr;
    return 0;
}
