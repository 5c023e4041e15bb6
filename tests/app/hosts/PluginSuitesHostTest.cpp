// The art material and pack suites as start-up binds them: the paper, gradient, colours and
// clone source the brushes paint with, and parts of a document exported through the program's
// JPEG, GIF and TIFF writers, read back by ImageMagick.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/PluginsHost.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneSampling.h"
#include "color/management/CMDocument.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/FillState.h"
#include "fileio/formats/gif/GIFOptions.h"
#include "fileio/formats/jpeg/JPEGOptions.h"
#include "materials/Gradient.h"
#include "materials/PaperTexture.h"
#include "tests/support/platform/MemoryTesting.h"
#include "plugins/host/MaterialSuites.h"
#include "plugins/host/PackSuites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/app/hosts/EngineStartup.h"
#include "tests/app/hosts/PackDocument.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Error output is merged into the result, so a tool that fails shows its message in the
// comparison. The exit status is dropped, and a command that cannot be started gives an empty
// string. The text goes through a shell, which is why callers quote their paths.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

// Builds a length byte followed by the characters, with no terminator: "part" becomes 4, p, a, r,
// t. The count must fit one byte, so 255 characters are the limit. A zero byte inside the name is
// kept.
std::vector<unsigned char> pascal(const std::string& s) {
    std::vector<unsigned char> p(s.size() + 1);
    p[0] = static_cast<unsigned char>(s.size());
    std::copy(s.begin(), s.end(), p.begin() + 1);
    return p;
}

bool exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// Starts the brush engine, binds the suites to the program's services and fetches the two suite
// tables. am and pack are borrowed and belong to the suites.
class PluginSuitesHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(start_brush_engine_for_tests());
        install_plugin_material_and_pack_services();
        am = zvtArtMaterialInit();
        pack = zvtLumivarPackInit();
        ASSERT_TRUE(am && pack);
    }
    // Undoes SetUp from the end backwards, the document first and the engine last. It also runs
    // for tests that made no document and after a SetUp that failed.
    void TearDown() override {
        document.Dispose();
        reset_material_suites_for_tests();
        pack_services_installed() = pack_services{};
        end_brush_engine_for_tests();
    }
    // Tests that use doc or top call this first. Both are null until then and stay null when the
    // document cannot be made.
    void MakeDocument() {
        ASSERT_TRUE(document.Make());
        doc = document.doc;
        top = document.top;
    }
    const ZVTArtMaterialSuite* am = nullptr;
    const ZVTLumivarPackSuite* pack = nullptr;
    PackDocument document;
    canvas* doc = nullptr;
    layer* top = nullptr;
};

TEST_F(PluginSuitesHost, PaperGradientAndColoursAreTheOnesThePainterUses) {
    // The rectangle is top, left, bottom, right with the last two exclusive: rows 3 to 6 and
    // columns 250 to 255, which is 4 * 6 bytes.
    std::vector<UInt8> grain(4 * 6), direct(6);
    AM1Data paper{3, 250, 7, 256, grain.data()};
    ASSERT_EQ(am->GetPaper(&paper), kNoErr);
    for (SInt16 r = 3; r < 7; ++r) {
        grain_get(r, 250, 6, direct.data());
        // The suite packs its rows without gaps, so row 5 starts at byte (5 - 3) * 6 = 12.
        EXPECT_EQ(std::vector<UInt8>(grain.begin() + (r - 3) * 6, grain.begin() + (r - 2) * 6), direct) << r;
    }
    const UInt32 was_fore = brush_fore_color(), was_back = brush_back_color();
    // Pure red and pure blue, so that a swap of the two colours or of their bytes would show.
    set_brush_colors(0x00FF0000, 0x000000FF);
    uint32_t fore = 0, back = 0;
    am->GetCurrentColor(&fore);
    am->GetBackGroundColor(&back);
    EXPECT_EQ(fore, 0x00FF0000u);
    EXPECT_EQ(back, 0x000000FFu);
    // A new gradient rectangle takes effect for the rows read afterwards.
    const PFloaterRect rect{0, 0, 10, 200};
    ASSERT_EQ(am->GetSetGradRect(&rect, nullptr), kNoErr);
    std::vector<UInt32> ramp(200), scanned(200);
    // Row 5 alone, across the full 200 columns of the rectangle just set. The same row is then
    // read straight from the painter's gradient for comparison.
    AM4Data grad{5, 0, 6, 200, ramp.data()};
    ASSERT_EQ(am->GetGrad(&grad), kNoErr);
    ramp_scan(scanned.data(), 0, 5, 200);
    EXPECT_EQ(ramp, scanned);
    EXPECT_NE(ramp.front(), ramp.back()) << "the two-colour gradient runs across the rectangle";
    // Nothing fills the pattern and the weave yet.
    AM4Data none{0, 0, 1, 1, ramp.data()};
    EXPECT_EQ(am->GetPattern(&none), kNoDocumentErr);
    EXPECT_EQ(am->GetWeave(&none), kNoDocumentErr);
    set_brush_colors(was_fore, was_back);  // a later test's full recording starts from the painter's colours
}

TEST_F(PluginSuitesHost, TheCloneSourceIsReadThroughTheCloneReader) {
    MakeDocument();
    ASSERT_TRUE(glbLumivar.clone_source);
    // The clone source is shared by the whole program. It is put back at the end, before TearDown
    // disposes of the document it points to meanwhile.
    picture* saved = *glbLumivar.clone_source;
    *glbLumivar.clone_source = doc;
    // Room for rows 20 to 22 and columns 16 to 23, 3 * 8 pixels, once for the colours and once for
    // the luminance.
    std::vector<UInt32> got(3 * 8), direct(8), lum(3 * 8), lum_direct(8);
    AM4Data d{20, 16, 23, 24, got.data()};
    ASSERT_EQ(am->GetClone(&d), kNoErr);
    // The rectangle stays as it was and only the destination changes, so both calls read the same
    // area.
    d.pixels = lum.data();
    ASSERT_EQ(am->GetCloneLum(&d), kNoErr);
    for (SInt16 r = 20; r < 23; ++r) {
        clone_get(r, 16, 8, direct.data());
        clone_get_lum(r, 16, 8, lum_direct.data());
        EXPECT_EQ(std::vector<UInt32>(got.begin() + (r - 20) * 8, got.begin() + (r - 19) * 8), direct);
        EXPECT_EQ(std::vector<UInt32>(lum.begin() + (r - 20) * 8, lum.begin() + (r - 19) * 8), lum_direct);
    }
    *glbLumivar.clone_source = saved;
}

// One export to try: the type given to the suite, the extension expected on the file and the name
// identify prints for the format.
struct Export {
    PPFileType type;
    const char* extension;
    const char* format;
};

TEST_F(PluginSuitesHost, PartsExportInEachFormatAndReadBackWithTheirSizeAndColours) {
    MakeDocument();
    TestTempFolder tmp;
    const std::string folder = tmp.path();
    char before[4096] = {};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const JPEGPackOptions jpeg{1.0f, 0.0f, 0};
    ASSERT_EQ(pack->SetExportOptions(kPackJPEG, &jpeg), kNoErr);
    const GifOptions gif{8, 0, 0, 0, 0, 0};
    ASSERT_EQ(pack->SetExportOptions(kPackGIF, &gif), kNoErr);
    // TIFF accepts null where the other two formats are given a structure of options.
    EXPECT_EQ(pack->SetExportOptions(kPackTIFF, nullptr), kNoErr);
    const Export kinds[] = {{kPackJPEG, ".jpg", "JPEG"}, {kPackGIF, ".gif", "GIF"}, {kPackTIFF, ".tif", "TIFF"}};
    // Rows 0 to 29 and columns 10 to 49: grey left of column 20 and above row 10, red beyond.
    const PackRect part{0, 10, 29, 49};
    for (const Export& k : kinds) {
        const auto name = pascal("part");
        ASSERT_EQ(pack->ExportPicture(top, folder.c_str(), name.data(), k.type, &part), kNoErr) << k.format;
        const std::string file = folder + "/part" + k.extension;
        ASSERT_TRUE(exists(file)) << file;
        // The coordinates are x, y within the exported part, which starts at column 10. {30,20} is
        // column 40, row 20 of the document, in the red; {2,2} is column 12, row 2, in the grey.
        const std::string shown =
            run("/usr/bin/identify -format '%m %w %h %[pixel:p{30,20}] %[pixel:p{2,2}]' '" + file + "'");
        SCOPED_TRACE(shown);
        // Searching backwards from position 0 tests for a prefix. The edges of a part are
        // inclusive, unlike those of the material suite: 49 - 10 + 1 = 40 wide and 29 - 0 + 1 = 30
        // high.
        EXPECT_EQ(shown.rfind(std::string(k.format) + " 40 30 ", 0), 0u);
        int r = -1, g = -1, b = -1, gr = -1, gg = -1, gb = -1;
        const size_t at = shown.find("(");
        ASSERT_NE(at, std::string::npos);
        // Reading starts at the first bracket, past the name of the first colour, while the second
        // must be written as srgb. A result of 6 means that both colours were read in full.
        ASSERT_EQ(std::sscanf(shown.c_str() + at, "(%d,%d,%d) srgb(%d,%d,%d)", &r, &g, &b, &gr, &gg, &gb), 6)
            << "colours as srgb(r,g,b)";
        // The limits leave room for JPEG's losses and GIF's palette; exact colours cannot be asked
        // of all three formats.
        EXPECT_GT(r, 230);
        EXPECT_LT(g + b, 30);
        EXPECT_NEAR(gr, 128, 6);
        EXPECT_NEAR(gb, 128, 6);
    }
    char after[4096] = {};
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after) << "the current folder never changes";
}

TEST_F(PluginSuitesHost, NamesThatCouldLeaveTheFolderAndOtherTypesAreRefused) {
    MakeDocument();
    TestTempFolder tmp;
    const std::string folder = tmp.path();
    const PackRect part{0, 0, 9, 19};
    // The last name is built with an explicit length, as the string would otherwise end at its
    // zero byte and become a plain "a".
    const std::vector<std::vector<unsigned char>> bad = {pascal("../escape"), pascal("a/b"), pascal("."),
                                                         pascal(".."), pascal(""), pascal(std::string("a\0b", 3))};
    for (const auto& name : bad)
        EXPECT_EQ(pack->ExportPicture(top, folder.c_str(), name.data(), kPackTIFF, &part), kBadParameterErr)
            << std::string(name.begin() + 1, name.end());
    const auto fine = pascal("ten by twenty");
    // Name, folder and part are all good here, so the refusal can come from the type alone. Each
    // of the next calls likewise spoils one argument.
    EXPECT_EQ(pack->ExportPicture(top, folder.c_str(), fine.data(), 5, &part), kNotImplementedErr);
    EXPECT_EQ(pack->ExportPicture(nullptr, folder.c_str(), fine.data(), kPackTIFF, &part), kBadParameterErr);
    EXPECT_EQ(pack->ExportPicture(top, nullptr, fine.data(), kPackTIFF, &part), kBadParameterErr);
    // The bottom lies one above the top. Since edges are inclusive, a bottom of 5 would still be a
    // part of one row.
    const PackRect inverted{5, 5, 4, 9};
    EXPECT_EQ(pack->ExportPicture(top, folder.c_str(), fine.data(), kPackTIFF, &inverted), kBadParameterErr);
    // The -A option lists hidden files too, so a temporary file left by a refused call would be
    // seen.
    EXPECT_EQ(run("ls -A '" + folder + "'"), "") << "nothing was written";
    EXPECT_FALSE(exists("/tmp/escape.tif"));
    // The same name, folder and part now succeed, which shows that the refusals above came from
    // the argument changed in each.
    ASSERT_EQ(pack->ExportPicture(top, folder.c_str(), fine.data(), kPackTIFF, &part), kNoErr);
    EXPECT_EQ(run("/usr/bin/identify -format '%w %h' '" + folder + "/ten by twenty.tif'"), "20 10");
    // A folder that cannot be written: the failure is reported, not taken for success.
    EXPECT_EQ(pack->ExportPicture(top, (folder + "/missing").c_str(), fine.data(), kPackTIFF, &part), kCantErr);
    EXPECT_EQ(pack->SetExportOptions(5, nullptr), kNotImplementedErr);
}

TEST_F(PluginSuitesHost, TheSharedColourTableAndThePreviewControlsTakeParts) {
    MakeDocument();
    const PackRect part{0, 10, 29, 49};
    EXPECT_EQ(pack->InitGlobalColorTable(), kNoErr);
    EXPECT_EQ(pack->AddOnePartToPopularity(top, &part), kNoErr);
    EXPECT_EQ(pack->ClearGlobalColorTable(), kNoErr);
    const GifOptions gif{6, 0, 0, 1, 0};
    EXPECT_EQ(pack->PreviewGif(top, &part, &gif), kNoErr);
    void* control = nullptr;
    ASSERT_EQ(pack->GetJPEGPreviewCtrl(top, &part, nullptr, 3, &control), kNoErr);
    ASSERT_NE(control, nullptr);
    // A void pointer must go back to the interface it was handed out as. From there dynamic_cast
    // finds the concrete class and checks that it is the one expected.
    auto* jpeg = static_cast<IJPEGPreviewCtrl*>(control);
    auto* shown = dynamic_cast<CJPEGPreviewCtrl*>(jpeg);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->image_width, 40);
    EXPECT_EQ(shown->image_height, 30);
    EXPECT_EQ(shown->item, 3);
    delete jpeg;  // frees the part it kept
    ASSERT_EQ(pack->GetGIFPreviewCtrl(top, &part, nullptr, 3, &control), kNoErr);
    delete static_cast<IGIFPreviewCtrl*>(control);
    // control still holds the address of the object just deleted. The check after this call shows
    // that a refused request overwrites it with null.
    EXPECT_EQ(pack->GetGIFPreviewCtrl(nullptr, &part, nullptr, 3, &control), kBadParameterErr);
    EXPECT_EQ(control, nullptr);
    EXPECT_NE(pack->GetContentsManager(), nullptr);
}

}  // namespace
