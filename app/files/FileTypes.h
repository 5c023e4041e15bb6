// The program's four-character file types with their file-name extensions, the remembered
// folder of the older file dialogs in memory and in its stored form, and the length guard of
// names typed into a save dialog.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

class TKVStringUTF8;

struct FileTypeEntry {
    OSType type;
    char ext[9];
    char ext2[59];
};
// Ends with an entry whose type is 0; a lookup takes the first entry that matches.
extern const FileTypeEntry wp_mac_map[];

// Sets *type from the name's extension unless it is one of the table already; an unknown
// extension, a missing one or a name ending with a dot leaves it.
void GetFileTypeFromExt(const unsigned char* name, OSType* type);
void GetFileTypeFromExt(const TKVStringUTF8& name, OSType* type);
void GetFileTypeFromExt(const FSRef* ref, OSType* type);
// The type's first extension, or its second field with `second`; null for a type not in the table.
const char* GetExtFromFileType(OSType type, bool second);

// The folder a dialog starts in and returns. Folder numbers cannot be turned back into paths
// here, so the folder's path rides along.
struct SFDirectory {
    SInt32 dirID = 0;
    SInt16 negVRefNum = 0;  // minus the volume reference; 0 when no folder is remembered
    char path[kFSRefPathCapacity] = {};
};

// The stored form: volume references do not survive a restart, names do.
struct SavedDirectory {
    Str31 volumeName = {};  // the volume's name and ":"; empty when nothing is saved
    SInt32 dirID = 0;
    char path[kFSRefPathCapacity] = {};
};

// The folder identifier when stored, else 0 or the File Manager's error (the record cleared).
long put_saved_directory(const SFDirectory* dir, SavedDirectory* saved);
// 0 on success or for an empty record; the first failing call's status otherwise, with the
// directory record left empty.
OSErr get_saved_directory(SFDirectory* dir, const SavedDirectory* saved);
// Remembers the folder that holds the file of `spec` in `dir`.
void remember_directory(SFDirectory* dir, const FSSpec& spec);

// Names longer than 31 characters lose characters
// before their extension, or their end when the only dot is among the first 18 characters.
std::string limit_save_name(const std::string& name);
