// Hostile "variant" and "variant_body" input, as text and as tokens. The first byte chooses:
// even, the rest is a script line for the keyword's handler, its continuation lines following;
// odd, the rest is one token's data under a header of either token whose length comes from the
// input too, printed, listed and played. Nothing may read past the token or write a file from
// names that are not one safe name each.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/VariantScripts.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

std::string gHome;

bool set_up() {
    const char* home = std::getenv("HOME");
    gHome = home ? home : "/tmp";
    static BrushContentServices content{};
    content.base_folder = [](short) { return gHome; };
    content.brushes_folder_name = [] { return std::string("fuzz-brushes"); };
    install_brush_content_services(&content);
    clear_script_handlers();
    install_brush_controls();
    install_variant_scripts();
    return initialize_scripts() && init_parsing();
}

void play_token(const std::vector<UInt8>& token, short mode) {
    session_channel c{};
    c.buffer = NewHandle(Size(token.size()));
    if (!c.buffer) return;
    std::memcpy(*c.buffer, token.data(), token.size());
    c.cursor = *c.buffer;
    c.readable = c.room = c.capacity = SInt32(token.size());
    c.flags = kChannelLastChunk | kChannelHoldsChunk;
    c.next_id = 1;
    token_header h{};
    if (session_get_bytes(&c, reinterpret_cast<char*>(&h), 8, kElementHeader) == 0)
        if (script_handler handler = script_handler_for(&h)) handler(mode, &c, &h, nullptr, false);
    session_term(&c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size < 2 || size > 8192) return 0;
    aborted = false;
    if (!(data[0] & 1)) {
        std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        const size_t eol = text.find('\n');
        std::string first = (data[0] & 2 ? "variant_body " : "variant ") + text.substr(0, eol) + "\r";
        std::string rest = eol == std::string::npos ? std::string() : text.substr(eol + 1);
        std::FILE* f = fmemopen(rest.data(), rest.size() + 1, "r");
        init_scriptin_stream(f);
        session_channel* c = token_start(0, 1);
        char* p = first.data();
        char word[64];
        if (c && getid(&p, word, false))
            if (script_handler h = script_keyword_handler(word, nullptr)) h(kScriptTextToToken, c, nullptr, &p, false);
        clear_script_text_error();
        if (c) {
            token_end(c);
            session_free(c);
        }
        term_scriptin_stream();
        if (f) std::fclose(f);
        return 0;
    }
    if (size < 6) return 0;
    const short token = data[1] & 1 ? kVariantBodyToken : kVariantToken;
    const SInt32 length = SInt32(UInt32(data[2]) << 24 | UInt32(data[3]) << 16 | UInt32(data[4]) << 8 | data[5]);
    std::vector<UInt8> t = {UInt8(token >> 8), UInt8(token), 0, 0, UInt8(length >> 24), UInt8(length >> 16),
                            UInt8(length >> 8), UInt8(length)};
    t.insert(t.end(), data + 6, data + size);
    for (short mode : {kScriptTokenToText, kScriptListElements, kScriptPlay}) play_token(t, mode);
    return 0;
}
