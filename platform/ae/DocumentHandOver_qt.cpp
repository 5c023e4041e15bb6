#include <QSocketNotifier>

#include "platform/ae/AppleEvents.h"
#include "platform/ae/DocumentHandOver.h"
#include "platform/ae/DocumentHandOverListener.h"
#include "platform/system/Processes.h"

namespace {

QSocketNotifier* g_notifier = nullptr;

void take_documents() {
    std::vector<std::string> paths;
    if (!TakeHandedDocuments(&paths)) return;
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SetFrontProcess(&self);
    if (!paths.empty()) AESendHandedDocuments(paths);
}

}  // namespace

void WatchHandOverSocket(int fd) {
    delete g_notifier;
    g_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] { take_documents(); });
}

void UnwatchHandOverSocket() {
    delete g_notifier;
    g_notifier = nullptr;
}
