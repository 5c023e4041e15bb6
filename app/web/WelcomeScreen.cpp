/*
 * Opens, fills and closes the welcome and about screen. do_welcome_screen creates the one dialog,
 * Init loads its layout and picture, and DoDialog makes the window and sends both web controls to
 * their pages. As each page completes, a callback finds the dialog through pWelcomeDialog and
 * writes lists, settings and frame targets into it, online or offline ones depending on the server
 * check and a timer. Closing deletes the dialog and sends an event to the program itself; the
 * queued action lives in static storage, so it outlasts the dialog.
 */
#include "app/web/WelcomeScreen.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "app/dialogs/Alerts.h"
#include "app/files/FileCommands.h"
#include "app/resources/IndexStrings.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/startup/DesktopGlue.h"
#include "app/startup/StartUp.h"
#include "app/web/ChannelTags.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/RecentDocuments.h"
#include "app/workspace/Templates.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/TemplatesMenu.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "platform/events/Events.h"
#include "window/objects/WindowObjects.h"

using Vexlo::Lumivar::XML::Node;

// The open screen, or null when there is none. do_welcome_screen sets it and
// dispose_welcome_screen deletes it; the page and server callbacks test it because they can come
// when no screen is open.
CWelcomeDialog* pWelcomeDialog = nullptr;
bool CWelcomeDialog::s_WelcomeScreenWasPreloaded = false;
PostWelcomeActionItem CWelcomeDialog::s_QueuedAction;
// File names sorted by GetTutorials; prefs.tutorial_page picks one, counting from 1.
std::vector<std::string> CWelcomeDialog::s_Tutorials;

namespace {

// A completed page whose address begins with one of these counts as a loaded online frame.
constexpr const char* kOnlineProtocols[] = {"http://", "https://", "ftp://"};
constexpr int kNameLength = 25;

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool contains(const char* url, const char* name) { return url && std::strstr(url, name) != nullptr; }

bool begins(const char* url, const char* prefix) { return url && std::strncmp(url, prefix, std::strlen(prefix)) == 0; }

std::string list_text(short index) {
    TKVStringUTF8 text;
    return GetIndexString(text, 9880, index) ? std::string(text.StrGet()) : std::string();
}

// A name as the page lists show it: at most 25 characters, the middle left out.
std::string cut_name(const std::string& name) {
    // The cut is made on wide characters, so it never splits the UTF-8 bytes of one. A name of 30
    // characters keeps its first 11 and last 11 around "...", which makes 25.
    std::wstring wide = std::wstring(TKVStringUTF8(name.c_str()));
    if (wide.size() > size_t(kNameLength)) wide = wide.substr(0, 11) + L"..." + wide.substr(wide.size() - 11);
    return std::string(TKVStringUTF8(wide).StrGet());
}

// Pads to two digits: 7 gives "07" and 12 gives "12".
std::string two_digits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

void write_artists_page(CWebControl* web) {
    const std::string page = two_digits(prefs.featured_artist);
    web->SetJavascriptValue("global_artists_page", std::wstring(page.begin(), page.end()));
}

bool online_url(const char* url) {
    for (const char* p : kOnlineProtocols)
        if (begins(url, p)) return true;
    return false;
}

// What a frame target writes: with no target nothing, else the target (with "http://" in front
// when asked).
std::string write_target(CWebControl* web, const char* variable, const std::string& target, bool prefix) {
    // The empty result tells the caller that nothing was written; WriteRightFrameTarget then
    // leaves the page's script alone.
    if (target.empty()) return std::string();
    const std::string value = (prefix ? "http://" : "") + target;
    web->SetJavascriptValue(variable, std::wstring(TKVStringUTF8(value.c_str())));
    return value;
}

void on_right_page_complete(const char* url) {
    CWelcomeDialog* d = pWelcomeDialog;
    if (!d || !d->GetRightWeb() || !url) return;
    CWebControl* web = d->GetRightWeb();
    // Recorded before anything else, since ShowsOwnPages judges the links of the page by this
    // address.
    d->right_loaded = url;
    if (contains(url, "WelcomeRight.html")) {
        // This text goes in ahead of the names, which follow in the order of template_vector, the
        // order open_template indexes.
        web->AddOptionToSelect("templates", list_text(11).c_str());
        for (const template_record& t : template_vector) web->AddOptionToSelect("templates", cut_name(t.name).c_str());
        web->AddOptionToSelect("mru", list_text(10).c_str());
        for (const recent_document& r : global_recent_documents.entries) {
            std::string name(TKVStringUTF8(r.name).StrGet());
            if (name.size() > 255) name.resize(255);
            web->AddOptionToSelect("mru", cut_name(name).c_str());
        }
        d->WriteRightFrameTarget();
        // The two boxes start from the same settings that show_checked and updates_checked change.
        web->SetCheckboxValue("showCheck", prefs.show_welcome != 0);
        web->SetCheckboxValue("CheckUpdates", GetUserDefault(kAutomaticUpdateChecks));
    } else if (contains(url, "WebRight.html")) {
        d->WriteRightFrameTarget();
    } else if (online_url(url)) {
        // IFrameLoaded compares its count with the number expected and sets the frames when they
        // agree.
        d->GetIFrameCallback()->IFrameLoaded();
    }
    write_artists_page(web);
}

void on_left_page_complete(const char* url) {
    CWelcomeDialog* d = pWelcomeDialog;
    if (!d || !d->GetLeftWeb() || !url) return;
    CWebControl* web = d->GetLeftWeb();
    d->left_loaded = url;
    if (contains(url, "WelcomeLeft.html")) {
        // The page gets -1 only while first_welcome is set. That first time its loadImage script
        // also runs and its window is selected; the flag is then cleared, so later openings pass
        // 0.
        web->SetJavascriptValue("global_glory_index", prefs.first_welcome ? L"-1" : L"0");
        if (prefs.first_welcome) {
            web->CallJavascriptFunction("loadImage");
            if (WindowRef w = web->GetContainerWindow()) SelectWindow(w);
        }
        prefs.first_welcome = 0;
    } else if (contains(url, "AboutLeft.html")) {
        web->SetJavascriptValue("global_version", CBrandedWindow::BuildVersionString());
        web->CallJavascriptFunction("reloadCopyright");
    } else if (contains(url, "WebLeft.html")) {
        d->WriteLeftFrameTarget();
    } else if (online_url(url)) {
        d->GetIFrameCallback()->IFrameLoaded();
    }
    write_artists_page(web);
}

void send_queued_action_event() { SendAppleEvent(kLumivarEventClass, kAEQueuedAction, gOurSN, typeNull, nullptr, 0); }

}  // namespace

// ---- frame-load counter

void CIFrameCallback::Reset(bool start_timer, int expected, double seconds) {
    // Starts a new count. With start_timer false a timer already running is left alone; with it
    // true the old one is removed first, so there is never more than one.
    expected_ = expected;
    loaded_ = 0;
    if (!start_timer) return;
    RemoveTimer();
    // The interval of 0 makes the timer fire once. It carries this object as its data, which is
    // why the destructor removes it.
    InstallEventLoopTimer(GetMainEventLoop(), seconds, 0, NewEventLoopTimerUPP(TimerFunc), this, &timer_);
}

void CIFrameCallback::IFrameLoaded() {
    // Acts only when the count equals the expected number exactly. With 1 expected the first load
    // sets the frames and a second does nothing; with 0 expected no load ever matches, as the
    // count is raised before the test.
    if (++loaded_ != expected_ || !owner_) return;
    if (CWebControl* l = owner_->GetLeftWeb()) l->CallJavascriptFunction("setFrame");
    if (CWebControl* r = owner_->GetRightWeb()) r->CallJavascriptFunction("setFrame");
}

void CIFrameCallback::RemoveTimer() {
    if (timer_) RemoveEventLoopTimer(timer_);
    timer_ = nullptr;
}

void CIFrameCallback::TimerFunc(EventLoopTimerRef, void* data) {
    auto* c = static_cast<CIFrameCallback*>(data);
    // The handle is cleared before going offline, so nothing later tries to remove a timer that
    // has already fired.
    c->RemoveTimer();
    if (c->owner_) c->owner_->GoOffline();
}

// ---- the dialog

CWelcomeDialog::CWelcomeDialog() : counter_(std::make_unique<CIFrameCallback>(this)) {
    // The menus stay modal until dispose_welcome_screen or DoQueuedAction releases them.
    modal_menu_state(true);
    s_WelcomeScreenWasPreloaded = true;
    // An action left from an earlier screen must not run when this one closes.
    s_QueuedAction.kind = 0;
}

CWelcomeDialog::~CWelcomeDialog() {
    // The web controls go before the shared picture is withdrawn, so no page is still showing it.
    // The null pixels below take back what DoDialog handed over under the same path.
    right_.reset();
    left_.reset();
    if (!shared_picture_.empty())
        if (Quillfern* q = Quillfern::Existing())
            q->SharePagePicture(shared_picture_.c_str(), nullptr, 0, 0);
    counter_.reset();
    // The handler holds this object as its data and must not outlive it.
    if (app_handler_) RemoveEventHandler(app_handler_);
}

// Gives the HTML folder with a closing separator, which callers rely on when they append names. On
// failure the path may already have been changed, so only the result tells whether it can be used.
bool CWelcomeDialog::GetHTMLPath(std::string& path) {
    TKVStringUTF8 name, html;
    // The lookup finds a folder as the first part of a path inside it.
    if (!GetIndexString(name, 9880, 4)) return false;
    const std::string inside = std::string(name.StrGet()) + "/pages";
    if (!getLocalizedResource(TKVStringUTF8(inside.c_str()), html)) return false;
    path = std::string(html.StrGet());
    // The path found ends in "pages"; dropping those five characters leaves the folder itself with
    // its slash, so ".../X/pages" becomes ".../X/".
    path.resize(path.size() - std::strlen("pages"));
    if (!is_folder(path)) return false;
    if (path.empty() || path.back() != '/') path += '/';
    return true;
}

bool CWelcomeDialog::GetFSRef(std::string& folder) {
    if (!GetHTMLPath(folder)) return false;
    // GetHTMLPath promises the closing separator, so exactly that is removed.
    folder.pop_back();
    return true;
}

std::string CWelcomeDialog::GetString(file_name_id kind) {
    switch (kind) {
        case kLayoutFile:
            return "layout.xml";
        case kPictureFile:
            return "Welcome.png";
        case kPageFolder:
            return page_ == 1 ? "About" : "Welcome";
    }
    error("Unknown file type.");
    return std::string();
}

// The base class reads the common layout first; this adds the places of the two pages. Only "web"
// elements for platform "mac" count, a position other than "left" means the right side, and a
// later element for the same side replaces an earlier one.
void CWelcomeDialog::ProcessXML(Node& root, TextItem* items) {
    CBrandedWindow::ProcessXML(root, items);
    for (Node* e = root.children.firstOf("web"); e; e = root.children.nextOf("web")) {
        if (e->attributes["platform"] != "mac") continue;
        const short x = short(std::atoi(e->attributes["x"].c_str())), y = short(std::atoi(e->attributes["y"].c_str()));
        const short w = short(std::atoi(e->attributes["width"].c_str())), h = short(std::atoi(e->attributes["height"].c_str()));
        // A Rect runs top, left, bottom, right: x 10, y 20, width 300 and height 400 become {20,
        // 10, 420, 310}.
        const Rect r{y, x, short(y + h), short(x + w)};
        (e->attributes["position"] == "left" ? left_rect_ : right_rect_) = r;
    }
}

// Counts the folders directly inside the artists' folder. A missing string or folder gives 0,
// which makes Init fall back to artist 1.
int count_featured_artists() {
    std::string html;
    const std::string sub = list_text(8);
    if (sub.empty() || !CWelcomeDialog::GetHTMLPath(html)) return 0;
    DIR* dir = ::opendir((html + sub).c_str());
    if (!dir) return 0;
    int n = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // "." and ".." are folders as well and would add two to the count.
        if (name != "." && name != ".." && is_folder(html + sub + "/" + name)) ++n;
    }
    ::closedir(dir);
    return n;
}

namespace {

// The welcome picture being decoded ahead of the screen.
struct PictureDecoding {
    std::string path;
    PNGImage image;
    // Written by the decoding thread, so it and the image may be read only after the join.
    bool read = false;
    std::thread thread;
};
// Null when no decoding is under way. Whoever takes the picture joins the thread and frees this.
PictureDecoding* g_picture_decoding = nullptr;

// The picture decoded ahead, when it is that file's; the decoding ends either way.
std::unique_ptr<PNGImage> take_decoded_picture(const std::string& path) {
    if (!g_picture_decoding) return nullptr;
    // The join comes before any look at the result, and before the delete too: destroying a thread
    // that is still joinable ends the program.
    g_picture_decoding->thread.join();
    std::unique_ptr<PNGImage> image;
    if (g_picture_decoding->read && g_picture_decoding->path == path)
        image = std::make_unique<PNGImage>(std::move(g_picture_decoding->image));
    delete g_picture_decoding;
    g_picture_decoding = nullptr;
    return image;
}

}  // namespace

void start_decoding_welcome_picture() {
    std::string html;
    // Only one decoding runs at a time, and none starts once a screen is open, because that screen
    // has already loaded its picture.
    if (g_picture_decoding || pWelcomeDialog || !CWelcomeDialog::GetHTMLPath(html)) return;
    // The start's screen is the first page's, as FilePath names its picture.
    auto* d = new PictureDecoding;
    d->path = html + "Welcome/Welcome.png";
    // Only the file's bytes and the decoder's own state are touched there; the screen joins
    // the thread before it looks at the picture.
    try {
        d->thread = std::thread([d] { d->read = CBrandedWindow::ReadPictureFile(d->path, &d->image); });
    } catch (const std::system_error&) {
        delete d;  // no thread to spare: the screen decodes it as it opens
        return;
    }
    // Set only once the thread runs, so a pointer that is not null has a thread to join.
    g_picture_decoding = d;
}

bool CWelcomeDialog::LoadImages() {
    std::string path;
    std::unique_ptr<PNGImage> decoded;
    // The decoded picture is taken only if its path equals the one this screen shows; the about
    // page, for instance, has its picture in another folder.
    if (FilePath(kPictureFile, path)) decoded = take_decoded_picture(path);
    if (!decoded) {
        // Reached with a decoding still pending when FilePath failed; it is joined and dropped
        // before the base class loads the picture itself.
        take_decoded_picture(std::string());
        return CBrandedWindow::LoadImages();
    }
    picture_ = std::move(decoded);
    return true;
}

void CWelcomeDialog::Init() {
    LoadLayout(kLayoutFile, items_);
    LoadImages();
    items_[kVersion].text = BuildVersionString();
    // Each opening moves on to the next artist and wraps round: with 5 folders 4 becomes 5 and 5
    // becomes 1. The hidden preload passes through here too.
    if (count_featured_artists() > prefs.featured_artist)
        ++prefs.featured_artist;
    else
        prefs.featured_artist = 1;
}

// Acts on the release of a key, and only if its press was recorded on this screen. It reports the
// event as not handled in every case, so other handlers still receive it.
OSStatus CWelcomeDialog::AppEventHandler(EventHandlerCallRef, EventRef event, void* data) {
    if (GetEventClass(event) != kEventClassKeyboard) return eventNotHandledErr;
    UInt32 code = 0;
    GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
    auto* screen = static_cast<CWelcomeDialog*>(data);
    std::vector<UInt32>& pressed = screen->pressed_here_;
    const auto found = std::find(pressed.begin(), pressed.end(), code);
    if (GetEventKind(event) == kEventRawKeyDown) {
        // The selector pop-up takes its keys first: an Escape that closes it, or a Return that
        // picks from it, is not the screen's.
        if (found == pressed.end() && !visible_selector_window()) pressed.push_back(code);
        return eventNotHandledErr;
    }
    if (GetEventKind(event) != kEventRawKeyUp || found == pressed.end()) return eventNotHandledErr;
    // Removed before the key is acted on: the list belongs to the screen, which the calls below
    // delete. Neither pressed nor screen may be used after them.
    pressed.erase(found);
    if (code == 53) {
        dispose_welcome_screen();
    } else if ((code == 36 || code == 76) && pWelcomeDialog) {
        PostWelcomeActionItem item;
        item.kind = 2;
        item.action = file_new;
        CWelcomeDialog::QueueAction(item);
        close_dialog();
    }
    return eventNotHandledErr;
}

// Returns false when the web engine or the picture is missing or the window cannot be made;
// do_welcome_screen then disposes of the half-built dialog. The web controls need the finished
// window and the rectangles read by ProcessXML.
bool CWelcomeDialog::DoDialog(bool show) {
    Quillfern* q = Quillfern::GetInstance();
    if (!q->IsAvailable() || !picture_) return false;
    // The picture is a floating window like the pages' own, so that the pages, made after it,
    // always lie above it whatever document windows come and go.
    if (!window_) {
        const Rect bounds = {0, 0, short(picture_->height), short(picture_->width)};
        if (CreateNewWindow(kFloatingWindowClass, kWindowNoTitleBarAttribute | kWindowNoShadowAttribute, &bounds,
                            &window_) != noErr)
            window_ = nullptr;
    }
    if (!DoBaseDialog(false) || !window_) return false;
    // The left page shows the screen's own picture: it is decoded once, for both.
    if (std::string picture; shared_picture_.empty() && FilePath(kPictureFile, picture)) {
        q->SharePagePicture(picture.c_str(), picture_->pixels.data(), picture_->width,
                            picture_->height);
        // Kept so that the destructor can withdraw the picture under the same path.
        shared_picture_ = picture;
    }
    right_ = std::make_unique<CWebControl>(window_, right_rect_);
    left_ = std::make_unique<CWebControl>(window_, left_rect_);
    associate_welcome_links();
    std::string html;
    GetHTMLPath(html);
    const std::string folder = html + GetString(kPageFolder) + "/";
    const std::string left_page = folder + (page_ == 1 ? "AboutLeft.html" : "WelcomeLeft.html");
    const std::string right_page = folder + (page_ == 1 ? "AboutRight.html" : "WelcomeRight.html");
    left_->Initialize();
    right_->Initialize();
    // The callbacks are in place before the pages are sent for, so a page that completes quickly
    // still gets its lists and settings.
    left_->SetPageCompleteCallback(on_left_page_complete);
    right_->SetPageCompleteCallback(on_right_page_complete);
    left_->Navigate(left_page.c_str());
    right_->Navigate(right_page.c_str());
    // The release of the key that opened the screen is not a choice made on it. Flushing
    // dispatches the input not yet looked at, so the screen's key handler comes after it: an
    // Escape pressed while the screen was being made would otherwise close it, freeing it here.
    FlushEvents(keyUpMask, 0);
    if (show) Show(true);
    static const EventTypeSpec kinds[] = {{kEventClassKeyboard, kEventRawKeyDown},
                                          {kEventClassKeyboard, kEventRawKeyUp}};
    pressed_here_.clear();
    InstallApplicationEventHandler(AppEventHandler, 2, kinds, this, &app_handler_);
    return true;
}

void CWelcomeDialog::Show(bool show) {
    if (show) {
        ShowWindow(window_);
        DrawWindow(255);
    } else {
        HideWindow(window_);
    }
    // The pages always lie above the picture.
    for (CWebControl* web : {right_.get(), left_.get()})
        if (web) {
            web->Show(show);
            if (show && web->GetContainerWindow()) BringToFront(web->GetContainerWindow());
        }
}

// Both sides must pass, so a link on one side is refused while the other shows a foreign page. A
// side that has not finished loading has an empty address and fails as well.
bool CWelcomeDialog::ShowsOwnPages() const {
    std::string html;
    if (!GetHTMLPath(html)) return false;
    // The folder's closing separator is part of the comparison, so a neighbouring folder whose
    // name merely begins the same does not match.
    const std::string own = "file://" + html;
    for (const std::string* loaded : {&left_loaded, &right_loaded}) {
        if (loaded->compare(0, own.size(), own) != 0) return false;
        // An address can begin with the folder and still climb out of it through "/../" or
        // percent-encoded dots.
        if (loaded->find("/../") != std::string::npos || loaded->find("%2e") != std::string::npos ||
            loaded->find("%2E") != std::string::npos)
            return false;
    }
    return true;
}

void CWelcomeDialog::WriteLeftFrameTarget() {
    if (!left_) return;
    if (online_)
        write_target(left_.get(), "global_left_frame", left_online_, left_prefix_);
    else
        write_target(left_.get(), "global_left_frame", left_offline_, false);
    // Called whether or not a target was written; the right side calls its script only after a
    // write.
    left_->CallJavascriptFunction("setLeftFrame");
}

void CWelcomeDialog::WriteRightFrameTarget() {
    if (!right_) return;
    const std::string value = online_ ? write_target(right_.get(), "global_right_frame", right_online_, right_prefix_)
                                      : write_target(right_.get(), "global_right_frame", right_offline_, false);
    if (!value.empty()) right_->CallJavascriptFunction("setRightFrame");
}

void CWelcomeDialog::GoOffline() {
    // Cleared first, because the two writers below choose their targets by it.
    online_ = false;
    WriteRightFrameTarget();
    WriteLeftFrameTarget();
    counter_->Reset(false, 1, 0);
    if (right_) right_->Refresh();
    if (left_) left_->Refresh();
}

namespace {
void server_was_reached(Boolean reachable, void*) {
    CWelcomeDialog* d = pWelcomeDialog;
    // The answer can arrive after the screen has closed, so the dialog is looked up afresh.
    if (!d || !d->GetIFrameCallback()) return;
    if (reachable)
        d->GetIFrameCallback()->RemoveTimer();
    else
        d->GetIFrameCallback()->Reset(true, 0, 0);
}
}  // namespace

// Asks about one server on behalf of both sides and stores the frame targets that the writers use
// later. The result becomes the online state through SetOnline in navigate_internal.
bool CWelcomeDialog::IsServerReachable(const char* left_online, const char* left_offline, bool left_prefix,
                                       const char* right_online, const char* right_offline, bool right_prefix) {
    // The left address is preferred; the right one is asked about only when the left is empty.
    const char* probe = left_online && *left_online ? left_online : right_online;
    const bool probe_prefix = left_online && *left_online ? left_prefix : right_prefix;
    bool state = false;
    const std::string server = probe ? get_server_name(probe, !probe_prefix) : std::string();
    if (!server.empty()) {
        Boolean pending = false;
        Quillfern* q = Quillfern::GetInstance();
        if (UnsolicitedConnectionAllowedProc allowed = q->UnsolicitedConnectionAllowed()) {
            q->ServerWasReachedCallback(server_was_reached);
            state = allowed(server.c_str(), server_was_reached, &pending, this) != 0;
        }
        // While an answer is pending the offline pages take over after 5 seconds. Without one no
        // timer is started, and the count simply begins again with one frame expected.
        counter_->Reset(pending != 0, 1, 5);
    }
    left_online_.clear();
    left_offline_.clear();
    if (left_offline && *left_offline) {
        // The offline target is a folder address with the day's tutorial name joined on. The
        // online target first takes the bare offline address as a fallback, and an online address
        // below replaces it.
        left_offline_ = std::string(left_offline) + GetCurrentTutorPage();
        left_online_ = left_offline;
        left_prefix_ = false;
    }
    if (left_online && *left_online) {
        left_online_ = left_online;
        left_prefix_ = left_prefix;
    }
    right_online_.clear();
    right_offline_.clear();
    if (right_offline && *right_offline) {
        right_offline_ = right_online_ = right_offline;
        right_prefix_ = false;
    }
    if (right_online && *right_online) {
        right_online_ = right_online;
        right_prefix_ = right_prefix;
    }
    return state;
}

int CWelcomeDialog::GetTutorials() {
    s_Tutorials.clear();
    std::string html;
    if (!GetHTMLPath(html)) return 0;
    const std::string folder = html + "offlineTips";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const size_t dot = name.rfind('.');
        // The ending is compared without regard to case: "Tip.HTML" counts, "tip.htm" and a name
        // without a dot do not.
        if (dot == std::string::npos || ::strcasecmp(name.c_str() + dot + 1, "html") != 0) continue;
        if (is_folder(folder + "/" + name)) continue;
        names.push_back(name);
    }
    ::closedir(dir);
    // The listing order of the folder: by name.
    std::sort(names.begin(), names.end());
    s_Tutorials = names;
    return int(s_Tutorials.size());
}

std::string CWelcomeDialog::GetCurrentTutorPage() {
    const int page = prefs.tutorial_page;
    // Page 3 is s_Tutorials[2]. A page outside the list, or an empty list, gives an empty name.
    return page >= 1 && size_t(page) <= s_Tutorials.size() ? s_Tutorials[size_t(page - 1)] : std::string();
}

void prep_welcome() {
    // Started before the tutorial folder is read, so the decoding goes on alongside that work.
    if (prefs.show_welcome && welcome_at_start_allowed()) start_decoding_welcome_picture();
    const int count = CWelcomeDialog::GetTutorials();
    // Moves on one tutorial per start and wraps round: with 4 pages 3 becomes 4 and 4 becomes 1.
    // With none it rests at 1.
    if (prefs.tutorial_page > 0 && prefs.tutorial_page < count)
        ++prefs.tutorial_page;
    else
        prefs.tutorial_page = 1;
}

// There is a single slot, so a later action replaces an earlier one.
void CWelcomeDialog::QueueAction(const PostWelcomeActionItem& item) { s_QueuedAction = item; }

void CWelcomeDialog::DoQueuedAction() {
    PostWelcomeActionItem& q = s_QueuedAction;
    if (q.kind != 0) {
        if (q.action) q.action(q.url);
        if (q.kind == 1) {
            do_welcome_screen(q.page, true);
            // Leaves without releasing the menus, because the screen just opened holds them modal
            // again.
            return;
        }
    }
    modal_menu_state(false);
}

// Does nothing while a screen is open, even if another page is asked for. The global is set before
// Init and DoDialog because the page callbacks reach the dialog through it.
void do_welcome_screen(short page, bool show) {
    if (pWelcomeDialog) return;
    pWelcomeDialog = new CWelcomeDialog;
    pWelcomeDialog->SetPage(page);
    pWelcomeDialog->Init();
    if (!pWelcomeDialog->DoDialog(show)) dispose_welcome_screen();
}

bool dispose_welcome_screen() {
    // Holding the option key while the screen closes turns off its showing at start.
    if (GetCurrentKeyModifiers() & optionKey) prefs.show_welcome = 0;
    modal_menu_state(false);
    if (!pWelcomeDialog) return false;
    delete pWelcomeDialog;
    pWelcomeDialog = nullptr;
    // Sent only after the dialog is deleted and the global is null, since do_welcome_screen would
    // otherwise refuse to bring the screen back for an action of kind 1.
    send_queued_action_event();
    return true;
}

int close_dialog(const char*) { return dispose_welcome_screen() ? 1 : 1; }

namespace {
bool g_welcome_at_start = true;
}

void allow_welcome_at_start(bool allowed) { g_welcome_at_start = allowed; }
bool welcome_at_start_allowed() { return g_welcome_at_start; }

// Builds a hidden screen and closes it again at once. The constructor sets the flag, so this
// happens only if no screen has been made before.
bool preload_welcome_screen() {
    if (CWelcomeDialog::s_WelcomeScreenWasPreloaded) return true;
    do_welcome_screen(0, false);
    dispose_welcome_screen();
    return true;
}
