// Path utilities: file references and specifications to full POSIX path names and back,
// splitting path names, the install folder, and single-call file chores. Every function reports
// failure only through its result.
#pragma once

#include <cstddef>
#include <string>

#include "core/KVStringUTF8.h"
#include "platform/files/Files.h"

// The reference's path, with a trailing "/" for a folder. False (path unchanged) when it cannot
// be made or is longer than 1022 bytes.
bool GetPathFromFSRef(TKVStringUTF8& path, const FSRef& ref);
// folder + "/" + name, and one more "/" when asked. False (path unchanged) when the folder's
// path cannot be made or is longer than 4999 bytes.
bool GetPathFromFSRef(TKVStringUTF8& path, const FSRef& folder, const TKVStringUTF8& name,
                      bool add_trailing_separator);
bool GetFSRefParentFromFSSpec(const FSSpec& spec, FSRef& parent);
// Also for a file that does not exist yet in an existing folder: folder, "/" and name.
bool GetPathFromFSSpec(TKVStringUTF8& path, const FSSpec& spec);
// The file-system form with its NUL, when it fits the buffer.
bool GetPathFromFSSpec(char* buffer, size_t size, const FSSpec& spec);
bool GetPathFromParams(TKVStringUTF8& path, short volume, long folder, ConstStr255Param name);
// The folder (ending with "/") and the file name; both empty on failure.
bool GetPathAndFileNameFromParams(TKVStringUTF8& folder_path, TKVStringUTF8& file_name,
                                  short volume, long folder, ConstStr255Param name);

// Everything up to and including the last "/"; the path itself when it has none.
TKVStringUTF8 GetPathFromPathName(const TKVStringUTF8& path);
// Everything after the last "/"; the path itself when it has none.
TKVStringUTF8 GetFileNameFromPathName(const TKVStringUTF8& path);

// The user's content folder, "/" and the name. The content manager gives the folder at start-up;
// without it the folder is empty and the name comes back alone.
TKVStringUTF8 GetUserFolderFile(const TKVStringUTF8& name);
typedef std::string (*UserFolderSource)();
void install_user_folder_source(UserFolderSource source);

// The folder that holds the program (in_bundle false) or its executable (true); the program is
// one executable file here, so both are its folder. Remembered after the first success.
bool GetInstallFolderFSRef(FSRef* out, bool in_bundle);
OSErr FSMakeFSRefChild(const FSRef& folder, const TKVStringUTF8& name, FSRef& child);
// The encoding of names handed to the file system.
TextEncoding GetEncodingForUnicodeConversion();

// Removes the file at the path when there is one; errors are ignored.
void DeleteFile(const TKVStringUTF8& path);
// Sets the file's type and creator when the file the FSSpec names exists.
void SetFiletypeAndCreator(const FSSpec& spec, OSType type, OSType creator);
// True when the owner may not write the file, or its permissions cannot be read.
bool FSIsFileReadOnly(const FSRef& ref);
bool FSIsFileReadOnly(short volume, long folder, ConstStr255Param name);
