// The start-up benchmark's peer: the least Qt 6 window program, which shows one window and
// quits when its event loop first waits for input, saying so as the program does. With --stay
// it says so and keeps running, for a benchmark that watches the display until it settles.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 768);
    window.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &app, [stay] {
                         static bool once = false;
                         if (once) return;
                         once = true;
                         std::fputs(
                             stay ? "Lumivar: started; at the main loop's first wait.\n"
                                  : "Lumivar: started; quitting at the main loop's first wait.\n",
                             stdout);
                         std::fflush(stdout);
                         if (!stay) QApplication::quit();
                     });
    return app.exec();
}
