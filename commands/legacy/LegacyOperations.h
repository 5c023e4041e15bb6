// Operations of other subsystems that the legacy dispatcher runs by the name they have there
// ("set_max_radius_log", "rgb_respond", ...). Each subsystem installs its operations at
// start-up; an operation that no subsystem has installed yet does nothing, and a query of it
// gives the fallback. An operation is found by its name and its exact type: 16.16 values are
// long, shorts short, colours unsigned long, strings unsigned char* (Pascal), documents
// canvas*, edit areas LmvrEditArea*, tools Vexlo::Lumivar::Tools::CTool*.
#pragma once

#include <string>
#include <typeindex>

namespace legacy_operations {

using AnyFunction = void (*)();
void install(const std::string& name, std::type_index type, AnyFunction function);
AnyFunction find(const std::string& name, std::type_index type);
// Whether an operation of that name is installed, of whatever type.
bool installed(const std::string& name);
void clear();

}  // namespace legacy_operations

template <typename R, typename... A>
void install_operation(const std::string& name, R (*function)(A...)) {
    legacy_operations::install(name, std::type_index(typeid(R(*)(A...))),
                               reinterpret_cast<legacy_operations::AnyFunction>(function));
}

// Runs the operation installed under the name with exactly these argument types; false when
// there is none.
template <typename... A>
bool call_operation(const std::string& name, A... args) {
    using F = void (*)(A...);
    auto f = legacy_operations::find(name, std::type_index(typeid(F)));
    if (!f) return false;
    reinterpret_cast<F>(f)(args...);
    return true;
}

// Whether the operation that call_operation(name, args...) would run is installed; the type is
// that of the call, F = void (*)(A...).
template <typename F>
bool operation_installed(const std::string& name) {
    return legacy_operations::find(name, std::type_index(typeid(F))) != nullptr;
}

template <typename R, typename... A>
R query_operation(const std::string& name, R fallback, A... args) {
    using F = R (*)(A...);
    auto f = legacy_operations::find(name, std::type_index(typeid(F)));
    return f ? reinterpret_cast<F>(f)(args...) : fallback;
}
