// Hostile GIF files: the first byte chooses the clear-mask-byte option, the rest is the file.
#include "FlatImageFuzz.h"
#include "fileio/formats/gif/GIFFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_flat_file(data, size, open_GIF, read_GIF_size, 1L << 22);
}
