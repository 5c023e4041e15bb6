/*
 * Does the shared work of script handlers whose commands carry no data: a handler passes on its
 * mode, keywords, token and play function, and returns the bool it gets back. Its own address
 * comes along as self, so that registering ties the keywords and the token to the handler and not
 * to these functions. Text becomes a token only once the line is seen to end.
 */
#include "scripts/registry/BareCommands.h"

#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptText.h"
#include "scripts/tokens/ScriptTokens.h"

bool bare_command(short mode, session_channel* c, token_header* h, char** text, short token,
                  const char* keyword, void (*play)(), script_handler self, short requirements) {
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, requirements);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            rec_token_direct(c, token);
            return true;
        case kScriptTokenToText:
            script_output(keyword);
            script_output("\n");
            return true;
        case kScriptPlay:
            // A length other than 8 means data follows the header; play is not called then, and
            // token_has_data gives the result. With no header the check is passed over.
            if (h && h->length != 8) return token_has_data(nullptr, 0);
            play();
            return true;
        default:
            return true;
    }
}

bool paired_command(short mode, session_channel* c, token_header* h, char** text, bool alternate,
                    short token, const char* first, const char* second, void (*play)(bool second),
                    script_handler self, short requirements) {
    switch (mode) {
        case kScriptRegister:
            register_keyword_alternate(first, self, false);
            register_keyword_alternate(second, self, true);
            register_token(token, self, requirements);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            rec_token_and_flags_direct(c, token, alternate ? 1 : 0);
            return true;
        case kScriptTokenToText:
            // Only bit 0 of the flags chooses: flags of 3 give second, flags of 2 or no header
            // give first.
            script_output(h && (h->flags & 1) ? second : first);
            script_output("\n");
            return true;
        case kScriptPlay:
            if (h && h->length != 8) return token_has_data(nullptr, 0);
            play(h && (h->flags & 1));
            return true;
        default:
            return true;
    }
}

