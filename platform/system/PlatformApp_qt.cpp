#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>
#include <QSessionManager>
#include <QWidget>
#include <QString>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/PlatformApp.h"

namespace {
std::unique_ptr<QApplication> gApp;
std::vector<void (*)()> gAtEnd;

// What the toolkit says while it connects to the display, held back until the connection is
// made: a display that cannot be used is then one line of ours, not its pages and an abort.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> gHeld;
PlatformQuitRequestProc gQuitRequest = nullptr;

bool ask_to_quit() { return gQuitRequest && gQuitRequest(); }

// Closing a main window or quitting the application is a request to the program, which answers
// through its quit check; dialogs close as they always do.
class QuitRequests : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Quit && target == QCoreApplication::instance()) {
            // The event tells its sender whether the program is ending.
            event->setAccepted(ask_to_quit());
            return true;
        }
        if (event->type() != QEvent::Close) return false;
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || widget->windowType() != Qt::Window || qobject_cast<QDialog*>(widget))
            return false;
        if (!ask_to_quit()) event->ignore();
        return !event->isAccepted();
    }
};

// A standard icon made from the style only when first drawn or measured.
class DeferredIcon : public QIconEngine {
public:
    DeferredIcon(QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(widget) {}
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Made().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Made().pixmap(size, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Made().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Made().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIcon(*this); }

private:
    const QIcon& Made() {
        if (!made_) {
            if (style_) made_icon_ = style_->standardIcon(which_, nullptr, widget_);
            made_ = true;
        }
        return made_icon_;
    }
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<const QWidget> widget_;
    bool made_ = false;
    QIcon made_icon_;
};

// The application's style as the toolkit picks it, with the extension buttons' arrows made when
// first drawn: the style reads them from image files, and the first image file read opens every
// image-format plug-in, which the screen's menu bar paid at each start for a button that shows
// only when its titles do not fit.
class DeferredExtensionIcons : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredIcon(baseStyle(), which, widget));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

std::string display_name() {
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        if (const char* value = std::getenv(name); value && *value)
            return std::string(name) + "=" + value;
    }
    return "none";
}

void hold_start_up_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        gHeld.push_back({type, context.category ? context.category : "", text});
        return;
    }
    // The toolkit aborts after a fatal message; end first, with the first reason it gave.
    QString reason = gHeld.empty() ? text : gHeld.front().text;
    reason = reason.section(QLatin1Char('\n'), 0, 0).trimmed();
    std::fprintf(stderr, "Lumivar: cannot use the display (%s): %s\n", display_name().c_str(),
                 reason.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}
}  // namespace

bool PlatformStartApplication(int& argc, char** argv) {
    if (gApp) return true;
    // Without any display a program nobody can see would run for ever: it runs off screen only
    // when asked to, by the toolkit's platform option or variable.
    bool platform_asked = std::getenv("QT_QPA_PLATFORM") != nullptr;
    for (int i = 1; i < argc && argv[i]; ++i)
        platform_asked |= std::strcmp(argv[i], "-platform") == 0;
    if (!platform_asked && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "Lumivar: no display found (neither DISPLAY nor WAYLAND_DISPLAY is "
                             "set); QT_QPA_PLATFORM=offscreen runs it off screen.\n");
        return false;
    }
    // Under X the screen's pushes go through the connection, not through an image shared with
    // the server: painting into a shared image the server may still be reading waits for the
    // server's answer first, and a stroke paints where its last push was, so every push of a
    // stroke waited for the server (on a busy machine a wait for its core too, milliseconds at a
    // time). A setting of the user's own stands.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    QtMessageHandler previous = qInstallMessageHandler(hold_start_up_message);
    gApp = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    // Qt takes the user's locale for everything; numbers keep the C form, so that the files,
    // scripts and dialog texts the program writes with a decimal point read back everywhere.
    std::setlocale(LC_NUMERIC, "C");
    // Connected: what was held back is said after all.
    for (const HeldMessage& m : gHeld) {
        QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
        std::fprintf(stderr, "%s\n", qFormatLogMessage(m.type, context, m.text).toLocal8Bit().constData());
    }
    gHeld.clear();
    QApplication::setStyle(new DeferredExtensionIcons);
    // The program decides when it ends, not its last window.
    gApp->setQuitOnLastWindowClosed(false);
    auto* requests = new QuitRequests;  // goes with the application object
    requests->setParent(gApp.get());
    gApp->installEventFilter(requests);
    QObject::connect(gApp.get(), &QGuiApplication::commitDataRequest, [](QSessionManager& session) {
        if (!ask_to_quit()) session.cancel();
    });
    return gApp != nullptr;
}

void PlatformEndApplication() {
    while (!gAtEnd.empty()) {
        void (*fn)() = gAtEnd.back();
        gAtEnd.pop_back();
        fn();
    }
    gApp.reset();
}

void PlatformAtApplicationEnd(void (*fn)()) {
    if (fn) gAtEnd.push_back(fn);
}

void PlatformSetQuitRequestProc(PlatformQuitRequestProc proc) { gQuitRequest = proc; }

bool PlatformApplicationRunning() { return gApp != nullptr; }
