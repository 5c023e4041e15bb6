// The script library: the one file that holds the user's scripts, a script file or, in the
// older form, a resource file.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

// Makes the file the library; false (alert 174) when it cannot be opened, with the library as
// it was. A script file is created only when it is absent: one that exists but cannot be read
// is never replaced by an empty one.
bool open_session_file(const FSSpec* spec, bool as_script_file);
// The same for a full path.
bool open_session_file(const char* path, bool as_script_file);
// The library file's name, a Pascal string.
const unsigned char* GetSessionFileName();
// Gives back the library's hold on its script file (quit).
void release_session_file();
