// Hostile GIF files: the first byte chooses the clear-mask-byte option, the rest is the file.
#include "FlatImageFuzz.h"
#include "fileio/formats/gif/GIFFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A cut-short GIF opens with the rest of its picture filled, so a few bytes claiming the
    // largest picture fill a quarter of a billion pixels: right, but slower than the fuzzer's
    // timeout. Such claims are left to the unit tests.
    if (size > 1) {
        short height = 0, width = 0;
        std::istringstream probe(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        read_GIF_size(probe, &height, &width);
        if (long(height) * long(width) > (1L << 22)) return 0;
    }
    return fuzz_flat_file(data, size, open_GIF, read_GIF_size);
}
