// A private folder under the temporary folder for the inputs a fuzz target writes as files,
// removed with everything in it when the process that made it ends.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/platform/TempFolder.h"

inline const std::string& FuzzFolder() {
    // Plain storage for the removal at exit, which runs after the string below is gone.
    static char made[4096];
    static pid_t owner = 0;
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        // The same name each run where the folder is free (CI's runs have a temporary folder of
        // their own): the inputs' paths are compared as the inputs are, and steer the mutations.
        std::snprintf(made, sizeof made, "%s/lumivar-fuzz", base && *base ? base : "/tmp");
        if (mkdir(made, 0700) != 0) {
            std::snprintf(made, sizeof made, "%s/lumivar-fuzz-XXXXXX",
                          base && *base ? base : "/tmp");
            if (!mkdtemp(made)) return std::string("/tmp");
        }
        owner = getpid();
        std::atexit([] {
            if (getpid() == owner) RemoveFolderTree(made);
        });
        return std::string(made);
    }();
    return folder;
}
