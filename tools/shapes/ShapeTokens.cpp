/*
 * Carries a command of up to four 16.16 values between its token, its text line and its play
 * function, all driven by one FixedValuesCommand. Text is parsed into an array and written as a
 * token; a token is read back into such an array and then printed or played. The order of the
 * names in the description is therefore also the order of the data.
 */
#include "tools/shapes/ShapeTokens.h"

#include <cstdio>
#include <string>

#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Eight bytes of header and four for each value: four values make 24.
SInt32 length_of(const FixedValuesCommand& c) { return 8 + 4 * c.count; }

void write(const FixedValuesCommand& c, session_channel* channel, const SInt32* v) {
    const token_writer w{channel};
    w.header(c.token, length_of(c));
    for (short i = 0; i < c.count; ++i) w.s32(v[i]);
}

bool read(const FixedValuesCommand& c, session_channel* channel, const token_header* h, SInt32* v) {
    if (!channel || !h || !token_has_data(h, 4 * c.count)) return false;
    for (short i = 0; i < c.count; ++i)
        if (session_get_bytes(channel, reinterpret_cast<char*>(&v[i]), 4, kElementLongs) != 0) return false;
    return true;
}

}  // namespace

void rec_fixed_values(const FixedValuesCommand& command, const SInt32* values) {
    write(command, nullptr, values);
}

void rec_bare_token(short token) {
    const token_writer w{nullptr};
    w.header(token, 8);
}

bool proc_fixed_values(const FixedValuesCommand& c, script_handler self, short mode,
                       session_channel* channel, token_header* header, char** text) {
    // Four slots, so a count above 4 would run past the end.
    SInt32 v[4] = {0, 0, 0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword(c.keyword, self);
            register_token(c.token, self, kTokenNeedsDocument);
            register_token_flags(c.token, 2);
            return true;
        case kScriptTextToToken:
            if (!text) return false;
            for (short i = 0; i < c.count; ++i)
                if (!kw_fixed_in(text, c.names[i], &v[i])) return false;
            // Nothing is written until the values and the line's end have been read, so a bad line
            // leaves no partial token.
            if (!assure_eol(text)) return false;
            write(c, channel, v);
            return true;
        case kScriptTokenToText: {
            if (!read(c, channel, header, v)) return false;
            std::string line = c.keyword;
            for (short i = 0; i < c.count; ++i) {
                char value[64];
                // Neighbouring 16.16 values lie about 0.000015 apart, so five decimals keep them
                // distinct; 98304 prints as 1.50000.
                std::snprintf(value, sizeof value, " %s %8.5f", c.names[i], v[i] / 65536.0);
                line += value;
            }
            line += "\n";
            script_output(line.c_str());
            return true;
        }
        case kScriptPlay:
            return read(c, channel, header, v) && c.play(v);
        case kScriptListElements:
            if (!header || !token_has_data(header, 4 * c.count)) return false;
            for (short i = 0; i < c.count; ++i) {
                // The offset is taken before the four bytes are skipped, so each element points at
                // its own value.
                add_sl_Fixed(c.labels[i], get_session_offset(channel), -0x7FFFFFFF - 1, 0x7FFFFFFF);
                session_get_bytes(channel, nullptr, 4, kElementLongs);
            }
            return true;
        default:
            return true;
    }
}
