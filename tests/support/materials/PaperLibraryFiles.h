// Paper libraries written by tests: 4 x 4 papers, each of one level throughout, by name.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "materials/PaperLibrary.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"

// A 4 x 4 paper record in memory order: the 22-byte header, then its texels.
inline Handle flat_paper_record(UInt8 level) {
    Handle r = NewHandleClear(22 + 16);
    auto put16 = [&](Size at, SInt16 v) { std::memcpy(*r + at, &v, 2); };
    auto put32 = [&](Size at, SInt32 v) { std::memcpy(*r + at, &v, 4); };
    put16(0, 2);
    put16(2, 4);
    put16(4, 4);
    put16(8, 1);
    put32(10, 0x00480000);
    put32(18, 22);
    std::memset(*r + 22, level, 16);
    return r;
}

// A library file at path with the papers in order (ids from 128); false when it cannot be made.
inline bool write_flat_paper_library(const std::string& path,
                                     const std::vector<std::pair<std::string, UInt8>>& papers) {
    const std::vector<UInt8> empty = ResForkEmptyFile();
    if (FSReplaceFileContents(path, empty.data(), empty.size()) != noErr) return false;
    FSRef ref{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return false;
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdWrPerm);
    if (file == kResFileNotOpened) return false;
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    short id = 128;
    for (const auto& [name, level] : papers) {
        Str255 n;
        CopyCStringToPascal(name.c_str(), n, sizeof n);
        Handle h = flat_paper_record(level);
        AddResource(h, kPaperRecordType, id++, n);
        WriteResource(h);
        DetachResource(h);
        DisposeHandle(h);
    }
    UseResFile(saved);
    CloseResFile(file);
    return true;
}
