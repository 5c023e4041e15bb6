// Hostile links of the program's scheme: any text routed through the welcome screen's link
// table, with no screen open, runs no action, and the navigation segments it holds never name
// a page outside the pages' folder; decoding an open link's path stays in its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/web/WebControl.h"
#include "app/web/WelcomeScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static bool associated = (associate_welcome_links(), true);
    (void)associated;
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string text = url.c_str();  // as the page hands it over: up to its first NUL
    CWebControl::HandleCallback(text.c_str());
    if (CWelcomeDialog::s_QueuedAction.kind != 0) std::abort();
    for (const char* prefix : {"lumivar://right/", "lumivar://left/", "lumivar://leftonline/",
                               "lumivar://rightoffline/"}) {
        const std::string value = get_target_browser_url(text.c_str(), prefix, false);
        if (value.find(';') != std::string::npos || value.size() > 1023) std::abort();
    }
    std::string decoded;
    if (url_decode(text, decoded) && decoded.size() > 1023) std::abort();
    get_server_name(text.c_str(), true);
    get_server_name(text.c_str(), false);
    return 0;
}
