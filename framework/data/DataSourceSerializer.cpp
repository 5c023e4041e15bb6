#include "framework/data/DataSourceSerializer.h"

namespace Vexlo::Lumivar::Framework {

IPreferenceStore* DataSourceSerializer::sStore = nullptr;

namespace {
// Made on first use, so that static sources may read before main.
std::map<std::wstring, DataSourceSerializer*>& instances() {
    static auto* m = new std::map<std::wstring, DataSourceSerializer*>;
    return *m;
}
}  // namespace

DataSourceSerializer* DataSourceSerializer::Instance(const std::wstring& fileName) {
    DataSourceSerializer*& s = instances()[fileName];
    if (!s) s = new DataSourceSerializer(fileName);
    return s;
}

void DataSourceSerializer::FinalizeInstances() {
    for (auto& [name, s] : instances()) delete s;
    instances().clear();
}

void DataSourceSerializer::installStore(IPreferenceStore* store) { sStore = store; }

std::wstring DataSourceSerializer::PathOf(const std::wstring& name) {
    return L"/preferences/datasource[@name='" + name + L"']";
}

}  // namespace Vexlo::Lumivar::Framework
