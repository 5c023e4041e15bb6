/*
 * Keeps two registries: the objects that belong to each preset group, and one serializer per
 * group, which holds the group's presets as an XML tree. Storing a preset walks the group's
 * objects and writes the text form of their data sources under XPath expressions built from the
 * preset and source names; selecting one walks the same objects and reads the values back. Adding
 * and deleting save at once, and the destructor saves again. A group whose ID or folder gives no
 * usable path lives in memory.
 */
#include "framework/controls/PresetsSerializer.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/PresetControl.h"
#include "framework/data/DataSource.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

namespace {

constexpr short kPresetsFolderContent = 27;

// The map is allocated once and not deleted, so it can still be used while other static objects
// are being destroyed; finalizeInstances empties it.
std::map<std::string, std::unique_ptr<PresetObjectList>>& objectLists() {
    static auto* m = new std::map<std::string, std::unique_ptr<PresetObjectList>>;
    return *m;
}
std::map<std::wstring, std::unique_ptr<PresetsSerializer>>& serializers() {
    static auto* m = new std::map<std::wstring, std::unique_ptr<PresetsSerializer>>;
    return *m;
}

// The name as an XPath literal; false for a name holding both quote characters.
bool Literal(const std::wstring& name, std::wstring& literal) {
    // An XPath 1.0 literal has no escape character, so the quote has to be one the name does not
    // hold: Warm becomes 'Warm', and Dawn's becomes "Dawn's" in double quotes.
    const wchar_t quote = name.find(L'\'') == std::wstring::npos ? L'\'' : L'"';
    if (quote == L'"' && name.find(L'"') != std::wstring::npos) return false;
    literal = quote + name + quote;
    return true;
}

bool PresetPath(const std::wstring& preset, std::wstring& path) {
    std::wstring literal;
    if (!Literal(preset, literal)) return false;
    path = L"/preset-control/preset[@name=" + literal + L"]";
    return true;
}

// For the preset Warm and the source Size the path is
// /preset-control/preset[@name='Warm']/datasource[@name='Size'].
bool ValuePath(const std::wstring& preset, const std::wstring& source, std::wstring& path) {
    std::wstring literal;
    if (!PresetPath(preset, path) || !Literal(source, literal)) return false;
    path += L"/datasource[@name=" + literal + L"]";
    return true;
}

// A group ID names a file of the presets folder, never one elsewhere.
bool IsFileName(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

}  // namespace

PresetObjectList* PresetObjectList::instance(const std::string& id) {
    auto& list = objectLists()[id];
    if (!list) list.reset(new PresetObjectList);
    return list.get();
}

void PresetObjectList::add(IFrameworkObject* object) {
    mObjects.insert(object);
    // A control without its current-preset source has nowhere to show a modified preset: it
    // would only leave modified presets in the group's file.
    if (g_PresetControl && g_PresetControl->getDataSource()) g_PresetControl->subscribe();
}

void PresetObjectList::finalizeInstances() { objectLists().clear(); }

PresetsSerializer* PresetsSerializer::Instance(const std::string& id) {
    std::wstring name = IsFileName(id) ? utf8_to_w(id + ".xml") : std::wstring();
    // An ID unfit for a file name arrives here empty and stays empty. Its key below is then a line
    // feed and the ID, which keeps it distinct from the keys that are file paths.
    _InitFileName(name);
    // Groups without a file are kept apart in memory.
    auto& s = serializers()[name.empty() ? L"\n" + utf8_to_w(id) : name];
    if (!s) s.reset(new PresetsSerializer(name, id));
    return s.get();
}

// Clearing the map destroys the serializers, which save as they go. Pointers got from Instance()
// are invalid afterwards.
void PresetsSerializer::FinalizeInstances() { serializers().clear(); }

void PresetsSerializer::_InitFileName(std::wstring& name) {
    if (name.empty()) return;
    const std::string folder = user_folder_path();
    const std::string presets = content_file_name(kPresetsFolderContent);
    name = folder.empty() || presets.empty()
               ? std::wstring()
               : utf8_to_w(folder + "/" + presets + "/") + name;
}

PresetsSerializer::PresetsSerializer(const std::wstring& path, const std::string& id)
    : mpStore(new Vxl::XmlFile(path)), mFilePath(path) {
    mKeepAside = mpStore->loadedDamaged();
    bool found = false;
    // The members of the group are later looked up under mID, so an ID written in the file
    // outranks the one asked for; a missing or empty one falls back to it.
    mID = w_to_utf8(mpStore->Get<std::wstring>(L"/preset-control/@ID", &found));
    if (!found || mID.empty()) mID = id;
}

PresetsSerializer::~PresetsSerializer() { Save(); }

bool PresetsSerializer::Save() {
    // A group kept in memory has no path: nothing is written and the result is false.
    if (mFilePath.empty()) return false;
    // The presets folder is made when the first preset of any group is kept.
    const std::string path = w_to_utf8(mFilePath);
    const std::string folder = path.substr(0, path.rfind('/'));
    // Makes just the last folder of the path, open to its owner alone. One that exists already is
    // no failure.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // The damaged file is moved away before the new one is written. The flag is then cleared, so
    // that later saves replace the file written here instead of moving it aside too.
    if (mKeepAside) {
        Vxl::XmlFile::KeepAside(path);
        mKeepAside = false;
    }
    return mpStore->Save(mFilePath);
}

bool PresetsSerializer::AddNamedPreset(std::wstring name) {
    std::wstring presetPath;
    // The path is built just to learn whether the name can be quoted. A name that cannot is
    // refused before the current preset changes.
    if (!PresetPath(name, presetPath)) return false;
    mCurrentPreset = name;
    // A group's first file names the group it is for.
    if (!mpStore->Exists(L"/preset-control/@ID"))
        mpStore->Set<std::wstring>(L"/preset-control/@ID", utf8_to_w(mID));
    // Storing under an existing name overwrites the values of the present sources and leaves other
    // entries of that preset alone. Objects without a source that has a text form are passed over.
    for (IFrameworkObject* member : PresetObjectList::instance(mID)->getPresetObjects()) {
        auto* object = dynamic_cast<Object*>(member);
        if (!object) continue;
        auto* source = dynamic_cast<IDataSourceSerializable*>(object->getDataSource());
        std::wstring valuePath;
        if (!source || !source->hasTextForm() ||
            !ValuePath(name, utf8_to_w(object->getDataSourceName()), valuePath))
            continue;
        std::wstring text;
        source->toString(text);
        mpStore->Set<std::wstring>(valuePath, text);
    }
    return Save();
}

void PresetsSerializer::SelectNamedPreset(std::wstring name) {
    std::wstring presetPath;
    if (!PresetPath(name, presetPath)) return;
    mCurrentPreset = name;
    // Setting the sources can notify their listeners, which is why PresetControl raises mUpdating
    // around this call.
    for (IFrameworkObject* member : PresetObjectList::instance(mID)->getPresetObjects())
        if (auto* object = dynamic_cast<Object*>(member))
            SetDSObjectFromPreset(object->getDataSource(), object->getDataSourceName());
}

bool PresetsSerializer::DeleteNamedPreset(std::wstring name) {
    std::wstring presetPath;
    // A name that cannot be quoted cannot have been stored, so there is nothing to delete for it.
    if (PresetPath(name, presetPath)) mpStore->Delete(presetPath);
    return Save();
}

void PresetsSerializer::GetPresetListNames(std::vector<std::wstring>* names) {
    if (!names) return;
    bool found = false;
    *names = mpStore->GetSequence<std::wstring>(L"/preset-control/preset/@name", &found);
}

void PresetsSerializer::SetDSObjectFromPreset(IDataSource* source, std::string dataSourceName) {
    auto* serializable = dynamic_cast<IDataSourceSerializable*>(source);
    std::wstring valuePath;
    // Before a preset has been added or selected, mCurrentPreset is empty and there is nothing to
    // read from. A null source fails the cast above and ends here too.
    if (!serializable || !serializable->hasTextForm() || mCurrentPreset.empty() ||
        !ValuePath(mCurrentPreset, utf8_to_w(dataSourceName), valuePath))
        return;
    bool found = false;
    const std::wstring text = mpStore->Get<std::wstring>(valuePath, &found);
    // A preset stored before this source joined the group has no entry for it.
    if (!found) return;
    // A value the source cannot read (its type changed since) leaves it as it is.
    try {
        serializable->fromString(text);
    } catch (const VxlPref::Detail::BadConversion&) {
    }
}

}  // namespace Vexlo::Lumivar::Framework
