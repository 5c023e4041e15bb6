// A hostile recent-documents list: any bytes read as at most the list's length of entries, and
// a list written and read again is the same list, its paths' bytes kept whatever they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/workspace/RecentDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const recent_documents_list list = parse_recent_documents(reinterpret_cast<const char*>(data), size);
    if (list.entries.size() > kMaxRecentDocuments) std::abort();
    const std::string text = recent_documents_text(list);
    const recent_documents_list again = parse_recent_documents(text.data(), text.size());
    if (again.entries.size() != list.entries.size()) std::abort();
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (again.entries[i].path != list.entries[i].path || again.entries[i].reopen != list.entries[i].reopen)
            std::abort();
    return 0;
}
