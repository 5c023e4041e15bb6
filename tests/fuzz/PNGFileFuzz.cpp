// Hostile PNG files through the reader and the size probe: the first byte chooses the
// clear-mask-byte option, the rest is the file.
#include "FlatImageFuzz.h"
#include "fileio/formats/PNGFiles.h"

namespace {

canvas* read_png(std::istream& in, const TKVStringUTF8& name, bool reverting,
                 bool clear_mask_byte) {
    return open_PNG(in, name, reverting, clear_mask_byte, false, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_flat_file(data, size, read_png, read_PNG_size);
}
