/*
 * Holds the one process-wide table of services and uses it to show a brush reading error. The
 * alert path runs from Pascal strings to a C format, through format_brush_error_place, and back to
 * a Pascal string. Installation has to come before the first error, because a table lacking one of
 * the three alert entries makes the display return silently.
 */
#include "brushes/BrushFileServices.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/PascalStrings.h"

namespace {
BrushFileServices gServices{};
}  // namespace

void install_brush_file_services(const BrushFileServices* services) {
    gServices = services ? *services : BrushFileServices{};
}

const BrushFileServices& brush_file_services() { return gServices; }

// The format text comes from a resource file; it is never handed to printf.
void format_brush_error_place(const char* format, const char* name, unsigned long line,
                              unsigned long column, char* out, size_t capacity) {
    std::string text;
    int numbers = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        const char* q = p + 1;
        if (*q == '%') {
            text += '%';
            p = q;
            continue;
        }
        if (*q == 's') {
            text += name;
            p = q;
            continue;
        }
        // For "%lx" or a third number the branch below is skipped; only the percent sign is added
        // and p stays on it, so the loop copies the characters after it as ordinary text.
        if (*q == 'l') ++q;
        if ((*q == 'd' || *q == 'u') && numbers < 2) {
            text += std::to_string(numbers++ == 0 ? line : column);
            p = q;
            continue;
        }
        text += *p;
    }
    // Tested first because capacity - 1 would wrap round to a huge size for 0.
    if (capacity == 0) return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

void show_brush_file_error(short list, short code, const char* name, unsigned long line,
                           unsigned long column, int parser_error) {
    if (!gServices.get_index_string || !gServices.param_text || !gServices.stop_alrt) return;
    Str255 format, message, place;
    gServices.get_index_string(format, list, 1);
    if (code == 0)
        gServices.get_index_string(message, kXMLParserErrorList, short(parser_error));
    else
        gServices.get_index_string(message, list, code);
    char cFormat[256], cPlace[256];
    p2cstrcpy(cFormat, format);
    format_brush_error_place(cFormat, name ? name : "", line, column, cPlace, sizeof cPlace);
    CopyCStringToPascal(cPlace, place);
    static const unsigned char kEmpty[1] = {0};
    gServices.param_text(place, message, kEmpty, kEmpty);
    gServices.stop_alrt(kBrushFileErrorAlert);
}
