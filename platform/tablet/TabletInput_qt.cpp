#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>

#include "platform/tablet/PenInput.h"
#include "platform/tablet/TabletInput_qt.h"
#include "platform/tablet/TabletSource.h"

namespace {

double gOriginX = 0, gOriginY = 0;  // the screen's top-left in the window system's coordinates

PenDevice DeviceOf(const QTabletEvent& e) {
    PenDevice d;
    const QPointingDevice* dev = e.pointingDevice();
    if (!dev) return d;
    d.systemId = dev->systemId();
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
    if (caps & (QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt))
        d.capabilities |= kPenHasTilt;
    if (caps & QInputDevice::Capability::Rotation) d.capabilities |= kPenHasRotation;
    if (caps & QInputDevice::Capability::TangentialPressure)
        d.capabilities |= kPenHasTangentialPressure;
    if (caps & QInputDevice::Capability::ZPosition) d.capabilities |= kPenHasZ;
    return d;
}

UInt32 ButtonsOf(Qt::MouseButtons b) {
    UInt32 r = 0;
    if (b & Qt::LeftButton) r |= 1;
    if (b & Qt::RightButton) r |= 2;
    if (b & Qt::MiddleButton) r |= 4;
    return r;
}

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
        switch (event->type()) {
            case QEvent::TabletEnterProximity:
            case QEvent::TabletLeaveProximity: {
                if (watched != QCoreApplication::instance()) break;
                auto* te = static_cast<QTabletEvent*>(event);
                DeliverPenProximity(DeviceOf(*te), event->type() == QEvent::TabletEnterProximity,
                                    double(te->timestamp()));
                break;
            }
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease: {
                // Each event reaches its window first and then the widgets; take it once.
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
                MouseSample s;
                s.phase = event->type() == QEvent::MouseButtonPress     ? kMousePress
                          : event->type() == QEvent::MouseButtonRelease ? kMouseRelease
                                                                        : kMouseMove;
                s.globalX = me->globalPosition().x() - gOriginX;
                s.globalY = me->globalPosition().y() - gOriginY;
                s.timestampMs = double(me->timestamp());
                s.primaryDown = me->buttons() & Qt::LeftButton;
                DeliverMouseSample(s);
                break;
            }
            default:
                break;
        }
        return false;  // the rest of the program still sees every event
    }
};

TabletInputFilter* gFilter = nullptr;

void Pump() { QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers); }

void ApplyCoalescing(bool enabled) {
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, enabled);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, enabled);
}

}  // namespace

PenSample PenSampleFromTabletEvent(const QTabletEvent& te) {
    PenSample s;
    s.phase = te.type() == QEvent::TabletPress     ? kPenPress
              : te.type() == QEvent::TabletRelease ? kPenRelease
                                                   : kPenMove;
    s.device = DeviceOf(te);
    s.globalX = te.globalPosition().x() - gOriginX;
    s.globalY = te.globalPosition().y() - gOriginY;
    s.timestampMs = double(te.timestamp());
    s.pressure = te.pressure();
    s.xTilt = te.xTilt();
    s.yTilt = te.yTilt();
    s.rotation = te.rotation();
    s.tangentialPressure = te.tangentialPressure();
    s.z = te.z();
    s.buttons = ButtonsOf(te.buttons());
    return s;
}

bool MouseEventMadeFromPen(const QMouseEvent& e) { return MadeFromPenEvent(e); }

void SetTabletScreenOrigin(double x, double y) {
    gOriginX = x;
    gOriginY = y;
}

bool StartWindowSystemTabletInput() {
    if (gFilter) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    gFilter = new TabletInputFilter;
    gFilter->setParent(app);  // goes with the application
    QObject::connect(app, &QObject::destroyed, [] {
        gFilter = nullptr;
        SetTabletInputPump(nullptr);
        SetMouseCoalescingHook(nullptr);
    });
    app->installEventFilter(gFilter);
    SetTabletInputPump(Pump);
    SetMouseCoalescingHook(ApplyCoalescing);
    return true;
}
