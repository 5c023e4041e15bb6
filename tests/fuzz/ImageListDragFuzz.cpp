// Hostile flavour bytes of a thumbnail dropped on an image list: only data of the flavour's
// exact size is read (as the drag area reads it), and whatever its key field holds, the key
// read is at most 511 characters and ends at its first terminator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/controls/ImageList.h"

using Data = Vexlo::Lumivar::Framework::ImageListControl::ImageListDragDropData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size != Data::kSize) return 0;
    std::vector<uint8_t> buffer(bytes, bytes + size);
    Data received(0);
    received.copyFrom(buffer.data());
    const std::wstring key = received.getKey();
    if (key.size() >= Data::kKeyLength || key.find(L'\0') != std::wstring::npos) std::abort();
    // Written again, it reads back the same.
    std::vector<uint8_t> out(Data::kSize);
    received.copyTo(out.data());
    Data again(0);
    again.copyFrom(out.data());
    if (again.getKey() != key || again.getIdentifier() != received.getIdentifier() ||
        again.isDragComplete() != received.isDragComplete())
        std::abort();
    return 0;
}
