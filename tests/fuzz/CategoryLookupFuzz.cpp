// A hostile brush category lookup file: whatever its bytes, every entry read has a table and an
// index from 1 to 32767 and a key of 1 to 255 bytes, and the text is read no further than it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/workspace/CategoryNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<CategoryLookupEntry> entries =
        ParseCategoryLookup(reinterpret_cast<const char*>(data), size);
    if (entries.size() > size) std::abort();
    for (const CategoryLookupEntry& e : entries)
        if (e.table < 1 || e.index < 1 || e.key.empty() || e.key.size() > 255) std::abort();
    CCategoryNameLookupTable table;
    for (const CategoryLookupEntry& e : entries) {
        table.add(e.table, e.index, e.key);
        std::string name;
        if (!table.getName(e.key, name)) std::abort();
    }
    return 0;
}
