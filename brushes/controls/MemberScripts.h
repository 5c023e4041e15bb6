// The script handler of a brush-control member that is one short or one 16.16 parameter:
// registering its keyword and number, its text line, its printed form, its script-list element;
// play runs the member's own playback with the value.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

enum class MemberForm { Popup, CheckBox };

bool short_member(short mode, session_channel* c, char** text, const char* keyword, short parameter,
                  script_handler self, MemberForm form, void (*play)(short), void (*elements)(long offset));
// A slider's value: type is its text form (1 percent, 3 real, ...).
bool long_member(short mode, session_channel* c, char** text, const char* keyword, short parameter,
                 script_handler self, short type, void (*play)(long), void (*elements)(long offset));
