// Hostile annotation records: any bytes unpack to whole 40-byte records only, each label within
// its 32 bytes, and what was read packs again to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/canvas/Annotations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's length, so that a read past it is caught.
    const std::vector<UInt8> bytes(data, data + size);
    AnnotationList list;
    unpack_annotations(list, bytes.data(), bytes.size());
    if (list.size() != size / kAnnotationRecordSize) std::abort();
    for (const Annotation& a : list)
        if (a.label[kAnnotationLabelBytes] != 0) std::abort();
    const std::vector<UInt8> once = pack_annotations(list);
    AnnotationList again;
    unpack_annotations(again, once.data(), once.size());
    if (pack_annotations(again) != once) std::abort();
    // Moving and scaling by anything the input says stays defined.
    if (size >= 10) {
        SInt16 v[5];
        std::memcpy(v, data + size - 10, sizeof v);
        translate_annotations(list, v[0], v[1]);
        resize_annotations(list, v[2], v[3], v[4], v[0]);
    }
    return 0;
}
