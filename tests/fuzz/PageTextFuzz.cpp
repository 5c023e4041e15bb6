// Hostile web-window pages through the page text readers: the markup, framing itself, read as
// the window reads a page (its set texts, lists and checkboxes, its subframes, pictures, elements
// and scripts). No subframe or picture file lies outside the page's folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "bundles/webwindow/PageText.h"

namespace {

bool inside(const std::string& file, const std::string& folder) {
    return file.compare(0, folder.size() + 1, folder + "/") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string markup(reinterpret_cast<const char*>(data), size);
    static const std::string folder = std::filesystem::canonical(FuzzFolder()).string();
    const std::string path = folder + "/page.html";
    // The page, and a subframe file that holds the same markup.
    for (const char* name : {"page.html", "frame.html"})
        std::ofstream(folder + "/" + name, std::ios::binary) << markup;

    PageState page;
    page.source = markup;
    RunPageScript(page, markup);
    LoadSubframes(page, path, [](const std::string&, int frame) { return frame <= 32; });
    for (const auto& [key, file] : page.frame_files)
        if (!inside(file, folder) || !page.frames.count(key)) std::abort();
    for (const PageImage& image : PageImages(page, path))
        if (!image.file.empty() && !inside(image.file, folder)) std::abort();
    for (const auto& [id, element] : PageElements(page)) {
        if (id.empty() || element.tag.empty()) std::abort();
        ToggleLink(page, "lumivar-page-check:" + id);
        page.options[id] = {"first", "second <b>"};
    }
    PageScriptTexts(markup);
    PageHTML(page);
    return 0;
}
