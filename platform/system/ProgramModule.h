// A module of the program's own (a shared library beside the program, or in lib/lumivar beside
// its bin folder) opened the first time what it holds is needed, so that start-up does not load
// and bind the libraries it pulls in.
#pragma once

// Opens the module `file` and gives its entry function, found by the name `entry`, to `call`,
// which returns what the entry gives; null when the module cannot be found or opened, or its
// entry gives nothing.
const void* OpenProgramModuleWith(const char* file, const char* entry,
                                  const void* (*call)(void* symbol));

// The table a module's entry, `const Table* entry()`, gives.
template <class Table>
const Table* OpenProgramModule(const char* file, const char* entry) {
    return static_cast<const Table*>(OpenProgramModuleWith(file, entry, [](void* e) -> const void* {
        return reinterpret_cast<const Table* (*)()>(e)();
    }));
}
