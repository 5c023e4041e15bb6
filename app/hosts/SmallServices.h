// Small services of the shell: the tablet and a resource getter that makes room first (event
// times in ticks are the platform's EventTimeToTicks).
#pragma once

#include "core/tablet/KVTablet.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

// Creates the tablet object and answers whether a tablet is present. When the object cannot be
// made the program goes on without a tablet: the mouse still paints.
bool test_wacom();
void close_wacom();
// Tests make the tablet object fail to be created (null: the core library's own maker).
void set_tablet_maker(TKVTablet* (*maker)(long, long));

// The resource of the current file, loaded once the tile store has made room for it; none when
// it cannot (the resource then stays unloaded).
Handle BetterGet1Resource(ResType type, short id);
// The brush engine asks whether the application takes a special key: it takes none.
bool AppHandleSpecialKey(short key, bool command, bool shift, bool option, bool control);

// The shared selector pop-up window made at start-up, and its window object.
WindowRef* GetSelectorWindow();
class SelectorWindowObject;
SelectorWindowObject* GetSelectorWindowObject();

// The script command "change_file" (token 59): the open document of that exact file name
// becomes the current one, and the command is recorded again whether or not one had it.
struct session_channel;
struct token_header;
constexpr short kChangeFileToken = 59;
bool proc_change_file(short mode, session_channel* channel, token_header* token, char** text,
                      bool flag);
// Start-up, before the script tables are made: its handler among the others.
void install_change_file_script();

// Whether the current document can select its last selection again; false without one. Also
// the command table's "can_reselect" query.
bool can_reselect();
