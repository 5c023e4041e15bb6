// Tests read the program's compiled resource file where the build put it (the test programs
// are not beside it): opened read-only and made current, as the program's start-up does.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/resources/Resources.h"

// path: where the build put it (ProgramResourcesPath() in tests/SourceTree.h).
inline ResFileRefNum OpenProgramResourcesForTest(const std::string& path) {
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr))
        return kResFileNotOpened;
    return FSOpenResFile(&ref, fsRdPerm);
}

// Makes a resource file of that name in the folder and opens it for writing, on top of the
// chain; kResFileNotOpened when either fails.
inline ResFileRefNum CreateResourceFileForTest(const std::string& folder, const std::string& name) {
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", folder.c_str());
    spec.name[0] = UInt8(std::min<size_t>(name.size(), 63));
    std::memcpy(spec.name + 1, name.data(), spec.name[0]);
    if (FSpCreateResFile(&spec, 'DED1', 'RSRC', 0) != noErr) return kResFileNotOpened;
    const std::string path = folder + "/" + name;
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr)) return kResFileNotOpened;
    return FSOpenResFile(&ref, fsRdWrPerm);
}
