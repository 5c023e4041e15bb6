// The file stream: a stream whose bytes come from and go to a file object, directly or through
// one window of the file kept in memory. It describes itself as a context from which an equal
// stream is opened again, and writes file references relative to its own file.
#pragma once

#include "core/KVCountedObject.h"
#include "core/KVErrors.h"
#include "core/KVStream.h"
#include "core/files/KVFile.h"

class TKVfstream : public TKViostream {
public:
    // Mode bits beyond read and write: the file must exist (never create it).
    enum : UInt8 { kModeMustExist = 0x40 };
    // The permission that keeps the file's own.
    static constexpr int kKeepPermission = 32;

    TKVfstream() = default;
    TKVfstream(IKVFile* file, int permission, unsigned long bufferSize, bool* created = nullptr);
    TKVfstream(const char* path, int permission, unsigned long bufferSize, bool* created = nullptr);
    ~TKVfstream() override;

    virtual KVErr Init(const char* path, int permission, unsigned long bufferSize,
                       bool* created = nullptr);
    virtual KVErr Init(IKVFile* file, unsigned long bufferSize, bool* created = nullptr);

    SInt64 tell() override;
    void seek(SInt64 offset, seek_dir dir) override;
    void read(void* buffer, unsigned long count) override;
    void putback(char c) override;
    void write(const void* buffer, unsigned long count) override;
    // References are paths relative to this stream's file; a reference that is too long for
    // the buffer, or climbs above the root, fails the stream and reads as empty.
    void readFileRef(char* buffer, size_t size) override;
    // A reference that could not be read back (more than 255 characters) fails the stream.
    void writeFileRef(const char* path) override;
    TKViostreamContext* GetContext() override;

    // Writes the bytes written into the window since it was last written back.
    void flush();
    void close();
    unsigned long GetFileSize() const { return fFileSize; }
    long append(long n);
    void synch();
    using TKViostream::SetInfo;
    KVErr SetInfo(long creator, long fileType);

    void LoadBuffer(SInt64 offset);
    void LoadNextBuffer();
    void LoadPrevBuffer();
    void DumpBuffer();

private:
    void MarkDirty(UInt32 from, UInt32 to);

    TKVCountedPtr<IKVFile> fFile;
    char* fBuffer = nullptr;
    UInt32 fCapacity = 0;
    UInt32 fValid = 0;
    UInt32 fPosition = 0;
    UInt32 fWindowOffset = 0;
    UInt32 fFileSize = 0;
    bool fDirty = false;
    bool fLoaded = false;
    // The written bytes of the window, [fDirtyFrom, fDirtyTo).
    UInt32 fDirtyFrom = 0;
    UInt32 fDirtyTo = 0;
};

class TKVfstreamContext : public TKViostreamContext {
public:
    TKVfstreamContext(const char* path, UInt32 mode, UInt32 bufferSize, UInt32 position);
    ~TKVfstreamContext() override;
    TKViostream* CreateStream() override;
    void Change(const char* from, const void* to, short kind) override;

    const char* GetPath() const { return fPath; }
    UInt32 GetMode() const { return fMode; }

private:
    char* fPath = nullptr;
    UInt32 fMode = 0;
    UInt32 fBufferSize = 0;
    UInt32 fPosition = 0;
};
