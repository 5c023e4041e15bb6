// Hostile picture bytes (interface images, thumbnails, pasted pictures): the loaders decode them
// within the sizes the data holds, or refuse them, whatever sizes the caller and the data claim.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "window/picture/NativePicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1u << 20)) return 0;
    // The first bytes choose the sizes a caller might claim for raw pixels.
    const int w = data[0] % 17, h = data[1] % 17, row = w + data[2] % 3 - 1;
    const unsigned char* bytes = data + 3;
    const int n = int(size - 3);
    for (NativePicture* p :
         {NativePicture::Load(bytes, n, w, h, row, data[0] & 1, data[1] & 1),
          NativePicture::LoadThumbnail(bytes, n, w, h, row), NativePicture::Load(bytes, n, 0, 0, 0,
                                                                                  true, false)}) {
        if (!p) continue;
        if (!p->Valid() || p->getWidth() <= 0 || p->getHeight() <= 0) std::abort();
        if (p->getRawBitmapSize() != p->getWidth() * p->getHeight() * 4) std::abort();
        NativePicture* cut = NativePicture::Crop(p, 5, 5);
        delete cut;
        delete p;
    }
    return 0;
}
