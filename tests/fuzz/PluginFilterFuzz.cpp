// Hostile filter script input and PostScript headers: the input's first third is read as a
// "plugin_filter" line with its "hex_data" lines after it and turned into a token, which is
// written back as text; the second third as a stream chunk of any bytes read token by token,
// written as text, described as script-list elements and played (no filter is installed, so a
// played token shows the stop alert); the last third as a file whose bounding box is read.
#include <cstdio>
#include <string>

#include "TokenHandlerFuzz.h"
#include "plugins/host/PluginRuns.h"
#include "scripts/text/ScriptTextInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static char text[1 << 17];
    ochan = fmemopen(text, sizeof text, "w");
    static const bool parsing = init_parsing();
    (void)parsing;
    run_services().stop_alert = [](short, const unsigned char*, const unsigned char*) {};
    const size_t third = size / 3;
    if (session_channel* rec = token_start(0, 1)) {
        const std::string input(reinterpret_cast<const char*>(data), third);
        const size_t end = input.find('\n');
        std::string line = input.substr(0, end);
        line.push_back('\0');
        std::string rest = end == std::string::npos ? std::string() : input.substr(end + 1);
        std::FILE* continuation = fmemopen(rest.data(), rest.size() + 1, "r");
        init_scriptin_stream(continuation);
        char* cursor = line.data();
        if (proc_plugin(kScriptTextToToken, rec, nullptr, &cursor, false)) {
            const SInt32 n = rec->capacity - rec->room;
            fuzz_read_tokens(reinterpret_cast<const uint8_t*>(*rec->buffer), size_t(n),
                             [](session_channel* c, token_header* h, long) {
                                 proc_plugin(kScriptTokenToText, c, h, nullptr, false);
                             });
        }
        term_scriptin_stream();
        if (continuation) std::fclose(continuation);
        kill_all_sessions();
    }
    fuzz_read_tokens(data + third, third, [](session_channel* c, token_header* h, long start) {
        proc_plugin(kScriptTokenToText, c, h, nullptr, false);
        session_address(c, start);
        proc_plugin(kScriptListElements, c, h, nullptr, false);
        session_address(c, start);
        proc_plugin(kScriptPlay, c, h, nullptr, false);
    });
    std::fclose(ochan);
    ochan = nullptr;
    std::string file(reinterpret_cast<const char*>(data + 2 * third), size - 2 * third);
    if (std::FILE* stream = fmemopen(file.data(), file.size() + 1, "rb")) {
        Fixed box[4];
        bounding_box_of_stream(stream, box);
        std::fclose(stream);
    }
    return 0;
}
