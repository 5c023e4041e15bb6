// Hostile brush variant files: any input is read or refused without touching memory it does not
// own, and a variant that reads writes a file that reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "brushes/BrushDefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    BrushDefinition def;
    if (!def.open_from_XML(in, "fuzz")) return 0;
    std::stringstream file;
    def.save_to_XML(file, false);
    BrushDefinition again;
    if (!again.open_from_XML(file, "fuzz")) std::abort();
    return 0;
}
