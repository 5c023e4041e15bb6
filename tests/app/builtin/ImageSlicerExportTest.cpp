// The slicer's web export over the host's pack suite and the program's writers: each slice and
// rollover state written as GIF, JPEG or TIFF (read back by ImageMagick), the page with its
// table, spacers and rollover script against the expected pages, document texts escaped where
// they stand, and names that stay inside their folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/hosts/PluginsHost.h"
#include "plugins/builtin/ImageSlicer/GridDrawing.h"
#include "plugins/builtin/ImageSlicer/WebExport.h"
#include "plugins/host/PackSuites.h"
#include "tests/RunCommand.h"
#include "tests/app/builtin/SlicerTestHost.h"
#include "tests/app/hosts/EngineStartup.h"
#include "tests/app/hosts/PackDocument.h"
#include "tests/support/platform/TempFolder.h"

using namespace ImageSlicer;
using slicer_test_host::SlicerTest;
namespace fs = std::filesystem;

namespace {

// Runs the export from a grid to files on disk and checks the results from outside, with
// ImageMagick for the images and stored pages for the HTML. The fixture joins two sources: pack
// calls reach a real document, while the grid's own pixels stay in the fake layer, so a test can
// see both what was written and whether the grid came back. ExportFiles writes the images of the
// current export state only, so a full export sets each state in turn; ExportHtmlTable writes the
// page separately. The last test checks the escaping functions alone, without a document.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pack suite's document, its clear top layer the slicer's layer, whose own pixels the fake
// picture holds.
class ImageSlicerExport : public SlicerTest {
protected:
    // The engine and the pack services are set up before the document is made, and top is only
    // valid once Make has succeeded. The images folder is created here because the export does not
    // create one.
    void SetUp() override {
        SlicerTest::SetUp();
        ASSERT_TRUE(start_brush_engine_for_tests());
        install_plugin_material_and_pack_services();
        ASSERT_TRUE(document.Make());
        top = document.top;
        site = tmp.path();
        fs::create_directory(site + "/img");
    }
    // Undoes SetUp in reverse: the document goes while the services and the engine still exist,
    // and the services are emptied so that no later test finds them.
    void TearDown() override {
        document.Dispose();
        pack_services_installed() = pack_services{};
        end_brush_engine_for_tests();
        SlicerTest::TearDown();
    }
    // The grid over the document, the pack suite the host's.
    void MakeGrid(InstanceData& d, std::initializer_list<int16_t> xs,
                  std::initializer_list<int16_t> ys) {
        Make(d, 60, 100, xs, ys);
        // Replaces the pack suite after Make, so that exporting works on the document's top layer
        // instead of the fake one.
        suites.pack = zvtLumivarPackInit();
        d.floater = top;
        d.documentHeight = 60;
        d.documentWidth = 100;
    }
    // Two by two: a GIF with one rollover state and a link, a JPEG named by digits with two
    // states, and a TIFF group of the whole second row whose ALT text needs escaping.
    void KnownGrid(InstanceData& d) {
        // Lines at column 40 and row 30 of a 100 by 60 document give cells of 40 x 30 and 60 x 30
        // above, and a group of 100 x 30 below.
        MakeGrid(d, {40}, {30});
        d.rollovers = true;
        d.capitals = false;
        ASSERT_TRUE(d.SetImagesFolderPath(site + "/img"));
        ASSERT_TRUE(d.SetHtmlFile(site, "index.html"));
        SliceData& a = *d.GetSlice(1);
        a.rolloverStates = 1;
        a.SetAltText("Top & left");
        a.SetUrl("http://example.com/?a=1&b=\"2\"");
        SliceData& b = *d.GetSlice(2);
        b.SetFileName("12");
        // The type is set before the quality because the JPEG options exist only for a slice of
        // that type.
        b.SetSliceFileType(kSliceJpeg);
        b.jpegOptions->quality = 0.9f;
        b.rolloverStates = 2;
        // Cell 3 becomes the master and stands for both, so cell 4 gets no file of its own.
        d.GroupSlices(3, 4);
        SliceData& c = *d.GetSlice(3);
        c.SetSliceFileType(kSliceTiff);
        c.SetAltText("Caf\xC3\xA9 \"</td><script>x()</script>\" 'n'");
    }
    // Error output is merged in, so a missing or unreadable file shows its reason in the failed
    // comparison.
    std::string Identify(const std::string& file) {
        return run_command("/usr/bin/identify -format '%m %w %h' '" + site + "/img/" + file +
                           "' 2>&1");
    }
    void ExpectPage(const InstanceData& d, const std::string& expected) {
        const std::string page = read(d.HtmlFilePath());
        const std::string want = read(TestDataPath("image-slicer/" + expected));
        // A missing expected page reads as empty text, which would otherwise match an empty
        // export.
        ASSERT_FALSE(want.empty()) << expected;
        EXPECT_EQ(page, want) << expected << " written:\n" << page;
    }
    PackDocument document;
    ::layer* top = nullptr;
    TestTempFolder tmp;
    std::string site;
};

}  // namespace

TEST_F(ImageSlicerExport, EveryStateOfEverySliceIsWrittenInItsFormatAndThePageNamesThemAll) {
    InstanceData d;
    KnownGrid(d);
    d.sharedGifPalette = true;
    ASSERT_EQ(FillFloater(d, top, d.sizeRect), kNoErr);
    const std::vector<uint32_t> drawn = layer.pixels;
    // State 0 writes every slice, 1 those with at least one rollover state, 2 only the JPEG with
    // two. The TIFF has none, so its name carries no suffix.
    const struct {
        int16_t state;
        std::vector<std::string> files;
    } kStates[] = {
        {0, {"slice1_normal.gif", "12_normal.jpg", "slice3.tif"}},
        {1, {"slice1_over.gif", "12_over.jpg"}},
        {2, {"12_down.jpg"}},
    };
    // Files of earlier states stay in the folder, so the count must reach 3, 5 and then 6; one
    // file too many, such as one for cell 4, fails here.
    size_t written = 0;
    for (const auto& k : kStates) {
        d.SetExportCurrentState(k.state);
        ASSERT_EQ(ExportFiles(d), kNoErr);
        EXPECT_EQ(layer.pixels, drawn) << "the grid is drawn back";
        written += k.files.size();
        size_t found = 0;
        for (const auto& entry : fs::directory_iterator(site + "/img")) {
            (void)entry;
            ++found;
        }
        EXPECT_EQ(found, written) << "state " << k.state;
    }
    const struct {
        const char* file;
        const char* shown;
    } kFiles[] = {
        {"slice1_normal.gif", "GIF 40 30"}, {"slice1_over.gif", "GIF 40 30"},
        {"12_normal.jpg", "JPEG 60 30"},    {"12_over.jpg", "JPEG 60 30"},
        {"12_down.jpg", "JPEG 60 30"},      {"slice3.tif", "TIFF 100 30"},
    };
    for (const auto& k : kFiles) EXPECT_EQ(Identify(k.file), k.shown) << k.file;
    // The picture beneath, not the grid: red from row 10 and column 20 of the document.
    const std::string red =
        run_command("/usr/bin/identify -format '%[pixel:p{30,20}] %[pixel:p{5,5}]' '" + site +
                    "/img/slice1_normal.gif' 2>&1");
    int r = 0, g = 0, b = 0, gr = 0, gg = 0, gb = 0;
    // Scanning starts at the first bracket, past the colour space name of the first pixel. The
    // second pixel lies outside the red area and is a mid grey; the limits are loose because a GIF
    // holds at most 256 colours.
    ASSERT_EQ(std::sscanf(red.c_str() + red.find('('), "(%d,%d,%d) srgb(%d,%d,%d)", &r, &g, &b, &gr,
                          &gg, &gb),
              6)
        << red;
    EXPECT_GT(r, 200);
    EXPECT_LT(g + b, 60);
    EXPECT_NEAR(gr, 128, 20);
    EXPECT_TRUE(d.GetSlice(1)->gifOptions->sharedTable) << "the GIF slices share the table";

    ASSERT_EQ(ExportHtmlTable(d, d.HtmlFilePath()), kNoErr);
    ExpectPage(d, "rollovers.html");
    d.capitals = true;
    d.rollovers = false;
    // Writes over the first page at the same path, so nothing of the longer rollover page may
    // remain.
    ASSERT_EQ(ExportHtmlTable(d, d.HtmlFilePath()), kNoErr);
    ExpectPage(d, "plain.html");
}

TEST_F(ImageSlicerExport, NamesStayInTheirFolderAndAMissingFolderWritesNothing) {
    InstanceData d;
    MakeGrid(d, {50}, {});
    ASSERT_TRUE(d.SetImagesFolderPath(site + "/img"));
    // The slash becomes an underscore, so the file is .._evil.gif inside img and not evil.gif one
    // folder up.
    ASSERT_TRUE(d.GetSlice(1)->SetFileName("../evil"));
    d.GetSlice(2)->SetSliceFileType(kSliceNoImage);
    ASSERT_EQ(ExportFiles(d), kNoErr);
    EXPECT_EQ(Identify(".._evil.gif"), "GIF 50 60");
    EXPECT_FALSE(fs::exists(site + "/evil.gif"));
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(site))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "a slice without an image writes none";

    // A page named ".." or in no folder is not written; one in a missing folder neither.
    EXPECT_EQ(ExportHtmlTable(d, site + "/img/.."), kNameErr);
    EXPECT_EQ(ExportHtmlTable(d, site + "/"), kNameErr);
    EXPECT_EQ(ExportHtmlTable(d, site + "/none/index.html"), kNameErr);

    // Setting a folder that does not exist succeeds; only the export reports it.
    ASSERT_TRUE(d.SetImagesFolderPath(site + "/missing"));
    // Blanked first, so the white dash found at the top of the line can only come from a redraw
    // after the failure.
    layer.pixels.assign(layer.pixels.size(), 0u);
    EXPECT_EQ(ExportFiles(d), kNameErr);
    EXPECT_EQ(layer.at(0, 50), kWhiteDash) << "the grid is drawn back";
    EXPECT_FALSE(fs::exists(site + "/missing"));
}

TEST(ImageSlicerEscaping, DocumentTextIsEscapedForTheAttributeOrScriptItStandsIn) {
    // Each text has three forms. A line feed is dropped from the attribute, becomes \x0A in script
    // and %0A in a URL. The palette emoji, U+1F3A8, is one decimal reference in HTML but the
    // surrogate pair D83C DFA8 in script. A byte that is not UTF-8 turns into U+FFFD in both,
    // while url_path passes it through, as it does quotes and angle brackets.
    const struct {
        const char* text;
        const char* html;
        const char* script;
        const char* url;
    } kCases[] = {
        {"plain", "plain", "plain", "plain"},
        {"a\"b'c", "a&quot;b&#39;c", "a\\x22b\\x27c", "a\"b'c"},
        {"</script><b>&", "&lt;/script&gt;&lt;b&gt;&amp;", "\\x3C/script\\x3E\\x3Cb\\x3E\\x26",
         "</script><b>&"},
        {"back\\slash\nline", "back\\slashline", "back\\x5Cslash\\x0Aline", "back\\slash%0Aline"},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xA8", "caf&#233; &#127912;", "caf\\u00E9 \\uD83C\\uDFA8",
         "caf\xC3\xA9%20\xF0\x9F\x8E\xA8"},
        {"bad\xFF", "bad&#65533;", "bad\\uFFFD", "bad\xFF"},
        {"a b#c?d%e", "a b#c?d%e", "a b#c?d%e", "a%20b%23c%3Fd%25e"},
    };
    for (const auto& k : kCases) {
        EXPECT_EQ(page_text(k.text), k.html) << k.text;
        EXPECT_EQ(script_escaped(k.text), k.script) << k.text;
        EXPECT_EQ(url_path(k.text), k.url) << k.text;
    }
    // A script identifier cannot begin with a digit or be empty, so such names get an i in front;
    // digits further on, as in a12, change nothing.
    EXPECT_EQ(ChangeNameIfNumber("12", "12_over"), "i12_over");
    EXPECT_EQ(ChangeNameIfNumber("", ""), "i");
    EXPECT_EQ(ChangeNameIfNumber("a12", "a12"), "a12");
}
