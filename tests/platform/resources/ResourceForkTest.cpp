/*
 * Checks the layout, reading and refusal rules of resource fork files. build turns a map and its
 * data into file bytes, and parse reads bytes back twice, through a reader callback and directly
 * from memory, and requires both to agree, so each test that uses parse covers both ways in. The
 * damaged-file cases start from a valid built file and change one thing each. The planning test
 * works on lengths alone, which lets it reach limits of megabytes and gigabytes without holding
 * such data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/resources/ResourceFork.h"

namespace {

typedef std::vector<UInt8> Bytes;

// The returned reader refers to the vector and does not copy it, so the vector must outlive it. A
// read that runs past the end delivers the bytes there are and still returns eofErr; a read of
// nothing exactly at the end succeeds.
ResForkReader readerOf(const Bytes& file) {
    return [&file](UInt64 offset, UInt32 count, void* buffer) -> OSErr {
        if (offset > file.size()) return eofErr;
        UInt64 n = std::min<UInt64>(count, file.size() - offset);
        std::memcpy(buffer, file.data() + offset, size_t(n));
        return n < count ? OSErr(eofErr) : OSErr(noErr);
    };
}

// A null name and an empty one differ: null leaves hasName unset, while "" sets it with a length
// byte of 0. Names are limited to 255 characters by that byte.
ResForkReference ref(SInt16 id, const char* name = nullptr) {
    ResForkReference r;
    r.id = id;
    if (name) {
        r.hasName = true;
        r.name[0] = UInt8(std::strlen(name));
        std::memcpy(r.name + 1, name, r.name[0]);
    }
    return r;
}

// Writes a whole file the way a rewrite lays it out.
Bytes build(ResForkMap map, const std::vector<std::string>& data) {
    std::vector<Bytes> entries;
    for (const std::string& d : data) entries.emplace_back(d.begin(), d.end());
    ResForkHeader h;
    Bytes file;
    EXPECT_EQ(ResForkBuildFile(map, entries, h, file), noErr);
    return file;
}

ResForkMap oneResource() {
    ResForkMap map;
    ResForkType t;
    t.type = FOUR_CHAR_CODE("TEST");
    t.refs.push_back(ref(128, "hi"));
    // The changed bit is set on purpose: the layout test expects it gone from the written file and
    // the purgeable bit kept.
    t.refs[0].attributes = resChanged | resPurgeable;
    map.types.push_back(t);
    return map;
}

void expectSameMaps(const ResForkMap& a, const ResForkMap& b, const char* what) {
    EXPECT_EQ(a.link, b.link) << what;
    EXPECT_EQ(a.fileNumber, b.fileNumber) << what;
    EXPECT_EQ(a.attributes, b.attributes) << what;
    // The counts are asserted, not just expected, because the loops index both maps by the sizes
    // of the first.
    ASSERT_EQ(a.types.size(), b.types.size()) << what;
    for (size_t t = 0; t < a.types.size(); ++t) {
        EXPECT_EQ(a.types[t].type, b.types[t].type) << what;
        ASSERT_EQ(a.types[t].refs.size(), b.types[t].refs.size()) << what;
        for (size_t r = 0; r < a.types[t].refs.size(); ++r) {
            const ResForkReference& x = a.types[t].refs[r];
            const ResForkReference& y = b.types[t].refs[r];
            EXPECT_EQ(x.id, y.id) << what;
            EXPECT_EQ(x.attributes, y.attributes) << what;
            EXPECT_EQ(x.dataOffset, y.dataOffset) << what;
            EXPECT_EQ(x.dataLength, y.dataLength) << what;
            EXPECT_EQ(x.hasName, y.hasName) << what;
            if (x.hasName && y.hasName)
                EXPECT_EQ(std::memcmp(x.name, y.name, size_t(x.name[0]) + 1), 0) << what;
        }
    }
}

// Parses through a reader and, in place, from the bytes in memory: both readings must say the
// same of every file, good or spoilt.
OSErr parse(const Bytes& file, ResForkMap* out = nullptr, const char* what = "") {
    ResForkHeader h;
    ResForkMap m;
    const OSErr err = ResForkReadMap(readerOf(file), file.size(), h, m);
    ResForkHeader inPlaceHeader;
    ResForkMap inPlace;
    EXPECT_EQ(ResForkReadMapInMemory(file.data(), file.size(), inPlaceHeader, inPlace), err)
        << what;
    if (err == noErr) {
        EXPECT_EQ(inPlaceHeader.dataOffset, h.dataOffset) << what;
        EXPECT_EQ(inPlaceHeader.mapOffset, h.mapOffset) << what;
        EXPECT_EQ(inPlaceHeader.dataLength, h.dataLength) << what;
        EXPECT_EQ(inPlaceHeader.mapLength, h.mapLength) << what;
        expectSameMaps(m, inPlace, what);
    }
    if (out) *out = m;
    return err;
}

TEST(ResourceFork, AnEmptyFileIsExactly286Bytes) {
    Bytes empty = ResForkEmptyFile();
    // 256 bytes come before the map and the map takes 30: 28 of fixed fields and a two-byte type
    // count, 286 in all.
    Bytes expected(286, 0);
    const UInt8 head[] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30};
    std::memcpy(expected.data(), head, 16);
    std::memcpy(expected.data() + 256, head, 16);
    expected[256 + 25] = 28;
    expected[256 + 27] = 30;
    // Counts are stored less one, so no types is written as -1, or 0xFFFF.
    expected[284] = expected[285] = 0xFF;
    EXPECT_EQ(empty, expected);
    ResForkMap m;
    EXPECT_EQ(parse(empty, &m), noErr);
    EXPECT_TRUE(m.types.empty());
}

TEST(ResourceFork, AOneResourceFileHasTheClassicLayout) {
    Bytes file = build(oneResource(), {"abc"});
    const UInt8 expectedTail[] = {0,   0,   0,   3,   'a',
                                  'b', 'c',  // data entry
                                  0,   0,   1,   0,   0,
                                  0,   1,   7,   0,   0,
                                  0,   7,   0,   0,   0,
                                  53,  // header copy
                                  0,   0,   0,   0,   0,
                                  0,   0,   0,        // link, file number, attributes
                                  0,   28,  0,   50,  // type-list and name-list offsets
                                  0,   0,             // one type
                                  'T', 'E', 'S', 'T', 0,
                                  0,   0,   10,  // one resource, references at 10
                                  0,   128, 0,   0,   resPurgeable,
                                  0,   0,   0,   0,   0,
                                  0,   0,  // changed bit cleared
                                  2,   'h', 'i'};
    // The data entry is a 4-byte length and 3 bytes, 7 in all, which puts the map at 256 + 7 =
    // 263. The map is 28 fixed bytes, 2 for the count, 8 for the type, 12 for the reference and 3
    // for the name, 53 in all; the names therefore start at 50.
    ASSERT_EQ(file.size(), 256 + sizeof expectedTail);
    const UInt8 head[] = {0, 0, 1, 0, 0, 0, 1, 7, 0, 0, 0, 7, 0, 0, 0, 53};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), Bytes(head, head + 16));
    for (size_t i = 16; i < 256; ++i) ASSERT_EQ(file[i], 0) << i;
    EXPECT_EQ(Bytes(file.begin() + 256, file.end()),
              Bytes(expectedTail, expectedTail + sizeof expectedTail));
}

TEST(ResourceFork, RoundTripKeepsTypesReferencesNamesAndAttributes) {
    ResForkMap map = oneResource();
    ResForkType second;
    second.type = FOUR_CHAR_CODE("STR#");
    // Covers a negative id without a name, an ordinary name, and a name that is present but empty.
    second.refs = {ref(-1), ref(300, "list"), ref(5, "")};
    second.refs[0].attributes = resProtected | 0x80;
    map.types.push_back(second);
    map.link = 0x01020304;
    map.attributes = 0x0080;
    // "abc" goes to the first type's only reference. The second type's three get "", "xyzw" and
    // "q", so the lengths read back below are 0 and 4.
    Bytes file = build(map, {"abc", "", "xyzw", "q"});
    ResForkMap back;
    ASSERT_EQ(parse(file, &back), noErr);
    EXPECT_EQ(back.link, map.link);
    EXPECT_EQ(back.attributes, map.attributes);
    ASSERT_EQ(back.types.size(), 2u);
    EXPECT_EQ(back.types[1].type, FOUR_CHAR_CODE("STR#"));
    ASSERT_EQ(back.types[1].refs.size(), 3u);
    const ResForkReference& r0 = back.types[1].refs[0];
    EXPECT_EQ(r0.id, -1);
    EXPECT_FALSE(r0.hasName);
    EXPECT_EQ(r0.attributes, resProtected | 0x80);
    EXPECT_EQ(r0.dataLength, 0u);
    EXPECT_EQ(back.types[1].refs[1].dataLength, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.types[1].refs[1].name + 1), 4),
              "list");
    EXPECT_TRUE(back.types[1].refs[2].hasName);
    EXPECT_EQ(back.types[1].refs[2].name[0], 0);
    EXPECT_EQ(back.types[0].refs[0].attributes, resPurgeable);
}

// A program's resource file holds thousands of entries: their lengths come in a few reads of
// the data area, not in a read each, and every one is still read right, however far apart.
TEST(ResourceFork, ThousandsOfEntriesAreMeasuredInAFewReads) {
    ResForkMap map;
    std::vector<std::string> data;
    for (OSType type : {FOUR_CHAR_CODE("STR "), FOUR_CHAR_CODE("PICT")}) {
        ResForkType t;
        t.type = type;
        for (SInt16 id = 0; id < 1000; ++id) {
            t.refs.push_back(ref(id));
            // Every 500th entry larger than the reader's window of the data.
            data.push_back(std::string(id % 500 == 7 ? 100000 + id : id % 13, char('a' + id % 26)));
        }
        map.types.push_back(t);
    }
    const Bytes file = build(map, data);
    int reads = 0;
    // Counts each call and passes it on. Only the callback reader can be measured this way, so
    // this test calls ResForkReadMap itself and uses parse at the end for the comparison.
    const ResForkReader counted = [&](UInt64 offset, UInt32 count, void* buffer) {
        ++reads;
        return readerOf(file)(offset, count, buffer);
    };
    ResForkHeader h;
    ResForkMap back;
    ASSERT_EQ(ResForkReadMap(counted, file.size(), h, back), noErr);
    ASSERT_EQ(back.types.size(), 2u);
    // Walks the data in the order it was built, across both types; the check after the loop
    // confirms that no entry was missed.
    size_t i = 0;
    for (const ResForkType& t : back.types)
        for (const ResForkReference& r : t.refs) EXPECT_EQ(r.dataLength, data[i++].size());
    EXPECT_EQ(i, data.size());
    // There are 2,000 entries, so one read for each would go far beyond this bound.
    EXPECT_LT(reads, 40);
    EXPECT_EQ(parse(file, nullptr, "thousands of entries"), noErr);
}

// Each case spoils one field of a valid two-type file; every one must be refused.
TEST(ResourceFork, HostileFilesAreRefused) {
    ResForkMap map = oneResource();
    ResForkType second;
    second.type = FOUR_CHAR_CODE("STR#");
    second.refs = {ref(1), ref(2, "b")};
    map.types.push_back(second);
    // The entries take 7 + 6 + 5 = 18 bytes, so the map starts at 274, the type list at 302 and
    // the references at 320. The first type has one 12-byte reference, which puts the second
    // type's at 332 and 344.
    const Bytes good = build(map, {"abc", "de", "f"});
    // The unspoilt file has to read well first; otherwise the refusals below would prove nothing
    // about the spoilt fields.
    ASSERT_EQ(parse(good), noErr);
    const UInt32 mapOffset = ReadBigEndian32(&good[4]);
    const UInt32 typeList = mapOffset + 28;
    // The type list is a 2-byte count and two 8-byte types, each with its name, its count at + 4
    // and its reference list offset at + 6.
    const UInt32 refs = typeList + 2 + 16;  // first reference list
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    // Offsets are built from the positions above. In a reference, the name offset is at + 2, the
    // attributes at + 4 and the 24-bit data offset at + 5. The overlap case copies bytes + 4 to +
    // 7 of the second type's first reference over its second, so both claim one data entry. The
    // data area case sets a length of 28 where 18 is right, which ends it 10 bytes inside the map.
    const Case cases[] = {
        {"cut inside the header", [](Bytes& f) { f.resize(100); }},
        {"cut inside the map", [](Bytes& f) { f.erase(f.end() - 3, f.end()); }},
        {"map of 27 bytes", [](Bytes& f) { WriteBigEndian32(&f[12], 27); }},
        {"map beyond the file", [](Bytes& f) { WriteBigEndian32(&f[12], 0xFFFFFFF0); }},
        {"map offset inside the header", [](Bytes& f) { WriteBigEndian32(&f[4], 8); }},
        {"data beyond the file", [](Bytes& f) { WriteBigEndian32(&f[8], 0x7FFFFFFF); }},
        {"data area over the map",
         [mapOffset](Bytes& f) { WriteBigEndian32(&f[8], mapOffset - 256 + 10); }},
        {"type list outside the map", [mapOffset](Bytes& f) { f[mapOffset + 25] = 200; }},
        {"negative type-list offset", [mapOffset](Bytes& f) { f[mapOffset + 24] = 0x80; }},
        {"oversized type count", [typeList](Bytes& f) { WriteBigEndian16(&f[typeList], 0x7FFF); }},
        {"negative type count", [typeList](Bytes& f) { WriteBigEndian16(&f[typeList], 0xFFF0); }},
        {"oversized resource count",
         [typeList](Bytes& f) { WriteBigEndian16(&f[typeList + 2 + 4], 0x7FFF); }},
        {"reference list outside the map",
         [typeList](Bytes& f) { WriteBigEndian16(&f[typeList + 2 + 6], 0x7000); }},
        {"reference list over the type list",
         [typeList](Bytes& f) { WriteBigEndian16(&f[typeList + 2 + 6], 2); }},
        {"two types sharing references",
         [typeList](Bytes& f) { std::memcpy(&f[typeList + 2 + 8 + 6], &f[typeList + 2 + 6], 2); }},
        {"the same type twice",
         [typeList](Bytes& f) { std::memcpy(&f[typeList + 2 + 8], &f[typeList + 2], 4); }},
        {"name outside the map", [refs](Bytes& f) { WriteBigEndian16(&f[refs + 2], 0x7000); }},
        {"name running past the map",
         [](Bytes& f) { f[f.size() - 2] = 200; }},  // the length byte of the last name
        {"data entry outside the data area", [refs](Bytes& f) { f[refs + 5] = 0x7F; }},
        {"data entry never written",
         [refs](Bytes& f) { f[refs + 5] = f[refs + 6] = f[refs + 7] = 0xFF; }},
        {"data length past the data area", [](Bytes& f) { WriteBigEndian32(&f[256], 0x10000); }},
        {"overlapping data entries",
         [refs](Bytes& f) { std::memcpy(&f[refs + 12 + 12 + 4], &f[refs + 12 + 4], 4); }},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that damage does not build up and each refusal belongs to
        // one change.
        Bytes bad = good;
        c.spoil(bad);
        ResForkMap m;
        EXPECT_EQ(parse(bad, &m, c.what), mapReadErr) << c.what;
    }
}

TEST(ResourceFork, AMapThatEndsAtItsTypeListHoldsNoTypes) {
    Bytes file = ResForkEmptyFile();
    // Removes the type count, so the map ends at its 28 fixed bytes, exactly where the type list
    // would begin. The length in the header and the name list offset are lowered to match; the
    // header copy inside the map keeps its old length, and the file must still be accepted.
    file.resize(file.size() - 2);
    WriteBigEndian32(&file[12], 28);
    file[256 + 27] = 28;
    ResForkMap m;
    EXPECT_EQ(parse(file, &m), noErr);
    EXPECT_TRUE(m.types.empty());
}

TEST(ResourceFork, ThePlanRefusesWhatTheLayoutCannotHold) {
    std::vector<UInt32> offsets;
    ResForkHeader h;
    // Reference lists past the signed 16-bit offsets: 2,728 references do not fit, 2,727 do.
    for (UInt32 n : {2727u, 2728u}) {
        ResForkMap many;
        many.types.resize(1);
        many.types[0].type = 'TEST';
        for (UInt32 i = 0; i < n; ++i) many.types[0].refs.push_back(ref(SInt16(i)));
        EXPECT_EQ(ResForkPlan(many, std::vector<UInt32>(n, 0), h, offsets),
                  n == 2727 ? OSErr(noErr) : OSErr(dskFulErr));
    }
    // Names whose offsets pass 32,767.
    ResForkMap named;
    named.types.resize(1);
    named.types[0].type = 'TEST';
    // The longest name a length byte allows, taking 256 bytes in the name list. The last of 130
    // would start at 129 * 256 = 33,024.
    std::string long255(255, 'n');
    for (int i = 0; i < 130; ++i) named.types[0].refs.push_back(ref(SInt16(i), long255.c_str()));
    EXPECT_EQ(ResForkPlan(named, std::vector<UInt32>(130, 0), h, offsets), dskFulErr);
    named.types[0].refs.resize(128);  // the last name starts at 127 * 256 = 32,512
    EXPECT_EQ(ResForkPlan(named, std::vector<UInt32>(128, 0), h, offsets), noErr);
    // Data entries must start within 24 bits.
    ResForkMap two;
    two.types.resize(1);
    two.types[0].type = 'TEST';
    two.types[0].refs = {ref(1), ref(2)};
    // The second entry starts after the first one's 4-byte length and its data: 0xFFFFFA + 4 =
    // 0xFFFFFE.
    EXPECT_EQ(ResForkPlan(two, {0xFFFFFA, 0}, h, offsets), noErr);
    EXPECT_EQ(offsets[1], 0xFFFFFEu);
    // One byte more would put the second entry at 0xFFFFFF, the value that marks an entry never
    // written in the damaged-file cases. In the last check the data area would need 4 + 0x10 + 4 +
    // 0xFFFFFFF0 = 0x100000008 bytes, more than a 32-bit length can express.
    EXPECT_EQ(ResForkPlan(two, {0xFFFFFB, 0}, h, offsets), dskFulErr);
    // A file past 4 GB cannot be described by the header.
    EXPECT_EQ(ResForkPlan(two, {0x10, 0xFFFFFFF0}, h, offsets), dskFulErr);
}

}  // namespace
