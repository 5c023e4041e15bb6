#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/web/ChannelTags.h"
#include "app/web/WebControl.h"
#include "app/web/WelcomeScreen.h"
#include "bundles/webwindow/PageText.h"
#include "tests/support/app/AppTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "plugins/host/PluginModules.h"

namespace {

std::vector<std::string> g_seen;

int first(const char* url) {
    g_seen.push_back(std::string("first ") + url);
    return 1;
}
int second(const char* url) {
    g_seen.push_back(std::string("second ") + url);
    return 2;
}

class LinkTable : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetWebAssociationsForTests();
        g_seen.clear();
    }
    void TearDown() override { ForgetWebAssociationsForTests(); }
};

TEST_F(LinkTable, TheFirstMatchingPrefixRunsAndNoMatchRunsNothing) {
    const CWebControl::LinkAssociation entries[] = {
        {"lumivar://mru/", first}, {"lumivar://mru/1", second}, {"lumivar://mru/", second}};
    CWebControl::Associate(entries, 3);
    EXPECT_EQ(CWebControl::HandleCallback("lumivar://mru/12"), 1);
    EXPECT_EQ(CWebControl::HandleCallback("LUMIVAR://mru/1"), 0);  // case counts
    EXPECT_EQ(CWebControl::HandleCallback("lumivar://other"), 0);
    EXPECT_EQ(g_seen, std::vector<std::string>{"first lumivar://mru/12"});
}

TEST_F(LinkTable, AnEmptyPrefixMatchesEveryURLAndLongURLsAreCut) {
    EXPECT_EQ(CWebControl::HandleCallback("lumivar://new/"), 0);  // no table yet
    const CWebControl::LinkAssociation entries[] = {{"", second}};
    CWebControl::Associate(entries, 1);
    const std::string url = "lumivar://x/" + std::string(2000 - 12, 'a');
    EXPECT_EQ(CWebControl::HandleCallback(url.c_str()), 2);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], "second " + url.substr(0, 1023));
}

TEST_F(LinkTable, APrefixIsKeptToItsFirst255Characters) {
    CWebControl::LinkAssociation long_entry{};
    std::memset(long_entry.prefix, 'p', sizeof long_entry.prefix);  // no terminator at all
    long_entry.handler = first;
    CWebControl::Associate(&long_entry, 1);
    EXPECT_EQ(CWebControl::HandleCallback((std::string(255, 'p') + "tail").c_str()), 1);
    EXPECT_EQ(CWebControl::HandleCallback(std::string(254, 'p').c_str()), 0);
}

// Without the bundle nothing is bound and nothing is recorded; the binding can be made again.
TEST(WebWindowBinding, WithoutTheBundleEverythingIsQuietlyMissing) {
    TestTempFolder folder;
    set_plugin_folder_for_checks(folder.path());
    Quillfern::finalize();
    Quillfern* q = Quillfern::GetInstance();
    EXPECT_FALSE(q->IsAvailable());
    EXPECT_FALSE(q->IsLoaded());
    EXPECT_EQ(q->OpenWebWindow(), nullptr);
    EXPECT_EQ(q->RunJavaScript(), nullptr);
    q->SetupLumivarURLCallback(LumivarCallback);
    EXPECT_EQ(q->URLCallback(), nullptr);
    CWebControl web;
    EXPECT_EQ(web.Initialize(), 1);
    EXPECT_EQ(web.GetContainerWindow(), nullptr);
    EXPECT_EQ(web.CallJavascriptFunction("setFrame"), 0);
    EXPECT_EQ(web.SetSelectValue("mru", 2), 0);
    EXPECT_FALSE(web.Show(false));
    Quillfern::finalize();
    Quillfern::finalize();
    EXPECT_NE(Quillfern::GetInstance(), nullptr);
    Quillfern::finalize();
    set_plugin_folder_for_checks("");
}

// A value with quotes, backslashes and line ends stays one quoted text of the assignment.
TEST(WebPageValues, AnAssignmentCannotBeBrokenOutOf) {
    const std::wstring hostile = L"a\"; evil(); x = \"b\\\nc";
    const std::string script = CWebControl::AssignmentScript("global_version", hostile);
    EXPECT_EQ(script, "global_version = \"a\\\"; evil(); x = \\\"b\\\\\\nc\";");
    PageState page;
    ASSERT_TRUE(RunPageScript(page, script));
    EXPECT_EQ(page.texts["global_version"], "a\"; evil(); x = \"b\\\nc");
    EXPECT_EQ(page.texts.size(), 1u);
    // Too long for the script buffer: nothing rather than a cut assignment.
    EXPECT_TRUE(CWebControl::AssignmentScript("v", std::wstring(1100, L'x')).empty());
}

TEST(WebPageValues, OnlyThePlainAssignmentRuns) {
    PageState page;
    for (const char* script : {"setFrame();", "x = y;", "x = \"open", "1x = \"a\";", "x = \"a\"; y()", ""})
        EXPECT_FALSE(RunPageScript(page, script)) << script;
    EXPECT_TRUE(page.texts.empty());
    EXPECT_TRUE(RunPageScript(page, "  global_left_frame=\"Welcome/tip1.html\"  "));
    EXPECT_EQ(page.texts["global_left_frame"], "Welcome/tip1.html");
}

TEST(WebPageValues, ThePageShowsItsValuesListsAndBoxesEscaped) {
    PageState page;
    page.source =
        "<p>v<span id=\"global_version\">0</span></p><script>alert(1)</script>"
        "<select id=\"mru\" href=\"lumivar://mru/\"><option>x</option></select>"
        "<input type=\"checkbox\" id=\"showCheck\" href=\"lumivar://check/\">";
    page.texts["global_version"] = "<b>1</b>";
    page.options["mru"] = {"Recent", "A & B.png"};
    page.checks["showCheck"] = true;
    const std::string html = PageHTML(page);
    EXPECT_NE(html.find("&lt;b&gt;1&lt;/b&gt;</span>"), std::string::npos) << html;
    EXPECT_EQ(html.find("alert"), std::string::npos);
    EXPECT_NE(html.find("<b>Recent</b><br><a href=\"lumivar://mru/1\">A &amp; B.png</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("[x]"), std::string::npos);
    // A click on the box turns it off and says so to its address.
    EXPECT_EQ(ToggleLink(page, "lumivar-page-check:showCheck"), "lumivar://check/false");
    EXPECT_EQ(ToggleLink(page, "lumivar://new/"), "lumivar://new/");
    // A page cut inside a tag ends there.
    page.source = "<p>ok</p><span id=\"global_version";
    EXPECT_EQ(PageHTML(page), "<p>ok</p>");
}

// A subframe that may load is drawn in its element's place, its scripts and frames dropped; one
// that may not is left out.
TEST(WebPageValues, ASubframeThatLoadsIsDrawnInItsPlace) {
    PageState page;
    page.source = "<p>before</p><iframe src=\"sub.html\">fallback</iframe><p>between</p>"
                  "<iframe src=\"http://example.com/\"></iframe><frame src=\"other.html\"><p>after</p>";
    page.frames["sub.html"] = "<html><body><p>the subframe</p><script>x()</script>"
                              "<iframe src=\"deeper.html\"></iframe></body></html>";
    const std::string html = PageHTML(page);
    EXPECT_EQ(html, "<p>before</p><div class=\"frame\"><p>the subframe</p></div><p>between</p><p>after</p>");
}

// Subframes of subframes load from the page's own folder, each address against the frame
// holding it, and are drawn in their places; a frame holding a page on its way, a file outside
// the folder and frames past the deepest level are not.
TEST(WebPageValues, ASubframesOwnSubframesAreLoadedAndDrawnInTheirPlaces) {
    TestTempFolder temp;
    const std::string pages = temp.path() + "/pages";
    std::filesystem::create_directories(pages + "/inner");
    std::ofstream(temp.path() + "/outside.html") << "<p>outside</p>";
    std::ofstream(pages + "/page.html") << "<p>top</p><iframe src=\"inner/one.html\"></iframe>";
    std::ofstream(pages + "/inner/one.html")
        << "<body><p>one</p><iframe src=\"two.html\"></iframe><iframe "
           "src=\"../../outside.html\"></iframe>"
           "<frame src=\"../page.html\"></body>";
    // Two frames each other's: the way down stops at the first one already on it.
    std::ofstream(pages + "/inner/two.html") << "<p>two</p><iframe src=\"../deep.html\"></iframe>";
    std::ofstream(pages + "/deep.html") << "<p>deep</p><iframe src=\"again.html\"></iframe>";
    std::ofstream(pages + "/again.html") << "<p>again</p><iframe src=\"deep.html\"></iframe>";

    PageState page;
    page.source = "<p>top</p><iframe src=\"inner/one.html\"></iframe>";
    std::vector<int> asked;
    const std::vector<LoadedSubframe> loaded =
        LoadSubframes(page, pages + "/page.html", [&](const std::string&, int frame) {
            asked.push_back(frame);
            return true;
        });
    // Each finishes after its own, as a page engine reports them.
    std::vector<std::vector<std::string>> sources;
    for (const LoadedSubframe& f : loaded) sources.push_back(f.sources);
    using S = std::vector<std::string>;
    EXPECT_EQ(sources,
              (std::vector<S>{S{"inner/one.html", "two.html", "../deep.html", "again.html"},
                              S{"inner/one.html", "two.html", "../deep.html"},
                              S{"inner/one.html", "two.html"}, S{"inner/one.html"}}));
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(PageHTML(page),
              "<p>top</p><div class=\"frame\"><p>one</p><div class=\"frame\"><p>two</p>"
              "<div class=\"frame\"><p>deep</p><div class=\"frame\"><p>again</p></div></div></div>"
              "</div>");

    // A refused address loads nothing of its own or below it.
    const std::vector<LoadedSubframe> refused = LoadSubframes(
        page, pages + "/page.html", [](const std::string& src, int) { return src != "two.html"; });
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(PageHTML(page), "<p>top</p><div class=\"frame\"><p>one</p></div>");

    // A chain of distinct frames ends at the deepest level.
    for (int i = 0; i <= kDeepestSubframe + 2; ++i)
        std::ofstream(pages + "/chain" + std::to_string(i) + ".html")
            << "<p>" << i << "</p><iframe src=\"chain" << i + 1 << ".html\"></iframe>";
    page.source = "<iframe src=\"chain0.html\"></iframe>";
    EXPECT_EQ(
        LoadSubframes(page, pages + "/page.html", [](const std::string&, int) { return true; })
            .size(),
        size_t(kDeepestSubframe));
    const std::string html = PageHTML(page);
    EXPECT_NE(html.find("<p>" + std::to_string(kDeepestSubframe - 1) + "</p>"), std::string::npos)
        << html;
    EXPECT_EQ(html.find("<p>" + std::to_string(kDeepestSubframe) + "</p>"), std::string::npos)
        << html;
}

TEST(WelcomeLinks, NavigationSegmentsStayInsideTheHTMLFolder) {
    // Without an HTML folder no local page is made at all.
    EXPECT_EQ(get_target_browser_url("lumivar://right/Welcome/WebRight.html", "lumivar://right/", true), "");
    EXPECT_EQ(get_target_browser_url("lumivar://right/a;lumivar://rightonline/host/p", "lumivar://rightonline/", false),
              "host/p");
    EXPECT_EQ(get_target_browser_url("lumivar://right/a;x", "lumivar://left/", false), "");
    EXPECT_EQ(get_target_browser_url("lumivar://left/;", "lumivar://left/", false), "");
    for (const char* refused : {"lumivar://right/../../etc/passwd", "lumivar://right//etc/passwd",
                                "lumivar://right/Welcome/%2e%2e/x.html"})
        EXPECT_EQ(get_target_browser_url(refused, "lumivar://right/", true), "") << refused;
}

TEST(WelcomeLinks, ServerNamesAndDecodedPaths) {
    EXPECT_EQ(get_server_name("welcome.example/left/page", false), "welcome.example");
    EXPECT_EQ(get_server_name("https://welcome.example/left/", true), "welcome.example");
    EXPECT_EQ(get_server_name("welcome.example", true), "welcome.example");
    EXPECT_EQ(get_server_name("https:///x", true), "");
    std::string out;
    ASSERT_TRUE(url_decode("%2Fhome%2fme%2FMy%20Picture.png", out));
    EXPECT_EQ(out, "/home/me/My Picture.png");
    ASSERT_TRUE(url_decode("100%", out));
    EXPECT_EQ(out, "100%");
    EXPECT_FALSE(url_decode(std::string(1030, 'a'), out));
    // A percent sign taken as another's digit counts no two characters of its own: a text
    // decoding to more than the path's 1023 is refused however its signs lie.
    EXPECT_FALSE(url_decode(std::string(300, '%') + std::string(1000, 'a'), out));
    ASSERT_TRUE(url_decode(std::string(3, '%') + std::string(1020, 'a'), out));
    EXPECT_EQ(out.size(), 1021u);
    // Action links from no screen do nothing.
    EXPECT_EQ(do_internal_action("lumivar://new/"), 0);
}

TEST(ChannelTags, TheFirstTagOfTheExactKeyWithAnAddress) {
    TestTempFolder folder;
    const std::string path = folder / "Channel Data";
    std::ofstream(path) << "<data><tag key=\"LeftWelcome\" url=\"\"/><tag key=\"leftwelcome\" url=\"https://a/\"/>"
                           "<tag key=\"LeftWelcome\" url=\"https://b/\"/><tag key=\"LeftWelcome\" url=\"https://c/\"/>"
                           "</data>";
    EXPECT_EQ(CChannelTag::FindTag(path, "LeftWelcome"), "https://b/");
    EXPECT_EQ(CChannelTag::FindTag(path, "RightWelcome"), "");
    EXPECT_EQ(CChannelTag::FindTag(folder / "none", "LeftWelcome"), "");
    std::ofstream(path) << "<data><tag key=\"LeftWelcome\" url=\"https://b/\"";
    EXPECT_EQ(CChannelTag::FindTag(path, "LeftWelcome"), "");
}

}  // namespace
