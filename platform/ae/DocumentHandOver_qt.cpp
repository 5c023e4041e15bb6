#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <map>

#include "platform/ae/AppleEvents.h"
#include "platform/ae/DocumentHandOver.h"
#include "platform/ae/DocumentHandOverListener.h"
#include "platform/system/Processes.h"

namespace {

QSocketNotifier* g_notifier = nullptr;
// The sockets of later starts still sending, each watched while it is, and the wake-up at the
// earliest one's deadline.
std::map<int, QSocketNotifier*> g_peer_notifiers;
QTimer* g_deadline = nullptr;

void forget_peers() {
    for (auto& [fd, notifier] : g_peer_notifiers) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    g_peer_notifiers.clear();
    delete g_deadline;
    g_deadline = nullptr;
}

// Whatever the later starts have sent is gathered without waiting for more, so that one sending
// slowly never holds the loop; the loop comes back when more arrives or a deadline passes.
void take_documents() {
    const std::vector<std::vector<std::string>> taken = GatherHandedDocuments(HandOverClock());
    const std::vector<int> sending = HandOverPeerSockets();
    for (auto it = g_peer_notifiers.begin(); it != g_peer_notifiers.end();) {
        if (std::find(sending.begin(), sending.end(), it->first) != sending.end()) {
            ++it;
            continue;
        }
        // Possibly the notifier whose signal is being handled: it goes once that returns.
        it->second->setEnabled(false);
        it->second->deleteLater();
        it = g_peer_notifiers.erase(it);
    }
    for (int fd : sending) {
        if (g_peer_notifiers.count(fd)) continue;
        auto* n = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(n, &QSocketNotifier::activated, [] { take_documents(); });
        g_peer_notifiers[fd] = n;
    }
    const std::int64_t next = HandOverNextDeadline();
    if (next >= 0) {
        if (!g_deadline) {
            g_deadline = new QTimer;
            g_deadline->setSingleShot(true);
            QObject::connect(g_deadline, &QTimer::timeout, [] { take_documents(); });
        }
        g_deadline->start(int(std::max<std::int64_t>(0, next - HandOverClock()) + 1));
    } else if (g_deadline) {
        g_deadline->stop();
    }
    for (const std::vector<std::string>& paths : taken) {
        ProcessSerialNumber self;
        GetCurrentProcess(&self);
        SetFrontProcess(&self);
        if (!paths.empty()) AESendHandedDocuments(paths);
    }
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
    forget_peers();
}
