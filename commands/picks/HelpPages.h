// Help pages and web addresses: a page is a localised resource file of the program or an
// address, opened in the user's web browser.
#pragma once

#include <string>

class TKVStringUTF8;

// The text names a resource file (is_url false) or is the address itself.
void do_html_help(const TKVStringUTF8& text, bool is_url);
// The text of a string-list entry or of a string-table key.
void do_html_help(short list, short index, bool is_url);
void do_html_help(const std::wstring& table, const std::wstring& key, bool is_url);
// Opens the address with every space written as "%20".
void goto_zvt_online(const TKVStringUTF8& address);
void goto_zvt_online(char* address);

// What opens an address in the browser; tests put a recorder here.
using BrowserOpener = void (*)(const TKVStringUTF8& address);
void set_browser_opener(BrowserOpener opener);  // null: the desktop's browser
