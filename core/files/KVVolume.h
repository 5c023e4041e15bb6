// Volumes: one mounted disk with its name, flags and space. TMAC_KVVolume fills them from the
// toolbox volume calls (the mount table underneath).
#pragma once

#include "core/KVErrors.h"
#include "core/KVString.h"

class TKVFile;

class TKVVolume {
public:
    TKVVolume() { Initialize(); }
    virtual ~TKVVolume() = default;

    virtual KVErr SetVolumeFromFile(const TKVFile* file) = 0;
    virtual KVErr SetVolumeByName(const TKVString& name) = 0;

    void Initialize();
    bool GetReadOnly() const { return fReadOnly; }
    bool GetNetwork() const { return fNetwork; }
    bool GetEjected() const { return fEjected; }
    UInt64 GetFreeDiskSpace() const { return fFreeSpace; }
    UInt64 GetTotalDiskSpace() const { return fTotalSpace; }
    UInt64 GetUsedDiskSpace() const { return fUsedSpace; }
    void GetVolumeName(TKVString& out) const { out = fName; }

    // A new volume object, owned by the caller.
    static TKVVolume* Create();

protected:
    bool fReadOnly = false;
    bool fHardwareLocked = false;
    bool fNetwork = false;
    bool fEjected = false;  // nothing here reports an ejected disk
    UInt64 fFreeSpace = 0;
    UInt64 fUsedSpace = 0;
    UInt64 fTotalSpace = 0;
    TKVDynamicString fName;
};

class TMAC_KVVolume : public TKVVolume {
public:
    KVErr SetVolumeFromFile(const TKVFile* file) override;
    KVErr SetVolumeByName(const TKVString& name) override;
    KVErr getVolInfo(short volumeReference);
};

class TKVVolumeIterator {
public:
    virtual ~TKVVolumeIterator() = default;
    virtual KVErr First(TKVVolume& volume);
    virtual KVErr Next(TKVVolume& volume) = 0;
    virtual bool More() { return fMore; }

    // A new iterator, owned by the caller.
    static TKVVolumeIterator* Create();

protected:
    bool fFirst = true;
    bool fMore = true;
    SInt16 fIndex = 0;
};

class TMAC_KVVolumeIterator : public TKVVolumeIterator {
public:
    KVErr Next(TKVVolume& volume) override;
};
