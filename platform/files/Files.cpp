/*
 * Carries out Macintosh-style file calls (references, specs, catalog information, forks, folder
 * iterators, trash) with POSIX and Linux system calls. An FSRef is simply an absolute path as
 * text: path text enters through normalise, setRef stores it within the reference's capacity, and
 * validRef checks it before a call uses it. Failures are mostly errno values turned into OSErr by
 * lastErr. Open forks share the table gForks, so a reference number means something only between
 * FSOpenFork and FSCloseFork. Iterators live on the heap from FSOpenIterator until
 * FSCloseIterator.
 */
#include "platform/files/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/UTF8.h"
#include "platform/files/Folders.h"
#include "platform/files/PosixErrors.h"
#include "platform/files/Volumes.h"

namespace {

// Type, creator (big-endian) and Finder flags of a file.
constexpr const char* kFinderInfoAttr = "user.lumivar.finderinfo";
// Four bytes of type, four of creator and two of flags. readFinderAttr takes an attribute of just
// this length, so a changed layout makes the ones already stored unreadable.
constexpr size_t kFinderInfoAttrSize = 10;

// Reads errno as it stands, so it must be called before close, unlink or any other call that may
// set errno again.
OSErr lastErr() { return OSErrFromErrno(errno); }

// Makes an absolute path without repeated or trailing separators.
bool normalise(const char* in, std::string& out) {
    if (!in || !*in) return false;
    std::string raw;
    if (in[0] != '/') {
        char cwd[4096];
        // A relative path is taken from the current folder; without one, or with one too long for
        // the buffer, the path is refused.
        if (!getcwd(cwd, sizeof cwd)) return false;
        raw = cwd;
        raw += '/';
    }
    raw += in;
    out.clear();
    size_t i = 0;
    // Goes through the text part by part: "a//./b/" in the folder /tmp becomes "/tmp/a/b". A ".."
    // is kept as it is, because where it leads depends on links that only the system can follow.
    while (i < raw.size()) {
        while (i < raw.size() && raw[i] == '/') ++i;
        size_t j = raw.find('/', i);
        if (j == std::string::npos) j = raw.size();
        std::string part = raw.substr(i, j - i);
        i = j;
        // The part is empty when the text ends in a slash; without this test the result would get
        // a trailing slash too.
        if (part.empty() || part == ".") continue;
        out += '/';
        out += part;
    }
    // "/" and "/." leave no parts at all, and the root still needs its slash.
    if (out.empty()) out = "/";
    return true;
}

// The length is checked even when ref is null. A path as long as the capacity is refused, since
// the terminating zero needs the last byte; on failure the reference is left untouched.
OSErr setRef(FSRef* ref, const std::string& path) {
    if (path.size() >= kFSRefPathCapacity) return errFSNameTooLong;
    if (ref) std::memcpy(ref->path, path.c_str(), path.size() + 1);
    return noErr;
}

// Looks at the text only: absolute, and ended by a zero within the buffer, so that it can be used
// as a C string. Whether the item exists is left to the system call that follows.
bool validRef(const FSRef* ref) {
    return ref && ref->path[0] == '/' && std::memchr(ref->path, 0, kFSRefPathCapacity);
}

// "/a/b" gives "/a" and "/a" gives "/"; the root is its own parent.
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == 0 || slash == std::string::npos) return "/";
    return path.substr(0, slash);
}

// The root is its own leaf, so for a normalised path the result has at least one character, which
// fillCatalogInfo relies on when it looks at the first.
std::string leafOf(const std::string& path) {
    if (path == "/") return "/";
    return path.substr(path.rfind('/') + 1);
}

// Unicode names become UTF-8; names a POSIX folder cannot hold are refused.
OSErr nameFromUnicode(UniCharCount length, const UniChar* name, std::string& out) {
    if (!name || length == 0 || length > 255)
        return length > 255 ? OSErr(errFSNameTooLong) : OSErr(bdNamErr);
    // A UTF-16 unit needs at most three bytes of UTF-8 (a surrogate pair takes four for two
    // units), so 255 units always fit and the name is never cut short here.
    char buf[255 * 3 + 1];
    UInt32 n = FSUniCharsToUTF8(name, length, buf, sizeof buf - 1);
    out.assign(buf, n);
    // A slash would split the name into two parts and a zero would end it early; "." and ".."
    // already name folders.
    if (out.empty() || out == "." || out == ".." || out.find('/') != std::string::npos ||
        out.find('\0') != std::string::npos)
        return bdNamErr;
    return noErr;
}

// Names longer than 255 units are cut to what HFSUniStr255 holds; a null out means the caller does
// not want the name.
void toUniStr(const std::string& name, HFSUniStr255* out) {
    if (!out) return;
    out->length = UInt16(FSUTF8ToUniChars(name.data(), UInt32(name.size()), out->unicode, 255));
}

// Moves Unix time to the Macintosh epoch and splits the seconds into 16 high and 32 low bits;
// times before that epoch become 0. The fraction counts 1/65536 of a second: 500000000 ns gives
// 32768. FSSetCatalogInfo does the reverse.
UTCDateTime macDate(const struct timespec& ts) {
    UTCDateTime d{};
    SInt64 secs = SInt64(ts.tv_sec) + kMacEpochOffset;
    if (secs < 0) secs = 0;
    d.highSeconds = UInt16(UInt64(secs) >> 32);
    d.lowSeconds = UInt32(secs);
    d.fraction = UInt16((UInt64(ts.tv_nsec) << 16) / 1000000000ull);
    return d;
}

// Type codes of files that carry none, from the extension.
OSType typeFromExtension(const std::string& name) {
    static const struct {
        const char* ext;
        const char* type;
    } kTable[] = {
        {"txt", "TEXT"}, {"text", "TEXT"}, {"xml", "TEXT"}, {"html", "TEXT"}, {"htm", "TEXT"},
        {"tif", "TIFF"}, {"tiff", "TIFF"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"png", "PNGf"},
        {"gif", "GIFf"}, {"bmp", "BMPp"},  {"pct", "PICT"}, {"pict", "PICT"}, {"tga", "TPIC"},
        {"eps", "EPSF"}, {"pdf", "PDF "},  {"mov", "MooV"}, {"rsrc", "rsrc"},
    };
    // Only the text after the last dot counts, in lower case: "scan.old.TIF" gives 'TIFF'. A name
    // whose only dot comes first, such as ".txt", is a hidden file without an extension and gives
    // 0.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return 0;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& e : kTable)
        if (ext == e.ext) return FOUR_CHAR_CODE(*reinterpret_cast<const char(*)[5]>(e.type));
    return 0;
}

// False means the file has no usable attribute (absent, unreadable or of another length); info is
// then left as it was and the caller falls back on the extension.
bool readFinderAttr(const char* path, FileInfo& info) {
    UInt8 buf[kFinderInfoAttrSize];
    ssize_t n = getxattr(path, kFinderInfoAttr, buf, sizeof buf);
    if (n != ssize_t(sizeof buf)) return false;
    info.fileType = ReadBigEndian32(buf);
    info.fileCreator = ReadBigEndian32(buf + 4);
    info.finderFlags = ReadBigEndian16(buf + 8);
    return true;
}

// Lays the fields at offsets 0, 4 and 8, where readFinderAttr looks for them. The last argument 0
// lets setxattr create the attribute or replace one already there.
OSErr writeFinderAttr(const char* path, const FileInfo& info) {
    UInt8 buf[kFinderInfoAttrSize];
    WriteBigEndian32(buf, info.fileType);
    WriteBigEndian32(buf + 4, info.fileCreator);
    WriteBigEndian16(buf + 8, info.finderFlags);
    if (setxattr(path, kFinderInfoAttr, buf, sizeof buf, 0) == 0) return noErr;
    // File systems without user attributes keep the extension's type.
    if (errno == ENOTSUP || errno == EOPNOTSUPP) return noErr;
    return lastErr();
}

// Fills just the fields whose bits are set in which, leaving the others in info alone. With a null
// info it still tells whether the item exists, which FSGetCatalogInfo relies on.
OSErr fillCatalogInfo(const std::string& path, FSCatalogInfoBitmap which, FSCatalogInfo* info) {
    struct stat st;
    struct stat lst;
    // Asks about the item itself first, so that a link leading nowhere still counts as existing.
    if (lstat(path.c_str(), &lst) != 0) return lastErr();
    const bool isLink = S_ISLNK(lst.st_mode);
    // What a link leads to, when it leads anywhere; else the item itself.
    const bool followed = !isLink || stat(path.c_str(), &st) == 0;
    // st holds nothing yet for an item that is no link (stat was not called) or for a dangling
    // link (stat failed); both take the item's own data.
    if (!isLink || !followed) st = lst;
    if (!info) return noErr;
    const bool isDir = S_ISDIR(st.st_mode);
    if (which & kFSCatInfoNodeFlags) {
        info->nodeFlags = isDir ? kFSNodeIsDirectoryMask : 0;
        // Only a refusal by permissions marks the item as locked; other failures of access leave
        // the flag clear.
        if (access(path.c_str(), W_OK) != 0 && errno == EACCES)
            info->nodeFlags |= kFSNodeLockedMask;
    }
    if (which & kFSCatInfoVolume) {
        FSVolumeRefNum v = 0;
        // A dangling link cannot be followed to a volume, so it reports volume 0.
        if (followed) FSVolumeOfStatedPath(path.c_str(), st.st_dev, &v);
        info->volume = v;
    }
    if (which & kFSCatInfoParentDirID) {
        struct stat pst;
        // The low 32 bits of the folder's inode number serve as its ID, as they do in createItem
        // and fillSpec; 0 means that the parent could not be read.
        info->parentDirID =
            stat(parentOf(path).c_str(), &pst) == 0 ? UInt32(pst.st_ino) : UInt32(0);
    }
    if (which & kFSCatInfoNodeID) info->nodeID = UInt32(st.st_ino);
    if (which & kFSCatInfoCreateDate) {
        // Birth times are not kept by every file system: the status-change time stands in.
        struct statx sx;
        // statx succeeds even where no birth time is known, so the returned mask has to be tested
        // as well.
        if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 &&
            (sx.stx_mask & STATX_BTIME)) {
            struct timespec ts {
                sx.stx_btime.tv_sec, long(sx.stx_btime.tv_nsec)
            };
            info->createDate = macDate(ts);
        } else {
            info->createDate = macDate(st.st_ctim);
        }
    }
    if (which & kFSCatInfoContentMod) info->contentModDate = macDate(st.st_mtim);
    if (which & kFSCatInfoFinderInfo) {
        FileInfo fi{};
        if (!readFinderAttr(path.c_str(), fi)) {
            fi = FileInfo{};
            // Without a stored type a file gets one from its name; a folder keeps 0.
            if (!isDir) fi.fileType = typeFromExtension(leafOf(path));
        }
        // Both flags are worked out from the item on each call and added to the stored ones.
        // FSSetCatalogInfo strips kIsAlias before storing, so that the flag does not outlive the
        // link.
        if (isLink) fi.finderFlags |= kIsAlias;
        if (leafOf(path)[0] == '.') fi.finderFlags |= kIsInvisible;
        info->finderInfo = fi;
    }
    if (which & kFSCatInfoDataSizes) {
        info->dataLogicalSize = isDir ? 0 : UInt64(st.st_size);
        // st_blocks counts units of 512 bytes whatever the file system's own block size: 8 blocks
        // are 4096 bytes. A sparse file can therefore take less room than its logical size.
        info->dataPhysicalSize = isDir ? 0 : UInt64(st.st_blocks) * 512;
    }
    if (which & kFSCatInfoRsrcSizes) {
        // Only data forks exist here, so the resource fork is reported as empty.
        info->rsrcLogicalSize = 0;
        info->rsrcPhysicalSize = 0;
    }
    return noErr;
}

// The parent is stated once for its volume, its number and whether it is a folder at all.
OSErr fillSpec(const std::string& path, FSSpec* spec, bool* parentIsFolder = nullptr) {
    // A null spec means the caller wants none; parentIsFolder is then not set either.
    if (!spec) return noErr;
    std::string parent = parentOf(path);
    std::string leaf = leafOf(path);
    // Both lengths are checked before the spec is cleared, so a refused path leaves the caller's
    // spec as it was. The leaf must fit a Pascal string, whose length is a single byte.
    if (parent.size() >= kFSRefPathCapacity) return errFSNameTooLong;
    if (leaf.size() > 255) return errFSNameTooLong;
    std::memset(spec, 0, sizeof *spec);
    struct stat pst;
    // A parent that cannot be read is no error here: volume and ID become 0 and parentIsFolder
    // false, which FSPathMakeFSSpec turns into dirNFErr.
    const bool stated = stat(parent.c_str(), &pst) == 0;
    FSVolumeRefNum v = 0;
    if (stated) FSVolumeOfStatedPath(parent.c_str(), pst.st_dev, &v);
    spec->vRefNum = v;
    spec->parID = stated ? SInt32(pst.st_ino) : 0;
    if (parentIsFolder) *parentIsFolder = stated && S_ISDIR(pst.st_mode);
    spec->name[0] = UInt8(leaf.size());
    std::memcpy(spec->name + 1, leaf.data(), leaf.size());
    // The parent's path travels in the spec itself. FSpMakeFSRef rebuilds the item's path from
    // this and the name, without reading vRefNum or parID.
    std::memcpy(spec->parentPath, parent.c_str(), parent.size() + 1);
    return noErr;
}

// Open forks: reference number n is slot n - 1.
// The mark is kept here, not in the descriptor: reads and writes at it then take one call of
// the system each (pread, pwrite) instead of a seek to learn it and another to set it. No one
// else holds the descriptor, so nothing else moves its offset.
struct Fork {
    // A negative descriptor marks a free slot, which FSOpenFork may hand out again.
    int fd = -1;
    SInt8 permission = 0;
    SInt64 mark = 0;
};
// FSOpenFork may grow the vector and so move its slots: a Fork pointer from forkOf must not be
// kept across an open. Nothing here locks the table.
std::vector<Fork> gForks;

// Null for 0, for negative numbers, for numbers past the table and for forks already closed;
// callers answer with rfNumErr.
Fork* forkOf(FSIORefNum ref) {
    if (ref <= 0 || size_t(ref) > gForks.size()) return nullptr;
    Fork* f = &gForks[size_t(ref) - 1];
    return f->fd >= 0 ? f : nullptr;
}

const UniChar kResourceForkName[] = {'R', 'E', 'S', 'O', 'U', 'R', 'C',
                                     'E', '_', 'F', 'O', 'R', 'K'};

// Resolves a position mode to an absolute offset.
OSErr absolutePosition(const Fork& f, UInt16 mode, SInt64 offset, SInt64& out) {
    SInt64 base = 0;
    // Only the two low bits choose the base; any higher bits of the mode are ignored.
    switch (mode & 3) {
        // At the mark the offset is ignored, whatever the caller passed.
        case fsAtMark:
            offset = 0;
            [[fallthrough]];
        case fsFromMark:
            base = f.mark;
            break;
        case fsFromStart:
            base = 0;
            break;
        // Offsets from the end are usually negative: with a size of 100, -10 gives 90. The size is
        // asked for each time, since the file may have changed.
        case fsFromLEOF: {
            struct stat st;
            if (fstat(f.fd, &st) != 0) return lastErr();
            base = st.st_size;
            break;
        }
    }
    out = base + offset;
    // Only positions before the start are refused. One past the end passes, and the callers differ
    // there: FSSetForkPosition refuses it, a read meets the end of the file, and a write extends
    // the file.
    if (out < 0) return posErr;
    return noErr;
}

// Checks a read or write (a fork opened with only the other permission is refused) and moves
// the mark to where it starts.
OSErr startTransfer(FSIORefNum refNum, UInt16 positionMode, SInt64 positionOffset,
                    UInt32 requestCount, const void* buffer, UInt32* actualCount,
                    SInt8 refusedPermission, Fork*& f) {
    // Cleared before any check, so that a refused transfer reports 0 bytes.
    if (actualCount) *actualCount = 0;
    f = forkOf(refNum);
    if (!f) return rfNumErr;
    if (!buffer && requestCount) return paramErr;
    // FSReadFork passes fsWrPerm and FSWriteFork passes fsRdPerm, so a fork opened with fsRdWrPerm
    // passes both ways.
    if (f->permission == refusedPermission) return wrPermErr;
    SInt64 pos;
    OSErr err = absolutePosition(*f, positionMode, positionOffset, pos);
    if (err) return err;
    // The mark moves here even if the transfer then fails; the callers add to it the bytes that
    // were really moved.
    f->mark = pos;
    return noErr;
}

// Callers hold a pointer to this as their FSIterator. The folder's path is kept because readdir
// yields bare names.
struct Iterator {
    DIR* dir = nullptr;
    std::string path;
};

}  // namespace

// Returns the number of units written and adds no terminator. Conversion stops quietly when the
// output is full.
UInt32 FSUTF8ToUniChars(const char* utf8, UInt32 len, UniChar* out, UInt32 capacity) {
    UInt32 n = 0;
    const UInt8* p = reinterpret_cast<const UInt8*>(utf8);
    const UInt8* end = p + len;
    while (p < end && n < capacity) {
        UInt32 c = 0xFFFD;  // a byte that begins no sequence stands for the replacement
        int size = UTF8Decode(p, end, c);
        if (c >= 0x10000) {
            // A surrogate pair is written whole or not at all. For U+1F600 the rest after 0x10000
            // is 0xF600; its high part 0x3D gives D83D and its low ten bits 0x200 give DE00.
            if (n + 2 > capacity) break;
            out[n++] = UniChar(0xD800 + ((c - 0x10000) >> 10));
            out[n++] = UniChar(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out[n++] = UniChar(c);
        }
        // A size of 0 means nothing was decoded; stepping over one byte keeps the loop moving.
        p += size ? size : 1;
    }
    return n;
}

// The reverse of FSUTF8ToUniChars, with the same rules: no terminator, the count of bytes
// returned, and a stop before the first character that does not fit whole.
UInt32 FSUniCharsToUTF8(const UniChar* chars, UInt32 count, char* out, UInt32 capacity) {
    UInt32 n = 0;
    for (UInt32 i = 0; i < count; ++i) {
        UInt32 c = chars[i];
        // Two units are joined only when a low surrogate directly follows a high one; the test
        // against count comes first, so the unit past the end is not read. D83D DE00 gives 0x10000
        // + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && chars[i + 1] >= 0xDC00 &&
            chars[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        }
        UInt8 b[4];
        int k = UTF8Encode(c, b);
        if (k == 0) k = UTF8Encode(0xFFFD, b);  // a lone surrogate
        if (n + UInt32(k) > capacity) break;
        std::memcpy(out + n, b, size_t(k));
        n += UInt32(k);
    }
    return n;
}

OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
    std::string p;
    if (!normalise(reinterpret_cast<const char*>(path), p)) return paramErr;
    struct stat st;
    // A link that leads nowhere fails stat but passes lstat, so it still gets a reference, with
    // isDirectory false. The path is stored as named, not resolved through links.
    if (stat(p.c_str(), &st) != 0 && lstat(p.c_str(), &st) != 0) return lastErr();
    OSErr err = setRef(ref, p);
    if (err) return err;
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return noErr;
}

OSErr FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
    if (!validRef(ref) || !path) return paramErr;
    size_t n = std::strlen(ref->path);
    // The terminating zero counts too: a path of 10 bytes needs a buffer of 11.
    if (n + 1 > maxPathSize) return errFSNameTooLong;
    std::memcpy(path, ref->path, n + 1);
    return noErr;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
    if (!validRef(ref)) return errFSBadFSRef;
    std::string path = ref->path;
    // Runs even when info is null, so that a missing item is reported before the name, spec or
    // parent is filled in.
    OSErr err = fillCatalogInfo(path, whichInfo, info);
    if (err) return err;
    toUniStr(leafOf(path), outName);
    if ((err = fillSpec(path, fsSpec))) return err;
    if (parentRef) setRef(parentRef, parentOf(path));
    return noErr;
}

// Applies only the Finder information and the modification date; other bits in whichInfo are
// passed over without an error. Both writes follow a link to its target.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info) {
    if (!validRef(ref) || !info) return paramErr;
    struct stat st;
    if (lstat(ref->path, &st) != 0) return lastErr();
    if (whichInfo & kFSCatInfoFinderInfo) {
        FileInfo fi = info->finderInfo;
        fi.finderFlags &= UInt16(~kIsAlias);
        OSErr err = writeFinderAttr(ref->path, fi);
        if (err) return err;
    }
    if (whichInfo & kFSCatInfoContentMod) {
        const UTCDateTime& d = info->contentModDate;
        // Undoes macDate: the two halves are joined and the epoch shift taken off, and a fraction
        // of 32768 becomes 500000000 ns.
        SInt64 secs = (SInt64(d.highSeconds) << 32 | d.lowSeconds) - kMacEpochOffset;
        struct timespec times[2];
        times[0].tv_sec = 0;
        // Leaves the access time as it is; only the modification time is set.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(secs);
        times[1].tv_nsec = long((UInt64(d.fraction) * 1000000000ull) >> 16);
        if (utimensat(AT_FDCWD, ref->path, times, 0) != 0) return lastErr();
    }
    return noErr;
}

// The common body of FSCreateFileUnicode and FSCreateDirectoryUnicode. The name is checked and
// converted first, then the parent, so nothing is made on disk until both have passed.
static OSErr createItem(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                        bool folder, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info,
                        FSRef* newRef, FSSpec* newSpec, UInt32* newDirID) {
    if (!validRef(parentRef)) return errFSBadFSRef;
    std::string leaf;
    OSErr err = nameFromUnicode(nameLength, name, leaf);
    if (err) return err;
    struct stat pst;
    if (stat(parentRef->path, &pst) != 0) return lastErr();
    if (!S_ISDIR(pst.st_mode)) return dirNFErr;
    // In the root, path[1] is the terminating zero and no second slash is added; the root is the
    // one valid path ending in a slash after normalise.
    std::string path = std::string(parentRef->path) + (parentRef->path[1] ? "/" : "") + leaf;
    if (path.size() >= kFSRefPathCapacity) return errFSNameTooLong;
    if (folder) {
        if (mkdir(path.c_str(), 0777) != 0) return lastErr();
    } else {
        // O_EXCL makes the open fail when the name is taken, so an existing file is neither
        // emptied nor opened; mkdir refuses a taken name in the same way.
        int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) return lastErr();
        close(fd);
    }
    FSRef ref;
    setRef(&ref, path);
    if (info && (whichInfo & kFSCatInfoSettableInfo)) {
        err = FSSetCatalogInfo(&ref, whichInfo & kFSCatInfoSettableInfo, info);
        if (err) return err;
    }
    if (newRef) *newRef = ref;
    if (newDirID) {
        struct stat st;
        *newDirID = stat(path.c_str(), &st) == 0 ? UInt32(st.st_ino) : 0;
    }
    return fillSpec(path, newSpec);
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                          FSRef* newRef, FSSpec* newSpec) {
    return createItem(parentRef, nameLength, name, false, whichInfo, catalogInfo, newRef, newSpec,
                      nullptr);
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                               FSRef* newRef, FSSpec* newSpec, UInt32* newDirID) {
    return createItem(parentRef, nameLength, name, true, whichInfo, catalogInfo, newRef, newSpec,
                      newDirID);
}

// Judges the item itself, so a link is removed and its target stays. A folder goes only when
// empty; FSDeleteContainer removes one with its contents.
OSErr FSDeleteObject(const FSRef* ref) {
    if (!validRef(ref)) return errFSBadFSRef;
    struct stat st;
    if (lstat(ref->path, &st) != 0) return lastErr();
    int rc = S_ISDIR(st.st_mode) ? rmdir(ref->path) : unlink(ref->path);
    return rc == 0 ? OSErr(noErr) : lastErr();
}

OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, TextEncoding,
                      FSRef* newRef) {
    if (!validRef(ref)) return errFSBadFSRef;
    std::string leaf;
    OSErr err = nameFromUnicode(nameLength, name, leaf);
    if (err) return err;
    std::string from = ref->path;
    if (from == "/") return bdNamErr;
    std::string parent = parentOf(from);
    std::string to = parent + (parent.size() > 1 ? "/" : "") + leaf;
    if (to.size() >= kFSRefPathCapacity) return errFSNameTooLong;
    // Renaming to the same name succeeds without a system call; RENAME_NOREPLACE would report the
    // item itself as being in the way.
    if (to != from) {
        // The toolbox never replaces an existing item by renaming.
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            // These two answers mean that the kernel or the file system does not know the flag;
            // only then is the name looked up by hand. Other errors, such as a name already taken,
            // are returned at once.
            if (errno != EINVAL && errno != ENOSYS) return lastErr();
            struct stat st;
            if (lstat(to.c_str(), &st) == 0) return dupFNErr;
            if (rename(from.c_str(), to.c_str()) != 0) return lastErr();
        }
    }
    // The reference passed in still holds the old path, so callers must go on with newRef.
    if (newRef) setRef(newRef, to);
    return noErr;
}

// The two items trade places while both references keep their paths, so afterwards each reference
// leads to what the other one did.
OSErr FSExchangeObjects(const FSRef* ref, const FSRef* destRef) {
    if (!validRef(ref) || !validRef(destRef)) return errFSBadFSRef;
    if (renameat2(AT_FDCWD, ref->path, AT_FDCWD, destRef->path, RENAME_EXCHANGE) == 0) return noErr;
    if (errno != EINVAL && errno != ENOSYS) return lastErr();
    std::string aside = std::string(ref->path) + ".exchange";
    if (rename(destRef->path, aside.c_str()) != 0) return lastErr();
    if (rename(ref->path, destRef->path) != 0) {
        // Taken before the rename that puts the destination back, since that call may change
        // errno.
        OSErr err = lastErr();
        rename(aside.c_str(), destRef->path);
        return err;
    }
    return rename(aside.c_str(), ref->path) == 0 ? OSErr(noErr) : lastErr();
}

// nftw stops at the first nonzero result and returns it. A positive errno from here can thus be
// told from nftw's own -1 in FSDeleteContainer.
static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path) == 0 ? 0 : errno;
}

OSErr FSDeleteContainer(const FSRef* container) {
    if (!validRef(container)) return errFSBadFSRef;
    struct stat st;
    if (lstat(container->path, &st) != 0) return lastErr();
    // FTW_DEPTH visits a folder after its contents, so it is empty when its turn comes; FTW_PHYS
    // keeps to the links themselves instead of walking into their targets. What was removed before
    // a failure stays removed.
    int rc = nftw(container->path, removeEntry, 32, FTW_DEPTH | FTW_PHYS);
    if (rc == 0) return noErr;
    return rc > 0 ? OSErrFromErrno(rc) : lastErr();
}

OSErr FSMoveObjectToTrashSync(const FSRef* source, FSRef* target, UInt32) {
    if (!validRef(source)) return errFSBadFSRef;
    std::string from = source->path;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return lastErr();
    FSRef trash;
    OSErr err = FSFindFolder(kUserDomain, kTrashFolderType, kCreateFolder, &trash);
    if (err) return err;
    std::string files = std::string(trash.path) + "/files";
    std::string infos = std::string(trash.path) + "/info";
    // The results are ignored because the folders usually exist already; if the info folder is
    // missing, opening the first info file reports it.
    mkdir(files.c_str(), 0700);
    mkdir(infos.c_str(), 0700);
    // A free name in the trash: the leaf, then the leaf with a number.
    std::string leaf = leafOf(from);
    std::string name = leaf;
    int infoFd = -1;
    // Creating the info file exclusively claims the name before the item moves. For "a.txt" the
    // names tried are "a.txt", "a.txt.2", "a.txt.3" and so on; an error other than a taken name
    // ends the search.
    for (int i = 2; i < 10000; ++i) {
        std::string info = infos + "/" + name + ".trashinfo";
        infoFd = open(info.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (infoFd >= 0) break;
        if (errno != EEXIST) return lastErr();
        name = leaf + "." + std::to_string(i);
    }
    if (infoFd < 0) return dupFNErr;
    char when[32];
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &tmv);
    std::string text = "[Trash Info]\nPath=";
    // The path is written percent-encoded byte by byte: a space becomes %20, and a character of
    // two bytes becomes two such groups. The unsigned type keeps bytes above 127 valid for
    // isalnum.
    for (unsigned char c : from) {
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            text += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            text += hex;
        }
    }
    text += "\nDeletionDate=";
    text += when;
    text += "\n";
    bool written = write(infoFd, text.data(), text.size()) == ssize_t(text.size());
    close(infoFd);
    std::string info = infos + "/" + name + ".trashinfo";
    std::string to = files + "/" + name;
    // The item moves only once its info file is written in full. On failure the info file is
    // removed, which frees the name again, and the item is still at its old path.
    if (!written || rename(from.c_str(), to.c_str()) != 0) {
        OSErr e = written ? lastErr() : OSErr(ioErr);
        unlink(info.c_str());
        return e;
    }
    if (target) setRef(target, to);
    return noErr;
}

OSErr FSResolveAliasFileWithMountFlags(FSRef* theRef, Boolean, Boolean* targetIsFolder,
                                       Boolean* wasAliased, UInt32) {
    if (!validRef(theRef)) return errFSBadFSRef;
    struct stat lst;
    if (lstat(theRef->path, &lst) != 0) return lastErr();
    if (wasAliased) *wasAliased = S_ISLNK(lst.st_mode);
    if (S_ISLNK(lst.st_mode)) {
        // Resolves the whole chain of links, including those in parent folders, into a buffer that
        // must be freed here. A dangling link fails and leaves theRef unchanged. An item that is
        // no link keeps its path as given.
        char* real = realpath(theRef->path, nullptr);
        if (!real) return lastErr();
        std::string r = real;
        std::free(real);
        OSErr err = setRef(theRef, r);
        if (err) return err;
    }
    struct stat st;
    if (stat(theRef->path, &st) != 0) return lastErr();
    if (targetIsFolder) *targetIsFolder = S_ISDIR(st.st_mode);
    return noErr;
}

OSErr FSGetDataForkName(HFSUniStr255* name) {
    if (!name) return paramErr;
    // The data fork's name is the empty one, which is why FSOpenFork takes a length of 0 for it.
    name->length = 0;
    return noErr;
}

OSErr FSGetResourceForkName(HFSUniStr255* name) {
    if (!name) return paramErr;
    // 13 units, counted from the array, which has no terminator.
    name->length = UInt16(sizeof kResourceForkName / sizeof kResourceForkName[0]);
    std::memcpy(name->unicode, kResourceForkName, sizeof kResourceForkName);
    return noErr;
}

// Returns a descriptor the caller must close, or -1 with errno set. EISDIR marks a folder and
// EINVAL another kind of item that is no regular file; callers turn both into notAFileErr.
int FSOpenRegularFile(const char* path, int flags) {
    // Non-blocking, so that a FIFO's open does not wait for a writer; checked on what was
    // opened, so that nothing can be swapped in between.
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // The reason is kept in a variable because close may change errno.
        const int why = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = why;
        return -1;
    }
    // The status flags are those just asked for: set them without asking for them first.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

OSErr FSReadRegularFile(const char* path, std::string& contents, size_t mostBytes) {
    const int fd = FSOpenRegularFile(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EISDIR || errno == EINVAL ? OSErr(notAFileErr) : lastErr();
    struct stat st;
    // Turns away an oversized file before reading any of it. The loop below checks again, since a
    // file can grow meanwhile or report a size smaller than what it yields.
    if (fstat(fd, &st) == 0 && UInt64(st.st_size) > mostBytes) {
        close(fd);
        return fsDataTooBigErr;
    }
    std::string read;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const OSErr err = lastErr();
            close(fd);
            return err;
        }
        if (n == 0) break;
        // Subtracting cannot wrap, because read never holds more than mostBytes; adding the two
        // sizes could overflow with a very large limit.
        if (size_t(n) > mostBytes - read.size()) {
            close(fd);
            return fsDataTooBigErr;
        }
        read.append(buffer, size_t(n));
    }
    close(fd);
    // The caller's string changes only here, so every failure leaves it as it was.
    contents = std::move(read);
    return noErr;
}

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
                 SInt8 permissions, FSIORefNum* forkRefNum) {
    if (!validRef(ref) || !forkRefNum) return paramErr;
    // A fork name of any length above 0 is refused, the one from FSGetResourceForkName included.
    if (forkNameLength != 0 && forkName) return errFSForkNotFound;  // only data forks exist
    int flags = O_CLOEXEC;
    switch (permissions) {
        case fsWrPerm:
            flags |= O_WRONLY;
            break;
        case fsRdWrPerm:
            flags |= O_RDWR;
            break;
        // Any other permission opens for reading and is recorded as fsRdPerm, so that FSWriteFork
        // and FSSetForkSize refuse the fork.
        default:
            flags |= O_RDONLY;
            permissions = fsRdPerm;
            break;
    }
    int fd = FSOpenRegularFile(ref->path, flags);
    if (fd < 0) return errno == EISDIR || errno == EINVAL ? OSErr(notAFileErr) : lastErr();
    // The lowest free slot is taken, so the number of a closed fork can soon stand for another
    // file; callers must drop a number once they close it.
    size_t slot = 0;
    while (slot < gForks.size() && gForks[slot].fd >= 0) ++slot;
    // Numbers go no higher than 0x7FFF, which is slot 0x7FFE plus one.
    if (slot >= 0x7FFF) {
        close(fd);
        return tmfoErr;
    }
    if (slot == gForks.size()) gForks.emplace_back();
    gForks[slot].fd = fd;
    gForks[slot].permission = permissions;
    gForks[slot].mark = 0;
    *forkRefNum = FSIORefNum(slot + 1);
    return noErr;
}

OSErr FSReadFork(FSIORefNum refNum, UInt16 positionMode, SInt64 positionOffset, UInt32 requestCount,
                 void* buffer, UInt32* actualCount) {
    Fork* f = nullptr;
    OSErr err = startTransfer(refNum, positionMode, positionOffset, requestCount, buffer,
                              actualCount, fsWrPerm, f);
    if (err) return err;
    UInt32 done = 0;
    OSErr result = noErr;
    // pread may deliver less than asked, so it is repeated until the request is met, the file ends
    // or an error comes.
    while (done < requestCount) {
        ssize_t n = pread(f->fd, static_cast<char*>(buffer) + done, requestCount - done,
                          off_t(f->mark + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            result = lastErr();
            break;
        }
        // Reaching the end is reported as eofErr even when bytes came: asking for 100 with 40 left
        // gives 40 bytes, actualCount 40 and eofErr, with the mark at the end.
        if (n == 0) {
            result = eofErr;
            break;
        }
        done += UInt32(n);
    }
    f->mark += done;
    if (actualCount) *actualCount = done;
    return result;
}

OSErr FSWriteFork(FSIORefNum refNum, UInt16 positionMode, SInt64 positionOffset,
                  UInt32 requestCount, const void* buffer, UInt32* actualCount) {
    Fork* f = nullptr;
    OSErr err = startTransfer(refNum, positionMode, positionOffset, requestCount, buffer,
                              actualCount, fsRdPerm, f);
    if (err) return err;
    UInt32 done = 0;
    OSErr result = noErr;
    while (done < requestCount) {
        ssize_t n = pwrite(f->fd, static_cast<const char*>(buffer) + done, requestCount - done,
                           off_t(f->mark + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            result = lastErr();
            break;
        }
        done += UInt32(n);
    }
    // After an error the mark stands behind the bytes that did reach the file, and actualCount
    // tells how many there were.
    f->mark += done;
    if (actualCount) *actualCount = done;
    return result;
}

OSErr FSGetForkPosition(FSIORefNum refNum, SInt64* position) {
    Fork* f = forkOf(refNum);
    if (!f) return rfNumErr;
    if (!position) return paramErr;
    *position = f->mark;
    return noErr;
}

OSErr FSSetForkPosition(FSIORefNum refNum, UInt16 positionMode, SInt64 positionOffset) {
    Fork* f = forkOf(refNum);
    if (!f) return rfNumErr;
    SInt64 pos = 0;
    OSErr err = absolutePosition(*f, positionMode, positionOffset, pos);
    if (err) return err;
    struct stat st;
    if (fstat(f->fd, &st) != 0) return lastErr();
    // The end itself is a valid position, but nothing past it is, unlike in FSReadFork and
    // FSWriteFork. On refusal the mark stays where it was.
    if (pos > st.st_size) return eofErr;
    f->mark = pos;
    return noErr;
}

OSErr FSGetForkSize(FSIORefNum refNum, SInt64* forkSize) {
    // A bad reference number is reported ahead of the missing pointer, as in FSGetForkIdentity.
    if (!forkSize) return forkOf(refNum) ? OSErr(paramErr) : OSErr(rfNumErr);
    FSForkIdentity identity;
    const OSErr err = FSGetForkIdentity(refNum, &identity);
    if (!err) *forkSize = identity.size;
    return err;
}

namespace {

// Device and inode number say which file it is; size and status-change time say whether it was
// altered. The status-change time also moves with permissions and cannot be set back by a program
// as the modification time can. 2 s and 5 ns give 2000000005.
FSForkIdentity identityOf(const struct stat& st) {
    FSForkIdentity identity;
    identity.device = UInt64(st.st_dev);
    identity.node = UInt64(st.st_ino);
    identity.size = st.st_size;
    identity.changedNanoseconds = SInt64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return identity;
}

}  // namespace

// Describes the file that was opened, even if its path has since been renamed or replaced.
// Compared with FSGetPathIdentity, it shows whether the path still leads to that file.
OSErr FSGetForkIdentity(FSIORefNum refNum, FSForkIdentity* identity) {
    Fork* f = forkOf(refNum);
    if (!f) return rfNumErr;
    if (!identity) return paramErr;
    struct stat st;
    if (fstat(f->fd, &st) != 0) return lastErr();
    *identity = identityOf(st);
    return noErr;
}

OSErr FSGetPathIdentity(const char* path, FSForkIdentity* identity) {
    if (!path || !identity) return paramErr;
    struct stat st;
    if (stat(path, &st) != 0) return lastErr();
    *identity = identityOf(st);
    return noErr;
}

OSErr FSSetForkSize(FSIORefNum refNum, UInt16 positionMode, SInt64 positionOffset) {
    Fork* f = forkOf(refNum);
    if (!f) return rfNumErr;
    if (f->permission == fsRdPerm) return wrPermErr;
    SInt64 size;
    OSErr err = absolutePosition(*f, positionMode, positionOffset, size);
    if (err) return err;
    // Cuts the file, or extends it with zero bytes. With fsAtMark as the mode the file ends at the
    // mark.
    if (ftruncate(f->fd, size) != 0) return lastErr();
    // The mark never lies beyond the end.
    if (f->mark > size) f->mark = size;
    return noErr;
}

OSErr FSFlushFork(FSIORefNum refNum) {
    Fork* f = forkOf(refNum);
    if (!f) return rfNumErr;
    // EINVAL means that this kind of file cannot be synchronised, which counts as done; other
    // errors are returned.
    return fsync(f->fd) == 0 || errno == EINVAL ? OSErr(noErr) : lastErr();
}

OSErr FSCloseFork(FSIORefNum refNum) {
    Fork* f = forkOf(refNum);
    if (!f) return rfNumErr;
    int rc = close(f->fd);
    // The slot is freed even when close reports an error: Linux has let the descriptor go by then,
    // and a second close could hit another file's.
    f->fd = -1;
    return rc == 0 ? OSErr(noErr) : lastErr();
}

OSErr FSOpenIterator(const FSRef* container, UInt32 iteratorFlags, FSIterator* iterator) {
    if (!validRef(container) || !iterator) return paramErr;
    // Only the flat listing is offered: the entries of the folder itself, without those of its
    // subfolders.
    if (iteratorFlags != kFSIterateFlat) return errFSBadIteratorFlags;
    DIR* d = opendir(container->path);
    if (!d) return errno == ENOTDIR ? OSErr(errFSNotAFolder) : lastErr();
    // Belongs to the caller from here on, together with the open folder, until FSCloseIterator
    // releases both.
    Iterator* it = new Iterator;
    it->dir = d;
    it->path = container->path;
    *iterator = reinterpret_cast<FSIterator>(it);
    return noErr;
}

OSErr FSCloseIterator(FSIterator iterator) {
    Iterator* it = reinterpret_cast<Iterator*>(iterator);
    if (!it) return errFSBadIteratorFlags;
    closedir(it->dir);
    delete it;
    return noErr;
}

// Fills the caller's arrays, each of which may be null, with up to maximumObjects entries and goes
// on from there at the next call. 25 entries taken 10 at a time come as 10, 10 and 5 with noErr,
// then errFSNoMoreItems.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, UInt32 maximumObjects, UInt32* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* specs,
                           HFSUniStr255* names) {
    Iterator* it = reinterpret_cast<Iterator*>(iterator);
    if (!it || !actualObjects) return paramErr;
    *actualObjects = 0;
    if (containerChanged) *containerChanged = false;
    while (*actualObjects < maximumObjects) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        struct dirent* e = readdir(it->dir);
        if (!e) {
            if (errno) return lastErr();
            return *actualObjects ? OSErr(noErr) : OSErr(errFSNoMoreItems);
        }
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        std::string path = it->path + (it->path.size() > 1 ? "/" : "") + e->d_name;
        if (path.size() >= kFSRefPathCapacity) continue;
        // The index advances only once an entry is complete, so skipped entries leave no gaps and
        // the arrays stay in step.
        UInt32 i = *actualObjects;
        if (catalogInfos && fillCatalogInfo(path, whichInfo, &catalogInfos[i]) != noErr)
            continue;  // gone since it was listed
        if (refs) setRef(&refs[i], path);
        if (specs) fillSpec(path, &specs[i]);
        if (names) toUniStr(e->d_name, &names[i]);
        ++*actualObjects;
    }
    return noErr;
}

namespace {
// A volume's name is its mount point, so colon paths begin with a slash as well: the root
// volume's "/:tmp:name" is one. A name is read in the colon form when the text before its first
// colon names a volume, unless it names an existing item as it stands.
bool colon_path(const std::string& name) {
    const size_t colon = name.find(':');
    if (colon == std::string::npos) return false;
    struct stat st;
    // An existing file whose name contains a colon wins over the volume reading.
    if (lstat(name.c_str(), &st) == 0) return false;
    Str255 volume;
    // The name comes from a Pascal string of at most 255 bytes, so the colon's position fits the
    // length byte.
    volume[0] = UInt8(colon);
    std::memcpy(volume + 1, name.data(), colon);
    HVolumeParam pb{};
    pb.ioNamePtr = volume;
    pb.ioVolIndex = -1;
    return PBHGetVInfoSync(&pb) == noErr;
}
}  // namespace

OSErr FSMakeFSSpec(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec) {
    if (!fileName || !spec) return paramErr;
    std::string name(reinterpret_cast<const char*>(fileName + 1), fileName[0]);
    // Colon paths are full paths, so they are accepted only when no volume or folder is given. A
    // path beginning with a slash is taken with any vRefNum and dirID, which then play no part.
    const bool colon_form_allowed = vRefNum == 0 && dirID == 0;
    std::string posix;
    if (!name.empty() && name[0] == '/' && !(colon_form_allowed && colon_path(name))) {
        posix = name;
    } else if (colon_form_allowed) {
        // "Volume:folder:name", the volume named by its mount point.
        size_t colon = name.find(':');
        if (colon == std::string::npos || colon == 0) return bdNamErr;
        posix = name.substr(0, colon);
        std::string rest = name.substr(colon + 1);
        // Colons separate folders in this form, and a slash is an ordinary character of a name, so
        // the two trade places: "/mnt/disk:a:b/c" becomes "/mnt/disk/a/b:c".
        for (char& c : rest) {
            if (c == ':')
                c = '/';
            else if (c == '/')
                c = ':';
        }
        // The root already ends in a slash: "/:tmp:name" becomes "/tmp/name", not "//tmp/name".
        if (!rest.empty()) posix += (posix == "/" ? "" : "/") + rest;
    } else {
        return paramErr;
    }
    return FSPathMakeFSSpec(posix.c_str(), spec);
}

OSErr FSPathMakeFSSpec(const char* path, FSSpec* spec) {
    if (!path || !spec) return paramErr;
    std::string p;
    if (!normalise(path, p)) return bdNamErr;
    bool parentIsFolder = false;
    OSErr err = fillSpec(p, spec, &parentIsFolder);
    if (err) return err;
    if (!parentIsFolder) return dirNFErr;
    struct stat st;
    // With fnfErr the spec is filled in all the same, so the caller can use it to name a file yet
    // to be made; a dangling link counts as found.
    return lstat(p.c_str(), &st) == 0 ? OSErr(noErr) : OSErr(fnfErr);
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
    if (!source || !newRef) return paramErr;
    std::string path = source->parentPath;
    std::string leaf(reinterpret_cast<const char*>(source->name + 1), source->name[0]);
    // The root's spec has "/" as both parent and name, and must give "/" alone.
    if (!leaf.empty() && leaf != "/") path += (path.size() > 1 ? "/" : "") + leaf;
    // Unlike a spec, a reference needs an item that exists, so a spec that came with fnfErr fails
    // here until the file is made.
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), newRef, nullptr);
}
