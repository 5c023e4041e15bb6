// Tests read the program's compiled resource file where the build put it (the test programs
// are not beside it): opened read-only and made current, as the program's start-up does.
#pragma once

#include <string>

#include "platform/resources/Resources.h"

// path: where the build put it (ProgramResourcesPath() in tests/SourceTree.h).
inline ResFileRefNum OpenProgramResourcesForTest(const std::string& path) {
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr))
        return kResFileNotOpened;
    return FSOpenResFile(&ref, fsRdPerm);
}
