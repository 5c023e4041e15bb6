#include <QDesktopServices>
#include <QUrl>

#include "platform/core/MacErrors.h"
#include "platform/system/LaunchServices.h"
#include "platform/system/PlatformApp.h"

OSStatus LSOpenCFURLRef(CFURLRef url, CFURLRef* launchedURL) {
    if (launchedURL) *launchedURL = nullptr;
    CFStringRef text = CFURLGetString(url);
    if (!text) return paramErr;
    if (!PlatformApplicationRunning()) return kLSApplicationNotFoundErr;
    char buf[4096];
    if (!CFStringGetCString(text, buf, sizeof buf, kCFStringEncodingUTF8)) return paramErr;
    QUrl target(QString::fromUtf8(buf), QUrl::StrictMode);
    if (!target.isValid()) return paramErr;
    return QDesktopServices::openUrl(target) ? noErr : kLSApplicationNotFoundErr;
}
