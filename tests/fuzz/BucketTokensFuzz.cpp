// Hostile paint-bucket and magic wand tokens: a stream chunk of any bytes is read token by token, and each
// token is handed to the bucket's handler of its number to be written as text, as a script
// listing reads them: a token of another length than its command's is refused before anything
// past it is read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "tools/fill/BucketScripts.h"
#include "tools/wand/MagicWand.h"

using namespace Vexlo::Lumivar::Tools;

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
    const script_handler handlers[] = {
        proc_paintbucket_option,         proc_paintbucket_down,
        proc_seed_fill_data,             proc_limit_rect,
        proc_lumivar3_paintbucket_options, proc_lumivar3_paintbucket_down,
        proc_lumivar5_paintbucket_options, proc_threshold_slider,
        proc_magic_wand_down,            proc_magic_wand_options};
    for (int n = 0; n < 4096; ++n) {
        token_header h{};
        if (session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
        const long start = get_session_offset(&c);
        handlers[UInt16(h.token) % (sizeof handlers / sizeof handlers[0])](kScriptTokenToText, &c, &h,
                                                                           nullptr, false);
        session_address(&c, start);
        if (!skip_token(&c, &h)) break;
    }
    std::fclose(ochan);
    ochan = nullptr;
    session_term(&c);
    return 0;
}
