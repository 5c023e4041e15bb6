// A page's pictures: each "img" shows a picture file of the page's own folder, read here and
// handed to the layout under a name of its own; the layout itself loads nothing (no file, no
// address). A picture outside the folder, a web address, a file that is not a picture or one
// too large is reported once and shows nothing.
#pragma once

#include <QImage>
#include <QRect>
#include <QTextDocument>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bundles/webwindow/PageText.h"

// The document a page is laid out in: it finds only the pictures handed to it.
class PageDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// Pictures wider or higher than this are not read.
constexpr int kLargestPicture = 4096;

class PagePictures {
public:
    using Report = std::function<void(const std::string& message)>;
    // Lays the page's markup out in document, with the pictures of its "img" elements that may
    // show (read once each; those that may not are reported once each).
    void SetMarkup(PageState& page, const std::string& pagePath, QTextDocument& document,
                   const Report& report);
    // For a new page.
    void Forget();

private:
    std::map<std::string, QImage> read_;  // by file; a null picture for one that could not be read
    std::set<std::string> reported_;      // by key
};

// The program hands over a picture file it has already decoded (rows of 0xAARRGGBB, not
// premultiplied), so that a page showing the same file does not decode it again; it stands for
// the file only while the file is the one it was decoded from (the same file, size and change
// time). Null pixels forget the file's picture. A picture above kLargestPicture is not kept.
void KeepDecodedPicture(const std::string& path, const uint32_t* argb, int width, int height);

// A picture drawn: its name in the document and where it lies in the pixels.
struct DrawnPicture {
    std::string name;
    QRect rect;
};
// Draws each picture of the laid-out document over pixels (rows of 0xAARRGGBB, width by height),
// the layout's origin at margin.
std::vector<DrawnPicture> DrawPagePictures(QTextDocument& document, uint32_t* pixels, int width,
                                           int height, QPointF margin);
