// The printer settings the program ships, for separations set up as the program sets them up.
#pragma once

#include <cstring>
#include <string>

#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "tests/SourceTree.h"

// The shipped printer settings file opened for reading: its reference number, -1 when it fails.
inline short OpenShippedPrinterSettings() {
    const std::string path = SourceTreePath("resources/Lumivar Printer Settings");
    FSRef ref{};
    std::strncpy(ref.path, path.c_str(), sizeof ref.path - 1);
    return short(FSOpenResFile(&ref, fsRdPerm));
}
