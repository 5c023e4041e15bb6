// File Manager calls over POSIX paths.
//
// An FSRef names an existing item by its absolute path. There are no resource forks: every
// file's resource fork is empty and cannot be opened, so resources live in data files (see
// platform/resources). Type and creator codes, with the Finder flags, are kept in an extended
// attribute of the file; where the file system refuses one, the type is derived from the file
// name's extension and nothing is stored.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/MacTypes.h"

typedef UInt16 UniChar;
typedef UInt32 UniCharCount;
typedef UInt32 FSCatalogInfoBitmap;
typedef UInt32 TextEncoding;
typedef SInt16 FSVolumeRefNum;
typedef SInt16 FSIORefNum;
typedef UInt16 FSPermissions;

enum : OSErr {
    notAFileErr = -1302,
    errFSBadFSRef = -1401,
    errFSBadForkName = -1402,
    errFSBadBuffer = -1403,
    errFSBadForkRef = -1404,
    errFSBadInfoBitmap = -1405,
    errFSMissingCatInfo = -1406,
    errFSNotAFolder = -1407,
    errFSForkNotFound = -1409,
    errFSNameTooLong = -1410,
    errFSBadPosMode = -1412,
    errFSBadAllocFlags = -1413,
    errFSNoMoreItems = -1417,
    errFSBadItemCount = -1418,
    errFSBadSearchParams = -1419,
    errFSRefsDifferent = -1420,
    errFSForkExists = -1421,
    errFSBadIteratorFlags = -1422,
    errFSIteratorNotFound = -1423,
    errFSIteratorNotSupported = -1424,
};

// Absolute paths of at most kFSRefPathCapacity - 1 bytes can be referenced.
constexpr UInt32 kFSRefPathCapacity = 1024;

struct FSRef {
    char path[kFSRefPathCapacity];  // absolute, no trailing separator except for "/"
};

struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};

// The parent's path rides along: a folder's node number cannot be turned back into a path.
struct FSSpec {
    FSVolumeRefNum vRefNum;
    SInt32 parID;
    Str255 name;
    char parentPath[kFSRefPathCapacity];
};

struct UTCDateTime {
    UInt16 highSeconds;
    UInt32 lowSeconds;
    UInt16 fraction;
};

struct FileInfo {
    OSType fileType;
    OSType fileCreator;
    UInt16 finderFlags;
};

enum : UInt16 {
    kIsAlias = 0x8000,
    kIsInvisible = 0x4000,
    kNameLocked = 0x1000,
};

enum : UInt16 {
    kFSNodeLockedMask = 0x0001,
    kFSNodeIsDirectoryMask = 0x0010,
};

struct FSCatalogInfo {
    UInt16 nodeFlags;
    FSVolumeRefNum volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    UTCDateTime createDate;
    UTCDateTime contentModDate;
    FileInfo finderInfo;
    UInt64 dataLogicalSize;
    UInt64 dataPhysicalSize;
    UInt64 rsrcLogicalSize;
    UInt64 rsrcPhysicalSize;
};

enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000004,
    kFSCatInfoParentDirID = 0x00000008,
    kFSCatInfoNodeID = 0x00000010,
    kFSCatInfoCreateDate = 0x00000020,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoFinderInfo = 0x00000800,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoRsrcSizes = 0x00008000,
    kFSCatInfoGettableInfo = 0x0003FFFF,
    kFSCatInfoSettableInfo = 0x0001FE3E,
};

// Fork permissions and position modes.
enum : SInt8 { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };
enum : UInt16 { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };

// Seconds from 1 January 1904 to 1 January 1970.
constexpr SInt64 kMacEpochOffset = 2082844800;

OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
OSErr FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);
// Settable here: the Finder information and the content-modification date (the creation date
// of a POSIX file cannot be set and is ignored).
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       const FSCatalogInfo* catalogInfo);

// Names are Unicode; a name holding "/" (or the NUL character), ".", ".." or nothing is refused
// with bdNamErr.
OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                          FSRef* newRef, FSSpec* newSpec);
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                               FSRef* newRef, FSSpec* newSpec, UInt32* newDirID);
// A folder that is not empty is refused with fBsyErr.
OSErr FSDeleteObject(const FSRef* ref);
// Renames within the item's folder; an existing item of the new name gives dupFNErr.
OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
                      TextEncoding textEncodingHint, FSRef* newRef);
// Swaps two files' places: each path then names the other's contents (atomically where the file
// system can; elsewhere through a third name in the first file's folder).
OSErr FSExchangeObjects(const FSRef* ref, const FSRef* destRef);
// Removes a folder with everything in it (a file on its own, too).
OSErr FSDeleteContainer(const FSRef* container);
// Moves the item into the user's trash (the desktop trash folder layout, with its info file).
OSErr FSMoveObjectToTrashSync(const FSRef* source, FSRef* target, UInt32 options);

// Aliases are symbolic links.
OSErr FSResolveAliasFileWithMountFlags(FSRef* theRef, Boolean resolveAliasChains,
                                       Boolean* targetIsFolder, Boolean* wasAliased,
                                       UInt32 mountFlags);

OSErr FSGetDataForkName(HFSUniStr255* dataForkName);
OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName);

// Forks are those of regular files: a FIFO, device or socket is refused (notAFileErr) without
// waiting for a writer.
OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
                 SInt8 permissions, FSIORefNum* forkRefNum);

// Opens path (POSIX flags O_RDONLY, O_WRONLY or O_RDWR, plus O_CLOEXEC) when it is a regular
// file, without blocking on one that is not; the descriptor, or -1 with errno (EISDIR for a
// folder, EINVAL for any other kind of file).
int FSOpenRegularFile(const char* path, int flags);
// The whole of a regular file, read as FSOpenRegularFile opens it; fsDataTooBigErr, and
// contents left as they were, for one of more than mostBytes (or one that grew past them).
OSErr FSReadRegularFile(const char* path, std::string& contents, size_t mostBytes = SIZE_MAX);
OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                 UInt32 requestCount, void* buffer, UInt32* actualCount);
OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                  UInt32 requestCount, const void* buffer, UInt32* actualCount);
OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position);
// A position beyond the fork's end gives eofErr and leaves the position where it was.
OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize);
// Which file a fork is open on and how it stands: its device and node, its size and the time of
// its last change of contents or status (nanoseconds since 1970). Any writing of the file moves
// that time on to the writing's.
struct FSForkIdentity {
    UInt64 device = 0;
    UInt64 node = 0;
    SInt64 size = 0;
    SInt64 changedNanoseconds = 0;
    bool operator==(const FSForkIdentity&) const = default;
};
OSErr FSGetForkIdentity(FSIORefNum forkRefNum, FSForkIdentity* identity);
// The same of the file a path names now, without opening it (a link is followed).
OSErr FSGetPathIdentity(const char* path, FSForkIdentity* identity);
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
// Writes the fork's bytes through to the disk.
OSErr FSFlushFork(FSIORefNum forkRefNum);
OSErr FSCloseFork(FSIORefNum forkRefNum);

// Folder iteration; only flat iteration is offered.
typedef struct OpaqueFSIterator* FSIterator;
enum : UInt32 { kFSIterateFlat = 0 };
OSErr FSOpenIterator(const FSRef* container, UInt32 iteratorFlags, FSIterator* iterator);
OSErr FSCloseIterator(FSIterator iterator);
// Entries whose path would not fit a reference are passed over; the end gives errFSNoMoreItems.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, UInt32 maximumObjects, UInt32* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* specs,
                           HFSUniStr255* names);

// The classic specification calls: a specification may name an item that does not exist yet
// (fnfErr, with the FSSpec filled in). fileName is a full POSIX path or, with dirID and
// vRefNum 0, an HFS path "Volume:folder:name", the volume named by its mount point ("/:tmp:a"
// on the root volume); a name that is both is the existing item it names as a POSIX path.
OSErr FSMakeFSSpec(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);
// An FSSpec for a full POSIX path of any length an FSRef holds: a Str255 path stops at 255
// bytes, which a deep folder passes. Answers as FSMakeFSSpec does.
OSErr FSPathMakeFSSpec(const char* path, FSSpec* spec);
OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);

// Text conversions used by the calls above and their callers: UTF-8 to and from UTF-16.
// Both stop at the capacity of the output; they return the units written.
UInt32 FSUTF8ToUniChars(const char* utf8, UInt32 utf8Length, UniChar* out, UInt32 capacity);
UInt32 FSUniCharsToUTF8(const UniChar* chars, UInt32 count, char* out, UInt32 capacity);
