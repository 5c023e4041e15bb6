// The links of the welcome pages: actions queued to run after the screen has closed, settings
// changed at once, and navigation between the local pages.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dialogs/PrefsDialogs.h"
#include "app/files/FileCommands.h"
#include "color/management/CMSettings.h"
#include "commands/picks/HelpPages.h"
#include "app/startup/DesktopGlue.h"
#include "app/web/ChannelTags.h"
#include "app/web/WelcomeScreen.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/RecentDocuments.h"
#include "app/workspace/Templates.h"
#include "commands/menus/TemplatesMenu.h"
#include "core/KVStringUTF8.h"

namespace {

bool begins(const char* url, const char* prefix) { return std::strncmp(url, prefix, std::strlen(prefix)) == 0; }

// Cuts by length alone and never compares the prefix, so it suits only links already matched to
// it. A link no longer than the prefix gives an empty string, and the rest is cut to most bytes.
std::string after(const char* url, const char* prefix, size_t most) {
    const size_t n = std::strlen(prefix);
    const size_t length = std::strlen(url);
    if (length <= n) return std::string();
    return std::string(url + n, std::min(length - n, most));
}

// Action and setting links count only from the program's own pages.
bool from_own_pages() { return pWelcomeDialog && pWelcomeDialog->ShowsOwnPages(); }

// A character that is no hex digit counts as 0, so url_decode turns "%4x" into the byte 0x40
// rather than failing.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

int do_color_management(const char*) {
    showColorManagementSettingsDialog();
    return 1;
}
int do_brush_tracking(const char*) {
    activate_prefs_dialog(2);
    return 1;
}
int do_cm_tutor(const char*) {
    do_html_help(601, 4, false);
    return 1;
}
int do_whats_new(const char*) {
    do_html_help(601, 5, false);
    return 1;
}
// The developer keys go to the program's special-key hook, which takes no action.
int do_dev_tools(const char*) { return 1; }

// The kind is copied into the queued item: 1 brings the welcome screen back once the action has
// run, 2 does not.
struct ActionRow {
    const char* prefix;
    int (*action)(const char*);
    SInt8 kind;
};
const ActionRow kActions[] = {
    {"lumivar://new/", file_new, 2},
    {"lumivar://open/", file_open, 2},
    {"lumivar://template/", open_template, 2},
    {"lumivar://color/", do_color_management, 1},
    {"lumivar://tracking/", do_brush_tracking, 1},
    {"lumivar://color_tutor/", do_cm_tutor, 1},
    {"lumivar://whatsnew/", do_whats_new, 1},
    {"lumivar://devtools/", do_dev_tools, 2},
    {"lumivar://mru/", file_mru, 2},
};

const CWebControl::LinkAssociation kLinks[] = {
    {"lumivar://new/", do_internal_action},      {"lumivar://open/", do_internal_action},
    {"lumivar://close/", close_dialog},          {"lumivar://right/", navigate_internal},
    {"lumivar://left/", navigate_internal},      {"lumivar://template/", do_internal_action},
    {"lumivar://check/", show_checked},          {"lumivar://update/", updates_checked},
    {"lumivar://color/", do_internal_action},    {"lumivar://tracking/", do_internal_action},
    {"lumivar://color_tutor/", do_internal_action}, {"lumivar://whatsnew/", do_internal_action},
    {"lumivar://devtools/", do_internal_action}, {"lumivar://mru/", do_internal_action},
    {"lumivar://videos", do_internal_action},    {"lumivar://guidebook", do_internal_action},
    {"lumivar://workspace/", do_internal_action},
};

bool setting_of(const char* url, const char* prefix, bool& value) {
    if (std::strlen(url) < std::strlen(prefix) + 2) return false;
    value = after(url, prefix, 255).compare(0, 4, "true") == 0;
    return true;
}

}  // namespace

// Each opening of a screen calls this, so the static flag keeps the table from being appended
// again.
void associate_welcome_links() {
    static bool associated = false;
    if (associated) return;
    associated = true;
    CWebControl::Associate(kLinks, sizeof kLinks / sizeof kLinks[0]);
}

// Copies the link into a queued item and closes the screen; DoQueuedAction runs the action later,
// with the screen gone. A link without a row in kActions keeps kind 2 and a null action, so the
// screen closes and nothing is run.
int do_internal_action(const char* url) {
    if (!pWelcomeDialog || !url || !from_own_pages()) return 0;
    PostWelcomeActionItem item;
    // strncpy writes no terminator when the link has 1,023 characters or more, hence the zero set
    // in the last byte.
    std::strncpy(item.url, url, 1023);
    item.url[1023] = 0;
    item.kind = 2;
    for (const ActionRow& row : kActions)
        if (begins(url, row.prefix)) {
            item.action = row.action;
            item.kind = row.kind;
            break;
        }
    // Queued before the close, because closing sends the event that leads to DoQueuedAction.
    CWelcomeDialog::QueueAction(item);
    close_dialog();
    return 1;
}

// Changes the preference at once and leaves the screen open. The result is 1 even when the link is
// ignored.
int show_checked(const char* url) {
    bool value = false;
    if (url && from_own_pages() && setting_of(url, "lumivar://check/", value)) prefs.show_welcome = value ? 1 : 0;
    return 1;
}

int updates_checked(const char* url) {
    bool value = false;
    if (url && from_own_pages() && setting_of(url, "lumivar://update/", value)) SetUserDefault(kAutomaticUpdateChecks, value);
    return 1;
}

int file_new(const char*) {
    do_file_new(0);
    return 1;
}

// The count up front takes each '%' as an escape that turns three characters into one, and adds a
// byte for the terminator: "a%20b" gives 5 - 2 + 1 = 4. Testing for fewer than 2 characters per
// '%' first keeps the unsigned subtraction from wrapping.
bool url_decode(const std::string& text, std::string& out) {
    size_t percents = 0;
    for (char c : text) percents += c == '%';
    if (text.size() < 2 * percents || text.size() - 2 * percents + 1 > 1024) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two characters after it to be an escape; in "100%" or "5%2" it is copied as
        // it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    // A sign taken as another's digit left more than the count above foresaw.
    if (out.size() + 1 > 1024) {
        // For example, "%%41" is counted as 0 characters but decodes to two: the second '%' is
        // read as digit 0 and joined with 4, and the '1' is left over.
        out.clear();
        return false;
    }
    return true;
}

int file_open(const char* url) {
    const char* prefix = "lumivar://open/";
    if (!url) return 1;
    // With nothing or a single character after the prefix there is no path to open, so the general
    // open command runs instead.
    if (std::strlen(url) <= std::strlen(prefix) + 1) {
        do_file_open();
        return 1;
    }
    std::string path;
    if (!url_decode(after(url, prefix, 1023), path)) return 1;
    has_selection = false;
    const TKVStringUTF8 p(path.c_str());
    if (file_command_services().open_document) file_command_services().open_document(&p, true, nullptr, nullptr, true);
    return 1;
}

int open_template(const char* url) {
    const std::string text = url ? after(url, "lumivar://template/", 1023) : std::string();
    const long n = std::strtol(text.c_str(), nullptr, 10);
    // The test for n below 1 comes first, so a negative number never reaches the cast to an
    // unsigned size.
    if (n < 1 || size_t(n) > template_vector.size()) return 0;
    return open_template_with_path(template_vector[size_t(n - 1)].path);
}

int file_mru(const char* url) {
    const std::string text = url ? after(url, "lumivar://mru/", 255) : std::string();
    const long n = std::strtol(text.c_str(), nullptr, 10);
    // Numbers run from 1 to the count of recent documents. Below, the number is added to the
    // menu's base index, so 1 means the item just after that index.
    if (n < 1 || n > global_recent_documents.count()) return 1;
    open_recent_document(short(current_recent_document_menu_index + n), true);
    return 1;
}

std::string get_target_browser_url(const char* url, const char* prefix, bool local) {
    if (!url || !prefix) return std::string();
    const char* at = std::strstr(url, prefix);
    if (!at) return std::string();
    at += std::strlen(prefix);
    const char* end = std::strchr(at, ';');
    std::string value(at, end ? size_t(end - at) : std::strlen(at));
    if (value.size() > 1023) value.resize(1023);
    if (value.empty()) return std::string();
    if (!local) return value;
    // A page of the HTML folder: never a path that climbs out of it or starts elsewhere.
    if (value[0] == '/' || value.find("..") != std::string::npos || value.find('%') != std::string::npos)
        return std::string();
    // GetHTMLPath ends the folder with a separator, so the value is joined on directly.
    std::string html;
    if (!CWelcomeDialog::GetHTMLPath(html)) return std::string();
    return html + value;
}

std::string get_server_name(const char* address, bool skip_scheme) {
    if (!address) return std::string();
    std::string a = address;
    if (skip_scheme) {
        const size_t s = a.find("://");
        // An address without a scheme is all server and path.
        if (s != std::string::npos) a = a.substr(s + 3);
    }
    return a.substr(0, a.find('/'));
}

// Gathers up to six segments from one link: pages for the two sides, and online and offline
// addresses for the frames inside them. The frame addresses are stored in the dialog before either
// side is sent to a new page.
int navigate_internal(const char* url) {
    if (!url) return 1;
    const std::string right = get_target_browser_url(url, "lumivar://right/", true);
    const std::string left = get_target_browser_url(url, "lumivar://left/", true);
    std::string left_online = get_target_browser_url(url, "lumivar://leftonline/", false);
    const std::string left_offline = get_target_browser_url(url, "lumivar://leftoffline/", false);
    std::string right_online = get_target_browser_url(url, "lumivar://rightonline/", false);
    const std::string right_offline = get_target_browser_url(url, "lumivar://rightoffline/", false);
    bool left_prefix = true, right_prefix = true;
    // Taken before a channel tag can replace an address with an empty one, so such a link still
    // reaches IsServerReachable and replaces the stored targets.
    const bool any = !left_online.empty() || !left_offline.empty() || !right_online.empty() || !right_offline.empty();
    if (!left_online.empty() && left_online.find("channeltag") != std::string::npos) {
        char* tag = nullptr;
        CLeftChannelTag().GetURL(tag);
        left_online = tag ? tag : "";
        delete[] tag;
        left_prefix = false;
    }
    if (any) {
        if (!right_online.empty() && right_online.find("channeltag") != std::string::npos) {
            char* tag = nullptr;
            CRightChannelTag().GetURL(tag);
            right_online = tag ? tag : "";
            delete[] tag;
            right_prefix = false;
        }
        // IsServerReachable also stores the addresses, and the page-complete callbacks write them
        // into the pages. It must therefore run before the Navigate calls below.
        if (pWelcomeDialog)
            pWelcomeDialog->SetOnline(pWelcomeDialog->IsServerReachable(
                left_online.c_str(), left_offline.c_str(), left_prefix, right_online.c_str(), right_offline.c_str(),
                right_prefix));
    }
    if (pWelcomeDialog) {
        if (!right.empty() && pWelcomeDialog->GetRightWeb()) pWelcomeDialog->GetRightWeb()->Navigate(right.c_str());
        if (!left.empty() && pWelcomeDialog->GetLeftWeb()) pWelcomeDialog->GetLeftWeb()->Navigate(left.c_str());
    }
    return 1;
}
