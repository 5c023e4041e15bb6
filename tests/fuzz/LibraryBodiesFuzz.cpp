// Hostile bodies of library items inside scripts: patterns, nozzles and image portfolio items.
// The first byte chooses the form. Even: the rest is a stream of tokens, each written as text,
// described as script-list elements and played (no library is open, so a body that passes its
// checks finds nowhere to go). Odd: the rest is script text, read into tokens and written back.
// No size, count or name length read may reach past the token or the text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "TokenHandlerFuzz.h"
#include "materials/PatternBodies.h"
#include "materials/PortfolioScripts.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        static const script_handler handlers[] = {proc_pattern_body, proc_nozzle_body, proc_floater_body};
        add_script_handlers(handlers, 3);
        return initialize_scripts() && init_parsing();
    }();
    if (!ready || size == 0 || size > (1u << 16)) return 0;
    const bool text = data[0] & 1;
    ++data;
    --size;
    if (!text) {
        static char out[1 << 16];
        ochan = fmemopen(out, sizeof out, "w");
        const std::initializer_list<FuzzedHandler> handlers = {
            {kPatternBodyToken, proc_pattern_body}, {kNozzleBodyToken, proc_nozzle_body}, {kFloaterBodyToken, proc_floater_body}};
        fuzz_tokens_to_text(data, size, handlers, true);
        fuzz_read_tokens(data, size, [&](session_channel* c, token_header* h, long) {
            script_handler handler = handlers.begin()[UInt16(h->token) % handlers.size()].handler;
            for (const auto& e : handlers)
                if (e.token == h->token) handler = e.handler;
            handler(kScriptPlay, c, h, nullptr, false);
        });
        std::fclose(ochan);
        ochan = nullptr;
        return 0;
    }
    const std::string path = FuzzFolder() + "/bodies.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    session_channel* c = token_start(0, 1);
    if (!c) return 0;
    text_file_to_session(c, path.c_str());
    const long written = c->capacity - c->room;
    if (written > 0 && written < (1L << 20)) {
        static char out[1 << 16];
        ochan = fmemopen(out, sizeof out, "w");
        fuzz_tokens_to_text(reinterpret_cast<const uint8_t*>(*c->buffer), size_t(written),
                            {{kPatternBodyToken, proc_pattern_body}, {kNozzleBodyToken, proc_nozzle_body},
                             {kFloaterBodyToken, proc_floater_body}});
        std::fclose(ochan);
        ochan = nullptr;
    }
    kill_all_sessions();
    unlink(path.c_str());
    return 0;
}
