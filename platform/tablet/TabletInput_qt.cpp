/*
 * Turns Qt's tablet, proximity and mouse events into the device, pen and mouse records that the
 * tablet handlers take. StartWindowSystemTabletInput installs one event filter on the application,
 * together with the pump, wait and coalescing hooks. From then on the filter stamps input on
 * arrival, builds a sample from it and passes it on, while Qt goes on delivering the event as
 * usual. The sample builders can also be called from elsewhere and read the same stamp and screen
 * origin, so both users get matching values. gFilter and gWake are reset when the application
 * object goes, so a later one can be started afresh.
 */
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/events/InputStamp_qt.h"
#include "platform/tablet/PenInput.h"
#include "platform/tablet/TabletInput_qt.h"
#include "platform/tablet/TabletSource.h"
#include "platform/ui/Screen_qt.h"

namespace {

PenDevice DeviceOf(const QTabletEvent& e) {
    PenDevice d;
    const QPointingDevice* dev = e.pointingDevice();
    // Without a pointing device the record keeps its default values.
    if (!dev) return d;
    d.systemId = dev->systemId();
    // The id is signed in Qt and unsigned here: a negative one would turn into a huge number, so
    // whatever is not above zero becomes 0.
    qint64 serial = dev->uniqueId().numericId();
    d.uniqueId = serial > 0 ? UInt64(serial) : 0;
    switch (dev->pointerType()) {
        case QPointingDevice::PointerType::Pen:
            d.pointerType = kTabletPointerPen;
            break;
        case QPointingDevice::PointerType::Eraser:
            d.pointerType = kTabletPointerEraser;
            break;
        case QPointingDevice::PointerType::Cursor:
            d.pointerType = kTabletPointerCursor;
            break;
        default:
            d.pointerType = kTabletPointerUnknown;
            break;
    }
    QInputDevice::Capabilities caps = dev->capabilities();
    if (caps & QInputDevice::Capability::Pressure) d.capabilities |= kPenHasPressure;
    // One tilt axis is enough to set the flag.
    if (caps & (QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt))
        d.capabilities |= kPenHasTilt;
    if (caps & QInputDevice::Capability::Rotation) d.capabilities |= kPenHasRotation;
    if (caps & QInputDevice::Capability::TangentialPressure)
        d.capabilities |= kPenHasTangentialPressure;
    if (caps & QInputDevice::Capability::ZPosition) d.capabilities |= kPenHasZ;
    return d;
}

// Packs the held buttons into bits: left and middle together give 1 + 4 = 5. Other buttons are
// dropped.
UInt32 ButtonsOf(Qt::MouseButtons b) {
    UInt32 r = 0;
    if (b & Qt::LeftButton) r |= 1;
    if (b & Qt::RightButton) r |= 2;
    if (b & Qt::MiddleButton) r |= 4;
    return r;
}

// Judged by the type of the device the event names. An event without a device counts as real mouse
// input.
bool MadeFromPenEvent(const QMouseEvent& e) {
    const QInputDevice* dev = e.device();
    if (!dev) return false;
    switch (dev->type()) {
        case QInputDevice::DeviceType::Stylus:
        case QInputDevice::DeviceType::Airbrush:
        case QInputDevice::DeviceType::Puck:
            return true;
        default:
            return false;
    }
}

class TabletInputFilter : public QObject {
public:
    TabletInputFilter() {
        // Under a plain QCoreApplication the cast gives null, and the filter then works without
        // reporting activation.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, this,
                    [](Qt::ApplicationState state) {
                        if (state != Qt::ApplicationActive) return;
                        TabletInputEvent e;
                        e.eventClass = kEventClassApplication;
                        e.eventKind = kEventAppActivated;
                        DispatchTabletInputEvent(e);
                    });
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each event reaches its window first and then the widgets (proximity: the application
        // only); it is stamped, and taken, once.
        const bool first = watched->isWindowType() || watched == QCoreApplication::instance();
        // The stamp has to be set before the switch, because the samples built there read it back
        // through InputStampMs.
        if (first && IsStampedInput(*event)) StampInputEvent(*event);
        switch (event->type()) {
            case QEvent::TabletEnterProximity:
            case QEvent::TabletLeaveProximity: {
                if (watched != QCoreApplication::instance()) break;
                auto* te = static_cast<QTabletEvent*>(event);
                DeliverPenProximity(DeviceOf(*te), event->type() == QEvent::TabletEnterProximity,
                                    InputStampMs(*te));
                break;
            }
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease: {
                if (!watched->isWindowType()) break;
                DeliverPenSample(PenSampleFromTabletEvent(*static_cast<QTabletEvent*>(event)));
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove: {
                if (!watched->isWindowType()) break;
                auto* me = static_cast<QMouseEvent*>(event);
                // The pen sample it was made from has been taken already.
                if (MadeFromPenEvent(*me)) break;
                DeliverMouseSample(MouseSampleFromMouseEvent(*me));
                break;
            }
            default:
                break;
        }
        return false;  // the rest of the program still sees every event
    }
};

TabletInputFilter* gFilter = nullptr;

// Handles what is already queued and returns without waiting. Socket notifiers are held back, so
// no socket handler runs inside the caller's loop.
void Pump() { QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers); }

// The pump's events, waited for: the window system's input wakes it, else its timer.
QTimer* gWake = nullptr;
void Wait(double maxSeconds) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (!gWake) {
        // Made once, reused by later waits and owned by the application. The destroyed handler
        // clears the pointer, so that no wait touches a deleted timer.
        gWake = new QTimer(app);
        gWake->setSingleShot(true);
        gWake->setTimerType(Qt::PreciseTimer);
        QObject::connect(gWake, &QObject::destroyed, [] { gWake = nullptr; });
    }
    gWake->start(std::max(1, int(std::lround(std::min(maxSeconds, 1.0) * 1000.0))));
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::WaitForMoreEvents);
    // Tested again because the events just handled may have destroyed the timer. Stopping it keeps
    // an early wake from leaving a timeout behind.
    if (gWake) gWake->stop();
}

// Qt has separate switches for tablet moves and for other frequent events, so both are set to keep
// pen and mouse alike.
void ApplyCoalescing(bool enabled) {
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, enabled);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, enabled);
}

}  // namespace

PenSample PenSampleFromTabletEvent(const QTabletEvent& te) {
    PenSample s;
    // Anything but a press or release is taken as a move, so callers must pass in just these three
    // kinds of tablet event.
    s.phase = te.type() == QEvent::TabletPress     ? kPenPress
              : te.type() == QEvent::TabletRelease ? kPenRelease
                                                   : kPenMove;
    s.device = DeviceOf(te);
    ScreenPointOf(te, &s.globalX, &s.globalY);
    s.timestampMs = InputStampMs(te);
    s.pressure = te.pressure();
    s.xTilt = te.xTilt();
    s.yTilt = te.yTilt();
    s.rotation = te.rotation();
    s.tangentialPressure = te.tangentialPressure();
    s.z = te.z();
    s.buttons = ButtonsOf(te.buttons());
    return s;
}

MouseSample MouseSampleFromMouseEvent(const QMouseEvent& me) {
    MouseSample s;
    s.phase = me.type() == QEvent::MouseButtonPress     ? kMousePress
              : me.type() == QEvent::MouseButtonRelease ? kMouseRelease
                                                        : kMouseMove;
    ScreenPointOf(me, &s.globalX, &s.globalY);
    s.timestampMs = InputStampMs(me);
    // buttons() is the state after the event: false on the release of the left button, still true
    // when the right one is pressed while the left is held.
    s.primaryDown = me.buttons() & Qt::LeftButton;
    return s;
}

void ScreenPointOf(const QSinglePointEvent& e, double* x, double* y) {
    // The screen's origin as it is now: one kept from its last move may be stale, and a press
    // and its points must land on the same pixel.
    QPointF origin;
    // With the screen's origin at (800, 400), an event at (850, 430) gives (50, 30). Without a
    // screen widget the origin stays (0, 0) and Qt's global position is passed on unchanged.
    if (QWidget* screen = ScreenWidget()) origin = screen->mapToGlobal(QPointF(0, 0));
    *x = e.globalPosition().x() - origin.x();
    *y = e.globalPosition().y() - origin.y();
}

bool MouseEventMadeFromPen(const QMouseEvent& e) { return MadeFromPenEvent(e); }

// Can be called again at no cost: once the filter exists it returns true and installs nothing
// more.
bool StartWindowSystemTabletInput() {
    if (gFilter) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    gFilter = new TabletInputFilter;
    gFilter->setParent(app);  // goes with the application
    // Qt emits destroyed before it deletes the children, so gFilter is already null when the
    // filter itself goes. The hooks are withdrawn with it, since they work on the application's
    // event loop.
    QObject::connect(app, &QObject::destroyed, [] {
        gFilter = nullptr;
        SetTabletInputPump(nullptr);
        SetTabletInputWait(nullptr);
        SetMouseCoalescingHook(nullptr);
    });
    // A filter on the application object sees events for its windows and widgets alike, before
    // they do. That is why eventFilter has to sort out repeats.
    app->installEventFilter(gFilter);
    SetTabletInputPump(Pump);
    SetTabletInputWait(Wait);
    SetMouseCoalescingHook(ApplyCoalescing);
    return true;
}
