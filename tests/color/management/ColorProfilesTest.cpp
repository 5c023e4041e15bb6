/*
 * Exercises colour profile handling from raw bytes up to converted pixels. Profiles are generated
 * in memory, then either written into a folder that a CMSManager scans or handed straight to
 * ICMProfile::init. The folder tests check which profiles are listed, under which path and name,
 * and the byte tests damage one valid profile in known places and compare the refusal text. Open
 * profiles then feed ICMTransform::buildConvertTransform, whose result CMSManager applies to
 * 32-bit pixels; the outcome is compared with lcms run directly on the same handles. A transform
 * has to be built successfully before it can be applied.
 */
#include "color/management/ColorProfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/KVCharacters.h"
#include "tests/color/management/ProfileFiles.h"

namespace {

namespace fs = std::filesystem;
namespace pf = profile_files;

std::wstring w(const fs::path& p) { return utf8_to_w(p.string()); }

// A folder of lcms-made profiles: RGB, grey, Lab, CMYK, an unnamed one, two same-named pairs
// (the newer found first; then a tie) and damaged files in a folder of their own.
class ProfileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME must be set when the tests run. Whatever its profiles folder holds is deleted, so
        // each test starts from just the files written below.
        root = fs::path(std::getenv("HOME")) / "profiles";
        fs::remove_all(root);
        // bytes_of closes the handle that the generator returns, so the fixture holds no open
        // profile.
        pf::write(root / "rgb.icc", pf::bytes_of(pf::rgb("Test RGB")));
        pf::write(root / "grey.icc", pf::bytes_of(pf::grey("Test Grey")));
        pf::write(root / "lab.icc", pf::bytes_of(pf::lab("Test Lab")));
        pf::write(root / "deeper" / "cmyk.icc", pf::bytes_of(pf::cmyk("Test CMYK")));
        // An empty description makes the generator remove the description tag. This file is absent
        // from all the lists expected below.
        pf::write(root / "unnamed.icc", pf::bytes_of(pf::rgb("")));
        // Read as bytes with host-order words, December would beat January of a later year.
        const pf::Date newer{2024, 1, 5, 0, 0, 0}, older{2023, 12, 5, 0, 0, 0};
        // The header stores the date big-endian: year and month are 07 E8 00 01 for the newer and
        // 07 E7 00 0C for the older. Taken as little-endian words they become 0x0100E807 and
        // 0x0C00E707, and the older would win.
        pf::write(root / "a" / "twin.icc", pf::bytes_of(pf::rgb("Twin"), &newer));
        pf::write(root / "b" / "twin.icc", pf::bytes_of(pf::rgb("Twin"), &older));
        // Equal dates give no newer file; the lists below expect the one in d to stand for the
        // pair.
        pf::write(root / "c" / "tie.icc", pf::bytes_of(pf::rgb("Tie"), &older));
        pf::write(root / "d" / "tie.icc", pf::bytes_of(pf::rgb("Tie"), &older));
    }
    fs::path root;
};

// Flattens the map into a vector, so that a comparison covers the order of the entries as well as
// their content.
std::vector<std::pair<std::wstring, std::wstring>> listed(const ProfileMap& map) {
    return {map.entries().begin(), map.entries().end()};
}

TEST_F(ProfileFolder, MapsListEachProfileByPathWithNonRGBAmongCMYKAndDevicesAmongProofing) {
    const CMSManager m({w(root)});
    using L = std::vector<std::pair<std::wstring, std::wstring>>;
    // Each pair of same-named profiles appears once: twin by its newer file in a, tie by the one
    // in d.
    EXPECT_EQ(listed(m.getRGBProfiles()),
              (L{{w(root / "a" / "twin.icc"), L"Twin"}, {w(root / "d" / "tie.icc"), L"Tie"},
                 {w(root / "rgb.icc"), L"Test RGB"}}));
    EXPECT_EQ(listed(m.getCMYKProfiles()),
              (L{{w(root / "deeper" / "cmyk.icc"), L"Test CMYK"},
                 {w(root / "grey.icc"), L"Test Grey"}, {w(root / "lab.icc"), L"Test Lab"}}));
    // Display (the RGB and grey ones) and output (CMYK) profiles; the Lab one is abstract.
    EXPECT_EQ(listed(m.getProofingProfiles()),
              (L{{w(root / "a" / "twin.icc"), L"Twin"}, {w(root / "d" / "tie.icc"), L"Tie"},
                 {w(root / "deeper" / "cmyk.icc"), L"Test CMYK"},
                 {w(root / "grey.icc"), L"Test Grey"}, {w(root / "rgb.icc"), L"Test RGB"}}));
    // Lookup runs the other way from the entries, from name to path, and an unknown name gives an
    // empty string rather than an error.
    EXPECT_EQ(m.getRGBProfiles().lookup(L"Test RGB"), w(root / "rgb.icc"));
    EXPECT_EQ(m.getRGBProfiles().lookup(L"Nothing"), L"");
    EXPECT_EQ(m.getCMS().size(), 1u);
    EXPECT_EQ(m.getCMS().begin()->first, kAppleCMM);
}

TEST_F(ProfileFolder, AProfileWithoutNameIsRefusedFromAFileAndAcceptedFromMemory) {
    ICMProfile p;
    EXPECT_FALSE(p.init(w(root / "unnamed.icc")));
    EXPECT_FALSE(p.isOpen());
    EXPECT_EQ(p.error(), "the profile has no name");
    const std::vector<unsigned char> bytes = pf::bytes_of(pf::rgb(""));
    // The same object is used again after its refusal, so a failed init must leave it fit for
    // another one.
    ASSERT_TRUE(p.init(bytes.data(), bytes.size()));
    EXPECT_TRUE(p.getName().empty());
    EXPECT_TRUE(p.getPath().empty());
    EXPECT_TRUE(p.isRGB());
}

TEST_F(ProfileFolder, AFolderOfDamagedFilesListsNothing) {
    const fs::path bad = root / "damaged";
    std::vector<unsigned char> good = pf::bytes_of(pf::rgb("Damaged"));
    // 200 bytes still hold the whole 128-byte header, but the size stated in it is now larger than
    // the file.
    pf::write(bad / "truncated.icc", std::vector<unsigned char>(good.begin(), good.begin() + 200));
    // Long enough for a header, yet without the profile signature at byte 36.
    pf::write(bad / "text.icc", std::vector<unsigned char>(300, 'x'));
    pf::write(bad / "empty.icc", {});
    std::vector<unsigned char> far = good;  // the first tag's offset beyond the end
    // The tag count sits at 128 and the 12-byte entries start at 132: signature, offset, size.
    // This sets the high byte of the first offset, moving it past 0x7F000000.
    far[132 + 4] = 0x7F;
    pf::write(bad / "far-tag.icc", far);
    std::vector<unsigned char> many = good;  // a tag count the file cannot hold
    // The high byte of the count: at least 0x10000000 entries of 12 bytes, about 3 GB of table.
    many[128] = 0x10;
    pf::write(bad / "many-tags.icc", many);
    // Scans the damaged folder alone, as the good profiles beside it would fill the lists.
    const CMSManager m({w(bad)});
    EXPECT_TRUE(m.getRGBProfiles().empty());
    EXPECT_TRUE(m.getCMYKProfiles().empty());
    EXPECT_TRUE(m.getProofingProfiles().empty());
}

TEST(ProfileBytes, HostileHeadersAndTagTablesAreRefusedWithTheirReason) {
    const std::vector<unsigned char> good = pf::bytes_of(pf::rgb("Good"));
    // The untouched bytes must pass first; otherwise a refusal below could not be put down to the
    // changed byte.
    ASSERT_EQ(check_profile_bytes(good.data(), good.size()), "");
    // One damage each: the byte at offset "at" becomes "value", and a non-zero "keep" first cuts
    // the data to that length. The 100-byte case also contradicts its stated size, so it fixes
    // that shortness is reported first.
    struct Case {
        size_t at;
        unsigned char value;
        size_t keep;
        const char* reason;
    } cases[] = {
        {0, 0, 100, "the file is too short to be a colour profile"},
        {36, 'X', 0, "the file is not a colour profile"},
        {0, 0x7F, 0, "the profile's stated size does not match the file"},
        {128, 0xFF, 0, "the profile's tag table runs past its end"},
        {132 + 4, 0xFF, 0, "a tag of the profile lies outside it"},
        {132 + 8, 0xFF, 0, "a tag of the profile lies outside it"},
        {132 + 7, 0, 0, "a tag of the profile lies outside it"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        if (c.keep) bytes.resize(c.keep);
        // This case ignores its value and zeroes all four offset bytes. An offset of 0 is within
        // the file but points into the header, which must be refused too.
        if (c.at == 132 + 7) std::fill(bytes.begin() + 132 + 4, bytes.begin() + 132 + 8, 0);
        else if (c.at < bytes.size()) bytes[c.at] = c.value;
        if (c.at == 0 && !c.keep) bytes[0] = c.value;
        EXPECT_EQ(check_profile_bytes(bytes.data(), bytes.size()), c.reason) << c.at;
        // Loading from memory has to report the same reason as the bare check.
        ICMProfile p;
        EXPECT_FALSE(p.init(bytes.data(), bytes.size())) << c.at;
        EXPECT_EQ(p.error(), c.reason);
    }
}

TEST(Profiles, ACopySharesTheOpenProfileAndOutlivesTheOriginalsClosing) {
    const std::vector<unsigned char> bytes = pf::bytes_of(pf::rgb("Shared"));
    auto* original = createICMProfile();
    ASSERT_TRUE(original->init(bytes.data(), bytes.size()));
    ICMProfile copy;
    copy = *original;
    EXPECT_EQ(copy.getHandle(), original->getHandle());
    original->close();
    // The object came from createICMProfile and is given up through release; the pointer must not
    // be used after this.
    original->release();
    EXPECT_TRUE(copy.isRGB());
    EXPECT_EQ(copy.getName(), L"Shared");
    ICMTransform t;
    // Name and kind could be mere copied values, but building a transform needs the shared handle
    // itself to be still open.
    EXPECT_TRUE(t.buildConvertTransform(copy, copy, kAppleCMM, 0));
    EXPECT_EQ(t.getColorEngine(), kAppleCMM);
}

TEST(Profiles, DumpAnswersTheSizeCopiesOnlyIntoABufferThatHoldsItAndReadsBack) {
    const std::vector<unsigned char> bytes = pf::bytes_of(pf::cmyk("Dumped"));
    ICMProfile p;
    EXPECT_EQ(p.dumpToBuffer(nullptr, 0), 0u);  // closed
    ASSERT_TRUE(p.init(bytes.data(), bytes.size()));
    const uint32_t size = p.dumpToBuffer(nullptr, 0);
    ASSERT_GT(size, 128u);
    // The 0xAB filling shows whether anything was written: a profile starts with the high byte of
    // its size, which is 0 for one this small.
    std::vector<unsigned char> out(size, 0xAB);
    // One byte short, the call still answers the full size, so the return value alone does not
    // tell a caller that the copy took place.
    EXPECT_EQ(p.dumpToBuffer(out.data(), size - 1), size);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(p.dumpToBuffer(out.data(), size), size);
    ICMProfile again;
    ASSERT_TRUE(again.init(out.data(), out.size()));
    EXPECT_EQ(again.getName(), L"Dumped");
    EXPECT_TRUE(again.isCMYK());
    EXPECT_TRUE(again.isProofingCapable());
}

// The engine's own transform of the same profiles, on alpha-first bytes: what the byte-reversed
// form of the pixels gives.
std::vector<uint32_t> reversed_form(const ICMProfile& from, const ICMProfile& to, bool cmyk,
                                    std::vector<uint32_t> pixels) {
    // A pixel word 0xAARRGGBB lies in little-endian memory as B, G, R, A. Swapping puts A first,
    // as TYPE_ARGB_8 expects: 0x11223344 becomes the bytes 11 22 33 44.
    for (uint32_t& p : pixels) p = __builtin_bswap32(p);
    // The profile handles are borrowed and stay open; only the transform is deleted. Without
    // cmsFLAGS_COPY_ALPHA lcms would leave the alpha bytes of the output at their initial 0.
    cmsHTRANSFORM t = cmsCreateTransform(static_cast<cmsHPROFILE>(from.getHandle()),
                                         cmyk ? TYPE_CMYK_8 : TYPE_ARGB_8,
                                         static_cast<cmsHPROFILE>(to.getHandle()), TYPE_ARGB_8,
                                         INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    std::vector<uint32_t> out(pixels.size());
    cmsDoTransform(t, pixels.data(), out.data(), cmsUInt32Number(pixels.size()));
    cmsDeleteTransform(t);
    for (uint32_t& p : out) p = __builtin_bswap32(p);
    return out;
}

TEST(Transforms, RectanglesConvertInPlaceAsTheReversedFormDoesAlphaKept) {
    // The gammas 1.0 and 2.4 lie far apart, so that the conversion visibly changes the pixels.
    const std::vector<unsigned char> a = pf::bytes_of(pf::rgb("Wide", 1.0)),
                                     b = pf::bytes_of(pf::rgb("Narrow", 2.4)),
                                     c = pf::bytes_of(pf::cmyk("Ink"));
    ICMProfile from, to, ink;
    ASSERT_TRUE(from.init(a.data(), a.size()) && to.init(b.data(), b.size()) &&
                ink.init(c.data(), c.size()));
    std::vector<uint32_t> pixels;
    // Fifteen pixels, each with its own alpha from 0x00 to 0xEE, so a misplaced or lost alpha
    // shows. For i = 2 the pixel is 0x22143658.
    for (uint32_t i = 0; i < 5 * 3; ++i) pixels.push_back((i * 0x11u) << 24 | (i * 0x0A1B2Cu & 0xFFFFFF));
    ICMTransform t;
    ASSERT_TRUE(t.buildConvertTransform(from, to, kAdobeCMM, 0));
    EXPECT_EQ(t.getColorEngine(), kAdobeCMM);
    std::vector<uint32_t> done = pixels;
    // The row length is in bytes, 5 pixels of 4, followed by the number of rows.
    ASSERT_TRUE(CMSManager::ApplyTransform(t, done.data(), 5 * 4, 3));
    EXPECT_EQ(done, reversed_form(from, to, false, pixels));
    EXPECT_NE(done, pixels);
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(done[i] >> 24, pixels[i] >> 24);

    ICMTransform k;
    ASSERT_TRUE(k.buildConvertTransform(ink, to, kAppleCMM, 1));
    std::vector<uint32_t> rgb(pixels.size(), 0);
    ASSERT_TRUE(CMSManager::ConvertToRGB(k, pixels.data(), true, rgb.data(), 5 * 4, 3));
    // The starting values matter only for the size: lcms writes the three colours, and the
    // leftover fourth byte is masked out of the comparison.
    std::vector<uint32_t> expected = pixels;
    {
        std::vector<uint32_t> swapped = pixels;
        for (uint32_t& p : swapped) p = __builtin_bswap32(p);
        // Intent 1 must match the one given to buildConvertTransform above, or the two results
        // would differ for that reason alone.
        cmsHTRANSFORM e = cmsCreateTransform(static_cast<cmsHPROFILE>(ink.getHandle()), TYPE_CMYK_8,
                                             static_cast<cmsHPROFILE>(to.getHandle()), TYPE_ARGB_8,
                                             1, cmsFLAGS_COPY_ALPHA);
        cmsDoTransform(e, swapped.data(), expected.data(), cmsUInt32Number(pixels.size()));
        cmsDeleteTransform(e);
        for (uint32_t& p : expected) p = __builtin_bswap32(p);
    }
    // CMYK has no alpha: the destination's own bytes stay where the source has none.
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(rgb[i] & 0xFFFFFF, expected[i] & 0xFFFFFF) << i;
}

TEST(Transforms, WithoutABuiltTransformOrWithNoRowsNoPixelIsTouched) {
    std::vector<uint32_t> pixels{0x11223344, 0x55667788};
    const std::vector<uint32_t> before = pixels;
    ICMTransform none;
    EXPECT_FALSE(CMSManager::ApplyTransform(none, pixels.data(), 8, 1));
    ICMProfile closed;
    EXPECT_FALSE(none.buildConvertTransform(closed, closed, kAppleCMM, 0));
    EXPECT_FALSE(CMSManager::ApplyTransform(none, pixels.data(), 8, 1));
    const std::vector<unsigned char> a = pf::bytes_of(pf::rgb("A")), g = pf::bytes_of(pf::grey("G"));
    ICMProfile rgb, grey;
    ASSERT_TRUE(rgb.init(a.data(), a.size()) && grey.init(g.data(), g.size()));
    EXPECT_FALSE(none.buildConvertTransform(rgb, grey, kAppleCMM, 0));  // not onto 32-bit RGB
    EXPECT_FALSE(none.buildConvertTransform(rgb, rgb, kAppleCMM, 7));   // no such intent
    ICMTransform t;
    ASSERT_TRUE(t.buildConvertTransform(rgb, rgb, kAppleCMM, 0));
    // No rows count as success, unlike a transform that was not built, which answers false.
    EXPECT_TRUE(CMSManager::ApplyTransform(t, pixels.data(), 8, 0));
    EXPECT_EQ(pixels, before);
    // A failed build again leaves no transform behind (the earlier one is let go, not leaked).
    EXPECT_FALSE(t.buildConvertTransform(rgb, closed, kAppleCMM, 0));
    // Had the earlier transform survived the failed build, this call would succeed with profiles
    // the caller no longer asked for.
    EXPECT_FALSE(CMSManager::ApplyTransform(t, pixels.data(), 8, 1));
    EXPECT_EQ(pixels, before);
}

}  // namespace
