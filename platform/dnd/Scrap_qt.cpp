#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>

#include "platform/dnd/Scrap.h"
#include "platform/system/PlatformApp.h"

// The clipboard's text travels in the system encoding, UTF-8; its picture as PNG.

namespace {

const char kPNGType[] = "image/png";
// The types other programs offer vector art as, the most particular first; our copied shapes are
// EPS text, offered as the last two.
const char* const kVectorArtTypes[] = {"application/illustrator", "application/postscript",
                                       "image/x-eps"};

// A promised picture: listed at once, made by the promise keeper only when a program asks; the
// vector art of copied shapes beside it, as it was when copied.
class PromisedPicture : public QMimeData {
public:
    explicit PromisedPicture(const std::vector<UInt8>& art)
        : art_(reinterpret_cast<const char*>(art.data()), qsizetype(art.size())) {}
    QStringList formats() const override {
        QStringList list{QString::fromLatin1(kPNGType)};
        if (!art_.isEmpty())
            for (const char* type : {kVectorArtTypes[1], kVectorArtTypes[2]})
                list << QString::fromLatin1(type);
        return list;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (type != QLatin1String(kPNGType)) return hasFormat(type) ? QVariant(art_) : QVariant();
        std::vector<UInt8> data;
        if (type != QLatin1String(kPNGType) || !ScrapKeepPromise(kScrapFlavorTypePNG, data))
            return QVariant();
        return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    }

private:
    QByteArray art_;
};

// What this program last put on the clipboard; null once the clipboard let it go.
QPointer<QMimeData> g_ours;
UInt32 g_changes = 0;
// The clipboard whose changes are counted: an application started again has another.
QPointer<QClipboard> g_watched;

// The system clipboard's text as last read, good until the clipboard next changes: asking the
// window system is a round trip to the clipboard's owner, and the menus ask on every update.
std::string g_text;
bool g_text_known = false;

void Watch() {
    QClipboard* clipboard = QApplication::clipboard();
    if (g_watched == clipboard) return;
    g_watched = clipboard;
    g_text_known = false;
    QObject::connect(clipboard, &QClipboard::dataChanged, [] {
        ++g_changes;
        g_text_known = false;
    });
}

}  // namespace

bool PlatformClipboardSetText(const char* bytes, Size size) {
    if (!PlatformApplicationRunning()) return false;
    Watch();
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(bytes, qsizetype(size)));
    g_ours = data;
    QApplication::clipboard()->setMimeData(data);
    return true;
}

bool PlatformClipboardClear() {
    if (!PlatformApplicationRunning()) return false;
    Watch();
    QApplication::clipboard()->clear();
    return true;
}

bool PlatformClipboardGetText(std::string& bytes) {
    if (!PlatformApplicationRunning()) return false;
    Watch();
    if (!g_text_known) {
        const QByteArray text = QApplication::clipboard()->text().toUtf8();
        g_text.assign(text.constData(), size_t(text.size()));
        g_text_known = true;
    }
    bytes = g_text;
    return true;
}

bool PlatformClipboardPromisePicture(const std::vector<UInt8>& vector_art) {
    if (!PlatformApplicationRunning()) return false;
    Watch();
    auto* data = new PromisedPicture(vector_art);
    g_ours = data;
    QApplication::clipboard()->setMimeData(data);
    return true;
}

bool PlatformClipboardGetPicture(std::vector<UInt8>& png) {
    png.clear();
    if (!PlatformApplicationRunning()) return false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kPNGType))) return false;
    const QByteArray bytes = data->data(QString::fromLatin1(kPNGType));
    png.assign(bytes.constData(), bytes.constData() + bytes.size());
    return !png.empty();
}

bool PlatformClipboardGetVectorArt(std::vector<UInt8>& bytes) {
    bytes.clear();
    if (!PlatformApplicationRunning()) return false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return false;
    for (const char* type : kVectorArtTypes) {
        if (!data->hasFormat(QString::fromLatin1(type))) continue;
        const QByteArray art = data->data(QString::fromLatin1(type));
        bytes.assign(art.constData(), art.constData() + art.size());
        if (!bytes.empty()) return true;
    }
    return false;
}

bool PlatformClipboardOwned() {
    if (!PlatformApplicationRunning()) return true;
    QClipboard* board = QApplication::clipboard();
    // A window system without owners (off screen) holds what we set until it is replaced.
    return board->ownsClipboard() || (g_ours && board->mimeData() == g_ours.data());
}

UInt32 PlatformClipboardChanges() {
    if (!PlatformApplicationRunning()) return 0;
    Watch();
    // What the clipboard held when the program started counts as one change.
    return 1 + g_changes;
}
