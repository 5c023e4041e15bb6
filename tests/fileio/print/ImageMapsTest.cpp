/*
 * Writes the three image maps of a document, one for HTML and two for servers, and reads them back
 * as lines of text. The fixture keeps a document named scene.gif in a temporary folder, and the
 * maps appear beside it under that name plus a suffix. A test adds layers with bounds, area flags
 * and links, calls WriteAll and then compares whole lines, so the layers must be in place before
 * the maps are written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"
#include "document/layers/LayerURLs.h"
#include "editing/shapes/ShapePoints.h"
#include "fileio/print/ImageMaps.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class ImageMaps : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        doc = make_picture(200, 300, TKVStringUTF8((tmp.path() + "/scene.gif").c_str()), 0, false);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    // The bounds have nothing to do with the 4 by 4 pixels: areas come from the bounds alone. Each
    // layer is appended above the earlier ones, and teardown disposes only of the document it
    // joins.
    layer* Layer(const char* name, Rect bounds, UInt32 flags, const char* url) {
        layer* l = make_picture_scrap(4, 4, 0);
        l->bounds = bounds;
        l->flags = flags;
        l->name = TKVStringUTF8(name);
        set_cruiser_url(l, TKVStringUTF8(url));
        doc->AppendChild(l);
        return l;
    }
    // The map's lines, split at its carriage returns (no other line ends are written).
    std::vector<std::string> Lines(const char* suffix) {
        // Binary mode keeps the carriage returns as they were written. A file that can't be opened
        // reads as empty text and gives no lines, so it shows up in the caller's Has checks and
        // not here.
        std::ifstream in(tmp.path() + "/scene.gif" + suffix, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        EXPECT_EQ(text.find('\n'), std::string::npos);
        std::vector<std::string> out;
        size_t start = 0;
        // Each pass takes the text up to a return and starts again just after it, so start ends at
        // the text's size only if the last line was closed.
        for (size_t i; (i = text.find('\r', start)) != std::string::npos; start = i + 1)
            out.push_back(text.substr(start, i - start));
        EXPECT_EQ(start, text.size()) << "the last line ends with its carriage return";
        return out;
    }
    // Compares whole lines, so one stray space or extra attribute makes a match fail.
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    // A failed ASSERT leaves only this function; the test that called it still goes on to read the
    // files.
    void WriteAll() {
        ASSERT_EQ(save_client_side_map_data(doc), 0);
        ASSERT_EQ(save_CERN_map_data(doc), 0);
        ASSERT_EQ(save_NCSA_map_data(doc), 0);
    }
    TestTempFolder tmp;
    canvas* doc = nullptr;
};

TEST_F(ImageMaps, LayersWithoutAnActiveURLAreCountedButListNoArea) {
    Layer("one", {0, 0, 10, 10}, 0, "");
    Layer("two", {0, 0, 10, 10}, kCruiserMapRectangle, "");
    Layer("three", {0, 0, 10, 10}, kCruiserMapRectangle, "http://example.com/");  // URL not active
    WriteAll();
    const auto html = Lines(".CS.htm");
    EXPECT_TRUE(Has(html, "<map name=\"scene.gif\">"));
    EXPECT_TRUE(Has(html, "<img src=\"scene.gif\" usemap=\"#scene.gif\" alt=\"scene.gif\">"));
    EXPECT_TRUE(Has(html, "</map>"));
    // A link without kCruiserURLActive isn't counted, so "three" adds to the total but not to the
    // links.
    EXPECT_TRUE(Has(html, "<!-- 3 total floaters, 0 have URLs -->"));
    for (const std::string& l : html) EXPECT_EQ(l.find("<area"), std::string::npos) << l;
    const auto cern = Lines(".CERN.map");
    EXPECT_TRUE(Has(cern, "default")) << "a CERN map always has its default";
    EXPECT_TRUE(Has(cern, "# 3 total floaters, 0 have URLs"));
    EXPECT_TRUE(Has(Lines(".NCSA.map"), "# 3 total floaters, 0 have URLs"));
}

TEST_F(ImageMaps, AnAreaMadeInTheLayersOptionsLinksToItsNote) {
    // As the layer options dialog leaves it: the area's switches set and its link in the note.
    layer* l = Layer("Door", {10, 20, 110, 220}, kCruiserURLActive | kCruiserMapRectangle, "");
    // The layer's own URL is empty, so the link is taken from the note. "Noted" below lacks the
    // active flag, and its note is left alone.
    l->AddNote(TKVStringUTF8("http://n/"));
    Layer("Noted", {0, 0, 10, 10}, kCruiserMapRectangle, "")->AddNote(TKVStringUTF8("not a link"));
    WriteAll();
    // A Rect runs top, left, bottom, right, but the maps write x before y, so 10, 20, 110, 220
    // comes out as 20,10,220,110.
    EXPECT_TRUE(Has(Lines(".CS.htm"), "<area shape=\"rect\" href=\"http://n/\" coords=\"20,10,220,110\" alt=\"Door\">"));
    EXPECT_TRUE(Has(Lines(".CS.htm"), "<!-- 2 total floaters, 1 have URLs -->"));
    EXPECT_TRUE(Has(Lines(".NCSA.map"), "rect http://n/ 20,10 220,110"));
}

TEST_F(ImageMaps, EachKindOfAreaInEachMap) {
    const Rect box{10, 20, 110, 220};
    Layer("Box", box, kCruiserURLActive | kCruiserMapRectangle, "http://a/");
    // 200 wide and 100 high is too long for a circle in HTML, which gets the rectangle. The server
    // maps use a circle about (120, 60) with half the shorter side, 50, as its radius; NCSA gives
    // a point on its edge instead, 120 + 50 = 170.
    Layer("Wide oval", box, kCruiserURLActive | kCruiserMapOval, "http://b/");
    Layer("Round oval", {0, 0, 90, 100}, kCruiserURLActive | kCruiserMapOval, "http://c/");
    // Top and bottom are both 5, so a circle would have radius 0; the HTML map falls back to the
    // rectangle here too.
    Layer("Flat oval", {5, 0, 5, 100}, kCruiserURLActive | kCruiserMapOval, "http://d/");
    shape* s = allocate_shape(kShapeDrawn, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(allocate_shape_points(s, 3), 0);
    auto* points = reinterpret_cast<control_point*>(*s->points);
    const double xy[3][2] = {{10.4, 20.6}, {30.5, 40}, {50, 60}};
    // Anchors are fixed-point numbers with 16 fraction bits. The maps round them to whole pixels:
    // 10.4 to 10, 20.6 to 21 and 30.5 up to 31.
    for (int i = 0; i < 3; ++i) points[i].anchor = {SInt32(xy[i][0] * 65536), SInt32(xy[i][1] * 65536)};
    s->kind = kCruiserShape;
    s->flags = kCruiserURLActive | kCruiserMapPolygon;
    s->name = TKVStringUTF8("Path");
    set_cruiser_url(s, TKVStringUTF8("http://e/"));
    doc->AppendChild(s);
    // A polygon needs the points of a shape, so this plain layer lists no area in HTML. It still
    // counts among the six with URLs, which are active links and not areas written.
    Layer("Not a shape", box, kCruiserURLActive | kCruiserMapPolygon, "http://f/");
    // The document's own link becomes the default area, used where no other area is hit.
    set_cruiser_url(doc, TKVStringUTF8("http://home/"));
    doc->flags |= kCruiserMapRectangle;
    WriteAll();
    const auto html = Lines(".CS.htm");
    for (const char* line : {
             "<area shape=\"rect\" href=\"http://a/\" coords=\"20,10,220,110\" alt=\"Box\">",
             "<area shape=\"rect\" href=\"http://b/\" coords=\"20,10,220,110\" alt=\"Wide oval\">",
             "<area shape=\"circle\" href=\"http://c/\" coords=\"50,45,45\" alt=\"Round oval\">",
             "<area shape=\"rect\" href=\"http://d/\" coords=\"0,5,100,5\" alt=\"Flat oval\">",
             "<area shape=\"poly\" href=\"http://e/\" coords=\"10,21,31,40,50,60\" alt=\"Path\">",
             "<area shape=\"default\" href=\"http://home/\" alt=\"scene.gif\">",
             "<!-- 6 total floaters, 6 have URLs -->"})
        EXPECT_TRUE(Has(html, line)) << line;
    for (const std::string& l : html) EXPECT_EQ(l.find("http://f/"), std::string::npos);
    const auto cern = Lines(".CERN.map");
    for (const char* line : {"# Box", "rectangle (20,10) (220,110) http://a/", "circle (120,60) 50 http://b/",
                             "circle (50,45) 45 http://c/", "polygon (10,21) (31,40) (50,60) http://e/",
                             "default http://home/", "# 6 total floaters, 6 have URLs"})
        EXPECT_TRUE(Has(cern, line)) << line;
    const auto ncsa = Lines(".NCSA.map");
    // The NCSA polygon ends in a space, written after each point, and the comparison includes it.
    for (const char* line : {"# Path", "rect http://a/ 20,10 220,110", "circle http://b/ 120,60 170,60",
                             "poly http://e/ 10,21 31,40 50,60 ", "default http://home/"})
        EXPECT_TRUE(Has(ncsa, line)) << line;
    // The HTML map lists the top layer first, the server maps the bottom one.
    auto index = [](const std::vector<std::string>& lines, const std::string& part) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return long(i);
        return -1L;
    };
    EXPECT_LT(index(html, "http://e/"), index(html, "http://a/"));
    EXPECT_LT(index(cern, "http://a/"), index(cern, "http://e/"));
}

TEST_F(ImageMaps, AddressesAndNamesCannotBreakOutOfTheirPlace) {
    // The long run of letters shows that the address is not cut to a fixed size, and the quote and
    // brackets after it that escaping goes on to the end.
    const std::string long_url = "http://example.com/?q=" + std::string(3000, 'a') + "&b=\"<x>\"";
    Layer("Tom & \"Jerry\" <b>", {0, 0, 10, 10}, kCruiserURLActive | kCruiserMapRectangle, long_url.c_str());
    // A line end inside a name or an address could start a new map entry. In the name it becomes a
    // space; in the address it is dropped and spaces become %20, so "b\r\nrect" runs together as
    // "brect".
    Layer("line\rbreak", {0, 0, 10, 10}, kCruiserURLActive | kCruiserMapRectangle, "http://x/a b\r\nrect evil 0,0 9,9");
    WriteAll();
    const auto html = Lines(".CS.htm");
    const std::string want = "<area shape=\"rect\" href=\"http://example.com/?q=" + std::string(3000, 'a') +
                             "&amp;b=&quot;&lt;x&gt;&quot;\" coords=\"0,0,10,10\" alt=\"Tom &amp; &quot;Jerry&quot; "
                             "&lt;b&gt;\">";
    EXPECT_TRUE(Has(html, want)) << "escaped whole, at any length";
    const auto ncsa = Lines(".NCSA.map");
    EXPECT_TRUE(Has(ncsa, "# line break"));
    EXPECT_TRUE(Has(ncsa, "rect http://x/a%20brect%20evil%200,0%209,9 0,0 10,10"));
    // rfind from position 0 gives 0 only when the line begins with the text.
    for (const std::string& l : ncsa) EXPECT_NE(l.rfind("rect evil", 0), 0u) << "no line of its own";
}

TEST_F(ImageMaps, TheHTMLMapIsAValidDocument) {
    Layer("A & B", {10, 20, 110, 220}, kCruiserURLActive | kCruiserMapRectangle, "http://a/?x=1&y=2");
    Layer("Round", {0, 0, 90, 100}, kCruiserURLActive | kCruiserMapOval, "http://c/");
    WriteAll();
    // tidy reports errors and warnings with a nonzero status.
    const std::string file = tmp.path() + "/scene.gif.CS.htm";
    const std::string command = "tidy -q -e '" + file + "' >" + tmp.path() + "/tidy.txt 2>&1";
    // The status is also nonzero when the shell can't find tidy, so the test needs it installed.
    const int status = std::system(command.c_str());
    std::ifstream report(tmp.path() + "/tidy.txt");
    std::stringstream said;
    said << report.rdbuf();
    EXPECT_EQ(status, 0) << said.str();
}

TEST_F(ImageMaps, AMapThatCannotBeMadeLeavesNothingAndSaysSo) {
    Layer("Box", {0, 0, 10, 10}, kCruiserURLActive | kCruiserMapRectangle, "http://a/");
    // Only the folder part of the path changes, to one that doesn't exist. The save must report -1
    // and must not create the folder to make room for its map.
    doc->setPathPOSIX(TKVStringUTF8((tmp.path() + "/missing/").c_str()));
    EXPECT_EQ(save_NCSA_map_data(doc), -1);
    EXPECT_EQ(doc->getFileName(), TKVStringUTF8("scene.gif")) << "the document keeps its name";
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/missing"));
}

}  // namespace
