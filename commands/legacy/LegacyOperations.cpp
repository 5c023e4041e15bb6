#include "commands/legacy/LegacyOperations.h"

#include <map>
#include <utility>

namespace legacy_operations {

namespace {

std::map<std::pair<std::string, std::type_index>, AnyFunction>& operations() {
    static std::map<std::pair<std::string, std::type_index>, AnyFunction> ops;
    return ops;
}

}  // namespace

void install(const std::string& name, std::type_index type, AnyFunction function) {
    operations()[{name, type}] = function;
}

AnyFunction find(const std::string& name, std::type_index type) {
    auto it = operations().find({name, type});
    return it == operations().end() ? nullptr : it->second;
}

bool installed(const std::string& name) {
    for (const auto& [key, function] : operations())
        if (key.first == name) return true;
    return false;
}

void clear() { operations().clear(); }

}  // namespace legacy_operations
