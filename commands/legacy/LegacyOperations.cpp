#include "commands/legacy/LegacyOperations.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace legacy_operations {

namespace {

struct Key {
    std::string name;
    std::type_index type;
};

// A key as asked for: its name is not copied to be looked up.
struct KeyView {
    std::string_view name;
    std::type_index type;
};

// Hashed: the palettes' controls find their operations by name as they are read, and an ordered
// map compared whole names at every step down its tree.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(const KeyView& key) const {
        const size_t name = std::hash<std::string_view>()(key.name);
        return name ^ (key.type.hash_code() + 0x9e3779b97f4a7c15ull + (name << 6) + (name >> 2));
    }
    size_t operator()(const Key& key) const { return (*this)(KeyView{key.name, key.type}); }
};

struct KeyEqual {
    using is_transparent = void;
    static KeyView view(const Key& k) { return KeyView{k.name, k.type}; }
    static KeyView view(const KeyView& k) { return k; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        const KeyView x = view(a), y = view(b);
        return x.type == y.type && x.name == y.name;
    }
};

std::unordered_map<Key, AnyFunction, KeyHash, KeyEqual>& operations() {
    static std::unordered_map<Key, AnyFunction, KeyHash, KeyEqual> ops;
    return ops;
}

}  // namespace

void install(const std::string& name, std::type_index type, AnyFunction function) {
    auto& ops = operations();
    const auto it = ops.find(KeyView{name, type});
    if (it != ops.end())
        it->second = function;
    else
        ops.emplace(Key{name, type}, function);
}

AnyFunction find(const std::string& name, std::type_index type) {
    const auto& ops = operations();
    const auto it = ops.find(KeyView{name, type});
    return it == ops.end() ? nullptr : it->second;
}

bool installed(const std::string& name) {
    for (const auto& [key, function] : operations())
        if (key.name == name) return true;
    return false;
}

void clear() { operations().clear(); }

}  // namespace legacy_operations
