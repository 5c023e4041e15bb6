// The web-window bundle: an inert page window. A page is a local HTML file laid out by the
// rich-text engine (layout only); its glyph runs are drawn as outline characters through the
// program's scan converter into one of the program's own windows, so the page composes with
// every other window and shows in screen grabs. Each window's protocol delegate decides what a
// link does: the program's scheme (any letter case, any frame) goes to the one registered
// receiver, web links to the desktop's browser, anything else nowhere; a page's links never
// open local files. Subframes and pictures load only files of the page's own folder; the
// frame-load adapter reports every finished frame. The page's scripts and those the program runs
// in it run in a script engine that reaches only the page's elements; a plain assignment of a
// quoted text to a name also sets the text of the element of that id. No element has a context
// menu. Nothing is ever fetched from the network.
//
// The bundle links none of the program's libraries: the program exports what it calls.

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "bundles/webwindow/Delegates.h"
#include "bundles/webwindow/PagePictures.h"
#include "bundles/webwindow/PageScript.h"
#include "bundles/webwindow/PageText.h"
#include "bundles/webwindow/WebWindowExports.h"
#include "core/KVStringUTF8.h"
#include "core/geometry/FixedGeometry.h"
#include "editing/shapes/raster/CFont.h"
#include "palettes/classic/PaletteDrawing.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/qd/QDPorts.h"
#include "platform/system/LaunchServices.h"
#include "platform/system/PagePrefault.h"
#include "platform/ui/MacWindows.h"

namespace {

WebURLCallback g_url_receiver = nullptr;

// What a page's scripts and pictures could not do goes to the program's log.
std::function<void(const std::string&)> page_reporter(const std::string& path) {
    return [path](const std::string& message) {
        qWarning("Lumivar: the page %s: %s", path.c_str(), message.c_str());
    };
}

struct WebWindow {
    WindowRef window = nullptr;
    std::string path;  // the page's file
    std::string url;   // as the load is reported
    bool scrolls = false;
    LumivarProtocolDelegate* policy = nullptr;
    LumivarFrameLoadAdapter* frame_load = nullptr;
    PageLinks links;
    std::vector<std::string> finished;  // frames loaded, reported at the next pass of the loop
    PageState state;
    PageDocument document;
    PagePictures pictures;
    std::unique_ptr<PageScript> script;
    std::vector<DrawnPicture> drawn;
    std::vector<UInt32> pixels;
    // The pixels' pages put in place while the page loads, before its first drawing writes them.
    PagePrefault prefault;
    // The web view's place in the window's content, where the page is laid out and drawn; until
    // the program places it, the view fills the window. The view may reach past the window's
    // sides: only its part within them shows.
    Rect view{0, 0, 0, 0};
    bool view_placed = false;
    short width = 0, height = 0;
    EventHandlerRef handler = nullptr;
    EventLoopTimerRef report = nullptr;
    // What the page's values and scripts changed is laid out and drawn once, when the page is
    // next shown or read: a page that takes many values as it loads is drawn once for them all.
    bool markup_stale = false, drawing_stale = false;
};

constexpr int kMargin = 8;
constexpr UInt32 kPageBackground = 0xFFFFFFFFu;
// What the window shows where its web view does not reach.
constexpr UInt32 kWindowBackground = 0xFFFFFFFFu;

// The outline font the engine's font stands for: the installed face of that family and style,
// else the family, else the interface font.
CFont* outline_font_for(const QRawFont& raw) {
    static std::map<std::string, CFont*> found;
    const std::string family = raw.familyName().toStdString();
    const std::string style = raw.styleName().toStdString();
    const std::string key = family + "|" + style;
    auto it = found.find(key);
    if (it != found.end()) return it->second;
    CFont* font = nullptr;
    if (the_font_list) {
        if (!style.empty() && style != "Regular" && style != "Book")
            font = the_font_list->LoadFont((family + " " + style).c_str());
        if (!font) font = the_font_list->LoadFont(family.c_str());
    }
    if (!font) font = UI_font;
    found[key] = font;
    return font;
}

UInt32 argb(const QColor& c) {
    return 0xFF000000u | (UInt32(c.red()) << 16) | (UInt32(c.green()) << 8) | UInt32(c.blue());
}

void flush(WebWindow* w) {
    if (!w->window) return;
    CGrafPtr port = GetWindowPort(w->window);
    PixMapHandle map = GetPortPixMap(port);
    if (!map || !(*map)->baseAddr) return;
    const PixMap& pm = **map;
    const int rows = pm.bounds.bottom - pm.bounds.top, columns = pm.bounds.right - pm.bounds.left;
    // The view's pixels within the window, the window's background round them.
    const int first = std::clamp<int>(w->view.left, 0, columns);
    const int last = std::clamp<int>(w->view.left + w->width, first, columns);
    for (int v = 0; v < rows; ++v) {
        auto* row = reinterpret_cast<UInt32*>(pm.baseAddr + v * (pm.rowBytes & kPixMapRowBytesMask));
        const int page_row = v - w->view.top;
        if (page_row < 0 || page_row >= w->height || first == last) {
            std::fill_n(row, columns, kWindowBackground);
            continue;
        }
        std::fill_n(row, first, kWindowBackground);
        std::copy_n(w->pixels.begin() + long(page_row) * w->width + (first - w->view.left), last - first, row + first);
        std::fill_n(row + last, columns - last, kWindowBackground);
    }
    QDFlushPortBuffer(port, nullptr);
}

// Lays the page out at its view's width and draws it: the background, then every glyph run of
// every fragment, each character's outline filled through the scan converter.
void draw(WebWindow* w) {
    if (!w->window) return;
    if (!w->view_placed) GetWindowPortBounds(w->window, &w->view);
    w->width = short(std::max(0, w->view.right - w->view.left));
    w->height = short(std::max(0, w->view.bottom - w->view.top));
    w->prefault.Wait();
    QTextDocument& doc = w->document;
    UInt32 background = kPageBackground;
    const QBrush brush = doc.rootFrame()->frameFormat().background();
    if (brush.style() != Qt::NoBrush) background = argb(brush.color());
    w->pixels.assign(size_t(w->width) * size_t(w->height), background);
    if (!w->width || !w->height) return flush(w);
    doc.setTextWidth(std::max(1, w->width - 2 * kMargin));
    // The layout is made when asked for.
    (void)doc.size();
    CPicture picture;
    picture.Init(w->height, w->width, reinterpret_cast<CPixel*>(w->pixels.data()));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) continue;
        const QPointF origin = layout->position() + QPointF(kMargin, kMargin);
        const QString text = block.text();
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            UInt32 colour = 0xFF202020u;
            if (format.foreground().style() != Qt::NoBrush) colour = argb(format.foreground().color());
            const QString part = fragment.text();
            for (const QGlyphRun& run : fragment.glyphRuns()) {
                const QRawFont raw = run.rawFont();
                CFont* font = outline_font_for(raw);
                if (!font) continue;
                // The characters behind the glyphs: the engine shapes the fragment's own text.
                std::map<quint32, UInt32> characters;
                for (const QChar ch : part) {
                    const QList<quint32> g = raw.glyphIndexesForString(QString(ch));
                    if (!g.isEmpty() && !characters.count(g[0])) characters[g[0]] = ch.unicode();
                }
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                const Fixed size = Fixed(raw.pixelSize() * 65536.0);
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                    auto c = characters.find(glyphs[i]);
                    if (c == characters.end()) continue;
                    const QPointF at = origin + positions[i];
                    CFixedPoint2 pen(long(at.x() * 65536.0), long(at.y() * 65536.0));
                    DrawCharacter(&picture, font, c->second, size, pen, colour, 0x10000, 0, false);
                }
            }
        }
        (void)text;
    }
    w->drawn =
        DrawPagePictures(doc, w->pixels.data(), w->width, w->height, QPointF(kMargin, kMargin));
    flush(w);
}

void set_markup(WebWindow* w) {
    w->pictures.SetMarkup(w->state, w->path, w->document, page_reporter(w->path));
}

// Reads the page from its file and runs its scripts; its markup is laid out when the page is
// next shown or read. Each subframe its markup asks for, and each of a subframe's own, is
// decided by the protocol delegate and, when it may load, counted as a finished frame and drawn
// in its element's place.
bool load(WebWindow* w) {
    w->finished.clear();
    w->links = PageLinks{};
    w->state.frames.clear();
    QFile file(QString::fromStdString(w->path));
    if (!file.open(QIODevice::ReadOnly)) {
        w->script.reset();
        w->document.setHtml(QString());
        return false;
    }
    const QByteArray bytes = file.read(kLargestPage);
    w->state.source = std::string(bytes.constData(), size_t(bytes.size()));
    w->links = ScanPageLinks(w->state.source);
    const QUrl page = QUrl::fromLocalFile(QString::fromStdString(w->path));
    const auto may_load = [w](const std::string& src, int frame) {
        return w->policy && w->policy->decidePolicyForNavigationAction(src, frame);
    };
    for (const LoadedSubframe& frame : LoadSubframes(w->state, w->path, may_load)) {
        // Each address is resolved against the frame that holds it.
        QUrl url = page;
        for (const std::string& src : frame.sources)
            url = url.resolved(QUrl(QString::fromStdString(src)));
        w->finished.push_back(url.toString().toStdString());
    }
    w->document.setBaseUrl(page);
    // The page's own scripts run before it is shown, as it loads.
    w->script = std::make_unique<PageScript>(page_reporter(w->path));
    w->script->Start(w->state);
    // Laid out when first shown or read, with the values its load report's receivers give it.
    w->pictures.Forget();
    return true;
}

// The page as its values stand now, laid out and drawn; true when it had to be drawn.
bool settle(WebWindow* w) {
    if (w->markup_stale) set_markup(w);
    if (!w->markup_stale && !w->drawing_stale) return false;
    w->markup_stale = w->drawing_stale = false;
    draw(w);
    return true;
}

// The window's update draws the page again.
void invalidate(WebWindow* w) {
    if (!w->window) return;
    Rect bounds{0, 0, 0, 0};
    GetWindowPortBounds(w->window, &bounds);
    InvalWindowRect(w->window, &bounds);
}

// The page's values changed: it is laid out and drawn again when its window is next shown or
// updated, or before it is read.
void rebuild(WebWindow* w) {
    w->markup_stale = true;
    invalidate(w);
}

void report_load(EventLoopTimerRef, void* data) {
    auto* w = static_cast<WebWindow*>(data);
    if (w->report) RemoveEventLoopTimer(w->report);
    w->report = nullptr;
    std::vector<std::string> frames;
    frames.swap(w->finished);
    // The subframes finish before the page that holds them; each once, by its first address.
    if (!w->url.empty()) frames.push_back(w->url);
    for (const std::string& url : frames)
        if (w->frame_load) w->frame_load->didFinishLoadForFrame(url);
}

// Each finished load is told at the next pass of the event loop, as a page engine would.
void schedule_report(WebWindow* w) {
    if (w->report) RemoveEventLoopTimer(w->report);
    w->report = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0, NewEventLoopTimerUPP(report_load), w, &w->report);
}

// The program's own links reach the receiver at the next pass of the event loop, when no
// window of the bundle is busy with the click: the receiver may close them all.
std::vector<std::string> g_pending_links;
EventLoopTimerRef g_link_timer = nullptr;

void deliver_pending(EventLoopTimerRef, void*) {
    if (g_link_timer) RemoveEventLoopTimer(g_link_timer);
    g_link_timer = nullptr;
    std::vector<std::string> links;
    links.swap(g_pending_links);
    for (const std::string& l : links)
        if (g_url_receiver) g_url_receiver(l.c_str());
}

void deliver(const std::string& url) {
    g_pending_links.push_back(url);
    if (!g_link_timer)
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0, NewEventLoopTimerUPP(deliver_pending), nullptr,
                              &g_link_timer);
}

// The page itself never leaves: the desktop's browser shows the address.
void open_in_browser(const std::string& url) {
    TKVStringUTF8 text(url.c_str());
    if (CFURLRef u = CFURLCreateWithString(nullptr, text.GetCFStringRef(), nullptr)) {
        LSOpenCFURLRef(u, nullptr);
        CFRelease(u);
    }
}

// A click on a link of the main frame, or on one that asks for a new window.
void follow(WebWindow* w, const std::string& href) {
    if (href.empty() || !w->policy) return;
    if (w->links.newWindow.count(href))
        w->policy->decidePolicyForNewWindowAction(href);
    else
        w->policy->decidePolicyForNavigationAction(href, 0);
}

OSStatus window_handler(EventHandlerCallRef, EventRef event, void* data) {
    auto* w = static_cast<WebWindow*>(data);
    const UInt32 cls = GetEventClass(event), kind = GetEventKind(event);
    if (cls == kEventClassWindow && (kind == kEventWindowDrawContent || kind == kEventWindowUpdate)) {
        if (!settle(w)) flush(w);
        return kind == kEventWindowDrawContent ? noErr : eventNotHandledErr;
    }
    // A window shown shows its page as it stands, never one still to be drawn. While the screen
    // is held, nothing shows before the window's update, which draws the page with the values
    // its load report gave it: drawing it here as well would be thrown away.
    if (cls == kEventClassWindow && kind == kEventWindowShown) {
        if (ScreenIsHeld())
            invalidate(w);
        else
            settle(w);
        return eventNotHandledErr;
    }
    if (cls != kEventClassMouse || kind != kEventMouseDown) return eventNotHandledErr;
    // The click that asks for a context menu gets none, and follows nothing.
    UInt16 button = kEventMouseButtonPrimary;
    GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
    UInt32 modifiers = 0;
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
    if (button != kEventMouseButtonPrimary || (modifiers & controlKey)) {
        (void)w->policy->contextMenuItemsForElement();
        return noErr;
    }
    Point where{0, 0};
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
    Rect content{0, 0, 0, 0};
    GetWindowBounds(w->window, kWindowContentRgn, &content);
    settle(w);
    const QPointF local(where.h - content.left - w->view.left - kMargin, where.v - content.top - w->view.top - kMargin);
    const std::string link = w->document.documentLayout()->anchorAt(local).toStdString();
    if (link.empty()) return noErr;
    // A checkbox's link carries its new state.
    const std::string target = ToggleLink(w->state, link);
    if (target != link) rebuild(w);
    follow(w, target);
    return noErr;
}

// The bundle's web windows are toolbox windows; each has its page.
std::map<WindowRef, WebWindow*> g_windows;

WebWindow* of(void* window) {
    auto it = g_windows.find(static_cast<WindowRef>(window));
    return it == g_windows.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

void NavigateWebWindow(void* window, const char* url, Boolean scrolls);

// There is no engine to look for and no thread to start: the pages are laid out by the
// program's own text layout.
__attribute__((visibility("default"))) long __Initialize() { return 1; }

namespace {
// The two window definitions, with a border and without.
struct WindowDefinition {
    const char* name;
    WindowAttributes attributes;
};
constexpr WindowDefinition kWindowDefinitions[] = {
    {"BorderWebWindow", kWindowNoShadowAttribute},
    {"WebWindow", kWindowNoShadowAttribute | kWindowNoTitleBarAttribute},
};
}  // namespace

__attribute__((visibility("default"))) OSStatus OpenWebWindow(void** window, void** webView,
                                                              const char* url, short top, short left,
                                                              short bottom, short right,
                                                              Boolean scrolls, Boolean bordered) {
    if (webView) *webView = nullptr;
    if (!window) return paramErr;
    *window = nullptr;
    auto* w = new WebWindow;
    const Rect bounds{top, left, bottom, right};
    // A floating window of its own: it takes clicks, and lies over the picture it belongs to.
    const WindowDefinition& definition = kWindowDefinitions[bordered ? 0 : 1];
    const OSStatus made = CreateNewWindow(kFloatingWindowClass, definition.attributes, &bounds, &w->window);
    if (made != noErr || !w->window) {
        delete w;
        return made != noErr ? made : memFullErr;
    }
    w->scrolls = scrolls;
    // The page's pixels, for the window's size: fresh memory, faulted in a page at a time where
    // the first drawing writes it unless another thread has the kernel put it in place first.
    Rect port{0, 0, 0, 0};
    GetWindowPortBounds(w->window, &port);
    const size_t pixels =
        size_t(std::max(0, port.right - port.left)) * size_t(std::max(0, port.bottom - port.top));
    w->pixels.reserve(pixels);
    if (pixels) w->prefault = PagePrefault({{w->pixels.data(), pixels * sizeof(UInt32)}});
    w->policy = new LumivarProtocolDelegate({deliver, open_in_browser});
    w->frame_load = new LumivarFrameLoadAdapter;
    // Characters one by one: every glyph drawn stands for one character of the page.
    QFont font = w->document.defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    w->document.setDefaultFont(font);
    static const EventTypeSpec kinds[] = {{kEventClassMouse, kEventMouseDown},
                                          {kEventClassWindow, kEventWindowDrawContent},
                                          {kEventClassWindow, kEventWindowUpdate},
                                          {kEventClassWindow, kEventWindowShown}};
    InstallEventHandler(GetWindowEventTarget(w->window), window_handler, 4, kinds, w, &w->handler);
    g_windows[w->window] = w;
    *window = w->window;
    if (webView) *webView = w;
    if (url && *url) NavigateWebWindow(w->window, url, scrolls);
    return noErr;
}

__attribute__((visibility("default"))) void NavigateWebWindow(void* window, const char* url, Boolean scrolls) {
    WebWindow* w = of(window);
    if (!w || !url) return;
    w->scrolls = scrolls;
    const QUrl u(QString::fromUtf8(url));
    w->path = u.isLocalFile() ? u.toLocalFile().toStdString() : std::string(url);
    w->url = u.isLocalFile() ? std::string(url) : QUrl::fromLocalFile(QString::fromUtf8(url)).toString().toStdString();
    w->state = PageState{};
    w->markup_stale = load(w);
    w->drawing_stale = true;
    invalidate(w);
    schedule_report(w);
}

__attribute__((visibility("default"))) void RefreshWebWindow(void* window) {
    WebWindow* w = of(window);
    if (!w || w->path.empty()) return;
    w->state = PageState{};
    w->markup_stale = load(w);
    w->drawing_stale = true;
    invalidate(w);
    schedule_report(w);
}

__attribute__((visibility("default"))) void DestroyWebWindow(void* window) {
    WebWindow* w = of(window);
    if (!w) return;
    if (w->report) RemoveEventLoopTimer(w->report);
    if (w->handler) RemoveEventHandler(w->handler);
    delete w->frame_load;
    delete w->policy;
    g_windows.erase(w->window);
    DisposeWindow(w->window);
    delete w;
}

__attribute__((visibility("default"))) void RunJavaScript(const char* script, void* window) {
    WebWindow* w = of(window);
    if (!w || !script || !w->script) return;
    w->script->RunFromProgram(w->state, script);
    rebuild(w);
}

__attribute__((visibility("default"))) void AddOptionToSelect(void* window, const char* element, const char* option) {
    WebWindow* w = of(window);
    if (!w || !element || !option) return;
    w->state.options[element].push_back(option);
    rebuild(w);
}

__attribute__((visibility("default"))) void SetCheckboxValue(void* window, const char* element, Boolean checked) {
    WebWindow* w = of(window);
    if (!w || !element) return;
    w->state.checks[element] = checked != 0;
    rebuild(w);
}

__attribute__((visibility("default"))) void SetFrameLoadCallback(void* window, WebURLCallback callback) {
    if (WebWindow* w = of(window))
        if (w->frame_load) w->frame_load->setFrameLoadNotification(callback);
}

__attribute__((visibility("default"))) void SetupLumivarURLCallback(WebURLCallback callback) {
    g_url_receiver = callback;
}

// A picture file the program has decoded, shown by pages without decoding it again.
__attribute__((visibility("default"))) void SharePagePicture(const char* path, const UInt32* argb,
                                                             int width, int height) {
    if (path) KeepDecodedPicture(path, argb, width, height);
}

// There is no network: every host is unreachable at once, so that pages show offline.
__attribute__((visibility("default"))) Boolean UnsolicitedConnectionAllowed(const char*, WebReachabilityCallback,
                                                                           Boolean* pending, void*) {
    if (pending) *pending = false;
    return false;
}

__attribute__((visibility("default"))) void SetWebWindowBounds(void* window, short top, short left, short bottom,
                                                               short right) {
    WebWindow* w = of(window);
    if (!w || !w->window) return;
    const Rect r{top, left, bottom, right};
    SetWindowBounds(w->window, kWindowContentRgn, &r);
    w->drawing_stale = true;
    settle(w);
}

__attribute__((visibility("default"))) void* GetWebView(void* window) { return of(window); }

// Places the web view in its window's content: the page is laid out at the view's width and
// drawn at its place, at the window's next drawing; an empty or inverted place shows no page.
__attribute__((visibility("default"))) void SetWebViewBounds(void* webView, short top, short left, short bottom,
                                                             short right) {
    WebWindow* w = nullptr;
    for (const auto& [window, page] : g_windows)
        if (page == webView) w = page;
    if (!w) return;
    w->view = Rect{top, left, std::max(top, bottom), std::max(left, right)};
    w->view_placed = true;
    w->drawing_stale = true;
    invalidate(w);
}

}  // extern "C"

// What a page shows, for those who read the screen: its text as laid out, and where a link
// lies (window coordinates of the middle of its first character).
extern "C" {

__attribute__((visibility("default"))) long CopyPageText(void* window, char* buffer, long size) {
    WebWindow* w = of(window);
    if (!w || !buffer || size <= 0) return 0;
    settle(w);
    const QByteArray text = w->document.toPlainText().toUtf8();
    const long n = std::min<long>(size - 1, long(text.size()));
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = 0;
    return n;
}

// Where the picture an "img" of the page shows for its "src" was drawn, in window coordinates.
__attribute__((visibility("default"))) Boolean FindPicture(void* window, const char* src,
                                                           short* top, short* left, short* bottom,
                                                           short* right) {
    WebWindow* w = of(window);
    if (!w || !src) return false;
    settle(w);
    auto image = w->state.images.find(src);
    if (image == w->state.images.end()) return false;
    for (const DrawnPicture& p : w->drawn) {
        if (p.name != image->second) continue;
        *top = short(w->view.top + p.rect.top());
        *left = short(w->view.left + p.rect.left());
        *bottom = short(w->view.top + p.rect.bottom() + 1);
        *right = short(w->view.left + p.rect.right() + 1);
        return true;
    }
    return false;
}

__attribute__((visibility("default"))) Boolean FindLinkPoint(void* window, const char* href, short* h, short* v) {
    WebWindow* w = of(window);
    if (!w || !href) return false;
    settle(w);
    (void)w->document.size();
    for (QTextBlock block = w->document.begin(); block.isValid(); block = block.next()) {
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            if (!fragment.isValid() || fragment.charFormat().anchorHref().toStdString() != href) continue;
            const QTextLayout* layout = block.layout();
            const int at = fragment.position() - block.position();
            const QTextLine line = layout->lineForTextPosition(at);
            if (!line.isValid()) continue;
            const QPointF origin = layout->position() + QPointF(w->view.left + kMargin, w->view.top + kMargin);
            if (h) *h = short(origin.x() + line.cursorToX(at) + 3);
            if (v) *v = short(origin.y() + line.y() + line.height() / 2);
            return true;
        }
    }
    return false;
}

}  // extern "C"
