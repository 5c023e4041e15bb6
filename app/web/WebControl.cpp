/*
 * Loads the web-window bundle, resolves its exports into one shared instance, and drives the
 * bundle's windows from web controls placed over host windows. The code may be opened early on a
 * worker thread; constructing a bundle object joins that thread before it opens, initialises and
 * looks anything up. Exports that cannot be found stay null, and callers test them before use, so
 * without the bundle the controls do nothing visible. A control opens its window on first need.
 * Links travel back from the bundle through one callback into a prefix table shared by all
 * controls.
 */
#include "app/web/WebControl.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/KVStringUTF8.h"
#include "palettes/classic/ScoreCards.h"
#include "platform/qd/QDRects.h"
#include "platform/system/TrustedModule.h"
#include "plugins/host/PluginModules.h"

namespace {

Quillfern* s_cocoaBundle = nullptr;

// The bundle's code being opened ahead of its first use.
std::thread* s_bundleOpening = nullptr;

// "<name>/<name less its extension>.so" of the built-in plug-ins folder; empty without either.
std::string bundle_path(const char* name) {
    // For "Quillfern.bundle" the stem is "Quillfern", which gives
    // "<folder>/Quillfern.bundle/Quillfern.so". A dot in first place is not taken for an
    // extension, as cutting there would leave no stem.
    const std::string folder = plugin_folder_for_start_up();
    if (folder.empty() || !name || !*name) return std::string();
    std::string stem = name;
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    return folder + "/" + name + "/" + stem + ".so";
}

}  // namespace

void start_opening_web_bundle() {
    if (s_bundleOpening || s_cocoaBundle) return;
    const std::string path = bundle_path(Quillfern::kBundleName);
    if (path.empty()) return;
    // Only the loader's work runs here: the file's check, the mapping and relocation of the
    // bundle and the libraries it needs, and their static constructors, which build only their
    // own objects. The loader is safe from any thread and the code stays loaded for the life of
    // the process, so the bundle's own open finds it loaded; its initialisation and every call
    // into it stay on the main thread, after the join.
    try {
        // The path is captured by copy because the thread goes on after this function's own string
        // is gone.
        s_bundleOpening = new std::thread([path] {
            // The check must come before dlopen, which already runs the library's static
            // constructors. The handle is not kept: opening the same file again later gives the
            // same loaded library.
            if (IsTrustedModuleFile(path)) ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the welcome screen opens it as it comes.
    }
}

// Does nothing when no thread was started or it was already joined. The join must precede the
// delete, since destroying a thread that is still joinable ends the process.
void finish_opening_web_bundle() {
    if (!s_bundleOpening) return;
    s_bundleOpening->join();
    delete s_bundleOpening;
    s_bundleOpening = nullptr;
}

// Loaded and available are separate states: a library that opens but lacks "__Initialize", or
// whose initialisation reports failure, is loaded yet not available.
CocoaBundle::CocoaBundle(const char* name) {
    finish_opening_web_bundle();
    const std::string path = bundle_path(name);
    if (path.empty() || !IsTrustedModuleFile(path)) return;
    bundle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!bundle_) return;
    loaded_ = true;
    initialize_ = reinterpret_cast<InitializeProc>(::dlsym(bundle_, "__Initialize"));
    // Only the low byte of the result counts, so 0x0100 reads as failure and 0x0001 as success.
    if (initialize_) available_ = (initialize_() & 0xFF) != 0;
}

// The library is deliberately not closed here, so function pointers and callbacks obtained from it
// stay valid after the object is gone.
CocoaBundle::~CocoaBundle() = default;

void* CocoaBundle::Lookup(const char* name) const {
    return bundle_ && loaded_ ? ::dlsym(bundle_, name) : nullptr;
}

Quillfern::Quillfern(const char* name) : CocoaBundle(name) {
    // Leaving here keeps every export pointer null, which is the state callers test for.
    if (!available_ || !loaded_) return;
    open_ = reinterpret_cast<OpenWebWindowProc>(Lookup("OpenWebWindow"));
    navigate_ = reinterpret_cast<NavigateWebWindowProc>(Lookup("NavigateWebWindow"));
    refresh_ = reinterpret_cast<RefreshWebWindowProc>(Lookup("RefreshWebWindow"));
    setup_url_ = reinterpret_cast<SetupLumivarURLCallbackProc>(Lookup("SetupLumivarURLCallback"));
    destroy_ = reinterpret_cast<DestroyWebWindowProc>(Lookup("DestroyWebWindow"));
    reachable_ = reinterpret_cast<UnsolicitedConnectionAllowedProc>(Lookup("UnsolicitedConnectionAllowed"));
    run_script_ = reinterpret_cast<RunJavaScriptProc>(Lookup("RunJavaScript"));
    set_bounds_ = reinterpret_cast<SetWebWindowBoundsProc>(Lookup("SetWebWindowBounds"));
    frame_load_ = reinterpret_cast<SetFrameLoadCallbackProc>(Lookup("SetFrameLoadCallback"));
    add_option_ = reinterpret_cast<AddOptionToSelectProc>(Lookup("AddOptionToSelect"));
    set_checkbox_ = reinterpret_cast<SetCheckboxValueProc>(Lookup("SetCheckboxValue"));
    share_picture_ = reinterpret_cast<SharePagePictureProc>(Lookup("SharePagePicture"));
    set_view_bounds_ = reinterpret_cast<SetWebViewBoundsProc>(Lookup("SetWebViewBounds"));
}

Quillfern::~Quillfern() = default;

// Never returns null. A failed load still leaves an instance, with null exports, so the load is
// not tried again until finalize has removed it.
Quillfern* Quillfern::GetInstance() {
    if (!s_cocoaBundle) s_cocoaBundle = new Quillfern(kBundleName);
    return s_cocoaBundle;
}

Quillfern* Quillfern::Existing() { return s_cocoaBundle; }

void Quillfern::finalize() {
    delete s_cocoaBundle;
    s_cocoaBundle = nullptr;
}

// The callback is recorded only if the bundle can take it, so URLCallback() stays null when
// nothing was registered.
void Quillfern::SetupLumivarURLCallback(WebURLCallback callback) {
    if (!setup_url_) return;
    url_callback_ = callback;
    setup_url_(callback);
}

void Quillfern::SetCheckboxValue(void* window, const char* element, Boolean checked) {
    if (set_checkbox_) set_checkbox_(window, element, checked);
}

void Quillfern::AddOptionToSelect(void* window, const char* element, const char* option) {
    if (add_option_) add_option_(window, element, option);
}

void Quillfern::SetFrameLoadCallback(void* window, WebURLCallback callback) {
    if (frame_load_) frame_load_(window, callback);
}

// Only the path is checked. Null pixels are passed on, as they are how a shared picture is
// withdrawn.
void Quillfern::SharePagePicture(const char* path, const UInt32* argb, int width, int height) {
    if (share_picture_ && path) share_picture_(path, argb, width, height);
}

// ---- the web control

CWebControl::LinkAssociation* CWebControl::s_associations = nullptr;
size_t CWebControl::s_count = 0;

CWebControl::CWebControl() { Construct(nullptr, nullptr, false, false); }

CWebControl::CWebControl(WindowRef host, const Rect& frame) { Construct(host, &frame, false, false); }

CWebControl::CWebControl(WindowRef host, const Rect& frame, bool scrolls, bool bordered) {
    Construct(host, &frame, scrolls, bordered);
}

// Stores the settings only. The bundle is not touched and no window exists until Initialize runs,
// directly or through Show or Navigate.
void CWebControl::Construct(WindowRef host, const Rect* frame, bool scrolls, bool bordered) {
    host_ = host;
    frame_ = frame ? *frame : Rect{0, 0, 0, 0};
    scrolls_ = scrolls;
    bordered_ = bordered;
}

CWebControl::~CWebControl() { Destroy(); }

// May be called repeatedly: the link callback is registered each time, but a window is opened only
// when there is none. The result is 1 even when opening fails, so callers must test
// GetContainerWindow() to learn whether a window exists.
int CWebControl::Initialize() {
    Quillfern* q = Quillfern::GetInstance();
    q->SetupLumivarURLCallback(LumivarCallback);
    if (web_window_) return 1;
    Rect content{0, 0, 0, 0};
    if (host_) GetWindowBounds(host_, kWindowContentRgn, &content);
    // The frame is relative to the host's content area and the bundle is given global coordinates.
    // With content top at 100 and a frame from 20 to 70, the window runs from 120 to 170. Without
    // a host the offset is zero and the frame is used as it stands.
    const short top = short(content.top + frame_.top), left = short(content.left + frame_.left);
    const short bottom = short(top + (frame_.bottom - frame_.top)), right = short(left + (frame_.right - frame_.left));
    if (OpenWebWindowProc open = q->OpenWebWindow())
        if (open(&web_window_, &web_view_, nullptr, top, left, bottom, right, scrolls_, bordered_) != noErr) {
            // Both handles are cleared on failure, so that anything written to them before the
            // error is not taken for an open window.
            web_window_ = nullptr;
            web_view_ = nullptr;
        }
    return 1;
}

// Opens the window if need be, even when asked to hide it. The result only repeats the argument
// and does not tell whether a window was there.
bool CWebControl::Show(bool show) {
    Initialize();
    if (WindowRef w = GetContainerWindow()) {
        if (show)
            ShowWindow(w);
        else
            HideWindow(w);
    }
    return show;
}

int CWebControl::Navigate(const char* path) {
    Initialize();
    if (!path) return 1;
    // Always a local file: its address is made from the path.
    std::string url = "file://";
    for (const char* p = path; *p; ++p) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed,
        // and would print as more than two hex digits.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == '%' || c == '#' || c == '?' || c >= 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        } else {
            url += char(c);
        }
    }
    NavigateWebWindowProc navigate = Quillfern::GetInstance()->NavigateWebWindow();
    if (web_window_ && navigate) navigate(web_window_, url.c_str(), scrolls_);
    return 1;
}

void CWebControl::Refresh() {
    RefreshWebWindowProc refresh = Quillfern::GetInstance()->RefreshWebWindow();
    if (web_window_ && refresh) refresh(web_window_);
}

void CWebControl::Move(const Rect& frame, const Rect& clip) {
    // Kept even when no window is open, so that a later Initialize opens at the new place.
    frame_ = frame;
    WindowRef w = GetContainerWindow();
    if (!w) return;
    Rect content{0, 0, 0, 0};
    if (host_) GetWindowBounds(host_, kWindowContentRgn, &content);
    Rect f = frame, c = clip;
    OffsetRect(&f, content.left, content.top);
    OffsetRect(&c, content.left, content.top);
    Rect bounds{0, 0, 0, 0};
    // When frame and clip do not meet, the window shrinks to an empty rectangle instead of being
    // hidden, leaving its shown state to Show.
    if (!SectRect(&f, &c, &bounds)) bounds = Rect{0, 0, 0, 0};
    // The page keeps the whole frame, less its sides, wherever the clip cuts the window: what
    // is cut is hidden, and the rest stays where it stood.
    Rect view = f;
    // The view is expressed relative to the clipped window. If the frame is 110 to 310 across and
    // 70 to 170 down, and the clip cuts its top at 90, the view runs from -20 to 80 down and,
    // after the inset, from 3 to 197 across. The negative top is what scrolls nothing yet hides
    // the cut part.
    OffsetRect(&view, short(-bounds.left), short(-bounds.top));
    view.left = short(view.left + kViewInset);
    view.right = short(view.right - kViewInset);
    SetWindowBounds(w, kWindowStructureRgn, &bounds);
    if (SetWebViewBoundsProc set_view = Quillfern::GetInstance()->SetWebViewBounds())
        set_view(web_view_, view.top, view.left, view.bottom, view.right);
    DrawWindowNow(w);
}

// A result of 1 means the script was handed to the bundle, not that the page ran it; 0 means the
// export is missing.
int CWebControl::CallJavascriptFunction(const char* name) {
    RunJavaScriptProc run = Quillfern::GetInstance()->RunJavaScript();
    if (!run) return 0;
    run(FunctionCallScript(name).c_str(), web_window_);
    return 1;
}

std::string CWebControl::FunctionCallScript(const char* name) {
    char script[kScriptBuffer];
    // The buffer holds 1031 characters and the terminator, so a name of up to 1028 fits whole with
    // "();" after it.
    std::snprintf(script, sizeof script, "%s();", name ? name : "");
    return script;
}

// For the name x and the value a"b the script is x = "a\"b"; with only the value escaped, so the
// name must already be a valid script target. An empty value still gives a non-empty script, which
// leaves the empty result free to mean that it did not fit.
std::string CWebControl::AssignmentScript(const char* name, const std::wstring& value) {
    // The value is written as the page's own quoted text, so that a name holding a quote, a
    // backslash or a line end cannot end the assignment and run as script.
    std::string script = std::string(name ? name : "") + " = \"";
    const std::string bytes(TKVStringUTF8(value).StrGet());
    // Working byte by byte is sound for UTF-8, because the bytes of a multi-byte character are all
    // 0x80 or above and cannot match the characters escaped here.
    for (const char ch : bytes) {
        switch (ch) {
            case '"': script += "\\\""; break;
            case '\\': script += "\\\\"; break;
            case '\n': script += "\\n"; break;
            case '\r': script += "\\r"; break;
            default: script += ch;
        }
    }
    script += "\";";
    // The limit applies after escaping, so each quote, backslash or line end in the value counts
    // twice.
    if (script.size() >= kScriptBuffer) return std::string();
    return script;
}

int CWebControl::SetJavascriptValue(const char* name, const std::wstring& value) {
    RunJavaScriptProc run = Quillfern::GetInstance()->RunJavaScript();
    const std::string script = AssignmentScript(name, value);
    // A value too long for the script is not set at all rather than cut.
    if (run && !script.empty()) run(script.c_str(), web_window_);
    return 1;
}

int CWebControl::SetCheckboxValue(const char* element, bool checked) {
    Quillfern::GetInstance()->SetCheckboxValue(web_window_, element, checked);
    return 1;
}

int CWebControl::AddOptionToSelect(const char* element, const char* option) {
    Quillfern::GetInstance()->AddOptionToSelect(web_window_, element, option);
    return 1;
}

int CWebControl::SetSelectValue(const char*, short) { return 0; }

// The window is passed as it stands, and is null until Initialize has opened one.
void CWebControl::SetPageCompleteCallback(WebURLCallback callback) {
    Quillfern::GetInstance()->SetFrameLoadCallback(web_window_, callback);
}

int CWebControl::Destroy() {
    if (web_window_) {
        // Existing() is used so that a control destroyed after finalize does not load the bundle
        // again just to close a window. Clearing the handles below makes a second call, such as
        // the destructor's, do nothing.
        if (Quillfern* q = Quillfern::Existing())
            if (DestroyWebWindowProc destroy = q->DestroyWebWindow()) destroy(web_window_);
    }
    web_window_ = nullptr;
    web_view_ = nullptr;
    return 1;
}

// Appends copies of the entries, so the caller's array need not outlive the call. The old table is
// freed only after its contents have been copied to the new one.
int CWebControl::Associate(const LinkAssociation* entries, size_t count) {
    auto* table = new LinkAssociation[s_count + count];
    if (s_count) std::memcpy(table, s_associations, s_count * sizeof(LinkAssociation));
    for (size_t i = 0; i < count; ++i) {
        LinkAssociation& e = table[s_count + i];
        e.handler = entries[i].handler;
        // Prefixes are cut to 255 characters, and the last byte is set by hand because strncpy
        // does not terminate a text that fills its limit.
        std::strncpy(e.prefix, entries[i].prefix, 255);
        e.prefix[255] = 0;
    }
    delete[] s_associations;
    s_associations = table;
    s_count += count;
    return 1;
}

// The first matching prefix in order of registration wins, so an entry "a:" hides a later "a:b". A
// match with a null handler also ends the search, with 0. Handlers see at most 1023 characters of
// the address, in a buffer that lasts only for the call.
int CWebControl::HandleCallback(const char* url) {
    if (!url || !s_associations) return 0;
    char copy[kLongestURL + 1];
    std::strncpy(copy, url, kLongestURL);
    copy[kLongestURL] = 0;
    for (size_t i = 0; i < s_count; ++i) {
        const LinkAssociation& e = s_associations[i];
        // Nothing in the table is read after the handler returns, so a handler may itself call
        // Associate, which replaces the table.
        if (std::strncmp(copy, e.prefix, std::strlen(e.prefix)) == 0) return e.handler ? e.handler(copy) : 0;
    }
    return 0;
}

void LumivarCallback(const char* url) { CWebControl::HandleCallback(url); }

void install_palette_web_views() {
    // Static, because the address is handed over below and must stay valid after this function
    // returns. The table is filled once, on the first call.
    static const BrowserViewServices services = [] {
        BrowserViewServices s;
        s.create = [](WindowRef host, const Rect& frame) -> void* {
            auto* web = new CWebControl(host, frame, true, true);
            web->Initialize();
            // Initialize reports 1 either way, so the window itself is tested, and a control
            // without one is deleted instead of being handed out.
            if (!web->GetContainerWindow()) {
                delete web;
                return nullptr;
            }
            return web;
        };
        s.container = [](void* web) {
            return static_cast<CWebControl*>(web)->GetContainerWindow();
        };
        s.navigate = [](void* web, const char* path) {
            static_cast<CWebControl*>(web)->Navigate(path);
        };
        s.move = [](void* web, const Rect& frame, const Rect& clip) {
            static_cast<CWebControl*>(web)->Move(frame, clip);
        };
        s.show = [](void* web, bool show) { static_cast<CWebControl*>(web)->Show(show); };
        // Deleting the control also closes its window, through the destructor's call to Destroy.
        s.destroy = [](void* web) { delete static_cast<CWebControl*>(web); };
        return s;
    }();
    install_browser_view_services(&services);
}
