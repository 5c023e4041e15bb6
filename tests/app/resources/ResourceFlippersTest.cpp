#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/resources/ResourceFlippers.h"

#include "core/KVRandom.h"
#include "fileio/native/RiffCodec.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/EndianFlippers.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokeTokens.h"

namespace {
std::vector<UInt8> Bytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<UInt8> v(n);
    for (auto& b : v) b = UInt8(g());
    return v;
}
void Put16(std::vector<UInt8>& v, size_t at, UInt16 x) {
    v[at] = UInt8(x >> 8);
    v[at + 1] = UInt8(x);
}
UInt16 Native16(const std::vector<UInt8>& v, size_t at) {
    UInt16 x;
    std::memcpy(&x, v.data() + at, 2);
    return x;
}
}  // namespace

TEST(ResourceFlippers, TheTypeListIsInItsOrder) {
    EXPECT_EQ(app_res_type_count(), 107);
    EXPECT_EQ(gl_AppResType[0], OSType('nrct'));
    EXPECT_EQ(gl_AppResType[6], OSType('LMVP'));
    EXPECT_EQ(gl_AppResType[42], OSType('SESP'));
    EXPECT_EQ(gl_AppResType[50], OSType('SESP'));
    EXPECT_EQ(gl_AppResType[106], OSType('TJPG'));
    EXPECT_EQ(app_res_type_index('PLIB'), 104);
    EXPECT_EQ(app_res_type_index('STR#'), -1);
}

TEST(ResourceFlippers, EveryTypeComesBackUnchangedAtEverySize) {
    // Also short and odd sizes: no field is converted past the data's end (the sanitiser checks).
    for (int i = 0; i < app_res_type_count(); ++i) {
        for (size_t size : {1u, 2u, 3u, 7u, 14u, 33u, 34u, 100u, 527u, 2000u, 7000u}) {
            const std::vector<UInt8> original = Bytes(size, unsigned(i * 1000 + size));
            std::vector<UInt8> v = original;
            ByteSwapper(true, short(i), UInt32(size), v.data());
            ByteSwapper(false, short(i), UInt32(size), v.data());
            if (gl_AppResType[i] == OSType('GUID')) continue;  // keeps its file's own order
            EXPECT_EQ(v, original) << "type index " << i << " size " << size;
        }
    }
}

TEST(ResourceFlippers, FieldsAreConvertedWhereTheRecordsHaveThem) {
    // A picture too short for 16-bit pixels: only its rectangle.
    std::vector<UInt8> pic(8 + 4, 0);
    Put16(pic, 0, 0);
    Put16(pic, 2, 0);
    Put16(pic, 4, 2);
    Put16(pic, 6, 4);  // 8 pixels, 4 bytes follow
    pic[8] = 1;
    pic[9] = 2;
    flip_resource(true, 'L3PC', UInt32(pic.size()), pic.data());
    EXPECT_EQ(Native16(pic, 4), 2);
    EXPECT_EQ(pic[8], 1);
    EXPECT_EQ(pic[9], 2);

    std::vector<UInt8> ploc = Bytes(33, 1), same = ploc;
    flip_resource(true, 'PLOC', 33, ploc.data());
    EXPECT_EQ(ploc, same);

    // A saved palette layout is an interface state record: its bytes stay bytes and a section's
    // index is one 32-bit number.
    std::vector<UInt8> layout(34 + 492, 0);
    Put16(layout, 0, 7);
    Put16(layout, 2, 1);
    layout[34 + 6] = 1;                    // shown
    layout[34 + 7] = 0;                    // not shown before
    layout[34 + 18 + 3] = 12;              // the first section's index, big-endian 12
    flip_resource(true, 'PLYT', UInt32(layout.size()), layout.data());
    EXPECT_EQ(layout[34 + 6], 1);
    EXPECT_EQ(layout[34 + 7], 0);
    SInt32 index = 0;
    std::memcpy(&index, layout.data() + 34 + 18, 4);
    EXPECT_EQ(index, 12);

    // A drop-down list's settings: the 32-bit mode, then the list's rectangle.
    std::vector<UInt8> ddss(12, 0);
    ddss[3] = 2;
    Put16(ddss, 4, 4);
    Put16(ddss, 10, 179);
    flip_resource(true, 'DDSS', 12, ddss.data());
    SInt32 mode = 0;
    std::memcpy(&mode, ddss.data(), 4);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(Native16(ddss, 4), 4);
    EXPECT_EQ(Native16(ddss, 10), 179);

    // The Brush Creator's settings: of a 32-bit field only its first half turns, as stored
    // records have it; a palette arrangement kept under the same type stays as it is.
    std::vector<UInt8> blse(240, 0);
    blse[0] = 0;
    blse[1] = 1;  // the version's first half, big-endian 1
    Put16(blse, 12, 22);
    flip_resource(true, 'BLSE', 240, blse.data());
    EXPECT_EQ(Native16(blse, 0), 1);
    EXPECT_EQ(Native16(blse, 12), 22);
    std::vector<UInt8> arrangement = Bytes(34 + 492, 3), kept = arrangement;
    flip_resource(true, 'BLSE', UInt32(arrangement.size()), arrangement.data());
    EXPECT_EQ(arrangement, kept);

    // A stroke of five 28-byte points.
    std::vector<UInt8> strk(2 + 28 * 5, 0);
    Put16(strk, 0, 5);
    strk[2 + 28 * 4 + 24 + 3] = 9;  // the last point's seventh value, big-endian 9
    flip_resource(true, 'STRK', UInt32(strk.size()), strk.data());
    UInt32 last;
    std::memcpy(&last, strk.data() + 2 + 28 * 4 + 24, 4);
    EXPECT_EQ(last, 9u);
    EXPECT_EQ(Native16(strk, 0), 5);

    // The grid record's single bytes stay in place both ways.
    std::vector<UInt8> grid = Bytes(68, 7);
    const std::vector<UInt8> before = grid;
    flip_resource(true, 'GRST', 68, grid.data());
    for (size_t at : {36u, 37u, 46u, 47u, 48u, 62u}) EXPECT_EQ(grid[at], before[at]) << at;
    EXPECT_EQ(grid[0], before[3]);

    // The main preference record's colour wheel mode is not converted.
    std::vector<UInt8> prefs = Bytes(714, 3);
    const std::vector<UInt8> p0 = prefs;
    flip_resource(true, 'LMVP', 714, prefs.data());
    EXPECT_EQ(prefs[710], p0[710]);
    EXPECT_EQ(prefs[648], p0[649]);
    EXPECT_EQ(prefs[656], p0[659]);

    // An old-style paper takes the paper header's conversion; its pixels stay as stored.
    const std::vector<UInt8> stored = Bytes(30, 5);
    std::vector<UInt8> paper = stored, old_paper = stored;
    flip_resource(true, 'FSPG', 30, paper.data());
    flip_resource(true, 'FSFP', 30, old_paper.data());
    EXPECT_EQ(old_paper, paper);
    EXPECT_EQ(paper[2], stored[3]);
    EXPECT_EQ(std::vector<UInt8>(paper.begin() + 22, paper.end()),
              std::vector<UInt8>(stored.begin() + 22, stored.end()));
}

// Packed paths are turned field by field: the numbers come out native, a record's name keeps
// its characters in order, and a block cut inside a record converts back to its own bytes.
TEST(ResourceFlippers, PackedPathsTurnTheirNumbersAndKeepTheirNames) {
    std::vector<UInt8> block(60, 0);
    auto put32 = [&](size_t at, UInt32 v) {
        for (int i = 0; i < 4; ++i) block[at + size_t(i)] = UInt8(v >> (24 - 8 * i));
    };
    put32(0, 0x46534B54);  // 'FSKT'
    put32(4, 1);
    put32(8, 12);
    put32(12, 2);           // two stored points
    put32(16, 44);          // where they start
    put32(20, 0x40000000);  // named, no children
    put32(24, 3);           // grouplevel
    put32(28, 0xFFFF);      // opacity
    put32(32, 0x20000);     // feather
    put32(36, 0);           // no control points
    block[40] = 3;
    block[41] = 'a';
    block[42] = 'b';
    block[43] = 'c';
    put32(44, 0x10000);
    put32(48, 0x20000);
    put32(52, 0x30000);
    put32(56, 0x40000);
    const std::vector<UInt8> stored = block;
    flip_resource(true, 'FSKT', UInt32(block.size()), block.data());
    auto native32 = [&](size_t at) {
        UInt32 v;
        std::memcpy(&v, block.data() + at, 4);
        return v;
    };
    EXPECT_EQ(native32(0), 0x46534B54u);
    EXPECT_EQ(native32(16), 44u);
    EXPECT_EQ(native32(24), 3u);
    EXPECT_EQ(native32(56), 0x40000u);
    EXPECT_EQ(std::string(block.begin() + 40, block.begin() + 44), std::string("\x03" "abc"));
    flip_resource(false, 'FSKT', UInt32(block.size()), block.data());
    EXPECT_EQ(block, stored);

    // An older bare point array is all 32-bit numbers.
    std::vector<UInt8> points(stored.begin() + 44, stored.end());
    flip_resource(true, 'FSKT', UInt32(points.size()), points.data());
    UInt32 first;
    std::memcpy(&first, points.data(), 4);
    EXPECT_EQ(first, 0x10000u);

    // Cut inside its points, or pointing past itself: both ways give back the stored bytes.
    for (size_t size : {13u, 30u, 41u, 50u}) {
        std::vector<UInt8> cut(stored.begin(), stored.begin() + long(size));
        flip_resource(true, 'FSKT', UInt32(size), cut.data());
        flip_resource(false, 'FSKT', UInt32(size), cut.data());
        EXPECT_EQ(cut, std::vector<UInt8>(stored.begin(), stored.begin() + long(size))) << size;
    }
}

// The native file's resources go through the flippers the start-up installs: the program's own
// types are big-endian in the file and native again when read, other types as they were given.
TEST(ResourceFlippers, NativeFileResourcesOfOwnTypesAreBigEndianInTheFile) {
    InstallFlippers();
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    RIFF_IO_Block* b = ro_open(s, 0, 0, 0, 0, false, -1);
    ASSERT_NE(b, nullptr);
    ro_write_header(b);
    const UInt32 value = 0x01020304;
    ro_AddResource(b, &value, 4, 'LONG', 0, nullptr);
    ro_AddResource(b, &value, 4, 'WRAP', 0, nullptr);
    ro_EndResources(b);
    ro_close(b, true);
    const std::string file = s.str();
    EXPECT_EQ(file.substr(64 + 18, 4), std::string("\x01\x02\x03\x04", 4));
    UInt32 wrap;
    std::memcpy(&wrap, file.data() + 64 + 22 + 18, 4);
    EXPECT_EQ(wrap, value);
    RIFF_IO_Block* r = ri_open(s, 256, 0);
    ASSERT_NE(r, nullptr);
    Handle h = ri_GetResource(r, 'LONG', 0, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*reinterpret_cast<UInt32*>(*h), value);
    DisposeHandle(h);
    ri_close(r);
    CoreEndianRemoveAllFlippers();
}

// A stored stroke's count is taken in the file's order and always converted; its points are
// converted only when the size is that of the count in one layout, and only such a stroke is
// read. Every record converts back to its own bytes.
TEST(ResourceFlippers, AStrokeIsReadOnlyWhereItsFileCountFitsItsSize) {
    struct Case {
        const char* what;
        UInt16 count;  // in the file's order
        size_t size;
        bool converted;
    };
    const Case cases[] = {
        {"full points", 3, 2 + 32 * 3, true},
        {"old points", 3, 2 + 28 * 3, true},
        {"no points", 0, 2, true},
        {"a byte more", 3, 2 + 32 * 3 + 1, false},
        {"fewer points than the count", 4, 2 + 28 * 3, false},
        {"a negative count", 0xFFFD, 2 + 32 * 3, false},
        {"256 in the file, one point's size", 0x0100, 2 + 32, false},
        {"256 in the file, one old point's size", 0x0100, 2 + 28, false},
        {"a lone byte", 0, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<UInt8> strk = Bytes(c.size, 5);
        if (c.size >= 2) Put16(strk, 0, c.count);
        const std::vector<UInt8> file = strk;
        flip_resource(true, 'STRK', UInt32(strk.size()), strk.data());
        if (c.size >= 2) {
            EXPECT_EQ(UInt16(Native16(strk, 0)), c.count) << c.what;
        }
        if (c.size > 2) {
            EXPECT_EQ(strk[2], c.converted ? file[5] : file[2]) << c.what;  // the first value
            EXPECT_EQ(strk[c.size - 1], c.converted ? file[c.size - 4] : file[c.size - 1])
                << c.what;  // and the last
        }
        using namespace Vexlo::Lumivar::Tools;
        std::vector<BrushSavePnt> points(kSavedStrokeCapacity);
        short count = -1;
        EXPECT_EQ(read_stored_stroke(strk.data(), strk.size(), &count, points.data()), c.converted)
            << c.what;
        flip_resource(false, 'STRK', UInt32(strk.size()), strk.data());
        EXPECT_EQ(strk, file) << c.what;
    }
}

// Shortcut sets and the factory set turn each record's key code and leave its name; the
// current set's id is one 16-bit number; a trailing part shorter than a record stays bytes.
TEST(ResourceFlippers, ShortcutKeyRecordsTurnTheirKeyCodesOnly) {
    for (OSType type : {OSType('SCKT'), OSType('SCKD')}) {
        std::vector<UInt8> records(68 * 2 + 10, 0);
        std::memcpy(records.data(), "MenuFile|Save", 13);
        const UInt8 key[4] = {0x03, 0x00, 0x00, 0x7A};
        std::memcpy(records.data() + 64, key, 4);
        std::memcpy(records.data() + 68 + 64, key, 4);
        records[136] = 0x11;
        const std::vector<UInt8> stored = records;
        flip_resource(true, type, UInt32(records.size()), records.data());
        UInt32 native = 0;
        std::memcpy(&native, records.data() + 64, 4);
        EXPECT_EQ(native, 0x0300007Au);
        std::memcpy(&native, records.data() + 68 + 64, 4);
        EXPECT_EQ(native, 0x0300007Au);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(records.data())), "MenuFile|Save");
        EXPECT_EQ(records[136], 0x11);
        flip_resource(false, type, UInt32(records.size()), records.data());
        EXPECT_EQ(records, stored);
    }
    std::vector<UInt8> current = {0x00, 0x07};
    flip_resource(true, 'SCKS', 2, current.data());
    SInt16 id = 0;
    std::memcpy(&id, current.data(), 2);
    EXPECT_EQ(id, 7);
}
