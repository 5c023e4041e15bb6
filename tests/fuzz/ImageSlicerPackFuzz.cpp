// The Image Slicer's packed grid read from arbitrary bytes, as a document would hand it over: a
// block is refused or read whole, and a grid read is sound: every cell numbered by its place,
// every member's master a master, every rectangle inside the layer, and packing it again gives
// the same grid back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/builtin/ImageSlicer/SliceModel.h"

using namespace ImageSlicer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int16_t kHeight = 120, kWidth = 160;
    InstanceData d;
    d.SetLayerSize(kHeight, kWidth);
    if (d.UnPackData(data, int32_t(size)) != kNoErr) {
        if (d.contentReady || d.NbSlices() != 0) std::abort();
        return 0;
    }
    if (d.NbSlices() != d.NbRows() * d.NbCols()) std::abort();
    for (int16_t i = 1; i <= d.NbSlices(); ++i) {
        const SliceData* s = d.GetSlice(i);
        if (s->sliceIndex != i) std::abort();
        if (s->master && d.GetSlice(s->master)->master != s->master) std::abort();
        Rect r, inner;
        d.GetSliceRect(i, &r);
        d.GetSliceIntRect(i, &inner);
        if (r.left < 0 || r.top < 0 || r.right > kWidth - 1 || r.bottom > kHeight - 1) std::abort();
        int16_t rows = 0, columns = 0;
        d.GetSliceRowsCols(i, &rows, &columns);
        if (rows < 0 || columns < 0 || rows > d.NbRows() || columns > d.NbCols()) std::abort();
    }
    std::vector<UInt8> again(size_t(d.PackedSize()));
    d.PackInto(again.data());
    InstanceData e;
    e.SetLayerSize(kHeight, kWidth);
    if (e.UnPackData(again.data(), int32_t(again.size())) != kNoErr) std::abort();
    std::vector<UInt8> twice(size_t(e.PackedSize()));
    e.PackInto(twice.data());
    if (twice != again) std::abort();
    return 0;
}
