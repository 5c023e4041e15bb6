// Weaves in scripts by name and by content: "weaving" names the library and the weave,
// "weave_body" carries the weave's record so that a script plays where the library lacks it;
// their recorders, the guarantee that a library holds a named weave (stored from a body when
// missing) and the default library's names in scripts. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

struct session_channel;
struct token_header;

constexpr short kWeavingToken = 108, kWeaveBodyToken = 168;
// The bit of the change mask a recorded weave change sets.
constexpr UInt32 kWeaveChanged = 0x20;
// Stop alert: a played script's weave library cannot be opened.
constexpr short kScriptWeaveLibraryAlert = 342;

// The default library's script name and its name here, converted in place; other names stay.
// Preprocess turns the settings' and presets' file names into the default library's.
void Preprocess_weaving_library(unsigned char* name);
void Mac2Common_weaving_library(unsigned char* name);
void Common2Mac_weaving_library(unsigned char* name);

// Whether the library (by script name: the default one, the current one or a file of that name
// beside the current library) holds the weave. Unless check_only, a missing weave is stored
// from data (a 'WEAV' record in memory order, which must be a whole weave), the library made
// when missing. A legacy name is replaced in place by its key.
bool assure_weaving(bool check_only, ConstStr255Param library, unsigned char* name, const std::vector<UInt8>* data);

// The weave's change (its body first when recordings are self-contained), to every channel;
// the direct form writes only the change into one channel.
void rec_weaving_change(ConstStr255Param library, ConstStr255Param name);
void rec_weaving_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param name);
// The current weave as a recording starts from it (its body too when self-contained).
void rec_weaving_state_direct(session_channel* channel);

bool proc_weaving_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_weave_body(short mode, session_channel* c, token_header* h, char** text, bool alternate);
