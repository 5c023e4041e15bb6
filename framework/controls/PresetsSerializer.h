// Named presets of the data sources behind a group of controls. Objects with a preset ID join
// that group's list; each group keeps its presets in one file, "Presets/" ID ".xml" in the user
// folder: under "preset-control" (attribute "ID"), one "preset" per name holding one
// "datasource" per source, its value in its text form.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/xml/XmlFile.h"

namespace Vexlo::Lumivar::Framework {

class IFrameworkObject;
class IDataSource;

class PresetObjectList {
public:
    static PresetObjectList* instance(const std::string& id);
    static void finalizeInstances();

    // The preset control made last then listens to its own group's objects again.
    void add(IFrameworkObject* object);
    void remove(IFrameworkObject* object) { mObjects.erase(object); }
    std::set<IFrameworkObject*> getPresetObjects() const { return mObjects; }

private:
    std::set<IFrameworkObject*> mObjects;
};

class PresetsSerializer {
public:
    // The serializer of the group's file, made (and the file read) on first use.
    static PresetsSerializer* Instance(const std::string& id);
    static void FinalizeInstances();
    // A file name becomes its path in the user folder's presets folder; empty when the user
    // folder cannot be named (the presets are then kept in memory only).
    static void _InitFileName(std::wstring& name);

    // The group is the one the file names in its root's "ID", or else the one asked for.
    PresetsSerializer(const std::wstring& path, const std::string& id);
    virtual ~PresetsSerializer();
    PresetsSerializer(const PresetsSerializer&) = delete;
    PresetsSerializer& operator=(const PresetsSerializer&) = delete;

    // Stores the group's current values under the name and saves the file; false when the name
    // cannot be stored (it holds both quote characters) or the file could not be written.
    bool AddNamedPreset(std::wstring name);
    void SelectNamedPreset(std::wstring name);
    bool DeleteNamedPreset(std::wstring name);
    void GetPresetListNames(std::vector<std::wstring>* names);
    // Sets the source from the current preset; a value missing or not readable leaves it.
    void SetDSObjectFromPreset(IDataSource* source, std::string dataSourceName);

    const std::string& getID() const { return mID; }
    const std::wstring& getCurrentPresetName() const { return mCurrentPreset; }
    const std::wstring& filePath() const { return mFilePath; }

private:
    bool Save();

    std::unique_ptr<Vxl::XmlFile> mpStore;
    // The file could not be read whole: the first save moves it aside instead of replacing it.
    bool mKeepAside = false;
    std::wstring mFilePath;
    std::wstring mCurrentPreset;
    std::string mID;
};

}  // namespace Vexlo::Lumivar::Framework
