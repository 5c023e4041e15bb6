#include <QApplication>
#include <QClipboard>

#include "platform/dnd/Scrap.h"
#include "platform/system/PlatformApp.h"

// The clipboard's text travels in the system encoding, UTF-8.

bool PlatformClipboardSetText(const char* bytes, Size size) {
    if (!PlatformApplicationRunning()) return false;
    QApplication::clipboard()->setText(QString::fromUtf8(bytes, qsizetype(size)));
    return true;
}

bool PlatformClipboardClear() {
    if (!PlatformApplicationRunning()) return false;
    QApplication::clipboard()->clear();
    return true;
}

bool PlatformClipboardGetText(std::string& bytes) {
    if (!PlatformApplicationRunning()) return false;
    QByteArray text = QApplication::clipboard()->text().toUtf8();
    bytes.assign(text.constData(), size_t(text.size()));
    return true;
}
