/*
 * Keeps the map of a resource file in memory, hands out objects for its entries and writes changes
 * back to disk. Each map entry holds a file position and, once asked for, a pointer to its object;
 * lookups find the entry, LoadResource fills it and Deliver counts the client. Open files form a
 * chain headed by the current file, and searches walk down it, while a separate registry remembers
 * paths by index after files close. Edits only mark entries or the map, and UpdateResFile then
 * rebuilds the whole file through a temporary one. A KVErr of zero means success, so a nonzero
 * FindType or FindResource means that nothing was found.
 */
#include "core/resources/KVResourceFile.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/KVMemory.h"
#include "core/KVPlatformUtilities.h"
#include "core/files/MacKVFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/TemporaryItems.h"
#include "platform/resources/Resources.h"

// Head of the chain of open files, the latest opened first; the free KV functions at the end start
// here.
TKVResourceFile* TKVResourceFile::sCurResFile = nullptr;
TKVLostResourceHandler* TKVResourceFile::sLostResourceHandler = nullptr;
// Entries stay here after their file closes, so an index remains good until ShutDown.
std::vector<TResFileReference*> TKVResourceFile::sOpenedFiles;

namespace {

constexpr unsigned long kStringListType = FOUR_CHAR_CODE("STR#");
constexpr UInt32 kCopyChunk = 16384;

TKVResource* ObjectOf(const SResRef& ref) { return static_cast<TKVResource*>(ref.object); }

// A stored name is a length byte followed by its characters, so the text starts at name + 1.
TKVString255 NameOf(const SResRef& ref) {
    if (!ref.hasName) return TKVString255();
    return TKVString255(reinterpret_cast<const char*>(ref.name + 1), ref.name[0]);
}

// Names longer than the length byte can count are cut at 255 bytes.
void SetName(SResRef& ref, const TKVString& name) {
    UInt32 n = name.ByteLength() > 255 ? 255 : name.ByteLength();
    ref.name[0] = UInt8(n);
    std::memcpy(ref.name + 1, name.StrGet(), n);
    ref.hasName = true;
}

}  // namespace

// Resource objects.

TKVResource::TKVResource(void* data, unsigned long size, short id, unsigned long type,
                         const TKVString& name)
    : fSize(UInt32(size)), fData(data), fID(id), fType(UInt32(type)), fClients(1) {
    // The object takes over data and its destructor passes it to KVfree, so the block has to come
    // from KVmalloc. The object starts with one client, its creator.
    fName = name;
    if (!fData && fSize) {
        fData = KVmalloc(fSize);
        if (!fData) fSize = 0;  // nothing to hold: the object reports an empty block
    }
}

// Starts with no clients: Deliver adds one for each caller, while a preloaded object waits in the
// map with none.
TKVResource::TKVResource(void* data, unsigned long size, short id, unsigned long type,
                         const TKVString& name, TKVResourceFile* file)
    : fFile(file),
      fSize(UInt32(size)),
      fData(data),
      fID(id),
      fType(UInt32(type)),
      fOwnsData(false) {
    fName = name;
}

TKVResource::~TKVResource() {
    if (fFile) {
        SResRef* ref = nullptr;
        // Clears the map's pointer to this object, which would otherwise dangle. Code that has
        // already detached the entry sets fFile to null first, and this search is then skipped.
        if (!fFile->FindResource(this, nullptr, nullptr, &ref)) ref->object = nullptr;
    }
    KVfree(fData);
}

void TKVResource::BecomeStandAlone() {
    fFile = nullptr;
    fOwnsData = true;
}

// Gives back one client. Only the last one has an effect beyond the count: a stand-alone object
// deletes itself, so the caller must not touch it afterwards, and a managed one asks its file to
// drop it. The file refuses while the entry is marked changed, and the object then stays in the
// map with no clients.
KVErr TKVResource::ReleaseResource() {
    if (fClients > 0) --fClients;
    if (fClients > 0) return kKVNoErr;
    if (!fFile) {
        delete this;
        return kKVNoErr;
    }
    return fFile->ReleaseResource(this, true);
}

KVErr TKVResource::Changed() { return fFile ? fFile->ChangedResource(this) : kKVNoErr; }

KVErr TKVResource::Write() { return fFile ? fFile->WriteResource(this) : kKVErrResNotFound; }

KVErr TKVResource::Remove() { return fFile ? fFile->RemoveResource(this) : kKVNoErr; }

KVErr TKVResource::Detach() { return fFile ? fFile->DetachResource(this) : kKVNoErr; }

KVErr TKVResource::GetAttributes(long& attributes) {
    KVErr err = kKVNoErr;
    if (fFile) {
        long a = 0;
        err = fFile->GetResAttributes(this, a);
        // The map entry is the authority; the object's own copy is refreshed here and serves alone
        // once the object has left its file.
        if (!err) fAttributes = SInt32(a);
    }
    attributes = fAttributes;
    return err;
}

KVErr TKVResource::SetAttributes(long attributes) {
    fAttributes = SInt32(attributes);
    return fFile ? fFile->SetResAttributes(this, attributes) : kKVNoErr;
}

KVErr TKVResource::GetInfo(long& id, unsigned long& type, TKVString& name) const {
    id = fID;
    type = fType;
    name = fName;
    return kKVNoErr;
}

// A null name keeps the present one. The object's fields are set first because UpdateResInfo
// copies them from the object into the map entry.
KVErr TKVResource::SetInfo(long id, const TKVString* name) {
    fID = SInt16(id);
    if (name) fName = *name;
    return fFile ? fFile->UpdateResInfo(this) : kKVNoErr;
}

KVErr TKVLostResourceHandler::FindLostResource(unsigned long, long, TKVResource**, bool) {
    return kKVErrResNotFound;
}

// Opening and closing.

TKVResourceFile::TKVResourceFile(TKVFile* file, bool writable, bool preload)
    : fFile(file), fPreload(preload) {
    KVErr err = fFile ? Open(writable ? IKVFile::kFilePermReadWrite : IKVFile::kFilePermRead)
                      : kKVErrMemory;
    if (!err) err = ReadMap();
    // After a failure the object exists but stays out of the chain with fValid false, so its
    // destructor does nothing more. Whoever constructs one has to ask IsValid before using it.
    if (err) {
        DisposeMap();
        if (fFile) fFile->Close();
        return;
    }
    fValid = true;
    JoinChain();
}

TKVResourceFile::~TKVResourceFile() {
    if (fValid) {
        // Pending changes are written first, because Close discards the map without writing it.
        // Objects that clients still hold become stand-alone in Close and outlive the file.
        UpdateResFile(nullptr);
        LeaveChain();
        Close();
    }
}

// Makes this file the current one, then ties it to the registry entry for its full path. A path
// seen before keeps its old index, so references taken earlier resolve to the newly opened file.
// If another object is already registered for that path, it keeps the entry.
void TKVResourceFile::JoinChain() {
    fNext = sCurResFile;
    sCurResFile = this;
    TKVStringUTF8 full;
    fFile->GetFileFullPathName(full);
    TKVDynamicString path(std::string(full).c_str());
    for (size_t i = 0; i < sOpenedFiles.size(); ++i) {
        if (sOpenedFiles[i]->GetPath() == path) {
            fRegistryIndex = SInt32(i);
            if (!sOpenedFiles[i]->CheckFile()) sOpenedFiles[i]->SetFile(this);
            return;
        }
    }
    sOpenedFiles.push_back(new TResFileReference(this, path));
    fRegistryIndex = SInt32(sOpenedFiles.size() - 1);
}

// Unlinks the file from wherever it stands in the chain; files may close in any order, not just
// last opened first.
void TKVResourceFile::LeaveChain() {
    if (sCurResFile == this) {
        sCurResFile = fNext;
    } else {
        for (TKVResourceFile* f = sCurResFile; f; f = f->fNext) {
            if (f->fNext == this) {
                f->fNext = fNext;
                break;
            }
        }
    }
    // The index is tested because ShutDown may have emptied the registry while this file was open,
    // and the owner is tested because two objects can share one path's entry.
    if (fRegistryIndex >= 0 && size_t(fRegistryIndex) < sOpenedFiles.size() &&
        sOpenedFiles[size_t(fRegistryIndex)]->CheckFile() == this)
        sOpenedFiles[size_t(fRegistryIndex)]->ClearFile();
}

// Writes an empty resource file, then sets its creator and type. The three writes depend on each
// other's end position, as none of them seeks.
KVErr TKVResourceFile::Create(TKVFile* file, unsigned long creator, unsigned long fileType, bool) {
    if (!file) return kKVErrParam;
    if (!file->Exists()) file->CreateOnDisk();
    file->Open();
    std::vector<UInt8> bytes = ResForkEmptyFile();
    // Header, map header and type count, one after the other.
    KVErr err = file->Write(bytes.data(), kResHeaderSize, nullptr);
    if (!err) err = file->Write(bytes.data() + kResHeaderSize, kResMapHeaderSize, nullptr);
    if (!err) err = file->Write(bytes.data() + kResHeaderSize + kResMapHeaderSize, 2, nullptr);
    file->Close();
    APIFileInfo info;
    if (!file->GetFileInfo(info)) {
        info.fCreator = UInt32(creator);
        file->SetFileInfo(info);
    }
    file->SetPlatformFileType(fileType);
    return err;
}

KVErr TKVResourceFile::Open(IKVFile::EFilePermission permission) {
    // Remembered for later: WriteFile tests it for write access and reopens the file with it.
    fPermission = permission;
    // The same file may have writes a resource write batch left: they are in it before it is read.
    TKVStringUTF8 full;
    fFile->GetFileFullPathName(full);
    FlushResWrites(std::string(full));
    KVErr err = fFile->SetPermissions(permission);
    if (!err) err = fFile->Open();
    return err;
}

KVErr TKVResourceFile::Close() {
    DisposeMap();
    return fFile->Close();
}

// Parses the file into a new map and replaces the present one only when parsing succeeded, so a
// file that cannot be read leaves the old map in place.
KVErr TKVResourceFile::ReadMap() {
    unsigned long size = 0;
    KVErr err = fFile->GetSize(size);
    if (err) return err;
    ResForkMap* map = new (std::nothrow) ResForkMap;
    if (!map) return kKVErrMemory;
    KVErr readErr = kKVNoErr;
    auto reader = [this, &readErr](UInt64 offset, UInt32 count, void* buffer) -> OSErr {
        // The parser knows only OSErr, so the real KVErr is kept aside here and preferred when the
        // failure is reported below.
        readErr = Read(offset, count, buffer);
        return readErr ? ioErr : noErr;
    };
    OSErr parsed;
    try {
        parsed = ResForkReadMap(reader, size, fHeader, *map);
    } catch (const std::bad_alloc&) {
        delete map;
        return kKVErrMemory;
    }
    if (parsed) {
        delete map;
        return readErr ? readErr : kKVErrBadFileRef;
    }
    DisposeMap();
    fMap = map;
    // Upper bound for every entry's end, counted from the start of the data area. WriteResource
    // raises it when it appends entries past the original data.
    fDataLimit = fHeader.dataLength;
    if (fPreload) {
        // Preloaded objects have no clients yet. One that fails to load makes the whole read fail.
        for (SResType& type : fMap->types)
            for (SResRef& ref : type.refs)
                if (ref.attributes & resPreload)
                    if ((err = LoadResource(&ref, type.type, true))) return err;
    }
    return kKVNoErr;
}

void TKVResourceFile::ReleaseObjects(ResForkMap& map) {
    for (SResType& type : map.types) {
        for (SResRef& ref : type.refs) {
            TKVResource* obj = ObjectOf(ref);
            // The entry lets go before the object is deleted, and BecomeStandAlone clears fFile,
            // so the destructor does not search the map that is being taken apart.
            ref.object = nullptr;
            if (!obj) continue;
            // An object a client still holds lives on, on its own, until it is released.
            obj->BecomeStandAlone();
            if (obj->fClients <= 0) delete obj;
        }
    }
}

// Drops the map and any unsaved edits with it; callers that want them kept must run UpdateResFile
// first.
void TKVResourceFile::DisposeMap() {
    if (fMap) {
        ReleaseObjects(*fMap);
        delete fMap;
        fMap = nullptr;
    }
    fMapChanged = false;
}

// Lookups.

long TKVResourceFile::CountTypes() const { return fMap ? long(fMap->types.size()) : 0; }

// Types are numbered from 1, in map order; a bad index also sets type to 0.
KVErr TKVResourceFile::GetIndType(unsigned long& type, long index) const {
    if (!fMap || index < 1 || index > CountTypes()) {
        type = 0;
        return kKVErrResNotFound;
    }
    type = fMap->types[size_t(index - 1)].type;
    return kKVNoErr;
}

long TKVResourceFile::CountResources(unsigned long type) const {
    SResType* t = nullptr;
    return FindType(type, &t) ? 0 : long(t->refs.size());
}

// The pointer handed out points into the map's vector and lasts only until types are added or
// removed. out is left alone when nothing is found.
KVErr TKVResourceFile::FindType(unsigned long type, SResType** out) const {
    if (fMap)
        for (SResType& t : fMap->types)
            if (t.type == type) {
                if (out) *out = &t;
                return kKVNoErr;
            }
    return kKVErrResNotFound;
}

KVErr TKVResourceFile::FindResource(const TKVResource* resource, long* typeIndex, long* refIndex,
                                    SResRef** out) const {
    // A null resource has to be turned away here: entries without an object hold a null pointer
    // too and would match it.
    if (fMap && resource) {
        for (size_t t = 0; t < fMap->types.size(); ++t) {
            std::vector<SResRef>& refs = fMap->types[t].refs;
            for (size_t r = 0; r < refs.size(); ++r) {
                if (refs[r].object != resource) continue;
                if (typeIndex) *typeIndex = long(t);
                if (refIndex) *refIndex = long(r);
                if (out) *out = &refs[r];
                return kKVNoErr;
            }
        }
    }
    return kKVErrResNotFound;
}

SResRef* TKVResourceFile::FindRef(unsigned long type, long id) const {
    SResType* t = nullptr;
    if (FindType(type, &t)) return nullptr;
    // The ID is compared whole: one beyond 16 bits is no resource's, not a wrapped one's.
    for (SResRef& ref : t->refs)
        if (long(ref.id) == id) return &ref;
    return nullptr;
}

// Makes sure an entry has an object and, with loadData, its data. There are three cases: an object
// that already suffices, an object without data that gets its block now, and no object yet. An
// entry that was never written to the file yields an empty object. On disk an entry is a four-byte
// big-endian length followed by the data.
KVErr TKVResourceFile::LoadResource(SResRef* ref, unsigned long type, bool loadData) {
    TKVResource* obj = ObjectOf(*ref);
    if (obj && (obj->fData || !loadData)) return kKVNoErr;
    const bool hasEntry = ref->dataOffset != kResNoData;
    // Entry offsets count from the start of the data area, not of the file; the sum is made in 64
    // bits so that it cannot wrap.
    const UInt64 position = UInt64(fHeader.dataOffset) + ref->dataOffset;
    UInt32 length = 0;
    if (loadData && hasEntry) {
        UInt8 len[4];
        KVErr err = Read(position, 4, len);
        if (err) return err;
        // The length comes from the file, so it is checked before memory is asked for. An entry at
        // offset 100 with 50 bytes needs a limit of at least 154, four of those bytes being the
        // length itself.
        length = ReadBigEndian32(len);
        // The stored length is believed only as far as the data the file holds.
        if (UInt64(ref->dataOffset) + 4 + length > fDataLimit) return kKVErrBadFileRef;
    }
    void* buffer = nullptr;
    if (length) {
        buffer = KVmalloc(length);
        if (!buffer) return kKVErrMemory;
    }
    bool created = false;
    if (obj) {
        obj->fData = buffer;
        obj->fSize = length;
    } else {
        obj = new (std::nothrow) TKVResource(buffer, length, ref->id, type, NameOf(*ref), this);
        if (!obj) {
            KVfree(buffer);
            return kKVErrMemory;
        }
        ref->object = obj;
        created = true;
    }
    if (length) {
        KVErr err = Read(position + 4, length, buffer);
        // The buffer already belongs to the object, so a failed read has two ways back. A new
        // object is deleted and its destructor frees the buffer; one that existed before may have
        // clients, so it only loses its data again.
        if (err) {
            if (created) {
                ref->object = nullptr;
                obj->fFile = nullptr;
                delete obj;
            } else {
                obj->fData = nullptr;
                obj->fSize = 0;
                KVfree(buffer);
            }
            return err;
        }
    }
    return kKVNoErr;
}

// The one place where a lookup counts a client. Each successful Get call therefore has to be
// matched by one ReleaseResource on the object.
KVErr TKVResourceFile::Deliver(SResRef* ref, unsigned long type, TKVResource** out, bool loadData) {
    KVErr err = LoadResource(ref, type, loadData);
    if (err) {
        *out = nullptr;
        return err;
    }
    *out = ObjectOf(*ref);
    (*out)->AddClient();
    return kKVNoErr;
}

// Searches this file alone. It clears *out first, which GetResource relies on to tell whether a
// file of the chain delivered.
KVErr TKVResourceFile::GetOneResource(unsigned long type, long id, TKVResource** out,
                                      bool loadData) {
    if (!out) return kKVErrParam;
    *out = nullptr;
    if (FindType(type, nullptr)) return kKVErrResNotFound;
    SResRef* ref = FindRef(type, id);
    if (!ref) return kKVErrResNotFound;
    return Deliver(ref, type, out, loadData);
}

// Tries this file and then those opened before it, so an entry in a newer file hides one with the
// same type and ID in an older file. A failure to load moves on to the next file as well, and the
// error returned is that of the last file tried.
KVErr TKVResourceFile::GetResource(unsigned long type, long id, TKVResource** out, bool loadData) {
    KVErr err = kKVErrResNotFound;
    for (TKVResourceFile* f = this; f; f = f->fNext) {
        err = f->GetOneResource(type, id, out, loadData);
        if (out && *out) return kKVNoErr;
    }
    return err;
}

// Entries are numbered from 1 in map order, so adding or removing resources can change what an
// index means.
KVErr TKVResourceFile::GetIndResource(unsigned long type, long index, TKVResource** out,
                                      bool loadData) {
    if (!out) return kKVErrParam;
    SResType* t = nullptr;
    KVErr err = FindType(type, &t);
    if (err) return err;
    if (index < 1 || size_t(index) > t->refs.size()) return kKVErrResNotFound;
    return Deliver(&t->refs[size_t(index - 1)], type, out, loadData);
}

KVErr TKVResourceFile::GetNamedResource(unsigned long type, const TKVString& name,
                                        TKVResource** out, bool loadData) {
    if (!out) return kKVErrParam;
    SResType* t = nullptr;
    KVErr err = FindType(type, &t);
    if (err) return err;
    for (SResRef& ref : t->refs)
        if (ref.hasName && NameOf(ref) == name) return Deliver(&ref, type, out, loadData);
    return kKVErrResNotFound;
}

// Editing the map.

KVErr TKVResourceFile::AddResource(TKVResource* resource) {
    if (!resource) return kKVErrParam;
    // Zero from FindResource means it was found: the object is already in this map.
    if (!FindResource(resource, nullptr, nullptr, nullptr)) return kKVErrResInMap;
    // An object another file manages cannot be in two maps.
    if (resource->fFile && resource->fFile != this) return kKVErrResInMap;
    if (!fMap) return kKVErrBadFileRef;
    try {
        SResType* t = nullptr;
        if (FindType(resource->fType, &t)) {
            fMap->types.emplace_back();
            t = &fMap->types.back();
            t->type = resource->fType;
        }
        SResRef ref;
        ref.id = resource->fID;
        // Marked changed with no place in the file, so the next update writes it; until then the
        // object holds the only copy of its data.
        ref.attributes = resChanged;
        ref.dataOffset = kResNoData;
        if (resource->fName.ByteLength()) SetName(ref, resource->fName);
        ref.object = resource;
        t->refs.push_back(ref);
    } catch (const std::bad_alloc&) {
        return kKVErrSystemMemory;
    }
    // Ownership passes to the map only after the entry is in, so a failed allocation leaves the
    // object stand-alone.
    resource->fFile = this;
    resource->fOwnsData = false;
    return kKVNoErr;
}

// Takes the entry itself out of the map, unlike DetachResource, which leaves it there to be loaded
// again. The object survives on its own and its clients still have to release it.
KVErr TKVResourceFile::RemoveResource(TKVResource* resource) {
    long t = 0, r = 0;
    SResRef* ref = nullptr;
    if (FindResource(resource, &t, &r, &ref)) return kKVErrResNotFound;
    if (ref->attributes & resProtected) return kKVErrResProtected;
    std::vector<SResRef>& refs = fMap->types[size_t(t)].refs;
    refs.erase(refs.begin() + r);
    // A type goes with its last entry, so CountTypes and GetIndType do not report an empty one.
    if (refs.empty()) fMap->types.erase(fMap->types.begin() + t);
    // The entry's own resChanged mark went with it, so this flag is what tells UpdateResFile to
    // write.
    fMapChanged = true;
    resource->BecomeStandAlone();
    return kKVNoErr;
}

KVErr TKVResourceFile::UpdateResInfo(TKVResource* resource) {
    SResRef* ref = nullptr;
    if (FindResource(resource, nullptr, nullptr, &ref)) return kKVErrResNotFound;
    if (ref->attributes & resProtected) return kKVErrResAttributes;
    ref->id = resource->fID;
    SetName(*ref, resource->fName);
    // A new number or name is a change of the map, written by the next update.
    fMapChanged = true;
    return kKVNoErr;
}

// Only sets the mark; the data reaches the disk through WriteResource or the next update. Until
// then the object cannot be released from the map or purged.
KVErr TKVResourceFile::ChangedResource(TKVResource* resource) {
    SResRef* ref = nullptr;
    if (FindResource(resource, nullptr, nullptr, &ref)) return kKVErrResNotFound;
    if (ref->attributes & resProtected) return kKVErrResAttributes;
    ref->attributes |= resChanged;
    return kKVNoErr;
}

KVErr TKVResourceFile::GetResAttributes(const TKVResource* resource, long& attributes) const {
    SResRef* ref = nullptr;
    KVErr err = FindResource(resource, nullptr, nullptr, &ref);
    if (!err) attributes = ref->attributes;
    return err;
}

KVErr TKVResourceFile::SetResAttributes(TKVResource* resource, long attributes) {
    SResRef* ref = nullptr;
    KVErr err = FindResource(resource, nullptr, nullptr, &ref);
    // Replaces the whole set with the low eight bits, resChanged and resProtected included. A
    // caller that wants to alter one attribute must pass the others along.
    if (!err) ref->attributes = UInt8(attributes);
    return err;
}

KVErr TKVResourceFile::ReleaseResource(TKVResource* resource, bool deleteObject) {
    SResRef* ref = nullptr;
    if (FindResource(resource, nullptr, nullptr, &ref)) return kKVErrResNotFound;
    // A changed object is refused because dropping it would lose edits the file does not have yet.
    if (ref->attributes & resChanged) return kKVErrResAttributes;
    // The entry keeps its file position, so a later lookup builds a fresh object from the disk.
    ref->object = nullptr;
    resource->BecomeStandAlone();
    // Never under a client's feet: a held object goes when its last client releases it.
    if (deleteObject && resource->fClients <= 0) delete resource;
    return kKVNoErr;
}

// Leaves the object alive whatever its client count; whoever detaches it is responsible for
// releasing it.
KVErr TKVResourceFile::DetachResource(TKVResource* resource) {
    return ReleaseResource(resource, false);
}

short TKVResourceFile::UniqueResourceID(unsigned long type) const {
    // The mask gives a start between 0 and 16383, which leaves room to count upwards within a
    // positive short.
    int id = std::rand() & 0x3FFF;
    SResType* t = nullptr;
    if (FindType(type, &t)) return short(id);
    // Each pass checks one candidate against all entries of the type and moves up by one if it is
    // taken: from 500, with 500 and 501 in use, the result is 502.
    for (bool used = true; used && id < 0x7FFF;) {
        used = false;
        for (const SResRef& ref : t->refs)
            if (ref.id == id) used = true;
        if (used) ++id;
    }
    return short(id);
}

// Frees objects until at least wanted bytes are gathered or the map is exhausted. Only those
// without clients, marked purgeable and unchanged may go, as they can be read again from the file.
KVErr TKVResourceFile::PurgeResources(long wanted, long& freed) {
    freed = 0;
    if (!fMap) return kKVNoErr;
    for (SResType& type : fMap->types) {
        for (SResRef& ref : type.refs) {
            if (freed >= wanted) return kKVNoErr;
            TKVResource* obj = ObjectOf(ref);
            if (!obj || obj->fClients > 0 || !(ref.attributes & resPurgeable) ||
                (ref.attributes & resChanged))
                continue;
            // Taken before the release, which deletes the object. The release clears the entry's
            // pointer but removes no entry, so both loops stay valid.
            const long size = long(obj->fSize) + long(sizeof(TKVResource));
            if (!ReleaseResource(obj, true)) freed += size;
        }
    }
    return kKVNoErr;
}

// Writing.

KVErr TKVResourceFile::Read(unsigned long offset, unsigned long length, void* buffer) const {
    // A seek past the end would grow the file: reading never does.
    unsigned long size = 0;
    KVErr err = fFile->GetSize(size);
    if (err) return err;
    // The offset is compared first so that the unsigned subtraction cannot wrap. In a file of 100
    // bytes, 20 bytes at offset 90 are refused, since only 10 are left.
    if (offset > size || length > size - offset) return kKVErrEOF;
    err = fFile->Seek((long long)offset, IKVFile::kSeekFromStart);
    if (err) return err;
    unsigned long done = 0;
    err = fFile->Read(buffer, length, &done);
    // A short read counts as an error, so callers can use the whole buffer after success.
    if (!err && done != length) err = kKVErrEOF;
    return err;
}

KVErr TKVResourceFile::Write(unsigned long offset, unsigned long length, const void* buffer) const {
    KVErr err = fFile->Seek((long long)offset, IKVFile::kSeekFromStart);
    if (err) return err;
    return fFile->Write(buffer, length, nullptr);
}

// Reports the length stored in the file, which differs from the object's size while changes wait
// to be written. A resource that was never written has none.
KVErr TKVResourceFile::ResourceDiskSize(TKVResource* resource, long& size) {
    size = 0;
    SResRef* ref = nullptr;
    KVErr err = FindResource(resource, nullptr, nullptr, &ref);
    if (err) return err;
    if (ref->dataOffset == kResNoData) return kKVErrResNotFound;
    UInt8 len[4];
    err = Read(fHeader.dataOffset + ref->dataOffset, 4, len);
    if (!err) size = long(ReadBigEndian32(len));
    return err;
}

// Writes one changed resource straight into the open file, without rebuilding it. New data goes
// over the old entry if it fits and otherwise to the end of the file. The map on disk is not
// touched, so the file needs an update afterwards.
KVErr TKVResourceFile::WriteResource(TKVResource* resource) {
    SResRef* ref = nullptr;
    if (FindResource(resource, nullptr, nullptr, &ref)) return kKVErrResNotFound;
    if (!(ref->attributes & resChanged) || (ref->attributes & resProtected))
        return kKVErrResAttributes;
    const UInt32 size = resource->fData ? resource->fSize : 0;
    UInt32 entry = ref->dataOffset;
    UInt32 stored = 0;
    KVErr err = kKVNoErr;
    if (entry != kResNoData) {
        UInt8 len[4];
        if ((err = Read(fHeader.dataOffset + entry, 4, len))) return err;
        // This is the length last written, not the room first given. An entry of 100 bytes
        // overwritten with 60 counts as 60, so 80 bytes would next go to the end.
        stored = ReadBigEndian32(len);
    }
    if (entry == kResNoData || size > stored) {
        // A new entry at the end of the file, where its 24-bit offset can still reach.
        unsigned long fileSize = 0;
        if ((err = fFile->GetSize(fileSize))) return err;
        // Guards the subtraction below against wrapping.
        if (fileSize < fHeader.dataOffset) return kKVErrBadFileRef;
        const UInt64 offset = UInt64(fileSize) - fHeader.dataOffset;
        if (offset > kResMaxDataOffset || UInt64(fileSize) + 4 + size > 0xFFFFFFFFull)
            return kKVErrParam;
        // Extends the file to its new size before the entry is written; a failure here returns
        // with the map entry unchanged.
        if ((err = fFile->Seek((long long)fileSize + size + 4, IKVFile::kSeekFromStart)))
            return err;
        entry = UInt32(offset);
    }
    UInt8 len[4];
    WriteBigEndian32(len, size);
    err = Write(fHeader.dataOffset + entry, 4, len);
    // Goes on from where the length word ended, so nothing may move the file position between
    // these two writes.
    if (!err && size) err = fFile->Write(resource->fData, size, nullptr);
    if (err) return err;
    ref->dataOffset = entry;
    ref->dataLength = size;
    // With the data area at 256 and a file of 1000 bytes, a new entry sits at 744; ten bytes of
    // data raise the limit to 758. Without this, LoadResource and CopyEntry would reject the
    // appended entry.
    if (UInt64(entry) + 4 + size > fDataLimit) fDataLimit = UInt64(entry) + 4 + size;
    ref->attributes &= UInt8(~resChanged);
    // The entry's own mark is gone now, but its new place is known only in memory until the map is
    // written.
    fMapChanged = true;
    return kKVNoErr;
}

KVErr TKVResourceFile::UpdateResFile(TKVProgress* progress) {
    if (!fMap) return kKVNoErr;
    // Two kinds of change count: the flag covers removals, renames and single writes, and the
    // marks on entries cover added and edited data. With neither, the file is left untouched.
    bool changed = fMapChanged;
    for (const SResType& type : fMap->types)
        for (const SResRef& ref : type.refs)
            if (ref.attributes & resChanged) changed = true;
    return changed ? WriteFile(progress) : kKVNoErr;
}

// Copies an entry that is not in memory from the old file to the new one, its length word
// included. That works because ref.dataLength always agrees with the stored word: WriteResource
// sets both together.
KVErr TKVResourceFile::CopyEntry(const SResRef& ref, TKVFile& to) const {
    UInt64 remaining = 4 + UInt64(ref.dataLength);
    UInt64 at = UInt64(fHeader.dataOffset) + ref.dataOffset;
    if (UInt64(ref.dataOffset) + remaining > fDataLimit) return kKVErrBadFileRef;
    void* buffer = KVmalloc(kCopyChunk);
    if (!buffer) return kKVErrMemory;
    KVErr err = kKVNoErr;
    while (!err && remaining) {
        // With 40000 bytes of data, 40004 are copied, in pieces of 16384, 16384 and 7236.
        UInt32 n = remaining < kCopyChunk ? UInt32(remaining) : kCopyChunk;
        err = Read(at, n, buffer);
        if (!err) err = to.Write(buffer, n, nullptr);
        at += n;
        remaining -= n;
    }
    KVfree(buffer);
    return err;
}

// Rebuilds the file in a fixed order: plan the layout, write a temporary file beside the old one,
// flush and close it, exchange the two, and only then bring the map in memory up to date. Until
// the exchange the old file is only read, so an earlier failure leaves it and the map as they
// were.
KVErr TKVResourceFile::WriteFile(TKVProgress* progress) {
    if (!fMap) return kKVErrBadFileRef;
    if (!(fPermission & IKVFile::kFilePermWrite)) return kKVErrNoPermission;
    // The layout's limits are checked before anything is written.
    std::vector<UInt32> sizes;
    std::vector<UInt32> offsets;
    ResForkHeader planned;
    try {
        for (const SResType& type : fMap->types) {
            for (const SResRef& ref : type.refs) {
                const TKVResource* obj = ObjectOf(ref);
                // Data in memory wins over the copy in the file. These three cases must match
                // those of the writing loop below, or the planned offsets would point at the wrong
                // bytes.
                if (obj && obj->fData)
                    sizes.push_back(obj->fSize);
                else
                    sizes.push_back(ref.dataOffset != kResNoData ? ref.dataLength : 0);
            }
        }
        OSErr planErr = ResForkPlan(*fMap, sizes, planned, offsets);
        if (planErr) return OSErrToKVErr(planErr);
    } catch (const std::bad_alloc&) {
        return kKVErrMemory;
    }

    // The new file goes beside the old one, with its type and creator.
    APIFileInfo info;
    fFile->CurrentFileInfo(info);
    fFile->GetFileInfo(info);
    TKVCountedPtr<TKVFile> temp;
    TKVFile::Create(&temp, info.fCreator, info.fType);
    if (!temp) return kKVErrMemory;
    TKVStringUTF8 folder;
    fFile->GetPathName(folder);
    // Under a name nobody can guess, made exclusively (never through a link planted there).
    KVErr err = kKVErrGeneric;
    // err starts as a failure so that the loop runs, and it stays one if no random name can be
    // made or all 100 tries hit existing files.
    for (UInt32 tries = 0; err && tries < 100; ++tries) {
        std::string random;
        if (!RandomNameCharacters(12, random)) break;
        temp->SetWithPathName(TKVStringUTF8(std::string(folder) + "Tmp-" + random), false);
        if (temp->Exists()) continue;
        err = temp->CreateOnDisk();
    }
    if (err) return err;
    // The new file takes the old one's permissions: a private file stays private.
    {
        TKVStringUTF8 from, to;
        fFile->GetFileFullPathName(from);
        temp->GetFileFullPathName(to);
        if (FSCopyPermissions(std::string(from), std::string(to)) != noErr) {
            temp->Remove(false);
            return kKVErrGeneric;
        }
    }
    temp->SetPermissions(IKVFile::kFilePermWrite);
    if ((err = temp->Open())) {
        temp->Remove(false);
        return err;
    }
    if (progress) progress->Begin(TKVString255("Writing resource file"), 100);

    std::vector<UInt8> header(kResHeaderSize);
    ResForkBuildHeader(planned, header.data());
    err = temp->Write(header.data(), kResHeaderSize, nullptr);
    for (const SResType& type : fMap->types) {
        for (const SResRef& ref : type.refs) {
            // This leaves only the inner loop, but the test is repeated for each entry, so nothing
            // more is written after an error.
            if (err) break;
            const TKVResource* obj = ObjectOf(ref);
            if (obj && obj->fData) {
                UInt8 len[4];
                WriteBigEndian32(len, obj->fSize);
                err = temp->Write(len, 4, nullptr);
                if (!err) err = temp->Write(obj->fData, obj->fSize, nullptr);
            } else if (ref.dataOffset != kResNoData) {
                // Still uses the entry's old offset and the old header, which is why neither is
                // updated before the exchange.
                err = CopyEntry(ref, *temp);
            } else {
                const UInt8 none[4] = {0, 0, 0, 0};
                err = temp->Write(none, 4, nullptr);
            }
        }
    }
    if (progress) progress->SetValue(25);
    std::vector<UInt8> map;
    if (!err) {
        try {
            // The map follows the data, and its entries take their offsets from the plan, in the
            // same order in which the data was written.
            ResForkBuildMap(*fMap, planned, offsets, map);
        } catch (const std::bad_alloc&) {
            err = kKVErrMemory;
        }
    }
    if (!err) err = temp->Write(map.data(), map.size(), nullptr);
    if (progress) progress->SetValue(50);
    // On the disk before it takes the old file's place.
    if (!err) err = temp->Flush();
    // Closed after a failed write too; its own error counts only if there was none before.
    KVErr closeErr = temp->Close();
    if (!err) err = closeErr;
    if (progress) progress->SetValue(75);

    if (!err) {
        // The old file is closed for the exchange and reopened afterwards even if the exchange
        // failed, because later reads and writes go through fFile.
        fFile->Close();
        err = KVExchangeFiles(*temp, *fFile);
        fFile->SetPermissions(fPermission);
        KVErr reopen = fFile->Open();
        if (!err) err = reopen;
    }
    // Reached after success and failure alike, so the temporary name is cleaned up either way.
    temp->Remove(false);
    if (progress) progress->SetValue(100);
    if (err) return err;

    // Walks the entries in the same order as the planning loop, so one running index fits both
    // sizes and offsets.
    size_t i = 0;
    for (SResType& type : fMap->types) {
        for (SResRef& ref : type.refs) {
            ref.dataOffset = offsets[i];
            ref.dataLength = sizes[i];
            ref.attributes &= UInt8(~resChanged);
            ++i;
        }
    }
    fHeader = planned;
    // Entries that WriteResource had appended now lie inside the planned data area, so the raised
    // limit is no longer needed.
    fDataLimit = planned.dataLength;
    fMapChanged = false;
    return kKVNoErr;
}

// Saves pending changes, copies the file to target and carries on with target as its own file. If
// the copy fails, the original is opened again and the copy's error is returned.
KVErr TKVResourceFile::WriteResFile(TKVFile* target, bool removeSource, TKVProgress* progress) {
    if (!target) return kKVErrParam;
    KVErr err = UpdateResFile(progress);
    if (err) return err;
    fFile->Close();
    err = fFile->CopyTo(*target, false);
    if (!err) {
        if (removeSource) fFile->Remove(false);
        fFile->SetWithFile(*target);
    }
    // The map is read again; objects clients hold stay attached to their resources.
    ResForkMap* old = fMap;
    // Set aside without disposing of it, so that ReadMap does not turn the old map's objects into
    // stand-alone ones.
    fMap = nullptr;
    KVErr reopen = Open(IKVFile::kFilePermReadWrite);
    if (!reopen) reopen = ReadMap();
    if (old) {
        for (SResType& type : old->types) {
            for (SResRef& ref : type.refs) {
                TKVResource* obj = ObjectOf(ref);
                SResRef* now = obj && fMap ? FindRef(type.type, ref.id) : nullptr;
                // Objects are matched by type and ID. One whose place is already taken by a
                // preloaded object, or whose entry is not found, stays with the old map and is
                // released with it.
                if (now && !now->object) {
                    now->object = obj;
                    ref.object = nullptr;
                }
            }
        }
        ReleaseObjects(*old);
        delete old;
    }
    return err ? err : reopen;
}

// Numbered string lists.

KVErr TKVResourceFile::GetIndString(TKVString& text, short listID, short index, bool thisFileOnly) {
    TKVResource* list = nullptr;
    KVErr err = GetOneResource(kStringListType, listID, &list, true);
    if (err) {
        if (!thisFileOnly && fNext) return fNext->GetIndString(text, listID, index, false);
        return err;
    }
    const UInt8* p = static_cast<const UInt8*>(list->GetData());
    const UInt32 size = UInt32(list->GetSize());
    err = kKVErrResNotFound;
    if (p && size >= 2 && index >= 1 && index <= SInt32(ReadBigEndian16(p))) {
        UInt32 at = 2;
        // Steps over the strings before the wanted one, testing the end before each length byte is
        // read. For the third string after "ab" and "c", the position goes from 2 to 5 to 7.
        for (short i = 1; i < index && at < size; ++i) at += 1 + UInt32(p[at]);
        // Only a complete string is an answer.
        if (at < size && at + 1 + p[at] <= size) {
            text.FromText(reinterpret_cast<const char*>(p + at + 1), p[at]);
            text.TranslateAfterRead();
            err = kKVNoErr;
        }
    }
    // Gives back the client GetOneResource added. The data may go with it, so p is not used after
    // this point.
    list->ReleaseResource();
    return err;
}

// Gives the count the list announces, without checking that so many strings follow. count is left
// alone on failure.
KVErr TKVResourceFile::CountIndString(unsigned long& count, short listID, bool thisFileOnly) {
    TKVResource* list = nullptr;
    KVErr err = GetOneResource(kStringListType, listID, &list, true);
    if (err) {
        if (!thisFileOnly && fNext) return fNext->CountIndString(count, listID, false);
        return err;
    }
    const UInt8* p = static_cast<const UInt8*>(list->GetData());
    if (p && list->GetSize() >= 2)
        count = ReadBigEndian16(p);
    else
        err = kKVErrResNotFound;
    list->ReleaseResource();
    return err;
}

// The registry of opened files.

TKVResourceFile* TResFileReference::GetFile(bool& wasOpen) {
    if (fFile) {
        wasOpen = true;
        return fFile;
    }
    wasOpen = false;
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file);
    if (!file) return nullptr;
    file->SetWithFullPathName(TKVStringUTF8(std::string(fPath)), false);
    file->SetPermissions(IKVFile::kFilePermRead);
    if (file->Exists() && !file->Open()) {
        // The new object is not stored here: its constructor joins the chain, and JoinChain finds
        // the entry with this path and sets its file. That is how fFile below can be filled. The
        // file opens read-only and also becomes the current one.
        TKVResourceFile* opened = new (std::nothrow) TKVResourceFile(file, false, false);
        if (opened && !opened->IsValid()) delete opened;
    }
    return fFile;
}

void TKVResourceFile::ShutDown() {
    for (TResFileReference* r : sOpenedFiles) delete r;
    // Swapping with an empty vector gives the storage back as well, which clear alone need not do.
    std::vector<TResFileReference*>().swap(sOpenedFiles);
}

// index is a position in the registry; a file closed since then is opened again from its
// remembered path, and wasOpen tells which case it was.
TKVResourceFile* TKVResourceFile::ResolveResFileRef(unsigned long index, bool& wasOpen) {
    if (index >= sOpenedFiles.size()) return nullptr;
    return sOpenedFiles[index]->GetFile(wasOpen);
}

// Lookups from the current file.

KVErr KVGetOneResource(unsigned long type, long id, TKVResource** out, bool loadData) {
    TKVResourceFile* cur = TKVResourceFile::sCurResFile;
    if (!cur) return kKVErrResNotFound;
    return cur->GetOneResource(type, id, out, loadData);
}

KVErr KVGetResource(unsigned long type, long id, TKVResource** out, bool loadData) {
    if (!out) return kKVErrParam;
    TKVResourceFile* cur = TKVResourceFile::sCurResFile;
    if (cur) {
        KVErr err = cur->GetResource(type, id, out, loadData);
        // Success and real errors return from here; just a resource that was not found goes on to
        // the handler.
        if (err != kKVErrResNotFound) return err;
    } else {
        *out = nullptr;
    }
    if (TKVResourceFile::sLostResourceHandler)
        return TKVResourceFile::sLostResourceHandler->FindLostResource(type, id, out, loadData);
    return kKVErrResNotFound;
}

KVErr KVGetIndString(TKVString& text, short listID, short index) {
    TKVResourceFile* cur = TKVResourceFile::sCurResFile;
    // Without a current file there is nothing to search, and string numbers start at 1.
    if (!cur || index <= 0) return kKVErrResNotFound;
    return cur->GetIndString(text, listID, index, false);
}

KVErr KVCountIndString(unsigned long& count, short listID) {
    TKVResourceFile* cur = TKVResourceFile::sCurResFile;
    if (!cur) return kKVErrResNotFound;
    return cur->CountIndString(count, listID, false);
}
