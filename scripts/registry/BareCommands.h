// The two shapes of a script command without a body: one keyword and its token, and two keywords
// of one token told apart by the header's flags word (0 the first, 1 the second). Each serves a
// handler's register, text-to-token, token-to-text and play modes; other modes do nothing.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

bool bare_command(short mode, session_channel* c, token_header* h, char** text, short token,
                  const char* keyword, void (*play)(), script_handler self,
                  short requirements = kTokenNeedsDocument);
bool paired_command(short mode, session_channel* c, token_header* h, char** text, bool alternate,
                    short token, const char* first, const char* second, void (*play)(bool second),
                    script_handler self, short requirements = kTokenNeedsDocument);
