// The program's string files of the source tree read into the program's table, in its order.
#pragma once

#include <string>

#include "core/KVStringUTF8.h"
#include "framework/strings/StringTable.h"
#include "tests/SourceTree.h"

inline void LoadProgramStrings() {
    using Vexlo::Lumivar::Framework::String::Table;
    for (const Table::File& f : Table::kFiles)
        Table::instance().load(
            TKVStringUTF8(SourceTreePath(std::string("resources/") + f.name).c_str()),
            f.substitute_product_names, f.strip_ampersand);
}
