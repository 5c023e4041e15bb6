// The welcome screen: a frameless branded window whose picture carries two local pages side by
// side, each shown by a web control. Page 0 is the welcome page, page 1 the about page. While
// it is open the menus are modal; an action chosen on it is queued, the screen closes, and the
// action runs when the queued-action event arrives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/startup/BrandedWindow.h"
#include "app/web/WebControl.h"
#include "platform/events/CarbonEvents.h"

class CWelcomeDialog;

struct PostWelcomeActionItem {
    char url[1024] = {0};
    SInt8 kind = 0;  // 0 nothing, 1 run and show the welcome screen again, 2 run
    SInt16 page = 0;
    int (*action)(const char* url) = nullptr;
};

// Counts the online frames loaded; runs the offline fallback timer.
class CIFrameCallback {
public:
    explicit CIFrameCallback(CWelcomeDialog* owner) : owner_(owner) {}
    virtual ~CIFrameCallback() { RemoveTimer(); }
    void Reset(bool start_timer, int expected, double seconds);
    void IFrameLoaded();
    void RemoveTimer();
    int loaded() const { return loaded_; }
    int expected() const { return expected_; }

private:
    static void TimerFunc(EventLoopTimerRef timer, void* data);
    CWelcomeDialog* owner_;
    int loaded_ = 0, expected_ = 0;
    EventLoopTimerRef timer_ = nullptr;
};

class CWelcomeDialog : public CBrandedWindow {
public:
    CWelcomeDialog();
    ~CWelcomeDialog() override;

    void Init() override;
    bool LoadImages() override;
    bool DoDialog(bool show) override;
    bool GetFSRef(std::string& folder) override;
    std::string GetString(file_name_id kind) override;
    void ProcessXML(Vexlo::Lumivar::XML::Node& root, TextItem* items) override;

    void Show(bool show);
    void SetPage(short page) { page_ = page; }
    short page() const { return page_; }
    CWebControl* GetLeftWeb() const { return left_.get(); }
    CWebControl* GetRightWeb() const { return right_.get(); }
    CIFrameCallback* GetIFrameCallback() const { return counter_.get(); }
    const Rect& left_rect() const { return left_rect_; }
    const Rect& right_rect() const { return right_rect_; }
    bool IsOnline() const { return online_; }
    void SetOnline(bool online) { online_ = online; }
    void GoOffline();
    void WriteLeftFrameTarget();
    void WriteRightFrameTarget();
    bool IsServerReachable(const char* left_online, const char* left_offline, bool left_prefix,
                           const char* right_online, const char* right_offline, bool right_prefix);
    const std::string& left_online() const { return left_online_; }
    const std::string& left_offline() const { return left_offline_; }
    const std::string& right_online() const { return right_online_; }
    const std::string& right_offline() const { return right_offline_; }
    // The last page each side finished loading.
    std::string left_loaded, right_loaded;

    static bool GetHTMLPath(std::string& path);  // ends with a separator
    static int GetTutorials();
    static std::string GetCurrentTutorPage();
    static void QueueAction(const PostWelcomeActionItem& item);
    static void DoQueuedAction();
    static bool WelcomeScreenPreloaded() { return s_WelcomeScreenWasPreloaded; }
    // Whether both pages shown are pages of the program's HTML folder: only then do their
    // action and setting links count.
    bool ShowsOwnPages() const;

    static bool s_WelcomeScreenWasPreloaded;
    static PostWelcomeActionItem s_QueuedAction;
    static std::vector<std::string> s_Tutorials;

private:
    static OSStatus AppEventHandler(EventHandlerCallRef call, EventRef event, void* data);

    EventHandlerRef app_handler_ = nullptr;
    // The keys pressed while the screen was up with no pop-up taking them: only their releases
    // are choices made on the screen.
    std::vector<UInt32> pressed_here_;
    std::unique_ptr<CWebControl> right_, left_;
    bool online_ = false;
    std::string left_online_, left_offline_, right_online_, right_offline_;
    bool left_prefix_ = true, right_prefix_ = true;
    std::unique_ptr<CIFrameCallback> counter_;
    Rect left_rect_{0, 0, 0, 0}, right_rect_{0, 0, 0, 0};
    short page_ = 0;
    // The picture file handed to the pages decoded, taken back with the screen.
    std::string shared_picture_;
};

extern CWelcomeDialog* pWelcomeDialog;

void do_welcome_screen(short page, bool show);
bool dispose_welcome_screen();
int close_dialog(const char* url = nullptr);
bool preload_welcome_screen();
void prep_welcome();
// Decodes the welcome page's picture on a thread of its own ahead of the screen, which takes it
// when it is the file it shows.
void start_decoding_welcome_picture();
int count_featured_artists();

// The page actions: every link of the program's scheme the pages send.
int do_internal_action(const char* url);
int navigate_internal(const char* url);
int show_checked(const char* url);
int updates_checked(const char* url);
int file_new(const char* url);
int file_open(const char* url);
int open_template(const char* url);
int file_mru(const char* url);
// One navigation segment's value (a new string, the HTML folder put in front when local), or
// empty when the link has none; a value naming a path outside the HTML folder is refused.
std::string get_target_browser_url(const char* url, const char* prefix, bool local);
// The server part of an address; empty for none.
std::string get_server_name(const char* address, bool skip_scheme);
// Percent-decoding; false when the decoded text would not fit 1,024 bytes.
bool url_decode(const std::string& text, std::string& out);
// The welcome screen's link table, appended once to the web controls' table.
void associate_welcome_links();

// Whether the start-up may open the screen when the preference asks for it: always in the
// program; the check program keeps it for the checks of the screen itself.
void allow_welcome_at_start(bool allowed);
bool welcome_at_start_allowed();

// The key of the update checker's automatic checks among the user defaults.
constexpr const char* kAutomaticUpdateChecks = "CheckForUpdatesAutomatically";
