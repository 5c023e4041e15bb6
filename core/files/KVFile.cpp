/*
 * Holds the part of the file objects that works on path text and copies files, leaving disk access
 * to virtual calls such as Open, Read, Write and SetEOF. The path stays in fPath as given and is
 * cleaned when Path() reads it, while the folder flag in fFileInfo decides how a name is cut from
 * it. CopyRecursive uses CopyTo for files and a TKVFileIterator for folders. Live iterators are
 * chained in one static list, which keeps two of them from walking the same folder.
 */
#include "core/files/KVFile.h"

#include <cctype>
#include <cstring>

#include "core/KVFileType.h"
#include "core/KVMemory.h"
#include "core/files/KVVolume.h"
#include "core/files/MacKVFile.h"
#include "platform/core/ByteOrder.h"

namespace {

std::string Text(const TKVStringUTF8& s) { return std::string(s); }

std::string Cleaned(std::string p) {
    for (char& c : p)
        if (c == '\\' || c == ':') c = '/';
    return p;
}

// Works byte by byte, so an offset found in the folded text also fits the original, which
// GetRelativeFileName relies on. The cast is needed because toupper is undefined for negative
// values.
std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The text after the last separator of a path; for a folder, its own name.
std::string NameOf(const std::string& path, bool isDirectory) {
    // A folder /a/b/ must lose its closing separator first, or its name would come out empty
    // instead of b.
    std::string p = path;
    if (isDirectory && !p.empty() && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

TKVFileIterator* TKVFileIterator::iterList = nullptr;

// The whole object goes when the count reaches 0, whichever base the call came through.
SInt32 TKVFile::Release() {
    // The count is copied out because mRefCount is gone once the object has deleted itself.
    const SInt32 n = --mRefCount;
    if (n == 0) delete this;
    return n;
}

std::string TKVFile::Path() const { return Cleaned(Text(fPath)); }

void TKVFile::SetPath(const std::string& path) { fPath = path; }

KVErr TKVFile::CurrentFileInfo(APIFileInfo& out) const {
    out = fFileInfo;
    return kKVNoErr;
}

KVErr TKVFile::GetPermissions(EFilePermission& out) const {
    out = fPermission;
    return kKVNoErr;
}

KVErr TKVFile::GetPhysicalSize(unsigned long& out) {
    GetSize(out);
    return kKVNoErr;
}

// The space is that of the volume holding this file's folder; out is written on success alone.
KVErr TKVFile::GetFileFreeSpace(unsigned long long& out) {
    TKVVolume* volume = TKVVolume::Create();
    if (!volume) return kKVErrMemory;
    KVErr err = volume->SetVolumeFromFile(this);
    if (!err) out = volume->GetFreeDiskSpace();
    delete volume;
    return err;
}

KVErr TKVFile::GetFileName(TKVStringUTF8& out) const {
    out = NameOf(Path(), IsDirectory());
    return kKVNoErr;
}

// Keeps the closing separator: /a/b.txt gives /a/. A folder's path already ends with one, so /a/b/
// comes back whole and not as its parent.
KVErr TKVFile::GetPathName(TKVStringUTF8& out) const {
    std::string p = Path();
    size_t slash = p.rfind('/');
    out = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    return kKVNoErr;
}

KVErr TKVFile::GetFileFullPathName(TKVStringUTF8& out) const {
    out = Path();
    return kKVNoErr;
}

KVErr TKVFile::GetBaseName(TKVStringUTF8& out) const {
    std::string name = NameOf(Path(), IsDirectory());
    size_t dot = name.rfind('.');
    out = dot == std::string::npos ? name : name.substr(0, dot);
    return kKVNoErr;
}

// Replaces the whole last part, extension included: /a/b.txt with c becomes /a/c. Nothing is
// renamed on disk.
KVErr TKVFile::SetBaseName(const TKVStringUTF8& name) {
    std::string p = Path();
    size_t slash = p.rfind('/');
    std::string n = Cleaned(Text(name));
    SetPath(slash == std::string::npos ? n : p.substr(0, slash + 1) + n);
    return kKVNoErr;
}

KVErr TKVFile::GetExtension(TKVStringUTF8& out) const {
    std::string p = Text(fPath);
    size_t dot = p.rfind('.');
    size_t slash = p.rfind('/');
    // The dot must follow the last separator, or /a.b/c would give b/c as its extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        out = p.substr(dot + 1);
    else
        out = std::string();
    return kKVNoErr;
}

// Takes the extension without its dot: with pdf, both /a/c.txt and /a/c become /a/c.pdf. An empty
// one leaves the closing dot.
KVErr TKVFile::SetExtension(const TKVStringUTF8& ext) {
    std::string p = Text(fPath);
    size_t dot = p.rfind('.');
    size_t slash = p.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        p.resize(dot + 1);
    else
        p += '.';
    SetPath(p + Text(ext));
    return kKVNoErr;
}

// Base must end with a separator. That one is left in place, so /a/b/c.txt against /A/B/ loses
// four characters and gives /c.txt. A path outside base comes back in full, and an empty base is
// skipped because size() - 1 would wrap.
KVErr TKVFile::GetRelativeFileName(TKVStringUTF8& out, const TKVStringUTF8& base) const {
    std::string full = Path();
    std::string b = Text(base);
    if (!b.empty() && Upper(full).compare(0, b.size(), Upper(b)) == 0) full.erase(0, b.size() - 1);
    out = full;
    return kKVNoErr;
}

// Text that begins with a separator is joined to base, less base's own closing one: /a/b/ and
// /c.txt give /a/b/c.txt. Other text is taken as a full path.
KVErr TKVFile::SetWithRelativeFileName(TKVStringUTF8& relative, const TKVStringUTF8& base,
                                       bool isDirectory) {
    std::string rel = Cleaned(Text(relative));
    relative = rel;
    std::string full = rel;
    if (!rel.empty() && rel[0] == '/') {
        std::string b = Text(base);
        if (!b.empty()) b.pop_back();
        full = b + rel;
    }
    return SetWithFullPathName(TKVStringUTF8(full), isDirectory);
}

bool TKVFile::IsSameAs(const IKVFile& other) const {
    TKVStringUTF8 a, b;
    GetFileFullPathName(a);
    other.GetFileFullPathName(b);
    return a == b;
}

bool TKVFile::IsValidDirectory() {
    if (!IsDirectory()) return false;
    TKVStringUTF8 name;
    GetFileName(name);
    return Text(name) != ".svn";
}

KVErr TKVFile::GetKVFileType(unsigned long& id) const {
    unsigned long code = 0;
    KVErr err = GetPlatformFileType(code);
    if (err) return err;
    TKVFileTypeList* all = TKVFileType::GetAllTypes();
    if (!all) return kKVErrBadFileRef;
    TKVFileType* type = all->FindKVFileTypeThatContainsPlatformType(code);
    if (!type) return kKVErrBadFileRef;
    id = type->GetID();
    return kKVNoErr;
}

KVErr TKVFile::SetKVFileType(const unsigned long& id) {
    TKVFileTypeList* all = TKVFileType::GetAllTypes();
    if (!all) return kKVErrBadFileRef;
    TKVFileType* type = all->FindKVFileTypeByID(id);
    if (!type) return kKVErrBadFileRef;
    unsigned long current = 0;
    KVErr err = GetPlatformFileType(current);
    if (err) return err;
    const unsigned long first = type->GetPlatformTypeByIndex(0);
    // A code that already belongs to the type is kept, even if it is not the type's first. A first
    // code of 0 means there is none to set, which also counts as success.
    if (first == 0 || type->ContainsPlatformType(current)) return kKVNoErr;
    return SetPlatformFileType(first);
}

// Copies what Read delivers, creating target if needed. Permissions are switched for the copy and
// put back afterwards. A file the caller had open stays open, but its position moves. An error
// ends the copy, and bytes already written stay in target.
KVErr TKVFile::CopyTo(IKVFile& target, bool resourceIntoData) {
    EFilePermission targetPerm, ownPerm;
    target.GetPermissions(targetPerm);
    GetPermissions(ownPerm);
    KVErr err = target.SetPermissions(kFilePermWrite);
    if (err) return err;
    unsigned long copied = 0;
    if (!(err = SetPermissions(kFilePermRead))) {
        if (!target.Exists()) {
            APIFileInfo info;
            info.fIsDirectory = fFileInfo.fIsDirectory;
            info.fDataSize = fFileInfo.fDataSize;
            info.fResourceSize = fFileInfo.fResourceSize;
            info.fType = fFileInfo.fType;
            info.fCreator = fFileInfo.fCreator;
            // The resource length is declared as the data length: 0 data and 300 resource bytes
            // become 300 and 0.
            if (resourceIntoData && info.fResourceSize != 0) {
                info.fDataSize = info.fResourceSize;
                info.fResourceSize = 0;
            }
            err = target.CreateOnDisk();
            if (!err) err = target.SetFileInfo(info);
        }
        if (!err) {
            // Remembered so that the closing step undoes just what was opened here.
            const bool openedTarget = !target.IsOpen();
            if (openedTarget) err = target.Open();
            if (!err) {
                const bool openedSelf = !IsOpen();
                if (openedSelf) err = Open();
                if (!err) {
                    unsigned long remaining = 0;
                    GetSize(remaining);
                    // Halved down to 512 bytes before giving up, so that a copy can still run when
                    // memory is short.
                    unsigned long size = 16384;
                    void* buffer = nullptr;
                    while (!(buffer = KVmalloc(UInt32(size))) && size > 512) size /= 2;
                    if (!buffer) err = kKVErrMemory;
                    if (!err) err = target.Seek(0, kSeekFromStart);
                    if (!err) err = Seek(0, kSeekFromStart);
                    while (!err && remaining > 0) {
                        unsigned long got = 0;
                        // Asks for no more than is left: 40000 bytes go as 16384, 16384 and 7232.
                        err = Read(buffer, remaining < size ? remaining : size, &got);
                        // An end-of-file result can still bring bytes, which are written before
                        // the error ends the loop.
                        if (!err || (err == kKVErrEOF && got > 0)) {
                            KVErr writeErr = target.Write(buffer, got, nullptr);
                            if (writeErr) err = writeErr;
                            copied += got;
                        }
                        remaining = got < remaining ? remaining - got : 0;
                    }
                    // A target that was longer keeps none of its old bytes after the copy.
                    if (!err) err = target.SetEOF(copied);
                    KVfree(buffer);
                    if (openedSelf) Close();
                }
                if (openedTarget) target.Close();
            }
        }
        SetPermissions(ownPerm);
    }
    target.SetPermissions(targetPerm);
    unsigned long id = 0;
    if (!GetKVFileType(id)) target.SetKVFileType(id);
    return err;
}

// The source is removed only after a copy without error, so a failed copy leaves it in place.
KVErr TKVFile::MoveTo(IKVFile& target) {
    KVErr err = CopyTo(target, false);
    if (err) return err;
    return Remove(false);
}

// A file goes to CopyTo. A folder is created if missing and walked, and each entry calls this
// method again. No other iterator may be live on this folder, or the walk finds nothing.
KVErr TKVFile::CopyRecursive(IKVFile& target) {
    if (!Exists() || IsDirectory() != target.IsDirectory()) return kKVErrMismatchedItems;
    if (!IsDirectory()) return CopyTo(target, false);
    KVErr err = kKVNoErr;
    if (!target.Exists()) err = target.CreateOnDisk();
    if (err) return err;
    TKVFileIterator* it = TKVFileIterator::Create(fPath, nullptr, false);
    if (!it) return kKVErrMemory;
    TKVStringUTF8 targetPath;
    target.GetFileFullPathName(targetPath);
    TKVFile* entry = nullptr;
    Create(&entry);
    if (!entry) err = kKVErrMemory;
    for (it->First(entry); !err && it->More(); it->Next(entry)) {
        TKVStringUTF8 name;
        entry->GetFileName(name);
        TKVFile* to = nullptr;
        Create(&to);
        if (!to) {
            err = kKVErrMemory;
            break;
        }
        // The name is appended directly, so the target folder's path must end with a separator:
        // /dst/ and a.txt give /dst/a.txt.
        to->SetWithPathName(TKVStringUTF8(Text(targetPath) + Text(name)), entry->IsDirectory());
        // The first failure below the folder ends the walk and is reported.
        err = entry->CopyRecursive(*to);
        to->Release();
    }
    if (entry) entry->Release();
    delete it;
    return err;
}

void TKVFile::CleanPathName(TKVStringUTF8& path) { path = Cleaned(Text(path)); }

void TKVFile::JustPathFromPathName(TKVStringUTF8& path) {
    std::string p = Text(path);
    size_t slash = p.rfind('/');
    path = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

void TKVFile::Create(TKVFile** out, unsigned long creator, unsigned long type) {
    if (!out) return;
    TKVCountedCreateHelperNoThrow<TKVFile> helper(out);
    helper = new TMAC_KVFile(creator, type);
}

TKVFileIterator::TKVFileIterator(const TKVStringUTF8& path, TKVFileType* filter,
                                 bool resolveAliases)
    : fPath(path), fResolveAliases(resolveAliases), fFilter(filter) {
    const std::string mine = Upper(Text(fPath));
    // The search runs before this object joins the list, so it cannot find itself. Paths are
    // compared uncleaned: /a/b and /a/b/ count as different folders.
    for (TKVFileIterator* it = iterList; it; it = it->fNext) {
        if (Upper(Text(it->fPath)) == mine) {
            fActive = false;
            // With its path given up, an inactive iterator does not block a later one on that
            // folder once the first has gone.
            fPath = std::string();
            break;
        }
    }
    fNext = iterList;
    iterList = this;
}

TKVFileIterator::~TKVFileIterator() {
    // Stepping through the addresses of the links lets the head and a middle entry be unlinked the
    // same way.
    for (TKVFileIterator** link = &iterList; *link; link = &(*link)->fNext) {
        if (*link == this) {
            *link = fNext;
            break;
        }
    }
}

TKVFileIterator* TKVFileIterator::Create(const TKVStringUTF8& path, TKVFileType* filter,
                                         bool resolveAliases) {
    return new TMAC_KVFileIterator(path, filter, resolveAliases);
}

TKVFileIterator* TKVFileIterator::Create(const std::string& path, TKVFileType* filter,
                                         bool resolveAliases) {
    return Create(TKVStringUTF8(path), filter, resolveAliases);
}

short TKVByteSwap::SwapInt16(short& v) { return v = short(EndianU16_Swap(UInt16(v))); }
unsigned short TKVByteSwap::SwapUInt16(unsigned short& v) { return v = EndianU16_Swap(v); }
// Just the low 32 bits are reversed, then widened with their sign where long is wider: 0xFF
// becomes 0xFF000000, which is -16777216.
long TKVByteSwap::SwapInt32(long& v) { return v = long(SInt32(EndianU32_Swap(UInt32(v)))); }
unsigned long TKVByteSwap::SwapUInt32(unsigned long& v) { return v = EndianU32_Swap(UInt32(v)); }
unsigned long long TKVByteSwap::SwapUInt64(unsigned long long& v) { return v = EndianU64_Swap(v); }
float TKVByteSwap::SwapFloat(float& v) {
    UInt32 bits;
    std::memcpy(&bits, &v, 4);
    bits = EndianU32_Swap(bits);
    std::memcpy(&v, &bits, 4);
    return v;
}
double TKVByteSwap::SwapDouble(double& v) {
    UInt64 bits;
    std::memcpy(&bits, &v, 8);
    bits = EndianU64_Swap(bits);
    std::memcpy(&v, &bits, 8);
    return v;
}
