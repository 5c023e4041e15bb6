// File-system services of the older code: classic specifications, references and POSIX paths of
// documents, volume queries and flushing, and the reader that loads a whole text file and hands
// it out line by line.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

class canvas;
class TKVStringUTF8;
struct SFDirectory;

// A name that stays in its folder: not empty, not "." or "..", without "/" or NUL.
bool safe_file_name(const std::string& name);
std::string p2cstring(const unsigned char* p);

// Folder numbers cannot be turned back into paths by the file system here: each folder that
// the program hands out as a volume and number is remembered with its path.
long remember_folder(const std::string& path);
std::string folder_path(short volume, long directory);
// A specification for `name` in that folder (the file need not exist: fnfErr, filled in).
OSErr make_spec(short volume, long directory, const unsigned char* name, FSSpec* spec);

OSErr __FullPathnameFromFSSpec(const FSSpec& spec, TKVStringUTF8& path);
OSErr __BasePathAndFileNameFromFSSpec(const FSSpec& spec, TKVStringUTF8& folder,
                                      TKVStringUTF8& file);
// When `name` in that folder is a folder: its volume and number, true; else volume 16000, false.
bool get_subdir_info(unsigned char* name, short& volume, long& directory, short inVolume,
                     long inParent);
void mac2filename(unsigned char* from, unsigned char* to);
void filename2mac(unsigned char* from, unsigned char* to);
void filename2mac(const std::string& from, unsigned char* to);

bool is_locked_by_hw(short volume);
UInt64 free_space(short volume);
UInt64 volume_size(short volume);
// Volume 0 does nothing.
OSErr flush_volume(short volume);
// The file a reference names and its folder reach the disk (never a sync of the whole volume).
OSErr flush_volume(const FSRef* ref);
// A literal volume number is a volume, not a null reference.
inline OSErr flush_volume(int volume) { return flush_volume(short(volume)); }

// Each returns -50 for a null document or output.
OSErr getCanvasFSRef(const canvas* doc, FSRef* ref);
OSErr getCanvasParentFSRef(const canvas* doc, FSRef* ref);
OSErr getCanvasFSSpecUsingPath(const canvas* doc, FSSpec* spec);
OSErr getCanvasFSSpec(const canvas* doc, FSSpec* spec);
OSErr delete_canvas_file(canvas& doc);
void setCanvasParentFromFSSpec(canvas* doc, const FSSpec* spec);
void setCanvasParentFromFSSpec(canvas* doc, short volume, long directory);
void setCanvasParentFromFSRef(canvas* doc, const FSRef* ref);
bool setParentFromFSSpec(TKVStringUTF8& path, short volume, long directory);
bool setParentFromFSRef(TKVStringUTF8& path, const FSRef* ref);

long LMGetCurDirStore();
void LMSetCurDirStore(long directory);
short LMGetSFSaveDisk();
void LMSetSFSaveDisk(short volume);

// The text reader: one file at a time, start, lines, end. Results of the starts: 0 loaded,
// 1 cancelled, 2 no memory, 3 the file could not be opened. With a prompt the file is first
// chosen in the open dialog.
short text_file_start(unsigned char* name, short* volume, long* directory, unsigned char* prompt,
                      unsigned long type, SFDirectory* start, bool anyType);
short text_file_start(FSRef& ref, unsigned char* prompt, bool anyType);
// Copies the next non-empty line (any line end) into `line` of `capacity` bytes, a longer line
// cut to fit; false while a line was read, true at the end.
bool get_next_line(char* line, size_t capacity);
void text_file_restart();
// False when copied with a terminating zero, true when the file does not fit.
bool text_file_get_all(char* text, unsigned long capacity);
void text_file_end();

unsigned long filesize(unsigned char* name, short volume, long directory);
unsigned long filesize(const FSRef& ref);
OSErr fs_open(unsigned char* name, short volume, long directory, short* file);
