// The file object and folder iterator over the toolbox File Manager layer, and the path
// conversions the rest of the program needs.
#pragma once

#include "core/files/KVFile.h"
#include "platform/files/Files.h"

class TMAC_KVFileIterator;

class TMAC_KVFile : public TKVFile {
public:
    static constexpr unsigned long sDefaultCreator = FOUR_CHAR_CODE("KVRE");
    static constexpr unsigned long sDefaultType = FOUR_CHAR_CODE("TEXT");

    TMAC_KVFile(unsigned long creator, unsigned long type);
    ~TMAC_KVFile() override;

    KVErr SetWithPathName(const TKVStringUTF8& path, bool isDirectory) override;
    KVErr SetWithFullPathName(const TKVStringUTF8& path, bool isDirectory) override;
    KVErr SetWithFile(const IKVFile& other) override;
    KVErr SetPermissions(EFilePermission p) override;
    bool Exists() const override;
    bool IsOpen() const override { return fForkRef != 0; }
    KVErr GetFileInfo(APIFileInfo& out) override;
    KVErr GetPlatformFileType(unsigned long& type) const override;
    KVErr GetSize(unsigned long& out) override;
    KVErr GetPosition(unsigned long& out) override;
    KVErr CreateOnDisk() override;
    KVErr Remove(bool recursive) override;
    KVErr Trash() override;
    KVErr Open() override;
    KVErr Close() override;
    KVErr Flush() override;
    KVErr Rename(const TKVStringUTF8& name) override;
    KVErr Read(void* buffer, unsigned long count, unsigned long* done) override;
    KVErr Write(const void* buffer, unsigned long count, unsigned long* done) override;
    KVErr Seek(long long offset, EFileSeekType origin) override;
    KVErr SetEOF(unsigned long length) override;
    KVErr SetBaseName(const TKVStringUTF8& name) override;
    KVErr SetPlatformFileType(const unsigned long& type) override;
    KVErr SetFileInfo(const APIFileInfo& info) override;

    void SetFileName(const TKVStringUTF8& name);
    KVErr GetCatalogInfo(FSCatalogInfo* info) const;
    KVErr SetCatalogInfo(FSCatalogInfo* info);
    void FileInfoFromCatInfo(const FSCatalogInfo& info);
    KVErr ReadFileTypeAndCreator();
    KVErr WriteFileTypeAndCreator();

private:
    friend class TMAC_KVFileIterator;
    KVErr SetPathAndKind(std::string path, bool isDirectory);

    SInt16 fForkRef = 0;
    bool fResourceFork = false;
};

class TMAC_KVFileIterator : public TKVFileIterator {
public:
    TMAC_KVFileIterator(const TKVStringUTF8& path, TKVFileType* filter, bool resolveAliases);
    ~TMAC_KVFileIterator() override;

    void First(TKVFile* entry) override;
    void Next(TKVFile* entry) override;

private:
    void FetchNext(TKVFile* entry);

    UInt32 fIndex = 0;
    SInt16 fVolume = 0;
    bool fIsFolder = false;
    // The folder's entries, read by First; a folder is read once per walk.
    FSRef** fItems = nullptr;
    unsigned long fCount = 0;
};

KVErr FSRefFromFullPathname(const TKVStringUTF8& path, FSRef& ref);
KVErr FSSpecFromFullPathname(const TKVStringUTF8& path, FSSpec& spec);
KVErr FilenameFromFSSpec(const FSSpec& spec, TKVStringUTF8& out);
KVErr PathnameFromFSSpec(const FSSpec& spec, TKVStringUTF8& out);
KVErr Mac_FullPathnameFromFSSpec(const FSSpec& spec, TKVStringUTF8& out);
bool GetPathFromFSRef(TKVStringUTF8& out, const FSRef* ref);
OSErr FSGetNodeID(const FSRef* ref, long* nodeID, unsigned char* isDirectory);
OSErr VolumeNameFromFullPathname(const TKVStringUTF8& path, TKVString& out);
UInt32 ExtractFileExtension(const TKVStringUTF8& path);
// Reads every entry reference of a folder into a new relocatable block; on any error the block
// is freed and count is 0.
OSErr FSGetDirectoryItems(const FSRef* folder, FSRef*** items, unsigned long* count,
                          unsigned char* changed);
bool MoveToTrash(const TKVStringUTF8& path);
// Swaps the contents of two closed files: each path then names what the other held.
KVErr KVExchangeFiles(const TKVFile& a, const TKVFile& b);
bool DeleteRecursively(const TKVStringUTF8& path);
