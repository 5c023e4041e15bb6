// The preferences of the persistent data sources: one serializer per preferences file, found by
// the file's resolved path (an empty name is the workspace's default file, "UserPrefs.xml" in its
// user folder), each value under "/preferences/datasource[@name='" name "']". The file is read
// when its serializer is made and written when the serializers are finalised.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/xml/XmlFile.h"

namespace Vexlo::Lumivar::Framework {

class DataSourceSerializer {
public:
    static DataSourceSerializer* Instance(std::wstring fileName);
    // Saves and ends every serializer, in path order; the next Instance reads its file again.
    // False when a file could not be written (that file keeps its previous contents).
    static bool FinalizeInstances();
    // An empty name becomes the default preferences file's path; empty again when the user
    // folder cannot be named (its values are then kept in memory only).
    static void _InitFileName(std::wstring& name);

    explicit DataSourceSerializer(std::wstring fileName);
    virtual ~DataSourceSerializer();
    DataSourceSerializer(const DataSourceSerializer&) = delete;
    DataSourceSerializer& operator=(const DataSourceSerializer&) = delete;

    // The path of a data source's value in its file; names are not escaped.
    static std::wstring PathOf(const std::wstring& name);

    // False, with value set to T's default, when nothing readable is stored under the name.
    template <typename T>
    bool Read(const std::wstring& name, T& value) {
        bool found = false;
        value = mpStore->Get<T>(PathOf(name), &found);
        return found;
    }
    template <typename T>
    void Write(const std::wstring& name, const T& value) {
        mpStore->Set<T>(PathOf(name), value);
    }
    // A list is one "listElement" per entry. Reading a list that is not stored leaves it as it
    // was; an entry that does not convert ends it there and answers false.
    template <typename E>
    bool Read(const std::wstring& name, std::vector<E>& list) {
        if (!mpStore->Exists(PathOf(name))) return false;
        bool found = false;
        list = mpStore->GetSequence<E>(PathOf(name) + L"/listElement", &found);
        return found;
    }
    template <typename E>
    void Write(const std::wstring& name, const std::vector<E>& list) {
        mpStore->SetSequence<E>(PathOf(name), list, L"listElement");
    }

    // Writes the file now; false when it could not be (the previous file stays whole). A file
    // that was read damaged is first kept aside as its name and ".damaged".
    bool Save();
    const std::wstring& fileName() const { return mFileName; }
    Vxl::XmlFile& store() { return *mpStore; }

private:
    std::unique_ptr<Vxl::XmlFile> mpStore;
    std::wstring mFileName;
    bool mKeepAside = false;
    bool mSaveOnDelete = true;
};

}  // namespace Vexlo::Lumivar::Framework
