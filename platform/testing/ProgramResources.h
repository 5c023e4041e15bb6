// Tests read the program's compiled resource file where the build put it (the test programs
// are not beside it): opened read-only and made current, as the program's start-up does.
#pragma once

#include "platform/resources/Resources.h"

inline ResFileRefNum OpenProgramResourcesForTest() {
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(LUMIVAR_PROGRAM_RESOURCES), &ref, nullptr))
        return kResFileNotOpened;
    return FSOpenResFile(&ref, fsRdPerm);
}
