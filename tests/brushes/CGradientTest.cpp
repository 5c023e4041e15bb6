/*
 * Checks gradient lookups against colours worked out by hand, then the records that gradients are
 * stored in. The first tests need no file: they set colours or points on a CGradient and look
 * positions up. The record tests share a fixture that creates resource files in a temporary
 * folder; Save is compared with bytes built by Header, Be16 and Be32, and Open is fed both saved
 * records and hand-made ones planted by Put.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brushes/CGradient.h"
#include "core/files/FileTestSupport.h"
#include "core/resources/KVResourceFile.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/core/resources/KeepResourceFileRegistry.h"

namespace {

constexpr UInt32 kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// With the defaults a segment blends straight from its point to the next. A smooth of 1 asks for
// the cubic that uses the slopes at both ends, and a mix of 1 or 2 for a path through hue.
CGradientPoint Point(float position, UInt32 color, SInt32 smooth = 0, SInt32 mix = 0,
                     float slope = 1) {
    CGradientPoint p;
    p.position = position;
    p.color.Put(color);
    p.slope = slope;
    p.smooth = smooth;
    p.mix = mix;
    return p;
}

TEST(CGradientTest, ColorListAtEveryOrderGivesTheHandWorkedColours) {
    struct Case {
        SInt32 order;
        float x;
        UInt32 grey;  // of the black-to-white list
    } cases[] = {
        {0, 0.25f, 64},  {1, 0.25f, 128}, {1, 0.75f, 128}, {2, 0.3f, 153}, {2, 0.8f, 153},
        {3, 0.25f, 191}, {4, 0.1f, 204},  {5, 0.8f, 102},  {9, 0.25f, 64},
    };
    // The expected greys show the orders: 0 reads x as it is, 1 folds it there and back (0.25 and
    // 0.75 both reach 0.5), 2 runs twice (0.8 * 2 - 1 = 0.6, grey 153), and 3 to 5 are those three
    // reversed (0.25 becomes 0.75, grey 191). An order outside these, such as 9, acts as 0.
    for (const Case& c : cases) {
        CGradient g;
        g.SetOrder(c.order);
        EXPECT_EQ(g.InternalLookup(c.x).Get(), c.grey * 0x010101) << c.order << " at " << c.x;
        EXPECT_EQ(g.Lookup(c.x).Get(), c.grey * 0x010101) << c.order << " at " << c.x;
    }

    CGradient three;
    const CPixel colors[3] = {{kRed}, {kGreen}, {kBlue}};
    ASSERT_TRUE(three.SetColors(3, colors));
    EXPECT_EQ(three.Lookup(0.5f).Get(), kGreen);
    EXPECT_EQ(three.Lookup(1.0f).Get(), kBlue);
    EXPECT_EQ(three.Lookup(0.25f).Get(), 0x7F8000u);  // 255 - 128 red, 128 green
    EXPECT_EQ(three.Lookup(-0.5f).Get(), kRed);
    EXPECT_EQ(three.Lookup(2.0f).Get(), kBlue);
}

TEST(CGradientTest, PointRampSegmentsLinearCubicAndThroughHue) {
    CGradient g;
    const CGradientPoint linear[2] = {Point(0.2f, kRed), Point(1, kBlue)};
    ASSERT_TRUE(g.SetPoints(2, linear));
    // The first point lies at 0.2, so positions before it take its colour. At 0.6 the blend is
    // (0.6 - 0.2) / 0.8 = 0.5 of the way.
    EXPECT_EQ(g.Lookup(0.1f).Get(), kRed);
    EXPECT_EQ(g.Lookup(0.2f).Get(), kRed);
    EXPECT_EQ(g.InternalLookup(0.6f).Get(), 0x7F0080u);

    // Slopes of 1 at both ends reduce the cubic to a straight line; slopes of 0 ease in.
    const CGradientPoint even[2] = {Point(0.2f, kRed, 1, 0, 1), Point(1, kBlue, 0, 0, 1)};
    ASSERT_TRUE(g.SetPoints(2, even));
    EXPECT_EQ(g.InternalLookup(0.6f).Get(), 0x7F0080u);
    const CGradientPoint eased[2] = {Point(0, kRed, 1, 0, 0), Point(1, kBlue, 0, 0, 0)};
    ASSERT_TRUE(g.SetPoints(2, eased));
    // That makes t 0.15625, and 0.15625 * 255 rounds to 40: blue is 0x28 and red 255 - 40 = 0xD7.
    EXPECT_EQ(g.InternalLookup(0.25f).Get(), 0xD70028u);  // t = 3/16 - 2/64

    const CGradientPoint up[2] = {Point(0, kRed, 0, 1), Point(1, kGreen)};
    ASSERT_TRUE(g.SetPoints(2, up));
    EXPECT_EQ(g.InternalLookup(0.5f).Get(), 0xFFFF00u);
    const CGradientPoint down[2] = {Point(0, kRed, 0, 2), Point(1, kGreen)};
    ASSERT_TRUE(g.SetPoints(2, down));
    // Hue falls from red's 1/3 past 0 to green's 2/3 - 1 = -1/3, so the middle is hue 0, blue.
    // Rising from 1/3 to 2/3, as with a mix of 1, passes yellow at 1/2.
    EXPECT_EQ(g.InternalLookup(0.5f).Get(), kBlue);
    const CGradientPoint unknown[2] = {Point(0, kRed, 0, 7), Point(1, kGreen)};
    ASSERT_TRUE(g.SetPoints(2, unknown));
    EXPECT_EQ(g.InternalLookup(0.5f).Get(), 0u);

    // Points out of order or outside 0..1 are put in order within it.
    const CGradientPoint jumbled[3] = {Point(1.5f, kBlue), Point(0.5f, kGreen), Point(-1, kRed)};
    ASSERT_TRUE(g.SetPoints(3, jumbled));
    EXPECT_EQ(g.Points()[0].position, 0.0f);
    EXPECT_EQ(g.Points()[2].position, 1.0f);
    EXPECT_EQ(g.Lookup(0.5f).Get(), kGreen);
    EXPECT_EQ(g.Lookup(1.0f).Get(), kBlue);
}

TEST(CGradientTest, HueConversionsPlaceThePrimaries) {
    float hsl[3];
    const struct {
        UInt32 color;
        float hue;
    } primaries[] = {{kBlue, 0}, {kRed, 1.0f / 3}, {kGreen, 2.0f / 3}, {0xFFFF00, 0.5f}};
    for (const auto& p : primaries) {
        // Hue is a fraction of a circle that starts at blue. The third number is a lightness,
        // whatever the method's name says: a full primary gives 0.5, where the value of HSV would
        // be 1.
        CGradient::RGBToHSV(CPixel{p.color}, hsl);
        EXPECT_NEAR(hsl[0], p.hue, 1e-6) << std::hex << p.color;
        EXPECT_EQ(hsl[1], 1.0f);
        EXPECT_EQ(hsl[2], 0.5f);
        EXPECT_EQ(CGradient::HSVToRGB(hsl).Get(), p.color);
    }
    for (UInt32 c : {0x804020u, 0x20C0A0u, 0x7F7F7Fu, 0xFFFFFFu, 0x000000u, 0x5010F0u}) {
        // The top byte 0xAB must not come back, and greys, which have no hue, must survive the
        // trip as well.
        CGradient::RGBToHSV(CPixel{c | 0xAB000000}, hsl);
        EXPECT_EQ(CGradient::HSVToRGB(hsl).Get(), c) << std::hex << c;
    }
    // Blend keeps either end whole and drops the top byte between them.
    EXPECT_EQ(CGradient::Blend(CPixel{0x12FF0000}, CPixel{kBlue}, 0).Get(), 0x12FF0000u);
    EXPECT_EQ(CGradient::Blend(CPixel{0x12FF0000}, CPixel{0x340000FF}, 0.5f).Get(), 0x7F0080u);
}

class CGradientRecordTest : public ::testing::Test {
protected:
    void SetUp() override { TKVResourceFile::InitCurrentRessourceFile(); }
    void TearDown() override { TKVResourceFile::InitCurrentRessourceFile(); }

    std::unique_ptr<TKVResourceFile> Fresh(const char* name) {
        const std::string path = folder / name;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_EQ(TKVResourceFile::Create(FileAt(path), FOUR_CHAR_CODE("DED1"),
                                          FOUR_CHAR_CODE("rsrc"), false),
                  kKVNoErr);
        auto file = std::make_unique<TKVResourceFile>(FileAt(path), true, false);
        EXPECT_TRUE(file->IsValid());
        return file;
    }

    // The stored bytes of the named record.
    static std::string Bytes(TKVResourceFile& file, const char* name) {
        TKVResource* r = nullptr;
        if (file.GetNamedResource(kGradientResourceType, TKVString255(name), &r, true) || !r)
            return {};
        std::string s(static_cast<const char*>(r->GetData()), r->GetSize());
        r->ReleaseResource();
        return s;
    }

    // Stores raw bytes without going through CGradient::Save, which lets a test plant a record
    // whose count and length disagree.
    static void Put(TKVResourceFile& file, const char* name, const std::string& bytes) {
        auto* r =
            new TKVResource(nullptr, bytes.size(), file.UniqueResourceID(kGradientResourceType),
                            kGradientResourceType, TKVString255(name));
        std::memcpy(r->GetData(), bytes.data(), bytes.size());
        ASSERT_EQ(file.AddResource(r), kKVNoErr);
        r->ReleaseResource();
    }

    KeepResourceFileRegistry registry;
    TestTempFolder folder;
};

// High byte first, whatever the host's order. The masks let negative counts through: -1 becomes FF
// FF.
std::string Be16(int v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string Be32(long v) { return Be16(int(v >> 16 & 0xFFFF)) + Be16(int(v & 0xFFFF)); }
// Comes to 32 bytes: four 16-bit numbers, two 32-bit ones that read as 0 and 1 in 16.16 fixed
// point, and 16 zero bytes.
std::string Header(int kind, int count, int order) {
    return Be16(kind) + Be16(0) + Be16(count) + Be16(order) + Be32(0) + Be32(0x10000) +
           std::string(16, '\0');
}

TEST_F(CGradientRecordTest, RecordsAreWrittenByteForByteAndReadBack) {
    auto file = Fresh("ramps");
    CGradient plain;
    ASSERT_EQ(plain.Save(TKVString255("Plain"), file.get()), kKVNoErr);
    // A gradient given no colours of its own is stored as a bare header with a count of -1; opened
    // again below, it is the black-to-white list.
    EXPECT_EQ(Bytes(*file, "Plain"), Header(1, -1, 0));

    CGradient ramp;
    const CGradientPoint points[2] = {Point(0.25f, 0x00102030, 1, 1, 0.5f), Point(1, kBlue)};
    ASSERT_TRUE(ramp.SetPoints(2, points));
    ramp.SetOrder(3);
    ASSERT_EQ(ramp.Save(TKVString255("Points"), file.get()), kKVNoErr);
    // Positions and slopes go as 16.16 fixed point: 0.25 is 0x4000, 0.5 is 0x8000. Two points of
    // 16 bytes are followed by one segment of 8, since n points have n - 1 segments between them.
    const std::string expected = Header(3, 2, 3) + Be32(0) + Be32(0x4000) + Be32(0x00102030) +
                                 Be32(0x8000) + Be32(0) + Be32(0x10000) + Be32(kBlue) +
                                 Be32(0x10000) + Be16(0) + Be16(2) + Be32(0);
    EXPECT_EQ(Bytes(*file, "Points"), expected);

    // The colours of a list go as the pixels lie in memory.
    CGradient list;
    const CPixel colors[3] = {{kRed}, {0x01020304}, {kBlue}};
    ASSERT_TRUE(list.SetColors(3, colors));
    ASSERT_EQ(list.Save(TKVString255("List"), file.get()), kKVNoErr);
    std::string listBytes = Header(1, 3, 0);
    listBytes.append(reinterpret_cast<const char*>(colors), sizeof colors);
    EXPECT_EQ(Bytes(*file, "List"), listBytes);

    // Saving again under the name replaces the record.
    ASSERT_EQ(ramp.Save(TKVString255("List"), file.get()), kKVNoErr);
    EXPECT_EQ(file->CountResources(kGradientResourceType), 3);

    CGradient back;
    ASSERT_EQ(back.Open(TKVString255("List"), file.get()), kKVNoErr);
    EXPECT_EQ(back.Kind(), CGradient::kPointRamp);
    EXPECT_EQ(back.Order(), 3);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Points()[0].position, 0.25f);
    EXPECT_EQ(back.Points()[0].slope, 0.5f);
    EXPECT_EQ(back.Points()[0].smooth, 1);
    EXPECT_EQ(back.Points()[0].mix, 1);
    EXPECT_EQ(back.Points()[0].color.Get(), 0x00102030u);
    EXPECT_EQ(back.Points()[1].smooth, 0);
    EXPECT_TRUE(back.HasTable());
    EXPECT_EQ(back.Lookup(0.3f).Get(), ramp.Lookup(0.3f).Get());

    ASSERT_EQ(back.Open(TKVString255("Plain"), file.get()), kKVNoErr);
    EXPECT_EQ(back.Kind(), CGradient::kColorList);
    // White at 1 shows that the order was replaced too: the reversed order 3 held before would
    // give black here.
    EXPECT_EQ(back.Lookup(1).Get(), 0xFFFFFFu);
    EXPECT_EQ(back.Lookup(0).Get(), 0u);

    EXPECT_EQ(back.Open(TKVString255("Missing"), file.get()), KVErr(0x80010002u));
    // Counts a record cannot hold are refused and leave the ramp as it was.
    CGradient none;
    ASSERT_TRUE(none.SetPoints(1, points));
    EXPECT_FALSE(none.SetPoints(0, points));
    std::vector<CPixel> many(size_t(CGradient::kMaxCount) + 1, CPixel{kRed});
    EXPECT_FALSE(none.SetColors(SInt32(many.size()), many.data()));
    EXPECT_EQ(none.Kind(), CGradient::kPointRamp);
    EXPECT_EQ(none.Count(), 1);
}

TEST_F(CGradientRecordTest, RecordsFoundAlongTheChain) {
    // Opened first, so that a search starting at the newer file can go on to it; both stay open
    // until the test ends.
    auto older = Fresh("older");
    CGradient ramp;
    const CPixel colors[2] = {{kRed}, {kGreen}};
    ASSERT_TRUE(ramp.SetColors(2, colors));
    ASSERT_EQ(ramp.Save(TKVString255("Far"), older.get()), kKVNoErr);
    auto newer = Fresh("newer");
    CGradient back;
    ASSERT_EQ(back.Open(TKVString255("Far"), newer.get()), kKVNoErr);
    EXPECT_EQ(back.Lookup(1).Get(), kGreen);
    EXPECT_EQ(back.Open(TKVString255("Far"), nullptr), kKVNoErr);
}

TEST_F(CGradientRecordTest, RecordsThatDoNotFitTheirLengthAreRefused) {
    auto file = Fresh("bad");
    const std::string point = Be32(0) + Be32(0x8000) + Be32(kRed) + Be32(0x10000);
    const std::string segment = Be16(0) + Be16(1) + Be32(0);
    // Five colours need 20 bytes and only 8 follow.
    Put(*file, "Short", Header(1, 5, 0) + std::string(8, '\0'));
    Put(*file, "Empty", Header(1, 0, 0));
    Put(*file, "Negative", Header(3, -4, 0) + point);
    // Two points need an 8-byte segment after them, and none is there.
    Put(*file, "NoSegments", Header(3, 2, 0) + point + point);
    Put(*file, "Stub", std::string(20, '\0'));
    Put(*file, "Strange", Header(9, 2, 4));
    // Positions past 1 and out of order, as another writer may leave them.
    Put(*file, "Jumbled",
        Header(3, 3, 0) + Be32(0) + Be32(0x18000) + Be32(kBlue) + Be32(0) + Be32(0) + Be32(0x8000) +
            Be32(kGreen) + Be32(0) + Be32(0) + Be32(-5) + Be32(kRed) + Be32(0) + segment + segment);

    CGradient g;
    // An order that none of the refused records carries, so the checks below would notice a header
    // taken over before the refusal.
    g.SetOrder(2);
    for (const char* name : {"Short", "Empty", "Negative", "NoSegments", "Stub"}) {
        EXPECT_EQ(g.Open(TKVString255(name), file.get()), kKVErrEOF) << name;
        EXPECT_EQ(g.Kind(), CGradient::kColorList) << name;
        EXPECT_EQ(g.Count(), 2) << name;
        EXPECT_EQ(g.Order(), 2) << name;
    }
    EXPECT_EQ(g.Open(TKVString255("Strange"), file.get()), kKVNoErr);
    EXPECT_EQ(g.Count(), 2);
    ASSERT_EQ(g.Open(TKVString255("Jumbled"), file.get()), kKVNoErr);
    ASSERT_EQ(g.Count(), 3);
    // Position -5 is just below 0 (-5 / 65536) and becomes 0, while 0x18000 is 1.5 and becomes 1;
    // sorting then puts red first.
    EXPECT_EQ(g.Points()[0].color.Get(), kRed);
    EXPECT_EQ(g.Points()[0].position, 0.0f);
    EXPECT_EQ(g.Points()[2].position, 1.0f);
    EXPECT_EQ(g.Lookup(0.5f).Get(), kGreen);
}

}  // namespace
