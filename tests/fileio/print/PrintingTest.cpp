// Print jobs written as our own PostScript and read back by Ghostscript: the composite, grey and
// separation pages reach a private CUPS queue and render to the document's pixels, with the
// registration marks and colour bars where the layout puts them; Save as PDF makes a PDF that
// pdftoppm renders the same; and the writer's framing, hex rows, shapes and escaping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "PrivateCups.h"
#include "effects/tonal/Separations.h"
#include "fileio/formats/FormatFixture.h"
#include "fileio/print/PSWriter.h"
#include "fileio/print/Printing.h"
#include "platform/print/PrintJobs.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ProgramResources.h"
#include "tests/editing/shapes/ShapeMaker.h"

namespace {

// Tolerance per channel between the document's pixel and what Ghostscript draws of it.
constexpr int kTolerance = 6;

struct Image {
    int width = 0, height = 0, channels = 3;
    std::vector<UInt8> bytes;
    int scale = 1;  // device pixels a point
    // The pixel at the middle of the point (x, y).
    int at(int x, int y, int c) const {
        x = x * scale + scale / 2;
        y = y * scale + scale / 2;
        return bytes[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
    }
};

// A binary PPM or PGM.
Image read_pnm(const std::string& path) {
    Image im;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int fields[3] = {0, 0, 0};
    in >> magic;
    // Header numbers, with comment lines ("# ...") between them.
    for (int& f : fields) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> f;
    }
    im.width = fields[0];
    im.height = fields[1];
    in.get();
    im.channels = magic == "P5" ? 1 : 3;
    im.bytes.resize(size_t(im.width) * size_t(im.height) * size_t(im.channels));
    in.read(reinterpret_cast<char*>(im.bytes.data()), std::streamsize(im.bytes.size()));
    if (!in || (magic != "P5" && magic != "P6")) im = Image{};
    return im;
}

short open_shipped_settings() {
    const std::string path = SourceTreePath("resources/Lumivar Printer Settings");
    FSRef ref{};
    std::strncpy(ref.path, path.c_str(), sizeof ref.path - 1);
    return short(FSOpenResFile(&ref, fsRdPerm));
}

class Printing : public FormatTest {
protected:
    void SetUp() override {
        FormatTest::SetUp();
        resources_ = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(resources_, kResFileNotOpened);
        services_.open_settings = open_shipped_settings;
        services_.close_settings = [](short f) { CloseResFile(f); };
        install_separation_services(&services_);
        print_type = 2;
        sizeToFit = false;
        PMPrintSettings s = print_settings();
        s->values.clear();
        s->destination = kPMDestinationPrinter;
        *print_page_format() = OpaquePMPageFormat{};
    }
    void TearDown() override {
        install_separation_services(nullptr);
        if (resources_ != kResFileNotOpened) CloseResFile(resources_);
        FormatTest::TearDown();
    }
    // Renders PostScript or PDF bytes with the page's own size at 72 dots an inch, page by page.
    std::vector<Image> Render(const std::string& data, bool pdf = false, bool grey = false) {
        const std::string in = At(pdf ? "job.pdf" : "job.ps");
        Write(in, data);
        std::vector<Image> pages;
        for (int p = 1; p <= 4; ++p) unlink(At("page" + std::to_string(p) + ".pnm").c_str());
        if (pdf) {
            // Four times the points (where pdftoppm stops smoothing pictures), sampled at each
            // point's middle.
            Run("pdftoppm -r 288 " + std::string(grey ? "-gray " : "") + "'" + in + "' '" + At("pdfpage") + "' 2>&1");
            for (int p = 1; p <= 4; ++p) {
                const std::string name = At("pdfpage-" + std::to_string(p) + (grey ? ".pgm" : ".ppm"));
                Image im = read_pnm(name);
                if (!im.width) break;
                im.scale = 4;
                pages.push_back(im);
            }
            return pages;
        }
        const std::string said = Run("gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=" +
                                     std::string(grey ? "pgmraw" : "ppmraw") + " -sOutputFile='" + At("page%d.pnm") +
                                     "' '" + in + "' 2>&1");
        if (!said.empty()) ADD_FAILURE() << "Ghostscript said: " << said;
        for (int p = 1; p <= 4; ++p) {
            Image im = read_pnm(At("page" + std::to_string(p) + ".pnm"));
            if (!im.width) break;
            pages.push_back(im);
        }
        return pages;
    }
    // The document's top-left corner on the rendered page (margin and centring).
    static void Corner(canvas* doc, short type, int* x, int* y) {
        PageLayout L;
        short why = 0;
        layout_page(doc, print_page_format(), type, false, true, &L, &why);
        *x = int(print_page_format()->margin) + L.xoff;
        *y = int(print_page_format()->margin) + L.yoff;
    }
    short Print(canvas* doc, short type, const std::string& destination) {
        DialogAnswerer answers;
        answers.AnswerPrint({{kPrintTypeKey, std::to_string(type)}, {kSizeToFitKey, "false"}, {"destination", destination}});
        const short result = printloop(doc, true, false, true, true);
        EXPECT_TRUE(answers.failures().empty());
        return result;
    }
    ResFileRefNum resources_ = kResFileNotOpened;
    SeparationServices services_;
};

// Each of the three PostScript kinds of job through the private queue, rendered back.
TEST_F(Printing, CompositeGreyAndSeparationJobsReachTheQueueAndRenderToTheDocument) {
    PrivateCups cups(At("cups"));
    if (!cups.started()) GTEST_SKIP() << "no private cupsd here: " << cups.why();
    canvas* doc = Picture(40, 60, "Pattern (x)\r.lmv");
    const std::vector<UInt32> pixels = Pixels(doc);
    int cx = 0, cy = 0;

    ASSERT_EQ(Print(doc, 2, "printer:" + cups.queue()), 0);
    std::vector<Image> pages = Render(cups.take_job());
    ASSERT_EQ(pages.size(), 1u);
    Corner(doc, 2, &cx, &cy);
    int worst = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(pages[0].at(cx + x, cy + y, c) - int((pixels[size_t(y * 60 + x)] >> (16 - 8 * c)) & 255)));
    EXPECT_LE(worst, kTolerance) << "composite";
    // Around the picture the paper stays white.
    EXPECT_EQ(pages[0].at(cx - 3, cy - 3, 0), 255);

    ASSERT_EQ(Print(doc, 4, "printer:" + cups.queue()), 0);
    pages = Render(cups.take_job(), false, true);
    ASSERT_EQ(pages.size(), 1u);
    Corner(doc, 4, &cx, &cy);
    worst = 0;
    std::vector<UInt8> lum(pixels.size());
    luminance_extract(pixels.data(), lum.data(), long(pixels.size()));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) worst = std::max(worst, std::abs(pages[0].at(cx + x, cy + y, 0) - int(lum[size_t(y * 60 + x)])));
    EXPECT_LE(worst, kTolerance) << "grey";

    ASSERT_EQ(Print(doc, 3, "printer:" + cups.queue()), 0);
    pages = Render(cups.take_job(), false, true);
    ASSERT_EQ(pages.size(), 4u);
    Corner(doc, 3, &cx, &cy);
    ASSERT_TRUE(separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard")));
    PageLayout L;
    short why = 0;
    ASSERT_TRUE(layout_page(doc, print_page_format(), 3, false, true, &L, &why));
    const double m = print_page_format()->margin;
    const double R = L.xoff + L.dev_width + m, B = L.yoff + L.dev_height + m, T = L.yoff + m;
    const double mcx = (L.xoff + m + R) / 2, mcy = (T + B) / 2;
    for (short s = 0; s < 4; ++s) {
        std::vector<UInt8> ink(pixels.size());
        colorconvertcomponent(pixels.data(), ink.data(), long(pixels.size()), s);
        worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                worst = std::max(worst, std::abs(pages[size_t(s)].at(cx + x, cy + y, 0) - (255 - int(ink[size_t(y * 60 + x)]))));
        EXPECT_LE(worst, kTolerance) << "plate " << s;
        // The marks' discs right, left and above the picture, beside their white inner cross.
        const Image& p = pages[size_t(s)];
        EXPECT_LT(p.at(int(R + 27 + 3), int(mcy + 3), 0), 64) << "right mark, plate " << s;
        EXPECT_LT(p.at(int(L.xoff + m - 27 - 3), int(mcy + 3), 0), 64) << "left mark, plate " << s;
        EXPECT_LT(p.at(int(mcx + 3), int(T - 27 + 3), 0), 64) << "top mark, plate " << s;
        // The colour bar: this plate's six patches start 6 patch widths on per plate, solid
        // first, then 95, 75, 50 and 25 percent grey.
        const double bx = mcx - 162 + 6 * 13.5 * s, by = B + 54;
        EXPECT_LT(p.at(int(bx + 6), int(by + 6), 0), 32) << "solid patch, plate " << s;
        EXPECT_NEAR(p.at(int(bx + 4 * 13.5 + 6), int(by + 6), 0), 128, 12) << "half patch, plate " << s;
        EXPECT_GT(p.at(int(bx - 13.5 * 6 * s - 20), int(by + 6), 0), 200) << "left of the bar, plate " << s;
    }
    separation_terminate();
    EXPECT_TRUE(calls.alerts.empty());
}

// Save as PDF: ps2pdf makes the file, and pdftoppm renders it as the document.
TEST_F(Printing, SaveAsPDFRendersTheSame) {
    canvas* doc = Picture(40, 60, "Pattern.lmv");
    const std::string pdf = At("saved.pdf");
    ASSERT_EQ(Print(doc, 2, "file:" + pdf), 0);
    std::vector<Image> pages = Render(Bytes(pdf), true);
    ASSERT_EQ(pages.size(), 1u);
    int cx = 0, cy = 0, worst = 0;
    Corner(doc, 2, &cx, &cy);
    const std::vector<UInt32> pixels = Pixels(doc);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(pages[0].at(cx + x, cy + y, c) - int((pixels[size_t(y * 60 + x)] >> (16 - 8 * c)) & 255)));
    EXPECT_LE(worst, kTolerance);
    // Raster printing (type 1) makes its PDF with the painter.
    const std::string raster = At("raster.pdf");
    ASSERT_EQ(Print(doc, 1, "file:" + raster), 0);
    pages = Render(Bytes(raster), true);
    ASSERT_EQ(pages.size(), 1u);
    worst = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(pages[0].at(cx + x, cy + y, c) - int((pixels[size_t(y * 60 + x)] >> (16 - 8 * c)) & 255)));
    EXPECT_LE(worst, kTolerance) << "raster page";
}

// Failures are said: a queue that does not exist, and a PDF the converter cannot write.
TEST_F(Printing, FailedHandOversAreAlertedAndReportedAsFailures) {
    struct Case {
        const char* destination;
    } cases[] = {{"printer:no-such-queue"}, {"file:/nonexistent-folder/x.pdf"}};
    PrivateCups cups(At("cups"));
    for (const Case& c : cases) {
        if (std::string(c.destination).rfind("printer:", 0) == 0 && !cups.started()) continue;
        calls.alerts.clear();
        canvas* doc = Picture(10, 10, "Small.lmv");
        EXPECT_EQ(Print(doc, 2, c.destination), 1) << c.destination;
        EXPECT_EQ(calls.alerts, std::vector<short>{kPrintHandOverAlert}) << c.destination;
    }
    // A cancelled dialog is no failure and prints nothing.
    DialogAnswerer answers;
    answers.Cancel(AskKind::Dialog);
    calls.alerts.clear();
    EXPECT_EQ(printloop(Picture(10, 10, "Small.lmv"), true, false, true, true), 0);
    EXPECT_TRUE(calls.alerts.empty());
}

// The framing of a two-page file, the spool names in turn, hex rows and an escaped title.
TEST_F(Printing, WriterFramesPagesAndEscapesNames) {
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) names.push_back(next_spool_name());
    EXPECT_EQ(names[0].substr(names[0].rfind('/')), names[5].substr(names[5].rfind('/')));
    EXPECT_NE(names[0], names[1]);

    PSWriter w(print_settings(), print_page_format());
    EXPECT_FALSE(w.EndPage()) << "no file open yet";
    ASSERT_TRUE(w.StartPSFile("Evil) showpage (\r%%EOF\nname"));
    EXPECT_TRUE(w.StartPageHeader(576, 756));
    EXPECT_TRUE(w.FormingPrologue());
    w.EndPageHeader();
    EXPECT_FALSE(w.FormingPrologue());
    w.EndPage();
    w.StartPageHeader(576, 756);
    EXPECT_FALSE(w.FormingPrologue());
    w.EndPageHeader();
    w.EndPage();
    ASSERT_TRUE(w.FinalizePSFile());
    EXPECT_TRUE(w.PrintFile(false));
    const std::string ps = Bytes(w.SpoolPath());
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(ps.find("%%Title: (Evil\\) showpage \\( %%EOF name)\n"), std::string::npos) << ps.substr(0, 300);
    EXPECT_NE(ps.find("%%Page: 1 1\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Page: 2 2\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Trailer\n%%Pages: 2\n%%EOF\n\x04"), std::string::npos);
    // 33 bytes of image data: a line of 64 digits and one of 2.
    PSWriter hex(print_settings(), print_page_format());
    ASSERT_TRUE(hex.StartPSFile("hex"));
    std::vector<UInt8> bytes(33, 0xA5);
    sendhexdata(&hex, bytes.data(), 33);
    hex.FinalizePSFile();
    std::string line;
    for (int i = 0; i < 32; ++i) line += "A5";
    EXPECT_NE(Bytes(hex.SpoolPath()).find("\n" + line + "\r\nA5\r\n"), std::string::npos);
    size_t prologs = 0;
    for (size_t at = ps.find("%%BeginProlog"); at != std::string::npos; at = ps.find("%%BeginProlog", at + 1)) ++prologs;
    EXPECT_EQ(prologs, 1u);
    // Ghostscript reads the whole file without an error.
    EXPECT_EQ(Render(ps).size(), 2u);
}

// A closed triangle is one m, three c and cp; an open one one m and two c; a shape name that
// holds a line end stays inside its comment.
TEST_F(Printing, ShapesGoOutAsPathsWithTheirNamesOnOneLine) {
    struct Case {
        bool open;
        size_t curves;
        bool closes;
    } cases[] = {{false, 3, true}, {true, 2, false}};
    for (const Case& c : cases) {
        shape* s = shape_maker::Polygon({{0, 0}, {10, 0}, {0, 10}}, c.open);
        s->flags |= kShapeStroked;
        s->stroke_width = 65536;
        s->name = TKVStringUTF8("tri\rangle) showpage");
        PSWriter w(print_settings(), print_page_format());
        ASSERT_TRUE(w.StartPSFile("shapes"));
        ps_print_type = 3;
        print_shape(&w, s, 1.0f, 1.0f, 0);
        ps_print_type = 2;
        w.FinalizePSFile();
        const std::string ps = Bytes(w.SpoolPath());
        auto count = [&](const std::string& what) {
            size_t n = 0;
            for (size_t at = ps.find(what); at != std::string::npos; at = ps.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count(" m\r"), 1u);
        EXPECT_EQ(count(" c\r"), c.curves);
        EXPECT_EQ(count("cp\r"), c.closes ? 1u : 0u);
        EXPECT_EQ(count("setgray"), 1u) << "a stroke alone on a separation page";
        EXPECT_NE(ps.find("%% tri angle\\) showpage\r"), std::string::npos);
        dispose_cruiser(s);
    }
}

// The page layout: 600 x 400 at 300 ppi prints 2 x 1.333 inches, centred; size to fit with
// separations leaves room for the marks; a picture larger than the page does not print.
TEST_F(Printing, LayoutCentresFitsAndRefuses) {
    canvas* doc = Picture(400, 600, "Layout.lmv", 300.0f);
    PageLayout L;
    short why = 0;
    ASSERT_TRUE(layout_page(doc, print_page_format(), 2, false, true, &L, &why));
    EXPECT_EQ(L.dev_width, 144);
    EXPECT_EQ(L.dev_height, 96);
    EXPECT_EQ(L.xoff, (576 - 144) / 2);
    EXPECT_EQ(L.yoff, (756 - 96) / 2);
    ASSERT_TRUE(layout_page(doc, print_page_format(), 3, true, true, &L, &why));
    EXPECT_NEAR(L.scale, std::min((756 / 72.0 - 2.0) / 400, (576 / 72.0 - 1.5) / 600) * 0.995, 1e-9);
    canvas* big = Picture(100, 1000, "Big.lmv", 72.0f);
    EXPECT_FALSE(layout_page(big, print_page_format(), 2, false, true, &L, &why));
    EXPECT_EQ(why, 214);
    calls.alerts.clear();
    DialogAnswerer answers;
    answers.AnswerPrint({{kPrintTypeKey, "2"}, {"destination", "file:" + At("big.pdf")}});
    EXPECT_EQ(printloop(big, true, false, true, true), 1);
    EXPECT_EQ(calls.alerts, std::vector<short>{kPrintFitAlert});
    // A size-to-fit value that is not a true Boolean reads as false.
    PMPrintSettingsSetValue(print_settings(), kSizeToFitKey, PMValue::Number(1));
    EXPECT_FALSE(GetSizeToFit());
}

}  // namespace
