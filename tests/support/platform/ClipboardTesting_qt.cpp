/*
 * Reads and fills the clipboard through Qt as another program would. Each function first checks
 * that the application object is running, since QApplication's clipboard needs it; without one,
 * reads come back empty and puts do nothing.
 */
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "platform/system/PlatformApp.h"
#include "tests/support/platform/ClipboardTesting.h"

namespace {
// Qt calls retrieveData when the contents are asked for, so counting there counts real requests
// for the text and not mere looks at the list of types.
class CountedText : public QMimeData {
public:
    explicit CountedText(int* asked) : asked_(asked) {}

protected:
    QVariant retrieveData(const QString& type, QMetaType meta) const override {
        // The method is const, so the count is kept through a pointer. Other types are passed on
        // uncounted.
        if (type == QLatin1String("text/plain")) ++*asked_;
        return QMimeData::retrieveData(type, meta);
    }

private:
    // Not owned: the caller's counter must outlive this object's time on the clipboard.
    int* asked_;
};
}  // namespace

std::vector<std::string> TestClipboardFormats() {
    std::vector<std::string> out;
    if (!PlatformApplicationRunning()) return out;
    // The clipboard may give null, in which case the list stays empty.
    if (const QMimeData* d = QApplication::clipboard()->mimeData())
        for (const QString& f : d->formats()) out.push_back(f.toStdString());
    return out;
}

bool TestClipboardData(const std::string& type, std::vector<UInt8>& data) {
    data.clear();
    if (!PlatformApplicationRunning()) return false;
    const QMimeData* d = QApplication::clipboard()->mimeData();
    if (!d) return false;
    const QByteArray bytes = d->data(QString::fromStdString(type));
    data.assign(bytes.constData(), bytes.constData() + bytes.size());
    // A type that is absent and one present with no bytes both give false.
    return !data.empty();
}

void TestPutForeignClipboard(const std::string& type, const std::vector<UInt8>& data) {
    if (!PlatformApplicationRunning()) return;
    auto* d = new QMimeData;
    d->setData(QString::fromStdString(type),
               QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
    // The clipboard takes ownership of the object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(d);
}

void TestPutForeignClipboardText(const std::string& text, int* asked) {
    if (!PlatformApplicationRunning()) return;
    // The counter is not set to zero here; counting goes on from the caller's value.
    auto* d = new CountedText(asked);
    d->setText(QString::fromStdString(text));
    QApplication::clipboard()->setMimeData(d);
}
