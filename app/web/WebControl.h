// Web pages over the program's windows: the loader of bundles from the built-in plug-ins
// folder, the binding of the web-window bundle's exports, and the web control that places a
// bundle window over a rectangle of a host window and routes the program's own links through
// one class-wide table of URL prefixes. Main thread only, but for the opening of the bundle's
// code ahead of its use.
#pragma once

#include <string>

#include "bundles/webwindow/WebWindowExports.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

class CocoaBundle {
public:
    // Loads "<name>/<name less its extension>.so" of the built-in plug-ins folder and runs its
    // initialisation; the code stays loaded for the life of the process.
    explicit CocoaBundle(const char* name);
    virtual ~CocoaBundle();
    bool IsAvailable() const { return available_; }
    bool IsLoaded() const { return loaded_; }
    // The export of that name; null when the bundle or the export is missing.
    void* Lookup(const char* name) const;

protected:
    bool loaded_ = false;
    bool available_ = false;
    void* bundle_ = nullptr;
    InitializeProc initialize_ = nullptr;
};

class Quillfern : public CocoaBundle {
public:
    ~Quillfern() override;
    static Quillfern* GetInstance();
    static void finalize();
    // The instance when one exists, without making one.
    static Quillfern* Existing();

    OpenWebWindowProc OpenWebWindow() const { return open_; }
    NavigateWebWindowProc NavigateWebWindow() const { return navigate_; }
    RefreshWebWindowProc RefreshWebWindow() const { return refresh_; }
    DestroyWebWindowProc DestroyWebWindow() const { return destroy_; }
    RunJavaScriptProc RunJavaScript() const { return run_script_; }
    UnsolicitedConnectionAllowedProc UnsolicitedConnectionAllowed() const { return reachable_; }
    SetWebViewBoundsProc SetWebViewBounds() const { return set_view_bounds_; }

    void SetupLumivarURLCallback(WebURLCallback callback);
    void ServerWasReachedCallback(WebReachabilityCallback callback) { server_reached_ = callback; }
    WebURLCallback URLCallback() const { return url_callback_; }
    WebReachabilityCallback ServerReached() const { return server_reached_; }
    void SetCheckboxValue(void* window, const char* element, Boolean checked);
    void AddOptionToSelect(void* window, const char* element, const char* option);
    void SetFrameLoadCallback(void* window, WebURLCallback callback);
    // Hands the bundle a picture file the program has decoded, so that pages showing that file
    // do not decode it again; null pixels take it back.
    void SharePagePicture(const char* path, const UInt32* argb, int width, int height);

    static constexpr const char* kBundleName = "Quillfern.bundle";

private:
    explicit Quillfern(const char* name);

    WebURLCallback url_callback_ = nullptr;
    WebReachabilityCallback server_reached_ = nullptr;
    OpenWebWindowProc open_ = nullptr;
    NavigateWebWindowProc navigate_ = nullptr;
    RefreshWebWindowProc refresh_ = nullptr;
    SetupLumivarURLCallbackProc setup_url_ = nullptr;
    DestroyWebWindowProc destroy_ = nullptr;
    UnsolicitedConnectionAllowedProc reachable_ = nullptr;
    RunJavaScriptProc run_script_ = nullptr;
    SetWebWindowBoundsProc set_bounds_ = nullptr;
    AddOptionToSelectProc add_option_ = nullptr;
    SetFrameLoadCallbackProc frame_load_ = nullptr;
    SetCheckboxValueProc set_checkbox_ = nullptr;
    SharePagePictureProc share_picture_ = nullptr;
    SetWebViewBoundsProc set_view_bounds_ = nullptr;
};

class CWebControl {
public:
    struct LinkAssociation {
        char prefix[256];
        int (*handler)(const char* url);
    };
    static constexpr size_t kLongestURL = 1023;
    static constexpr size_t kScriptBuffer = 1032;
    // How far the page stands in from the frame's left and right sides.
    static constexpr short kViewInset = 3;

    CWebControl();
    CWebControl(WindowRef host, const Rect& frame);
    CWebControl(WindowRef host, const Rect& frame, bool scrolls, bool bordered);
    virtual ~CWebControl();
    CWebControl(const CWebControl&) = delete;
    CWebControl& operator=(const CWebControl&) = delete;

    int Initialize();
    bool Show(bool show);
    int Navigate(const char* path);
    void Refresh();
    void Move(const Rect& frame, const Rect& clip);
    int CallJavascriptFunction(const char* name);
    int SetJavascriptValue(const char* name, const std::wstring& value);
    int SetCheckboxValue(const char* element, bool checked);
    int AddOptionToSelect(const char* element, const char* option);
    int SetSelectValue(const char* element, short value);
    void SetPageCompleteCallback(WebURLCallback callback);
    WindowRef GetContainerWindow() const { return static_cast<WindowRef>(web_window_); }
    void* GetWebViewControl() const { return web_view_; }
    const Rect& frame() const { return frame_; }
    int Destroy();

    static int Associate(const LinkAssociation* entries, size_t count);
    static int HandleCallback(const char* url);
    static size_t AssociationCount() { return s_count; }
    // The class-wide table of link associations, which only grows in the program.
    static LinkAssociation* s_associations;
    static size_t s_count;
    // The assignment script SetJavascriptValue builds: the value quoted with its quotes,
    // backslashes and line ends escaped; empty when it would not fit the script buffer.
    static std::string AssignmentScript(const char* name, const std::wstring& value);
    // The call script CallJavascriptFunction builds: the name and "();", cut to the script buffer.
    static std::string FunctionCallScript(const char* name);

private:
    void Construct(WindowRef host, const Rect* frame, bool scrolls, bool bordered);

    WindowRef host_ = nullptr;
    Rect frame_{0, 0, 0, 0};
    void* web_window_ = nullptr;
    bool scrolls_ = false;
    bool bordered_ = false;
    void* web_view_ = nullptr;
};

// Opens the web-window bundle's code on a thread of its own, so that the loading of it and of the
// libraries it needs overlaps start-up; the bundle's first use, and finish_opening_web_bundle,
// wait for it. The bundle is still initialised and used on the main thread only.
void start_opening_web_bundle();
void finish_opening_web_bundle();

// The receiver the bundle is given: routes the link through the table.
void LumivarCallback(const char* url);

// The classic palettes' browser objects show their pages through web controls.
void install_palette_web_views();
