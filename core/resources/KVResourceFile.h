// The portable resource file: a typed map of resources with their data in one ordinary file, in
// the classic resource-fork layout, big-endian (platform/resources/ResourceFork.h). The map is
// read whole when the file opens; resources load on demand. Changes to the map are written by
// rewriting the whole file into a new file beside it that then takes the old one's place, so a
// failed rewrite leaves the old file as it was.
//
// Open resource files form a chain, the newest first, along which lookups fall back; every file
// opened while the program runs keeps a stable number in the registry of opened files.
#pragma once

#include <vector>

#include "core/KVCountedObject.h"
#include "core/KVErrors.h"
#include "core/KVString.h"
#include "core/files/KVFile.h"
#include "core/resources/KVResource.h"
#include "platform/resources/ResourceFork.h"

typedef ResForkType SResType;
typedef ResForkReference SResRef;

// Progress of a rewrite, supplied by the caller.
class TKVProgress {
public:
    virtual ~TKVProgress() = default;
    virtual void Begin(const TKVString& title, long range) = 0;
    virtual void SetValue(unsigned long value) = 0;
};

class TKVResourceFile;

// One entry of the registry: the full path and the open file, null while it is closed.
class TResFileReference {
public:
    TResFileReference(TKVResourceFile* file, const TKVString& path) : fPath(path), fFile(file) {}
    const TKVDynamicString& GetPath() const { return fPath; }
    TKVResourceFile* CheckFile() const { return fFile; }
    void SetFile(TKVResourceFile* file) { fFile = file; }
    void ClearFile() { fFile = nullptr; }
    // The open file, reopened read-only when needed.
    TKVResourceFile* GetFile(bool& wasOpen);

private:
    TKVDynamicString fPath;
    TKVResourceFile* fFile;
};

class TKVResourceFile {
public:
    TKVResourceFile(TKVFile* file, bool writable, bool preload);
    ~TKVResourceFile();
    TKVResourceFile(const TKVResourceFile&) = delete;
    TKVResourceFile& operator=(const TKVResourceFile&) = delete;

    // Writes an empty resource file and gives it the creator and file type.
    static KVErr Create(TKVFile* file, unsigned long creator, unsigned long fileType, bool);

    KVErr Open(IKVFile::EFilePermission permission);
    KVErr Close();
    KVErr ReadMap();
    void DisposeMap();
    bool IsValid() const { return fValid; }

    long CountTypes() const;
    KVErr GetIndType(unsigned long& type, long index) const;
    long CountResources(unsigned long type) const;
    KVErr FindType(unsigned long type, SResType** out) const;
    KVErr FindResource(const TKVResource* resource, long* typeIndex, long* refIndex,
                       SResRef** out) const;

    KVErr GetOneResource(unsigned long type, long id, TKVResource** out, bool loadData);
    KVErr GetResource(unsigned long type, long id, TKVResource** out, bool loadData);
    KVErr GetIndResource(unsigned long type, long index, TKVResource** out, bool loadData);
    KVErr GetNamedResource(unsigned long type, const TKVString& name, TKVResource** out,
                           bool loadData);
    KVErr LoadResource(SResRef* ref, unsigned long type, bool loadData);

    KVErr AddResource(TKVResource* resource);
    KVErr RemoveResource(TKVResource* resource);
    KVErr UpdateResInfo(TKVResource* resource);
    KVErr ChangedResource(TKVResource* resource);
    KVErr GetResAttributes(const TKVResource* resource, long& attributes) const;
    KVErr SetResAttributes(TKVResource* resource, long attributes);
    KVErr ReleaseResource(TKVResource* resource, bool deleteObject);
    KVErr DetachResource(TKVResource* resource);
    short UniqueResourceID(unsigned long type) const;
    KVErr PurgeResources(long wanted, long& freed);

    KVErr WriteResource(TKVResource* resource);
    KVErr ResourceDiskSize(TKVResource* resource, long& size);
    KVErr UpdateResFile(TKVProgress* progress);
    KVErr WriteFile(TKVProgress* progress);
    KVErr WriteResFile(TKVFile* target, bool removeSource, TKVProgress* progress);

    KVErr Read(unsigned long offset, unsigned long length, void* buffer) const;
    KVErr Write(unsigned long offset, unsigned long length, const void* buffer) const;

    KVErr GetIndString(TKVString& text, short listID, short index, bool thisFileOnly);
    KVErr CountIndString(unsigned long& count, short listID, bool thisFileOnly);

    TKVResourceFile* GetNext() const { return fNext; }
    void SetNext(TKVResourceFile* next) { fNext = next; }
    SInt32 GetRegistryIndex() const { return fRegistryIndex; }
    TKVFile* GetFile() const { return fFile; }

    static void InitCurrentRessourceFile() { sCurResFile = nullptr; }
    static void ShutDown();
    static TKVResourceFile* ResolveResFileRef(unsigned long index, bool& wasOpen);

    static TKVResourceFile* sCurResFile;
    static TKVLostResourceHandler* sLostResourceHandler;
    static std::vector<TResFileReference*> sOpenedFiles;

private:
    friend class TKVResource;

    SResRef* FindRef(unsigned long type, long id) const;
    // Loads the reference's object and counts a new client.
    KVErr Deliver(SResRef* ref, unsigned long type, TKVResource** out, bool loadData);
    // Copies one stored data entry (length and bytes) of this file into another.
    KVErr CopyEntry(const SResRef& ref, TKVFile& to) const;
    // Lets go of every object of the map: unheld ones are destroyed, held ones stand alone.
    void ReleaseObjects(ResForkMap& map);
    void JoinChain();
    void LeaveChain();

    TKVCountedPtr<TKVFile> fFile;
    ResForkHeader fHeader{};
    ResForkMap* fMap = nullptr;
    // How far from the data offset loads may read: the data area and entries appended since.
    UInt64 fDataLimit = 0;
    IKVFile::EFilePermission fPermission = IKVFile::kFilePermRead;
    bool fMapChanged = false;
    bool fPreload = false;
    bool fValid = false;
    SInt32 fRegistryIndex = -1;
    TKVResourceFile* fNext = nullptr;
};

// Lookups from the current resource file.
KVErr KVGetOneResource(unsigned long type, long id, TKVResource** out, bool loadData);
KVErr KVGetResource(unsigned long type, long id, TKVResource** out, bool loadData);
KVErr KVGetIndString(TKVString& text, short listID, short index);
KVErr KVCountIndString(unsigned long& count, short listID);
