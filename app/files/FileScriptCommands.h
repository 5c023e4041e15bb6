// The script commands of the File menu: new (a picture of a size), new_3 (a named picture or
// frame stack) and save_as_eps (the current document saved under a path and type).
#pragma once

#include "scripts/registry/ScriptRegistry.h"

enum : short {
    kNewFileToken = 19,
    kNewFile3Token = 139,
    kSaveAsEpsToken = 171,
};

bool proc_new_file(short mode, session_channel* channel, token_header* header, char** text,
                   bool alternate);
bool proc_new_file_lumivar3(short mode, session_channel* channel, token_header* header,
                            char** text, bool alternate);
bool proc_save_as_eps(short mode, session_channel* channel, token_header* header, char** text,
                      bool alternate);

// Records new_3 from the new-picture settings and the current document's name.
void rec_new_file_lumivar3();
// Records save_as_eps with the current EPS settings; `path` is a C string.
void rec_save_as_eps(const char* path, short type, short flags);

// Adds the three handlers to those that start-up registers.
void install_file_scripts();
