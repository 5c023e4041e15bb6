// Working with the program's classic resource files: a scoped switch of the current file,
// counting, reading and adding resources in one file, creating and opening resource files, and
// finding localised copies of the program's resource files.
#pragma once

#include <string>

#include "app/files/FileTypes.h"
#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

class TKVStringUTF8;

// Makes `file` current for its scope; the file before it (and the loading state, when this
// scope turned loading on) comes back when it ends.
class ResourceHelper {
public:
    ResourceHelper(short file, bool forceLoad);
    explicit ResourceHelper(short file);
    ~ResourceHelper();
    ResourceHelper(const ResourceHelper&) = delete;
    ResourceHelper& operator=(const ResourceHelper&) = delete;

private:
    bool was_loading_;
    bool forced_;
    short previous_;
};

// File -1 means none: every call below does nothing and reports failure.
short count_resources(short file, unsigned long type);
// Copies at most `size` bytes of the resource of that file only; its name into `name` when given.
bool read_resource(short file, long type, void* data, unsigned long size, int id,
                   unsigned char* name);
bool read_resource(short file, long type, void* data, unsigned long size, unsigned char* name);
// A negative id takes a fresh one and stores it; an id in use is replaced only with `replace`.
bool add_resource(short file, long size, void* data, unsigned long type, short& id,
                  unsigned char* name, bool replace);
// On success the handle is written, disposed of and set to null; otherwise it stays the caller's.
bool add_resource(short file, char**& handle, unsigned long type, short& id, unsigned char* name,
                  bool replace);

// Resources live in the data file here, so both forks give one file with an empty map.
OSErr create_resource_file(unsigned char* name, short volume, long directory, unsigned long type,
                           unsigned long creator, bool dataFork, FSSpec* spec);
OSErr create_resource_file(const FSRef& parent, const TKVStringUTF8& name, unsigned long type,
                           unsigned long creator, bool dataFork);

// Asks for a resource file of type1 or type2 (those not 0) in the open dialog, whose custom
// area (items 'DITL' 907) ends in a button asking for a new file instead: a name is then asked
// for in the save dialog and a new resource file of type1 and `creator` made there (replacing
// a file of that name). True with the file's name, volume and folder.
bool get_resource_filename(unsigned char* prompt, unsigned char* name, short* volume,
                           long* directory, unsigned long type1, unsigned long type2,
                           unsigned long creator, SFDirectory* start);
// How often the last call's custom area was negotiated, for tests.
int get_resource_filename_negotiations();

// The file's reference (the existing one when it is open already), or -1.
short open_resource_file(const FSSpec* spec, short permission, bool dataFork, bool fallBack);
short open_resource_file(short volume, long directory, const unsigned char* name,
                         short permission, bool dataFork, bool fallBack);
short open_resource_file(const TKVStringUTF8& path, short permission, bool dataFork,
                         bool fallBack);
short open_resource_file(const FSRef& parent, const TKVStringUTF8& name, short permission,
                         bool dataFork, bool fallBack);

// The path of the localised copy of a program resource file (the lookup getLocalizedResource
// runs); a name of a folder, "/" and a file finds the folder and appends the rest.
bool getLocalizedResource(const TKVStringUTF8& name, FSRef* ref);
// The path with each element replaced by its display name; a path naming nothing unchanged.
std::wstring getLocalizedPath(const std::wstring& path);
// The path without a trailing separator and without its last element; true when not empty.
bool getParentPath(const std::wstring& path, std::wstring& parent);
