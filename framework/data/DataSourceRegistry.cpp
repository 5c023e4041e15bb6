#include <map>

#include "framework/data/DataSource.h"

namespace Vexlo::Lumivar::Framework {

namespace {
// Built on first use, so that static sources of any translation unit can register.
std::map<std::string, IDataSource*>& sources() {
    static auto* m = new std::map<std::string, IDataSource*>;
    return *m;
}
}  // namespace

DataSourceRegistry* DataSourceRegistry::instance() {
    static DataSourceRegistry registry;
    return &registry;
}

void DataSourceRegistry::add(IDataSource* source) {
    if (source && !source->getName().empty()) sources()[source->getName()] = source;
}

void DataSourceRegistry::remove(IDataSource* source) {
    if (!source) return;
    auto it = sources().find(source->getName());
    if (it != sources().end() && it->second == source) sources().erase(it);
}

IDataSource* DataSourceRegistry::find(const std::string& name) const {
    auto it = sources().find(name);
    return it == sources().end() ? nullptr : it->second;
}

}  // namespace Vexlo::Lumivar::Framework
