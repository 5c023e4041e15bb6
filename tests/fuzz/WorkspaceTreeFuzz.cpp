// A hostile "Workspace.xml": whatever its bytes, reading it gives a tree that saves and reads
// back the same, or the fixed tree alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "app/workspace/WorkspaceTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = FuzzFolder() + "/Workspace.xml";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CWSMRootElement root;
    if (!root.Load(file)) {
        if (root.Text() != CWSMRootElement().Text()) std::abort();
        return 0;
    }
    const std::string text = root.Text();
    if (!root.Save(file)) std::abort();
    CWSMRootElement again;
    if (!again.Load(file) || again.Text() != text) std::abort();
    return 0;
}
