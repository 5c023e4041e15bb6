// The preferences of the persistent data sources: one serializer per preferences file, found by
// the file's name (empty for the workspace's default file), each value under the data source's
// name. The values are kept as text by the store installed with installStore; without one a
// serializer keeps nothing, and every read answers "not stored".
#pragma once

#include <map>
#include <string>

#include "framework/data/PreferenceConversions.h"

namespace Vexlo::Lumivar::Framework {

// Where preference texts are kept, by path.
class IPreferenceStore {
public:
    virtual ~IPreferenceStore() = default;
    virtual bool read(const std::wstring& path, std::wstring& text) = 0;
    virtual void write(const std::wstring& path, const std::wstring& text) = 0;
};

class DataSourceSerializer {
public:
    static DataSourceSerializer* Instance(const std::wstring& fileName);
    // Ends every serializer (each saves its file); the next Instance starts afresh.
    static void FinalizeInstances();
    // Null keeps nothing. The store is not owned.
    static void installStore(IPreferenceStore* store);

    virtual ~DataSourceSerializer() = default;

    // The path of a data source's value in its file.
    static std::wstring PathOf(const std::wstring& name);

    // False, with value set to T's default, when nothing readable is stored under the name.
    template <typename T>
    bool Read(const std::wstring& name, T& value) {
        value = T{};
        std::wstring text;
        if (!sStore || !sStore->read(PathOf(name), text)) return false;
        try {
            value = VxlPref::FromString<T>(text);
            return true;
        } catch (const VxlPref::Detail::BadConversion&) {
            value = T{};
            return false;
        }
    }
    template <typename T>
    void Write(const std::wstring& name, const T& value) {
        if (sStore) sStore->write(PathOf(name), VxlPref::ToString<T>(value));
    }

    const std::wstring& fileName() const { return mFileName; }

private:
    explicit DataSourceSerializer(std::wstring fileName) : mFileName(std::move(fileName)) {}

    std::wstring mFileName;
    static IPreferenceStore* sStore;
};

}  // namespace Vexlo::Lumivar::Framework
