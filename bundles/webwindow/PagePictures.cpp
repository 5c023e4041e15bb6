/*
 * Supplies a page's pictures to a text document and paints them into a pixel buffer. SetMarkup
 * decodes the files PageImages finds, gives each usable picture a private name, and loads the HTML
 * and the pictures under those names into the document. DrawPagePictures later walks the laid-out
 * text, looks the pictures up by name and blends them in. Decoded pictures are held twice: per
 * PagePictures object by path, and in a process-wide table by file identity, which
 * KeepDecodedPicture fills.
 */
#include "bundles/webwindow/PagePictures.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QImageReader>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

constexpr const char* kPictureScheme = "lumivar-page-picture:";

// A file as it was when its picture was decoded.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};
    // Size and modification time are compared as well, so a file rewritten in place no longer
    // matches its stored picture.
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

bool identify(const std::string& path, FileIdentity& id) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

struct SharedPicture {
    FileIdentity file;
    QImage picture;  // premultiplied, as read_picture gives it
};

// By device and inode, so that any path to the file finds it.
std::map<std::pair<dev_t, ino_t>, SharedPicture>& shared_pictures() {
    static std::map<std::pair<dev_t, ino_t>, SharedPicture> shared;
    return shared;
}

// The picture file at path, or a null picture and why not.
QImage read_picture(const std::string& path, std::string& why) {
    // A kept picture is used only while the file is unchanged; otherwise the file is decoded
    // afresh, and the result is not put into the shared table.
    if (FileIdentity id; identify(path, id)) {
        auto& shared = shared_pictures();
        const auto it = shared.find({id.device, id.inode});
        if (it != shared.end() && it->second.file == id) return it->second.picture;
    }
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    // The size is asked for before read(), so an oversized picture is refused without being
    // decoded.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        why = "it is not a picture";
        return QImage();
    }
    if (size.width() > kLargestPicture || size.height() > kLargestPicture || size.isEmpty()) {
        why = "it is " + std::to_string(size.width()) + " by " + std::to_string(size.height()) +
              " pixels";
        return QImage();
    }
    QImage picture = reader.read();
    // A picture whose file says one size and holds another is not trusted either.
    if (picture.isNull() || picture.size() != size) {
        why = "it cannot be read: " + reader.errorString().toStdString();
        return QImage();
    }
    // DrawPagePictures adds the colour channels without multiplying by alpha, so it relies on this
    // format.
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

void KeepDecodedPicture(const std::string& path, const uint32_t* argb, int width, int height) {
    FileIdentity id;
    if (!identify(path, id)) return;
    auto& shared = shared_pictures();
    // The old entry goes first, so a call with null pixels or a size out of range simply forgets
    // the file's picture.
    shared.erase({id.device, id.inode});
    if (!argb || width < 1 || height < 1 || width > kLargestPicture || height > kLargestPicture)
        return;
    // This image only borrows the caller's rows, which must be packed at width * 4 bytes. The
    // conversion below makes the copy that is stored, so the caller may free its pixels
    // afterwards.
    const QImage plain(reinterpret_cast<const uchar*>(argb), width, height, qsizetype(width) * 4,
                       QImage::Format_ARGB32);
    shared[{id.device, id.inode}] =
        SharedPicture{id, plain.convertToFormat(QImage::Format_ARGB32_Premultiplied)};
}

// Pictures are read again and failures reported again after this; the shared table is untouched.
void PagePictures::Forget() {
    read_.clear();
    reported_.clear();
}

void PagePictures::SetMarkup(PageState& page, const std::string& pagePath, QTextDocument& document,
                             const Report& report) {
    page.images.clear();
    std::map<std::string, QImage> shown;  // by name
    for (const PageImage& image : PageImages(page, pagePath)) {
        std::string why;
        if (image.file.empty()) {
            why = "it is not a file of the page's own folder";
        } else {
            auto it = read_.find(image.file);
            if (it == read_.end()) {
                QImage picture = read_picture(image.file, why);
                // Failures are stored too, as null pictures, so a bad file is not read again
                // before Forget. On such a later hit why is still empty, and the general reason
                // below is used.
                it = read_.emplace(image.file, picture).first;
            }
            if (!it->second.isNull()) {
                // Numbers follow the pictures shown, so a failed one leaves no gap: with the
                // second of three failing, the names end in 1 and 2.
                const std::string name = kPictureScheme + std::to_string(shown.size() + 1);
                page.images[image.key] = name;
                shown[name] = it->second;
                continue;
            }
            if (why.empty()) why = "it could not be read";
        }
        // Each key is reported once until Forget, however often the markup is set; without a
        // report function nothing is marked as reported.
        if (report && reported_.insert(image.key).second)
            report("the picture \"" + image.src + "\" is not shown: " + why);
    }
    // setHtml clears the document and its resources, so the pictures are added after it.
    document.setHtml(QString::fromStdString(PageHTML(page)));
    for (const auto& [name, picture] : shown)
        document.addResource(QTextDocument::ImageResource, QUrl(QString::fromStdString(name)),
                             picture);
}

// Expects a laid-out width in the document's own settings and a buffer of width * height packed
// pixels. It returns the rectangle of each picture placed, unclipped, including those that fall
// wholly outside the buffer.
std::vector<DrawnPicture> DrawPagePictures(QTextDocument& document, uint32_t* pixels, int width,
                                           int height, QPointF margin) {
    std::vector<DrawnPicture> drawn;
    (void)document.size();  // the layout is made when asked for
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) continue;
        const QPointF origin = layout->position() + margin;
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            const QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage picture =
                document.resource(QTextDocument::ImageResource, QUrl(format.name()))
                    .value<QImage>();
            if (picture.isNull()) continue;
            // The size the layout gave it: the element's own, one side kept in proportion.
            double w = picture.width(), h = picture.height();
            const bool has_w = format.hasProperty(QTextFormat::ImageWidth);
            const bool has_h = format.hasProperty(QTextFormat::ImageHeight);
            if (has_w && has_h) {
                w = format.width();
                h = format.height();
            } else if (has_w) {
                // For a picture of 200 by 100 with only a width of 50 given, the height becomes
                // 100 * 50 / 200 = 25.
                h = picture.height() * format.width() / picture.width();
                w = format.width();
            } else if (has_h) {
                w = picture.width() * format.height() / picture.height();
                h = format.height();
            }
            // Fragment positions count from the start of the document, line lookups from the start
            // of the block.
            const int at = fragment.position() - block.position();
            const QTextLine line = layout->lineForTextPosition(at);
            if (!line.isValid() || w < 1 || h < 1) continue;
            // On the line's base, as the layout places it.
            const QRect rect(int(origin.x() + line.cursorToX(at) + 0.5),
                             int(origin.y() + line.y() + line.ascent() - h + 0.5), int(w + 0.5),
                             int(h + 0.5));
            const QImage scaled =
                picture.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Clipping keeps the writes inside the buffer, while the source offsets below still
            // count from the unclipped rect. An empty intersection runs no rows.
            const QRect visible = rect & QRect(0, 0, width, height);
            for (int y = visible.top(); y <= visible.bottom(); ++y) {
                const auto* from =
                    reinterpret_cast<const uint32_t*>(scaled.constScanLine(y - rect.top()));
                uint32_t* to = pixels + size_t(y) * size_t(width);
                for (int x = visible.left(); x <= visible.right(); ++x) {
                    const uint32_t s = from[x - rect.left()], d = to[x];
                    const uint32_t a = s >> 24;
                    uint32_t out = 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        // The source is already multiplied by its alpha, so only the background is
                        // scaled: 128 at alpha 128 over 200 gives 128 + 200 * 127 / 255 = 227. The
                        // result is written opaque.
                        const uint32_t c =
                            ((s >> shift) & 0xFF) + ((d >> shift) & 0xFF) * (255 - a) / 255;
                        out |= std::min<uint32_t>(c, 255) << shift;
                    }
                    to[x] = out;
                }
            }
            drawn.push_back(DrawnPicture{format.name().toStdString(), rect});
        }
    }
    return drawn;
}
