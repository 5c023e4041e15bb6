// PNG files: pictures of every colour type and depth opened with the pixels ImageMagick reads
// from them, a transparent one into a layer over a hidden background; our own files passing
// pngcheck and read by ImageMagick and Pillow with their pixels, density and profile; damaged
// or cut files refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FormatFixture.h"
#include "color/management/CMDocument.h"
#include "document/layers/CruiserIterator.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/formats/PNGFiles.h"

namespace {

class PNGFiles : public FormatTest {
protected:
    void SetUp() override {
        FormatTest::SetUp();
        DocumentServices s = document_services();
        s.create_cm_document = [] { return new CMDocument; };
        s.destroy_cm_document = [](CMDocument* cm) { delete cm; };
        install_document_services(&s);
    }
    canvas* Open(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Keep(open_PNG(in, TKVStringUTF8(path.c_str()), false, false, false, true));
    }
    std::string Made(const std::string& kind, int cut = -1) {
        const std::string path = At(kind + ".png");
        const std::string out = Python("png_files.py", "write " + kind + " " + path +
                                                           (cut >= 0 ? " " + std::to_string(cut) : ""));
        EXPECT_EQ(out, "");
        return path;
    }
    // The file opened as a layer over a hidden background and saved in its place with alpha.
    ::testing::AssertionResult OpenedAndSavedWithAlpha(const std::string& path) {
        canvas* doc = Open(path);
        if (!doc) return ::testing::AssertionFailure() << path << " did not open";
        if (!doc->IsHidden()) return ::testing::AssertionFailure() << "no hidden background";
        if (create_PNG(doc, true, false)) return ::testing::AssertionFailure() << "not saved";
        return ::testing::AssertionSuccess();
    }
    static layer* FirstLayer(canvas* doc) {
        CruiserIterator it(&doc->children, false, true);
        while (cruiser* c = it.next_item())
            if (c->kind == kCruiserPicture) return static_cast<layer*>(c);
        return nullptr;
    }
    // RRGGBBAA of what the document shows: its layer's pixels (alpha from the fourth byte) over
    // a hidden background, else its own, opaque.
    static std::string Shown(canvas* doc) {
        layer* l = doc->IsHidden() ? FirstLayer(doc) : nullptr;
        std::vector<UInt32> px(size_t(doc->width) * size_t(doc->height));
        for (short y = 0; y < doc->height; ++y)
            RIP_pb_get(l ? l->pd : doc->pd, short(y + (l ? l->data_top : 0)),
                       l ? l->data_left : 0, doc->width, px.data() + size_t(y) * doc->width);
        std::vector<UInt8> alpha(px.size());
        for (size_t i = 0; i < px.size(); ++i) alpha[i] = l ? UInt8(255 - (px[i] >> 24)) : 255;
        return Listing(doc->width, doc->height, px, alpha.data());
    }
    // ImageMagick's listing made comparable: colours where nothing shows are not compared.
    static std::string Comparable(const std::string& listing, bool blend_over_white,
                                  bool opaque) {
        std::istringstream in(listing);
        std::string line, out;
        std::getline(in, line);
        out = line + "\n";
        while (std::getline(in, line)) {
            for (size_t i = 0; i + 8 <= line.size(); i += 8) {
                unsigned r, g, b, a;
                std::sscanf(line.substr(i, 8).c_str(), "%2x%2x%2x%2x", &r, &g, &b, &a);
                if (blend_over_white) {
                    for (unsigned* c : {&r, &g, &b}) {
                        const unsigned t = (*c * a + 255 * (255 - a) + 128) & 0xFFFF;
                        *c = (t + (t >> 8)) >> 8;
                    }
                    a = 255;
                }
                if (opaque) a = 255;
                if (a == 0) r = g = b = 0;
                char hex[16];
                std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", r, g, b, a);
                out += hex;
            }
            out += "\n";
        }
        return out;
    }
    static std::string Masked(const std::string& listing) { return Comparable(listing, false, false); }
};

TEST_F(PNGFiles, EveryColourTypeAndDepthOpensWithThePixelsImageMagickReads) {
    struct Case {
        const char* kind;
        bool layered, blend = false, opaque = false;
    };
    const Case cases[] = {
        {"grey-1", false}, {"grey-2", false}, {"grey-4", false}, {"grey-8", false},
        {"grey-16", false}, {"greytrns-8", true}, {"greytrns-16", true},
        {"greyalpha-8", true}, {"greyalpha-16", true}, {"palette-1", false},
        {"palette-2", false}, {"palette-4", false}, {"palette-8", false},
        {"palettetrns-2", false, true}, {"palettetrns-8", false, true}, {"rgb-8", false},
        {"rgb-16", false}, {"rgbtrns-8", false, false, true}, {"rgba-8", true},
        {"rgba-16", true},
        // Alpha that covers everywhere shows nothing a layer would: these open flat.
        {"rgbaopaque-8", false}, {"rgbaopaque-16", false}, {"greyalphaopaque-8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = Made(c.kind);
        canvas* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->IsHidden(), c.layered);
        EXPECT_EQ(FirstLayer(doc) != nullptr, c.layered);
        EXPECT_EQ(Masked(Shown(doc)),
                  Comparable(Tool("read magick " + path + " alpha"), c.blend, c.opaque));
        // 5906 pixels a metre.
        EXPECT_NEAR(doc->resolution, 150.01, 0.01);
    }
    // Interlaced, as ImageMagick rewrites them.
    const std::pair<const char*, const char*> interlaced[] = {
        {"rgba-8", "PNG32:"}, {"palette-4", "PNG8:"}, {"grey-2", "PNG:"}};
    for (const auto& [kind, form] : interlaced) {
        SCOPED_TRACE(std::string("interlaced ") + kind);
        const std::string path = At(std::string("interlaced-") + kind + ".png");
        Run("/usr/bin/convert " + Made(kind) + " -interlace PNG " + form + path);
        ASSERT_NE(Run("/usr/bin/pngcheck -v " + path).find("interlaced"), std::string::npos);
        // No colours given a transparency of their own: those are blended, not layered.
        ASSERT_EQ(Run("/usr/bin/pngcheck -v " + path).find("tRNS"), std::string::npos);
        canvas* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Masked(Shown(doc)), Masked(Tool("read magick " + path + " alpha")));
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(PNGFiles, SamplesOfFewBitsAreScaledToTheFullRange) {
    const UInt8 four[] = {0xF1};
    EXPECT_EQ(getColor(four, 0, 4, true), 255);
    EXPECT_EQ(getColor(four, 1, 4, true), 17);
    EXPECT_EQ(getColor(four, 1, 4, false), 1);
    const UInt8 two[] = {0b01101100};
    EXPECT_EQ(getColor(two, 1, 2, false), 2);
    EXPECT_EQ(getColor(two, 2, 2, true), 255);
    EXPECT_EQ(getColor(two, 0, 0, true), 0);
    EXPECT_EQ(getColor(two, 0, 16, true), 0);
}

TEST_F(PNGFiles, OurFilesPassPngcheckAndOtherReadersTakeTheirPixelsDensityAndProfile) {
    canvas* doc = Picture(9, 23, "ours.png", 300.0f);
    // A real sRGB profile, made by Pillow's colour management, embedded.
    Run("/usr/bin/python3 -I -c \"from PIL import ImageCms; open('" + At("srgb.icc") +
        "', 'wb').write(ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes())\"");
    const std::string icc = Bytes(At("srgb.icc"));
    ASSERT_GT(icc.size(), 128u);
    doc->getCMDoc()->setProfileContent(reinterpret_cast<const unsigned char*>(icc.data()),
                                       icc.size());
    doc->getCMDoc()->embedProfile() = true;
    ASSERT_FALSE(create_PNG(doc, false, false));
    const std::string path = At("ours.png");
    EXPECT_NE(Run("/usr/bin/pngcheck -v " + path + " 2>&1").find("No errors detected"),
              std::string::npos)
        << Run("/usr/bin/pngcheck -v " + path + " 2>&1");
    std::vector<UInt32> px = Pixels(doc);
    const std::string expected = Listing(doc->width, doc->height, px);
    EXPECT_EQ(Tool("read magick " + path), expected);
    EXPECT_EQ(Tool("read pil " + path), expected);
    // Opaque everywhere: the background is shown.
    EXPECT_EQ(Tool("read pil " + path + " alpha").find("00\n"), std::string::npos);
    // 11811 pixels a metre, which reads back as 299.9994 pixels an inch.
    EXPECT_NE(Run("/usr/bin/pngcheck -v " + path).find("11811x11811 pixels/meter"),
              std::string::npos);
    EXPECT_EQ(Run("/usr/bin/python3 -I -c \"from PIL import Image; im = Image.open('" + path +
                  "'); print(round(im.info['dpi'][0], 2)); print(len(im.info.get('icc_profile', b'')))\""),
              "300.0\n" + std::to_string(icc.size()) + "\n");
    EXPECT_EQ(Run("/usr/bin/convert " + path + " icc:-"), icc);
    canvas* back = Open(path);
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->resolution, 299.9994, 0.0005);
    // The file's profile is the document's once opened.
    std::vector<unsigned char> kept(icc.size() + 16);
    EXPECT_EQ(back->getCMDoc()->getProfileContent(kept.data(), kept.size()), icc.size());
    EXPECT_EQ(std::string(kept.begin(), kept.begin() + long(icc.size())), icc);
    // Without transparency it is written RGB, and opens flat with the document's pixels.
    EXPECT_NE(Run("/usr/bin/pngcheck -v " + path).find("24-bit RGB,"), std::string::npos)
        << Run("/usr/bin/pngcheck -v " + path);
    EXPECT_FALSE(back->IsHidden());
    EXPECT_EQ(FirstLayer(back), nullptr);
    EXPECT_EQ(Masked(Shown(back)), Masked(Tool("read magick " + path + " alpha")));
}

TEST_F(PNGFiles, AHiddenBackgroundIsWrittenAsAlphaOnlyWhenAsked) {
    canvas* doc = Picture(5, 6, "layered.png");
    layer* l = create_layer_hide_canvas(doc);
    ASSERT_NE(l, nullptr);
    // Half the layer covered by red, the rest clear.
    for (short y = 0; y < 5; ++y)
        for (short x = 0; x < 3; ++x) Put(l->pd, y + l->data_top, x + l->data_left, 0x00FF0000u);
    ASSERT_FALSE(create_PNG(doc, true, false));
    // The layer's red half covers, its other half is clear.
    const std::string with_alpha = Tool("read pil " + At("layered.png") + " alpha");
    EXPECT_EQ(with_alpha.substr(0, 4 + 48 + 1),
              "6 5\nFF0000FFFF0000FFFF0000FF000000000000000000000000\n");
    ASSERT_FALSE(create_PNG(doc, false, false));
    EXPECT_EQ(Tool("read pil " + At("layered.png") + " alpha").find("00\n"), std::string::npos);
    EXPECT_NE(Run("/usr/bin/pngcheck -v " + At("layered.png")).find("24-bit RGB,"),
              std::string::npos);
    // The layered file opens as a layer again.
    ASSERT_FALSE(create_PNG(doc, true, false));
    canvas* back = Open(At("layered.png"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsHidden());
    EXPECT_EQ(Masked(Shown(back)), Masked(Tool("read magick " + At("layered.png") + " alpha")));
}

// A picture another program wrote with soft edges opens as a layer over a hidden background and
// saves back with every alpha byte it had, save after save: the layer's coverage is written once.
TEST_F(PNGFiles, SoftEdgesWrittenByAnotherProgramKeepEveryAlphaByteSaveAfterSave) {
    const std::string path = SoftEdgedPNG("soft.png");
    const std::string first = Tool("read pil " + path + " alpha");
    const std::string alpha = AlphaOf(first);
    ASSERT_EQ(alpha.size(), 40u * 24u * 2u) << first;
    int soft = 0;
    for (size_t i = 0; i < alpha.size(); i += 2)
        soft += alpha.substr(i, 2) != "00" && alpha.substr(i, 2) != "FF";
    ASSERT_GT(soft, 100) << "the fixture has few soft pixels: " << first;
    for (int save = 1; save <= 3; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        ASSERT_TRUE(OpenedAndSavedWithAlpha(path));
        EXPECT_EQ(AlphaOf(Tool("read pil " + path + " alpha")), alpha);
        // Colours where anything shows stay as they were.
        EXPECT_EQ(MostColourStep(Tool("read pil " + path + " alpha"), first), 0);
    }
}

// A picture with transparency opens over a background of the paper colour new documents get,
// hidden; shown, it is that paper.
TEST_F(PNGFiles, TheHiddenBackgroundIsTheNewDocumentPaper) {
    const std::string path = SoftEdgedPNG("paper.png");
    install_read_paper_colour([] { return UInt32(0xFFE0D0C0u); });
    canvas* doc = Open(path);
    install_read_paper_colour(nullptr);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsHidden());
    for (UInt32 px : Pixels(doc)) ASSERT_EQ(px & 0xFFFFFF, 0xE0D0C0u);
}

// A picture of every alpha over many colours, opened and saved unchanged again and again, is
// the same file each time: no colour byte drifts where anything shows, and no alpha byte.
TEST_F(PNGFiles, APictureOfEveryAlphaSavedSixTimesIsTheSameFile) {
    const std::string path = Made("feathered");
    const std::string given = Tool("read pil " + path + " alpha");
    std::string first;
    for (int save = 1; save <= 6; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        ASSERT_TRUE(OpenedAndSavedWithAlpha(path));
        if (save == 1) {
            first = Bytes(path);
            // Wherever anything shows, the first save has the picture's own bytes.
            EXPECT_EQ(Masked(Tool("read pil " + path + " alpha")), Masked(given));
        } else {
            ASSERT_EQ(Bytes(path), first);
        }
    }
}

// A layer made in the program over a hidden background is written with its own coverage: a
// layer at half opacity half covers wherever it lies, its clear pixels stay clear.
TEST_F(PNGFiles, ALayerOverAHiddenBackgroundIsWrittenWithItsCoverage) {
    struct Case {
        bool own_mask;
        UInt16 opacity;
        const char *covered, *clear;  // alpha written where the layer is painted and where not
    } cases[] = {{true, 0xFFFF, "FF", "00"},
                 {true, 0x8000, "80", "00"},
                 {false, 0x8000, "80", "80"},
                 {false, 0xFFFF, "FF", "FF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.own_mask) + " " + std::to_string(c.opacity));
        canvas* doc = Picture(70, 9, "half.png");
        layer* l = create_layer_hide_canvas(doc);
        ASSERT_NE(l, nullptr);
        l->layer_flags[kLayerOwnMaskUsed] = c.own_mask;
        l->opacity = c.opacity;
        // The left part of every row painted, the right part clear.
        for (short y = 0; y < 70; ++y)
            for (short x = 0; x < 5; ++x)
                Put(l->pd, y + l->data_top, x + l->data_left, 0x00204060u);
        ASSERT_FALSE(create_PNG(doc, true, false));
        const std::string alpha = AlphaOf(Tool("read pil " + At("half.png") + " alpha"));
        std::string expected;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 9; ++x) expected += x < 5 ? c.covered : c.clear;
        EXPECT_EQ(alpha, expected);
    }
}

TEST_F(PNGFiles, AWriteThatFallsShortFailsTheSaveAndKeepsTheOldFile) {
    canvas* doc = Picture(200, 200, "short.png");
    std::vector<UInt32> row(200);
    UInt32 seed = 99;
    for (short y = 0; y < 200; ++y) {
        for (UInt32& p : row) p = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
        RIP_pb_put(doc->pd, y, 0, 200, row.data());
    }
    Write(At("short.png"), "the old file");
    // Files of this process may grow to 4,000 bytes: the picture's rows pass that.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4000;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool failed = create_PNG(doc, false, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(failed);
    EXPECT_EQ(Alerts(), std::vector<short>{kFormatWriteFailedAlert});
    EXPECT_EQ(Bytes(At("short.png")), "the old file");
}

TEST_F(PNGFiles, DamagedOrCutFilesAreRefused) {
    // Not a PNG file: nothing, no alert.
    Write(At("text.png"), "not a picture at all");
    EXPECT_EQ(Open(At("text.png")), nullptr);
    EXPECT_TRUE(Alerts().empty());
    // Cut inside the header.
    EXPECT_EQ(Open(Made("rgb-8", 20)), nullptr);
    // A header whose check sum is wrong.
    std::string bytes = Bytes(Made("rgb-8"));
    bytes[29] = char(bytes[29] ^ 1);
    Write(At("crc.png"), bytes);
    EXPECT_EQ(Open(At("crc.png")), nullptr);
    EXPECT_EQ(Alerts(), (std::vector<short>{kPNGDamagedAlert, kPNGDamagedAlert}));
    calls.alerts.clear();
    // A size above a document's, refused before any row is made.
    bytes = Bytes(Made("rgb-8"));
    const std::string wide = Python("png_files.py", "write rgb-8 " + At("w.png"));
    bytes = Bytes(At("w.png"));
    bytes.replace(16, 4, std::string("\0\0\x50\0", 4));  // 20480 wide
    {
        // The header's check sum made right again, by zlib's reckoning in Python.
        Write(At("w.png"), bytes);
        Run("/usr/bin/python3 -I -c \"import zlib,struct; d=bytearray(open('" + At("w.png") +
            "','rb').read()); d[29:33]=struct.pack('>I', zlib.crc32(bytes(d[12:29]))); open('" +
            At("w.png") + "','wb').write(d)\"");
    }
    EXPECT_EQ(Open(At("w.png")), nullptr);
    EXPECT_EQ(Alerts(), std::vector<short>{kPNGTooLargeAlert});
    calls.alerts.clear();
    // Cut in the image data, or damaged there: refused whole, never half a picture.
    const std::string whole = Bytes(Made("rgb-8"));
    EXPECT_EQ(Open(Made("rgb-8", int(whole.size()) - 40)), nullptr);
    bytes = whole;
    bytes[bytes.size() - 30] = char(bytes[bytes.size() - 30] ^ 0x55);
    Write(At("data.png"), bytes);
    EXPECT_EQ(Open(At("data.png")), nullptr);
    EXPECT_EQ(Alerts(), (std::vector<short>{kPNGDamagedAlert, kPNGDamagedAlert}));
    short h = -1, w = -1;
    std::istringstream none("nothing");
    read_PNG_size(none, &h, &w);
    EXPECT_EQ(h, -1);
    std::ifstream in(Made("palette-4"), std::ios::binary);
    read_PNG_size(in, &h, &w);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(w, 13);
}

}  // namespace
