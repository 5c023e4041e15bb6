// Resource objects: the typed, numbered, optionally named blocks of data that clients get from
// resource files, hold and release. An object is stand-alone (it owns its data) or managed by
// the map of the resource file it came from.
#pragma once

#include "core/KVErrors.h"
#include "core/KVString.h"

class TKVResourceFile;

class TKVResource {
public:
    // Stand-alone: one client, owns its data; with null data and a size, a block of that size.
    TKVResource(void* data, unsigned long size, short id, unsigned long type,
                const TKVString& name);
    // Managed by a file's map: no clients, the map owns the data. Made only by the file.
    TKVResource(void* data, unsigned long size, short id, unsigned long type, const TKVString& name,
                TKVResourceFile* file);
    ~TKVResource();
    TKVResource(const TKVResource&) = delete;
    TKVResource& operator=(const TKVResource&) = delete;

    unsigned long GetSize() const { return fSize; }
    long GetID() const { return fID; }
    unsigned long GetType() const { return fType; }
    const TKVString255& GetName() const { return fName; }
    void* GetData() const { return fData; }
    TKVResourceFile* GetFile() const { return fFile; }
    long GetClients() const { return fClients; }
    void AddClient() { ++fClients; }

    KVErr ReleaseResource();
    KVErr Changed();
    KVErr Write();
    KVErr Remove();
    KVErr Detach();
    KVErr GetAttributes(long& attributes);
    KVErr SetAttributes(long attributes);
    KVErr GetInfo(long& id, unsigned long& type, TKVString& name) const;
    KVErr SetInfo(long id, const TKVString* name);

private:
    friend class TKVResourceFile;
    // Leaves the map: the object then owns its data and lives as long as its clients.
    void BecomeStandAlone();

    TKVResourceFile* fFile = nullptr;
    UInt32 fSize = 0;
    void* fData = nullptr;
    SInt16 fID = 0;
    UInt32 fType = 0;
    SInt32 fAttributes = 0;
    SInt32 fClients = 0;
    TKVString255 fName;
    bool fOwnsData = true;
};

// Asked for resources that no open file has; the system installs none.
class TKVLostResourceHandler {
public:
    virtual ~TKVLostResourceHandler() = default;
    virtual KVErr FindLostResource(unsigned long type, long id, TKVResource** out, bool loadData);
};
