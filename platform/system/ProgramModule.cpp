#include "platform/system/ProgramModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

const void* OpenProgramModuleWith(const char* file, const char* entry,
                                  const void* (*call)(void* symbol)) {
    // Found beside what holds this code: the program, or the library of the program's code.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&OpenProgramModuleWith), &self) || !self.dli_fname)
        return nullptr;
    std::string path = self.dli_fname;
    // The program itself may be named as it was started, relative to a folder left since.
    if (path.empty() || path[0] != '/') {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return nullptr;
        path.assign(exe, size_t(n));
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (const std::string& at : {folder + file, folder + "../lib/lumivar/" + file}) {
        void* module = dlopen(at.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) continue;
        void* found = dlsym(module, entry);
        if (const void* table = found ? call(found) : nullptr) return table;
        dlclose(module);
    }
    return nullptr;
}
