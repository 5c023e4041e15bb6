// Print jobs written as our own PostScript and read back by Ghostscript: the composite, grey and
// separation pages reach a private CUPS queue and render to the document's pixels, with the
// registration marks and colour bars where the layout puts them; Save as PDF makes a PDF that
// pdftoppm renders the same; and the writer's framing, hex rows, shapes and escaping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PrintRendering.h"
#include "PrivateCups.h"
#include "SetUpFault.h"
#include "effects/tonal/Separations.h"
#include "fileio/documents/SavingDocuments.h"
#include "fileio/formats/EPSSettings.h"
#include "fileio/formats/FormatFixture.h"
#include "fileio/formats/TIFFReading.h"
#include "fileio/native/OutputFiles.h"
#include "fileio/print/EPSExport.h"
#include "fileio/print/EPSOptions.h"
#include "fileio/print/PSWriter.h"
#include "fileio/print/Printing.h"
#include "framework/data/DataSourceSerializer.h"
#include "palettes/panels/InfoPalette.h"
#include "platform/core/MacMemory.h"
#include "platform/print/PrintJobs.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/editing/shapes/ShapeMaker.h"

namespace {

// Tolerance per channel between the document's pixel and what Ghostscript draws of it.
constexpr int kTolerance = 6;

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
    // Renders PostScript or PDF bytes with the page's own size, page by page.
    std::vector<RenderedPage> Render(const std::string& data, bool pdf = false, bool grey = false) {
        const std::string in = At(pdf ? "job.pdf" : "job.ps");
        Write(in, data);
        std::string said;
        std::vector<RenderedPage> pages = render_pages(in, tmp.path(), pdf, grey, &said);
        if (!said.empty()) ADD_FAILURE() << "the renderer said: " << said;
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
    if (!cups.started()) SKIP_OR_FAIL_UNDER_CI(std::string("no private cupsd here: ") + cups.why());
    canvas* doc = Picture(40, 60, "Pattern (x)\r.lmv");
    const std::vector<UInt32> pixels = Pixels(doc);
    int cx = 0, cy = 0;

    ASSERT_EQ(Print(doc, 2, "printer:" + cups.queue()), 0);
    std::vector<RenderedPage> pages = Render(cups.take_job());
    ASSERT_EQ(pages.size(), 1u);
    Corner(doc, 2, &cx, &cy);
    std::vector<UInt8> rgb(pixels.size() * 3);
    convert4to3(pixels.data(), rgb.data(), long(pixels.size()));
    EXPECT_LE(worst_difference(pages[0], cx, cy, rgb, 60, 40, 3), kTolerance) << "composite";
    // Around the picture the paper stays white.
    EXPECT_EQ(pages[0].at(cx - 3, cy - 3, 0), 255);

    ASSERT_EQ(Print(doc, 4, "printer:" + cups.queue()), 0);
    pages = Render(cups.take_job(), false, true);
    ASSERT_EQ(pages.size(), 1u);
    Corner(doc, 4, &cx, &cy);
    std::vector<UInt8> lum(pixels.size());
    luminance_extract(pixels.data(), lum.data(), long(pixels.size()));
    EXPECT_LE(worst_difference(pages[0], cx, cy, lum, 60, 40, 1), kTolerance) << "grey";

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
        invertbuf(ink.data(), long(ink.size()));
        EXPECT_LE(worst_difference(pages[size_t(s)], cx, cy, ink, 60, 40, 1), kTolerance) << "plate " << s;
        // The marks' discs right, left and above the picture, beside their white inner cross.
        const RenderedPage& p = pages[size_t(s)];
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
    std::vector<RenderedPage> pages = Render(Bytes(pdf), true);
    ASSERT_EQ(pages.size(), 1u);
    int cx = 0, cy = 0;
    Corner(doc, 2, &cx, &cy);
    const std::vector<UInt32> pixels = Pixels(doc);
    std::vector<UInt8> rgb(pixels.size() * 3);
    convert4to3(pixels.data(), rgb.data(), long(pixels.size()));
    EXPECT_LE(worst_difference(pages[0], cx, cy, rgb, 60, 40, 3), kTolerance);
    // Raster printing (type 1) makes its PDF with the painter.
    const std::string raster = At("raster.pdf");
    ASSERT_EQ(Print(doc, 1, "file:" + raster), 0);
    pages = Render(Bytes(raster), true);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_LE(worst_difference(pages[0], cx, cy, rgb, 60, 40, 3), kTolerance) << "raster page";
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
    // No spool file is no job: said, and a failure. The name the job will take next is made a
    // folder, so the file cannot be created.
    const std::string next = next_spool_name();
    for (int i = 0; i < 4; ++i) next_spool_name();
    ASSERT_EQ(mkdir(next.c_str(), 0700), 0);
    calls.alerts.clear();
    EXPECT_EQ(Print(Picture(10, 10, "Small.lmv"), 2, "file:" + At("never.pdf")), 1);
    EXPECT_EQ(calls.alerts, std::vector<short>{kPrintSpoolAlert});
    EXPECT_NE(access(At("never.pdf").c_str(), F_OK), 0);
    rmdir(next.c_str());
    // A cancelled dialog is no failure and prints nothing.
    DialogAnswerer answers;
    answers.Cancel(AskKind::Dialog);
    calls.alerts.clear();
    EXPECT_EQ(printloop(Picture(10, 10, "Small.lmv"), true, false, true, true), 0);
    EXPECT_TRUE(calls.alerts.empty());
}

// The print type and the size-to-fit choice of an accepted dialog are kept with the preferences:
// after a restart the first dialog offers them again, and one accepted as offered prints with
// them.
TEST_F(Printing, TheLastDialogsPrintTypeAndFitAreOfferedAgainAfterARestart) {
    using Vexlo::Lumivar::Framework::DataSourceSerializer;
    canvas* doc = Picture(10, 10, "Small.lmv");
    {
        DialogAnswerer answers;
        answers.AnswerPrint({{kPrintTypeKey, "3"}, {kSizeToFitKey, "true"}, {"destination", "file:" + At("seps.pdf")}});
        printloop(doc, true, false, true, false);
        EXPECT_TRUE(answers.failures().empty());
    }
    ASSERT_EQ(print_type, 3);
    // A new run: the process's settings fresh, the preferences as they were kept.
    print_settings()->values.clear();
    print_type = 2;
    sizeToFit = false;
    {
        DialogAnswerer answers;
        answers.AnswerPrint({{"destination", "file:" + At("again.pdf")}});
        printloop(doc, true, false, true, false);
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(print_type, 3);
    EXPECT_TRUE(sizeToFit);
    // The program's own first choices again for the tests after.
    DataSourceSerializer* store = DataSourceSerializer::Instance(std::wstring());
    store->Write(std::wstring(L"Print-Type"), short(0));
    store->Write(std::wstring(L"Print-SizeToFit"), false);
    store->Save();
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

// The page's own PostScript, item 3 of the page-extras list, follows the picture and its shapes
// on every kind of PostScript page when the resources have one; without one nothing goes in
// its place (the program's own resources have none).
TEST_F(Printing, ThePagesOwnPostScriptFollowsThePicture) {
    canvas* doc = Picture(8, 12, "Extras.lmv", 72.0f);
    const std::string extra = "% the page's own PostScript\r";
    for (bool with_extra : {true, false}) {
        short file = kResFileNotOpened;
        if (with_extra) {
            FSSpec spec{};
            std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
            spec.name[0] = 6;
            std::memcpy(spec.name + 1, "Extras", 6);
            ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'rsrc', 0), noErr);
            file = FSpOpenResFile(&spec, fsRdWrPerm);
            ASSERT_NE(file, kResFileNotOpened);
            UseResFile(file);
            // Three items, the first two empty.
            std::string list = {0, 3, 0, 0, char(extra.size())};
            list += extra;
            Handle h = NewHandle(Size(list.size()));
            std::memcpy(*h, list.data(), list.size());
            AddResource(h, FOUR_CHAR_CODE("STR#"), 31, reinterpret_cast<const unsigned char*>("\0"));
            ASSERT_EQ(ResError(), noErr);
        }
        for (short type : {2, 3, 4}) {
            SCOPED_TRACE(std::to_string(type) + (with_extra ? " with" : " without"));
            print_type = type;
            PSWriter w(print_settings(), print_page_format());
            ASSERT_TRUE(w.StartPSFile("extras"));
            if (type == 3) ASSERT_TRUE(separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard")));
            EXPECT_TRUE(inner_print(doc, &w, type == 3 ? 0 : type == 4 ? -2 : -1, true, 90, true, false));
            if (type == 3) separation_terminate();
            ASSERT_TRUE(w.FinalizePSFile());
            const std::string ps = Bytes(w.SpoolPath());
            EXPECT_EQ(ps.find(extra) != std::string::npos, with_extra);
            EXPECT_EQ(ps.find("~31_3~"), std::string::npos);
        }
        if (file != kResFileNotOpened) CloseResFile(file);
    }
    print_type = 2;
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

// Shown annotations are drawn over the printed picture in document pixels, at the picture's
// place and scale, with a font to label them in; hidden ones are not sent.
TEST_F(Printing, ShownAnnotationsArePrintedOverThePicture) {
    canvas* doc = Picture(20, 30, "Annotated.lmv", 36.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) Put(doc->pd, y, x, 0xFFFFFFFFu);
    static bool shown;
    PrintAnnotationServices annotations;
    annotations.shown = [](canvas*) { return shown; };
    annotations.send = [](IPSWriter* w, canvas*, double, double) {
        sendstring(w, "2 setlinewidth newpath 5 10 moveto 25 10 lineto stroke\r");
        sendstring(w, "5 18 moveto (Ab) show\r");
    };
    install_print_annotations(annotations);
    for (bool on : {true, false}) {
        shown = on;
        const std::string pdf = At(on ? "shown.pdf" : "hidden.pdf");
        ASSERT_EQ(Print(doc, 2, "file:" + pdf), 0);
        std::vector<RenderedPage> pages = Render(Bytes(pdf), true);
        ASSERT_EQ(pages.size(), 1u);
        int cx = 0, cy = 0;
        Corner(doc, 2, &cx, &cy);
        // Pixel (15, 10) of the document is two points a pixel from its corner.
        EXPECT_EQ(pages[0].at(cx + 30, cy + 20, 0) < 64, on) << pages[0].at(cx + 30, cy + 20, 0);
        EXPECT_GT(pages[0].at(cx + 30, cy + 6, 0), 200);
    }
    install_print_annotations(PrintAnnotationServices());
}

// The Info palette's page preview takes the page format's paper, turned when landscape, with
// the page a margin inside it; a format whose margins leave no page gives none.
TEST_F(Printing, InfoPagePreviewFollowsThePageFormat) {
    struct Case {
        double w, h, margin;
        bool landscape, ok;
        double paper_w, paper_h;
    } cases[] = {{612, 792, 18, false, true, 612, 792},
                 {595, 842, 18, true, true, 842, 595},
                 {100, 100, 50, false, false, 0, 0}};
    for (const Case& c : cases) {
        OpaquePMPageFormat format;
        format.paper_width = c.w, format.paper_height = c.h, format.margin = c.margin,
        format.landscape = c.landscape;
        InfoPageFormat f;
        ASSERT_EQ(info_page_format(&format, true, &f), c.ok) << c.w;
        if (!c.ok) continue;
        EXPECT_EQ(f.paper_right - f.paper_left, c.paper_w);
        EXPECT_EQ(f.paper_bottom - f.paper_top, c.paper_h);
        EXPECT_EQ(f.page_left - f.paper_left, c.margin);
        EXPECT_EQ(f.paper_bottom - f.page_bottom, c.margin);
        EXPECT_TRUE(f.size_to_fit);
        // A 2-by-1 picture fitted to the page is centred on the paper.
        const InfoPageLayout layout =
            info_page_layout(short(c.paper_w), short(c.paper_h), 200, 100, 72.0, &f);
        EXPECT_EQ(layout.paper.right, short(c.paper_w));
        EXPECT_EQ(layout.image.left + layout.image.right, short(c.paper_w));
    }
}

// An EPS export makes the main file and four plates that Ghostscript reads, each plate the
// document's ink of it; binary and hexadecimal data alike.
TEST_F(Printing, EPSExportMakesFiveFilesGhostscriptReads) {
    canvas* doc = Picture(40, 60, "Export.eps");
    const std::vector<UInt32> pixels = Pixels(doc);
    for (bool hex : {false, true}) {
        eps_hex_data = hex;
        const std::string path = At(hex ? "hex.eps" : "binary.eps");
        ASSERT_EQ(create_EPS(doc, path), 0);
        ASSERT_TRUE(separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard")));
        for (int plate = 0; plate <= 4; ++plate) {
            const std::string file = plate ? eps_plate_name(path, plate) : path;
            const std::string out = At("eps.pnm");
            unlink(out.c_str());
            const std::string said = Run("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=" +
                                         std::string(plate ? "pgmraw" : "ppmraw") + " -sOutputFile='" + out + "' '" +
                                         file + "' 2>&1");
            EXPECT_EQ(said, "") << file;
            RenderedPage page = read_pnm(out);
            ASSERT_EQ(page.width, 60) << file << " begins:\n" << Bytes(file).substr(0, 700);
            ASSERT_EQ(page.height, 40) << file;
            if (plate) {
                std::vector<UInt8> ink(pixels.size());
                colorconvertcomponent(pixels.data(), ink.data(), long(ink.size()), short(plate - 1));
                invertbuf(ink.data(), long(ink.size()));
                EXPECT_LE(worst_difference(page, 0, 0, ink, 60, 40, 1), kTolerance) << file;
            }
        }
        separation_terminate();
    }
    eps_hex_data = false;
    // A plate that cannot be made leaves no file of the set behind.
    mkdir(eps_plate_name(At("blocked.eps"), 3).c_str(), 0700);
    EXPECT_EQ(create_EPS(doc, At("blocked.eps")), -1);
    for (int plate : {1, 2, 4}) EXPECT_NE(access(eps_plate_name(At("blocked.eps"), plate).c_str(), F_OK), 0);
    EXPECT_NE(access(At("blocked.eps").c_str(), F_OK), 0);
}

// The main file begins with the binary header naming its PostScript and its preview; the
// PostScript alone and the whole file both pass Ghostscript, and the preview, read by our own
// TIFF reader, is the document's picture at the point size of the page.
TEST_F(Printing, EPSMainFileCarriesAPreviewOfThePicture) {
    struct Case {
        short h, w;
        float resolution;
        short preview_w, preview_h;
    } cases[] = {{40, 60, 72.0f, 60, 40}, {20, 30, 36.0f, 60, 40}, {600, 600, 72.0f, 360, 360}};
    for (const Case& c : cases) {
        canvas* doc = Picture(c.h, c.w, "Preview.eps", c.resolution);
        const std::vector<UInt32> pixels = Pixels(doc);
        const std::string path = At("preview.eps");
        ASSERT_EQ(create_EPS(doc, path), 0);
        EXPECT_EQ(Run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + path + "' 2>&1"), "")
            << c.w;
        const std::string bytes = Bytes(path);
        ASSERT_GE(bytes.size(), size_t(kEPSHeaderBytes));
        auto at32 = [&](size_t i) {
            UInt32 v = 0;
            for (int k = 3; k >= 0; --k) v = (v << 8) | UInt8(bytes[i + size_t(k)]);
            return v;
        };
        ASSERT_EQ(bytes.substr(0, 4), "\xC5\xD0\xD3\xC6");
        const UInt32 ps_at = at32(4), ps_size = at32(8), tiff_at = at32(20), tiff_size = at32(24);
        ASSERT_EQ(ps_at, UInt32(kEPSHeaderBytes));
        ASSERT_EQ(tiff_at, ps_at + ps_size);
        ASSERT_EQ(size_t(tiff_at) + tiff_size, bytes.size());
        const std::string ps = bytes.substr(ps_at, ps_size);
        EXPECT_EQ(ps.substr(0, 11), "%!PS-Adobe-");
        Write(At("alone.eps"), ps);
        EXPECT_EQ(
            Run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + At("alone.eps") + "' 2>&1"),
            "");
        std::istringstream in(bytes.substr(tiff_at, tiff_size));
        canvas* preview = Keep(
            open_TIFF(in, TKVStringUTF8(At("preview.tif").c_str()), false, true, false, false));
        ASSERT_NE(preview, nullptr) << c.w;
        ASSERT_EQ(preview->width, c.preview_w);
        ASSERT_EQ(preview->height, c.preview_h);
        // Each preview pixel is the document's pixel under it.
        const std::vector<UInt32> shown = Pixels(preview);
        int wrong = 0;
        for (short y = 0; y < preview->height; ++y)
            for (short x = 0; x < preview->width; ++x) {
                const UInt32 want = pixels[size_t(y * c.h / c.preview_h) * size_t(c.w) +
                                           size_t(x * c.w / c.preview_w)];
                if ((shown[size_t(y) * size_t(preview->width) + size_t(x)] & 0xFFFFFF) !=
                    (want & 0xFFFFFF))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.w << " x " << c.h;
        // The reader keeps whole pixels an inch.
        EXPECT_NEAR(preview->resolution, 72.0 * c.preview_w / (c.w * 72.0 / c.resolution), 0.5);
    }
}

// The options dialog: OK stores what it shows (switches, spot type, the composite's kind) and
// the file follows them; Cancel writes nothing and keeps the settings.
TEST_F(Printing, EPSOptionsDialogSetsTheExportAndCancelWritesNothing) {
    canvas* doc = Picture(40, 60, "Options.eps");
    eps_do_dialog = true;
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {3, 4, 12, 9})).PickPopUpItem({"Line"});
        ASSERT_EQ(create_EPS(doc, At("options.eps"), std::string(), true), 0);
        EXPECT_TRUE(answers.failures().empty()) << answers.failures().front();
    }
    EXPECT_TRUE(eps_hex_data);
    EXPECT_TRUE(eps_no_dotgain);
    EXPECT_TRUE(eps_main_file_data);
    EXPECT_FALSE(eps_main_file_color);
    EXPECT_EQ(eps_spot_type, 3);
    const std::string written = Bytes(At("options.eps"));
    EXPECT_NE(written.find(get_post_string(91)), std::string::npos);
    EXPECT_EQ(written.find(get_post_string(77)), std::string::npos);
    EXPECT_EQ(
        Run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + At("options.eps") + "' 2>&1"),
        "");
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2, {3, 11}));
        EXPECT_EQ(create_EPS(doc, At("cancelled.eps"), std::string(), true), kEPSCancelled);
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_NE(access(At("cancelled.eps").c_str(), F_OK), 0);
    EXPECT_TRUE(eps_hex_data);
    EXPECT_TRUE(eps_main_file_data);
    // Script playback saves without asking.
    eps_do_dialog = false;
    EXPECT_EQ(create_EPS(doc, At("played.eps"), std::string(), true), 0);
    eps_do_dialog = true;
    set_eps_flags(0x30);
    eps_spot_type = 1;
}

// Preview sizes in 64 bits: reduced to about 128000 pixels, never 0 band rows, and sizes no
// preview can have refused before anything is allocated.
TEST_F(Printing, EPSPreviewSizesAreSafe) {
    struct Case {
        long w, h;
        bool ok;
        long numer, width, height;
    } cases[] = {{1000, 1000, true, 279, 359, 359}, {100, 100, true, 1, 100, 100}, {32767, 1, true, 1, 32767, 1},
                 {32767, 32767, true, 9158, 358, 358}, {0, 10, false, 0, 0, 0}, {40000, 10, false, 0, 0, 0}};
    for (const Case& c : cases) {
        EPSPreview p;
        ASSERT_EQ(eps_preview_size(c.w, c.h, &p), c.ok) << c.w << " x " << c.h;
        if (!c.ok) continue;
        EXPECT_EQ(p.numer, c.numer) << c.w << " x " << c.h;
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_GE(p.band_rows, 1);
        EXPECT_LE(p.band_rows * p.width * 4, std::max(128000L, p.width * 4));
    }
}

std::vector<std::string> g_not_created;  // the names the could-not-create message named

// A set that cannot be made says why before anything is written: a volume without room for
// it gets the write-failure alert, a main file or plate that cannot be created the message
// naming it; no file of the set is left either way.
TEST_F(Printing, AnEPSSetThatCannotBeMadeSaysWhy) {
    canvas* doc = Picture(20, 30, "Said.eps");
    DocumentServices s = document_services();
    s.show_message = [](const std::wstring&, const TKVStringUTF8& name) -> short {
        g_not_created.emplace_back(name.StrGet());
        return 1;
    };
    install_document_services(&s);
    struct Case {
        const char* name;
        bool full_volume;
        int blocked;  // 0 the main file, 1 to 4 a plate, -1 none
        short result;
        std::vector<short> alerts;
    } cases[] = {{"full.eps", true, -1, 1, {kWriteFailureAlert}},
                 {"main.eps", false, 0, 1, {}},
                 {"plate.eps", false, 3, -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = At(c.name);
        const std::string blocked = c.blocked == 0 ? path : c.blocked > 0 ? eps_plate_name(path, c.blocked) : "";
        if (!blocked.empty()) ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
        calls.alerts.clear();
        g_not_created.clear();
        if (c.full_volume)
            set_free_space_probe([](const std::string&, UInt64& free_bytes) {
                free_bytes = 1024;
                return true;
            });
        const short result = create_EPS(doc, path);
        set_free_space_probe(nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Alerts(), c.alerts);
        const std::vector<std::string> named =
            blocked.empty() ? std::vector<std::string>{} : std::vector<std::string>{blocked.substr(blocked.rfind('/') + 1)};
        EXPECT_EQ(g_not_created, named);
        for (int plate = 0; plate <= 4; ++plate) {
            const std::string file = plate ? eps_plate_name(path, plate) : path;
            if (file != blocked) EXPECT_NE(access(file.c_str(), F_OK), 0) << file;
        }
        if (!blocked.empty()) rmdir(blocked.c_str());
    }
}

// Saving in the EPS type writes the set under the document's name, its plates beside it, and
// leaves no temporary file.
TEST_F(Printing, SavingAsEPSWritesTheSetUnderItsName) {
    canvas* doc = Picture(20, 30, "study.eps");
    doc->file_type->SetFileType(10);
    ASSERT_EQ(write_out_file(doc, 0, true, false, false), 0);
    EXPECT_EQ(std::string(doc->getFullPathPOSIX().StrGet()), At("study.eps"));
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
        ++entries;
        EXPECT_EQ(e.path().filename().string().rfind("study.eps", 0), 0u) << e.path();
    }
    EXPECT_EQ(entries, 5u);
    const std::string main = Bytes(At("study.eps"));
    EXPECT_NE(main.find("%%CyanPlate: (study.eps.C)"), std::string::npos);
    EXPECT_EQ(Run("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=nullpage '" + At("study.eps") + "' 2>&1"), "");
}

}  // namespace
