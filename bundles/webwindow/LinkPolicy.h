// What a web window does with an address its page asks for. The program's own scheme
// ("lumivar", in any letter case, in any frame) is handed back and never loaded; a link that
// asks for a new window goes to the desktop's browser only when it is a web address; the page
// itself never opens local files or runs anything from an address. Also the links and frames a
// page's markup asks for, read without trusting the markup.
#pragma once

#include <set>
#include <string>
#include <vector>

extern "C" const char* const LumivarScheme;

// The scheme before the first colon when it is one (a letter, then letters, digits, "+", "-",
// "."), in lower case; empty for a relative address.
std::string URLScheme(const std::string& url);
bool IsOwnScheme(const std::string& url);

// A link followed in a frame of the page.
enum class LinkAction {
    kHandBack,       // the program's own: to the registered receiver, not loaded
    kOpenInBrowser,  // a web address clicked: the desktop's browser (the window loads no web pages)
    kLoadPage,       // a page of the page's own folder, for a subframe only
    kNothing,        // anything else: dropped
};
// frame 0 is the main frame, whose links are clicks; a subframe's address is what its element
// asks to load.
LinkAction DecideLink(const std::string& url, int frame, bool newWindow);

// A subframe's address resolved against base (the folder of the page or subframe that holds
// it; the page's folder when empty): the local file it names when that lies inside the page's
// folder, else empty.
std::string SubframePath(const std::string& url, const std::string& pageFolder,
                         const std::string& base = {});

struct PageLinks {
    std::vector<std::string> subframes;  // each "iframe" or "frame" element's "src", in order
    std::set<std::string> newWindow;     // the "href" of each link whose "target" names another window
};
PageLinks ScanPageLinks(const std::string& markup);
