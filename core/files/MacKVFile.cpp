/*
 * Implements a file object on the Mac File Manager, together with the folder iterator and the path
 * helpers they share. Operations that address an item by name turn the stored path into an FSRef
 * through RefOf when they run, so between calls the object holds a path and at most one open fork.
 * Open stores the fork reference that reading, writing and seeking work on, and Close clears it. A
 * trailing slash in the path marks a folder, and RefOf strips it before asking the system.
 * fFileInfo caches what the catalog says of the item and also supplies type and creator when a
 * file is created.
 */
#include "core/files/MacKVFile.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "core/KVFileType.h"
#include "core/KVPlatformUtilities.h"
#include "core/KVString.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Folders.h"
#include "platform/files/Volumes.h"
#include "platform/resources/ResourceFork.h"

namespace {

std::string Text(const TKVStringUTF8& s) { return std::string(s); }

// The pointer leads into the string itself, so it is valid only while that string lives unchanged.
const UInt8* Bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.c_str()); }

// A path's reference; a folder's trailing separator is not part of its reference.
OSErr RefOf(const std::string& path, FSRef& ref) {
    // The root keeps its single slash because stripping stops at one character: "/a//" becomes
    // "/a", "/" stays "/".
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // An object without a path thus reports the same error as a missing file.
    if (p.empty()) return fnfErr;
    return FSPathMakeRef(Bytes(p), &ref, nullptr);
}

// The UTF-16 units of a name, at most 255.
UInt32 Units(const std::string& name, UniChar* out) {
    // The caller's array must have room for 255 units, whatever the length of the name.
    return FSUTF8ToUniChars(name.data(), UInt32(name.size()), out, 255);
}

// What the file object keeps of an item (the volume costs a look at the mount table).
constexpr FSCatalogInfoBitmap kFileInfoBits = kFSCatInfoNodeFlags | kFSCatInfoCreateDate |
                                              kFSCatInfoContentMod | kFSCatInfoFinderInfo |
                                              kFSCatInfoDataSizes | kFSCatInfoRsrcSizes;

// Fork calls take 32-bit counts. A request of 0x100000000 bytes becomes 0xFFFFFFFF, where a plain
// cast would make it 0; callers learn the real amount from the count done.
UInt32 ClampCount(unsigned long n) { return n > 0xFFFFFFFFul ? 0xFFFFFFFFu : UInt32(n); }

}  // namespace

// Zero for either code selects the class default.
TMAC_KVFile::TMAC_KVFile(unsigned long creator, unsigned long type) {
    fFileInfo.fCreator = UInt32(creator ? creator : sDefaultCreator);
    fFileInfo.fType = UInt32(type ? type : sDefaultType);
}

// An error from this last close has nowhere to go; a caller who needs it must call Close first.
TMAC_KVFile::~TMAC_KVFile() { Close(); }

// Common end of the path setters: it forces the trailing slash on folders, which SetFileName and
// CreateOnDisk later read as the mark of a folder.
KVErr TMAC_KVFile::SetPathAndKind(std::string path, bool isDirectory) {
    if (isDirectory && (path.empty() || path.back() != '/')) path += '/';
    SetPath(path);
    fFileInfo.fIsDirectory = isDirectory;
    // Must follow SetPath, since it looks the item up by the stored path. Its result is dropped on
    // purpose: a path may name a file still to be created, and then the type and creator already
    // held stay in force.
    ReadFileTypeAndCreator();
    return kKVNoErr;
}

KVErr TMAC_KVFile::SetWithFullPathName(const TKVStringUTF8& path, bool isDirectory) {
    std::string p = Text(path);
    // A name without any slash replaces only the base name within the current path, and the
    // resulting path is then set as a whole. The qualified call runs the base class's version, not
    // the override below.
    if (p.find('/') == std::string::npos) {
        TKVFile::SetBaseName(path);
        p = Text(fPath);
    }
    return SetPathAndKind(p, isDirectory);
}

KVErr TMAC_KVFile::SetWithPathName(const TKVStringUTF8& path, bool isDirectory) {
    return SetPathAndKind(Text(path), isDirectory);
}

// Takes over path, kind and permission. The other object's open fork is not shared; this one has
// to be opened by itself.
KVErr TMAC_KVFile::SetWithFile(const IKVFile& other) {
    TKVStringUTF8 full;
    other.GetFileFullPathName(full);
    SetWithFullPathName(full, other.IsDirectory());
    other.GetPermissions(fPermission);
    return kKVNoErr;
}

// Replaces the last component of the stored path only; nothing on disk is renamed. With "/a/b/"
// and the name "c", the slash is taken off, "/a/" is kept, and the result is "/a/c/".
void TMAC_KVFile::SetFileName(const TKVStringUTF8& name) {
    std::string p = Path();
    const bool folder = !p.empty() && p.back() == '/';
    if (folder) p.pop_back();
    size_t slash = p.rfind('/');
    p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + Text(name);
    if (folder) p += '/';
    SetPath(p);
}

KVErr TMAC_KVFile::SetBaseName(const TKVStringUTF8& name) {
    TKVStringUTF8 old;
    GetFileName(old);
    std::string o = Text(old);
    // The old extension, from the last dot on, is carried over: "report.txt" given "final" becomes
    // "final.txt", and "a.tar.gz" given "b" becomes "b.gz".
    size_t dot = o.rfind('.');
    SetFileName(TKVStringUTF8(Text(name) + (dot == std::string::npos ? "" : o.substr(dot))));
    return kKVNoErr;
}

KVErr TMAC_KVFile::SetPermissions(EFilePermission p) {
    fPermission = p;
    return kKVNoErr;
}

bool TMAC_KVFile::Exists() const {
    FSRef ref;
    return RefOf(Path(), ref) == noErr;
}

// Opens an existing item and never creates one; a new file needs CreateOnDisk first. On an object
// that is already open it succeeds at once, so a permission changed since then has no effect until
// the next Close and Open.
KVErr TMAC_KVFile::Open() {
    if (IsOpen()) return kKVNoErr;
    // Bits above read and write belong to callers (a stream's must-exist bit).
    const int p = int(fPermission) & kFilePermReadWrite;
    // Anything other than write or read-write, including no bits at all, opens for reading.
    SInt8 perm = p == kFilePermWrite       ? SInt8(fsWrPerm)
                 : p == kFilePermReadWrite ? SInt8(fsRdWrPerm)
                                           : SInt8(fsRdPerm);
    FSRef ref;
    OSErr err = RefOf(Path(), ref);
    if (err) return OSErrToKVErr(err);
    HFSUniStr255 fork;
    // fResourceFork is decided by CreateOnDisk or ReadFileTypeAndCreator, so one of them must have
    // run for a file that has only a resource fork to open on its content.
    if (fResourceFork)
        FSGetResourceForkName(&fork);
    else
        FSGetDataForkName(&fork);
    FSIORefNum refNum = 0;
    err = FSOpenFork(&ref, fork.length, fork.unicode, perm, &refNum);
    if (err) return OSErrToKVErr(err);
    fForkRef = refNum;
    return kKVNoErr;
}

KVErr TMAC_KVFile::Close() {
    if (!IsOpen()) return kKVNoErr;
    OSErr err = FSCloseFork(fForkRef);
    // Cleared even if closing failed; the error is still returned.
    fForkRef = 0;
    return OSErrToKVErr(err);
}

KVErr TMAC_KVFile::Read(void* buffer, unsigned long count, unsigned long* done) {
    unsigned long local = 0;
    // Callers may pass null for the count; the local stands in so that the code below can write it
    // unconditionally.
    if (!done) done = &local;
    *done = 0;
    if (!IsOpen()) return kKVErrBadFileRef;
    UInt32 actual = 0;
    // The count is handed on even with an error: a read of 100 bytes with 40 left gives 40 bytes
    // together with the end-of-file error.
    OSErr err = FSReadFork(fForkRef, fsAtMark, 0, ClampCount(count), buffer, &actual);
    *done = actual;
    return OSErrToKVErr(err);
}

KVErr TMAC_KVFile::Write(const void* buffer, unsigned long count, unsigned long* done) {
    unsigned long local = 0;
    if (!done) done = &local;
    *done = 0;
    if (!IsOpen()) return kKVErrBadFileRef;
    UInt32 actual = 0;
    // Writes at the fork's own mark, which Read and Seek also move. A failed write can still have
    // stored part of the data, so the count done is reported either way.
    OSErr err = FSWriteFork(fForkRef, fsAtMark, 0, ClampCount(count), buffer, &actual);
    *done = actual;
    return OSErrToKVErr(err);
}

KVErr TMAC_KVFile::Seek(long long offset, EFileSeekType origin) {
    if (!IsOpen()) return kKVErrBadFileRef;
    UInt16 mode;
    switch (origin) {
        case kSeekFromStart:
            mode = fsFromStart;
            break;
        case kSeekFromCurrent:
            mode = fsFromMark;
            break;
        case kSeekFromEnd:
            mode = fsFromLEOF;
            break;
        default:
            return kKVNoErr;
    }
    // The mark is saved because a growing seek needs it again below.
    SInt64 remembered = 0;
    OSErr err = FSGetForkPosition(fForkRef, &remembered);
    if (err) return OSErrToKVErr(err);
    err = FSSetForkPosition(fForkRef, mode, offset);
    // Success and every error but end-of-file finish here; only a target past the end goes on to
    // grow the fork.
    if (err != eofErr) return OSErrToKVErr(err);
    // Beyond the end: the file grows to the new position.
    err = FSSetForkPosition(fForkRef, fsFromStart, remembered);
    // Size and position use the same origin and offset, so the mark has to be back at its old
    // place first. With a fork of 100 bytes, the mark at 80 and a seek of 50 from the current
    // position, the size becomes 130 and the mark follows to 130.
    if (!err) err = FSSetForkSize(fForkRef, mode, offset);
    if (!err) err = FSSetForkPosition(fForkRef, mode, offset);
    return OSErrToKVErr(err);
}

KVErr TMAC_KVFile::GetSize(unsigned long& out) {
    if (!IsOpen()) return kKVErrBadFileRef;
    SInt64 size = 0;
    OSErr err = FSGetForkSize(fForkRef, &size);
    // The caller's value is left untouched on failure, here and in GetPosition.
    if (!err) out = UInt32(size);
    return OSErrToKVErr(err);
}

KVErr TMAC_KVFile::GetPosition(unsigned long& out) {
    if (!IsOpen()) return kKVErrBadFileRef;
    SInt64 pos = 0;
    OSErr err = FSGetForkPosition(fForkRef, &pos);
    if (!err) out = UInt32(pos);
    return OSErrToKVErr(err);
}

KVErr TMAC_KVFile::SetEOF(unsigned long length) {
    if (!IsOpen()) return kKVErrBadFileRef;
    // Cuts the fork off or extends it, measured from its start.
    return OSErrToKVErr(FSSetForkSize(fForkRef, fsFromStart, SInt64(length)));
}

KVErr TMAC_KVFile::Flush() {
    OSErr err = noErr;
    // A closed file still has its folder flushed; a failed fork flush skips the folder and is what
    // the caller gets.
    if (IsOpen()) err = FSFlushFork(fForkRef);
    // The file's entry too, which a first write created: its folder, not the whole volume.
    if (!err) err = FSFlushFolderOf(Path());
    return OSErrToKVErr(err);
}

KVErr TMAC_KVFile::Rename(const TKVStringUTF8& name) {
    std::string n = Text(name);
    // Every separator would turn into a path separator of the cleaned path.
    if (n.find_first_of("/:\\") != std::string::npos) return OSErrToKVErr(bdNamErr);
    FSRef ref;
    OSErr err = RefOf(Path(), ref);
    if (err) return OSErrToKVErr(err);
    UniChar units[255];
    UInt32 count = Units(n, units);
    err = FSRenameUnicode(&ref, count, units, 0, nullptr);
    if (err) return OSErrToKVErr(err);
    // The stored path follows only after the disk has accepted the new name, so a failed rename
    // leaves the object pointing at the item under its old name.
    SetFileName(name);
    return kKVNoErr;
}

KVErr TMAC_KVFile::Remove(bool recursive) {
    // The fork is closed before deletion. An error from closing is kept and returned only if the
    // deletion itself succeeds; a deletion error takes its place.
    KVErr result = Close();
    std::string p = Path();
    // A folder without the recursive flag takes this way too and is deleted as a single object, so
    // its contents are not walked.
    if (!IsDirectory() || !recursive) {
        FSRef ref;
        OSErr err = RefOf(p, ref);
        if (err) return OSErrToKVErr(err);
        err = FSDeleteObject(&ref);
        if (err) {
            // Only files get a second try through unlink; for folders the File Manager's error is
            // final.
            if (IsDirectory()) return OSErrToKVErr(err);
            return unlink(p.c_str()) == 0 ? kKVNoErr : kKVErrGeneric;
        }
        return result;
    }
    return DeleteRecursively(fPath) ? result : kKVErrBadFileRef;
}

KVErr TMAC_KVFile::Trash() {
    Close();
    return MoveToTrash(fPath) ? kKVNoErr : kKVErrGeneric;
}

// Creates the item the path names: a folder if the path ends in a slash, otherwise a file with a
// resource or data fork. The parent folder must already exist, as no missing levels are made.
KVErr TMAC_KVFile::CreateOnDisk() {
    std::string p = Path();
    if (!p.empty() && p.back() == '/') {
        // For "/a/b/" this gives "/a/b", split into the parent "/a/" and the name "b". For "/b/"
        // the parent is "/", which RefOf leaves as it is.
        std::string folder = p.substr(0, p.size() - 1);
        size_t slash = folder.rfind('/');
        if (slash == std::string::npos) return kKVErrNotFound;
        FSRef parent;
        OSErr err = RefOf(folder.substr(0, slash + 1), parent);
        if (err) return OSErrToKVErr(err);
        UniChar units[255];
        UInt32 count = Units(folder.substr(slash + 1), units);
        return OSErrToKVErr(
            FSCreateDirectoryUnicode(&parent, count, units, 0, nullptr, nullptr, nullptr, nullptr));
    }
    // The cached sizes choose the fork: a description with resource bytes and no data bytes makes
    // a resource file, and Open will then use that fork.
    fResourceFork = fFileInfo.fResourceSize != 0 && fFileInfo.fDataSize == 0;
    if (fResourceFork) {
        FSSpec spec;
        KVErr err = FSSpecFromFullPathname(fPath, spec);
        // Not found is the normal answer here, since the file is about to be created; the spec is
        // usable all the same.
        if (err && err != kKVErrNotFound) return err;
        return OSErrToKVErr(FSpCreateResFile(&spec, fFileInfo.fCreator, fFileInfo.fType, 0));
    }
    TKVStringUTF8 folder, name;
    GetPathName(folder);
    GetFileName(name);
    FSRef parent;
    OSErr err = RefOf(Text(folder), parent);
    if (err) return OSErrToKVErr(err);
    UniChar units[255];
    UInt32 count = Units(Text(name), units);
    FSCatalogInfo info{};
    info.finderInfo.fileType = fFileInfo.fType;
    info.finderInfo.fileCreator = fFileInfo.fCreator;
    return OSErrToKVErr(
        FSCreateFileUnicode(&parent, count, units, kFSCatInfoFinderInfo, &info, nullptr, nullptr));
}

KVErr TMAC_KVFile::GetCatalogInfo(FSCatalogInfo* info) const {
    FSRef ref;
    OSErr err = RefOf(Path(), ref);
    // Only the fields in kFileInfoBits are filled in; the volume, for one, is not.
    if (!err) err = FSGetCatalogInfo(&ref, kFileInfoBits, info, nullptr, nullptr, nullptr);
    return OSErrToKVErr(err);
}

KVErr TMAC_KVFile::SetCatalogInfo(FSCatalogInfo* info) {
    FSRef ref;
    OSErr err = RefOf(Path(), ref);
    // Writes every settable field, so the caller should pass a block obtained from the catalog and
    // then changed, not one only partly filled.
    if (!err) err = FSSetCatalogInfo(&ref, kFSCatInfoSettableInfo, info);
    return OSErrToKVErr(err);
}

void TMAC_KVFile::FileInfoFromCatInfo(const FSCatalogInfo& info) {
    fFileInfo.fIsDirectory = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
    fFileInfo.fInvisible = (info.finderInfo.finderFlags & kIsInvisible) != 0;
    fFileInfo.fLocked = (info.finderInfo.finderFlags & kNameLocked) != 0;
    fFileInfo.fCreationTime.fHigh = 0;
    fFileInfo.fCreationTime.fLow = info.createDate.lowSeconds;
    fFileInfo.fModificationTime.fHigh = 0;
    fFileInfo.fModificationTime.fLow = info.contentModDate.lowSeconds;
    // Folders have neither fork sizes nor type and creator here, so these are zeroed and nothing
    // is left over from an earlier item.
    if (fFileInfo.fIsDirectory) {
        fFileInfo.fDataSize = fFileInfo.fResourceSize = 0;
        fFileInfo.fType = fFileInfo.fCreator = 0;
    } else {
        fFileInfo.fDataSize = info.dataLogicalSize;
        fFileInfo.fResourceSize = info.rsrcLogicalSize;
        fFileInfo.fType = info.finderInfo.fileType;
        fFileInfo.fCreator = info.finderInfo.fileCreator;
    }
}

KVErr TMAC_KVFile::GetFileInfo(APIFileInfo& out) {
    FSCatalogInfo info{};
    KVErr err = GetCatalogInfo(&info);
    // On failure both the caller's structure and the cached description keep their old contents.
    if (err) return err;
    FileInfoFromCatInfo(info);
    out = fFileInfo;
    return kKVNoErr;
}

KVErr TMAC_KVFile::SetFileInfo(const APIFileInfo& in) {
    // The cache is updated before the disk is touched, so a description given for a file that does
    // not exist yet returns an error but is still there for CreateOnDisk.
    fFileInfo = in;
    FSCatalogInfo info{};
    KVErr err = GetCatalogInfo(&info);
    if (err) return err;
    // The flags are read, changed and written back because the Finder info is stored as a whole;
    // bits other than invisible and locked, such as the alias bit, survive.
    UInt16 flags = info.finderInfo.finderFlags;
    flags = in.fInvisible ? UInt16(flags | kIsInvisible) : UInt16(flags & ~kIsInvisible);
    flags = in.fLocked ? UInt16(flags | kNameLocked) : UInt16(flags & ~kNameLocked);
    info.finderInfo.finderFlags = flags;
    info.createDate.lowSeconds = in.fCreationTime.fLow;
    info.contentModDate.lowSeconds = in.fModificationTime.fLow;
    info.createDate.highSeconds = info.contentModDate.highSeconds = 0;
    info.createDate.fraction = info.contentModDate.fraction = 0;
    info.finderInfo.fileType = in.fType;
    info.finderInfo.fileCreator = in.fCreator;
    FSCatalogInfoBitmap which = kFSCatInfoFinderInfo;
    // A date of 0 (a fresh description) leaves the file's dates alone.
    if (in.fModificationTime.fLow) which |= kFSCatInfoContentMod;
    FSRef ref;
    OSErr e = RefOf(Path(), ref);
    if (!e) e = FSSetCatalogInfo(&ref, which, &info);
    return OSErrToKVErr(e);
}

KVErr TMAC_KVFile::ReadFileTypeAndCreator() {
    FSCatalogInfo info{};
    KVErr err = GetCatalogInfo(&info);
    if (err) return err;
    if (info.nodeFlags & kFSNodeIsDirectoryMask) {
        fFileInfo.fType = fFileInfo.fCreator = 0;
    } else {
        fFileInfo.fType = info.finderInfo.fileType;
        fFileInfo.fCreator = info.finderInfo.fileCreator;
        fFileInfo.fDataSize = info.dataLogicalSize;
        fFileInfo.fResourceSize = info.rsrcLogicalSize;
        // A file with resource bytes but an empty data fork is switched to its resource fork, so
        // that Open reaches its content.
        if (info.rsrcLogicalSize && !info.dataLogicalSize) fResourceFork = true;
    }
    return kKVNoErr;
}

KVErr TMAC_KVFile::WriteFileTypeAndCreator() {
    FSCatalogInfo info{};
    // The current Finder info is fetched first, since writing it replaces all of it; starting from
    // zeros would wipe the file's flags.
    KVErr err = GetCatalogInfo(&info);
    if (err) return err;
    info.finderInfo.fileType = fFileInfo.fType;
    info.finderInfo.fileCreator = fFileInfo.fCreator;
    FSRef ref;
    OSErr e = RefOf(Path(), ref);
    if (!e) e = FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
    return OSErrToKVErr(e);
}

KVErr TMAC_KVFile::GetPlatformFileType(unsigned long& type) const {
    FSCatalogInfo info{};
    KVErr err = GetCatalogInfo(&info);
    // A missing file counts as one of unknown type, not as a failure. Other errors are returned
    // and leave the caller's value alone.
    if (err == kKVErrNotFound) {
        type = FOUR_CHAR_CODE("????");
        return kKVNoErr;
    }
    if (!err) type = info.finderInfo.fileType;
    return err;
}

KVErr TMAC_KVFile::SetPlatformFileType(const unsigned long& type) {
    fFileInfo.fType = UInt32(type);
    if (!Exists()) return kKVNoErr;  // written when the file is created
    return WriteFileTypeAndCreator();
}

// Folder iteration.

TMAC_KVFileIterator::TMAC_KVFileIterator(const TKVStringUTF8& path, TKVFileType* filter,
                                         bool resolveAliases)
    : TKVFileIterator(path, filter, resolveAliases) {
    if (fActive) {
        fIndex = 1;
        fIsFolder = false;
    }
}

TMAC_KVFileIterator::~TMAC_KVFileIterator() {
    // The iterator owns the item block that FSGetDirectoryItems allocated.
    if (fItems) DisposeHandle(reinterpret_cast<Handle>(fItems));
}

void TMAC_KVFileIterator::First(TKVFile* entry) {
    // Freeing the old block first lets an iteration be restarted with First at any time.
    if (fItems) DisposeHandle(reinterpret_cast<Handle>(fItems));
    fItems = nullptr;
    fCount = 0;
    FSRef folder;
    std::string path = Text(fPath);
    FSCatalogInfo info{};
    if (path.empty() || RefOf(path, folder) != noErr ||
        FSGetCatalogInfo(&folder, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) != noErr) {
        fMore = false;
        return;
    }
    fIndex = 0;
    // Kept for FetchNext, which compares it with the volume of each alias's target folder.
    fVolume = info.volume;
    unsigned char changed = 0;
    // The whole list is taken at once, so entries added to the folder later do not appear until
    // First is called again.
    if (FSGetDirectoryItems(&folder, &fItems, &fCount, &changed) != noErr) {
        fMore = false;
        return;
    }
    FetchNext(entry);
}

void TMAC_KVFileIterator::Next(TKVFile* entry) { FetchNext(entry); }

// Advances to the next entry that passes and fills the caller's object with it. fMore tells
// whether that happened; when it is false, the object was not changed by this call. Entries to be
// skipped go round the loop again.
void TMAC_KVFileIterator::FetchNext(TKVFile* entry) {
    TMAC_KVFile* file = dynamic_cast<TMAC_KVFile*>(entry);
    for (;;) {
        // An entry object of another class ends the iteration, since only a TMAC_KVFile can take
        // the catalog info.
        if (!fItems || fIndex >= fCount || !file) {
            fMore = false;
            return;
        }
        FSRef ref = (*fItems)[fIndex++];
        FSCatalogInfo info{};
        if (FSGetCatalogInfo(&ref, kFileInfoBits, &info, nullptr, nullptr, nullptr)) {
            fMore = false;
            return;
        }
        std::string entryPath = ref.path;
        // From here on the info describes the target. The path changes to the target's only for a
        // folder on the same volume; an alias to a file, or to a folder elsewhere, keeps the
        // alias's own path.
        if (fResolveAliases && (info.finderInfo.finderFlags & kIsAlias)) {
            FSRef target = ref;
            Boolean isFolder = false, aliased = false;
            if (FSResolveAliasFileWithMountFlags(&target, true, &isFolder, &aliased, 0) ||
                FSGetCatalogInfo(&target, kFileInfoBits | kFSCatInfoVolume, &info, nullptr, nullptr,
                                 nullptr)) {
                fMore = false;
                return;
            }
            if (isFolder && info.volume == fVolume) {
                // An alias of one of its own folders would lead a walk in circles: skipped.
                std::string t = target.path;
                bool ancestor = false;
                // Climbs from the entry to the root, comparing each parent. For "/a/b/link"
                // pointing to "/a" it tries "/a/b", then "/a", which matches, and the entry is
                // skipped.
                for (std::string up = entryPath; up.size() > 1;) {
                    up = up.substr(0, up.rfind('/'));
                    if (up.empty()) up = "/";
                    if (up == t) ancestor = true;
                    if (up == "/") break;
                }
                if (ancestor) continue;
                entryPath = t;
            }
        }
        // An entry whose path cannot be made is passed over, never given a stale one.
        TKVStringUTF8 made;
        FSRef named;
        if (RefOf(entryPath, named) != noErr || !GetPathFromFSRef(made, &named)) continue;
        const bool isFolder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
        // The filter applies to files only, so folders get through for callers that descend into
        // them. A file passes if either its extension code or its catalog type is in the filter.
        if (!isFolder && fFilter) {
            const unsigned long ext = ExtractFileExtension(made);
            const unsigned long type = info.finderInfo.fileType;
            if (!fFilter->ContainsPlatformType(ext) && !fFilter->ContainsPlatformType(type))
                continue;
        }
        fIsFolder = isFolder;
        // The catalog info already in hand is used, and SetPath takes the path as made, which ends
        // in a slash for folders.
        file->FileInfoFromCatInfo(info);
        file->SetPath(Text(made));
        fMore = true;
        return;
    }
}

// Path functions.

KVErr FSRefFromFullPathname(const TKVStringUTF8& path, FSRef& ref) {
    return OSErrToKVErr(RefOf(Text(path), ref));
}

KVErr FSSpecFromFullPathname(const TKVStringUTF8& path, FSSpec& spec) {
    FSRef ref;
    std::string p = Text(path);
    OSErr err = RefOf(p, ref);
    // An existing item gets its spec straight from the catalog, with no limit from the length of
    // an HFS path.
    if (!err) return OSErrToKVErr(FSGetCatalogInfo(&ref, 0, nullptr, nullptr, &spec, nullptr));
    TKVString1023 hfs;
    KVErr kerr = TKVFile::ConvertPOSIXtoHFS(path, hfs);
    if (kerr) return kerr;
    Str255 name;
    std::string h = std::string(hfs);
    if (h.size() > 255) return OSErrToKVErr(bdNamErr);
    // A Pascal string holds its length in the first byte, hence the limit of 255 bytes checked
    // above.
    name[0] = UInt8(h.size());
    std::memcpy(name + 1, h.data(), h.size());
    // For an item missing from an existing folder the call fills in the spec and still returns the
    // not-found error, which CreateOnDisk relies on.
    return OSErrToKVErr(FSMakeFSSpec(0, 0, name, &spec));
}

KVErr FilenameFromFSSpec(const FSSpec& spec, TKVStringUTF8& out) {
    out = std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    return kKVNoErr;
}

// Gives the folder part with its trailing slash, also for an item that does not exist;
// Mac_FullPathnameFromFSSpec appends the name to it.
KVErr PathnameFromFSSpec(const FSSpec& spec, TKVStringUTF8& out) {
    FSRef ref;
    const bool exists = FSpMakeFSRef(&spec, &ref) == noErr;
    if (!exists && RefOf(spec.parentPath, ref) != noErr) return kKVErrGeneric;
    std::string p = ref.path;
    if (p.size() >= TKVFile::MaxPathLength()) return kKVErrGeneric;
    // Without an existing item, the reference is that of the parent folder; with an empty name, it
    // is the folder itself. Both only need the slash.
    if (!exists || spec.name[0] == 0) {
        if (p.back() != '/') p += '/';
    } else {
        // Here the reference is the item's own, so its name is cut off: "/a/b" leaves "/a/".
        p.erase(p.rfind('/') + 1);
    }
    out = p;
    return kKVNoErr;
}

KVErr Mac_FullPathnameFromFSSpec(const FSSpec& spec, TKVStringUTF8& out) {
    TKVStringUTF8 folder, name;
    KVErr err = PathnameFromFSSpec(spec, folder);
    if (err) return err;
    FilenameFromFSSpec(spec, name);
    out = Text(folder) + Text(name);
    return kKVNoErr;
}

bool GetPathFromFSRef(TKVStringUTF8& out, const FSRef* ref) {
    UInt8 path[1024];
    if (!ref || FSRefMakePath(ref, path, sizeof path - 1) != noErr) return false;
    std::string p = reinterpret_cast<char*>(path);
    Boolean isDir = false;
    if (FSPathMakeRef(path, nullptr, &isDir) == noErr && isDir && p != "/") {
        // The slash has to fit as well: a folder path of 1022 characters passes as 1023, one of
        // 1023 is refused.
        if (p.size() + 1 > 1023) return false;
        p += '/';
    }
    out = p;
    return true;
}

OSErr FSGetNodeID(const FSRef* ref, long* nodeID, unsigned char* isDirectory) {
    // Either output may be null, and only what is wanted is requested from the catalog.
    FSCatalogInfoBitmap which = 0;
    if (nodeID) which |= kFSCatInfoNodeID;
    if (isDirectory) which |= kFSCatInfoNodeFlags;
    FSCatalogInfo info{};
    OSErr err = FSGetCatalogInfo(ref, which, &info, nullptr, nullptr, nullptr);
    if (!err && nodeID) *nodeID = long(info.nodeID);
    if (!err && isDirectory) *isDirectory = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
    return err;
}

OSErr VolumeNameFromFullPathname(const TKVStringUTF8& path, TKVString& out) {
    std::string p = Text(path);
    size_t slash = p.find('/');
    if (slash == std::string::npos) return nsvErr;
    out.FromText(p.data(), UInt32(slash));
    return noErr;
}

UInt32 ExtractFileExtension(const TKVStringUTF8& path) {
    std::string p = Text(path);
    size_t dot = p.rfind('.');
    size_t slash = p.rfind('/');
    // A dot in a folder name is not an extension: "/a.b/c" gives 0.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    // At most three characters after the dot fit beside it in the 32-bit code, so ".jpeg" gives 0.
    if (p.size() - dot > 4) return 0;
    // The dot fills the top byte and the upper-cased characters follow from the left: ".txt" gives
    // 0x2E545854 and ".c" gives 0x2E430000.
    UInt32 code = 0x2E000000;
    int shift = 16;
    for (size_t i = dot + 1; i < p.size(); ++i, shift -= 8)
        code |= UInt32(UInt8(std::toupper(static_cast<unsigned char>(p[i])))) << shift;
    return code;
}

// Collects references to all direct entries of a folder in one handle. On success the caller owns
// it and must release it with DisposeHandle, even when the count is 0; on failure it is freed here
// and the items pointer is not set.
OSErr FSGetDirectoryItems(const FSRef* folder, FSRef*** items, unsigned long* count,
                          unsigned char* changed) {
    if (!folder || !items || !count || !changed) return paramErr;
    *count = 0;
    *changed = false;
    Handle block = NewHandle(0);
    if (!block) return memFullErr;
    FSIterator it = nullptr;
    OSErr err = FSOpenIterator(folder, kFSIterateFlat, &it);
    while (!err) {
        FSRef refs[10];
        UInt32 got = 0;
        Boolean moved = false;
        err = FSGetCatalogInfoBulk(it, 10, &got, &moved, kFSCatInfoNone, nullptr, refs, nullptr,
                                   nullptr);
        if (moved) *changed = true;
        // The end of the listing may arrive together with the last entries, so that one error must
        // still pass through the copying below before the loop condition stops it.
        if (err && err != errFSNoMoreItems) break;
        if (got) {
            Size old = GetHandleSize(block);
            SetHandleSize(block, old + Size(got * sizeof(FSRef)));
            if (MemError()) {
                err = memFullErr;
                break;
            }
            // The block is dereferenced again after each resize, because growing a handle may move
            // its memory.
            std::memcpy(*block + old, refs, got * sizeof(FSRef));
            *count += got;
        }
    }
    if (it) FSCloseIterator(it);
    if (err == errFSNoMoreItems) {
        *items = reinterpret_cast<FSRef**>(block);
        return noErr;
    }
    DisposeHandle(block);
    *count = 0;
    return err;
}

bool MoveToTrash(const TKVStringUTF8& path) {
    FSRef ref;
    return RefOf(Text(path), ref) == noErr && FSMoveObjectToTrashSync(&ref, nullptr, 0) == noErr;
}

KVErr KVExchangeFiles(const TKVFile& a, const TKVFile& b) {
    TKVStringUTF8 pa, pb;
    a.GetFileFullPathName(pa);
    b.GetFileFullPathName(pb);
    FSRef ra, rb;
    OSErr err = RefOf(Text(pa), ra);
    // Both paths must resolve before anything is exchanged.
    if (!err) err = RefOf(Text(pb), rb);
    if (!err) err = FSExchangeObjects(&ra, &rb);
    return OSErrToKVErr(err);
}

bool DeleteRecursively(const TKVStringUTF8& path) {
    FSRef ref;
    return RefOf(Text(path), ref) == noErr && FSDeleteContainer(&ref) == noErr;
}

// Statics of the file object that need the platform.

KVErr TKVFile::GetAppPath(TKVStringUTF8& out, bool inBundle) {
    static std::string* sBundle = nullptr;
    static std::string* sExecutable = nullptr;
    // The executable is looked up once and both strings stay allocated for the rest of the
    // process; a failed lookup stores nothing and is tried again on the next call.
    if (!sBundle) {
        FSRef exe;
        if (FSGetExecutableRef(&exe) != noErr) return kKVErrGeneric;
        std::string e = exe.path;
        sExecutable = new std::string(e);
        sBundle = new std::string(e.substr(0, e.rfind('/')));
    }
    // For an executable "/x/y/app", the flag selects "/x/y/app" itself; without it the answer is
    // its folder "/x/y", with no trailing slash.
    out = inBundle ? *sExecutable : *sBundle;
    return kKVNoErr;
}

KVErr TKVFile::GetPreferencesPath(TKVStringUTF8& out, bool local) {
    FSRef ref;
    if (FSFindFolder(local ? kLocalDomain : kUserDomain, kPreferencesFolderType, kCreateFolder,
                     &ref) != noErr)
        return kKVErrGeneric;
    std::string p = ref.path;
    // Callers can append a file name directly.
    if (p.back() != '/') p += '/';
    out = p;
    return kKVNoErr;
}

// HFS paths name the volume by its mount point, then the folders, colon-separated; a colon in
// a POSIX name is a slash in the HFS path.
KVErr TKVFile::ConvertPOSIXtoHFS(const TKVStringUTF8& posix, TKVString& hfs) {
    std::string p = Text(posix);
    if (p.empty() || p[0] != '/') return kKVErrGeneric;
    std::string existing = p;
    FSVolumeRefNum volume = 0;
    // Drops components from the end until the system knows the volume, so a path whose last parts
    // do not exist yet can be converted too. Reaching the root without an answer ends the search.
    while (FSVolumeOfPath(existing.c_str(), &volume) != noErr) {
        if (existing == "/") return kKVErrGeneric;
        existing = existing.substr(0, existing.rfind('/'));
        if (existing.empty()) existing = "/";
    }
    std::string mount = FSVolumeMountPoint(volume);
    std::string rest = p.substr(mount == "/" ? 1 : mount.size());
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    // Both characters must be swapped in one pass, or the second replacement would undo the first.
    // On a volume mounted at "/Volumes/D", the path "/Volumes/D/a/b:c" gives "a:b/c" here and
    // "/Volumes/D:a:b/c" in the end.
    for (char& c : rest) c = c == '/' ? ':' : c == ':' ? '/' : c;
    std::string out = mount + ":" + rest;
    if (out.size() > MaxPathLength()) return kKVErrGeneric;
    hfs.FromText(out.data(), UInt32(out.size()));
    return kKVNoErr;
}

KVErr TKVFile::ConvertHFStoPOSIX(const TKVString& hfs, TKVStringUTF8& posix) {
    std::string h = std::string(hfs);
    if (h.size() > 255) return kKVErrGeneric;
    Str255 name;
    name[0] = UInt8(h.size());
    std::memcpy(name + 1, h.data(), h.size());
    FSSpec spec;
    OSErr err = FSMakeFSSpec(0, 0, name, &spec);
    // Not found is accepted because the spec still carries parent and name, which is all the path
    // needs.
    if (err && err != fnfErr) return OSErrToKVErr(err);
    std::string p = spec.parentPath;
    std::string leaf(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    // A leaf of "/" stands for the root and adds nothing; a parent of "/" already supplies the
    // separator, so "/" and "a" give "/a", not "//a".
    if (leaf != "/") p += (p == "/" ? "" : "/") + leaf;
    posix = p;
    return kKVNoErr;
}
