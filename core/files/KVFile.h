// File objects: one counted object per file or folder, named by a full POSIX path (a folder's
// path ends with the separator). TKVFile holds the path and copy logic; TMAC_KVFile
// (core/files/MacKVFile.h) the operations that reach the file system. TKVFile::Create is the
// only way to make one.
#pragma once

#include <string>

#include "core/KVCountedObject.h"
#include "core/KVErrors.h"
#include "core/KVStringUTF8.h"

class TKVFileType;
class TKVFile;

// A file-system date: the second word holds the low 32 bits of the seconds since 1904.
struct TKVSystemTime {
    UInt32 fHigh = 0;
    // 32 bits of seconds counted from 1904 run out in February 2040, so this word alone cannot
    // tell later dates apart from early ones.
    UInt32 fLow = 0;
    bool operator!=(const TKVSystemTime& o) const { return fHigh != o.fHigh || fLow != o.fLow; }
    // Built on != so that the two cannot disagree; a new field has to be added to != alone.
    bool operator==(const TKVSystemTime& o) const { return !(*this != o); }
};

// A fresh record holds zeros and false flags. To change part of a file's record, read it with
// GetFileInfo, alter the fields and hand it back through SetFileInfo, as TKVfstream::SetInfo does.
struct APIFileInfo {
    bool fIsDirectory = false;
    bool fLocked = false;
    bool fInvisible = false;
    TKVSystemTime fCreationTime;
    TKVSystemTime fModificationTime;
    // The sizes are 64-bit whatever the width of unsigned long, in which GetSize and SetEOF count.
    UInt64 fDataSize = 0;
    UInt64 fResourceSize = 0;
    UInt32 fType = 0;
    UInt32 fCreator = 0;
};

// What streams and copies work through. Permissions are set before Open, as CopyTo and TKVfstream
// do. An object may name a path that is not on disk yet: TKVfstream takes kKVErrNotFound from Open
// as its cue to call CreateOnDisk and open again.
class IKVFile : public IKVUnknown {
public:
    // Callers may add bits of their own above read and write.
    enum EFilePermission : int { kFilePermRead = 1, kFilePermWrite = 2, kFilePermReadWrite = 3 };
    // An offset from the end is signed: TKVfstream::seek passes -10 to stand ten bytes before it.
    enum EFileSeekType : int { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

    virtual KVErr SetWithPathName(const TKVStringUTF8& path, bool isDirectory) = 0;
    virtual KVErr SetWithFullPathName(const TKVStringUTF8& path, bool isDirectory) = 0;
    virtual KVErr SetWithFile(const IKVFile& other) = 0;
    virtual KVErr SetPermissions(EFilePermission p) = 0;
    virtual bool Exists() const = 0;
    virtual bool IsOpen() const = 0;
    // TKVFile answers this from its stored record, without a disk call.
    virtual KVErr CurrentFileInfo(APIFileInfo& out) const = 0;
    virtual bool IsDirectory() const = 0;
    virtual KVErr GetFileInfo(APIFileInfo& out) = 0;
    virtual KVErr GetKVFileType(unsigned long& id) const = 0;
    virtual KVErr GetPlatformFileType(unsigned long& type) const = 0;
    virtual KVErr GetSize(unsigned long& out) = 0;
    virtual KVErr GetPhysicalSize(unsigned long& out) = 0;
    virtual KVErr GetPosition(unsigned long& out) = 0;
    virtual KVErr GetPermissions(EFilePermission& out) const = 0;
    virtual KVErr GetFileFreeSpace(unsigned long long& out) = 0;
    virtual KVErr CreateOnDisk() = 0;
    virtual KVErr Remove(bool recursive) = 0;
    virtual KVErr Trash() = 0;
    virtual KVErr Open() = 0;
    virtual KVErr Close() = 0;
    virtual KVErr Flush() = 0;
    virtual KVErr Rename(const TKVStringUTF8& name) = 0;
    // May return kKVErrEOF and still have delivered bytes, so callers look at *done before they
    // drop the result.
    virtual KVErr Read(void* buffer, unsigned long count, unsigned long* done) = 0;
    virtual KVErr Write(const void* buffer, unsigned long count, unsigned long* done) = 0;
    virtual KVErr Seek(long long offset, EFileSeekType origin) = 0;
    // CopyTo uses this to cut the tail off a longer target, and TKVfstream to empty a file opened
    // for writing alone.
    virtual KVErr SetEOF(unsigned long length) = 0;
    virtual KVErr GetFileName(TKVStringUTF8& out) const = 0;
    virtual KVErr GetPathName(TKVStringUTF8& out) const = 0;
    virtual KVErr GetFileFullPathName(TKVStringUTF8& out) const = 0;
    virtual KVErr GetBaseName(TKVStringUTF8& out) const = 0;
    virtual KVErr SetBaseName(const TKVStringUTF8& name) = 0;
    virtual KVErr GetRelativeFileName(TKVStringUTF8& out, const TKVStringUTF8& base) const = 0;
    virtual KVErr SetWithRelativeFileName(TKVStringUTF8& relative, const TKVStringUTF8& base,
                                          bool isDirectory) = 0;
    virtual KVErr SetKVFileType(const unsigned long& id) = 0;
    virtual KVErr SetPlatformFileType(const unsigned long& type) = 0;
    virtual KVErr SetFileInfo(const APIFileInfo& info) = 0;
    virtual KVErr SetExtension(const TKVStringUTF8& ext) = 0;
    virtual bool IsSameAs(const IKVFile& other) const = 0;
    virtual KVErr CopyTo(IKVFile& target, bool resourceIntoData) = 0;
    virtual KVErr CopyRecursive(IKVFile& target) = 0;
};

// Joins the file interface to the counting base. The disk operations stay abstract here, so that
// the path and copy logic can call them without knowing the platform.
class TKVFile : public IKVFile, public TKVCountedObject {
public:
    ~TKVFile() override = default;

    // IKVFile's counting calls are forwarded to TKVCountedObject, so that both bases share one
    // count.
    KVErr QueryInterface(const KVGUID& id, void** out) override {
        return TKVCountedObject::QueryInterface(id, out);
    }
    SInt32 AddRef() override { return TKVCountedObject::AddRef(); }
    SInt32 Release() override;

    KVErr CurrentFileInfo(APIFileInfo& out) const override;
    // Reads the stored flag, not the disk. GetFileName and GetBaseName depend on it to drop a
    // folder's closing separator.
    bool IsDirectory() const override { return fFileInfo.fIsDirectory; }
    KVErr GetKVFileType(unsigned long& id) const override;
    KVErr GetPhysicalSize(unsigned long& out) override;
    KVErr GetPermissions(EFilePermission& out) const override;
    KVErr GetFileFreeSpace(unsigned long long& out) override;
    KVErr GetFileName(TKVStringUTF8& out) const override;
    KVErr GetPathName(TKVStringUTF8& out) const override;
    KVErr GetFileFullPathName(TKVStringUTF8& out) const override;
    KVErr GetBaseName(TKVStringUTF8& out) const override;
    KVErr SetBaseName(const TKVStringUTF8& name) override;
    KVErr GetRelativeFileName(TKVStringUTF8& out, const TKVStringUTF8& base) const override;
    KVErr SetWithRelativeFileName(TKVStringUTF8& relative, const TKVStringUTF8& base,
                                  bool isDirectory) override;
    KVErr SetKVFileType(const unsigned long& id) override;
    KVErr SetExtension(const TKVStringUTF8& ext) override;
    bool IsSameAs(const IKVFile& other) const override;
    KVErr CopyTo(IKVFile& target, bool resourceIntoData) override;
    KVErr CopyRecursive(IKVFile& target) override;

    virtual bool IsValidDirectory();
    virtual KVErr MoveTo(IKVFile& target);

    KVErr GetExtension(TKVStringUTF8& out) const;

    static void CleanPathName(TKVStringUTF8& path);
    static void JustPathFromPathName(TKVStringUTF8& path);
    static const char* GetSeparator() { return "/"; }
    static const char* GetHFSSeparator() { return ":"; }
    static unsigned long MaxPathLength() { return 5000; }

    // Releases what *out holds and stores a new file object (creator and type 0: the defaults).
    static void Create(TKVFile** out, unsigned long creator = 0, unsigned long type = 0);

    static KVErr GetAppPath(TKVStringUTF8& out, bool inBundle);
    static KVErr GetPreferencesPath(TKVStringUTF8& out, bool local);
    static KVErr ConvertPOSIXtoHFS(const TKVStringUTF8& posix, TKVString& hfs);
    static KVErr ConvertHFStoPOSIX(const TKVString& hfs, TKVStringUTF8& posix);

protected:
    // Protected because Release deletes the object, which must therefore come from new, as in
    // Create.
    TKVFile() = default;

    // The path as UTF-8 text, cleaned.
    std::string Path() const;
    // Stores the text as given; Path() cleans it on each reading.
    void SetPath(const std::string& path);

    APIFileInfo fFileInfo;
    // May hold bits beyond read and write; TKVfstream takes its whole mode from here.
    EFilePermission fPermission = kFilePermReadWrite;
    TKVStringUTF8 fPath;
};

// Walks the entries of one folder. Only one live iterator may walk a folder: a second one on
// the same path (compared without regard to case) yields nothing.
class TKVFileIterator {
public:
    // The filter is kept as a bare pointer that this class does not free, so it must outlive its
    // use here. CopyRecursive passes null.
    TKVFileIterator(const TKVStringUTF8& path, TKVFileType* filter, bool resolveAliases);
    virtual ~TKVFileIterator();
    // Each iterator is linked into iterList by its address; a copy would carry fNext without being
    // in the list.
    TKVFileIterator(const TKVFileIterator&) = delete;
    TKVFileIterator& operator=(const TKVFileIterator&) = delete;

    // First and Next take an entry object that the caller owns. The order is First, then More,
    // then use of the entry, then Next.
    virtual void First(TKVFile* entry) = 0;
    virtual void Next(TKVFile* entry) = 0;
    virtual bool More() { return fMore; }

    // A new iterator, owned by the caller.
    static TKVFileIterator* Create(const TKVStringUTF8& path, TKVFileType* filter,
                                   bool resolveAliases);
    static TKVFileIterator* Create(const std::string& path, TKVFileType* filter,
                                   bool resolveAliases);

protected:
    TKVStringUTF8 fPath;
    // False for an iterator whose folder already had a live one when it was made.
    bool fActive = true;
    bool fMore = false;
    bool fResolveAliases = false;
    TKVFileType* fFilter = nullptr;
    TKVFileIterator* fNext = nullptr;

    static TKVFileIterator* iterList;
};

// Byte order reversal in place; each returns the new value.
struct TKVByteSwap {
    static short SwapInt16(short& v);
    static unsigned short SwapUInt16(unsigned short& v);
    // Treats long as a 32-bit quantity whatever its width; higher bits are dropped.
    static long SwapInt32(long& v);
    static unsigned long SwapUInt32(unsigned long& v);
    static unsigned long long SwapUInt64(unsigned long long& v);
    static float SwapFloat(float& v);
    static double SwapDouble(double& v);
};
