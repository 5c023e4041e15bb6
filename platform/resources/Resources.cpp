#include "platform/resources/Resources.h"

#include <limits.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/resources/EndianFlippers.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Folders.h"

namespace {

// Leaves the elements a resize adds unset: a file's bytes are read over them whole at once.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using HeldBytes = std::vector<UInt8, UnsetAllocator<UInt8>>;

struct ResFile {
    ResFileRefNum refNum = kResFileNotOpened;
    std::string path;      // as opened
    std::string realPath;  // for finding a file opened twice
    bool writable = false;
    FSIORefNum fork = -1;
    ResForkHeader header{};
    ResForkMap map;
    bool mapChanged = false;
    // A write asked for within a write batch, left for the batch's end.
    bool writeLeft = false;
    // The whole file as opened or last written, when it is small enough to hold: the map's
    // checks and every resource are then read from memory, not by a seek and a read each.
    bool isHeld = false;
    HeldBytes held;
    // The file as it stood when its bytes were read, and whether they may serve its next
    // opening once this one is closed (see KeptCopy).
    FSForkIdentity identity;
    bool keepable = false;
};

// A file closed again with its bytes and map as they are on the disk: they serve the next
// opening of the same file while it stays exactly as it was, so the many short readings of one
// file (the settings' every reader at start-up) read and parse it once. It stays as it was while
// its node, size and change time stay: any writing moves the change time on to the writing's.
// A copy is kept only of a file whose change time lay a settling spell before its identity was
// read, so that a writing after that reading, within the file system's coarse clock step, still
// shows as a later time.
struct KeptCopy {
    std::string realPath;
    FSForkIdentity identity;
    ResForkHeader header{};
    ResForkMap map;
    HeldBytes held;
};

// Longer than the kernel's coarse clock step (a tick, 10 ms at the longest); a file system
// that keeps whole milliseconds or seconds only (its times end in zeros) is given seconds.
constexpr SInt64 kSettledNanoseconds = 50 * 1000 * 1000;
constexpr SInt64 kSettledCoarseNanoseconds = SInt64(5) * 1000 * 1000 * 1000;
// The settings file and the few others read again and again.
constexpr size_t kMostKeptCopies = 4;

// The program's own file, the settings and the libraries are well under this.
constexpr UInt64 kMostHeldBytes = 4 << 20;

// A hold on a file (BeginResFileHold), named as it was given and as the file system resolves it.
struct Hold {
    std::string path;
    std::string realPath;
};

struct Where {
    ResFile* file = nullptr;
    ResForkType* type = nullptr;
    ResForkReference* ref = nullptr;
    explicit operator bool() const { return ref != nullptr; }
};

struct State {
    std::vector<std::unique_ptr<ResFile>> chain;  // the newest first
    ResFile* current = nullptr;
    OSErr error = noErr;
    bool load = true;
    ResFileRefNum nextRefNum = 2;
    std::vector<KeptCopy> kept;  // the newest first
    ResourceWallClock clock = nullptr;
    // Fresh installs whose changes UpdateResFileUnlessFresh left for UpdateFreshResFiles.
    std::vector<ResFileRefNum> leftForLater;
    // Write batches begun and not ended, and the files closed within them with their writes
    // left: an opening of one of these within the batch takes it up again as it was left.
    int batchDepth = 0;
    std::vector<std::unique_ptr<ResFile>> closedLeft;
    // The files held, and those of them their last reader closed: still open, with their bytes
    // and map, for the next opening (see BeginResFileHold).
    std::vector<Hold> holds;
    std::vector<std::unique_ptr<ResFile>> parked;
};

State& S() {
    static State s;
    return s;
}

OSErr Set(OSErr err) { return S().error = err; }

SInt64 WallNanoseconds() {
    if (S().clock) return S().clock();
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return SInt64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Whether a file last changed at changed, asked at askedAt, is settled (see KeptCopy).
bool Settled(SInt64 changed, SInt64 askedAt) {
    const bool coarse = changed % 1000000 == 0;
    return changed < askedAt - (coarse ? kSettledCoarseNanoseconds : kSettledNanoseconds);
}

void Keep(ResFile& file) {
    auto& kept = S().kept;
    kept.insert(kept.begin(), KeptCopy{file.realPath, file.identity, file.header,
                                       std::move(file.map), std::move(file.held)});
    if (kept.size() > kMostKeptCopies) kept.pop_back();
}

Handle AsHandle(void* object) { return static_cast<Handle>(object); }

ResFile* FileOf(ResFileRefNum refNum) {
    for (auto& f : S().chain)
        if (f->refNum == refNum) return f.get();
    return nullptr;
}

size_t ChainIndex(const ResFile* file) {
    auto& chain = S().chain;
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i].get() == file) return i;
    return chain.size();
}

// The files a lookup goes through: the current one and those below it, or the current only.
std::vector<ResFile*> SearchOrder(bool oneDeep) {
    std::vector<ResFile*> files;
    auto& chain = S().chain;
    for (size_t i = ChainIndex(S().current); i < chain.size(); ++i) {
        files.push_back(chain[i].get());
        if (oneDeep) break;
    }
    return files;
}

Where Find(ResFile* file, ResType type, const std::function<bool(const ResForkReference&)>& match) {
    for (ResForkType& t : file->map.types) {
        if (t.type != type) continue;
        for (ResForkReference& r : t.refs)
            if (match(r)) return Where{file, &t, &r};
    }
    return Where{};
}

Where FindHandleIn(std::vector<std::unique_ptr<ResFile>>& files, Handle h) {
    if (!h) return Where{};
    for (auto& f : files)
        for (ResForkType& t : f->map.types)
            for (ResForkReference& r : t.refs)
                if (r.object == h) return Where{f.get(), &t, &r};
    return Where{};
}

Where FindHandle(Handle h) { return FindHandleIn(S().chain, h); }

// The reference taken out of its file's map, and its type when it was the type's last.
void EraseReference(const Where& w) {
    w.type->refs.erase(w.type->refs.begin() + (w.ref - w.type->refs.data()));
    if (w.type->refs.empty())
        w.file->map.types.erase(w.file->map.types.begin() + (w.type - w.file->map.types.data()));
}

// A handle freed while still a resource: the file forgets it, keeping the resource's stored
// bytes for its next reading; one never written has nothing left to keep and goes. A file
// closed within a write batch and left to write keeps its handles too.
void ForgetFreedHandle(Handle h) {
    Where w = FindHandleIn(S().chain, h);
    if (!w) w = FindHandleIn(S().closedLeft, h);
    if (!w) return;
    if (w.ref->dataOffset == kResNoData) {
        EraseReference(w);
        w.file->mapChanged = true;
    } else {
        w.ref->object = nullptr;
        w.ref->attributes &= UInt8(~resChanged);
    }
}
const bool kForgetsFreedHandles = (SetResourceHandleFreeing(ForgetFreedHandle), true);

bool Unwritten(const ResForkReference& r) {
    return (r.attributes & resChanged) || r.dataOffset == kResNoData;
}

OSErr ReadAt(const ResFile& file, UInt64 offset, UInt32 count, void* buffer) {
    if (file.isHeld) {
        if (offset > file.held.size() || count > file.held.size() - offset) return eofErr;
        if (count) std::memcpy(buffer, file.held.data() + offset, count);
        return noErr;
    }
    UInt32 got = 0;
    OSErr err = FSReadFork(file.fork, fsFromStart, SInt64(offset), count, buffer, &got);
    if (err == noErr && got != count) err = eofErr;
    return err;
}

// The stored bytes of a reference (not of its handle).
OSErr ReadStored(const ResFile& file, const ResForkReference& r, std::vector<UInt8>& out) {
    out.clear();
    if (r.dataOffset == kResNoData) return noErr;
    if (!ResForkEntryFits(file.header.dataLength, r.dataOffset, r.dataLength)) return mapReadErr;
    out.resize(r.dataLength);
    if (r.dataLength == 0) return noErr;
    return ReadAt(file, UInt64(file.header.dataOffset) + r.dataOffset + 4, r.dataLength,
                  out.data());
}

OSErr Load(const Where& w) {
    Handle h = AsHandle(w.ref->object);
    if (h && *h) return noErr;
    if (h && Unwritten(*w.ref)) return noErr;  // its data lives in the handle
    const ResFile& file = *w.file;
    const ResForkReference& r = *w.ref;
    UInt32 size = 0;
    if (r.dataOffset != kResNoData) {
        if (!ResForkEntryFits(file.header.dataLength, r.dataOffset, r.dataLength))
            return mapReadErr;
        size = r.dataLength;
    }
    // The stored bytes are read straight into the handle; one that cannot be read leaves the
    // reference as it found it.
    const bool made = !h;
    if (made) {
        h = NewHandle(Size(size));
        if (!h) return memFullErr;
    } else {
        ReallocateHandle(h, Size(size));
        if (MemError()) return memFullErr;
    }
    if (size) {
        if (OSErr err = ReadAt(file, UInt64(file.header.dataOffset) + r.dataOffset + 4, size, *h)) {
            if (made)
                DisposeHandle(h);
            else
                EmptyHandle(h);
            return err;
        }
        CoreEndianFlipData(kCoreEndianResourceManagerDomain, w.type->type, r.id, *h, size, false);
    }
    if (made) {
        HSetRBit(h);
        w.ref->object = h;
    }
    return noErr;
}

// The handle of a found reference, loaded unless loading is off.
Handle Deliver(const Where& w) {
    if (!w) {
        Set(resNotFound);
        return nullptr;
    }
    if (!S().load) {
        if (!w.ref->object) {
            w.ref->object = NewEmptyHandle();
            // Marked as a resource, so that its holders release it rather than free it.
            if (Handle h = AsHandle(w.ref->object)) HSetRBit(h);
        }
        Set(w.ref->object ? noErr : memFullErr);
        return AsHandle(w.ref->object);
    }
    if (OSErr err = Load(w)) {
        Set(err);
        return nullptr;
    }
    Set(noErr);
    return AsHandle(w.ref->object);
}

Handle Lookup(ResType type, bool oneDeep,
              const std::function<bool(const ResForkReference&)>& match) {
    for (ResFile* f : SearchOrder(oneDeep))
        if (Where w = Find(f, type, match)) return Deliver(w);
    Set(resNotFound);
    return nullptr;
}

bool SameName(const ResForkReference& r, ConstStr255Param name) {
    return name && r.hasName && r.name[0] == name[0] &&
           std::memcmp(r.name + 1, name + 1, name[0]) == 0;
}

OSErr Rewrite(ResFile& file) {
    if (!file.writable) return wrPermErr;
    std::vector<std::vector<UInt8>> data;
    for (ResForkType& t : file.map.types)
        for (ResForkReference& r : t.refs) {
            data.emplace_back();
            Handle h = AsHandle(r.object);
            if (h && Unwritten(r)) {
                Size n = *h ? GetHandleSize(h) : 0;
                data.back().assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + n);
                // Stored big-endian: the handle keeps its memory order.
                if (n)
                    CoreEndianFlipData(kCoreEndianResourceManagerDomain, t.type, r.id,
                                       data.back().data(), UInt32(n), true);
            } else if (OSErr err = ReadStored(file, r, data.back())) {
                return err;
            }
        }
    ResForkMap planned = file.map;
    ResForkHeader header;
    std::vector<UInt8> bytes;
    if (OSErr err = ResForkBuildFile(planned, data, header, bytes)) return err;
    // A file that holds these bytes already is left alone: nothing changed is written again.
    if (!FSFileHolds(file.path, bytes.data(), bytes.size()))
        if (OSErr err = FSReplaceFileContents(file.path, bytes.data(), bytes.size())) return err;
    // The name now holds the new file: read from it from here on.
    FSRef ref;
    FSIORefNum fork = -1;
    OSErr err = FSPathMakeRef(reinterpret_cast<const UInt8*>(file.path.c_str()), &ref, nullptr);
    if (!err) err = FSOpenFork(&ref, 0, nullptr, fsRdPerm, &fork);
    if (err) return err;
    FSCloseFork(file.fork);
    file.fork = fork;
    // The file now open, for a hold's next opening to know it by; its bytes are not kept
    // (keepable stays off): the change is too recent to tell a later one from.
    if (FSGetForkIdentity(fork, &file.identity) != noErr) file.identity = FSForkIdentity{};
    file.isHeld = bytes.size() <= kMostHeldBytes;
    file.held = file.isHeld ? HeldBytes(bytes.begin(), bytes.end()) : HeldBytes();
    file.keepable = false;
    file.header = header;
    file.map = planned;
    file.mapChanged = false;
    file.writeLeft = false;
    return noErr;
}

bool NeedsWrite(const ResFile& file) {
    if (file.mapChanged) return true;
    for (const ResForkType& t : file.map.types)
        for (const ResForkReference& r : t.refs)
            if (Unwritten(r)) return true;
    return false;
}

// A write asked for: at once, or within a write batch at the batch's end.
OSErr WriteNowOrAtBatchEnd(ResFile& file) {
    if (S().batchDepth > 0 && file.writable) {
        file.writeLeft = true;
        return noErr;
    }
    return Rewrite(file);
}

// A resource whose write a batch left: its data lives only in its handle until the batch's end.
bool LeftUnwritten(const Where& w) { return w.file->writeLeft && Unwritten(*w.ref); }

// Detached as written: the caller takes the handle, the file a copy for the batch's end.
OSErr DetachLeft(const Where& w, Handle theResource) {
    const Size n = *theResource ? GetHandleSize(theResource) : 0;
    Handle copy = NewHandle(n);
    if (!copy) return memFullErr;
    if (n) std::memcpy(*copy, *theResource, size_t(n));
    HSetRBit(copy);
    w.ref->object = copy;
    HClrRBit(theResource);
    return noErr;
}

void DisposeHandles(ResFile& f) {
    for (ResForkType& t : f.map.types)
        for (ResForkReference& r : t.refs)
            if (r.object) {
                Handle h = AsHandle(r.object);
                r.object = nullptr;
                HClrRBit(h);
                DisposeHandle(h);
            }
}

// The end of a file's closing: its handles go, and its fork.
void Dispose(ResFile& f) {
    DisposeHandles(f);
    FSCloseFork(f.fork);
    f.fork = -1;
}

bool IsHeld(const ResFile& f) {
    for (const Hold& h : S().holds)
        if (h.realPath == f.realPath || h.path == f.path) return true;
    return false;
}

// A file a hold kept open, taken out of the hold's keeping: nullptr when there is none.
std::unique_ptr<ResFile> TakeParked(const std::string& realPath) {
    auto& parked = S().parked;
    for (auto at = parked.begin(); at != parked.end(); ++at)
        if ((*at)->realPath == realPath) {
            std::unique_ptr<ResFile> f = std::move(*at);
            parked.erase(at);
            return f;
        }
    return nullptr;
}

// A parked file closed at last, as its reader's closing would have closed it.
void CloseParked(ResFile& f) {
    FSCloseFork(f.fork);
    f.fork = -1;
    if (f.keepable && f.isHeld) Keep(f);
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Closed within a batch with its write left: written now, and its closing finished.
OSErr FinishClosedLeft(std::vector<std::unique_ptr<ResFile>>::iterator at) {
    std::unique_ptr<ResFile> f = std::move(*at);
    S().closedLeft.erase(at);
    const OSErr err = NeedsWrite(*f) ? Rewrite(*f) : noErr;
    Dispose(*f);
    return err;
}

ResFileRefNum OpenPath(const std::string& path, SInt8 permission) {
    std::string real = RealPath(path);
    auto& left = S().closedLeft;
    for (auto at = left.begin(); at != left.end(); ++at) {
        if ((*at)->realPath != real) continue;
        if (permission == fsRdPerm) {
            // Only read: opened from the disk as it stands once the write is done.
            if (OSErr err = FinishClosedLeft(at)) {
                Set(err);
                return kResFileNotOpened;
            }
            break;
        }
        // Taken up again with its changes, under a number of its own.
        std::unique_ptr<ResFile> f = std::move(*at);
        left.erase(at);
        f->refNum = S().nextRefNum++;
        S().chain.insert(S().chain.begin(), std::move(f));
        S().current = S().chain.front().get();
        Set(noErr);
        return S().current->refNum;
    }
    for (auto& f : S().chain)
        if (f->realPath == real) {
            S().current = f.get();
            Set(noErr);
            return f->refNum;
        }
    // The opening a hold kept of the file, for this opening to go on with when it still fits.
    std::unique_ptr<ResFile> parked = TakeParked(real);
    const auto fail = [&](OSErr why) {
        if (parked) FSCloseFork(parked->fork);
        Set(why);
        return kResFileNotOpened;
    };
    FSRef ref;
    OSErr err = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    if (err) return fail(err == fnfErr ? OSErr(fnfErr) : err);
    auto file = std::make_unique<ResFile>();
    file->path = path;
    file->realPath = real;
    // fsCurPerm takes writing where the file allows it; asking for it outright must get it.
    // A file opened only to be read need not be asked.
    const bool canWrite = permission != fsRdPerm && access(path.c_str(), W_OK) == 0;
    if ((permission == fsWrPerm || permission == fsRdWrPerm) && !canWrite) return fail(permErr);
    file->writable = permission != fsRdPerm && canWrite;
    SInt64 askedAt = 0;
    bool known = false;
    if (parked) {
        // It serves while the path names the file it has open: an open file keeps its node
        // from every other, so a file put in its place shows as another node.
        askedAt = WallNanoseconds();
        known = FSGetPathIdentity(path.c_str(), &file->identity) == noErr;
        if (known && file->identity.device == parked->identity.device &&
            file->identity.node == parked->identity.node) {
            file->fork = std::exchange(parked->fork, -1);
        } else {
            FSCloseFork(parked->fork);
            parked.reset();
        }
    }
    if (!parked) {
        if ((err = FSOpenFork(&ref, 0, nullptr, fsRdPerm, &file->fork))) return fail(err);
        askedAt = WallNanoseconds();
        known = FSGetForkIdentity(file->fork, &file->identity) == noErr;
    }
    const SInt64 size = file->identity.size;
    file->keepable = known && Settled(file->identity.changedNanoseconds, askedAt);
    // The bytes held open are those of the file as it stands while it stands as they were read;
    // otherwise they are read again through the same opening.
    const bool unchanged =
        parked && parked->isHeld && parked->keepable && parked->identity == file->identity;
    auto& kept = S().kept;
    const auto copy =
        parked ? kept.end() : std::find_if(kept.begin(), kept.end(), [&](const KeptCopy& k) {
            return known && k.realPath == real && k.identity == file->identity;
        });
    const bool reused = unchanged || copy != kept.end();
    if (unchanged) {
        file->held = std::move(parked->held);
        file->isHeld = true;
        file->header = parked->header;
        file->map = std::move(parked->map);
    } else if (reused) {
        file->held = std::move(copy->held);
        file->isHeld = true;
        file->header = copy->header;
        file->map = std::move(copy->map);
        kept.erase(copy);
    } else if (size > 0 && UInt64(size) <= kMostHeldBytes) {
        file->held.resize(size_t(size));
        err = ReadAt(*file, 0, UInt32(size), file->held.data());
        if (err) {
            FSCloseFork(file->fork);
            Set(err == eofErr ? OSErr(mapReadErr) : err);
            return kResFileNotOpened;
        }
        file->isHeld = true;
    }
    const ResFile& f = *file;
    const auto read = [&](UInt64 offset, UInt32 count, void* buffer) {
        return ReadAt(f, offset, count, buffer);
    };
    // Bytes held are read in place.
    if (!reused)
        err = file->isHeld
                  ? ResForkReadMapInMemory(file->held.data(), file->held.size(), file->header,
                                           file->map)
                  : ResForkReadMap(read, UInt64(size), file->header, file->map);
    if (err) {
        FSCloseFork(file->fork);
        Set(err == eofErr ? OSErr(mapReadErr) : err);
        return kResFileNotOpened;
    }
    if (file->map.attributes & mapReadOnly) file->writable = false;
    if (S().nextRefNum == 0x7FFF) {
        FSCloseFork(file->fork);
        Set(tmfoErr);
        return kResFileNotOpened;
    }
    file->refNum = S().nextRefNum++;
    S().current = file.get();
    S().chain.insert(S().chain.begin(), std::move(file));
    Set(noErr);
    return S().current->refNum;
}

std::string SpecPath(const FSSpec* spec) {
    std::string parent = spec->parentPath;
    if (parent.empty() || parent.back() != '/') parent += '/';
    return parent + std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}

ResourceCount Clamp(size_t n) { return ResourceCount(std::min<size_t>(n, 0x7FFF)); }

}  // namespace

std::string ProgramFolderPath() {
    FSRef program;
    if (FSGetExecutableRef(&program) != noErr) return ".";
    std::string path = program.path;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// A build tree keeps everything beside the program; an installation puts the program in
// "<prefix>/bin" and the rest under the prefix, found from the program's own path so that any
// prefix works.
std::string InstalledFolder(const char* under_prefix) {
    const std::string program = ProgramFolderPath();
    struct stat st;
    if (stat((program + "/" + kProgramResourceFileName).c_str(), &st) == 0) return program;
    const size_t slash = program.rfind('/');
    if (slash != std::string::npos && program.compare(slash, std::string::npos, "/bin") == 0) {
        const std::string folder = program.substr(0, slash) + under_prefix;
        if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
    }
    return program;
}

}  // namespace

std::string ProgramDataFolderPath() { return InstalledFolder("/share/lumivar"); }

std::string ProgramModuleFolderPath() { return InstalledFolder("/lib/lumivar"); }

ResFileRefNum OpenProgramResFile() {
    return OpenPath(ProgramDataFolderPath() + "/" + kProgramResourceFileName, fsRdPerm);
}

OSErr ResError() { return S().error; }

ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
    if (!spec) {
        Set(paramErr);
        return kResFileNotOpened;
    }
    return OpenPath(SpecPath(spec), permission);
}

ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission) {
    if (!ref) {
        Set(paramErr);
        return kResFileNotOpened;
    }
    return OpenPath(ref->path, permission);
}

ResFileRefNum OpenResFile(ConstStr255Param fileName) {
    if (!fileName || !fileName[0]) {
        Set(bdNamErr);
        return kResFileNotOpened;
    }
    return OpenPath(std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]),
                    fsCurPerm);
}

ResFileRefNum HOpenResFile(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName,
                           SInt8 permission) {
    FSSpec spec;
    OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &spec);
    if (err) {
        Set(err);
        return kResFileNotOpened;
    }
    return FSpOpenResFile(&spec, permission);
}

OSErr FSOpenResourceFile(const FSRef* ref, UniCharCount, const UniChar*, SInt8 permissions,
                         ResFileRefNum* refNum) {
    if (!refNum) return Set(paramErr);
    *refNum = FSOpenResFile(ref, permissions);
    return ResError();
}

void UpdateResFile(ResFileRefNum refNum) {
    ResFile* f = FileOf(refNum);
    if (!f) {
        Set(resFNotFound);
        return;
    }
    Set(NeedsWrite(*f) ? WriteNowOrAtBatchEnd(*f) : noErr);
}

void BeginResWriteBatch() { ++S().batchDepth; }

std::vector<ResWriteFailure> EndResWriteBatch() {
    std::vector<ResWriteFailure> failures;
    if (S().batchDepth == 0 || --S().batchDepth > 0) {
        Set(noErr);
        return failures;
    }
    for (const std::unique_ptr<ResFile>& f : S().chain) {
        if (!f->writeLeft) continue;
        f->writeLeft = false;
        if (!NeedsWrite(*f)) continue;
        if (OSErr err = Rewrite(*f)) failures.push_back({f->path, err});
    }
    while (!S().closedLeft.empty()) {
        const std::string path = S().closedLeft.front()->path;
        if (OSErr err = FinishClosedLeft(S().closedLeft.begin())) failures.push_back({path, err});
    }
    Set(failures.empty() ? noErr : failures.front().error);
    return failures;
}

void FlushResWrites(const std::string& path) {
    // Outside a batch every write was made at once: nothing is left.
    if (S().batchDepth == 0) return;
    const std::string real = RealPath(path);
    auto& left = S().closedLeft;
    for (auto at = left.begin(); at != left.end(); ++at)
        if ((*at)->realPath == real) {
            FinishClosedLeft(at);
            break;
        }
    for (const std::unique_ptr<ResFile>& f : S().chain)
        if (f->writeLeft && f->realPath == real && NeedsWrite(*f)) Rewrite(*f);
}

void UpdateResFileUnlessFresh(ResFileRefNum refNum) {
    ResFile* f = FileOf(refNum);
    if (!f || !FSIsFreshInstall(f->path)) return UpdateResFile(refNum);
    auto& later = S().leftForLater;
    if (std::find(later.begin(), later.end(), refNum) == later.end()) later.push_back(refNum);
    Set(noErr);
}

void UpdateFreshResFiles() {
    std::vector<ResFileRefNum> later;
    later.swap(S().leftForLater);
    for (ResFileRefNum refNum : later) UpdateResFile(refNum);
}

void CloseResFile(ResFileRefNum refNum) {
    ResFile* f = FileOf(refNum);
    if (!f) {
        Set(resFNotFound);
        return;
    }
    // Its changes are written here, and its number may name another file later.
    auto& later = S().leftForLater;
    later.erase(std::remove(later.begin(), later.end(), refNum), later.end());
    const bool leave = S().batchDepth > 0 && f->writable && NeedsWrite(*f);
    OSErr err = f->writable && NeedsWrite(*f) && !leave ? Rewrite(*f) : noErr;
    // A held file stays open with its bytes as the file stands, for its next opening.
    const bool park =
        !leave && err == noErr && f->isHeld && f->fork != -1 && !NeedsWrite(*f) && IsHeld(*f);
    if (park)
        DisposeHandles(*f);
    else if (!leave)
        Dispose(*f);
    // Closed as the file stands: nothing changed in it, or nothing left unwritten.
    if (!park && f->keepable && f->isHeld && !NeedsWrite(*f)) Keep(*f);
    auto& chain = S().chain;
    size_t i = ChainIndex(f);
    if (S().current == f) S().current = i + 1 < chain.size() ? chain[i + 1].get() : nullptr;
    if (leave) {
        f->writeLeft = true;
        S().closedLeft.push_back(std::move(chain[i]));
    } else if (park) {
        S().parked.push_back(std::move(chain[i]));
    }
    chain.erase(chain.begin() + long(i));
    if (!S().current && !chain.empty()) S().current = chain.front().get();
    Set(err);
}

void CloseAllResFiles() {
    while (!S().chain.empty()) CloseResFile(S().chain.front()->refNum);
    S().holds.clear();
    std::vector<std::unique_ptr<ResFile>> parked;
    parked.swap(S().parked);
    for (const std::unique_ptr<ResFile>& f : parked) CloseParked(*f);
}

void BeginResFileHold(const std::string& path) { S().holds.push_back({path, RealPath(path)}); }

void EndResFileHold(const std::string& path) {
    auto& holds = S().holds;
    const auto at =
        std::find_if(holds.begin(), holds.end(), [&](const Hold& h) { return h.path == path; });
    if (at == holds.end()) return;
    holds.erase(at);
    auto& parked = S().parked;
    for (auto f = parked.begin(); f != parked.end();) {
        if (IsHeld(**f)) {
            ++f;
            continue;
        }
        CloseParked(**f);
        f = parked.erase(f);
    }
}

void UseResFile(ResFileRefNum refNum) {
    ResFile* f = FileOf(refNum);
    if (!f) {
        Set(resFNotFound);
        return;
    }
    S().current = f;
    Set(noErr);
}

ResFileRefNum CurResFile() {
    Set(noErr);
    return S().current ? S().current->refNum : kResFileNotOpened;
}

ResFileRefNum HomeResFile(Handle theResource) {
    Where w = FindHandle(theResource);
    Set(w ? noErr : resNotFound);
    return w ? w.file->refNum : kResFileNotOpened;
}

ResFileAttributes GetResFileAttrs(ResFileRefNum refNum) {
    ResFile* f = FileOf(refNum);
    Set(f ? noErr : resFNotFound);
    if (!f) return 0;
    return ResFileAttributes((f->map.attributes & ~(mapChanged | mapReadOnly)) |
                             (f->mapChanged ? mapChanged : 0) | (f->writable ? 0 : mapReadOnly));
}

void SetResFileAttrs(ResFileRefNum refNum, ResFileAttributes attrs) {
    ResFile* f = FileOf(refNum);
    if (!f) {
        Set(resFNotFound);
        return;
    }
    f->map.attributes = UInt16(attrs & ~(mapChanged | mapReadOnly));
    f->keepable = false;  // the map is no longer the file's
    if (attrs & mapReadOnly) f->writable = false;
    f->mapChanged = f->writable;
    Set(noErr);
}

std::string GetResFilePath(ResFileRefNum refNum) {
    ResFile* f = FileOf(refNum);
    return f ? f->path : std::string();
}

ResFileRefNum GetNextResourceFile(ResFileRefNum refNum) {
    auto& chain = S().chain;
    size_t i = ChainIndex(FileOf(refNum));
    Set(i < chain.size() ? noErr : resFNotFound);
    return i + 1 < chain.size() ? chain[i + 1]->refNum : kResFileNotOpened;
}

OSErr InsertResourceFile(ResFileRefNum file, ResFileRefNum above) {
    auto& chain = S().chain;
    size_t from = chain.size(), to = chain.size();
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i]->refNum == file) from = i;
        if (chain[i]->refNum == above) to = i;
    }
    OSErr err = from == chain.size() || to == chain.size() ? resFNotFound
                : from == to                               ? paramErr
                                                           : noErr;
    if (!err) {
        std::unique_ptr<ResFile> moved = std::move(chain[from]);
        chain.erase(chain.begin() + long(from));
        if (from < to) --to;
        chain.insert(chain.begin() + long(to + 1), std::move(moved));
    }
    Set(err);
    return err;
}

ResFileRefNum GetTopResourceFile() {
    return S().chain.empty() ? kResFileNotOpened : S().chain.front()->refNum;
}

void SetResLoad(Boolean load) { S().load = load; }
Boolean LMGetResLoad() { return S().load; }

Handle GetResource(ResType theType, ResID theID) {
    return Lookup(theType, false, [&](const ResForkReference& r) { return r.id == theID; });
}

Handle Get1Resource(ResType theType, ResID theID) {
    return Lookup(theType, true, [&](const ResForkReference& r) { return r.id == theID; });
}

Handle GetNamedResource(ResType theType, ConstStr255Param name) {
    return Lookup(theType, false, [&](const ResForkReference& r) { return SameName(r, name); });
}

Handle Get1NamedResource(ResType theType, ConstStr255Param name) {
    return Lookup(theType, true, [&](const ResForkReference& r) { return SameName(r, name); });
}

namespace {

size_t CountIn(const ResFile* f, ResType type) {
    for (const ResForkType& t : f->map.types)
        if (t.type == type) return t.refs.size();
    return 0;
}

Handle IndResource(ResType type, ResourceIndex index, bool oneDeep) {
    if (index < 1) {
        Set(resNotFound);
        return nullptr;
    }
    size_t remaining = size_t(index);
    for (ResFile* f : SearchOrder(oneDeep)) {
        size_t n = CountIn(f, type);
        if (remaining <= n) {
            size_t k = 0;
            return Deliver(
                Find(f, type, [&](const ResForkReference&) { return ++k == remaining; }));
        }
        remaining -= n;
    }
    Set(resNotFound);
    return nullptr;
}

std::vector<ResType> Types(bool oneDeep) {
    std::vector<ResType> types;
    for (ResFile* f : SearchOrder(oneDeep))
        for (const ResForkType& t : f->map.types)
            if (std::find(types.begin(), types.end(), t.type) == types.end())
                types.push_back(t.type);
    return types;
}

void IndType(ResType* theType, ResourceIndex index, bool oneDeep) {
    if (!theType) return;
    std::vector<ResType> types = Types(oneDeep);
    bool found = index >= 1 && size_t(index) <= types.size();
    *theType = found ? types[size_t(index) - 1] : 0;
    Set(found ? noErr : resNotFound);
}

ResID Unique(ResType type, bool oneDeep) {
    std::vector<ResFile*> files = SearchOrder(oneDeep);
    for (int id = 128; id <= 0x7FFF; ++id) {
        bool used = false;
        for (ResFile* f : files)
            if (Find(f, type, [&](const ResForkReference& r) { return r.id == id; })) used = true;
        if (!used) {
            Set(noErr);
            return ResID(id);
        }
    }
    Set(addResFailed);
    return 0;
}

}  // namespace

ResourceCount CountResources(ResType theType) {
    size_t n = 0;
    for (ResFile* f : SearchOrder(false)) n += CountIn(f, theType);
    Set(noErr);
    return Clamp(n);
}

ResourceCount Count1Resources(ResType theType) {
    size_t n = 0;
    for (ResFile* f : SearchOrder(true)) n += CountIn(f, theType);
    Set(noErr);
    return Clamp(n);
}

Handle GetIndResource(ResType theType, ResourceIndex index) {
    return IndResource(theType, index, false);
}
Handle Get1IndResource(ResType theType, ResourceIndex index) {
    return IndResource(theType, index, true);
}

ResourceCount CountTypes() {
    Set(noErr);
    return Clamp(Types(false).size());
}

ResourceCount Count1Types() {
    Set(noErr);
    return Clamp(Types(true).size());
}

void GetIndType(ResType* theType, ResourceIndex index) { IndType(theType, index, false); }
void Get1IndType(ResType* theType, ResourceIndex index) { IndType(theType, index, true); }
ResID UniqueID(ResType theType) { return Unique(theType, false); }
ResID Unique1ID(ResType theType) { return Unique(theType, true); }

namespace {

// Runs f on the resource of the handle and sets its result; missing when the handle is none.
template <class F>
void OnResource(Handle h, OSErr missing, F&& f) {
    Where w = FindHandle(h);
    Set(w ? f(w) : missing);
}

// Changing refused for a resource that is protected or whose file is read-only.
bool Locked(const Where& w) { return !w.file->writable || (w.ref->attributes & resProtected); }

}  // namespace

void LoadResource(Handle theResource) { OnResource(theResource, resNotFound, Load); }

void ReleaseResource(Handle theResource) {
    OnResource(theResource, resNotFound, [&](const Where& w) {
        // Released as written: the file keeps the handle for the batch's end to write.
        if (LeftUnwritten(w)) return noErr;
        if (Unwritten(*w.ref)) return resAttrErr;
        w.ref->object = nullptr;
        HClrRBit(theResource);
        DisposeHandle(theResource);
        return noErr;
    });
}

void DetachResource(Handle theResource) {
    OnResource(theResource, resNotFound, [&](const Where& w) {
        if (LeftUnwritten(w)) return DetachLeft(w, theResource);
        if (Unwritten(*w.ref)) return resAttrErr;
        w.ref->object = nullptr;
        HClrRBit(theResource);
        return noErr;
    });
}

void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name) {
    OnResource(theResource, resNotFound, [&](const Where& w) {
        if (theID) *theID = w.ref->id;
        if (theType) *theType = w.type->type;
        if (name) {
            name[0] = 0;
            if (w.ref->hasName) std::memcpy(name, w.ref->name, size_t(w.ref->name[0]) + 1);
        }
        return noErr;
    });
}

void SetResInfo(Handle theResource, ResID theID, ConstStr255Param name) {
    OnResource(theResource, resNotFound, [&](const Where& w) {
        if (Locked(w)) return resAttrErr;
        w.ref->id = theID;
        if (name) {
            std::memcpy(w.ref->name, name, size_t(name[0]) + 1);
            w.ref->hasName = true;
        }
        w.file->mapChanged = true;
        return noErr;
    });
}

ResAttributes GetResAttrs(Handle theResource) {
    ResAttributes attrs = 0;
    OnResource(theResource, resNotFound, [&](const Where& w) {
        attrs = ResAttributes(w.ref->attributes);
        return noErr;
    });
    return attrs;
}

void SetResAttrs(Handle theResource, ResAttributes attrs) {
    OnResource(theResource, resNotFound, [&](const Where& w) {
        if (!w.file->writable) return resAttrErr;
        // The changed bit is the Resource Manager's own.
        w.ref->attributes = UInt8((attrs & ~resChanged) | (w.ref->attributes & resChanged));
        w.file->mapChanged = true;
        return noErr;
    });
}

long GetResourceSizeOnDisk(Handle theResource) {
    long size = -1;
    OnResource(theResource, resNotFound, [&](const Where& w) {
        size = w.ref->dataOffset == kResNoData ? 0 : long(w.ref->dataLength);
        return noErr;
    });
    return size;
}

long GetMaxResourceSize(Handle theResource) {
    long disk = GetResourceSizeOnDisk(theResource);
    if (disk < 0) return -1;
    return std::max(disk, *theResource ? long(GetHandleSize(theResource)) : 0L);
}

void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name) {
    ResFile* f = S().current;
    if (!f || !theData || FindHandle(theData)) {
        Set(addResFailed);
        return;
    }
    if (!f->writable) {
        Set(wrPermErr);
        return;
    }
    ResForkType* type = nullptr;
    for (ResForkType& t : f->map.types)
        if (t.type == theType) type = &t;
    if (!type) {
        f->map.types.push_back(ResForkType{theType, {}});
        type = &f->map.types.back();
    }
    ResForkReference ref;
    ref.id = theID;
    ref.attributes = resChanged;
    ref.object = theData;
    HSetRBit(theData);
    if (name) {
        std::memcpy(ref.name, name, size_t(name[0]) + 1);
        ref.hasName = true;
    }
    type->refs.push_back(ref);
    f->mapChanged = true;
    Set(noErr);
}

void ChangedResource(Handle theResource) {
    OnResource(theResource, resNotFound, [](const Where& w) {
        if (Locked(w)) return resAttrErr;
        w.ref->attributes |= resChanged;
        w.file->mapChanged = true;
        return noErr;
    });
}

void WriteResource(Handle theResource) {
    OnResource(theResource, resNotFound,
               [](const Where& w) { return Unwritten(*w.ref) ? WriteNowOrAtBatchEnd(*w.file) : noErr; });
}

void RemoveResource(Handle theResource) {
    OnResource(theResource, rmvResFailed, [&](const Where& w) {
        if (Locked(w)) return rmvResFailed;
        // Loaded so that the caller keeps the data it holds.
        if (!*theResource && !Unwritten(*w.ref)) Load(w);
        EraseReference(w);
        w.file->mapChanged = true;
        HClrRBit(theResource);
        return noErr;
    });
}

OSErr WriteAndDetachResource(Handle theResource) {
    Where w = FindHandle(theResource);
    if (!w) return Set(resNotFound);
    ResFile& file = *w.file;
    if (Unwritten(*w.ref) && S().batchDepth > 0 && file.writable) {
        file.writeLeft = true;
        return Set(DetachLeft(w, theResource));
    }
    const OSErr err = Unwritten(*w.ref) ? Rewrite(file) : noErr;
    // A rewrite replaces the map: the reference is found again.
    w = FindHandle(theResource);
    if (!w) return Set(resNotFound);
    if (err && w.ref->dataOffset == kResNoData) {
        EraseReference(w);
    } else {
        if (err) w.ref->attributes &= UInt8(~resChanged);
        w.ref->object = nullptr;
    }
    HClrRBit(theResource);
    return Set(err);
}

StringHandle GetString(SInt16 stringID) {
    Handle h = GetResource(FOUR_CHAR_CODE("STR "), stringID);
    if (h && (!*h || GetHandleSize(h) < 1 || GetHandleSize(h) < Size(UInt8(**h)) + 1)) {
        Set(mapReadErr);
        return nullptr;
    }
    return reinterpret_cast<StringHandle>(h);
}

void GetIndString(Str255 theString, SInt16 strListID, SInt16 index) {
    if (!theString) return;
    theString[0] = 0;
    Handle h = GetResource(FOUR_CHAR_CODE("STR#"), strListID);
    if (!h || !*h || index < 1) return;
    // Every length is checked against the resource's own size.
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    const size_t size = size_t(GetHandleSize(h));
    if (size < 2 || index > ReadBigEndian16(p)) return;
    size_t at = 2;
    for (SInt16 i = 1; i < index; ++i) {
        if (at >= size) return;
        at += size_t(p[at]) + 1;
    }
    if (at >= size || at + p[at] + 1 > size) return;
    std::memcpy(theString, p + at, size_t(p[at]) + 1);
}

void SetResourceWallClock(ResourceWallClock clock) { S().clock = clock; }
