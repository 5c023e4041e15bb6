#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "core/FixedMath.h"
#include "core/fonts/GlyphOutline.h"
#include "core/fonts/TypeManager.h"
#include "platform/core/MacMemory.h"
#include "platform/fonts/PlatformFonts.h"

namespace {

using Bytes = std::vector<UInt8>;

void Put16(Bytes& b, unsigned v) {
    b.push_back(UInt8(v >> 8));
    b.push_back(UInt8(v));
}
void Put32(Bytes& b, UInt32 v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// An sfnt file of the given tables, in tag order, each on a 4-byte boundary.
Bytes Sfnt(const std::map<std::string, Bytes>& tables) {
    Bytes out;
    Put32(out, 0x00010000);
    Put16(out, unsigned(tables.size()));
    Put16(out, 0), Put16(out, 0), Put16(out, 0);
    UInt32 offset = UInt32(12 + 16 * tables.size());
    Bytes data;
    for (const auto& [tag, bytes] : tables) {
        for (char c : tag) out.push_back(UInt8(c));
        Put32(out, 0);
        Put32(out, offset + UInt32(data.size()));
        Put32(out, UInt32(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
        while (data.size() % 4) data.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Handle ToHandle(const Bytes& b) {
    Handle h = NewHandle(Size(b.size()));
    if (!b.empty()) std::memcpy(*h, b.data(), b.size());
    return h;
}

// Units per em 1000; glyph 1 a 100 x 200 box at x 50, glyph 2 a composite of glyph 1 moved
// by (300, 10) and glyph 1 again, point-matched so its point 0 lands on point 1.
std::map<std::string, Bytes> SmallFont() {
    Bytes head(54, 0);
    head[18] = 1000 >> 8, head[19] = 1000 & 0xFF;
    head[51] = 1;  // long offsets
    Bytes hhea(36, 0);
    hhea[35] = 2;  // two full metrics; glyph 2 takes the last advance
    Bytes hmtx;
    Put16(hmtx, 500), Put16(hmtx, 0);
    Put16(hmtx, 600), Put16(hmtx, 40);
    Put16(hmtx, 30);  // side bearing of glyph 2
    Put16(hmtx, 0);   // and of glyph 3
    Bytes box;
    Put16(box, 1), Put16(box, 50), Put16(box, 0), Put16(box, 150), Put16(box, 200);
    Put16(box, 3);  // end point of the contour
    Put16(box, 0);  // no instructions
    // Flags: on curve; x as bytes (positive), y as bytes or the same.
    box.push_back(0x01 | 0x02 | 0x10 | 0x20);  // (50, 0): dx 50, y same
    box.push_back(0x01 | 0x02 | 0x10 | 0x20);  // (150, 0): dx 100
    box.push_back(0x01 | 0x10 | 0x04 | 0x20);  // (150, 200): x same, dy 200
    box.push_back(0x01 | 0x02 | 0x04 | 0x20);  // (50, 200): dx -100
    box.push_back(50), box.push_back(100), box.push_back(100);
    box.push_back(200);
    Bytes composite;
    Put16(composite, 0xFFFF), Put16(composite, 0), Put16(composite, 0), Put16(composite, 0),
        Put16(composite, 0);
    Put16(composite, 0x0002 | 0x0020 | 0x0008), Put16(composite, 1);  // offsets, more, scale
    composite.push_back(UInt8(SInt8(100))), composite.push_back(UInt8(SInt8(10)));
    Put16(composite, 0x2000);                       // scale 0.5
    Put16(composite, 0x0000), Put16(composite, 1);  // point numbers: 1 <- 0
    composite.push_back(1), composite.push_back(0);
    Bytes glyf(box);
    while (glyf.size() % 4) glyf.push_back(0);
    UInt32 compositeAt = UInt32(glyf.size());
    glyf.insert(glyf.end(), composite.begin(), composite.end());
    // Glyph 3: glyph 1 turned a quarter by a two-by-two transform.
    Bytes turned;
    Put16(turned, 0xFFFF), Put16(turned, 0), Put16(turned, 0), Put16(turned, 0), Put16(turned, 0);
    Put16(turned, 0x0002 | 0x0080), Put16(turned, 1);
    turned.push_back(0), turned.push_back(0);
    Put16(turned, 0), Put16(turned, 0x4000), Put16(turned, 0xC000), Put16(turned, 0);
    while (glyf.size() % 4) glyf.push_back(0);
    UInt32 turnedAt = UInt32(glyf.size());
    glyf.insert(glyf.end(), turned.begin(), turned.end());
    Bytes loca;
    Put32(loca, 0), Put32(loca, 0), Put32(loca, compositeAt), Put32(loca, turnedAt);
    Put32(loca, UInt32(glyf.size()));
    // cmap: a Macintosh Roman subtable of format 6 mapping 'A' (65) to glyph 1, 'B' to 2, 'C' to 3.
    // A second, of format 2, for script 1: single bytes 'A' and 'B' through subheader 0
    // (delta 3; 'B' has no glyph), and 0x8140, 0x8141 through subheader 1 (delta 1).
    Bytes cmap;
    Put16(cmap, 0), Put16(cmap, 2);
    Put16(cmap, 1), Put16(cmap, 0), Put32(cmap, 20);
    Put16(cmap, 1), Put16(cmap, 1), Put32(cmap, 20 + 16);
    Put16(cmap, 6), Put16(cmap, 16), Put16(cmap, 0), Put16(cmap, 65), Put16(cmap, 3);
    Put16(cmap, 1), Put16(cmap, 2), Put16(cmap, 3);
    Bytes two;
    Put16(two, 2), Put16(two, 542), Put16(two, 0);
    for (int high = 0; high < 256; ++high) Put16(two, high == 0x81 ? 8 : 0);
    Put16(two, 0x41), Put16(two, 2), Put16(two, 3), Put16(two, 10);  // at 518
    Put16(two, 0x40), Put16(two, 2), Put16(two, 1), Put16(two, 6);   // at 526
    Put16(two, 1), Put16(two, 0), Put16(two, 1), Put16(two, 5);      // glyphs from 534
    cmap.insert(cmap.end(), two.begin(), two.end());
    // name: two records, the family twice (Macintosh and Windows), "Small" in 5 bytes.
    Bytes name;
    Put16(name, 0), Put16(name, 2), Put16(name, 6 + 24);
    Put16(name, 1), Put16(name, 0), Put16(name, 0), Put16(name, 1), Put16(name, 5), Put16(name, 0);
    Put16(name, 3), Put16(name, 1), Put16(name, 0x409), Put16(name, 4), Put16(name, 5),
        Put16(name, 0);
    for (char c : std::string("Small")) name.push_back(UInt8(c));
    return {{"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca},
            {"glyf", glyf}, {"cmap", cmap}, {"name", name}};
}

struct Outline {
    GlyphOutline o;
    Outline() { InitGlyphOutline(&o); }
    ~Outline() { KillGlyphOutline(&o); }
    Fixed X(int i) const { return reinterpret_cast<Fixed*>(*o.x)[i]; }
    Fixed Y(int i) const { return reinterpret_cast<Fixed*>(*o.y)[i]; }
    SInt16 End(int i) const { return reinterpret_cast<SInt16*>(*o.endPoints)[i]; }
};

Fixed Em(double units) { return DoubleToFixed(units / 1000); }

TEST(Sfnt, TablesNamesAndCharacterMaps) {
    Handle h = ToHandle(Sfnt(SmallFont()));
    FontTableInfo info;
    EXPECT_EQ(GetSfntTableInfo(h, FOUR_CHAR_CODE("hmtx"), &info), 0);
    EXPECT_EQ(info.length, 12u);
    EXPECT_EQ(GetSfntTableInfo(h, FOUR_CHAR_CODE("post"), &info), -1);
    UInt32 len = 0;
    EXPECT_NE(GetSfntTablePtr(h, FOUR_CHAR_CODE("glyf"), &len), nullptr);
    long glyphLength = 0;
    EXPECT_EQ(GetSfntGlyphPtr(h, 0, &glyphLength), nullptr);  // an empty glyph
    EXPECT_NE(GetSfntGlyphPtr(h, 1, &glyphLength), nullptr);
    EXPECT_EQ(glyphLength, 24);
    EXPECT_EQ(GetSfntGlyphPtr(h, 9, &glyphLength), nullptr);  // past the location table

    char out[8] = {};
    short n = -1;
    EXPECT_EQ(GetIndexedFontName(h, true, 1, 1, 0, -1, 255, out, &n), kSfntNoErr);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(std::string(out, 5), "Small");
    // Fewer bytes wanted than the record holds: the length says what was copied.
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(GetIndexedFontName(h, true, 4, -1, -1, -1, 3, out, &n), kSfntNoErr);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(out), "Sma");
    EXPECT_EQ(GetIndexedFontName(h, true, 6, -1, -1, -1, 255, out, &n), kSfntNoRecord);
    EXPECT_EQ(n, 0);

    EXPECT_TRUE(GetPlatformCmap(h, true, 1, 0));
    EXPECT_TRUE(GetPlatformCmap(h, true, -1, -1));
    EXPECT_FALSE(GetPlatformCmap(h, true, 3, 1));
    UInt16 glyph = 9;
    EXPECT_EQ(GetGlyphIndex(h, 0, 'A', &glyph), kSfntNoErr);
    EXPECT_EQ(glyph, 1);  // the first code maps to the first entry
    EXPECT_EQ(GetGlyphIndex(h, 0, 'B', &glyph), kSfntNoErr);
    EXPECT_EQ(glyph, 2);
    EXPECT_EQ(GetGlyphIndex(h, 0, 'C', &glyph), kSfntNoErr);
    EXPECT_EQ(glyph, 3);
    EXPECT_EQ(GetGlyphIndex(h, 0, 'D', &glyph), kSfntNoErr);
    EXPECT_EQ(glyph, 0);
    EXPECT_EQ(GetGlyphIndex(h, 2, 'A', &glyph), kSfntNoMacCmap);
    struct Case {
        unsigned short character;
        short result;
        UInt16 glyph;
    } two[] = {
        {'A', kSfntNoErr, 4},    {'B', kSfntNoErr, 0},  // 0 means no glyph, whatever the delta
        {'C', kSfntNoErr, 0},    {0x8140, kSfntNoErr, 2}, {0x8141, kSfntNoErr, 6},
        {0x8142, kSfntNoErr, 0}, {0x81, kSfntNoGlyph, 0},  // a lead byte alone
    };
    for (const Case& c : two) {
        glyph = 99;
        EXPECT_EQ(GetGlyphIndex(h, 1, c.character, &glyph), c.result) << c.character;
        if (c.result == kSfntNoErr) {
            EXPECT_EQ(glyph, c.glyph) << c.character;
        }
    }
    DisposeHandle(h);
}

TEST(Sfnt, SimpleAndCompositeGlyphs) {
    Handle h = ToHandle(Sfnt(SmallFont()));
    Outline a;
    ASSERT_EQ(GetOutline(h, true, 0, 'A', &a.o), kSfntNoErr);
    ASSERT_EQ(a.o.contourCount, 1);
    ASSERT_EQ(a.o.pointCount, 4);
    EXPECT_EQ(a.o.advanceX, Em(600));
    EXPECT_EQ(a.o.leftSideBearing, 40);
    // x starts at x-min minus the side bearing (50 - 40); y points down.
    const double xs[] = {60, 160, 160, 60}, ys[] = {0, 0, -200, -200};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.X(i), Em(xs[i])) << i;
        EXPECT_EQ(a.Y(i), Em(ys[i])) << i;
    }
    EXPECT_EQ(reinterpret_cast<UInt8*>(*a.o.onCurve)[2], 1);

    Outline b;
    ASSERT_EQ(GetOutline(h, true, 0, 'B', &b.o), kSfntNoErr);
    ASSERT_EQ(b.o.contourCount, 2);
    ASSERT_EQ(b.o.pointCount, 8);
    EXPECT_EQ(b.End(0), 3);
    EXPECT_EQ(b.End(1), 7);
    EXPECT_EQ(b.o.advanceX, Em(600));  // past the full metrics: the last advance
    EXPECT_EQ(b.o.leftSideBearing, 30);
    // First: the box halved and moved by (100, 10); the composite's own shift is 0 - 30.
    EXPECT_EQ(b.X(0), Em(25 + 100 - 30));
    EXPECT_EQ(b.Y(0), Em(-10));
    EXPECT_EQ(b.X(2), Em(75 + 100 - 30));
    EXPECT_EQ(b.Y(2), Em(-(100 + 10)));
    // Second: the box whole, its point 0 on the first component's point 1.
    EXPECT_EQ(b.X(4), b.X(1));
    EXPECT_EQ(b.Y(4), b.Y(1));
    EXPECT_NEAR(b.X(5) - b.X(4), Em(100), 1);

    // x' = -y, y' = x: the box's (50, 0) goes to (0, 50), drawn with y down.
    Outline c;
    ASSERT_EQ(GetOutline(h, true, 0, 'C', &c.o), kSfntNoErr);
    ASSERT_EQ(c.o.pointCount, 4);
    EXPECT_EQ(c.X(0), 0);
    EXPECT_EQ(c.Y(0), Em(-50));
    EXPECT_EQ(c.X(2), Em(-200));
    EXPECT_EQ(c.Y(2), Em(-150));

    Outline simple;
    ASSERT_EQ(GetSimpleOutline(h, 2, &simple.o), kSfntNoErr);
    EXPECT_EQ(simple.o.pointCount, 0);  // composites are not decoded there

    MoveToGlyphOutline(&a.o, Em(1000), 0);
    EXPECT_EQ(a.X(0), Em(1060));
    EXPECT_EQ(a.o.originX, Em(1000));
    ScaleGlyphOutline(&a.o, 2 * 65536, 65536);
    EXPECT_EQ(a.o.advanceX, 2 * Em(600));
    DisposeHandle(h);
}

TEST(Sfnt, DamagedDataIsRefusedWithoutReadingPastIt) {
    Bytes good = Sfnt(SmallFont());
    // Every cut of the file, and every byte set to 0xFF in turn: no read leaves the data.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Handle h = ToHandle(Bytes(good.begin(), good.begin() + long(cut)));
        Outline o;
        char out[256];
        short n = 0;
        GetOutline(h, true, 0, 'B', &o.o);
        GetIndexedFontName(h, true, 1, -1, -1, -1, 255, out, &n);
        EXPECT_LE(n, 5);
        DisposeHandle(h);
    }
    for (size_t at = 0; at < good.size(); ++at) {
        Bytes bad = good;
        bad[at] = 0xFF;
        Handle h = ToHandle(bad);
        Outline o;
        char out[256];
        short n = 0;
        GetOutline(h, true, 0, 'A', &o.o);
        GetOutline(h, true, 0, 'B', &o.o);
        GetIndexedFontName(h, true, 4, -1, -1, -1, 255, out, &n);
        EXPECT_LE(n, 255);
        DisposeHandle(h);
    }
    // A name record that points past its table is refused, not copied.
    auto tables = SmallFont();
    tables["name"][6 + 10 + 1] = 200;  // the first record's offset
    Handle h = ToHandle(Sfnt(tables));
    char out[256];
    short n = 9;
    EXPECT_EQ(GetIndexedFontName(h, true, 1, 1, 0, -1, 255, out, &n), kSfntReadFailed);
    EXPECT_EQ(n, 0);
    DisposeHandle(h);
}

// End points are signed 16-bit numbers where they are kept: one above 32,767 is refused, not
// wrapped into a negative one.
TEST(Sfnt, EndPointsPastTheSignedRangeAreRefused) {
    auto tables = SmallFont();
    Bytes& glyf = tables["glyf"];
    Bytes& loca = tables["loca"];
    const UInt32 turnedAt = UInt32(loca[12]) << 24 | UInt32(loca[13]) << 16 | loca[14] << 8 | loca[15];
    auto glyph = [&](unsigned end) {
        Bytes big;
        Put16(big, 1), Put16(big, 0), Put16(big, 0), Put16(big, 0), Put16(big, 0);
        Put16(big, end);
        Put16(big, 0);  // no instructions
        // Every point on curve at the origin: no coordinate bytes, flags repeated 255 times.
        unsigned points = end + 1;
        for (; points >= 256; points -= 256) big.push_back(0x01 | 0x08 | 0x10 | 0x20), big.push_back(255);
        for (; points > 0; --points) big.push_back(0x01 | 0x10 | 0x20);
        glyf.resize(turnedAt);
        glyf.insert(glyf.end(), big.begin(), big.end());
        loca.resize(16);
        Put32(loca, UInt32(glyf.size()));
    };
    for (unsigned end : {0x7FFFu, 0x8000u, 0xFFFFu}) {
        glyph(end);
        Handle h = ToHandle(Sfnt(tables));
        Outline o;
        const short result = GetOutline(h, true, 0, 'C', &o.o);
        if (end <= 0x7FFF) {
            ASSERT_EQ(result, kSfntNoErr) << end;
            EXPECT_EQ(o.o.pointCount, SInt32(end) + 1);
            EXPECT_EQ(o.End(0), SInt16(end));
        } else {
            EXPECT_EQ(result, kSfntReadFailed) << end;
        }
        DisposeHandle(h);
    }
}

TEST(Sfnt, AnInstalledFontReadsWhole) {
    bool loaded = false;
    Handle h = GetNumberedSfntHandle(PlatformFamilyNumber("DejaVu Sans"), 0, loaded);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(loaded);
    char out[256];
    short n = 0;
    ASSERT_EQ(GetIndexedFontName(h, loaded, 1, -1, -1, -1, 255, out, &n), kSfntNoErr);
    EXPECT_EQ(std::string(out, size_t(n)), "DejaVu Sans");
    Outline l;
    UInt16 glyph = 0;
    if (GetGlyphIndex(h, 0, 'L', &glyph) == kSfntNoErr) {
        ASSERT_EQ(GetOutline(h, loaded, 0, 'L', &l.o), kSfntNoErr);
        ASSERT_EQ(l.o.pointCount, 6);
        EXPECT_EQ(l.X(0), DoubleToFixed(201 / 2048.0));
        EXPECT_EQ(l.Y(0), DoubleToFixed(-1493 / 2048.0));
    }
    DisposeHandle(h);
    EXPECT_EQ(GetNumberedSfntHandle(-3, 0, loaded), nullptr);
    EXPECT_FALSE(loaded);
}

TEST(TypeManager, NoDriverAndPathBlocksReplay) {
    EXPECT_FALSE(KVATMInit(10));
    EXPECT_FALSE(ATMOpen);
    EXPECT_FALSE(KVATMFontAvailable(1024, 0));

    Handle block = NewHandle(0);
    EXPECT_EQ(KVATMGetOutline('A', 0, 0, 12, block), -6);  // not open; the path still ends
    SetHandleSize(block, 0);
    ATMFixedPoint p0{0, 0}, p1{10 * 65536, 0}, c1{12 * 65536, 5 * 65536}, c2{12 * 65536, 8 * 65536},
        p2{10 * 65536, 10 * 65536};
    ASSERT_TRUE(Add_Move(block, &p0));
    ASSERT_TRUE(Add_Line(block, &p1));
    ASSERT_TRUE(Add_Curve(block, &c1, &c2, &p2));
    ASSERT_TRUE(Add_Close(block));  // not back at the start: a line closes it
    ASSERT_TRUE(Add_Move(block, &p1));
    ASSERT_TRUE(Add_Line(block, &p0));
    ASSERT_TRUE(Add_Line(block, &p1));
    ASSERT_TRUE(Add_Close(block));  // back at the start
    ASSERT_TRUE(Add_End(block));
    ASSERT_TRUE(Add_Line(block, &p2));  // after the end: never replayed
    OutlineLog log;
    EXPECT_EQ(ConvertATMPath(block, OutlineLog::Move, OutlineLog::Line, OutlineLog::Quad,
                             OutlineLog::Cubic, OutlineLog::Close, &log),
              0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"M0,0 t", "L10,0", "C10,-10", "L0,0", "Z",
                                                   "M10,0 t", "L0,0", "L10,0", "Z"}));
    // A block cut inside a record stops there.
    SetHandleSize(block, 6);
    OutlineLog cut;
    ConvertATMPath(block, OutlineLog::Move, OutlineLog::Line, OutlineLog::Quad, OutlineLog::Cubic,
                   OutlineLog::Close, &cut);
    EXPECT_TRUE(cut.calls.empty());
    DisposeHandle(block);
}

}  // namespace
