// Writing a token's header and elements to one channel, or to every recording channel when
// none is given.
#pragma once

#include <cstring>

#include "scripts/tokens/ScriptTokens.h"

struct token_writer {
    session_channel* channel;
    void put(const void* v, short count, short type) const {
        if (channel)
            token_put_inner(channel, static_cast<const char*>(v), count, type);
        else
            token_put(static_cast<const char*>(v), count, type);
    }
    void header(short token, SInt32 length) const {
        const token_header h{token, 0, length};
        put(&h, sizeof h, kElementHeader);
    }
    void s16(SInt16 v) const { put(&v, 2, kElementShorts); }
    void s32(SInt32 v) const { put(&v, 4, kElementLongs); }
    void real(double v) const { put(&v, sizeof v, kElementExtended); }
    // A Pascal string padded to an even size.
    void pstring(const unsigned char* s) const {
        unsigned char copy[257];
        std::memcpy(copy, s, size_t(s[0]) + 1);
        const short n = short((s[0] + 2) & ~1);
        copy[s[0] + 1] = 0;
        put(copy, n, kElementBytes);
    }
};
