#include "scripts/text/ScriptTextOutput.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/MacMemory.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptTextInput.h"

namespace {
constexpr short kProgressTitles = 1;
constexpr short kExportTitle = 241;
}  // namespace

namespace {

double read_back(const char* text) {
    double v = 0;
    btod(text, long(std::strlen(text)), &v);
    return v;
}

// The first form of the value, from the fewest digits up, that `same` takes for what was
// written; the longest when none is (a value no text holds, such as NaN).
template <typename Same>
std::string shortest(const char* format, int most, double shown, Same same) {
    char text[64] = {0};
    for (int digits = 0; digits <= most; ++digits) {
        std::snprintf(text, sizeof text, format, digits, shown);
        if (same(read_back(text))) break;
    }
    return text;
}

// A float or a double as plain decimals where that reads back, else in the exponent form.
template <typename Same>
std::string real_form(int most, double shown, Same same) {
    const double size = std::fabs(shown);
    if (size == 0 || (size >= 1e-4 && size < 1e15)) {
        std::string text = shortest("%.*f", most, shown, same);
        if (same(read_back(text.c_str()))) return text;
    }
    return shortest("%.*g", most, shown, same);
}

}  // namespace

std::string decimal_text(double shown, SInt32 value, SInt32 (*read)(double)) {
    return shortest("%.*f", 7, shown, [&](double v) { return read(v) == value; });
}

std::string escaped_qstring(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (u < 32 || u == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string fixed_text(SInt32 value) {
    return decimal_text(double(value) / 65536.0, value, fixed_of_number);
}

std::string float_text(float value) {
    return real_form(9, double(value), [&](double v) { return float(v) == value; });
}

std::string double_text(double value) {
    return real_form(17, value, [&](double v) { return v == value; });
}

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
    // The callers close the file after: the output channel is given back as it was, so that no
    // later writer or closer finds a closed file in it.
    struct Channel {
        std::FILE* was = ochan;
        ~Channel() { ochan = was; }
    } restore;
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
    // Percentages, degrees and numbers are written whole, rounded to the nearest; the reader
    // takes decimals too, so a script written by hand keeps a value between them.
    switch (form) {
        case kSliderPercent:
            std::fprintf(ochan, "%s %d percent\n", keyword, int((v * 100 + 32768) >> 16));
            break;
        case kSliderDegrees: {
            // The 16.16 radian value times 180/pi, truncated, then rounded to whole degrees.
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
