/*
 * Translates between volume-and-folder numbers, classic specifications, file references and POSIX
 * paths, and reads whole text files into one shared buffer. remember_folder fills a table that
 * folder_path and make_spec read, so a folder number works here only after its path has been
 * remembered. The text reader keeps one text for the whole program: a text_file_start loads it,
 * get_next_line moves a cursor through it and text_file_end frees it. Loading a second file
 * replaces the first, so two readers cannot take turns.
 */
#include "app/files/FilesPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/files/FileDialogs.h"
#include "app/files/FileTypes.h"
#include "app/hosts/PixelMaps.h"
#include "app/resources/TextEncoding.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "core/files/MacKVFile.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "platform/core/MacErrors.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/Volumes.h"
#include "platform/nav/Navigation.h"

bool safe_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string p2cstring(const unsigned char* p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

namespace {
// Keyed by volume and folder number. The table is built on first use and entries are not removed,
// so a number handed out stays valid for the run; remembering the same folder again overwrites its
// path.
std::map<std::pair<short, long>, std::string>& folders() {
    static std::map<std::pair<short, long>, std::string> table;
    return table;
}

// Gives a folder one spelling: "/a//" becomes "/a", while "/" keeps its only character.
std::string strip_separator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

// The folder number is the inode number from stat. 0 means the path is missing, is no folder or
// has no known volume, and nothing is remembered then.
long remember_folder(const std::string& path) {
    const std::string p = strip_separator(path);
    struct stat st;
    FSVolumeRefNum vol = 0;
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || FSVolumeOfPath(p.c_str(), &vol))
        return 0;
    folders()[{vol, long(st.st_ino)}] = p;
    return long(st.st_ino);
}

std::string folder_path(short volume, long directory) {
    auto it = folders().find({volume, directory});
    return it == folders().end() ? std::string() : it->second;
}

// Only a plain name in a numbered folder needs the table; dirNFErr means that the folder was not
// remembered first. The status of the last call is passed on, so a caller that is about to create
// the file has to accept fnfErr.
OSErr make_spec(short volume, long directory, const unsigned char* name, FSSpec* spec) {
    if (!name || !spec) return paramErr;
    const std::string leaf = p2cstring(name);
    // A full path, or an HFS path, stands on its own.
    if ((!leaf.empty() && leaf[0] == '/') || (volume == 0 && directory == 0))
        return FSMakeFSSpec(volume, SInt32(directory), name, spec);
    const std::string folder = folder_path(volume, directory);
    if (folder.empty()) return dirNFErr;
    // The name is joined to the folder's path below, so a "/" or ".." in it would lead out of that
    // folder.
    if (!safe_file_name(leaf)) return bdNamErr;
    // The root already is the separator: "/" and "a" give "/a", not "//a".
    const std::string path = (folder == "/" ? "" : folder) + "/" + leaf;
    return FSPathMakeFSSpec(path.c_str(), spec);
}

OSErr __FullPathnameFromFSSpec(const FSSpec& spec, TKVStringUTF8& path) {
    return OSErr(Mac_FullPathnameFromFSSpec(spec, path));
}

// The folder comes back with a closing "/", the file without one. Both outputs are written even
// when fnfErr reports a specification without a folder path.
OSErr __BasePathAndFileNameFromFSSpec(const FSSpec& spec, TKVStringUTF8& folder,
                                      TKVStringUTF8& file) {
    folder.FromCPtr(spec.parentPath);
    if (folder.Length() && !folder.IsCharAt(folder.Length() - 1, '/')) folder += '/';
    file = TKVStringUTF8(p2cstring(spec.name));
    return spec.parentPath[0] ? OSErr(noErr) : OSErr(fnfErr);
}

// The folder found is remembered at once, so its number can go straight into make_spec or another
// call here. On failure directory keeps its old value.
bool get_subdir_info(unsigned char* name, short& volume, long& directory, short inVolume,
                     long inParent) {
    FSSpec spec{};
    struct stat st;
    std::string path;
    if (make_spec(inVolume, inParent, name, &spec) == noErr) {
        path = std::string(spec.parentPath) + (std::strcmp(spec.parentPath, "/") ? "/" : "") +
               p2cstring(spec.name);
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            volume = inVolume;
            directory = remember_folder(path);
            return true;
        }
    }
    volume = 16000;
    return false;
}

void mac2filename(unsigned char* from, unsigned char* to) { PLstrcpy(to, from); }
void filename2mac(unsigned char* from, unsigned char* to) { PLstrcpy(to, from); }
void filename2mac(const std::string& from, unsigned char* to) { c2pstrcpy(to, from.c_str()); }

// A volume that cannot be queried counts as not locked.
bool is_locked_by_hw(short volume) {
    HVolumeParam pb{};
    pb.ioVRefNum = volume;
    return PBHGetVInfoSync(&pb) == noErr && (pb.ioVAtrb & kHFSVolumeHardwareLockMask);
}

namespace {
bool volume_info(short volume, XVolumeParam& pb) {
    pb = XVolumeParam{};
    pb.ioVRefNum = volume;
    return PBXGetVolInfoSync(&pb) == noErr;
}
}  // namespace

// 0 stands for a full volume and also for one that cannot be queried; volume_size has the same
// double meaning.
UInt64 free_space(short volume) {
    XVolumeParam pb;
    return volume_info(volume, pb) ? pb.ioVFreeBytes : 0;
}

UInt64 volume_size(short volume) {
    XVolumeParam pb;
    return volume_info(volume, pb) ? pb.ioVTotalBytes : 0;
}

OSErr flush_volume(short volume) {
    if (volume == 0) return noErr;
    return FlushVol(nullptr, volume);
}

OSErr flush_volume(const FSRef* ref) {
    if (!ref) return paramErr;
    return FSFlushFileAndFolder(ref->path);
}

namespace {
// The closing "/" is added only to a folder that lacks it. A document without a folder yields its
// bare file name.
std::string canvas_path(const canvas* doc) {
    std::string folder = doc->getPathPOSIX().StrGet();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + doc->getFileName().StrGet();
}
}  // namespace

OSErr getCanvasFSRef(const canvas* doc, FSRef* ref) {
    if (!doc || !ref) return paramErr;
    // The temporary string lives until the call returns, which is as long as its pointer is
    // needed.
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(canvas_path(doc).c_str()), ref, nullptr);
}

OSErr getCanvasParentFSRef(const canvas* doc, FSRef* ref) {
    if (!doc || !ref) return paramErr;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(doc->getPathPOSIX().StrGet()), ref,
                         nullptr);
}

OSErr getCanvasFSSpecUsingPath(const canvas* doc, FSSpec* spec) {
    if (!doc || !spec) return paramErr;
    const std::string path = canvas_path(doc);
    if (path.size() > 5000) return bdNamErr;
    return OSErr(FSSpecFromFullPathname(TKVStringUTF8(path), *spec));
}

// The status is that of the path alone and says nothing of the name: one of 64 characters leaves
// spec->name empty whatever err is. The name is set after FSPathMakeFSSpec because that call fills
// in the specification too.
OSErr getCanvasFSSpec(const canvas* doc, FSSpec* spec) {
    if (!doc || !spec) return paramErr;
    std::string name = doc->getFileName().StrGet();
    if (name.size() > 255) name.resize(255);
    StringEncoding::toMacRoman(&name);
    const std::string folder = strip_separator(doc->getPathPOSIX().StrGet());
    OSErr err = noErr;
    if (name.size() <= 255) {
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        err = FSPathMakeFSSpec(path.c_str(), spec);
    }
    // Classic specifications carry names of at most 63 characters.
    if (name.size() <= 63) c2pstrcpy(spec->name, name.c_str());
    else spec->name[0] = 0;
    return err;
}

OSErr delete_canvas_file(canvas& doc) {
    FSRef ref;
    OSErr err = getCanvasFSRef(&doc, &ref);
    if (err) return err;
    err = FSDeleteObject(&ref);
    // The folder is flushed only after a successful delete, and the flush does not change the
    // result.
    if (err == noErr) FSFlushFolderOf(ref.path);
    return err;
}

// Works only for a folder given to remember_folder before. On false, also for a path of more than
// 1024 bytes, the caller's path is unchanged, so the setCanvasParent functions leave the
// document's folder as it was.
bool setParentFromFSSpec(TKVStringUTF8& path, short volume, long directory) {
    const std::string folder = folder_path(volume, directory);
    if (folder.empty() || folder.size() > 1024) return false;
    path.FromCPtr(folder.c_str());
    return true;
}

bool setParentFromFSRef(TKVStringUTF8& path, const FSRef* ref) {
    if (!ref || std::strlen(ref->path) > 1024) return false;
    path.FromCPtr(ref->path);
    return true;
}

void setCanvasParentFromFSSpec(canvas* doc, const FSSpec* spec) {
    if (!doc || !spec || !spec->parentPath[0]) return;
    doc->setPathPOSIX(TKVStringUTF8(spec->parentPath));
}

void setCanvasParentFromFSSpec(canvas* doc, short volume, long directory) {
    TKVStringUTF8 path;
    if (doc && setParentFromFSSpec(path, volume, directory)) doc->setPathPOSIX(path);
}

void setCanvasParentFromFSRef(canvas* doc, const FSRef* ref) {
    TKVStringUTF8 path;
    if (doc && setParentFromFSRef(path, ref)) doc->setPathPOSIX(path);
}

namespace {
// Plain memory behind the four accessors below; both start at 0, and setting one does not touch
// the other.
long cur_dir_store = 0;
short sf_save_disk = 0;
}  // namespace

long LMGetCurDirStore() { return cur_dir_store; }
void LMSetCurDirStore(long directory) { cur_dir_store = directory; }
short LMGetSFSaveDisk() { return sf_save_disk; }
void LMSetSFSaveDisk(short volume) { sf_save_disk = volume; }

// ---- The text reader ----

namespace {
// body owns the loaded text, endbody points at the zero stored after its last byte and bcur is
// where the next line starts. All three are null while nothing is loaded.
char* body = nullptr;
char* endbody = nullptr;
char* bcur = nullptr;
unsigned long fsize = 0;

short load_text(const FSRef& ref) {
    // Opened first and measured on what was opened: a FIFO put in its place never holds the
    // reader.
    const int fd = FSOpenRegularFile(ref.path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    // After fdopen succeeds the stream owns the descriptor and fclose closes both; if it fails,
    // the descriptor is still open and has to be closed by hand.
    std::FILE* f = fd >= 0 && ::fstat(fd, &st) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        return 3;
    }
    fsize = (unsigned long)st.st_size;
    // One byte more than the file is allocated for the closing zero. The nothrow form turns a lack
    // of memory into result 2 instead of an exception.
    char* buffer = RIP_memory_prep(UInt64(fsize) + 256000) ? new (std::nothrow) char[fsize + 1] : nullptr;
    if (!buffer) {
        std::fclose(f);
        return 2;
    }
    const size_t got = std::fread(buffer, 1, fsize, f);
    std::fclose(f);
    // Frees the previous text and zeroes fsize, so it has to run before body and fsize take their
    // new values.
    text_file_end();
    body = buffer;
    // A file that shrank while read keeps what was read.
    fsize = got;
    body[fsize] = 0;
    endbody = body + fsize;
    bcur = body;
    return 0;
}

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The get-file dialog for a text file (any file with anyType); the first file chosen.
bool choose_text_file(FSRef& ref, const unsigned char* prompt, bool anyType) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.optionFlags &= ~kNavAllowMultipleFiles;
    options.windowTitle = CFStringCreateWithPascalString(nullptr, prompt, kCFStringEncodingUTF8);
    NavTypeList text{FOUR_CHAR_CODE("****"), 0, 1, {FOUR_CHAR_CODE("TEXT")}};
    // The dialog call wants a handle, a pointer to a pointer; the address of this local serves,
    // and both locals outlive the dialog.
    NavTypeListPtr list = &text;
    NavDialogRef dialog = nullptr;
    const OSStatus made = NavCreateGetFileDialog(&options, anyType ? nullptr : &list, nullptr,
                                                 nullptr, nullptr, nullptr, &dialog);
    // The title was created here, so it is released here whether or not the dialog was made.
    if (options.windowTitle) CFRelease(options.windowTitle);
    if (made != noErr || !dialog) return false;
    NavDialogRun(dialog);
    NavReplyRecord reply;
    bool chosen = false;
    if (NavDialogGetReply(dialog, &reply) == noErr && reply.validRecord) {
        chosen = AEGetNthPtr(&reply.selection, 1, typeFSRef, nullptr, nullptr, &ref, sizeof ref,
                             nullptr) == noErr;
        NavDisposeReply(&reply);
    }
    NavDialogDispose(dialog);
    return chosen;
}
}  // namespace

// With a prompt, name, volume and directory are outputs and each may be null; without one they are
// inputs and all are required. They are filled before the file is loaded, so they are set even
// when the result is 2 or 3.
short text_file_start(unsigned char* name, short* volume, long* directory, unsigned char* prompt,
                      unsigned long type, SFDirectory* start, bool anyType) {
    if (prompt) {
        OSType types[2] = {OSType(type), 0};
        short count = 1;
        if (!anyType) {
            types[0] = FOUR_CHAR_CODE("TEXT");
            // The type is added only when it differs: asking for 'TEXT' gives a list of one, any
            // other type a list of two.
            if (type != types[0]) types[count++] = OSType(type);
        }
        FSSpec chosen{};
        OSType chosenType = 0;
        if (!POpenFileDialog(&chosen, &chosenType, prompt, count, types, DoUpdateEvent, nullptr,
                             start))
            return 1;
        // The caller gets only numbers back, so the folder must be in the table for make_spec to
        // find the file again.
        const long folder = remember_folder(chosen.parentPath);
        if (name) std::memcpy(name, chosen.name, size_t(chosen.name[0]) + 1);
        if (volume) *volume = chosen.vRefNum;
        if (directory) *directory = folder;
        FSRef ref;
        if (FSpMakeFSRef(&chosen, &ref) != noErr) return 3;
        return load_text(ref);
    }
    if (!name || !volume || !directory) return 3;
    FSSpec spec{};
    FSRef ref;
    if (make_spec(*volume, *directory, name, &spec) != noErr || FSpMakeFSRef(&spec, &ref) != noErr)
        return 3;
    return load_text(ref);
}

short text_file_start(FSRef& ref, unsigned char* prompt, bool anyType) {
    if (prompt && !choose_text_file(ref, prompt, anyType)) return 1;
    FSSpec spec;
    // Only the status counts here: a reference that cannot be resolved returns -1 before any
    // loading, and the text loaded before stays.
    if (FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr) != noErr) return -1;
    return load_text(ref);
}

// Takes the line and then the whole run of line ends after it, so CR LF and blank lines vanish
// together: from "ab\r\n\r\ncd" the first call gives "ab" and leaves the cursor on "c". A text
// that begins with a line end gives one empty line first. The part cut from a long line is
// skipped, not kept for the next call.
bool get_next_line(char* line, size_t capacity) {
    if (!body || bcur >= endbody) return true;
    char* end = bcur;
    while (end < endbody && !is_line_end(*end)) ++end;
    const size_t n = capacity ? std::min<size_t>(size_t(end - bcur), capacity - 1) : 0;
    if (capacity) {
        std::memcpy(line, bcur, n);
        line[n] = 0;
    }
    while (end < endbody && is_line_end(*end)) ++end;
    bcur = end;
    return false;
}

void text_file_restart() {
    bcur = body;
}

// The capacity must include the closing zero: 10 bytes of text need 11. The cursor goes back to
// the start even when nothing is copied.
bool text_file_get_all(char* text, unsigned long capacity) {
    text_file_restart();
    if (!body || fsize >= capacity) return true;
    std::memcpy(text, body, fsize);
    text[fsize] = 0;
    return false;
}

void text_file_end() {
    delete[] body;
    body = endbody = bcur = nullptr;
    fsize = 0;
}

unsigned long filesize(unsigned char* name, short volume, long directory) {
    FSSpec spec{};
    FSRef ref;
    if (make_spec(volume, directory, name, &spec) != noErr || FSpMakeFSRef(&spec, &ref) != noErr)
        return 0;
    return filesize(ref);
}

// 0 means an empty file or one that stat cannot reach. Only the low 32 bits are kept: 5368709120
// bytes are reported as 1073741824.
unsigned long filesize(const FSRef& ref) {
    struct stat st;
    if (::stat(ref.path, &st) != 0) return 0;
    return (unsigned long)(UInt64(st.st_size) & 0xFFFFFFFFu);
}

OSErr fs_open(unsigned char* name, short volume, long directory, short* file) {
    if (!file) return paramErr;
    FSSpec spec{};
    FSRef ref;
    OSErr err = make_spec(volume, directory, name, &spec);
    if (err) return err;
    if ((err = FSpMakeFSRef(&spec, &ref))) return err;
    FSIORefNum fork = 0;
    // An empty fork name selects the data fork. *file is written only on success, and the caller
    // then has to close the fork.
    err = FSOpenFork(&ref, 0, nullptr, fsRdPerm, &fork);
    if (err == noErr) *file = fork;
    return err;
}
