// Hostile resource files: the reader must refuse or accept every input without touching memory
// outside what it was given, read in place must say the same as read through a reader, and
// whatever it accepts must rewrite into a file it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/resources/ResourceFork.h"

namespace {

ResForkReader readerOf(const UInt8* data, size_t size) {
    return [data, size](UInt64 offset, UInt32 count, void* buffer) -> OSErr {
        if (offset > size) return eofErr;
        size_t n = size - size_t(offset) < count ? size - size_t(offset) : count;
        std::memcpy(buffer, data + offset, n);
        return n < count ? OSErr(eofErr) : OSErr(noErr);
    };
}

// A rewrite moves the data and clears the changed bit; a reading of the same bytes changes
// nothing.
bool sameMap(const ResForkMap& a, const ResForkMap& b, bool rewritten) {
    const UInt8 kept = rewritten ? UInt8(~resChanged) : UInt8(0xFF);
    if (a.types.size() != b.types.size() || a.link != b.link || a.attributes != b.attributes)
        return false;
    for (size_t t = 0; t < a.types.size(); ++t) {
        const ResForkType& x = a.types[t];
        const ResForkType& y = b.types[t];
        if (x.type != y.type || x.refs.size() != y.refs.size()) return false;
        for (size_t r = 0; r < x.refs.size(); ++r) {
            const ResForkReference& p = x.refs[r];
            const ResForkReference& q = y.refs[r];
            if (p.id != q.id || p.hasName != q.hasName || p.dataLength != q.dataLength ||
                (p.attributes & kept) != q.attributes ||
                (!rewritten && p.dataOffset != q.dataOffset))
                return false;
            if (p.hasName && std::memcmp(p.name, q.name, size_t(p.name[0]) + 1) != 0) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResForkHeader header;
    ResForkMap map;
    const OSErr err = ResForkReadMap(readerOf(data, size), size, header, map);
    ResForkHeader inPlaceHeader;
    ResForkMap inPlace;
    if (ResForkReadMapInMemory(data, size, inPlaceHeader, inPlace) != err) std::abort();
    if (err != noErr) return 0;
    if (std::memcmp(&header, &inPlaceHeader, sizeof header) != 0 || !sameMap(map, inPlace, false))
        std::abort();

    // Rewrite what was accepted, data included, and read it back.
    std::vector<UInt32> sizes;
    for (const ResForkType& t : map.types)
        for (const ResForkReference& r : t.refs) sizes.push_back(r.dataLength);
    ResForkHeader planned;
    std::vector<UInt32> offsets;
    if (ResForkPlan(map, sizes, planned, offsets) != noErr) return 0;
    std::vector<UInt8> file(kResHeaderSize);
    ResForkBuildHeader(planned, file.data());
    for (const ResForkType& t : map.types) {
        for (const ResForkReference& r : t.refs) {
            const UInt8* entry = data + header.dataOffset + r.dataOffset;
            file.insert(file.end(), entry, entry + 4 + r.dataLength);
        }
    }
    std::vector<UInt8> m;
    ResForkBuildMap(map, planned, offsets, m);
    file.insert(file.end(), m.begin(), m.end());
    ResForkHeader again;
    ResForkMap back;
    if (ResForkReadMap(readerOf(file.data(), file.size()), file.size(), again, back) != noErr ||
        !sameMap(map, back, true))
        std::abort();
    return 0;
}
