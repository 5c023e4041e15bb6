// The table of every recorded operation, and the stand-in handlers of the operations whose
// subsystems install no handler of their own.
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptHandlerRows.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"

// The .def file is expanded through two macros into one row per operation, in the order in which
// initialize_scripts registers them. A parameter row gets no requirements, no kind flags, the
// plain flag -1 and no second keyword; #handler turns the handler's name into text.
const script_table_row kScriptTableRows[] = {
#define SCRIPT_TOKEN(number, handler, requirements, kind, keyword, flag, keyword2, flag2) \
    {number, false, false, requirements, kind, keyword, flag, keyword2, flag2, #handler},
#define SCRIPT_PARAMETER(number, handler, is_long, keyword) \
    {number, true, is_long, 0, 0, keyword, -1, nullptr, -1, #handler},
#include "scripts/registry/ScriptHandlerTable.def"
#undef SCRIPT_TOKEN
#undef SCRIPT_PARAMETER
};
const int kScriptTableRowCount = int(sizeof kScriptTableRows / sizeof kScriptTableRows[0]);

namespace {

// Text data of a stand-in token: at most this many bytes, 32 to a "hex_data" line.
constexpr SInt32 kMaxTextData = 65536;
constexpr int kHexPerLine = 32;
constexpr short kDataLabel = 449;  // "Data" of the script-list labels

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// The kind is read from the handler's name in the table, so renaming a handler there can change
// how its parameter is read, written and listed.
bool is_check_box(const script_table_row& r) {
    return contains(r.handler, "check_box") || contains(r.handler, "checkbox");
}

// The keyword a token was recorded with: of two, the one whose flag matches the header's.
const char* keyword_of(const script_table_row& r, const token_header* h) {
    // Only bit 0 of the header's flags counts: with a flag2 of 1, flags of 1 or 3 give keyword2. A
    // row without keywords yields an empty text, so the callers' %s never gets null.
    if (r.keyword2 && r.flag2 == (h->flags & 1)) return r.keyword2;
    return r.keyword ? r.keyword : "";
}

// The width is decided first, so a 32-bit parameter takes the decimal slider form whatever its
// name. parameter_token_to_text decides in the same order, which keeps both directions in one
// form.
bool parameter_text_to_token(const script_table_row& r, session_channel* c, char** text) {
    if (r.is_long) return input_long_parameter(c, *text, r.number, kSliderDecimal);
    if (is_check_box(r)) return input_checkbox(c, *text, r.number);
    return input_short_parameter(c, *text, r.number);
}

bool parameter_token_to_text(const script_table_row& r, session_channel* c) {
    if (r.is_long) {
        SInt32 v = 0;
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFixed)) return false;
        output_slider_change(r.keyword, v, kSliderDecimal);
        return true;
    }
    short v = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
    if (is_check_box(r))
        output_check_box(r.keyword, v);
    else
        output_popup(r.keyword, v);
    return true;
}

// The offset is taken before the value is skipped, so the element points at the value itself.
void parameter_elements(const script_table_row& r, session_channel* c) {
    const long at = get_session_offset(c);
    if (r.is_long) {
        add_sl_slider_fixed(r.number, at, -0x7FFFFFFF, 0x7FFFFFFF, 1, kSliderDecimal);
        session_get_bytes(c, nullptr, 4, kElementBytes);
    } else {
        if (is_check_box(r))
            add_sl_check_box(r.number, at);
        else
            add_sl_short(r.number, at, -32768, 32767);
        session_get_bytes(c, nullptr, 2, kElementBytes);
    }
}

// keyword [data N] on one line, then the N bytes in "hex_data" lines.
bool token_text_to_token(const script_table_row& r, session_channel* c, char** text,
                         bool alternate) {
    // Stays 0 when the line has no "data", and the token is then a header alone.
    long size = 0;
    if (kw_optional(text, "data")) {
        if (!kw_long(text, nullptr, &size, 0, kMaxTextData)) return false;
        // Odd counts are refused: 6 passes, 7 sets kTextBadValue.
        if (size & 1) {
            set_script_text_error(kTextBadValue);
            return false;
        }
    } else if (err_abort) {
        return false;
    }
    if (!assure_eol(text)) return false;
    std::vector<char> data;
    data.reserve(size_t(size));
    char line[258];
    // Counts bytes and not lines, so a line need not hold exactly kHexPerLine of them. Digits
    // beyond the announced size stay unread and make assure_eol fail, which is reported as
    // kTextBadHexData.
    while (SInt32(data.size()) < size) {
        char* p = nullptr;
        if (!continuation_line(&p, line, "hex_data")) return false;
        unsigned char byte;
        while (SInt32(data.size()) < size && gethexbyte(&p, &byte)) data.push_back(char(byte));
        if (!assure_eol(&p)) {
            set_script_text_error(kTextBadHexData);
            return false;
        }
    }
    const bool flagged = r.keyword2 ? alternate : false;
    // Built only after all the text has been read, so a bad line leaves no partial token in the
    // channel. The length counts the 8 header bytes: 6 bytes of data give 14.
    const token_header h{r.number, SInt16(flagged ? 1 : 0), SInt32(8 + size)};
    token_put_inner(c, reinterpret_cast<const char*>(&h), 8, kElementHeader);
    // token_put_inner is given its count as a short, so the data goes in pieces: 65536 bytes as
    // 32000, 32000 and 1536.
    for (size_t at = 0; at < data.size(); at += 32000) {
        const size_t n = data.size() - at < 32000 ? data.size() - at : 32000;
        token_put_inner(c, data.data() + at, short(n), kElementBytes);
    }
    return true;
}

bool token_token_to_text(const script_table_row& r, session_channel* c, token_header* h) {
    const SInt32 size = h->length - 8;
    // Holds "hex_data " (9 characters), 64 hex digits and the closing zero: 74 of 80 bytes.
    char line[16 + 2 * kHexPerLine];
    if (size <= 0) {
        if (ochan) std::fprintf(ochan, "%s\n", keyword_of(r, h));
        return true;
    }
    if (ochan) std::fprintf(ochan, "%s data %ld\n", keyword_of(r, h), long(size));
    unsigned char bytes[kHexPerLine];
    // 70 bytes of data give lines of 32, 32 and 6 bytes.
    for (SInt32 done = 0; done < size;) {
        const short n = short(size - done < kHexPerLine ? size - done : kHexPerLine);
        if (session_get_bytes(c, reinterpret_cast<char*>(bytes), n, kElementBytes)) return false;
        char* p = line + std::snprintf(line, sizeof line, "hex_data ");
        for (short i = 0; i < n; ++i) p += std::snprintf(p, 3, "%02X", bytes[i]);
        script_output(line);
        script_output("\n");
        done += n;
    }
    return true;
}

bool stand_in(int row, short mode, session_channel* c, token_header* h, char** text,
              bool alternate) {
    const script_table_row& r = kScriptTableRows[row];
    switch (mode) {
        case kScriptRegister:
            register_table_row(row, stand_in_handler(row));
            return true;
        case kScriptTextToToken:
            if (!c || !text) return false;
            return r.parameter ? parameter_text_to_token(r, c, text)
                               : token_text_to_token(r, c, text, alternate);
        case kScriptTokenToText:
            if (!c || !h) return false;
            return r.parameter ? parameter_token_to_text(r, c) : token_token_to_text(r, c, h);
        case kScriptListElements:
            if (!c || !h) return false;
            if (r.parameter) {
                parameter_elements(r, c);
                return true;
            }
            // A header alone gets no element. The size is capped at 32767 to fit the short, while
            // skip_token works from the uncapped header.
            if (h->length > 8)
                add_sl_string_block(kDataLabel, get_session_offset(c),
                                    short(h->length - 8 > 32767 ? 32767 : h->length - 8));
            return skip_token(c, h);
        default:
            // The operation is not built: playing its token does nothing.
            return !c || !h || skip_token(c, h);
    }
}

// A script_handler has no argument for a row, so each row gets a function of its own with the
// number compiled in. Their differing addresses also let is_stand_in_script_handler recognise
// them.
template <int Row>
bool stand_in_at(short mode, session_channel* c, token_header* h, char** text, bool alternate) {
    return stand_in(Row, mode, c, h, text, alternate);
}

template <int... Rows>
constexpr auto make_stand_ins(std::integer_sequence<int, Rows...>) {
    return std::array<script_handler, sizeof...(Rows)>{stand_in_at<Rows>...};
}

constexpr int kRows = sizeof kScriptTableRows / sizeof kScriptTableRows[0];
const auto kStandIns = make_stand_ins(std::make_integer_sequence<int, kRows>{});

}  // namespace

script_handler stand_in_handler(int row) {
    return row >= 0 && row < kRows ? kStandIns[size_t(row)] : nullptr;
}

bool is_stand_in_script_handler(script_handler handler) {
    if (!handler) return false;
    for (script_handler h : kStandIns)
        if (h == handler) return true;
    return false;
}

// A flag of -1 registers the keyword without a search for duplicates; 0 or 1 goes through the
// alternate form, which refuses a text already there.
void register_table_row(int row, script_handler handler) {
    if (row < 0 || row >= kRows) return;
    const script_table_row& r = kScriptTableRows[row];
    if (r.keyword) {
        if (r.flag < 0)
            register_keyword(r.keyword, handler);
        else
            register_keyword_alternate(r.keyword, handler, r.flag != 0);
    }
    if (r.keyword2) register_keyword_alternate(r.keyword2, handler, r.flag2 != 0);
    if (r.parameter) {
        register_parameter_number(r.number, handler, r.is_long);
        return;
    }
    register_token(r.number, handler, short(r.requirements));
    if (r.kind_flags) register_token_flags(r.number, short(r.kind_flags));
}
