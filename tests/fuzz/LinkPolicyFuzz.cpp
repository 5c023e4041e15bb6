// Hostile page markup and addresses: the links and frames a page asks for are read without
// reading past the markup, and no address the page gives can be loaded unless it names a file
// inside the page's folder, be sent to the browser unless it is a web address, or be handed
// back unless it is of the program's scheme.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bundles/webwindow/LinkPolicy.h"

namespace {

void check(const std::string& url, const std::string& folder) {
    const std::string scheme = URLScheme(url);
    for (const int frame : {0, 1})
        for (const bool newWindow : {false, true}) {
            const LinkAction a = DecideLink(url, frame, newWindow);
            if (a == LinkAction::kHandBack && scheme != "lumivar") std::abort();
            if (a == LinkAction::kOpenInBrowser && scheme != "http" && scheme != "https") std::abort();
            if (a == LinkAction::kLoadPage && (frame == 0 || newWindow || (!scheme.empty() && scheme != "file")))
                std::abort();
        }
    const std::string path = SubframePath(url, folder);
    if (!path.empty() && path.compare(0, folder.size() + 1, folder + "/") != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string markup(reinterpret_cast<const char*>(data), size);
    // A folder whose real path is itself.
    const std::string folder = "/tmp";
    const PageLinks links = ScanPageLinks(markup);
    for (const std::string& src : links.subframes) {
        if (src.empty() || src.size() > size) std::abort();
        check(src, folder);
    }
    for (const std::string& href : links.newWindow) check(href, folder);
    check(markup, folder);
    return 0;
}
