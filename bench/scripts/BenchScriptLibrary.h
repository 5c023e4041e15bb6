// A script-file library at `path`, created, opened for writing and made the sessions' file, as
// the benchmarks of scripts record into.
#pragma once

#include <cstring>
#include <string>

#include "platform/files/Files.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"

inline scr_file* open_bench_script_library(const std::string& path) {
    Str255 name;
    name[0] = UInt8(path.size());
    std::memcpy(name + 1, path.data(), path.size());
    FSSpec spec{};
    FSMakeFSSpec(0, 0, name, &spec);
    create_script_file(&spec);
    scr_file* file = open_script_file(&spec, 3);
    SetSessionScriptFile(file);
    session_storage_type = 1;
    return file;
}
