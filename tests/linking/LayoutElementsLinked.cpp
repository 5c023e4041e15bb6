// Linked as the shipped program is (every library in one rescanned group) and naming no layout
// class but through the list the program's start-up calls: reads every layout file under the
// folders given and names each element the item factory has no class for, as the program would
// leave that element out unread. Status 1 when one is missing or a file cannot be read.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacElements.h"
#include "framework/xml/XMLDocument.h"

namespace {

namespace Fw = Vexlo::Lumivar::Framework;

// The element names inside a file's root, as the factory reads them.
struct Names {
    bool inside = false;
    std::set<std::string> found;
};

void start(void* data, const char* name, const char**) {
    auto* n = static_cast<Names*>(data);
    if (n->inside)
        n->found.insert(name);
    else
        n->inside = std::string(name) == "lumivar-ui";
}

void end(void*, const char*) {}

}  // namespace

int main(int argc, char** argv) {
    std::printf("the program holds %zu layout element classes\n", Fw::Mac::keep_layout_elements());
    int faults = 0;
    size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (entry.path().extension() != ".xml") continue;
            ++files;
            Names names;
            const std::string path = entry.path().string();
            if (!Vexlo::Lumivar::XML::parseXML(nullptr, TKVStringUTF8(path.c_str()), start, end,
                                               &names)) {
                std::printf("%s cannot be read\n", path.c_str());
                ++faults;
                continue;
            }
            for (const std::string& name : names.found) {
                if (Fw::ItemFactory::isRegistered(name)) continue;
                std::printf("%s: the program has no class for <%s>\n", path.c_str(), name.c_str());
                ++faults;
            }
        }
        if (ec) {
            std::printf("%s cannot be listed: %s\n", argv[i], ec.message().c_str());
            ++faults;
        }
    }
    if (!files) {
        std::printf("no layout files were found\n");
        return 1;
    }
    if (!faults) std::printf("every element of %zu layout files has its class\n", files);
    return faults ? 1 : 0;
}
