// A hostile remembered-folders record: whatever its bytes, reading it never goes outside them,
// and a record it takes holds only absolute paths without a zero byte, which it writes back to
// the same bytes as it reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileio/documents/RememberedFolders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SavedSFState::finalize();
    SavedSFState& state = *SavedSFState::GetInstance();
    state.Initialize("/", "/tmp");
    if (!state.Decode(data, size)) {
        if (*state.Open() != "/" || *state.ColorSets() != "/tmp") std::abort();
        return 0;
    }
    for (short k = 0; k < SavedSFState::kKindCount; ++k) {
        const std::string& f = *state.Folder(SavedSFState::Kind(k));
        if (!f.empty() && (f[0] != '/' || f.find('\0') != std::string::npos)) std::abort();
    }
    const std::vector<UInt8> again = state.Encode();
    SavedSFState::finalize();
    SavedSFState& second = *SavedSFState::GetInstance();
    if (!second.Decode(again.data(), again.size()) || second.Encode() != again) std::abort();
    SavedSFState::finalize();
    return 0;
}
