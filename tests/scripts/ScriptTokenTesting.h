// A script command's handler driven as the script code drives it: a line of script text made
// into its token and the token written back as text, or played.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"

// The token `id` starts with read by the handler in `mode` (in play mode given the playback
// state as the driver gives it); what it wrote as text, "(failed)" when it is not `token` or
// the handler refused it.
inline std::string replay_script_token(script_handler handler, short token, short id, short mode,
                                       void* state = nullptr) {
    session_channel* r = session_init(0, id, 1, nullptr);
    token_header h{};
    char out[512] = {};
    ochan = fmemopen(out, sizeof out, "w");
    bool ok = r && !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader);
    // A stream may begin with its version token, as recordings do.
    if (ok && h.token == kScriptVersionToken && token != kScriptVersionToken)
        ok = skip_token(r, &h) && !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader);
    ok = ok && h.token == token && handler(mode, r, &h, static_cast<char**>(state), false);
    std::fclose(ochan);
    ochan = nullptr;
    if (r) {
        session_term(r);
        session_free(r);
    }
    return ok ? out : "(failed)";
}

// A line of script text through the handler into a token and back to text; "(refused)" when
// the handler does not take the line.
inline std::string round_trip_script_line(script_handler handler, short token,
                                          const std::string& line, short mode = kScriptTokenToText,
                                          void* state = nullptr) {
    session_channel* w = token_start(0, 1);
    std::string text = line + "\r";
    char* p = text.data();
    char word[64];
    if (!getid(&p, word, false) || !handler(kScriptTextToToken, w, nullptr, &p, false)) {
        clear_script_text_error();
        token_end(w);
        session_free(w);
        return "(refused)";
    }
    token_end(w);
    const short id = w->first_id;
    session_free(w);
    return replay_script_token(handler, token, id, mode, state);
}

// A command's first line and its continuation lines through the handler into a token and
// back to text.
inline std::string round_trip_lines(script_handler handler, short token, const std::string& first,
                                    std::string continued) {
    FILE* f = fmemopen(continued.data(), continued.size(), "r");
    init_scriptin_stream(f);
    const std::string out = round_trip_script_line(handler, token, first);
    term_scriptin_stream();
    std::fclose(f);
    return out;
}

// A line of script text made into its token and played with the playback state; false when
// the line or the play is refused.
inline bool play_script_line(script_handler handler, short token, const std::string& line, void* state) {
    const std::string played = round_trip_script_line(handler, token, line, kScriptPlay, state);
    return played != "(refused)" && played != "(failed)";
}

// A token of a Pascal string recorded on a channel of its own; the id it starts with.
inline short record_pascal_token(short token, const char* text) {
    session_channel* w = token_start(0, 1);
    unsigned char p[256];
    p[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(p + 1, text, p[0]);
    rec_pascal_string_direct(w, token, p);
    token_end(w);
    const short id = w->first_id;
    session_free(w);
    return id;
}
