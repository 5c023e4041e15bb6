#include "scripts/text/ScriptTextOutput.h"

#include <cstdint>

#include "platform/core/MacMemory.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {
constexpr short kProgressTitles = 1;
constexpr short kExportTitle = 241;
}  // namespace

unsigned short text_progress(long position, long size) {
    if (size <= 0 || position <= 0) return 0;
    const double v = double(position) * (65535.0 / double(size));
    return static_cast<unsigned short>(v > 65535.0 ? 65535.0 : v);
}

long get_session_size(short script, short use) {
    const bool is_script = use == 1 || use == 3;
    if (is_script && session_storage_type == 1) {
        scr_file* f = GetSessionScriptFile();
        return f ? long(get_script_size(f, script)) : 0;
    }
    const short file = is_script ? GetSessionRsrcid() : GetBrushLooksRsrcid();
    long size = 0;
    OSType type = is_script ? 'RECS' : 'BLKS';
    for (int id = script; id <= 32767; ++id) {
        Handle h = load_stream_chunk(file, type, short(id), nullptr);
        if (!h) break;
        size += long(GetHandleSize(h));
        DisposeHandle(h);
        type = is_script ? 'RECC' : 'BLKC';
    }
    return size;
}

void session_to_text_file(short script, short use, std::FILE* file, bool) {
    ochan = file;
    const long size = get_session_size(script, use);
    unsigned char name[256];
    session_channel* c = session_init(session_storage_type, script, use, name);
    if (!c) return;
    const ScriptServices& s = script_services();
    if (s.wk_start) {
        unsigned char title[256] = {0};
        if (s.get_index_string) s.get_index_string(title, kProgressTitles, kExportTitle);
        s.wk_start(title);
    }
    for (;;) {
        token_header h{};
        if (session_get_bytes(c, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
        if (s.wk_fraction) s.wk_fraction(text_progress(get_session_offset(c), size), false);
        script_handler handler = script_handler_for(&h);
        if (!handler || !handler(kScriptTokenToText, c, &h, nullptr, false)) break;
    }
    session_term(c);
    session_free(c);
    if (s.wk_done) s.wk_done();
}

void output_popup(const char* keyword, short value) {
    if (ochan) std::fprintf(ochan, "%s %d\n", keyword, int(value));
}

void output_check_box(const char* keyword, short value) {
    if (ochan) std::fprintf(ochan, value ? "%s checked\n" : "%s unchecked\n", keyword);
}

void output_slider_change(const char* keyword, long value, short form) {
    if (!ochan) return;
    const int64_t v = SInt32(value);
    switch (form) {
        case kSliderPercent:
            std::fprintf(ochan, "%s %d percent\n", keyword, int((v * 100 + 32768) >> 16));
            break;
        case kSliderDegrees: {
            const int64_t d = v * 3754925 / 65536;
            std::fprintf(ochan, "%s %d degrees\n", keyword, int((d + 32768) >> 16));
            break;
        }
        case kSliderDecimal:
            std::fprintf(ochan, "%s %10.5f\n", keyword, double(v) / 65536.0);
            break;
        case kSliderWholeNumber:
            std::fprintf(ochan, "%s %d\n", keyword, int((v + 32768) >> 16));
            break;
        default:
            break;
    }
}
