// Hostile scripts through a web-window page's script runner: the input runs as the page's own
// script, then as one the program runs in the page. Whatever it does it sets pictures only of the
// page's elements, reports a bounded number of messages, and is stopped when it runs too long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzApplication.h"
#include "bundles/webwindow/PageScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    if (!StartFuzzApplication()) std::abort();
    const std::string script(reinterpret_cast<const char*>(data), size);
    if (script.find("</script") != std::string::npos) return 0;  // the page's script would end there
    PageState page;
    page.source = "<p id=\"title\">Title</p><img id=\"pic\" src=\"a.png\"><span id=\"n\">0</span>"
                  "<script>" + script + "</script>";
    int reports = 0;
    // A short time allowed: a script that loops is stopped soon.
    PageScript runner([&](const std::string&) { ++reports; }, 20);
    runner.Start(page);
    runner.RunFromProgram(page, script);
    if (reports > 2 * 101) std::abort();
    const auto elements = PageElements(page);
    for (const auto& [id, src] : page.sources)
        if (!elements.count(id)) std::abort();
    return 0;
}
