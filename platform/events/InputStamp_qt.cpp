/*
 * Keeps one record of the input event stamped last, and gives its clock reading to a later event
 * that matches it. StampInputEvent overwrites that record, so InputStampMs must be asked before
 * the next event is stamped; after that, an earlier event that differs from the new one gets the
 * current time. Both build their side of the comparison with Identity, so a field added there must
 * also be compared in Same.
 */
#include "platform/events/InputStamp_qt.h"

#include <QEvent>
#include <QKeyEvent>

#include "platform/core/Ticks.h"

namespace {

// What tells an event from the next one, for finding a copy's original.
struct Seen {
    bool valid = false;
    QEvent::Type type = QEvent::None;
    quint64 time = 0;
    QPointF global;
    int key = 0;
    double stampMs = 0;
};
Seen gLast;

Seen Identity(const QEvent& e) {
    Seen s;
    s.type = e.type();
    if (e.isInputEvent()) s.time = static_cast<const QInputEvent&>(e).timestamp();
    if (e.isSinglePointEvent()) s.global = static_cast<const QSinglePointEvent&>(e).globalPosition();
    if (e.type() == QEvent::KeyPress || e.type() == QEvent::KeyRelease)
        s.key = static_cast<const QKeyEvent&>(e).key();
    return s;
}

bool Same(const Seen& a, const Seen& b) {
    return a.type == b.type && a.time == b.time && a.global == b.global && a.key == b.key;
}

double NowMs() { return ClockSeconds() * 1000.0; }

}  // namespace

bool IsStampedInput(const QEvent& e) {
    switch (e.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TabletEnterProximity:
        case QEvent::TabletLeaveProximity:
            return true;
        default:
            return false;
    }
}

void StampInputEvent(const QEvent& e) {
    gLast = Identity(e);
    // Identity leaves valid false, so this has to follow the assignment, or no lookup would match.
    gLast.valid = true;
    gLast.stampMs = NowMs();
}

double InputStampMs(const QEvent& e) {
    if (gLast.valid && Same(gLast, Identity(e))) return gLast.stampMs;
    return NowMs();
}
