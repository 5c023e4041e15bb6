#include "tests/checks/WelcomeCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/startup/ProgramRun.h"
#include "app/web/WelcomeScreen.h"
#include "app/workspace/RecentDocuments.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/panels/BrushCategoryList.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tests/support/platform/ScreenTesting.h"
#include "window/objects/WindowObjects.h"

namespace {

constexpr const char* kName = "welcome";
constexpr const char* kWebLink = "https://lumivar.example/whats-new";
// The link test page: the program's scheme in capitals in the main frame and in a subframe,
// a new-window web link, a new-window and a plain file link, a subframe page of its own folder.
constexpr const char* kCapitalLink = "LUMIVAR://NOTHING/CAPITALS";
constexpr const char* kSubframeLink = "LuMiVaR://nothing/subframe";
constexpr const char* kNewWindowLink = "https://lumivar.example/new-window";
constexpr const char* kNewWindowFile = "file:///etc/hostname";
constexpr const char* kFileLink = "file:///etc/passwd";
constexpr const char* kWebPicture = "https://lumivar.example/picture.png";

struct State {
    std::string folder, recent;
    std::vector<std::string> links, frames;  // what the bundle handed back and reported
    int phase = 0, waits = 0;
    bool passed = true, done = false;
    std::unique_ptr<DialogAnswerer> answers;
};
State g;

// A marker sent behind what a step did: once through, everything queued before it has been
// handled, so that a step proving that something did not happen need not wait out a long count
// of idle waits. It goes through the input queue, then waits for the timers due then (the links
// a click hands back go by one), then through the input queue again, which gives it its turn
// only after every event those handlers posted.
constexpr UInt32 kFenceClass = 'LvFn', kFenceKind = 1;
enum class Fence { kNone, kSent, kPassed };
Fence g_fence = Fence::kNone;
int g_fence_rounds = 0;
EventHandlerRef g_fence_handler = nullptr;

void queue_fence_event() {
    EventRef e = nullptr;
    if (CreateEvent(nullptr, kFenceClass, kFenceKind, 0, 0, &e) != noErr || !e) return;
    PostEventToQueue(e, GetApplicationEventTarget());
    ReleaseEvent(e);
}

void fence_timer(EventLoopTimerRef timer, void*) {
    RemoveEventLoopTimer(timer);
    queue_fence_event();
}

OSStatus fence_arrived(EventHandlerCallRef, EventRef, void*) {
    if (g_fence != Fence::kSent) return noErr;
    if (++g_fence_rounds >= 2) {
        g_fence = Fence::kPassed;
        return noErr;
    }
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0, NewEventLoopTimerUPP(fence_timer), nullptr, &timer);
    return noErr;
}

void send_fence() {
    if (!g_fence_handler) {
        static const EventTypeSpec kinds[] = {{kFenceClass, kFenceKind}};
        InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(fence_arrived), 1, kinds,
                            nullptr, &g_fence_handler);
    }
    g_fence = Fence::kSent;
    g_fence_rounds = 0;
    queue_fence_event();
}

// Whether what the step did has been handled: the fence sent after it is through, or, when none
// was sent, at once.
bool fence_passed() { return g_fence != Fence::kSent; }

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void fail(const std::string& why) {
    g.passed = false;
    check_say(std::string(kName) + " check: " + why);
}

// Whether a step still waits for what it awaits and for the marker sent behind what the step
// before did; for at most 400 waits, after which a marker not through is a fault of its own.
bool still_waiting(bool awaited) {
    if (awaited && fence_passed()) return false;
    if (g.waits < 400) return true;
    if (!fence_passed()) fail("the marker sent behind step " + std::to_string(g.phase - 1) + " never came through");
    g_fence = Fence::kNone;
    return false;
}

using CopyPageTextProc = long (*)(void*, char*, long);
using FindLinkPointProc = Boolean (*)(void*, const char*, short*, short*);

std::string page_text(CWebControl* web) {
    auto copy = reinterpret_cast<CopyPageTextProc>(Quillfern::GetInstance()->Lookup("CopyPageText"));
    if (!web || !copy) return std::string();
    std::string text(8192, '\0');
    text.resize(size_t(copy(web->GetContainerWindow(), text.data(), long(text.size()))));
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

using FindPictureProc = Boolean (*)(void*, const char*, short*, short*, short*, short*);

// Where a page drew the picture its "img" shows for src, checked against the screen's grab: the
// share of its pixels that look as the picture file does at that size (0 when not drawn).
int picture_shown(CWebControl* web, const char* src, const std::string& file, std::string& where) {
    auto find = reinterpret_cast<FindPictureProc>(Quillfern::GetInstance()->Lookup("FindPicture"));
    short top = 0, left = 0, bottom = 0, right = 0;
    if (!web || !find || !find(web->GetContainerWindow(), src, &top, &left, &bottom, &right))
        return 0;
    Rect content{0, 0, 0, 0};
    GetWindowBounds(web->GetContainerWindow(), kWindowContentRgn, &content);
    ScreenPixels grab, picture;
    if (!GrabScreen(&grab) || !ReadPixelsPNG(file, &picture) || picture.width <= 0 ||
        picture.height <= 0)
        return 0;
    const int width = right - left, height = bottom - top;
    where = std::to_string(width) + " by " + std::to_string(height) + " pixels at " +
            std::to_string(content.left + left) + "," + std::to_string(content.top + top);
    int alike = 0, all = 0;
    for (int v = 0; v < height; ++v)
        for (int h = 0; h < width; ++h) {
            const int x = content.left + left + h, y = content.top + top + v;
            if (x < 0 || y < 0 || x >= grab.width || y >= grab.height) continue;
            // The picture's own pixels under this one of the grab, averaged.
            const int x0 = h * picture.width / width,
                      x1 = std::max(x0 + 1, (h + 1) * picture.width / width);
            const int y0 = v * picture.height / height,
                      y1 = std::max(y0 + 1, (v + 1) * picture.height / height);
            long sum[3] = {0, 0, 0};
            for (int py = y0; py < y1; ++py)
                for (int px = x0; px < x1; ++px)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += (picture.at(px, py) >> (16 - 8 * c)) & 0xFF;
            const long n = long(x1 - x0) * (y1 - y0);
            const UInt32 got = grab.at(x, y);
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(int((got >> (16 - 8 * c)) & 0xFF) - int(sum[c] / n));
            alike += d < 48;
            ++all;
        }
    return all ? alike * 100 / all : 0;
}

// The brush category selector of the brush selector bar, a point of it on the screen.
Point category_selector_point() {
    constexpr short kBrushSelectorBar = 2, kCategorySelectorObject = 4;
    palette* bar = find_palette_using_index(kBrushSelectorBar);
    if (!bar || !bar->window) return Point{-1, -1};
    TPaletteObjectIterator it;
    it.Init(bar, nullptr);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (o->id == kCategorySelectorObject) break;
    if (!o || o->id != kCategorySelectorObject) return Point{-1, -1};
    Rect c{0, 0, 0, 0};
    GetWindowBounds(bar->window, kWindowContentRgn, &c);
    return Point{short(c.top + (o->rect.top + o->rect.bottom) / 2),
                 short(c.left + (o->rect.left + o->rect.right) / 2)};
}

// A click on a page's link where the page shows it; button 2 the secondary, which asks for a
// context menu.
bool click_link(CWebControl* web, const char* href, UInt16 button = 1) {
    auto find = reinterpret_cast<FindLinkPointProc>(Quillfern::GetInstance()->Lookup("FindLinkPoint"));
    short h = 0, v = 0;
    if (!web || !find || !find(web->GetContainerWindow(), href, &h, &v)) return false;
    Rect content{0, 0, 0, 0};
    GetWindowBounds(web->GetContainerWindow(), kWindowContentRgn, &content);
    InjectMouse(kEventMouseDown, short(content.left + h), short(content.top + v), 0, button);
    InjectMouse(kEventMouseUp, short(content.left + h), short(content.top + v), 0, button);
    return true;
}

void record_link(const char* url) {
    g.links.push_back(url ? url : "");
    LumivarCallback(url);
}

void record_frame(const char* url) { g.frames.push_back(url ? url : ""); }

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& s : list) out += (out.empty() ? "" : " ") + s;
    return out;
}

void open_link_page() {
    const std::string pages = g.folder + "/pages";
    std::filesystem::create_directories(pages + "/inner");
    // The subframe holds one of its own, which holds the subframe again: drawn once.
    std::ofstream(pages + "/sub.html") << "<html><body><p>the subframe</p><iframe "
                                          "src=\"inner/deeper.html\"></iframe></body></html>\n";
    std::ofstream(pages + "/inner/deeper.html")
        << "<p>the deeper subframe</p><iframe src=\"../sub.html\"></iframe>\n";
    std::ofstream(pages + "/links.html")
        << "<html><body><p>Link test</p>\n"
        << "<p><a href=\"" << kCapitalLink << "\">capitals</a></p>\n"
        << "<p><a href=\"" << kNewWindowLink << "\" target=\"_blank\">new window</a></p>\n"
        << "<p><a href=\"" << kNewWindowFile << "\" target=\"other\">new window file</a></p>\n"
        << "<p><a href=\"" << kFileLink << "\">file</a></p>\n"
        << "<p><a href=\"lumivar://close/\">close</a></p>\n"
        << "<iframe src=\"sub.html\"></iframe><iframe src=\"" << kSubframeLink << "\"></iframe>\n"
        << "<iframe src=\"../Recent Me.png\"></iframe>\n"
        // Pictures from outside its folder and from the web, and a script that fails: the page
        // shows all the same.
        << "<img src=\"../Recent Me.png\"><img src=\"" << kWebPicture << "\">\n"
        << "<script>throw new Error('a page fault');</script></body></html>\n";
    CWebControl* web = pWelcomeDialog->GetLeftWeb();
    web->Navigate((pages + "/links.html").c_str());
    // The check listens in front of the screen's own receivers, and hands the links on.
    Quillfern::GetInstance()->SetupLumivarURLCallback(record_link);
    web->SetPageCompleteCallback(record_frame);
}

bool pages_loaded() {
    return pWelcomeDialog && !pWelcomeDialog->left_loaded.empty() && !pWelcomeDialog->right_loaded.empty();
}

bool drawn(WindowRef window) {
    if (!window || !IsWindowVisible(window)) return false;
    RgnHandle update = NewRgn();
    GetWindowRegion(window, kWindowUpdateRgn, update);
    const bool none = EmptyRgn(update);
    DisposeRgn(update);
    return none;
}

// Both pages loaded, and the screen and its pages shown and drawn, no drawing held back: what a
// grab shows, and where a click lands.
bool pages_shown() {
    return pages_loaded() && !ScreenIsHeld() && drawn(pWelcomeDialog->window()) &&
           drawn(pWelcomeDialog->GetLeftWeb()->GetContainerWindow()) &&
           drawn(pWelcomeDialog->GetRightWeb()->GetContainerWindow());
}

std::string document_name() {
    canvas* doc = check_document();
    return doc ? std::string(doc->getFileName().StrGet()) : std::string();
}

void finish() {
    g.done = true;
    g.answers.reset();
    SetMainLoopWaitObserver(nullptr);
    check_finish(kName, g.passed, g.answers);
}

void at_wait(const EventRecord&) {
    if (g.done) return;
    if (++g.waits > 3000) {
        fail("stopped at step " + std::to_string(g.phase));
        return finish();
    }
    // Each step waits for what it did to have shown, or to have been handled.
    switch (g.phase) {
        case 0: {  // the screen at start-up
            if (!pages_shown()) return;
            GrabScreenToPNG(g.folder + "/welcome.png");
            const std::string left = page_text(pWelcomeDialog->GetLeftWeb());
            const std::string right = page_text(pWelcomeDialog->GetRightWeb());
            check_say("the welcome screen showed at start-up; its left page: " + left);
            check_say("its right page: " + right);
            if (left.find("Make a new picture") == std::string::npos) fail("the left page's new link");
            if (right.find("Recent Me.png") == std::string::npos) fail("the recent document listed");
            if (right.find("[x] Show this screen at start-up") == std::string::npos) fail("the start-up box ticked");
            // The page's script chose the picture (its markup names none) and greeted the first
            // showing.
            std::string where;
            const int alike = picture_shown(
                pWelcomeDialog->GetLeftWeb(), "Welcome.png",
                ContentsManager::GetInstance().GetInstallFolder() + "/Welcome/Welcome/Welcome.png",
                where);
            check_say("the left page's script showed the picture Welcome.png, " + where + ", " +
                      std::to_string(alike) + "% of them as the picture in the grab");
            if (alike < 90) fail("the picture the page's script chose, in the grab");
            if (left.find("Glad you are here") == std::string::npos)
                fail("the first showing's greeting");
            // The brush category list opened over the screen.
            const Point at = category_selector_point();
            if (at.h < 0) fail("no brush category selector to click");
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            break;
        }
        case 1: {  // Escape closes the open list alone
            if (!CBrushCategoryDropDown::getInstance()->is_open()) {
                if (g.waits < 400) return;
                fail("the brush category list did not open");
            }
            InjectKey(kVK_Escape, kEscapeCharCode, 0, true);
            InjectKey(kVK_Escape, kEscapeCharCode, 0, false);
            send_fence();
            break;
        }
        case 2: {
            if (still_waiting(true)) return;
            const bool listOpen = CBrushCategoryDropDown::getInstance()->is_open() ||
                                  (glSelectorWindow && IsWindowVisible(glSelectorWindow));
            check_say(std::string("Escape with the brush category list open ") +
                      (listOpen ? "left it open" : "closed it") +
                      (pWelcomeDialog ? " and left the screen up" : " and the screen"));
            if (listOpen || !pWelcomeDialog) fail("Escape closing the open list and nothing else");
            if (!pWelcomeDialog) return finish();
            g.answers = std::make_unique<DialogAnswerer>();
            g.answers->PressButton(AskKind::Dialog, 1);
            if (!click_link(pWelcomeDialog->GetLeftWeb(), "lumivar://new/")) fail("no new link to click");
            break;
        }
        case 3: {  // the new link
            if (pWelcomeDialog || !check_document()) return;
            check_say("the new link closed the screen and then made the document " + document_name());
            check_pick_menu(g.answers, "Help", "Welcome");
            break;
        }
        case 4: {  // the screen again, from the Help menu: a web link
            if (!pages_shown()) return;
            const std::string left = page_text(pWelcomeDialog->GetLeftWeb());
            check_say("Help > Welcome showed the welcome page again, saying " +
                      left.substr(0, left.find("Paint with")));
            if (left.find("Your studio is ready.") == std::string::npos)
                fail("the later showing's caption");
            if (!click_link(pWelcomeDialog->GetLeftWeb(), kWebLink)) fail("no web link to click");
            send_fence();
            break;
        }
        case 5: {  // the opener had it, and the screen stays
            const std::string opened = read_file(g.folder + "/bin/opened");
            if (still_waiting(!opened.empty())) return;
            std::string shown = opened;
            for (char& c : shown)
                if (c == '\n') c = ' ';
            check_say("the web link was handed to the desktop's opener: " + shown + "; the screen " +
                      (pWelcomeDialog ? "stayed open" : "closed") + ", the document is " + document_name());
            if (opened != std::string(kWebLink) + "\n") fail("the opener given the link alone");
            if (!pWelcomeDialog || document_name() != "Untitled-1") fail("nothing else done by the web link");
            if (!pWelcomeDialog || !click_link(pWelcomeDialog->GetRightWeb(), "lumivar://mru/1"))
                fail("no recent document to click");
            break;
        }
        case 6: {  // the recent document
            if (pWelcomeDialog || document_name() != "Recent Me.png") {
                if (g.waits < 600) return;
                fail("the recent document's link opened " + document_name());
            } else {
                check_say("the recent document's link closed the screen and opened " + document_name());
            }
            check_pick_menu(g.answers, "Lumivar", "About Lumivar");
            break;
        }
        case 7: {  // the about page from the application menu
            if (!pages_shown()) return;
            GrabScreenToPNG(g.folder + "/about.png");
            const std::string left = page_text(pWelcomeDialog->GetLeftWeb());
            check_say("Lumivar > About Lumivar showed page " + std::to_string(pWelcomeDialog->page()) + ": " + left);
            if (pWelcomeDialog->page() != 1 || left.find("Version 1.0.036") == std::string::npos)
                fail("the about page with the version");
            open_link_page();
            send_fence();
            break;
        }
        case 8: {  // the link page's frames: the main one, its own folder's subframe and that one's
            if (still_waiting(g.frames.size() >= 3)) return;
            const std::string page = "file://" + g.folder + "/pages/";
            check_say("the link page reported its frames: " + joined(g.frames) + "; handed back on loading: " +
                      joined(g.links));
            if (g.frames != std::vector<std::string>{page + "inner/deeper.html", page + "sub.html",
                                                     page + "links.html"})
                fail("one report for each frame that loaded, each subframe before its holder");
            const std::string shown = page_text(pWelcomeDialog->GetLeftWeb());
            check_say("the link page shows: " + shown);
            if (shown.find("the deeper subframe") == std::string::npos ||
                shown.find("the subframe") != shown.rfind("the subframe"))
                fail("the subframe's own subframe drawn in its place, once");
            if (g.links != std::vector<std::string>{kSubframeLink}) fail("the subframe's own link handed back");
            std::string where;
            const bool outside = picture_shown(pWelcomeDialog->GetLeftWeb(), "../Recent Me.png",
                                               g.recent, where) > 0;
            const bool web =
                picture_shown(pWelcomeDialog->GetLeftWeb(), kWebPicture, g.recent, where) > 0;
            check_say(std::string("the link page drew ") +
                      (outside || web ? "a picture" : "no picture") +
                      " from outside its folder or from the web");
            if (outside || web) fail("no picture from outside the page's folder");
            g.links.clear();
            if (!click_link(pWelcomeDialog->GetLeftWeb(), kCapitalLink)) fail("no capitals link");
            send_fence();
            break;
        }
        case 9: {  // the capitals link handed back, not loaded
            if (still_waiting(!g.links.empty())) return;
            check_say("the capitals link was handed back as " + joined(g.links) + "; the page shows " +
                      page_text(pWelcomeDialog->GetLeftWeb()).substr(0, 9));
            if (g.links != std::vector<std::string>{kCapitalLink}) fail("the capitals link handed back");
            std::remove((g.folder + "/bin/opened").c_str());
            if (!click_link(pWelcomeDialog->GetLeftWeb(), kNewWindowLink)) fail("no new-window link");
            send_fence();
            break;
        }
        case 10: {  // the new-window web link at the opener; then both file links
            const std::string opened = read_file(g.folder + "/bin/opened");
            if (still_waiting(!opened.empty())) return;
            check_say("the new-window link went to the opener: " + opened.substr(0, opened.find('\n')));
            if (opened != std::string(kNewWindowLink) + "\n") fail("the new-window link at the opener");
            std::remove((g.folder + "/bin/opened").c_str());
            g.links.clear();
            g.frames.clear();
            if (!click_link(pWelcomeDialog->GetLeftWeb(), kNewWindowFile)) fail("no new-window file link");
            if (!click_link(pWelcomeDialog->GetLeftWeb(), kFileLink)) fail("no file link");
            if (!click_link(pWelcomeDialog->GetLeftWeb(), kCapitalLink, 2)) fail("no capitals link to ask a menu of");
            send_fence();
            break;
        }
        case 11: {  // the file links did nothing, once the clicks have been handled
            if (still_waiting(true)) return;
            const std::string text = page_text(pWelcomeDialog->GetLeftWeb());
            const bool nothing = read_file(g.folder + "/bin/opened").empty() && g.links.empty() && g.frames.empty() &&
                                 text.rfind("Link test", 0) == 0;
            check_say(std::string("the file links and a secondary click ") + (nothing ? "did nothing" : "did something") +
                      "; the page still shows: " + text.substr(0, 9));
            if (!nothing) fail("file links do nothing");
            if (!click_link(pWelcomeDialog->GetLeftWeb(), "lumivar://close/")) fail("no close link");
            break;
        }
        case 12: {
            if (pWelcomeDialog && g.waits < 400) return;
            check_say(pWelcomeDialog ? "the close link left the screen open" : "the close link closed the screen");
            if (pWelcomeDialog) fail("the screen closed");
            break;
        }
        default:
            finish();
            return;
    }
    ++g.phase;
    g.waits = 0;
}

// The opener the desktop's links are handed to: it writes its arguments beside itself.
void put_opener() {
    const std::string bin = g.folder + "/bin";
    mkdir(bin.c_str(), 0700);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << bin
                                     << "/opened'\n";
    chmod((bin + "/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
}

}  // namespace

void prepare_welcome_check(const std::string&) { allow_welcome_at_start(true); }

void start_welcome_check(const std::string& folder) {
    g.folder = folder;
    std::filesystem::create_directories(folder);
    put_opener();
    // A picture opened before, so that the list has it.
    g.recent = folder + "/Recent Me.png";
    std::error_code ec;
    std::filesystem::copy_file(ContentsManager::GetInstance().GetInstallFolder() + "/Welcome/Welcome/Welcome.png",
                               g.recent, std::filesystem::copy_options::overwrite_existing, ec);
    add_file_to_recent_documents_list(TKVStringUTF8(g.recent.c_str()), TKVStringUTF8("Recent Me.png"),
                                      TKVStringUTF8(""), true);
    SetMainLoopWaitObserver(at_wait);
}

bool welcome_check_passed() { return g.done && g.passed; }

namespace {
State g_missing;

void missing_wait(const EventRecord&) {
    State& m = g_missing;
    if (m.done) return;
    ++m.waits;
    // What start-up sent itself, the screen's opening among it, is handled once the loop has first
    // fallen idle; a marker behind it then comes through once what that handling gave is handled.
    if (m.phase == 0) {
        if (!FirstInputWorkDone() && m.waits < 600) return;
        m.phase = 1;
        send_fence();
        return;
    }
    if (!fence_passed() && m.waits < 600) return;
    const bool through = fence_passed();
    m.done = true;
    SetMainLoopWaitObserver(nullptr);
    GrabScreenToPNG(m.folder + "/without-bundle.png");
    Quillfern* q = Quillfern::Existing();
    check_say(std::string("without the web-window bundle the program started ") +
              (pWelcomeDialog ? "with" : "without") + " the welcome screen; the bundle was " +
              (q ? (q->IsAvailable() ? "available" : "looked for and missing") : "not looked for"));
    if (!through) check_say("welcome missing check: the marker sent behind start-up never came through");
    m.passed = through && !pWelcomeDialog && q && !q->IsAvailable();
    check_finish("welcome missing", m.passed, m.answers);
}
}  // namespace

void start_welcome_missing_check(const std::string& folder) {
    g_missing.folder = folder;
    std::filesystem::create_directories(folder);
    SetMainLoopWaitObserver(missing_wait);
}

bool welcome_missing_check_passed() { return g_missing.done && g_missing.passed; }

namespace {
void quit_at_welcome(const EventRecord&) {
    static int waits = 0;
    // The screen opens from the event start-up sends itself; a few waits allow for it to come.
    if (!pages_loaded() && ++waits < 600) return;
    SetMainLoopWaitObserver(nullptr);
    std::fputs(pages_loaded() ? "Lumivar: the welcome screen showed; quitting.\n"
                              : "Lumivar: no welcome screen showed; quitting.\n",
               stdout);
    std::fflush(stdout);
    quit_program();
}
}  // namespace

void quit_when_welcome_shown() { SetMainLoopWaitObserver(quit_at_welcome); }
