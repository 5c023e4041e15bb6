// Whether a shared library is mapped into this process, for tests of what the program's code
// loads at start and what it opens only when first needed.
#pragma once

#include <fstream>
#include <string>

// True when a mapping's path holds `file` (a leading "/" and the library's file name, e.g.
// "/libQt6PrintSupport.so").
inline bool LibraryMapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(file) != std::string::npos) return true;
    return false;
}
