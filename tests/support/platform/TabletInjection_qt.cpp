/*
 * Builds Qt tablet and mouse events from samples and sends them straight to their receiver. Pen
 * and mouse events go to the window Target() picks, and proximity events to the application
 * object. Device() makes one stylus per system id and keeps it in gDevices, so a pen's proximity,
 * press and move events share one device. Delivery is synchronous: the handlers have run by the
 * time an injection returns, and true means sent, not accepted.
 */
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWindow>
#include <map>
#include <memory>

#include "platform/system/PlatformApp.h"
#include "tests/support/platform/TabletInjection.h"
#include "platform/ui/Screen_qt.h"

namespace {

// The application owns both, and both end before it (a device destroyed once the application
// has gone reaches into its freed registry).
QPointer<QWindow> gWindow;
std::map<SInt64, QPointer<QPointingDevice>> gDevices;

// The screen window when there is one (positions are then its own), else a hidden window.
QWindow* Target() {
    // Asked on each call, so a screen window made later takes over from the hidden one.
    if (QWindow* screen = ScreenWindowHandle()) return screen;
    // With neither a screen window nor an application object the result is null, and the pen and
    // mouse injections return false.
    if (!gWindow && QCoreApplication::instance()) {
        gWindow = new QWindow;
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, gWindow.data(),
                         &QObject::deleteLater);
    }
    return gWindow.data();
}

// A position on the target window and in the window system's global coordinates.
QPointF GlobalOf(QWindow* w, QPointF at) {
    // Only the window's origin passes through the integer QPoint, so fractions survive: x 10.5 in
    // a window whose origin is at 100 gives 110.5. For the hidden window local and global are the
    // same.
    if (w != ScreenWindowHandle()) return at;
    return at + QPointF(w->mapToGlobal(QPoint(0, 0)));
}

// The first call for a system id fixes the device's type, capabilities and unique id; later calls
// with that id get the same device whatever else their PenDevice says. A test that needs a
// different pen must use another id.
const QPointingDevice* Device(const PenDevice& d) {
    auto& slot = gDevices[d.systemId];
    // Empty for a new id, and also when the device has been destroyed elsewhere, since QPointer
    // then clears itself.
    if (!slot) {
        QInputDevice::Capabilities caps = QInputDevice::Capability::Position;
        if (d.capabilities & kPenHasPressure) caps |= QInputDevice::Capability::Pressure;
        if (d.capabilities & kPenHasTilt)
            caps |= QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt;
        if (d.capabilities & kPenHasRotation) caps |= QInputDevice::Capability::Rotation;
        if (d.capabilities & kPenHasTangentialPressure)
            caps |= QInputDevice::Capability::TangentialPressure;
        if (d.capabilities & kPenHasZ) caps |= QInputDevice::Capability::ZPosition;
        QPointingDevice::PointerType type =
            d.pointerType == kTabletPointerEraser   ? QPointingDevice::PointerType::Eraser
            : d.pointerType == kTabletPointerCursor ? QPointingDevice::PointerType::Cursor
                                                    : QPointingDevice::PointerType::Pen;
        // Gone before the application: deleted among its children, a device reaches into the
        // device registry the application's destructor has already taken down.
        static const bool ended_first = (PlatformAtApplicationEnd(EndTabletInjection), true);
        (void)ended_first;
        // One contact point and three buttons, the number Buttons() can map.
        slot = new QPointingDevice(QStringLiteral("test pen"), d.systemId,
                                   QInputDevice::DeviceType::Stylus, type, caps, 1, 3, QString(),
                                   QPointingDeviceUniqueId::fromNumericId(qint64(d.uniqueId)),
                                   QCoreApplication::instance());
    }
    return slot.data();
}

// Bits 0, 1 and 2 become left, right and middle, so 5 gives left and middle; higher bits are
// dropped.
Qt::MouseButtons Buttons(UInt32 b) {
    Qt::MouseButtons r;
    if (b & 1) r |= Qt::LeftButton;
    if (b & 2) r |= Qt::RightButton;
    if (b & 4) r |= Qt::MiddleButton;
    return r;
}

}  // namespace

void EndTabletInjection() {
    delete gWindow.data();
    // Deleting through an emptied QPointer does nothing, so devices already gone are harmless
    // here.
    for (auto& d : gDevices) delete d.second.data();
    gDevices.clear();
}

bool InjectPenEvent(const PenSample& s) {
    QWindow* w = Target();
    if (!w) return false;
    QEvent::Type type = s.phase == kPenPress     ? QEvent::TabletPress
                        : s.phase == kPenRelease ? QEvent::TabletRelease
                                                 : QEvent::TabletMove;
    const QPointF local(s.globalX, s.globalY);
    // The changed button is left for press and release and none for a move, while the held buttons
    // come from the sample alone.
    QTabletEvent e(type, Device(s.device), local, GlobalOf(w, local), s.pressure, float(s.xTilt),
                   float(s.yTilt), float(s.tangentialPressure), s.rotation, float(s.z),
                   Qt::NoModifier, s.phase == kPenMove ? Qt::NoButton : Qt::LeftButton,
                   Buttons(s.buttons));
    e.setTimestamp(ulong(s.timestampMs));
    QCoreApplication::sendEvent(w, &e);
    return true;
}

// Needs no window; position, pressure and buttons are all zero, so only the device and the
// direction carry meaning.
bool InjectPenProximity(const PenDevice& d, bool entering) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    QTabletEvent e(entering ? QEvent::TabletEnterProximity : QEvent::TabletLeaveProximity,
                   Device(d), QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton,
                   Qt::NoButton);
    QCoreApplication::sendEvent(app, &e);
    return true;
}

bool InjectMouseEvent(const MouseSample& s, bool fromPen) {
    QWindow* w = Target();
    if (!w) return false;
    QEvent::Type type = s.phase == kMousePress     ? QEvent::MouseButtonPress
                        : s.phase == kMouseRelease ? QEvent::MouseButtonRelease
                                                   : QEvent::MouseMove;
    PenDevice pen;
    pen.systemId = 999;
    // The stylus device is what marks the event as made from a pen; otherwise it comes from the
    // primary pointing device.
    const QPointingDevice* device =
        fromPen ? Device(pen) : QPointingDevice::primaryPointingDevice();
    const QPointF local(s.globalX, s.globalY);
    Qt::MouseButton button = s.phase == kMouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, local, GlobalOf(w, local), button,
                  s.primaryDown ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(),
                  Qt::NoModifier, device);
    e.setTimestamp(ulong(s.timestampMs));
    QCoreApplication::sendEvent(w, &e);
    return true;
}
