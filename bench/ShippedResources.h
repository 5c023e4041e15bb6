// The program's shipped interface files and resources read from the checkout, as the program
// finds them in its installation (the benchmark sources that use it define LUMIVAR_SOURCE_DIR).
#pragma once

#include <fstream>
#include <string>

#include "core/KVStringUTF8.h"

inline bool shipped_resource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    const std::string full = std::string(LUMIVAR_SOURCE_DIR) + "/resources/" + std::string(name);
    if (!std::ifstream(full)) return false;
    path.FromCPtr(full.c_str());
    return true;
}
