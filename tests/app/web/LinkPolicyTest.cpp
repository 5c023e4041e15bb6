/*
 * Checks which links a web window's page may follow and what becomes of them. DecideLink sorts an
 * address by its scheme, its frame and whether it wants a new window; SubframePath then resolves a
 * local address to a real file under the page's folder, or to an empty string. ScanPageLinks reads
 * the markup for new-window links and frame sources. The last test runs addresses through the
 * delegates, which act on such decisions, and records what reaches each sink in shared lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bundles/webwindow/Delegates.h"
#include "bundles/webwindow/LinkPolicy.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Every link the page may follow, by where it is asked for: the program's scheme in any case
// goes back; a web address only when clicked or asked for a new window; local pages only into
// subframes; anything else nowhere.
TEST(LinkPolicy, EachAddressByFrameAndWindow) {
    using A = LinkAction;
    // The near misses matter most: "lumivarx" shows that the scheme must match whole, and the
    // leading space makes the address a relative page name, not the program's scheme.
    const struct {
        const char* url;
        A main, subframe, newWindow;
    } cases[] = {
        {"lumivar://new/", A::kHandBack, A::kHandBack, A::kHandBack},
        {"LUMIVAR://NEW/", A::kHandBack, A::kHandBack, A::kHandBack},
        {"LuMiVaR:close", A::kHandBack, A::kHandBack, A::kHandBack},
        {"https://lumivar.example/", A::kOpenInBrowser, A::kNothing, A::kOpenInBrowser},
        {"HTTP://lumivar.example/", A::kOpenInBrowser, A::kNothing, A::kOpenInBrowser},
        {"file:///etc/passwd", A::kNothing, A::kLoadPage, A::kNothing},
        {"sub.html", A::kNothing, A::kLoadPage, A::kNothing},
        {"javascript:alert(1)", A::kNothing, A::kNothing, A::kNothing},
        {"mailto:someone@example.org", A::kNothing, A::kNothing, A::kNothing},
        {"lumivarx://new/", A::kNothing, A::kNothing, A::kNothing},
        {" lumivar://new/", A::kNothing, A::kLoadPage, A::kNothing},
    };
    for (const auto& c : cases) {
        // Frame 0 is the page itself and any other number a subframe.
        EXPECT_EQ(DecideLink(c.url, 0, false), c.main) << c.url;
        EXPECT_EQ(DecideLink(c.url, 2, false), c.subframe) << c.url;
        EXPECT_EQ(DecideLink(c.url, 0, true), c.newWindow) << c.url;
    }
    EXPECT_STREQ(LumivarScheme, "lumivar");
}

// A subframe loads only a file inside the page's own folder, however its address is written.
TEST(LinkPolicy, SubframesStayInsideThePageFolder) {
    TestTempFolder temp;
    const std::string pages = temp.path() + "/pages";
    std::filesystem::create_directories(pages + "/deeper");
    std::ofstream(pages + "/sub.html") << "x";
    std::ofstream(pages + "/deeper/two.html") << "x";
    std::ofstream(temp.path() + "/outside.html") << "x";
    // Inside the folder by name but outside it once resolved, so a check on the written path alone
    // would let it through.
    std::filesystem::create_symlink(temp.path() + "/outside.html", pages + "/link.html");
    // Results are resolved paths, so the expected ones start from the resolved folder; the
    // temporary folder may itself be reached through a link.
    const std::string real = std::filesystem::canonical(pages).string();
    EXPECT_EQ(SubframePath("sub.html", pages), real + "/sub.html");
    EXPECT_EQ(SubframePath("deeper/two.html?x#y", pages), real + "/deeper/two.html");
    EXPECT_EQ(SubframePath("file://" + pages + "/sub.html", pages), real + "/sub.html");
    // An escape is decoded before the file is looked up: %75 is "u", giving sub.html. The host may
    // be empty or localhost.
    EXPECT_EQ(SubframePath("file://localhost" + pages + "/s%75b.html", pages), real + "/sub.html");
    // Besides paths that lead out, a missing file, the folder itself and another host give the
    // empty string.
    for (const std::string& outside :
         {std::string("../outside.html"), std::string("deeper/../../outside.html"), std::string("link.html"),
          std::string("%2e%2e/outside.html"), "file://elsewhere" + pages + "/sub.html", std::string("/etc/passwd"),
          std::string("missing.html"), std::string("."), std::string("http://example.org/sub.html")})
        EXPECT_EQ(SubframePath(outside, pages), "") << outside;
}

// Links that ask for another window and the frames a page holds, hidden ones left out.
TEST(LinkPolicy, PageMarkupNamesItsNewWindowLinksAndFrames) {
    // Covers single, double and absent quotes and either case. A target of _self is no new window,
    // a frame inside a comment or without a source adds nothing, and the unfinished last tag is
    // dropped.
    const PageLinks links = ScanPageLinks(
        "<A HREF='one' TARGET=_blank>1</A><a href=\"two\" target=\"_self\">2</a>"
        "<a target=x href=three>3</a><!-- <iframe src=\"hidden\"> -->"
        "<IFRAME SRC=\"LUMIVAR://x\"></iframe><frame src=f.html><iframe></iframe><a href=\"broken");
    EXPECT_EQ(links.newWindow, (std::set<std::string>{"one", "three"}));
    EXPECT_EQ(links.subframes, (std::vector<std::string>{"LUMIVAR://x", "f.html"}));
    // For a tag never closed either reading is accepted; the scan has only to end and not make up
    // frames.
    EXPECT_TRUE(ScanPageLinks("<iframe src=\"a\" <!--").subframes.size() <= 1);
}

// At namespace scope so that the lambdas below can reach them without captures. They outlive a
// test run, which is why the test clears them first.
std::vector<std::string> g_back, g_browser, g_frames;

// The delegates pass each decision on to where it goes, and report frames once each.
TEST(WebDelegates, DecisionsReachTheirSinks) {
    g_back.clear();
    g_browser.clear();
    g_frames.clear();
    LumivarProtocolDelegate policy({[](const std::string& u) { g_back.push_back(u); },
                                    [](const std::string& u) { g_browser.push_back(u); }});
    // True means the web view loads the address itself. A false result may still have passed the
    // address to a sink, as here, or dropped it, as with the file address in frame 0.
    EXPECT_FALSE(policy.decidePolicyForNavigationAction("LUMIVAR://new/", 0));
    EXPECT_FALSE(policy.decidePolicyForNavigationAction("lumivar://sub/", 3));
    EXPECT_TRUE(policy.decidePolicyForNavigationAction("sub.html", 1));
    EXPECT_FALSE(policy.decidePolicyForNavigationAction("file:///etc/passwd", 0));
    policy.decidePolicyForNewWindowAction("https://lumivar.example/");
    policy.decidePolicyForNewWindowAction("file:///etc/passwd");
    policy.decidePolicyForNewWindowAction("lumivar://close/");
    EXPECT_EQ(g_back, (std::vector<std::string>{"LUMIVAR://new/", "lumivar://sub/", "lumivar://close/"}));
    EXPECT_EQ(g_browser, (std::vector<std::string>{"https://lumivar.example/"}));
    EXPECT_TRUE(policy.contextMenuItemsForElement().empty());

    LumivarFrameLoadAdapter adapter;
    // Finished before a listener is set, this frame is dropped and not reported later; after the
    // listener is cleared, b.html goes unreported too.
    adapter.didFinishLoadForFrame("file:///unheard");
    adapter.setFrameLoadNotification([](const char* u) { g_frames.push_back(u); });
    adapter.didFinishLoadForFrame("file:///a.html");
    adapter.setFrameLoadNotification(nullptr);
    adapter.didFinishLoadForFrame("file:///b.html");
    EXPECT_EQ(g_frames, (std::vector<std::string>{"file:///a.html"}));
}

}  // namespace
