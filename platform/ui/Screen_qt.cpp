// The toolbox's screen: one top-level window whose top strip is the menu bar and whose rest is
// the desktop, where the Window Manager's windows are drawn from their ports. Input on it goes
// to the Event Manager in global coordinates (the window's own pixels).
#include <QBackingStore>
#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTabletEvent>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/dnd/DragOut.h"
#include "platform/dnd/FileDrop.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/InputStamp_qt.h"
#include "platform/events/KeyMapping_qt.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/system/PagePrefault.h"
#include "platform/system/PlatformApp.h"
#include "platform/tablet/TabletInput_qt.h"
#include "platform/tablet/TabletSource.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Screen_qt.h"
#include "platform/ui/WindowsInternal.h"

namespace {

void PaintDirty();
void ShowFlushed();
constexpr int kMenuBarHeight = 22;
const QColor kDesktop(0x6E, 0x7C, 0x8C);

QRect ToQ(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

UInt16 ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::RightButton:
            return kEventMouseButtonSecondary;
        case Qt::MiddleButton:
            return 3;
        default:
            return kEventMouseButtonPrimary;
    }
}

void DrawBox(QPainter& p, const Rect& r, bool pressed, bool zoom) {
    if (EmptyRect(&r)) return;
    const QRect q = ToQ(r).adjusted(0, 0, -1, -1);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(pressed ? QColor(0x70, 0x70, 0x70) : QColor(0xF4, 0xF4, 0xF4));
    p.drawRect(q);
    if (zoom) p.drawRect(q.adjusted(0, 0, -q.width() / 2, -q.height() / 2));
}

void DrawFrame(QPainter& p, const WindowPaintInfo& w) {
    const QRect s = ToQ(w.structure), c = ToQ(w.content);
    const WindowFrameParts parts = WMFrameParts(w.window);
    const bool modal = w.windowClass == kModalWindowClass || w.windowClass == kAlertWindowClass;
    if (s != c) {
        // The border only: the content is drawn over its own rectangle.
        const QColor edge = w.hilited ? QColor(0x40, 0x40, 0x40) : QColor(0x90, 0x90, 0x90);
        const QRegion border = QRegion(s) - QRegion(c);
        for (const QRect& r : border) p.fillRect(r, edge);
        if (modal)
            for (const QRect& r : QRegion(s.adjusted(1, 1, -1, -1)) - QRegion(c))
                p.fillRect(r, QColor(0xDD, 0xDD, 0xDD));
    }
    if (!EmptyRect(&parts.titleBar)) {
        const QRect t = parts.sideTitleBar ? ToQ(parts.titleBar).adjusted(1, 1, 0, -1)
                                           : ToQ(parts.titleBar).adjusted(1, 1, -1, 0);
        if (w.hilited) {
            QLinearGradient g(t.topLeft(), parts.sideTitleBar ? t.topRight() : t.bottomLeft());
            g.setColorAt(0, QColor(0xEC, 0xEC, 0xEC));
            g.setColorAt(1, QColor(0xC4, 0xC4, 0xC4));
            p.fillRect(t, g);
        } else {
            p.fillRect(t, QColor(0xF2, 0xF2, 0xF2));
        }
        const WindowPartCode pressed = WMPressedPart(w.window);
        if (w.hilited) {
            DrawBox(p, parts.closeBox, pressed == inGoAway, false);
            DrawBox(p, parts.zoomBox, pressed == inZoomIn || pressed == inZoomOut, true);
            DrawBox(p, parts.collapseBox, pressed == inCollapseBox, false);
            if (!EmptyRect(&parts.collapseBox)) {  // its bar across the middle
                const QRect b = ToQ(parts.collapseBox);
                p.fillRect(QRect(b.left() + 2, b.center().y(), b.width() - 4, 1),
                           QColor(0x50, 0x50, 0x50));
            }
        }
        if (!parts.sideTitleBar) {  // a side title bar has no room for the title
            QFont f = p.font();
            f.setPixelSize(std::max(9, t.height() - 9));
            p.setFont(f);
            p.setPen(w.hilited ? Qt::black : QColor(0x80, 0x80, 0x80));
            QString title = QString::fromUtf8(w.title.c_str());
            if (w.modified) title.prepend(QChar(0x2022)).insert(1, QLatin1Char(' '));
            // Between the boxes: centred on the bar while it fits there, else cut short with
            // an ellipsis, never over a box.
            int left = t.left() + 4, right = t.right() - 4;
            if (!EmptyRect(&parts.closeBox)) left = std::max(left, int(parts.closeBox.right) + 4);
            for (const Rect* box : {&parts.zoomBox, &parts.collapseBox})
                if (!EmptyRect(box)) right = std::min(right, int(box->left) - 4);
            const QFontMetrics metrics(f);
            const int room = right - left, wide = metrics.horizontalAdvance(title);
            QRect span(left, t.top(), std::max(0, room), t.height());
            if (wide <= room && t.center().x() - wide / 2 >= left && t.center().x() + (wide + 1) / 2 <= right)
                span = t;
            else
                title = metrics.elidedText(title, Qt::ElideRight, std::max(0, room));
            if (room > 0) {
                p.save();
                p.setClipRect(QRect(left, t.top(), room, t.height()));
                p.drawText(span, Qt::AlignCenter, title);
                p.restore();
            }
        }
    }
    const PixMap* pm = w.pixels;
    if (pm && pm->baseAddr) {
        // An opaque overlay's pixels are the same taken as they are, without the blend.
        const bool blended = w.windowClass == kOverlayWindowClass && !(w.opaque && w.alpha >= 1);
        QImage img(reinterpret_cast<const uchar*>(pm->baseAddr), pm->bounds.right - pm->bounds.left,
                   pm->bounds.bottom - pm->bounds.top, pm->rowBytes & kPixMapRowBytesMask,
                   blended ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        p.drawImage(c.topLeft(), img);
    }
    if (!EmptyRect(&parts.growBox)) {
        const QRect g = ToQ(parts.growBox);
        p.setPen(QColor(0x80, 0x80, 0x80));
        for (int i = 4; i <= 12; i += 4)
            p.drawLine(g.right() - i, g.bottom() - 1, g.right() - 1, g.bottom() - i);
    }
}

class MenuBarStrip : public QWidget {
public:
    explicit MenuBarStrip(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xFA, 0xFA, 0xFA));
        g.setColorAt(1, QColor(0xE2, 0xE2, 0xE2));
        p.fillRect(rect(), g);
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
    // Presses no menu bar took go to the program as presses in the menu bar.
    void mousePressEvent(QMouseEvent* e) override { Forward(e, kEventMouseDown); }
    void mouseReleaseEvent(QMouseEvent* e) override { Forward(e, kEventMouseUp); }
    void mouseMoveEvent(QMouseEvent* e) override {
        Forward(e, (e->buttons() & Qt::LeftButton) ? kEventMouseDragged : kEventMouseMoved);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    void Forward(QMouseEvent* e, UInt32 kind);
};

class Screen : public QWidget {
public:
    Screen() {
        setWindowTitle(QStringLiteral("Lumivar"));
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TabletTracking);
        // Only local files come in from other programs (see FileDrop.h).
        setAcceptDrops(true);
        strip = new MenuBarStrip(this);
        strip->setMouseTracking(true);
        flushTimer.setInterval(16);  // until the display's own frame is known
        QObject::connect(&flushTimer, &QTimer::timeout, [] { ShowFlushed(); });
        flushTimer.start();
        // A flush is shown at the next pass of the event loop: whatever is flushed until then
        // goes in the same push.
        showSoon.setSingleShot(true);
        showSoon.setInterval(0);
        QObject::connect(&showSoon, &QTimer::timeout, [] { ShowFlushed(); });
    }

    void Input(QMouseEvent* e, UInt32 kind) {
        // The pen's own events carry it; the copies Qt makes of them are dropped.
        if (MouseEventMadeFromPen(*e)) return;
        // The sample the tablet captured of the same event gives place and time.
        const MouseSample s = MouseSampleFromMouseEvent(*e);
        MouseInput in;
        in.kind = kind;
        in.x = s.globalX;
        in.y = s.globalY;
        in.time = SampleSeconds(s.timestampMs);
        in.modifiers = MacModifiersFromQt(e->modifiers());
        in.button = ButtonOf(e->button());
        InputMouse(in);
    }

    ~Screen() override { JoinPrefault(); }

    MenuBarStrip* strip = nullptr;
    QTimer flushTimer, showSoon;
    UInt32 modifierKeys = 0;
    long paints = 0;
    qint64 paintedArea = 0;

    // The desktop is the part of this window the display shows. A window manager may give the
    // window less than the screen (a title bar above it) or place it below its title bar at the
    // screen's full size, its bottom past the display's edge: either way what is not shown is
    // no place for a window.
    // In the desktop's 16-bit coordinates.
    QSize Shown() const {
        QSize shown = size();
        const QScreen* display = screen();
        if (display && QGuiApplication::platformName() != QLatin1String("offscreen")) {
            const QRect on = display->availableGeometry();
            const QPoint origin = mapToGlobal(QPoint(0, 0));
            if (on.contains(origin))
                shown = shown.boundedTo(QSize(on.right() + 1 - origin.x(), on.bottom() + 1 - origin.y()));
        }
        return shown.boundedTo(QSize(32767, 32767)).expandedTo(QSize(1, 1));
    }
    void Measure() {
        const QSize shown = Shown();
        ScreenResized(short(shown.width()), short(shown.height()), kMenuBarHeight);
    }

protected:
    // The first expose paints the whole backing store, fresh shared memory the display reads:
    // each of its pages would fault there, one at a time, on the main thread. The store is made
    // at the window's size as soon as the window exists, and another thread has the kernel
    // populate its pages (writing nothing) while this one maps the window and waits for the
    // display. It is joined before any paint or resize, so the store it works on stays put.
    void showEvent(QShowEvent*) override {
        if (prefaulted) return;
        prefaulted = true;
        QBackingStore* store = backingStore();
        if (!store || size().isEmpty()) return;
        if (store->size() != size()) store->resize(size());
        QPaintDevice* device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image) return;
        const QImage* image = static_cast<const QImage*>(device);
        if (image->isNull()) return;
        prefault = PagePrefault({{image->constBits(), size_t(image->sizeInBytes())}});
    }
    void JoinPrefault() { prefault.Wait(); }
    void resizeEvent(QResizeEvent*) override {
        JoinPrefault();
        strip->setGeometry(0, 0, width(), kMenuBarHeight);
        Measure();
    }
    void moveEvent(QMoveEvent*) override { Measure(); }
    // The desktop shows no focus of its own (the windows' highlight follows the program's
    // activation): Qt's default would repaint the whole screen each time the focus comes or goes.
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}

    void paintEvent(QPaintEvent* e) override {
        JoinPrefault();
        ++paints;
        paintedArea += qint64(e->rect().width()) * e->rect().height();
        QPainter p(this);
        p.setClipRegion(e->region());
        const QRect dirty = e->rect();
        const std::vector<WindowPaintInfo> windows = WMVisibleWindowsBackToFront();
        // The desktop shows where no window covers it; overlays let it through, but for the
        // pixels of one that are all opaque.
        QRegion desktop = e->region();
        for (const WindowPaintInfo& w : windows) {
            if (w.alpha < 1) continue;
            if (w.windowClass != kOverlayWindowClass) {
                desktop -= ToQ(w.structure);
            } else if (w.opaque && w.pixels) {
                const QRect c = ToQ(w.content);
                const QSize size(w.pixels->bounds.right - w.pixels->bounds.left,
                                 w.pixels->bounds.bottom - w.pixels->bounds.top);
                desktop -= QRect(c.topLeft(), size) & c;
            }
        }
        for (const QRect& r : desktop) p.fillRect(r, kDesktop);
        for (const WindowPaintInfo& w : windows) {
            if (w.alpha <= 0 || !ToQ(w.structure).intersects(dirty)) continue;
            // A see-through window is composited over what lies below it, frame and all.
            p.setOpacity(w.alpha);
            DrawFrame(p, w);
            p.setOpacity(1);
        }
        // The outline of a window being resized, over everything.
        Rect outline;
        if (WMResizeOutline(&outline)) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(ToQ(outline).adjusted(0, 0, -1, -1));
        }
    }

    void mousePressEvent(QMouseEvent* e) override { Input(e, kEventMouseDown); }
    void mouseReleaseEvent(QMouseEvent* e) override { Input(e, kEventMouseUp); }
    void mouseMoveEvent(QMouseEvent* e) override {
        Input(e, (e->buttons() & Qt::LeftButton) ? kEventMouseDragged : kEventMouseMoved);
    }
    // Qt follows a second quick press with a double click of its own, which would be a press
    // again; the Event Manager counts the clicks itself.
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void leaveEvent(QEvent*) override { InputMouseLeftScreen(); }

    void wheelEvent(QWheelEvent* e) override {
        const QPoint d = e->angleDelta();
        MouseInput in;
        in.kind = kEventMouseWheelMoved;
        ScreenPointOf(*e, &in.x, &in.y);
        in.time = SampleSeconds(InputStampMs(*e));
        in.modifiers = MacModifiersFromQt(e->modifiers());
        const bool vertical = std::abs(d.y()) >= std::abs(d.x());
        in.wheelAxis = vertical ? kEventMouseWheelAxisY : kEventMouseWheelAxisX;
        in.wheelDelta = (vertical ? d.y() : d.x()) / 120;
        if (in.wheelDelta == 0) in.wheelDelta = (vertical ? d.y() : d.x()) > 0 ? 1 : -1;
        InputMouse(in);
        e->accept();
    }

    void tabletEvent(QTabletEvent* e) override {
        // Taken here, the pen makes no mouse events of Qt's; the tablet layer has its sample.
        e->accept();
        const PenSample s = PenSampleFromTabletEvent(*e);
        const TabletPointRec rec = TabletPointFromPenSample(s);
        MouseInput in;
        in.kind = e->type() == QEvent::TabletPress     ? kEventMouseDown
                  : e->type() == QEvent::TabletRelease ? kEventMouseUp
                  : (s.buttons & 1)                    ? kEventMouseDragged
                                                       : kEventMouseMoved;
        in.x = s.globalX;
        in.y = s.globalY;
        in.time = SampleSeconds(s.timestampMs);
        in.modifiers = MacModifiersFromQt(e->modifiers());
        in.pen = &rec;
        InputMouse(in);
    }

    bool event(QEvent* e) override {
        // The program's own shortcut tables decide what keys do.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            Key(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
            return true;
        }
        return QWidget::event(e);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { Offered(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { Offered(e); }
    void dropEvent(QDropEvent* e) override {
        const QMimeData* m = e->mimeData();
        const QByteArray list = m ? m->data(QStringLiteral("text/uri-list")) : QByteArray();
        OSErr err = HasLocalFiles(m) ? DropURIList(list.toStdString()) : OSErr(paramErr);
        if (err != noErr && m) {
            const QByteArray png = PictureOf(m);
            if (!png.isEmpty())
                err = DropPictureData(png.toStdString(), DroppedPicturesParent());
        }
        if (err == noErr)
            e->acceptProposedAction();
        else
            e->ignore();
    }

private:
    bool prefaulted = false;
    PagePrefault prefault;

    static bool HasLocalFiles(const QMimeData* m) {
        return m && m->hasFormat(QStringLiteral("text/uri-list")) &&
               !LocalFilesOfURIList(m->data(QStringLiteral("text/uri-list")).toStdString()).empty();
    }
    // A picture the drag carries, as PNG: its own PNG data, else its image written as PNG.
    static QByteArray PictureOf(const QMimeData* m) {
        if (m->hasFormat(QStringLiteral("image/png"))) return m->data(QStringLiteral("image/png"));
        QByteArray png;
        if (m->hasImage()) {
            const QImage image = qvariant_cast<QImage>(m->imageData());
            QBuffer buffer(&png);
            if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
                png.clear();
        }
        return png;
    }
    // A drag from another program is welcome when it carries local files or a picture.
    static void Offered(QDropEvent* e) {
        const QMimeData* m = e->mimeData();
        if (HasLocalFiles(m) || (m && (m->hasFormat(QStringLiteral("image/png")) || m->hasImage())))
            e->acceptProposedAction();
        else
            e->ignore();
    }

    void Key(QKeyEvent* e, bool down) {
        const double time = SampleSeconds(InputStampMs(*e));
        UInt32 mods = MacModifiersFromQt(e->modifiers());
        if (const UInt32 bit = ModifierOfQtKey(e->key())) {
            modifierKeys = down ? (modifierKeys | bit) : (modifierKeys & ~bit);
            mods = down ? (mods | bit) : (mods & ~bit);
            if (bit == alphaLock) mods = (mods & ~alphaLock) | (modifierKeys & alphaLock);
            InputKey(KeyInput{kEventRawKeyModifiersChanged, 0, 0, 0, mods, time});
            return;
        }
        mods |= modifierKeys & alphaLock;
        MacKey k;
        if (!MacKeyFromQt(e->key(), e->modifiers() & Qt::KeypadModifier, e->text(), mods, &k))
            return;
        const UInt32 kind = !down                ? kEventRawKeyUp
                            : e->isAutoRepeat()  ? kEventRawKeyRepeat
                                                 : kEventRawKeyDown;
        InputKey(KeyInput{kind, k.keyCode, k.charCode, k.unicode, mods, time});
    }
};

QPointer<Screen> gScreen;
QTimer* gWake = nullptr;

void MenuBarStrip::Forward(QMouseEvent* e, UInt32 kind) {
    if (gScreen) gScreen->Input(e, kind);
}

// What changed on the screen, painted at the next pump at once, in one go: Qt's own deferred
// update would wait for a frame timer that a wait of no time never reaches.
QRegion gDirty;

void Invalidate(const Rect& r) {
    if (gScreen) gDirty += ToQ(r);
}

void PaintDirty() {
    if (!gScreen || gDirty.isEmpty()) return;
    const QRegion dirty = gDirty;
    gDirty = QRegion();
    gScreen->repaint(dirty);
}

// What the windows flushed, copied to their shown pixels and painted.
void ShowFlushed() {
    if (gScreen) gScreen->showSoon.stop();
    WMShowFlushed();
    PaintDirty();
}

// A flush off the screen's thread waits for the screen's frame.
void PortFlushed() {
    if (gScreen && gScreen->thread() == QThread::currentThread() && !gScreen->showSoon.isActive())
        gScreen->showSoon.start();
}

// The Event Manager's wait: Qt's input for up to maxWait seconds, in a loop of our own.
void Pump(double maxWait) {
    if (!QCoreApplication::instance()) return;
    ShowFlushed();
    if (maxWait <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    if (!gWake) {
        gWake = new QTimer(QCoreApplication::instance());
        gWake->setSingleShot(true);
        QObject::connect(gWake, &QObject::destroyed, [] { gWake = nullptr; });
    }
    gWake->start(int(std::ceil(std::min(maxWait, 3600.0) * 1000.0)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (gWake) gWake->stop();
}

// The toolbox's cursor as the screen window's.
void ApplyCursor() {
    if (!gScreen) return;
    const CursorImage& c = CurrentCursorImage();
    if (c.hidden) {
        gScreen->setCursor(Qt::BlankCursor);
        return;
    }
    switch (c.standard) {
        case 0:
            gScreen->setCursor(Qt::ArrowCursor);
            return;
        case iBeamCursor:
            gScreen->setCursor(Qt::IBeamCursor);
            return;
        case crossCursor:
        case plusCursor:
            gScreen->setCursor(Qt::CrossCursor);
            return;
        case watchCursor:
            gScreen->setCursor(Qt::WaitCursor);
            return;
        default:
            break;
    }
    if (c.width <= 0 || c.height <= 0 || c.argb.size() < size_t(c.width) * size_t(c.height)) return;
    const QImage img(reinterpret_cast<const uchar*>(c.argb.data()), c.width, c.height,
                     c.width * 4, QImage::Format_ARGB32);
    gScreen->setCursor(QCursor(QPixmap::fromImage(img.copy()), c.hotSpot.h, c.hotSpot.v));
}

void EndScreen() {
    SetPortFlushedHook(nullptr);
    SetScreenHooks(ScreenHooks{});
    SetWindowSystemPump(nullptr);
    SetCursorChangedHook(nullptr);
    delete gScreen.data();
    gScreen = nullptr;
    gDirty = QRegion();
}

// Until the window system shows the window, a window manager may still place and size it: the
// palettes' first places are chosen from the desktop it leaves. Bounded, for a window system
// that never shows it.
// Off the screen window, or over its desktop where none of the program's windows is: another
// program's window may lie there.
bool OutsideScreen(Point global) {
    if (!gScreen) return false;
    const QSize size = gScreen->size();
    if (global.h < 0 || global.v < 0 || global.h >= size.width() || global.v >= size.height()) return true;
    WindowRef w = nullptr;
    return FindWindow(global, &w) == inDesk && !w;
}

// The window system's drag of a picture: its PNG data, its image, and the file it was written to
// as a URI, copied by the receiver. The release ends in the other program; the program's own
// tracking hears it as its release where the pointer is now.
bool DragOutOfScreen(const std::vector<UInt8>& png, const std::string& path) {
    if (!gScreen) return false;
    const QByteArray bytes(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    data->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(FileURIOfPath(path) + "\r\n"));
    QImage image;
    if (image.loadFromData(bytes, "PNG")) data->setImageData(image);
    auto* drag = new QDrag(gScreen.data());
    drag->setMimeData(data);
    if (!image.isNull()) drag->setPixmap(QPixmap::fromImage(image.width() > 96 || image.height() > 96
                                                                ? image.scaled(96, 96, Qt::KeepAspectRatio)
                                                                : image));
    const bool taken = drag->exec(Qt::CopyAction, Qt::CopyAction) == Qt::CopyAction;
    drag->deleteLater();
    if (gScreen) {
        const QPoint at = gScreen->mapFromGlobal(QCursor::pos());
        MouseInput up;
        up.kind = kEventMouseUp;
        up.x = at.x();
        up.y = at.y();
        InputMouse(up);
    }
    return taken;
}

void WaitUntilPlaced(Screen* s) {
    QWindow* window = s->windowHandle();
    if (!window || window->isExposed()) return;
    QEventLoop wait;
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, &wait, &QEventLoop::quit);
    struct Exposed : QObject {
        QEventLoop* loop = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Expose) loop->quit();
            return false;
        }
    } exposed;
    exposed.loop = &wait;
    window->installEventFilter(&exposed);
    cap.start(2000);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    window->removeEventFilter(&exposed);
}

}  // namespace

void InitWindows() {
    if (gScreen || !QCoreApplication::instance()) return;
    auto* s = new Screen;
    gScreen = s;
    // A key held as the program starts (Shift asks whether to reset the workspace) is asked of
    // the window system, since no event tells of it; asked before the screen is shown, the
    // answer does not wait behind the display's drawing of the whole first frame.
    const UInt32 held = MacModifiersFromQt(QGuiApplication::queryKeyboardModifiers());
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (offscreen || !QGuiApplication::primaryScreen()) {
        s->setGeometry(0, 0, 1600, 1200);
        s->show();
    } else {
        s->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        s->showMaximized();
        WaitUntilPlaced(s);
        // Pictures leave for other programs only through a window system's drag.
        InstallDragOutSystem({OutsideScreen, DragOutOfScreen});
    }
    s->setFocus();
    InputHeldModifiers(held);
    const QSize shown = s->Shown();
    SetScreenSize(short(shown.width()), short(shown.height()), kMenuBarHeight);
    if (QScreen* display = s->screen(); display && display->refreshRate() > 0)
        SetScreenFrameSeconds(1.0 / display->refreshRate());
    s->flushTimer.setInterval(std::max(1, int(std::lround(GetScreenFrameSeconds() * 1000.0))));
    ScreenHooks hooks;
    hooks.invalidate = Invalidate;
    SetScreenHooks(hooks);
    SetPortFlushedHook(PortFlushed);
    SetWindowSystemPump(Pump);
    SetCursorChangedHook(ApplyCursor);
    ApplyCursor();
    StartWindowSystemTabletInput();
    PlatformAtApplicationEnd(EndScreen);
    // A program that ends without ending the application still closes the screen first.
    static const bool atExit = std::atexit(EndScreen) == 0;
    (void)atExit;
    QObject::connect(qobject_cast<QGuiApplication*>(QCoreApplication::instance()),
                     &QGuiApplication::applicationStateChanged, s, [](Qt::ApplicationState st) {
                         if (st == Qt::ApplicationActive || st == Qt::ApplicationInactive)
                             InputApplicationActive(st == Qt::ApplicationActive);
                     });
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto displays = [] { PostAvailableBoundsChanged(kAvailableBoundsChangedForDisplays); };
    QObject::connect(app, &QGuiApplication::screenAdded, s, displays);
    QObject::connect(app, &QGuiApplication::screenRemoved, s, displays);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, s, displays);
}

QWidget* ScreenWidget() { return gScreen.data(); }
QWindow* ScreenWindowHandle() { return gScreen ? gScreen->windowHandle() : nullptr; }
QWidget* ScreenMenuBarStrip() { return gScreen ? gScreen->strip : nullptr; }

bool ScreenPaintCounts(long* paints, long long* area) {
    if (!gScreen) return false;
    *paints = gScreen->paints;
    *area = gScreen->paintedArea;
    return true;
}
