// Hostile layered '8BPS' files: the first byte chooses the clear-mask-byte option, the rest is the
// file. A file is read into a document of the size the probe gives, or refused, without touching
// memory outside what the reader owns.
#include <cstdlib>

#include "FlatImageFuzz.h"
#include "fileio/formats/PSDFiles.h"

namespace {

canvas* open_psd(std::istream& in, const TKVStringUTF8& name, bool reverting, bool clear) {
    return open_PhotoShop(in, name, reverting, true, clear, false, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_flat_file(data, size, open_psd, read_plopper_size);
}
