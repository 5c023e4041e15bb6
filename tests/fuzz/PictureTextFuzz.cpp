// Hostile text forms of interface pictures (custom-palette files are the user's): a picture the
// reader takes is written back to the same text, which reads back to the same block; nothing is
// read or written outside what the reader allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "palettes/classic/InterfacePictures.h"
#include "platform/core/MacMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    pic_handle pic = deserialize_pic(in);
    if (!pic) return 0;
    std::ostringstream out;
    serialize_pic(pic, out);
    std::istringstream again(out.str());
    pic_handle back = deserialize_pic(again);
    if (!back || GetHandleSize(back) != GetHandleSize(pic) ||
        std::memcmp(*back, *pic, size_t(GetHandleSize(pic))) != 0)
        std::abort();
    std::ostringstream twice;
    serialize_pic(back, twice);
    if (twice.str() != out.str()) std::abort();
    dispose_pic(back);
    dispose_pic(pic);
    return 0;
}
