#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>

#include "platform/core/MacErrors.h"
#include "platform/system/LaunchServices.h"
#include "platform/system/PlatformApp.h"

extern char** environ;

namespace {

// The desktop's own opener, with the address as its one argument (no shell); the child is
// reaped without waiting for the browser it starts.
bool open_with_desktop_opener(const QUrl& url) {
    const QByteArray text = url.toString(QUrl::FullyEncoded).toUtf8();
    std::string program = "xdg-open", address(text.constData(), size_t(text.size()));
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    for (int i = 0; i < 50; ++i) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        usleep(20000);
    }
    return true;
}

}  // namespace

OSStatus LSOpenCFURLRef(CFURLRef url, CFURLRef* launchedURL) {
    if (launchedURL) *launchedURL = nullptr;
    CFStringRef text = CFURLGetString(url);
    if (!text) return paramErr;
    if (!PlatformApplicationRunning()) return kLSApplicationNotFoundErr;
    char buf[4096];
    if (!CFStringGetCString(text, buf, sizeof buf, kCFStringEncodingUTF8)) return paramErr;
    QUrl target(QString::fromUtf8(buf), QUrl::StrictMode);
    if (!target.isValid()) return paramErr;
    // Web addresses go to the desktop's opener when the window system's own services cannot
    // take them (as on a display without a desktop session).
    const QString scheme = target.scheme().toLower();
    const bool web = scheme == "http" || scheme == "https";
    if (web && QDesktopServices::openUrl(target)) return noErr;
    if (web) return open_with_desktop_opener(target) ? noErr : kLSApplicationNotFoundErr;
    return QDesktopServices::openUrl(target) ? noErr : kLSApplicationNotFoundErr;
}
