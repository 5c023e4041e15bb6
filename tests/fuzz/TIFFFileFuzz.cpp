// Hostile TIFF files through the reader and the size probe: the first byte chooses the
// clear-mask-byte option, the rest is the file.
#include "FlatImageFuzz.h"
#include "fileio/formats/TIFFFiles.h"
#include "fileio/formats/TIFFReading.h"

namespace {

canvas* read_tiff(std::istream& in, const TKVStringUTF8& name, bool reverting,
                  bool clear_mask_byte) {
    return open_TIFF(in, name, reverting, clear_mask_byte, false, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_flat_file(data, size, read_tiff, read_TIFF_size);
}
