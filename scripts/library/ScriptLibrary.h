// The script library: the one file that holds the user's scripts, a script file or, in the
// older form, a resource file.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

#include <string>
#include <vector>

// Makes the file the library; false (alert 174) when it cannot be opened, with the library as
// it was. A script file is created only when it is absent: one that exists but cannot be read
// is never replaced by an empty one.
bool open_session_file(const FSSpec* spec, bool as_script_file);
// The same for a full path.
bool open_session_file(const char* path, bool as_script_file);
// The same, opened as its file type says: a script file for 'L4SD' (or no type stored), a
// resource-file library ('FSSE') for any other; a file that is not there is not made (alert
// 174).
bool open_session_file_of_its_type(const char* path);
// The library file's name, a Pascal string.
const unsigned char* GetSessionFileName();
// Gives back the library's hold on its script file (quit).
void release_session_file();

// Recorded paths: '/' stored as ':' (in place, a Pascal string), and back to a file
// specification. A file that does not exist yet still gets its specification; other failures
// leave `spec` as it was and answer false.
void pathname_to_script(unsigned char* path);
bool pathname_to_cfs(const unsigned char* path, FSSpec* spec);

// The library's scripts as the user sees them: their names sorted byte by byte (bytes compared
// as signed numbers, a prefix first), the background recording's entry named `background`.
struct library_entry {
    std::string name;  // as listed
    short id;          // slot of a script file, or 'RECS' resource id
    bool recording;    // being recorded: not to be played, deleted or exported
};
std::vector<library_entry> library_entries(const std::string& background);
// The entry listed under that name; id -1 when there is none.
library_entry find_library_entry(const std::string& name, const std::string& background);
// The bytes a script holds; 0 when it is not found.
long library_script_size(short id);
// Deletes the script with every chunk and its thumbnail; false when it is not found.
bool delete_library_script(short id);
// Gives the script of the library a white thumbnail (an imported script has no picture of its
// own); false when it cannot be stored, which is told as below.
bool save_blank_thumbnail(short id);
// Stores a thumbnail (native order) as the script's: in the script file, or as its 'SESP'. One
// not written is told to the user with the library's folder (the script services' not_kept).
struct script_thumbnail;
bool store_script_thumbnail(short id, const script_thumbnail* thumbnail);
// The same into a script file of the caller's, by its slot.
struct scr_file;
bool store_script_thumbnail(scr_file* file, short slot, const script_thumbnail* thumbnail);
// The library script's thumbnail in native order: from the script file, or its 'SESP' (an old
// 16-bit one widened); false when it has none or it is not 64 x 64.
bool load_library_thumbnail(short id, script_thumbnail* thumbnail);
// The first script whose name is at least 2 characters and ends in a backslash and `key`
// (letters compared upper-cased), or -1.
short script_for_key(char key);
