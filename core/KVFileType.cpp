/*
 * Finds what kind a file is by its platform type code and keeps a registry of type families.
 * TKVFileTypeList::FindKVFileType asks the file for its code and passes it to a linear search,
 * where the first type that lists the code wins. The families sit in a global array of their own,
 * made by the first RegisterFileFamily and freed by ShutDown.
 */
#include "core/KVFileType.h"

#include "core/files/KVFile.h"

namespace {

TKVFileTypeList* gAllTypes = nullptr;
TKVClassArray<TKVFileTypeFamily>* gFamilies = nullptr;

}  // namespace

TKVFileType::TKVFileType(const TKVFileType& other)
    : fPlatformTypes(other.fPlatformTypes),
      fID(other.fID),
      fText(other.fText),
      fFamilyID(other.fFamilyID) {}

TKVFileType& TKVFileType::operator=(const TKVFileType& other) {
    fPlatformTypes = other.fPlatformTypes;
    fID = other.fID;
    fText = other.fText;
    fFamilyID = other.fFamilyID;
    return *this;
}

void TKVFileType::AddPlatformType(const unsigned long& code) {
    if (!ContainsPlatformType(code)) fPlatformTypes.AddElem(code);
}

bool TKVFileType::ContainsPlatformType(const unsigned long& code) const {
    for (UInt32 i = 0; i < fPlatformTypes.GetElemCount(); ++i)
        if (fPlatformTypes[i] == code) return true;
    return false;
}

// A stored code of 0 cannot be told from an index past the end.
unsigned long TKVFileType::GetPlatformTypeByIndex(unsigned short i) const {
    return i < fPlatformTypes.GetElemCount() ? fPlatformTypes[i] : 0;
}

void TKVFileType::RegisterFileFamily(long id, const TKVString& name) {
    if (!gFamilies) gFamilies = new TKVClassArray<TKVFileTypeFamily>;
    TKVFileTypeFamily family;
    family.SetFileTypeFamilyID(id);
    family.SetName(name);
    gFamilies->AddElem(family);
}

bool TKVFileType::IsFileFamily(long id) {
    if (!gFamilies) return false;
    for (UInt32 i = 0; i < gFamilies->GetElemCount(); ++i)
        if ((*gFamilies)[i].GetFileTypeFamilyID() == id) return true;
    return false;
}

TKVFileTypeList* TKVFileType::GetAllTypes() { return gAllTypes; }

// The pointers go back to null so that a second call does nothing and a later RegisterFileFamily
// starts a new registry.
void TKVFileType::ShutDown() {
    delete gAllTypes;
    gAllTypes = nullptr;
    delete gFamilies;
    gFamilies = nullptr;
}

TKVFileType* TKVFileTypeList::FindKVFileTypeByID(unsigned long id) const {
    for (UInt32 i = 0; i < fTypes.GetElemCount(); ++i)
        if (fTypes[i].GetID() == id) return &fTypes[i];
    return nullptr;
}

TKVFileType* TKVFileTypeList::FindKVFileTypeThatContainsPlatformType(
    const unsigned long& code) const {
    for (UInt32 i = 0; i < fTypes.GetElemCount(); ++i)
        if (fTypes[i].ContainsPlatformType(code)) return &fTypes[i];
    return nullptr;
}

TKVFileType* TKVFileTypeList::FindKVFileType(const TKVFile& file) const {
    unsigned long code = 0;
    // A failed query ends here, so the initial 0 in code is never searched for as if the file had
    // it.
    if (file.GetPlatformFileType(code) != kKVNoErr) return nullptr;
    return FindKVFileTypeThatContainsPlatformType(code);
}

// 0 stands for no match, but it is also the id of a type on which SetID was not called.
unsigned long TKVFileTypeList::FindKVFileTypeID(const TKVFile& file) const {
    TKVFileType* type = FindKVFileType(file);
    return type ? type->GetID() : 0;
}

bool TKVFileTypeList::IsSingleFileFamily() const {
    for (UInt32 i = 1; i < fTypes.GetElemCount(); ++i)
        if (fTypes[i].GetFileTypeFamilyID() != fTypes[0].GetFileTypeFamilyID()) return false;
    return true;
}
