// Hostile web-window pages and picture files through the page's picture reader: the input's
// first line is a page's markup, the rest the bytes of the picture file "p" beside it. A picture
// is read at most once, is never larger than the reader allows, and the page laid out and drawn
// shows only the pictures handed to the layout, each under the name it was given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>

#include "FuzzApplication.h"
#include "bundles/webwindow/PagePictures.h"

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "page pictures: %s\n", why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    if (!StartFuzzApplication()) fail("no application");
    static const std::string folder = std::filesystem::canonical(FuzzFolder()).string();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    const std::string markup = input.substr(0, line);
    const std::string picture = line == std::string::npos ? std::string() : input.substr(line + 1);
    const std::string path = folder + "/page.html";
    std::ofstream(path, std::ios::binary) << markup;
    std::ofstream(folder + "/p", std::ios::binary) << picture;

    PageState page;
    page.source = markup;
    PagePictures pictures;
    PageDocument document;
    int reports = 0;
    pictures.SetMarkup(page, path, document, [&](const std::string&) { ++reports; });
    for (const auto& [key, name] : page.images) {
        const QImage shown =
            document.resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(name)))
                .value<QImage>();
        if (shown.isNull() || shown.width() > kLargestPicture || shown.height() > kLargestPicture)
            fail("a picture handed to the layout is none, or larger than allowed");
    }
    // The layout shows a picture only by a name it was handed: it looks up no address itself.
    const auto given = [&](const std::string& name) {
        for (const auto& [key, shown] : page.images)
            if (shown == name) return true;
        return false;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto f = block.begin(); !f.atEnd(); ++f)
            if (f.fragment().charFormat().isImageFormat() &&
                !given(f.fragment().charFormat().toImageFormat().name().toStdString()))
                fail("the layout shows a picture it was not handed");
    constexpr int kSide = 64;
    std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0xFFFFFFFFu);
    document.setTextWidth(kSide);
    for (const DrawnPicture& drawn : DrawPagePictures(document, pixels.data(), kSide, kSide, QPointF(2, 2)))
        if (!given(drawn.name)) fail("a picture drawn was not handed to the layout");
    for (const uint32_t p : pixels)
        if (p >> 24 != 0xFF) fail("the page drawn is not opaque");
    return 0;
}
