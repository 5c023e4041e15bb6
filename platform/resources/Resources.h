// Resource Manager: the chain of open resource files and the resources found through it.
//
// Resource files are data files in the classic layout (platform/resources/ResourceFork.h); the
// map is read whole when a file opens and resources load into handles on demand. Open files form
// a chain, the newest first; the current file is where lookups start, and they fall back to the
// files opened before it. Changes reach the disk when a resource is written, the file updated or
// closed: the whole file is then rewritten beside the old one and renamed over it, so a failed
// write leaves the old file as it was. Every call sets ResError.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"

typedef SInt16 ResFileRefNum;
typedef SInt16 ResID;
typedef SInt16 ResAttributes;
typedef SInt16 ResFileAttributes;
typedef SInt16 ResourceIndex;
typedef SInt16 ResourceCount;

constexpr ResFileRefNum kResFileNotOpened = -1;

// Attributes of a whole file's map.
enum : ResFileAttributes {
    mapReadOnly = 128,
    mapCompact = 64,
    mapChanged = 32,
};

// The program's own resource file: "Lumivar.rsrc" beside the program.
constexpr const char* kProgramResourceFileName = "Lumivar.rsrc";
// The folder of the running program.
std::string ProgramFolderPath();
// The folder of what ships with the program (its resource file and "resources"): the program's
// own folder in a build tree, "<prefix>/share/lumivar" when it is installed as "<prefix>/bin".
std::string ProgramDataFolderPath();
// The folder that holds the program's module folder ("plugins"): its own folder in a build tree,
// "<prefix>/lib/lumivar" when installed.
std::string ProgramModuleFolderPath();
// Opens the program's own resource file read-only and makes it current: the file that is current
// when the program's code starts. The reference, or kResFileNotOpened (ResError says why).
ResFileRefNum OpenProgramResFile();

OSErr ResError();

// --- Files ----------------------------------------------------------------------------------

// Opening a file that is open already returns its reference; either way the file becomes
// current. kResFileNotOpened when it cannot be opened or is no resource file (mapReadErr).
ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission);
ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission);
// A full path, or a name in the working folder.
ResFileRefNum OpenResFile(ConstStr255Param fileName);
ResFileRefNum HOpenResFile(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName,
                           SInt8 permission);
// Either fork's name opens the data file, where resources live.
OSErr FSOpenResourceFile(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
                         SInt8 permissions, ResFileRefNum* refNum);
// Writes what changed and closes; the file opened before it becomes current when it was.
void CloseResFile(ResFileRefNum refNum);
void UpdateResFile(ResFileRefNum refNum);
// UpdateResFile, except for a fresh install (see FSBeginFreshInstall), whose changes are left in
// the open file, off the first frame's road, for UpdateFreshResFiles (start-up's first-input
// work, before the fresh installs are flushed) or its closing, whichever comes first. A crash
// before then leaves the file as it was installed, which its reader completes again.
void UpdateResFileUnlessFresh(ResFileRefNum refNum);
void UpdateFreshResFiles();
// Within a write batch, WriteResource, UpdateResFile and CloseResFile of a writable file only
// mark it; the batch's end rewrites each marked file once, whole and atomically, as those calls
// would have: a run of settings saved one by one, each opening and closing the file, replaces it
// once. A file closed within the batch is taken up again, changes and all, by its next opening
// for writing (one for reading only, or FlushResWrites, writes it first); a resource released,
// detached or written and detached meanwhile is written from the file's own copy. Batches nest;
// the outermost end writes. The end gives every file whose write failed (ResError is the first
// failure's); such a file keeps its old contents.
struct ResWriteFailure {
    std::string path;
    OSErr error;
};
void BeginResWriteBatch();
std::vector<ResWriteFailure> EndResWriteBatch();
// Writes what a batch left for the file at the path: for a reader of the file's bytes that does
// not go through these calls.
void FlushResWrites(const std::string& path);
// While a file is held, a reader's closing of it leaves it open, bytes and map as they stand,
// for its next opening: the many short readings of one file (the settings' every reader at
// start-up) take one opening between them. Each later opening asks whether the path still names
// the file held open: one put in its place is opened afresh, and the held one read again through
// its opening unless it stands exactly as its bytes were read (as for a copy kept past its
// closing). Writing goes on as without the hold. The end (or CloseAllResFiles) closes it for good;
// holds of one path nest.
void BeginResFileHold(const std::string& path);
void EndResFileHold(const std::string& path);
void UseResFile(ResFileRefNum refNum);
ResFileRefNum CurResFile();
// The file the resource belongs to; kResFileNotOpened for a handle that is no resource.
ResFileRefNum HomeResFile(Handle theResource);
ResFileAttributes GetResFileAttrs(ResFileRefNum refNum);
void SetResFileAttrs(ResFileRefNum refNum, ResFileAttributes attrs);
// The path of an open resource file; empty when refNum is not one.
std::string GetResFilePath(ResFileRefNum refNum);
// The next file below refNum in the chain (opened before it); kResFileNotOpened at the end.
ResFileRefNum GetNextResourceFile(ResFileRefNum refNum);
ResFileRefNum GetTopResourceFile();
// Moves an open file in the chain to just below `above` (searched right after it); the current
// file stays. resFNotFound when either is not open, paramErr when they are the same.
OSErr InsertResourceFile(ResFileRefNum file, ResFileRefNum above);

// While loading is off, lookups give empty handles that LoadResource fills.
void SetResLoad(Boolean load);
Boolean LMGetResLoad();

// --- Finding resources ----------------------------------------------------------------------

// From the current file down the chain; the 1 calls look in the current file only. A resource
// found twice gives the same handle.
Handle GetResource(ResType theType, ResID theID);
Handle Get1Resource(ResType theType, ResID theID);
Handle GetNamedResource(ResType theType, ConstStr255Param name);
Handle Get1NamedResource(ResType theType, ConstStr255Param name);
ResourceCount CountResources(ResType theType);
ResourceCount Count1Resources(ResType theType);
// index from 1, in map order (the chain's files one after the other for GetIndResource).
Handle GetIndResource(ResType theType, ResourceIndex index);
Handle Get1IndResource(ResType theType, ResourceIndex index);
ResourceCount CountTypes();
ResourceCount Count1Types();
void GetIndType(ResType* theType, ResourceIndex index);
void Get1IndType(ResType* theType, ResourceIndex index);
// An id of 128 or more that no resource of the type has (in the chain, or the current file).
ResID UniqueID(ResType theType);
ResID Unique1ID(ResType theType);

void LoadResource(Handle theResource);
// Frees the resource's memory; a changed resource that was not written is kept (resAttrErr).
void ReleaseResource(Handle theResource);
// The handle stops being a resource and stays the caller's; refused (resAttrErr) for a changed
// resource that was not written.
void DetachResource(Handle theResource);
void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name);
// A null name keeps the name.
void SetResInfo(Handle theResource, ResID theID, ConstStr255Param name);
ResAttributes GetResAttrs(Handle theResource);
void SetResAttrs(Handle theResource, ResAttributes attrs);
long GetResourceSizeOnDisk(Handle theResource);
long GetMaxResourceSize(Handle theResource);

// --- Changing resources ---------------------------------------------------------------------

// Adds a handle that is no resource yet to the current file, as changed.
void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name);
void ChangedResource(Handle theResource);
// Writes the resource's file when the resource changed.
void WriteResource(Handle theResource);
// Takes the resource out of its file's map; the handle stays the caller's.
void RemoveResource(Handle theResource);
// Writes a changed resource and hands its handle to the caller whatever happens, so that the
// caller may dispose of it. noErr: the file holds it. Any other result: nothing was written, and
// the map goes back to what the file holds (a resource never written leaves the map; one changed
// is read from the file again when next asked for).
OSErr WriteAndDetachResource(Handle theResource);

// --- Strings --------------------------------------------------------------------------------

// 'STR ' resources.
StringHandle GetString(SInt16 stringID);
// Entry index (from 1) of 'STR#' list strListID; empty when either is missing.
void GetIndString(Str255 theString, SInt16 strListID, SInt16 index);

// Leaves every resource file: writes what changed and closes them all, holds ended.
void CloseAllResFiles();

// The wall clock (nanoseconds since 1970) that tells whether a file read was last changed long
// enough before to keep its bytes past its closing; null is the system's. For tests.
typedef SInt64 (*ResourceWallClock)();
void SetResourceWallClock(ResourceWallClock clock);
