// File types: the platform type codes under which one kind of document is stored, with an
// identifier of its own and a family of related types; lists of them say what a file is.
#pragma once

#include "core/KVArray.h"
#include "core/KVString.h"

class TKVFile;
class TKVFileTypeList;

class TKVFileType {
public:
    TKVFileType() = default;
    TKVFileType(const TKVFileType& other);
    TKVFileType& operator=(const TKVFileType& other);
    ~TKVFileType() = default;

    unsigned long GetID() const { return fID; }
    void SetID(unsigned long id) { fID = UInt32(id); }
    long GetFileTypeFamilyID() const { return fFamilyID; }
    // The family a type belongs to is set by whoever builds the type.
    void SetFileTypeFamilyID(long id) { fFamilyID = SInt32(id); }

    // Each code is listed once.
    void AddPlatformType(const unsigned long& code);
    bool ContainsPlatformType(const unsigned long& code) const;
    // 0 past the last code.
    unsigned long GetPlatformTypeByIndex(unsigned short i) const;

    static void RegisterFileFamily(long id, const TKVString& name);
    static bool IsFileFamily(long id);
    static TKVFileTypeList* GetAllTypes();
    static void ShutDown();

private:
    TKVArray<unsigned long> fPlatformTypes;
    UInt32 fID = 0;
    TKVString31 fText;
    SInt32 fFamilyID = 0;
};

class TKVFileTypeFamily {
public:
    TKVFileTypeFamily() = default;
    TKVFileTypeFamily(const TKVFileTypeFamily& other) = default;
    ~TKVFileTypeFamily() = default;

    long GetFileTypeFamilyID() const { return fID; }
    void SetFileTypeFamilyID(long id) { fID = SInt32(id); }
    void SetName(const TKVString& name) { fName = name; }
    const TKVString& GetName() const { return fName; }

private:
    SInt32 fID = 0;
    TKVString31 fName;
};

class TKVFileTypeList {
public:
    bool AddElem(const TKVFileType& type) { return fTypes.AddElem(type); }
    UInt32 GetElemCount() const { return fTypes.GetElemCount(); }
    TKVFileType& operator[](UInt32 i) const { return fTypes[i]; }

    TKVFileType* FindKVFileTypeByID(unsigned long id) const;
    TKVFileType* FindKVFileTypeThatContainsPlatformType(const unsigned long& code) const;
    // By the file's platform type code; null when it has none or no type lists it.
    TKVFileType* FindKVFileType(const TKVFile& file) const;
    unsigned long FindKVFileTypeID(const TKVFile& file) const;
    // True when empty or when every type shares the first one's family.
    bool IsSingleFileFamily() const;

private:
    TKVClassArray<TKVFileType> fTypes;
};
