// The start-up benchmark's peer: the least Qt 6 window program, which shows one window and
// quits when its event loop first waits for input, saying so as the program does.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 768);
    window.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &app, [] {
                         static bool once = false;
                         if (once) return;
                         once = true;
                         std::fputs("Lumivar: started; quitting at the main loop's first wait.\n", stdout);
                         std::fflush(stdout);
                         QApplication::quit();
                     });
    return app.exec();
}
