// One token's bytes handed to a script handler as playback hands a token read from a stream.
#pragma once

#include <cstring>
#include <vector>

#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"

// The bytes of one token (its header and data) handed to the handler in `mode` on a channel of
// their own; false when no header can be read or the handler refuses the token.
inline bool run_token_bytes(script_handler handler, const std::vector<UInt8>& bytes, short mode) {
    session_channel c{};
    c.buffer = NewHandle(Size(bytes.size()));
    if (!c.buffer) return false;
    std::memcpy(*c.buffer, bytes.data(), bytes.size());
    c.cursor = *c.buffer;
    c.readable = c.room = c.capacity = SInt32(bytes.size());
    c.flags = kChannelLastChunk | kChannelHoldsChunk;
    c.next_id = 1;
    token_header h{};
    const bool ok = session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) == 0 &&
                    handler(mode, &c, &h, nullptr, false);
    session_term(&c);
    return ok;
}
