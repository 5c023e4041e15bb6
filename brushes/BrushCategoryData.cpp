/*
 * Writes and reads the small XML file that holds a category's current variant. Reading is driven
 * by expat: open_category_data_from_XML feeds it blocks, and the handlers category_start and
 * category_end collect the value in a TCategoryParserState that lives on the reader's stack. The
 * caller's buffer is filled only after the whole file has parsed, so a value found ahead of a
 * syntax error is not delivered.
 */
#include "brushes/BrushCategoryData.h"

#include <expat.h>

#include <cstring>

#include "brushes/BrushFileServices.h"
#include "brushes/BrushTextRoutines.h"
#include "brushes/BrushXMLDepth.h"
#include "core/files/KVFile.h"
#include "platform/core/UTF8.h"

namespace {

const char kRootElement[] = "lumivar-brush-category-data";
const char kStatusElement[] = "status-parameters";
const char kCurrentVariant[] = "current-variant";
const unsigned long kReadBlockSize = 1024;

enum : short { kNoVariantFound = 2, kVariantTooLong = 3 };

// Asks the parser for the line, column and expat error, so it must be called before the parser is
// freed. Code 0 is passed for a parse failure.
void error(XML_Parser parser, short code) {
    auto* state = static_cast<TCategoryParserState*>(XML_GetUserData(parser));
    show_brush_file_error(kCategoryDataErrorList, code, state ? state->name : "",
                          XML_GetCurrentLineNumber(parser), XML_GetCurrentColumnNumber(parser),
                          int(XML_GetErrorCode(parser)));
}

}  // namespace

void save_category_data_to_XML(FILE* out, ConstStr255Param value) {
    char text[256];
    std::fprintf(out, "<?xml version=\"1.0\"?>\n");
    std::fprintf(out, "<!-- Lumivar 9 Brush Category Data -->\n");
    std::fprintf(out, "<%s>\n", kRootElement);
    std::fprintf(out, "\t<%s\n", kStatusElement);
    std::fprintf(out, "\t\t%s=\"%s\">\n", kCurrentVariant, format_pascal_string(value, text));
    std::fprintf(out, "\t</%s>\n", kStatusElement);
    std::fprintf(out, "</%s>\n", kRootElement);
}

// A size that cannot be read counts as 0, which makes the read loop's first pass its last.
void set_up_file_read(TKVFile* file, unsigned long& position, unsigned long& size) {
    position = 0;
    size = 0;
    if (file && file->GetSize(size) != kKVNoErr) size = 0;
}

void category_start(void* user_data, const char* element, const char** attributes) {
    auto* state = static_cast<TCategoryParserState*>(user_data);
    if (!state) return;
    // The depth is updated before any test, because category_end runs for ignored elements too and
    // the two must balance.
    const SInt16 depth = enter_brush_element(state->depth, state->in_root, element, kRootElement);
    if (depth != 1 || !state->in_root || std::strcmp(element, kStatusElement) != 0 ||
        !attributes[0] || std::strcmp(attributes[0], kCurrentVariant) != 0)
        return;
    // Only the first attribute counts, as the writer puts it there.
    const size_t n = std::strlen(attributes[1]);
    // A Pascal string's length is one byte, so 255 is the limit. A value already found is kept,
    // and a later one that fits clears the too-long mark.
    if (n > 255) {
        state->too_long = true;
        return;
    }
    state->value[0] = UInt8(n);
    std::memcpy(state->value + 1, attributes[1], n);
    state->found = true;
    state->too_long = false;
}

void category_end(void* user_data, const char*) {
    auto* state = static_cast<TCategoryParserState*>(user_data);
    if (state) leave_brush_element(state->depth, state->in_root);
}

bool open_category_data_from_XML(TKVFile* file, StringPtr out, const char* name) {
    TCategoryParserState state{};
    const char* text = name ? name : "";
    const size_t n = std::strlen(text);
    // Cuts a long name to at most 255 bytes at a UTF-8 character boundary; the zeroed state
    // supplies the closing null byte.
    const size_t kept =
        n < sizeof state.name
            ? n
            : UTF8BoundaryAtOrBelow(reinterpret_cast<const UInt8*>(text), n, sizeof state.name - 1);
    std::memcpy(state.name, text, kept);
    const auto& services = brush_file_services();
    XML_Parser parser = XML_ParserCreate(nullptr);
    unsigned long position, size;
    set_up_file_read(file, position, size);
    if (!parser) return false;
    if (!services.get_XML_buffer) {
        XML_ParserFree(parser);
        return false;
    }
    XML_SetElementHandler(parser, category_start, category_end);
    XML_SetUserData(parser, &state);
    bool parsed = true;
    for (;;) {
        // With full blocks, a 2,500-byte file takes three passes, ending at 1,024, 2,048 and
        // 2,500. Expat must be told which is the last so that it reports elements left open.
        const unsigned long before = position;
        unsigned long count = 0;
        services.get_XML_buffer(parser, file, nullptr, kReadBlockSize, position, count, size);
        // A read that delivers nothing before the end would never reach it.
        const bool final = position >= size || position == before;
        if (XML_ParseBuffer(parser, int(count), final) == XML_STATUS_ERROR) {
            error(parser, 0);
            parsed = false;
            break;
        }
        if (final) break;
    }
    bool ok = false;
    if (parsed) {
        if (state.found) {
            // Copies the length byte and the text only, so out needs room for up to 256 bytes.
            std::memcpy(out, state.value, size_t(state.value[0]) + 1);
            ok = true;
        } else {
            error(parser, state.too_long ? kVariantTooLong : kNoVariantFound);
        }
    }
    XML_ParserFree(parser);
    return ok;
}
