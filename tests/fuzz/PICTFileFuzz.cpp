// Hostile PICT files through the reader and the size probe: the first byte chooses the
// clear-mask-byte option, the rest is the file.
#include "FlatImageFuzz.h"
#include "fileio/formats/PICTFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_flat_file(data, size, open_PICT, read_PICT_size, 1L << 22);
}
