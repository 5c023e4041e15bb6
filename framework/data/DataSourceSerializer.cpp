#include "framework/data/DataSourceSerializer.h"

#include <cstdio>
#include <cstring>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"

namespace Vexlo::Lumivar::Framework {

namespace {
// Made on first use, so that static sources may read before main.
std::map<std::wstring, DataSourceSerializer*>& instances() {
    static auto* m = new std::map<std::wstring, DataSourceSerializer*>;
    return *m;
}

constexpr short kUserPreferencesContent = 23;
}  // namespace

DataSourceSerializer* DataSourceSerializer::Instance(std::wstring fileName) {
    _InitFileName(fileName);
    DataSourceSerializer*& s = instances()[fileName];
    if (!s) s = new DataSourceSerializer(fileName);
    return s;
}

bool DataSourceSerializer::FinalizeInstances() {
    bool saved = true;
    for (auto& [name, s] : instances()) {
        saved = s->Save() && saved;
        s->mSaveOnDelete = false;
        delete s;
    }
    instances().clear();
    return saved;
}

void DataSourceSerializer::_InitFileName(std::wstring& name) {
    if (!name.empty()) return;
    const std::string file = content_file_name(kUserPreferencesContent);
    const std::string folder = preferences_folder_path();
    if (file.empty() || folder.empty()) return;
    name = utf8_to_w(folder + "/" + file);
}

DataSourceSerializer::DataSourceSerializer(std::wstring fileName)
    : mpStore(new Vxl::XmlFile(fileName)), mFileName(std::move(fileName)),
      mKeepAside(mpStore->loadedDamaged()) {
    // A file whose first element is not the preferences would take every value under a second
    // top element that is never read back: it is kept aside like a damaged one, and a fresh
    // store started.
    const TiXmlElement* root = mpStore->document().RootElement();
    if (root && std::strcmp(root->Value(), "preferences") != 0) {
        mKeepAside = true;
        mpStore = std::make_unique<Vxl::XmlFile>(std::wstring());
    }
}

DataSourceSerializer::~DataSourceSerializer() {
    if (mSaveOnDelete) Save();
}

bool DataSourceSerializer::Save() {
    // Without a user folder the values live in memory only: there is nothing to write.
    if (mFileName.empty()) return true;
    const std::string path = w_to_utf8(mFileName);
    // What could not be read is kept for the user, not replaced by the part that could.
    if (mKeepAside) {
        Vxl::XmlFile::KeepAside(path);
        mKeepAside = false;
    }
    return mpStore->Save(mFileName);
}

std::wstring DataSourceSerializer::PathOf(const std::wstring& name) {
    return L"/preferences/datasource[@name='" + name + L"']";
}

}  // namespace Vexlo::Lumivar::Framework
