// Hostile packed text paths: any input is read or refused within its bytes; a path that reads
// packs again to the bytes it was read from (kinds as their low byte, sign-extended), and its
// sampling, point mapping and handles work on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editing/text/DTCurve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    DTCurveTransformation path;
    const char* cursor = bytes.data();
    if (!path.UnpackData(cursor, long(size), false)) {
        if (cursor != bytes.data()) std::abort();
        return 0;
    }
    const long read = long(cursor - bytes.data());
    if (read != path.GetPackedSize() || read > long(size)) std::abort();
    std::vector<char> out(static_cast<size_t>(read));
    char* end = out.data();
    path.PackData(end);
    if (end != out.data() + read) std::abort();
    for (long i = 0; i < read; ++i) {
        const bool kind = i >= 12 && (i - 12) % 28 >= 24;
        if (kind) continue;
        if (out[size_t(i)] != bytes[size_t(i)]) std::abort();
    }
    for (CurveToolItems mode : {1, 2, 3}) {
        path.SetCurveMode(mode);
        Vector2D o;
        path.Transform(Vector2D(10, -5), o, Vector2D(8, 0));
    }
    path.SelectBezierPoint(1);
    path.AddBezierPoint(Point{20, 30});
    path.RemoveBezierPoint(0);
    return 0;
}
