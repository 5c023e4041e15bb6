/*
 * Turns a help request into one address and hands it to g_opener. The string-list and string-table
 * forms fetch a text and pass it to the first do_html_help, which takes it as an address or makes
 * a file URL of the resource it names. All of them end in goto_zvt_online, which escapes spaces.
 */
#include "commands/picks/HelpPages.h"

#include "core/KVPlatformUtilities.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "framework/XMLFileReading.h"
#include "framework/strings/StringTable.h"

namespace {

void open_in_desktop_browser(const TKVStringUTF8& address) { TKVPlatformUtilities::OpenURLInBrowser(address); }

BrowserOpener g_opener = open_in_desktop_browser;

// A file URL of an absolute path, each byte that is not plain written as %XX.
std::string file_url(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // A space becomes %20, and "é", the UTF-8 bytes C3 A9, becomes %C3%A9. The byte is unsigned so
    // that c >> 4 stays within 0 to 15 as an index.
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string("/-_.~").find(char(c)) != std::string::npos) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace

void set_browser_opener(BrowserOpener opener) { g_opener = opener ? opener : open_in_desktop_browser; }

void goto_zvt_online(const TKVStringUTF8& address) {
    std::string text(address);
    std::string escaped;
    // Percent signs are left alone, so an address from file_url is not escaped a second time.
    for (char c : text) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    g_opener(TKVStringUTF8(escaped.c_str()));
}

void goto_zvt_online(char* address) {
    if (address) goto_zvt_online(TKVStringUTF8(address));
}

void do_html_help(const TKVStringUTF8& text, bool is_url) {
    std::string address;
    if (is_url) {
        address = std::string(text);
    } else {
        TKVStringUTF8 path;
        if (getLocalizedResource(text, path) && !std::string(path).empty() && std::string(path)[0] == '/')
            address = file_url(std::string(path));
    }
    if (!address.empty()) goto_zvt_online(TKVStringUTF8(address.c_str()));
}

void do_html_help(short list, short index, bool is_url) {
    unsigned char text[256] = {0};
    if (document_services().get_index_string) document_services().get_index_string(text, list, index);
    const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
    do_html_help(TKVStringUTF8(s.c_str()), is_url);
}

void do_html_help(const std::wstring& table, const std::wstring& key, bool is_url) {
    auto& strings = Vexlo::Lumivar::Framework::String::Table::instance();
    if (!strings.stringExists(table, key)) return;
    do_html_help(TKVStringUTF8(strings.getString(table, key)), is_url);
}
