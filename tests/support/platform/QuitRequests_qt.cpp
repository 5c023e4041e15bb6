/*
 * Sends the application a quit event, or a throwaway widget a close event, and returns the event's
 * accepted flag.
 */
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include "platform/system/PlatformApp.h"
#include "tests/support/platform/QuitRequests.h"

bool PlatformTestQuitRequest(int kind) {
    if (!PlatformApplicationRunning()) return false;
    if (kind == 1) {
        QEvent quit(QEvent::Quit);
        // Events start out accepted; once cleared, only a handler's accept counts.
        quit.setAccepted(false);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        return quit.isAccepted();
    }
    QWidget window;
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    return close.isAccepted();
}
