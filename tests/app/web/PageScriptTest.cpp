#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/web/WebControl.h"
#include "bundles/webwindow/PagePictures.h"
#include "bundles/webwindow/PageScript.h"
#include "bundles/webwindow/PageText.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TestApplication.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kWidth = 200, kHeight = 200;

// A page laid out and drawn as a web window does: its scripts run, its pictures read, the
// pictures drawn over a white page; what went wrong in reports.
struct Page {
    TestTempFolder temp;
    std::string folder = temp.path() + "/pages", path = folder + "/page.html";
    std::vector<std::string> reports;
    PageState state;
    PageScript script{[this](const std::string& m) { reports.push_back(m); }, 100};
    PagePictures pictures;
    PageDocument document;
    std::vector<uint32_t> pixels;
    std::vector<DrawnPicture> drawn;

    Page() { std::filesystem::create_directories(folder); }
    void Picture(const std::string& name, QRgb colour) {
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(folder + "/" + name), "PNG"));
    }
    void Load(const std::string& markup) {
        std::ofstream(path) << markup;
        state = PageState{};
        state.source = markup;
        LoadSubframes(state, path, [](const std::string&, int) { return true; });
        script.Start(state);
        Draw();
    }
    void Draw() {
        pictures.SetMarkup(state, path, document,
                           [this](const std::string& m) { reports.push_back(m); });
        pixels.assign(size_t(kWidth) * kHeight, kWhite);
        document.setTextWidth(kWidth);
        drawn = DrawPagePictures(document, pixels.data(), kWidth, kHeight, QPointF(0, 0));
    }
    std::string Text() const { return document.toPlainText().toStdString(); }
    int Count(uint32_t colour) const {
        return int(std::count(pixels.begin(), pixels.end(), colour));
    }
    std::string Reports() const {
        std::string all;
        for (const std::string& r : reports) all += r + "\n";
        return all;
    }
};

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// Layout and the script engine need the application object.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartTestApplication()); }
    void TearDown() override { PlatformEndApplication(); }
};
class PageScriptRuns : public PageTest {};
class PagePictureFiles : public PageTest {};

}  // namespace

// The page's own script sets an element's text and a picture's source before the page shows.
TEST_F(PageScriptRuns, ThePagesScriptShowsOnTheDrawnPage) {
    Page page;
    page.Picture("red.png", kRed);
    page.Load(
        "<p id=\"caption\">before</p><p><img id=\"picture\" src=\"\"></p>"
        "<script>var p = document.getElementById('picture');"
        "p.src = 'red' + '.png';"
        "document.getElementById('caption').textContent = 'set by <the> script ' + "
        "p.tagName;</script>");
    EXPECT_NE(page.Text().find("set by <the> script IMG"), std::string::npos) << page.Text();
    EXPECT_EQ(page.Text().find("before"), std::string::npos);
    ASSERT_EQ(page.drawn.size(), 1u) << page.Reports();
    EXPECT_EQ(page.drawn[0].rect.size(), QSize(8, 6));
    EXPECT_EQ(page.Count(kRed), 8 * 6);
    EXPECT_TRUE(page.reports.empty()) << page.Reports();
    // Without its script the page shows neither.
    Page plain;
    plain.Picture("red.png", kRed);
    plain.Load("<p id=\"caption\">before</p><p><img id=\"picture\" src=\"\"></p>");
    EXPECT_NE(plain.Text().find("before"), std::string::npos);
    EXPECT_EQ(plain.Count(kRed), 0);
}

// The program's calls, as the web control writes them, reach the page's functions: the values
// it set first are theirs, and a call names its arguments.
TEST_F(PageScriptRuns, TheProgramsCallsReachThePagesFunctions) {
    Page page;
    page.Picture("red.png", kRed);
    page.Picture("blue.png", kBlue);
    page.Load(
        "<p><img id=\"picture\" src=\"red.png\"></p><p id=\"out\">none</p>"
        "<p>Artist <span id=\"global_artists_page\">01</span></p>"
        "<script>var global_glory_index = 0; var pictures = ['red.png', 'blue.png'];"
        "function loadImage(extra) {"
        "  var i = Number(global_glory_index) < 0 ? 1 : 0;"
        "  document.getElementById('picture').src = pictures[i];"
        "  document.getElementById('out').textContent = 'index ' + global_glory_index + ' artist ' "
        "+"
        "      global_artists_page + (extra === undefined ? '' : ' with ' + extra);"
        "}</script>");
    EXPECT_EQ(page.Count(kRed), 48);
    struct Call {
        std::string script, shown;
    };
    const Call calls[] = {
        {CWebControl::AssignmentScript("global_glory_index", L"-1"), "none"},
        {CWebControl::AssignmentScript("global_artists_page", L"07"), "none"},
        {CWebControl::FunctionCallScript("loadImage"), "index -1 artist 07"},
        {"loadImage('two', 2);", "index -1 artist 07 with two"},
    };
    for (const Call& call : calls) {
        EXPECT_TRUE(page.script.RunFromProgram(page.state, call.script))
            << call.script << page.Reports();
        page.Draw();
        EXPECT_NE(page.Text().find(call.shown), std::string::npos)
            << call.script << ": " << page.Text();
    }
    // The program's value shows in the element of its name too.
    EXPECT_NE(page.Text().find("Artist 07"), std::string::npos) << page.Text();
    EXPECT_EQ(page.Count(kRed), 0);
    EXPECT_EQ(page.Count(kBlue), 48);
    // A function the page does not have is reported; the page stays.
    EXPECT_FALSE(
        page.script.RunFromProgram(page.state, CWebControl::FunctionCallScript("setFrame")));
    page.Draw();
    EXPECT_NE(page.Reports().find("setFrame"), std::string::npos) << page.Reports();
    EXPECT_EQ(page.Count(kBlue), 48);
}

// A failing script and one that never ends are reported and stopped; the page shows what it had
// (and what the script set before it stopped), and later scripts run.
TEST_F(PageScriptRuns, AFailingOrRunawayScriptLeavesThePageShown) {
    struct Case {
        const char* script;
        const char* report;
        const char* shown;
    };
    const Case cases[] = {
        {"throw new Error('boom')", "failed at line 1: Error: boom", "kept"},
        {"this is not a script(", "failed at line 1: SyntaxError", "kept"},
        {"undefinedFunction()", "ReferenceError", "kept"},
        {"function f() { f(); } f();", "RangeError", "kept"},
        {"for (;;) {}", "was stopped: it ran longer than 100 ms", "kept"},
        {"var e = document.getElementById('caption'); e.textContent = 'half';"
         "for (;;) { try { for (;;) {} } catch (x) {} }",
         "was stopped", "half"},
        {"alert('hello', 2)", "says: hello 2", "kept"},
        // Nothing outside the page: no requests, no modules, no files.
        {"XMLHttpRequest", "ReferenceError", "kept"},
        {"import('/etc/passwd')", "SyntaxError", "kept"},
        {"Qt.include('/etc/passwd')", "ReferenceError", "kept"},
    };
    for (const Case& c : cases) {
        Page page;
        page.Load(std::string("<p id=\"caption\">kept</p><p>the page</p><script>") + c.script +
                  "</script><script>document.getElementById('after').textContent = 'ran';</script>"
                  "<p id=\"after\">not yet</p>");
        EXPECT_NE(page.Reports().find(c.report), std::string::npos) << c.script << "\n"
                                                                    << page.Reports();
        EXPECT_NE(page.Text().find(c.shown), std::string::npos) << c.script << ": " << page.Text();
        EXPECT_NE(page.Text().find("the page"), std::string::npos) << c.script;
        EXPECT_NE(page.Text().find("ran"), std::string::npos) << c.script << ": " << page.Text();
    }
}

// Each script has the whole time allowed from its own start, whatever ran before it: scripts
// run back to back, each taking half the time, are never stopped, and one that never ends still
// is, at its own time, with the scripts after it running in full.
TEST_F(PageScriptRuns, EveryScriptHasItsWholeTimeFromItsOwnStart) {
    constexpr int kLongest = 400;
    std::vector<std::string> reports;
    PageScript script([&](const std::string& m) { reports.push_back(m); }, kLongest);
    PageState page;
    page.source = "<p id=\"caption\">kept</p>";
    const std::string half =
        "var t = Date.now(); while (Date.now() - t < " + std::to_string(kLongest / 2) + ") {}";
    struct Step {
        std::string script;
        bool runs;
    };
    const Step steps[] = {
        {half, true}, {half, true},
        {half, true}, {"for (;;) {}", false},
        {half, true}, {"document.getElementById('caption').textContent = 'last';", true},
    };
    for (const Step& step : steps) {
        reports.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(script.Run(page, step.script, "step"), step.runs) << step.script;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        if (!step.runs) {
            EXPECT_GE(took, kLongest) << "stopped before its time";
        }
        EXPECT_EQ(reports.empty(), step.runs)
            << step.script << ": " << (reports.empty() ? "" : reports.front());
    }
    EXPECT_EQ(page.texts["caption"], "last");
}

// A page whose scripts only declare empty functions, call them and take the program's quoted
// values needs no engine until a script does more; what those scripts did is then the engine's
// as if it had run them as they came: the values, the functions and what a later script finds
// of them, the declarations coming first in their script, a name set to a text no longer a
// function. Each case's last script reads them back into "out".
TEST_F(PageScriptRuns, ScriptsThatChangeNothingShownWaitForTheEngineAndKeepTheirEffect) {
    struct Case {
        const char* page_script;
        std::vector<std::string> program;  // run in turn; runs says which of them succeed
        std::vector<bool> runs;
        bool engine;  // whether those needed the engine
        const char* reader;
        const char* out;
        const char* report;  // in the reports, when not empty
    };
    const std::string quoted = CWebControl::AssignmentScript("frame", L"a \"b\" \\ c\nd");
    const std::string call = CWebControl::FunctionCallScript("setFrame");
    const Case cases[] = {
        {"function setFrame() {}",
         {quoted, call, CWebControl::AssignmentScript("page", L"05")},
         {true, true, true},
         false,
         "o.textContent = [frame === 'a \"b\" \\\\ c\\nd', page, typeof setFrame].join('|');",
         "true|05|function",
         ""},
        {"/* made */ function setFrame ( ) { } // by the page\n;",
         {call, call},
         {true, true},
         false,
         "o.textContent = typeof setFrame;",
         "function",
         ""},
        // Declared after a name was set to a text in the same script: the text stands.
        {"setFrame = \"x\"; function setFrame() {}",
         {call},
         {false},
         true,
         "o.textContent = typeof setFrame;",
         "string",
         "TypeError"},
        {"function setFrame() {}",
         {"setFrame = \"x\";", call},
         {true, false},
         true,
         "o.textContent = setFrame;",
         "x",
         "TypeError"},
        // Set to a text, then declared again by a later script: a function again.
        {"function setFrame() {}",
         {"setFrame = \"x\";", "function setFrame() {}", call},
         {true, true, true},
         false,
         "o.textContent = typeof setFrame;",
         "function",
         ""},
        {"function other() {}",
         {call},
         {false},
         true,
         "o.textContent = typeof other;",
         "function",
         "ReferenceError"},
        {"",
         {"undefined = \"x\";", "NaN = \"x\";"},
         {true, true},
         true,
         "o.textContent = typeof undefined + ' ' + typeof NaN;",
         "undefined number",
         ""},
        {"function setFrame() { document.getElementById('out').textContent = 'ran'; }",
         {call},
         {true},
         true,
         "o.textContent += ' then';",
         "ran then",
         ""},
        {"function setFrame() {}",
         {"setFrame(1);"},
         {true},
         true,
         "o.textContent = typeof setFrame;",
         "function",
         ""},
        {"function setFrame() {}",
         {"frame = \"open"},
         {false},
         true,
         "o.textContent = 'read';",
         "read",
         "SyntaxError"},
    };
    for (const Case& c : cases) {
        Page page;
        page.Load(std::string("<p id=\"out\">none</p><span id=\"frame\"></span><script>") +
                  c.page_script + "</script>");
        for (size_t i = 0; i < c.program.size(); ++i)
            EXPECT_EQ(page.script.RunFromProgram(page.state, c.program[i]), c.runs[i])
                << c.page_script << " / " << c.program[i] << "\n"
                << page.Reports();
        EXPECT_EQ(page.script.HasEngine(), c.engine) << c.page_script;
        EXPECT_TRUE(page.script.RunFromProgram(
            page.state, std::string("var o = document.getElementById('out');") + c.reader))
            << c.page_script << "\n"
            << page.Reports();
        page.Draw();
        EXPECT_NE(page.Text().find(c.out), std::string::npos)
            << c.page_script << ": " << page.Text() << "\n"
            << page.Reports();
        if (*c.report) {
            EXPECT_NE(page.Reports().find(c.report), std::string::npos) << c.page_script << "\n"
                                                                        << page.Reports();
        } else {
            EXPECT_EQ(page.Reports(), "") << c.page_script;
        }
    }
    // The program's value shows in its element with no engine at all.
    Page page;
    page.Load("<span id=\"frame\">none</span><script>function setFrame() {}</script>");
    EXPECT_TRUE(page.script.RunFromProgram(page.state, quoted));
    page.Draw();
    EXPECT_NE(page.Text().find("a \"b\""), std::string::npos) << page.Text();
    EXPECT_FALSE(page.script.HasEngine());
}

// Pictures show only from files of the page's own folder (a subframe's against its own place);
// a file outside it, an address, a file that is no picture or claims a huge size shows nothing,
// is never handed to the layout, and is reported once.
TEST_F(PagePictureFiles, OnlyTheFoldersOwnPicturesAreDrawn) {
    Page page;
    page.Picture("red.png", kRed);
    std::filesystem::create_directories(page.folder + "/inner");
    page.Picture("inner/blue.png", kBlue);
    QImage outside(8, 6, QImage::Format_ARGB32);
    outside.fill(0xFF00FF00u);
    ASSERT_TRUE(outside.save(QString::fromStdString(page.temp.path() + "/outside.png"), "PNG"));
    std::ofstream(page.folder + "/noise.png")
        << "\x89PNG\r\n\x1a\n this is not the rest of a picture";
    // A picture's header claiming 100000 by 100000 pixels, its data starting.
    std::ofstream(page.folder + "/huge.png", std::ios::binary) << std::string(
        "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\xa8\x52\x0b\xc8"
        "\0\0\0\0IDAT\x35\xaf\x06\x1e",
        45);
    std::ofstream(page.folder + "/inner/frame.html")
        << "<body><img src=\"blue.png\"><img src=\"../../outside.png\"></body>";
    const char* refused[] = {"../outside.png",
                             "http://example.com/red.png",
                             "file:///etc/hostname",
                             "noise.png",
                             "huge.png",
                             "missing.png",
                             "/etc/passwd"};
    std::string markup =
        "<p><img src=\"red.png\" width=\"16\"></p><iframe src=\"inner/frame.html\"></iframe>";
    for (const char* src : refused) markup += std::string("<img src=\"") + src + "\">";
    page.Load(markup);
    EXPECT_EQ(page.drawn.size(), 2u) << page.Reports();
    EXPECT_EQ(page.Count(kRed), 16 * 12);  // its width given, its height kept in proportion
    EXPECT_EQ(page.Count(kBlue), 48);
    EXPECT_EQ(page.Count(0xFF00FF00u), 0);
    const std::string html = PageHTML(page.state);
    for (const char* src : refused) {
        EXPECT_EQ(html.find(src), std::string::npos) << src;
        EXPECT_NE(page.Reports().find(std::string("\"") + src + "\" is not shown"),
                  std::string::npos)
            << src << "\n"
            << page.Reports();
    }
    EXPECT_NE(page.Reports().find("\"../../outside.png\" is not shown"), std::string::npos)
        << page.Reports();
    EXPECT_NE(page.Reports().find("100000 by 100000"), std::string::npos) << page.Reports();
    // Drawn again, nothing is reported again.
    const size_t reported = page.reports.size();
    page.Draw();
    EXPECT_EQ(page.reports.size(), reported);
    EXPECT_EQ(page.Count(kRed), 16 * 12);
}

// A picture the program hands over decoded stands for its file, under any path to it, while the
// file is the one it was decoded from; a file written since, a picture taken back or one handed
// over for another file leaves the page showing what the file holds.
TEST_F(PagePictureFiles, APictureHandedOverStandsForItsFileOnlyWhileTheFileIsUnchanged) {
    constexpr uint32_t kGreen = 0xFF00FF00u;
    const std::vector<uint32_t> green(8 * 6, kGreen);
    enum class After { Nothing, FileWritten, TakenBack, OtherFile };
    const struct {
        const char* name;
        After after;
        uint32_t shown;
    } cases[] = {
        {"unchanged", After::Nothing, kGreen},
        {"written since", After::FileWritten, kBlue},
        {"taken back", After::TakenBack, kRed},
        {"another file's", After::OtherFile, kRed},
    };
    for (const auto& c : cases) {
        Page page;
        page.Picture("red.png", kRed);
        page.Picture("other.png", kRed);
        const std::string handed =
            page.folder + (c.after == After::OtherFile ? "/other.png" : "/./red.png");
        KeepDecodedPicture(handed, green.data(), 8, 6);
        if (c.after == After::FileWritten) {
            QImage blue(9, 6, QImage::Format_ARGB32);  // another size: the file's length changes
            blue.fill(kBlue);
            ASSERT_TRUE(blue.save(QString::fromStdString(page.folder + "/red.png"), "PNG"));
        }
        if (c.after == After::TakenBack) KeepDecodedPicture(handed, nullptr, 0, 0);
        page.Load("<p><img src=\"red.png\" width=\"16\"></p>");
        EXPECT_EQ(page.drawn.size(), 1u) << c.name << "\n" << page.Reports();
        EXPECT_GT(page.Count(c.shown), 0) << c.name;
        for (const uint32_t other : {kGreen, kBlue, kRed})
            if (other != c.shown) {
                EXPECT_EQ(page.Count(other), 0) << c.name;
            }
        KeepDecodedPicture(handed, nullptr, 0, 0);
    }
}

// The markup laid out holds no picture the loader did not read: the layout is never handed an
// address of its own to look up.
TEST(WebPageValues, APictureNotReadIsLeftOutOfTheMarkup) {
    PageState page;
    page.source =
        "<p>a</p><img src=\"/etc/passwd\" width=\"3\"><img id=\"x\" src=\"ok.png\" width=\"4\" "
        "height=\"5x\">";
    EXPECT_EQ(PageHTML(page), "<p>a</p>");
    page.images["ok.png"] = "lumivar-page-picture:1";
    EXPECT_EQ(PageHTML(page), "<p>a</p><img src=\"lumivar-page-picture:1\" width=\"4\">");
    // A script's new source is the one shown.
    page.sources["x"] = "other.png";
    EXPECT_EQ(PageHTML(page), "<p>a</p>");
    // The layout takes a picture's tag past spaces after its "<", ASCII or not: such a tag is a
    // picture here too, or left out.
    for (const char* odd : {"< img src=\"/etc/passwd\">", "<\t\nIMG src=\"/etc/passwd\">",
                            "<\xc2\xa0img src=\"/etc/passwd\">", "<\xe3\x80\x80img src=\"/etc/passwd\">"}) {
        page.source = std::string("<p>a</p>") + odd + "<p>b</p>";
        EXPECT_EQ(PageHTML(page), "<p>a</p><p>b</p>") << odd;
    }
}
