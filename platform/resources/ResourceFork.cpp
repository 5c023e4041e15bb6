/*
 * Turns the bytes of a resource file into a header and a map of types and references, and such a
 * map with its data back into bytes. Reading runs through ReadMap, which asks a view for its
 * bytes, so the reader-backed and the in-memory entry points share the same checks. Writing goes
 * in dependent steps: ResForkPlan fixes the header and offsets and refuses what does not fit, then
 * ResForkBuildHeader and ResForkBuildMap write from that plan without checking again.
 * ResForkBuildFile runs these steps, and the file-creating functions store the empty file it
 * yields.
 */
#include "platform/resources/ResourceFork.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"

namespace {

// A byte range [begin, end) of the file or of the map.
struct Range {
    // Held in 64 bits so that the sum of an offset and a length read from the file, each up to
    // 0xFFFFFFFF, cannot wrap round and slip under a bounds check.
    UInt64 begin;
    UInt64 end;
};

// Ranges that only touch do not overlap: [0, 4) and [4, 8) may stand side by side.
bool overlaps(const Range& a, const Range& b) { return a.begin < b.end && b.begin < a.end; }

// Sorts the ranges and tells whether any two of them share a byte.
bool anyOverlap(std::vector<Range>& ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    // Once the ranges are sorted by their start, neighbours are enough: if two ranges share a
    // byte, some adjacent pair does too.
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].begin < ranges[i - 1].end) return true;
    return false;
}

}  // namespace

bool ResForkEntryFits(UInt32 dataLength, UInt32 offset, UInt64 length) {
    // The 4 is the length word stored ahead of the data. In an area of 100 bytes, an entry at 90
    // holds up to 6 bytes (90 + 4 + 6 = 100); 7 are refused.
    return UInt64(offset) + 4 + length <= dataLength;
}

namespace {

// Sets a pointer to count bytes at an offset of the file, valid until the next asking with the
// same scratch buffer: a file held in memory is read in place, any other one through its reader
// into the scratch.
using ResForkView =
    std::function<OSErr(UInt64 offset, UInt32 count, std::vector<UInt8>& scratch, const UInt8** out)>;

OSErr ReadMap(const ResForkView& view, UInt64 fileSize, ResForkHeader& header, ResForkMap& map) {
    // Nothing of an earlier reading is mixed in. After an error the map may be partly filled, so
    // it counts only when noErr comes back.
    map = ResForkMap{};
    if (fileSize < kResHeaderSize) return mapReadErr;
    std::vector<UInt8> headerScratch, mapScratch, windowScratch;
    const UInt8* h = nullptr;
    OSErr err = view(0, 16, headerScratch, &h);
    if (err) return err;
    header.dataOffset = ReadBigEndian32(h);
    header.mapOffset = ReadBigEndian32(h + 4);
    header.dataLength = ReadBigEndian32(h + 8);
    header.mapLength = ReadBigEndian32(h + 12);
    const ResForkHeader& hd = header;

    // Both areas lie inside the file, after the header, apart from each other.
    const Range data{hd.dataOffset, UInt64(hd.dataOffset) + hd.dataLength};
    const Range mapArea{hd.mapOffset, UInt64(hd.mapOffset) + hd.mapLength};
    if (hd.mapLength < kResMapHeaderSize) return mapReadErr;
    if (mapArea.end > fileSize || data.end > fileSize) return mapReadErr;
    if (mapArea.begin < kResHeaderSize) return mapReadErr;
    // An empty data area may name any offset within the file, even one inside the header or the
    // map, because no reference into it can pass the checks below.
    if (hd.dataLength && (data.begin < kResHeaderSize || overlaps(data, mapArea)))
        return mapReadErr;

    const UInt8* m = nullptr;
    if ((err = view(hd.mapOffset, hd.mapLength, mapScratch, &m))) return err;
    const UInt32 mapLength = hd.mapLength;
    map.link = ReadBigEndian32(&m[16]);
    map.fileNumber = ReadBigEndian16(&m[20]);
    map.attributes = ReadBigEndian16(&m[22]);
    // Both offsets count from the start of the map and are signed: a stored 0x8000 reads as -32768
    // and fails the lower bound, which must be tested before the cast to UInt32.
    const SInt32 typeListOffset = SInt16(ReadBigEndian16(&m[24]));
    const SInt32 nameListOffset = SInt16(ReadBigEndian16(&m[26]));
    if (typeListOffset < SInt32(kResMapHeaderSize) || UInt32(typeListOffset) > mapLength)
        return mapReadErr;
    // A name list that starts exactly at the map's end is accepted; ResForkBuildMap writes that
    // for a map without names.
    if (nameListOffset < SInt32(kResMapHeaderSize) || UInt32(nameListOffset) > mapLength)
        return mapReadErr;
    // A map that ends where its type list begins holds no types.
    if (UInt32(typeListOffset) == mapLength) return noErr;
    if (UInt32(typeListOffset) + 2 > mapLength) return mapReadErr;

    const UInt8* typeList = &m[size_t(typeListOffset)];
    // The count is stored less one: 0xFFFF reads as -1 and means no types, 0 means one type, and
    // 0x7FFF gives the most, 32768.
    const SInt32 typeCount = SInt32(SInt16(ReadBigEndian16(typeList))) + 1;
    if (typeCount < 0) return mapReadErr;
    const UInt64 typeListEnd = UInt64(typeListOffset) + 2 + UInt64(typeCount) * kResTypeEntrySize;
    if (typeListEnd > mapLength) return mapReadErr;

    std::vector<Range> refLists;
    std::vector<Range> entries;
    map.types.reserve(size_t(typeCount));
    for (SInt32 t = 0; t < typeCount; ++t) {
        const UInt8* e = typeList + 2 + size_t(t) * kResTypeEntrySize;
        ResForkType type;
        type.type = ReadBigEndian32(e);
        // Also stored less one, but here a count of zero is refused: a listed type has at least
        // one reference.
        const SInt32 refCount = SInt32(SInt16(ReadBigEndian16(e + 4))) + 1;
        const SInt32 refListOffset = SInt16(ReadBigEndian16(e + 6));
        if (refCount <= 0 || refListOffset < 0) return mapReadErr;
        // A type may be listed once only, so code that stops at the first entry of a type misses
        // none of its references.
        for (const ResForkType& seen : map.types)
            if (seen.type == type.type) return mapReadErr;
        // Reference list offsets count from the type list, not from the map. With one type and the
        // type list at 28, the first list can begin at offset 10, byte 38 of the map.
        const Range refs{
            UInt64(typeListOffset) + UInt64(refListOffset),
            UInt64(typeListOffset) + UInt64(refListOffset) + UInt64(refCount) * kResRefEntrySize};
        if (refs.begin < typeListEnd || refs.end > mapLength) return mapReadErr;
        refLists.push_back(refs);
        type.refs.resize(size_t(refCount));
        for (SInt32 r = 0; r < refCount; ++r) {
            const UInt8* p = &m[size_t(refs.begin) + size_t(r) * kResRefEntrySize];
            ResForkReference& ref = type.refs[size_t(r)];
            ref.id = SInt16(ReadBigEndian16(p));
            const UInt16 nameOffset = ReadBigEndian16(p + 2);
            // Attributes fill the top byte and the data offset the lower 24 bits: 0x20000104 gives
            // attributes 0x20 and offset 0x104.
            const UInt32 word = ReadBigEndian32(p + 4);
            ref.attributes = UInt8(word >> 24);
            ref.dataOffset = word & 0xFFFFFF;
            // The all-ones offset is a mark for use in memory, so a stored one is refused. The
            // next check, with length 0, makes sure that at least the entry's 4-byte length word
            // can be read.
            if (ref.dataOffset > kResMaxDataOffset) return mapReadErr;
            if (!ResForkEntryFits(hd.dataLength, ref.dataOffset, 0)) return mapReadErr;
            // 0xFFFF means no name. Otherwise the length byte must lie in the map before it is
            // read, and then the text it announces; at 255 characters the copy takes 256 bytes,
            // just what a Str255 holds.
            if (nameOffset != 0xFFFF) {
                const UInt64 at = UInt64(nameListOffset) + nameOffset;
                if (nameOffset > kResMaxMapOffset || at >= mapLength) return mapReadErr;
                const UInt8 len = m[size_t(at)];
                if (at + 1 + len > mapLength) return mapReadErr;
                std::memcpy(ref.name, &m[size_t(at)], size_t(len) + 1);
                ref.hasName = true;
            }
        }
        map.types.push_back(std::move(type));
    }
    if (anyOverlap(refLists)) return mapReadErr;

    // Every data entry: its length fits the data area and no two entries share bytes. The
    // lengths are read in the data's order through one window of the file, not with a read of
    // their own each: a file holds thousands of entries.
    std::vector<ResForkReference*> byOffset;
    // These pointers hold only while no vector of the map grows or moves; by now all of them are
    // complete.
    for (ResForkType& type : map.types)
        for (ResForkReference& ref : type.refs) byOffset.push_back(&ref);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const ResForkReference* a, const ResForkReference* b) {
                  return a->dataOffset < b->dataOffset;
              });
    constexpr UInt32 kLengthWindow = 64 * 1024;
    const UInt8* window = nullptr;
    UInt32 windowSize = 0;
    UInt32 windowAt = 0;  // in the data area
    for (ResForkReference* ref : byOffset) {
        // Every entry's length lies inside the data area (checked with its reference).
        if (ref->dataOffset < windowAt || UInt64(ref->dataOffset) + 4 > UInt64(windowAt) + windowSize) {
            windowAt = ref->dataOffset;
            // Cut short at the end of the data area, but never below 4 bytes, since the
            // reference's offset was checked to leave room for them.
            windowSize = std::min<UInt32>(kLengthWindow, hd.dataLength - windowAt);
            if ((err = view(UInt64(hd.dataOffset) + windowAt, windowSize, windowScratch, &window)))
                return err;
        }
        ref->dataLength = ReadBigEndian32(&window[ref->dataOffset - windowAt]);
        // The same test as before, now with the real length in place of 0.
        if (!ResForkEntryFits(hd.dataLength, ref->dataOffset, ref->dataLength)) return mapReadErr;
        entries.push_back({ref->dataOffset, UInt64(ref->dataOffset) + 4 + ref->dataLength});
    }
    // Each entry covers at least its 4 length bytes, so two references to the same offset are
    // caught here even when their data is empty.
    if (anyOverlap(entries)) return mapReadErr;
    return noErr;
}

}  // namespace

OSErr ResForkReadMap(const ResForkReader& read, UInt64 fileSize, ResForkHeader& header,
                     ResForkMap& map) {
    const auto view = [&read](UInt64 offset, UInt32 count, std::vector<UInt8>& scratch,
                              const UInt8** out) {
        // Sized before its address is taken, because growing a vector can move its bytes.
        scratch.resize(count);
        *out = scratch.data();
        return read(offset, count, scratch.data());
    };
    return ReadMap(view, fileSize, header, map);
}

OSErr ResForkReadMapInMemory(const UInt8* file, UInt64 fileSize, ResForkHeader& header,
                             ResForkMap& map) {
    const auto view = [file, fileSize](UInt64 offset, UInt32 count, std::vector<UInt8>&,
                                       const UInt8** out) {
        // The subtraction is reached only when offset is within the file, so it cannot wrap below
        // zero.
        if (offset > fileSize || count > fileSize - offset) return OSErr(eofErr);
        *out = file + offset;
        return OSErr(noErr);
    };
    return ReadMap(view, fileSize, header, map);
}

OSErr ResForkPlan(const ResForkMap& map, const std::vector<UInt32>& sizes, ResForkHeader& header,
                  std::vector<UInt32>& offsets) {
    offsets.clear();
    UInt64 refCount = 0;
    UInt64 nameBytes = 0;
    UInt64 lastNameOffset = 0;
    for (const ResForkType& type : map.types) {
        // The count less one must read back as a non-negative signed 16-bit value: 0x8000
        // references are stored as 0x7FFF, and a type with none would be refused by ReadMap.
        if (type.refs.empty() || type.refs.size() > 0x8000) return dskFulErr;
        for (const ResForkReference& ref : type.refs) {
            ++refCount;
            if (ref.hasName) {
                // Only the start of a name is stored as an offset, so the last name may run past
                // the limit as long as it begins within it.
                lastNameOffset = nameBytes;
                nameBytes += UInt64(ref.name[0]) + 1;
            }
        }
    }
    if (sizes.size() != refCount) return paramErr;
    const UInt64 typeCount = map.types.size();
    // One type with two references gives 28 + 2 + 8 + 24 = 62. The names follow all the reference
    // lists, so the limit on this offset covers the lists as well.
    const UInt64 nameListOffset =
        kResMapHeaderSize + 2 + typeCount * kResTypeEntrySize + refCount * kResRefEntrySize;
    // The reference lists and the names are reached through signed 16-bit offsets.
    if (nameListOffset > kResMaxMapOffset || lastNameOffset > kResMaxMapOffset) return dskFulErr;
    if (typeCount > 0x8000) return dskFulErr;

    UInt64 running = 0;
    offsets.reserve(sizes.size());
    for (UInt32 size : sizes) {
        // Here too only an entry's start is limited. Sizes 10 and 20 give offsets 0 and 14 and a
        // data area of 38 bytes, each entry taking 4 bytes more than its data.
        if (running > kResMaxDataOffset) return dskFulErr;
        offsets.push_back(UInt32(running));
        running += UInt64(size) + 4;
    }
    const UInt64 mapLength = nameListOffset + nameBytes;
    // With the whole file within 32 bits, the casts below lose nothing.
    if (kResHeaderSize + running + mapLength > 0xFFFFFFFFull) return dskFulErr;
    header.dataOffset = kResHeaderSize;
    header.dataLength = UInt32(running);
    header.mapOffset = UInt32(kResHeaderSize + running);
    header.mapLength = UInt32(mapLength);
    return noErr;
}

void ResForkBuildHeader(const ResForkHeader& header, UInt8 out[kResHeaderSize]) {
    std::memset(out, 0, kResHeaderSize);
    WriteBigEndian32(out, header.dataOffset);
    WriteBigEndian32(out + 4, header.mapOffset);
    WriteBigEndian32(out + 8, header.dataLength);
    WriteBigEndian32(out + 12, header.mapLength);
}

void ResForkBuildMap(const ResForkMap& map, const ResForkHeader& header,
                     const std::vector<UInt32>& offsets, std::vector<UInt8>& out) {
    // The buffer takes its length from the plan, so header and offsets must come from ResForkPlan
    // for this same map: the writes below count on that room and on one offset per reference.
    out.assign(header.mapLength, 0);
    UInt8* m = out.data();
    // The map's first 16 bytes repeat the file header; ReadMap passes over them and starts at byte
    // 16.
    WriteBigEndian32(m, header.dataOffset);
    WriteBigEndian32(m + 4, header.mapOffset);
    WriteBigEndian32(m + 8, header.dataLength);
    WriteBigEndian32(m + 12, header.mapLength);
    WriteBigEndian32(m + 16, map.link);
    WriteBigEndian16(m + 20, map.fileNumber);
    WriteBigEndian16(m + 22, map.attributes);
    size_t refCount = 0;
    for (const ResForkType& type : map.types) refCount += type.refs.size();
    const UInt32 typeCount = UInt32(map.types.size());
    const UInt32 nameListOffset =
        kResMapHeaderSize + 2 + typeCount * kResTypeEntrySize + UInt32(refCount) * kResRefEntrySize;
    WriteBigEndian16(m + 24, UInt16(kResMapHeaderSize));
    WriteBigEndian16(m + 26, UInt16(nameListOffset));
    UInt8* typeList = m + kResMapHeaderSize;
    // With no types, 0 - 1 narrows to 0xFFFF, the stored form of an empty list.
    WriteBigEndian16(typeList, UInt16(typeCount - 1));
    // Measured from the type list, past its 2-byte count and the entries: for two types the first
    // reference list is at 18.
    UInt32 refListOffset = 2 + typeCount * kResTypeEntrySize;
    UInt32 nameOffset = 0;
    size_t index = 0;
    for (UInt32 t = 0; t < typeCount; ++t) {
        const ResForkType& type = map.types[t];
        UInt8* e = typeList + 2 + t * kResTypeEntrySize;
        WriteBigEndian32(e, type.type);
        WriteBigEndian16(e + 4, UInt16(type.refs.size() - 1));
        WriteBigEndian16(e + 6, UInt16(refListOffset));
        for (const ResForkReference& ref : type.refs) {
            UInt8* r = typeList + refListOffset;
            WriteBigEndian16(r, UInt16(ref.id));
            if (ref.hasName) {
                WriteBigEndian16(r + 2, UInt16(nameOffset));
                std::memcpy(m + nameListOffset + nameOffset, ref.name, size_t(ref.name[0]) + 1);
                nameOffset += UInt32(ref.name[0]) + 1;
            } else {
                WriteBigEndian16(r + 2, 0xFFFF);
            }
            const UInt8 attrs = UInt8(ref.attributes & ~resChanged);
            // The index runs on across the types, since offsets holds one value per reference in
            // map order.
            WriteBigEndian32(r + 4, (UInt32(attrs) << 24) | (offsets[index++] & 0xFFFFFF));
            refListOffset += kResRefEntrySize;
        }
    }
}

std::vector<UInt8> ResForkEmptyFile() {
    ResForkMap map;
    ResForkHeader header;
    std::vector<UInt8> bytes;
    // The result is not looked at because an empty map with no data reaches none of the limits
    // that ResForkPlan refuses.
    ResForkBuildFile(map, {}, header, bytes);
    return bytes;
}

OSErr ResForkBuildFile(ResForkMap& map, const std::vector<std::vector<UInt8>>& data,
                       ResForkHeader& header, std::vector<UInt8>& out) {
    std::vector<UInt32> sizes;
    for (const std::vector<UInt8>& d : data) {
        // Leaves room for the 4-byte length word and keeps the cast below exact.
        if (d.size() > 0xFFFFFFFFull - 4) return dskFulErr;
        sizes.push_back(UInt32(d.size()));
    }
    std::vector<UInt32> offsets;
    // Planned before out is touched, so a refusal leaves the caller's bytes and the map's
    // references as they were.
    OSErr err = ResForkPlan(map, sizes, header, offsets);
    if (err) return err;
    out.assign(kResHeaderSize, 0);
    ResForkBuildHeader(header, out.data());
    for (const std::vector<UInt8>& d : data) {
        UInt8 length[4];
        WriteBigEndian32(length, UInt32(d.size()));
        out.insert(out.end(), length, length + 4);
        out.insert(out.end(), d.begin(), d.end());
    }
    std::vector<UInt8> m;
    ResForkBuildMap(map, header, offsets, m);
    out.insert(out.end(), m.begin(), m.end());
    size_t i = 0;
    // The references are brought in line with the new bytes in the order in which sizes was
    // filled. Names and loaded objects stay untouched.
    for (ResForkType& type : map.types)
        for (ResForkReference& ref : type.refs) {
            ref.dataOffset = offsets[i];
            ref.dataLength = sizes[i++];
            ref.attributes &= UInt8(~resChanged);
        }
    return noErr;
}

OSErr FSCreateResourceFile(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                           FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                           UniCharCount, const UniChar*, FSRef* newRef, FSSpec* newSpec) {
    FSRef ref;
    OSErr err =
        FSCreateFileUnicode(parentRef, nameLength, name, whichInfo, catalogInfo, &ref, newSpec);
    if (err) return err;
    FSIORefNum fork;
    if ((err = FSOpenFork(&ref, 0, nullptr, fsWrPerm, &fork))) return err;
    std::vector<UInt8> bytes = ResForkEmptyFile();
    err = FSWriteFork(fork, fsFromStart, 0, UInt32(bytes.size()), bytes.data(), nullptr);
    // The fork is closed even after a failed write, whose error is then reported ahead of the
    // closing's; newRef is set only when both succeeded.
    OSErr closeErr = FSCloseFork(fork);
    if (!err && !closeErr && newRef) *newRef = ref;
    return err ? err : closeErr;
}

OSErr FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, SInt16) {
    if (!spec) return paramErr;
    FSRef parent;
    OSErr err = FSPathMakeRef(reinterpret_cast<const UInt8*>(spec->parentPath), &parent, nullptr);
    if (err) return err;
    UniChar name[255];
    // The first byte of the Pascal string is its length. At most 255 bytes of UTF-8 make at most
    // 255 UTF-16 units, so the array is large enough.
    UInt32 n =
        FSUTF8ToUniChars(reinterpret_cast<const char*>(spec->name + 1), spec->name[0], name, 255);
    FSCatalogInfo info{};
    info.finderInfo.fileType = fileType;
    info.finderInfo.fileCreator = creator;
    return FSCreateResourceFile(&parent, n, name, kFSCatInfoFinderInfo, &info, 0, nullptr, nullptr,
                                nullptr);
}
