// A private folder under the temporary folder for the inputs a fuzz target writes as files.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

inline const std::string& FuzzFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumivar-fuzz-XXXXXX";
        char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}
