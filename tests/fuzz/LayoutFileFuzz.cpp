// Hostile layout files through the item factory: any input builds objects or stops, every object
// is in exactly one tree whose parent links hold, and all of it goes again without a leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "core/KVStringUTF8.h"
#include "framework/items/ItemFactory.h"
#include "framework/objects/Object.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

ObjectCreator<Object> gPanel("panel");
ObjectCreator<Object> gLeaf("leaf");

void check_tree(IFrameworkObject* root) {
    if (root->getParentPtr()) std::abort();
    std::vector<IFrameworkObject*> todo{root};
    while (!todo.empty()) {
        IFrameworkObject* o = todo.back();
        todo.pop_back();
        for (IFrameworkObject* c : o->getChildren()) {
            if (c->getParentPtr() != o) std::abort();
            todo.push_back(c);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFolder() + "/layout.xml";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;

    ItemFactory* factory = ItemFactory::instance();
    factory->load(TKVStringUTF8(path.c_str()), true);
    for (IFrameworkObject* root : factory->roots()) check_tree(root);
    factory->notify("application-loaded");
    ItemFactory::shutdown();

    if (IFrameworkObject* local = factory->loadLocal(TKVStringUTF8(path.c_str()))) {
        check_tree(local);
        delete local;
    }
    if (!factory->roots().empty()) std::abort();  // a local load makes no roots
    return 0;
}
