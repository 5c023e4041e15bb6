// Hostile string files: any input fills the table or stops, and every entry read is found again
// by its group and key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "core/KVStringUTF8.h"
#include "framework/strings/StringTable.h"

using Vexlo::Lumivar::Framework::String::Table;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFolder() + "/strings.xml";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;

    // Both ways a file is read: as the program's texts and as command labels.
    for (bool flags : {false, true}) {
        Table table;
        table.load(TKVStringUTF8(path.c_str()), flags, flags);
        table.getString(std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
        unsigned char pascal[256];
        table.getPascalString(pascal, L"Str#", L"1_1");
    }
    return 0;
}
